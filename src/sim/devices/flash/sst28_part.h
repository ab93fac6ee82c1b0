// The SST 28SF040: single-write commands with no unlock cycles. FF reset,
// 90 read ID (0 = manufacturer, 1 = device), 20 then D0 at the sector erases
// its 256 bytes, 30 then 30 erases the chip, 10 (or 40) then the data
// programs a byte. Software data protection: the part powers up protected
// and refuses erase and program until it sees the seven unprotect reads;
// the same reads ending at 040Ah protect it again.
#pragma once

#include "sim/devices/flash/flash_model_part.h"

namespace sim {

class Sst28Part final : public FlashModelPart {
  public:
    using FlashModelPart::FlashModelPart;

    uint8_t read(uint32_t offset) override;
    void write(uint32_t offset, uint8_t value) override;
    bool in_id_mode() const override { return id_mode_; }
    bool write_protected() const { return protected_; }

  private:
    enum class Pending : uint8_t { none, sector_erase, chip_erase, program };

    void watch_protect_sequence(uint32_t offset);

    bool id_mode_ = false;
    bool protected_ = true;
    Pending pending_ = Pending::none;
    unsigned sequence_ = 0;  // protect-sequence reads matched so far
};

}  // namespace sim
