// A JEDEC-command flash part: AA,55 unlock cycles at two offsets on the
// address bits the part decodes, then F0 reset, 90 autoselect, A0 byte
// program, or 80,AA,55 and 30 sector, 50 block or 10 chip erase. Any other
// cycle in the middle of a sequence starts it over. Autoselect lasts until
// a reset the part accepts (see ResetKind). The GTK parts also take their
// protection-register cycles.
#pragma once

#include "sim/devices/flash/flash_model_part.h"

namespace sim {

class JedecPart : public FlashModelPart {
  public:
    using FlashModelPart::FlashModelPart;

    uint8_t read(uint32_t offset) override;
    void write(uint32_t offset, uint8_t value) override;
    bool in_id_mode() const override { return id_mode_; }
    // Whether reads return the ID codes now (they follow the mode after the
    // part's settle time).
    bool reads_id() const { return now() >= id_switch_ns_ ? id_mode_ : id_before_; }

  protected:
    enum class Step : uint8_t {
        idle,          // read array (or ID mode) with no sequence under way
        unlocked1,     // AA at the first unlock offset
        unlocked2,     // AA,55
        program,       // AA,55,A0: the next write is the data
        erase1,        // AA,55,80
        erase2,        // AA,55,80,AA
        erase3,        // AA,55,80,AA,55
        gtk_register,  // AA,55,50 or 51: the next write sets the GTK register
    };

    uint8_t id_read(uint32_t offset) const;
    // The third cycle of a command, after AA,55 at the first unlock offset.
    void command(uint8_t value);
    void erase_command(uint32_t offset, uint8_t value);
    // A cycle that fits no sequence; a bare F0 is a reset on most parts.
    void stray(uint8_t value);
    void set_id_mode(bool on);
    bool at(uint32_t offset, uint16_t unlock) const {
        return (offset & model_.addressing.decode_mask) == unlock;
    }

    Step step_ = Step::idle;
    bool id_mode_ = false;
    bool id_before_ = false;
    uint64_t id_switch_ns_ = 0;
    bool gtk_read_pending_ = false;
    uint8_t gtk_register_ = settings_.gtk_register;
};

}  // namespace sim
