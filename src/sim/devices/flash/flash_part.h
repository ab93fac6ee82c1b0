// The seam for the flash part behind the ROM window at the top of 4 GiB. A
// part sees only the cycles the south bridge lets through and decides for
// itself what a write means (command, program, or nothing at all). It
// decodes only its own address lines: the window hands it every decoded
// address, and the part folds it onto its array or its register space.
#pragma once

#include <cstdint>
#include <span>

namespace sim {

class FlashPart {
  public:
    virtual ~FlashPart() = default;
    // Offsets run from 0 (the part's lowest byte, at 4 GiB - size) up.
    virtual uint8_t read(uint32_t offset) = 0;
    virtual void write(uint32_t offset, uint8_t value) = 0;

    // Register space (firmware hub and LPC parts): whether a physical
    // address selects it, its lowest address, and cycles at offsets in it.
    // The first two are the part's wiring: they never change while it is in
    // the window, which may remember them, and a high address line selects
    // the register space, so the answer holds for a whole aligned 4 KiB page.
    virtual bool is_register_cycle(uint32_t /*address*/) const { return false; }
    virtual uint32_t register_base() const { return 0; }
    virtual uint8_t register_read(uint32_t /*offset*/) { return 0xFF; }
    virtual void register_write(uint32_t /*offset*/, uint8_t /*value*/) {}
};

// A mask ROM: reads the array, ignores every write.
class PlainRom final : public FlashPart {
  public:
    explicit PlainRom(std::span<const uint8_t> contents) : contents_(contents) {}
    uint8_t read(uint32_t offset) override {
        return offset < contents_.size() ? contents_[offset] : 0xFF;
    }
    void write(uint32_t, uint8_t) override {}

  private:
    std::span<const uint8_t> contents_;
};

}  // namespace sim
