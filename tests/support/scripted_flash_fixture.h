// A simulated PC for driving the flash command routines directly: flat
// limits loaded and A20 open as after the flat mode entry, and behind a
// bridge that lets every write through, a scripted part that records each
// cycle it sees and answers reads from a test's script. The script is no
// model of any part: each test gives the few answers its case needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kovrom/run/run_state.h"
#include "sim/board.h"
#include "sim/core/bus_device.h"
#include "sim/devices/flash/flash_part.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"
#include "simlink/current_pc.h"
#include "support/open_rom_gate.h"
#include "support/temp_drive.h"

namespace kovrom_test {

struct FlashCycle {
    bool write;
    uint32_t address;  // physical
    uint8_t value;
    bool operator==(const FlashCycle&) const = default;
};

inline FlashCycle W(uint32_t address, uint8_t value) {
    return {true, address, value};
}

// Answers every read from `cells` (the part's bytes, lowest first) unless
// `answer` gives a value; records every cycle.
class ScriptedPart final : public sim::FlashPart {
  public:
    ScriptedPart(uint32_t size, std::vector<FlashCycle>& log) : base_(0u - size), log_(log) {
        cells.assign(size, 0xFF);
    }
    uint8_t read(uint32_t offset) override {
        const uint32_t address = base_ + offset;
        uint8_t value = cells[offset];
        if (answer) value = answer(address, value);
        if (record) log_.push_back({false, address, value});
        return value;
    }
    void write(uint32_t offset, uint8_t value) override {
        if (record) log_.push_back({true, base_ + offset, value});
        if (on_write) on_write(base_ + offset, value);
    }

    std::vector<uint8_t> cells;
    // (physical address, the cell's byte) -> what the read returns.
    std::function<uint8_t(uint32_t, uint8_t)> answer;
    std::function<void(uint32_t, uint8_t)> on_write;
    bool record = true;  // off for the long waits: millions of reads

  private:
    uint32_t base_;
    std::vector<FlashCycle>& log_;
};

class ScriptedFlashFixture {
  public:
    // `adjust` may change the board before power-on (its CMOS, ...).
    explicit ScriptedFlashFixture(uint32_t flash_size = 0x40000,
                                  const std::function<void(sim::Board&)>& adjust = {},
                                  const sim::FileFaults& faults = {})
        : drive_("flash"), pc_(board(flash_size, adjust), dos(drive_.path(), faults)), guard_(pc_) {
        kovrom::reset_run_state();
        pc_.cpu().ds_limit = pc_.cpu().es_limit = 0xFFFFFFFF;
        pc_.cpu().interrupts_enabled = false;
        auto part = std::make_unique<ScriptedPart>(flash_size, log_);
        part_ = part.get();
        pc_.set_flash_part(std::move(part));
        pc_.set_rom_gate(&gate_);
    }
    ScriptedFlashFixture(const ScriptedFlashFixture&) = delete;
    ScriptedFlashFixture& operator=(const ScriptedFlashFixture&) = delete;

    sim::Pc& pc() { return pc_; }
    void put_file(const std::string& name, const std::vector<uint8_t>& bytes) const {
        drive_.put(name, bytes);
    }
    std::string console() { return pc_.dos().console_bytes(); }
    ScriptedPart& part() { return *part_; }
    // The cycles the part has seen since the last call.
    std::vector<FlashCycle> take_cycles() { return std::exchange(log_, {}); }
    std::vector<FlashCycle> writes() {
        std::vector<FlashCycle> out;
        for (const FlashCycle& c : take_cycles())
            if (c.write) out.push_back(c);
        return out;
    }
    double simulated_seconds() const { return pc_.end_state().simulated_us / 1e6; }

  private:
    static sim::Board board(uint32_t flash_size, const std::function<void(sim::Board&)>& adjust) {
        sim::Board b = sim::default_board();
        b.flash.part.clear();  // the scripted part stands in for a model
        b.flash_size = flash_size;
        b.flash_image.assign(flash_size, 0xFF);
        b.a20_open = true;
        if (adjust) adjust(b);
        return b;
    }
    static sim::DosConfig dos(const std::filesystem::path& drive, const sim::FileFaults& faults) {
        sim::DosConfig config;
        config.drive_folder = drive;
        config.file_faults = faults;
        return config;
    }

    TempDrive drive_;
    std::vector<FlashCycle> log_;
    OpenRomGate gate_;
    sim::Pc pc_;
    simlink::CurrentPcGuard guard_;
    ScriptedPart* part_ = nullptr;
};

// Bus cycles three times as slow as the board's: a bound counted in refresh
// toggles lasts the same virtual time, and a 30-second wait costs a third of
// the cycles to simulate.
inline void slow_bus(sim::Board& board) {
    board.timings.io_ns *= 3;
    board.timings.rom_isa_ns *= 3;
    board.timings.rom_lpc_ns *= 3;
}

// A part that stays busy: DQ6 changes on every read, as an embedded
// operation that never ends shows it.
inline uint8_t always_toggling(uint32_t, uint8_t) {
    static uint8_t level = 0;
    level ^= 0x40;
    return level;
}

// Data to program: each byte differs from its neighbours, so a byte written
// to the wrong cell shows.
inline std::vector<uint8_t> program_bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

}  // namespace kovrom_test
