// How fast the simulated PC runs: the host time of one bus cycle of each kind
// (with the trace off and on), and of a whole utility run. The later paths
// program whole flash parts through these cycles, so their cost decides how
// long a simulated update takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>

#include "sim/board.h"
#include "sim/pc.h"
#include "sim/session.h"
#include "simlink/binding.h"

namespace {

std::unique_ptr<sim::Pc> powered_on(sim::Board board = sim::default_board()) {
    // No run ever ends on its own here: only the host loop decides.
    board.watchdog.steps = UINT64_MAX;
    board.watchdog.virtual_ns = UINT64_MAX;
    sim::DosConfig dos;
    dos.drive_folder = std::filesystem::temp_directory_path();
    return std::make_unique<sim::Pc>(board, dos);
}

// A trace sink that formats every line and drops it.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_PortRead(benchmark::State& state) {
    auto pc = powered_on();
    for (auto _ : state) benchmark::DoNotOptimize(pc->io_read(0x61, 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortRead);

void BM_PortReadTraced(benchmark::State& state) {
    auto pc = powered_on();
    NullBuffer buffer;
    std::ostream sink(&buffer);
    pc->trace().set_sink(&sink);
    for (auto _ : state) benchmark::DoNotOptimize(pc->io_read(0x61, 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortReadTraced);

// A PCI configuration read: the 32-bit address latch, then the data port.
void BM_PciConfigRead(benchmark::State& state) {
    auto pc = powered_on();
    for (auto _ : state) {
        pc->io_write(0xCF8, 0x80000000u, 4);
        benchmark::DoNotOptimize(pc->io_read(0xCFC, 2));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PciConfigRead);

// Reads of the firmware's shadow at F000h, as the utility reads the top of
// the ROM.
void BM_FirmwareRead(benchmark::State& state) {
    auto pc = powered_on();
    uint16_t offset = 0;
    for (auto _ : state) benchmark::DoNotOptimize(pc->far_read8(0xF000, offset++));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirmwareRead);

void BM_TextScreenWrite(benchmark::State& state) {
    auto pc = powered_on();
    uint16_t offset = 0;
    for (auto _ : state) {
        pc->far_write8(0xB800, offset, 'x');
        offset = static_cast<uint16_t>((offset + 2) % 4000);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextScreenWrite);

// A whole run of the support lists on the default board: power-on, the
// program, its console output through DOS and the end report.
void BM_SupportListsRun(benchmark::State& state) {
    for (auto _ : state) {
        sim::SessionSetup setup;
        setup.drive = std::filesystem::temp_directory_path();
        setup.tail = sim::CommandTail::from_words({"/L"});
        sim::SessionResult result = sim::run_session(setup, simlink::run_utility);
        benchmark::DoNotOptimize(result.console.data());
    }
}
BENCHMARK(BM_SupportListsRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
