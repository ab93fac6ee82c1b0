// A whole 512 KiB direct update on the PIIX4 board with an Am29F040, run by
// the host build of the utility and by the built KOVROM.COM on the emulated
// 386: the host time of each, and for KOVROM.COM how many instructions the
// processor ran per bus cycle of the simulated PC.
//
// Run by hand: build/bench/com_update_bench [KOVROM.COM]
// (by default the KOVROM.COM of this build). To set a change against the
// build before it, run scripts/bench-com.sh OLD_BUILD NEW_BUILD: it
// alternates the two builds' runs on one pinned core and prints the
// minimum and median of each side by side.
//
// The KovromCom row, before and after the emulated 386 stopped taking the
// emulator's per-store look at translations for pages without code and
// dropped the command tail's read hook after start-up (scripts/bench-com.sh,
// pinned to one core of a shared machine at load 18 to 27, 4 runs each):
//   before: min 14,640 ms, median 15,360 ms
//   after:  min  5,400 ms, median  5,773 ms   (2.71x and 2.66x)
// A quiet machine ran the "before" in about 9.5 s.
//
// Then a block that has passed every check once runs on with its count, its
// time and the watchdog alone (without a call when it pays no extra time and
// makes no watchdog step); a held store that lies in the segment is one copy;
// and the stack's page is laid in the middle of the emulator's binary search
// of its memory blocks. KovromCom row, same script, pinned to one core of the
// shared machine at load 2 to 7:
//   before the speed work (8720bda): min 14,536 ms, median 16,013 ms  (5 runs each)
//   now:                              min  4,203 ms, median  4,536 ms  (3.46x and 3.53x)
// and set against the build before these changes (7 runs each):
//   before: min 4,972 ms, median 5,332 ms
//   after:  min 4,074 ms, median 4,623 ms   (1.22x and 1.15x)
// Host instructions of one run under callgrind, which the load does not
// change: 73.8 G before these changes, 57.8 G after (-22%). Of them the
// emulator's search of its blocks took 12.8 G before and 7.2 G after, the
// block hook with its page check 17.1 G and 8.9 G, the store hook 7.2 G and
// 4.4 G.
// The same script at a quiet moment (load under 2.5), 5 runs each:
//   before the speed work (8720bda): min 12,206 ms, median 12,632 ms
//   now:                              min  3,805 ms, median  3,984 ms  (3.21x and 3.17x)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/firmware/demo_firmware.h"
#include "sim/session.h"
#include "simcom/com_runner.h"
#include "simlink/binding.h"

namespace {

namespace fs = std::filesystem;

std::string com_file = KOVROM_COM_FILE;

// A drive folder holding the newer demo firmware of the board's size.
struct Drive {
    fs::path path;
    explicit Drive(uint32_t size) {
        std::string pattern = (fs::temp_directory_path() / "kovrom-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a drive folder");
        path = pattern;
        const std::vector<uint8_t> image = sim::make_demo_firmware(size, sim::demo_image_revision);
        std::ofstream(path / "DEMO.ROM", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
    ~Drive() { fs::remove_all(path); }
};

sim::SessionSetup update_setup(const Drive& drive) {
    sim::SessionSetup setup;
    setup.board = sim::load_board("piix4_am29f040");
    setup.drive = drive.path;
    setup.tail = sim::CommandTail::from_words({"DEMO.ROM"});
    return setup;
}

void check_update(benchmark::State& state, const sim::SessionResult& result) {
    if (result.outcome.end != sim::RunEnd::exit || result.machine.program_operations == 0)
        state.SkipWithError(("the update did not complete: " + result.outcome.message).c_str());
}

void BM_DirectUpdate512KiB_HostBuild(benchmark::State& state) {
    Drive drive(512 * 1024);
    const sim::SessionSetup setup = update_setup(drive);
    uint64_t cycles = 0;
    for (auto _ : state) {
        const sim::SessionResult result = sim::run_session(setup, simlink::run_utility);
        check_update(state, result);
        cycles = result.machine.bus_cycles;
    }
    state.counters["bus_cycles"] = static_cast<double>(cycles);
}

void BM_DirectUpdate512KiB_KovromCom(benchmark::State& state) {
    if (!fs::exists(com_file)) {
        state.SkipWithError(("no " + com_file).c_str());
        return;
    }
    const std::vector<uint8_t> image = simcom::load_com_file(com_file);
    Drive drive(512 * 1024);
    const sim::SessionSetup setup = update_setup(drive);
    simcom::ComRunCounts counts;
    uint64_t cycles = 0;
    for (auto _ : state) {
        const sim::SessionResult result = sim::run_session(
            setup, [&](sim::Pc& pc) { return simcom::run_com(pc, image, counts); });
        check_update(state, result);
        cycles = result.machine.bus_cycles;
    }
    state.counters["bus_cycles"] = static_cast<double>(cycles);
    state.counters["instructions"] = static_cast<double>(counts.instructions);
    state.counters["watched_blocks"] = static_cast<double>(counts.watched_blocks);
    state.counters["undecoded_blocks"] = static_cast<double>(counts.undecoded_blocks);
    state.counters["instructions_per_bus_cycle"] =
        cycles ? static_cast<double>(counts.instructions) / static_cast<double>(cycles) : 0;
}

BENCHMARK(BM_DirectUpdate512KiB_HostBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectUpdate512KiB_KovromCom)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) com_file = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
