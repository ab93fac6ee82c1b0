#include "sim/dos/dos.h"

namespace sim {

Dos::Dos(const DosConfig& config)
    : psp_segment_(config.psp_segment),
      psp_(config.tail, config.memory_top),
      version_{config.version_major, config.version_minor, config.oem_number},
      keys_(config.keys),
      files_(DriveFolder(config.drive_folder), config.drive_letter, config.file_faults,
             config.drive_capacity),
      memory_(config.psp_segment, config.memory_top, config.memory_faults) {}

}  // namespace sim
