/*
 * Builds the simulated DOS from its configuration and reads keys, turning Ctrl-C into the end of
 * the run.
 */
#include "sim/dos/dos.h"

#include "sim/run_end.h"

namespace sim {

Dos::Dos(const DosConfig& config)
    : psp_segment_(config.psp_segment),
      psp_(config.tail, config.memory_top),
      version_{config.version_major, config.version_minor, config.oem_number},
      keys_(config.keys),
      files_(DriveFolder(config.drive_folder), config.drive_letter, config.file_faults,
             config.drive_capacity),
      memory_(config.psp_segment, config.memory_top, config.memory_faults) {}

uint8_t Dos::read_key() {
    const uint8_t key = keys_.read_key();
    if (key == 0x03) {
        for (uint8_t c : {'^', 'C', '\r', '\n'}) console_.print_char(c);
        // The return code is recorded before the throw, so return_code() already holds 0 when the
        // stop is caught.
        terminate(0);
        throw RunStop{RunEnd::exit, "the program was ended by Ctrl-C"};
    }
    return key;
}

}  // namespace sim
