// Faults a run can inject, named as on kovsim's command line and in a board
// profile's [faults] list, parsed once here and handed to the models that
// own them: the flash part, DOS's file calls, and the machine's power.
//
//   erase-hang          an erase never ends: DQ6 keeps toggling
//   erase-not-blank     the first byte of an erased sector never reads FFh
//   program-hang        a program never ends: DQ6 keeps toggling, status bit 7 stays 0
//   stuck-bit@ADDR[:B]  bit B (default 0) at physical ADDR cannot be programmed to 0
//   fwh-status@BITS     firmware-hub erase and program end with these status bits
//   locked-block@K      firmware-hub block K stays write-locked
//   file-read@N         the Nth DOS file read fails
//   short-write@N       the Nth DOS file write writes less than asked
//   power-loss@N        the machine loses power at bus cycle N (given twice: at the first)
//   kbc-stuck           the keyboard controller never takes a byte: its input
//                       buffer (port 64h bit 1) reads full from power-on
//   refresh-stuck       the refresh toggle (port 61h bit 4) never changes level
//   and the firmware flash service's kinds (sim/firmware/service_faults.h)
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/devices/flash/flash_faults.h"
#include "sim/dos/file_faults.h"
#include "sim/firmware/service_faults.h"
#include "sim/firmware/service_profile.h"

namespace sim {

class FaultError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

struct Faults {
    FlashFaults flash;
    unsigned file_read_at = 0;         // 0: never
    unsigned short_write_at = 0;       // 0: never
    uint64_t power_loss_at_cycle = 0;  // 0: never
    bool kbc_stuck = false;
    bool refresh_stuck = false;
    ServiceFaults service;

    // Adds one fault by its name; throws FaultError for a malformed one.
    void add(std::string_view kind);
    // The DOS file faults these imply, on top of `faults`.
    void apply_to(FileFaults& faults) const;
};

// Every fault of the list; throws FaultError naming the first malformed one.
Faults parse_faults(const std::vector<std::string>& kinds);

// Why a fault of the list cannot act on a board with `service`: a service
// fault where there is no service, or a failing call of a function the
// service does not have. Nothing when every fault fits.
std::optional<std::string> unfit_service_fault(const ServiceProfile& service,
                                               const std::vector<std::string>& kinds);

// One line listing the fault names, for help texts.
extern const char* const fault_kinds_help;

}  // namespace sim
