// A machine kept from run to run (what the fuzzing harnesses use) must give
// every run exactly what a new machine gives it: the report, the flash, the
// console, the screen, the drive and every bus cycle with its time. The runs
// follow each other on one machine and differ in board, flash size, path,
// faults and job, so whatever one of them left behind shows in the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/core/bus_trace.h"
#include "sim/firmware/demo_firmware.h"
#include "sim/session.h"
#include "simlink/binding.h"
#include "support/images.h"
#include "support/temp_drive.h"

namespace {

using kovrom_test::as_string;

// Every cycle and note, time stamps included, folded into one hash.
class CycleHash : public sim::CycleObserver {
  public:
    void cycle(uint64_t now_ns, sim::CycleSpace space, bool write, uint32_t address, uint32_t value,
               unsigned width) override {
        for (uint64_t part : {now_ns, uint64_t{space == sim::CycleSpace::io}, uint64_t{write},
                              uint64_t{address}, uint64_t{value}, uint64_t{width}})
            fold(part);
        ++cycles_;
    }
    void note(uint64_t now_ns, const char* text) override {
        fold(now_ns);
        for (const char* c = text; *c; ++c) fold(static_cast<uint8_t>(*c));
    }
    uint64_t hash() const { return hash_; }
    uint64_t cycles() const { return cycles_; }

  private:
    void fold(uint64_t part) { hash_ = (hash_ ^ part) * 0x100000001B3ull; }
    uint64_t hash_ = 0xCBF29CE484222325ull;
    uint64_t cycles_ = 0;
};

struct Job {
    const char* name;
    const char* board;
    const char* part;  // "" for the board's own
    const char* tail;
    std::vector<std::string> faults;
    sim::FileFaults file_faults;
    std::string keys;
};

sim::FileFaults failing_read(unsigned at_call) {
    sim::FileFaults faults;
    faults.read_error.at_call = at_call;
    return faults;
}

// Each run's drive: the demo image of the board's size and a short file.
std::map<std::string, std::string> drive_files(uint32_t flash_size) {
    const std::string image =
        as_string(sim::make_demo_firmware(flash_size, sim::demo_image_revision));
    return {{"BIOS.ROM", image}, {"SHORT.ROM", image.substr(0, 0x8000)}};
}

// The memory below 1 MiB as the program finds it at power-on (RAM, the
// text screen, the F000 shadow), hashed.
uint64_t power_on_memory(sim::Pc& pc) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint32_t address = 0; address < 0x100000; ++address)
        hash = (hash ^ pc.peek(address)) * 0x100000001B3ull;
    return hash;
}

struct Seen {
    uint64_t memory_at_power_on = 0;
    sim::SessionResult result;
    uint64_t trace_hash = 0;
    uint64_t cycles = 0;
    std::map<std::string, std::string> drive;
};

Seen run_on(const Job& run, sim::SessionMachine* kept) {
    sim::SessionSetup setup;
    setup.board = sim::load_board(run.board);
    if (*run.part) setup.part = run.part;
    setup.faults = run.faults;
    setup.file_faults = run.file_faults;
    setup.keys = run.keys;
    setup.tail = sim::CommandTail::raw(run.tail);
    sim::Board sized = setup.board;
    if (setup.part) sim::set_board_part(sized, *setup.part);
    const kovrom_test::TempDrive drive("reuse");
    for (const auto& [name, bytes] : drive_files(sized.flash_size)) drive.put(name, bytes);
    setup.drive = drive.path();
    CycleHash trace;
    Seen seen;
    setup.prepare = [&](sim::Pc& pc) {
        seen.memory_at_power_on = power_on_memory(pc);
        pc.trace().set_observer(&trace);
    };
    seen.result = kept ? kept->run(setup, simlink::run_utility)
                       : sim::run_session(setup, simlink::run_utility);
    seen.trace_hash = trace.hash();
    seen.cycles = trace.cycles();
    seen.drive = drive.files();
    return seen;
}

// In this order on one machine: each run changes what the next would find
// if it were left over (flash contents and size, CMOS, the part's state and
// counts, the service's record of calls, open files, the screen, the clock).
const Job runs[] = {
    {"update_cut_by_power_loss", "default", "", " BIOS.ROM /-B /C", {"power-loss@400000"}, {}, ""},
    {"service_save", "via686_service_area_256k", "", " SAVED.ROM /S", {}, {}, ""},
    {"hub_update_with_a_failing_read",
     "ich5",
     "SST49LF004A",
     " BIOS.ROM /O",
     {},
     failing_read(3),
     ""},
    {"service_update_with_a_key_left",
     "via686_service_class38_256k",
     "",
     " BIOS.ROM",
     {},
     {},
     "\x1b"},
    {"identity_refused", "default", "", " SHORT.ROM /K", {}, {}, ""},
    {"complete_direct_update", "via686", "", " BIOS.ROM /C", {}, {}, ""},
    {"identification_after_all", "default", "", " /I", {}, {}, ""},
};

TEST(ReusedMachine, EachRunMatchesAFreshMachine) {
    sim::SessionMachine kept;
    for (const Job& run : runs) {
        SCOPED_TRACE(run.name);
        const Seen fresh = run_on(run, nullptr);
        const Seen reused = run_on(run, &kept);
        EXPECT_GT(fresh.cycles, 0u);
        EXPECT_EQ(reused.memory_at_power_on, fresh.memory_at_power_on);
        EXPECT_EQ(reused.result.report, fresh.result.report);
        EXPECT_TRUE(kovrom_test::same_bytes(fresh.result.flash, reused.result.flash));
        EXPECT_TRUE(kovrom_test::same_bytes(fresh.result.console, reused.result.console));
        EXPECT_EQ(reused.result.screen, fresh.result.screen);
        EXPECT_EQ(reused.result.outcome.message, fresh.result.outcome.message);
        EXPECT_EQ(reused.trace_hash, fresh.trace_hash);
        EXPECT_EQ(reused.cycles, fresh.cycles);
        EXPECT_EQ(reused.drive, fresh.drive);
    }
}

}  // namespace
