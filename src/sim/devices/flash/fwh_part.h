// A firmware hub (Intel 82802AB/AC, ST M50FW040/080 and kin): each command
// is one write at an address inside the part. FF read array (power-up), 90
// read identifier, 70 read status, 50 clear status, 20 then D0 block erase,
// 40 (or 10) then the data byte program. After an erase or program the part
// reads its status register: bit 7 ready, 5 erase error, 4 program error,
// 3 Vpp error, 1 block locked; only 50 clears the error bits.
#pragma once

#include "sim/devices/flash/flash_model_part.h"

namespace sim {

class FwhPart final : public FlashModelPart {
  public:
    using FlashModelPart::FlashModelPart;

    uint8_t read(uint32_t offset) override;
    void write(uint32_t offset, uint8_t value) override;
    bool in_id_mode() const override { return mode_ != Mode::array; }
    uint8_t status() const;

  private:
    enum class Mode : uint8_t { array, identifier, status };
    enum class Pending : uint8_t { none, erase, program };

    void erase_block(uint32_t offset);
    void program(uint32_t offset, uint8_t value);

    Mode mode_ = Mode::array;
    Pending pending_ = Pending::none;
    uint8_t errors_ = 0;  // status bits 5..0
};

}  // namespace sim
