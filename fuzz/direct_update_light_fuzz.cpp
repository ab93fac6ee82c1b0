// Whole direct updates on the light machine: the core alone with the
// simulator's south bridge and flash part models on the light machine's
// ports and high memory (direct_board.h), a part that answers at once, so
// that an input runs the update to its end, verify included. An input picks
// the part (every family the utility updates, and parts it does not take),
// a bridge that can carry it, the command tail, the flash's and the image's
// bytes and one fault of the part; the oracle (direct_oracle.h) works out
// from that alone how the run must end and what it must leave.
//
// KOVROM_FUZZ_VERBOSE=1 prints each input and its end; KOVROM_FUZZ_STATS=1
// prints, at the process's end, how many runs ended at "Flash Complete" (or
// reset after a verified update) and how many reached the verify.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "direct_board.h"
#include "direct_case.h"
#include "direct_oracle.h"
#include "flash_checks.h"
#include "kovrom/run/messages.h"
#include "light/light_machine.h"
#include "simlink/end_message.h"

namespace {

using kovrom::Message;
using namespace kovrom_fuzz;

constexpr const char* image_name = "BIOS.ROM";
constexpr uint32_t shadow_size = 0x10000;
// The documented bound of the longest wait (an erase, 30 s) and a few
// seconds of the delays a whole update makes (a millisecond per erased
// sector, 0.7 ms per page written, a second before a reset).
constexpr uint64_t time_limit_ns = 40'000'000'000ull;

std::array<uint8_t, 128> cmos_contents() {
    std::array<uint8_t, 128> bytes{};
    for (unsigned i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

struct Stats {
    uint64_t runs = 0, complete = 0, verified = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Stats() {
        if (!std::getenv("KOVROM_FUZZ_STATS") || runs == 0) return;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr,
                     "direct update runs: %llu in %.1f s, %llu at Flash Complete (%.1f%%, %.1f/s), "
                     "%llu reached the verify's end (%.1f/s)\n",
                     static_cast<unsigned long long>(runs), seconds,
                     static_cast<unsigned long long>(complete), 100.0 * complete / runs,
                     complete / seconds, static_cast<unsigned long long>(verified),
                     verified / seconds);
    }
};
Stats stats;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const DirectCase input = decode_direct_case(data, size);
    const bool verbose = std::getenv("KOVROM_FUZZ_VERBOSE") != nullptr;
    if (verbose) describe_direct_case(input);

    // Kept from input to input, so that no run allocates its bytes afresh.
    static std::vector<uint8_t> before, flash, image;
    board_flash(input, before);
    image_file(input, image);
    // A copy, not an assignment that may reallocate.
    flash.resize(before.size());
    std::memcpy(flash.data(), before.data(), before.size());

    light::Config config;
    config.tail = input.tail;
    config.step_budget = direct_step_budget(input);
    light::reset(config);
    // F000h: the shadow the firmware made of the flash's top at power-on.
    std::memcpy(light::shadow(), flash.data() + flash.size() - shadow_size, shadow_size);
    light::put_file(image_name, image.data(), image.size());

    const std::array<uint8_t, 128> cmos = cmos_contents();
    DirectBoard board(*input.bridge, model_of(*input.part), flash, part_faults(input), cmos);
    board.limit_time(time_limit_ns);
    light::set_ports(board.ports());
    light::set_high_memory(board.high_memory());
    const light::Outcome outcome = light::run_utility();

    DirectRun run;
    run.input = &input;
    run.before = &before;
    run.image = &image;
    run.after = &flash;
    run.file_after = light::file(image_name);
    run.end = outcome.end;
    run.console = light::console();
    run.board = &board;
    run.cmos_before = cmos;
    if (outcome.end == light::End::exit) {
        const std::optional<Message> printed = simlink::message_ending(light::console());
        run.printed = printed.has_value();
        if (printed) run.message = *printed;
        require(light::files_open() == 0, "a DOS handle is left open at the end");
    }
    const std::string ended =
        outcome.end == light::End::exit
            ? (run.printed ? simlink::plain_message_text(run.message) : std::string("no message"))
            : std::string(outcome.reason);
    set_failure_note("the run ended: " + ended + " after " + std::to_string(light::steps()) +
                     " machine calls and " + std::to_string(board.now_ns() / 1'000'000) +
                     " ms of refresh toggle time");
    if (verbose)
        std::fprintf(stderr, "ended: %s, %llu machine calls, %llu ms\n", ended.c_str(),
                     static_cast<unsigned long long>(light::steps()),
                     static_cast<unsigned long long>(board.now_ns() / 1'000'000));
    check_direct_run(run);

    ++stats.runs;
    const bool complete =
        outcome.end == light::End::reset || (run.printed && run.message == Message::flash_complete);
    stats.complete += complete;
    stats.verified +=
        complete || (run.printed && run.message == Message::flash_rom_cannot_be_programmed);
    return 0;
}
