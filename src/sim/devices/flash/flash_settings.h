// What a board profile says about its flash part beyond the model: the
// settings where the datasheets leave a choice, and the lock state the
// firmware left behind.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/devices/flash/flash_model.h"

namespace sim {

struct FlashSettings {
    std::string part;  // a model name; empty: a plain ROM of the board's flash size
    // Power-up value of every lock register (the model's own when unset).
    std::optional<uint8_t> lock_power_up;
    // Lock registers the firmware left set, by block number (bit 0 write
    // lock, bit 1 lock-down, bit 2 read lock).
    std::map<unsigned, uint8_t> locks;
    bool tbl_active = false;  // TBL# low: the top block is write-protected
    bool wp_active = false;   // WP# low: every other block is write-protected
    // The boot-block lockout was set: the top 16 KiB refuses program and erase.
    bool boot_block_locked = false;
    // The ID-mode switch time in place of the model's (0: at once).
    std::optional<uint32_t> id_settle_us;
    // The sector layout (the part's 30h erase units, low address first) in
    // place of the model's, for parts whose layout has no source.
    std::vector<EraseRegion> sectors;
    // How a failed byte program ends, in place of the model's, for parts
    // whose datasheet gives no status bits.
    std::optional<FailedProgram> failed_program;
    // The GTK protection register at power-up (no source: FFh = nothing set).
    uint8_t gtk_register = 0xFF;

    bool operator==(const FlashSettings&) const = default;
};

}  // namespace sim
