// A simulated PC with one flash part model behind a bridge that decodes the
// whole top of 4 GiB and lets every write through, for the part models'
// tests. The array holds a pattern that no ID code sequence matches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/devices/flash/flash_model_part.h"
#include "support/model_pc.h"
#include "support/open_rom_gate.h"

namespace sim_test {

inline uint8_t pattern_byte(uint32_t offset) {
    return static_cast<uint8_t>(offset * 7 + (offset >> 9) + 0x31);
}

struct FlashModelFixture {
    explicit FlashModelFixture(const std::string& part, std::vector<std::string> faults = {},
                               const sim::FlashSettings* settings = nullptr) {
        sim::Board board = sim::default_board();
        board.chipset = {};
        board.a20_open = true;
        board.flash_source = "erased";
        sim::set_board_part(board, part);
        if (settings) {
            const std::string name = board.flash.part;
            board.flash = *settings;
            board.flash.part = name;
        }
        board.faults = std::move(faults);
        for (uint32_t i = 0; i < board.flash_size; ++i) board.flash_image[i] = pattern_byte(i);
        pc = make_pc(board);
        pc->cpu().ds_limit = pc->cpu().es_limit = 0xFFFFFFFF;
        pc->set_rom_gate(&gate);
        base = static_cast<uint32_t>(0x1'0000'0000ull - board.flash_size);
    }
    sim::FlashModelPart& part() { return *pc->flash_model_part(); }
    std::vector<uint8_t>& array() { return pc->flash_contents(); }
    uint8_t read(uint32_t offset) { return pc->flat_read8(base + offset); }
    void write(uint32_t offset, uint8_t value) { pc->flat_write8(base + offset, value); }
    // AA, 55, then the command at the first unlock offset.
    void jedec(uint16_t u1, uint16_t u2, uint8_t command) {
        write(u1, 0xAA);
        write(u2, 0x55);
        write(u1, command);
    }
    void jedec(uint8_t command) {
        jedec(part().model().addressing.unlock1, part().model().addressing.unlock2, command);
    }
    void wait_us(uint64_t us) { pc->spend(us * 1000); }

    kovrom_test::OpenRomGate gate;
    std::unique_ptr<sim::Pc> pc;
    uint32_t base = 0;
};

}  // namespace sim_test
