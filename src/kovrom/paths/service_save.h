// The S option on the service path: the whole flash ROM into the file named
// on the command line.
#pragma once

namespace kovrom {

// Leaves " BIOS ROM data saving successful." pending when done and
// "Can't creat file !" when the save stops early.
void save_rom_via_service();

}  // namespace kovrom
