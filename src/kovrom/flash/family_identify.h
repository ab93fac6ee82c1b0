// The identify routines of the command-set families: each reads the part's
// ID its family's way and, on an ID the family accepts, sets the family
// state and runs the family's set-up steps. Called only by the probe.
#pragma once

namespace kovrom {

void identify_am29f002();
void identify_mx29f002();
void identify_sst39sf020();
void identify_sst49lf002a();
void identify_gtk35lv020();
void identify_aaa555();
void identify_am29f040();
void identify_hy29f040();
void identify_fwh();
void identify_sst49lf004();
void identify_v29c51004();
void identify_gtk35lv040();
void identify_sst28sf040();
void identify_w29c040();

}  // namespace kovrom
