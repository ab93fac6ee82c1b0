// The chipset enable routines: each opens one bridge family's ROM decode
// window and ROM write enable. They take nothing and report nothing; those
// that work in configuration space act on the function the bus scan found.
#pragma once

namespace kovrom {

void enable_via_686();
void enable_via_8233();
void enable_piix4();
void enable_ich();
void enable_sis();
void enable_nvidia_mcp();
void enable_st_client();

}  // namespace kovrom
