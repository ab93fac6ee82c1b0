/*
 * Runs a scenario on a simulated PC and gathers what the run left behind. A single run picks a
 * runner for the build, fills a temporary drive, hands the set-up to the simulator's session and
 * copies the results out before the drive object goes away. A comparison makes one such run per
 * build with a trace digest attached, and only when the digests differ repeats both runs to get
 * readable entries around that place. The digests of both builds share one layout, which names the
 * memory whose contents or place belong to the build.
 */
#include "scenario.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "sim/session.h"
#include "simlink/binding.h"
#include "simlink/end_message.h"
#include "support/build_comparison.h"
#include "support/temp_drive.h"
#include "support/trace_digest.h"
#ifdef KOVROM_TEST_COM_FILE
#include "simcom/com_runner.h"
#endif

namespace fs = std::filesystem;

namespace kovrom_test {

namespace {

// A final line feed adds no empty line, and an empty text gives an empty list.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::string ScenarioResult::screen_text() const {
    std::string text;
    for (const std::string& line : screen) text += line + "\n";
    return text;
}

namespace {

// Anything but `host` is taken as KOVROM.COM here, so `both` has to be split into two runs by the
// caller.
sim::ProgramRunner runner_of(Build build) {
    if (build == Build::host) return simlink::run_utility;
    if (std::string why = com_build_unavailable(); !why.empty()) throw std::runtime_error(why);
#ifdef KOVROM_TEST_COM_FILE
    // The program file, read once per test process.
    static const std::vector<uint8_t> image = simcom::load_com_file(KOVROM_TEST_COM_FILE);
    // The image is static, so the lambda needs no capture and stays valid after this function
    // returns.
    return [](sim::Pc& pc) {
        sim::RunOutcome outcome = simcom::run_com(pc, image);
        simlink::take_end_message_from_console(outcome, pc.dos().console_bytes());
        return outcome;
    };
#else
    // Not reached, since the check above throws in this configuration; it gives the function a
    // return value.
    return {};
#endif
}

// One run on one build; the bus trace goes to `digest` when given.
ScenarioResult run_one(const Scenario& scenario, Build build, TraceDigest* digest) {
    // Comes before the drive is made, so a build that cannot run throws before any folder is set
    // up.
    const sim::ProgramRunner runner = runner_of(build);
    TempDrive drive;
    if (scenario.keep_drive) drive.keep();
    for (const auto& [name, bytes] : scenario.files) drive.put(name, bytes);

    sim::SessionSetup setup;
    setup.board =
        scenario.board_profile ? *scenario.board_profile : sim::load_board(scenario.board);
    setup.flash = scenario.flash;
    setup.drive = drive.path();
    setup.tail = scenario.raw_tail ? sim::CommandTail::raw(*scenario.raw_tail)
                                   : sim::CommandTail::from_words(scenario.words);
    setup.keys = scenario.keys;
    setup.pressed_keys = scenario.pressed_keys;
    setup.break_on = scenario.break_on;
    setup.file_faults = scenario.file_faults;
    setup.memory_faults = scenario.memory_faults;
    setup.faults = scenario.faults;
    std::ostringstream trace;
    if (scenario.trace) setup.trace = &trace;
    // The digest watches from power-on to the end, flash work after the
    // program included.
    setup.prepare = [&scenario, digest](sim::Pc& pc) {
        // Attached before the scenario's own `prepare`, so bus cycles made by that callback are
        // digested as well.
        if (digest) pc.trace().set_observer(digest);
        if (scenario.prepare) scenario.prepare(pc);
    };
    // The scenario's `inspect` runs with the observer still attached. The observer is then removed
    // before the digest is finished, so no entry can arrive after that.
    setup.inspect = [&scenario, digest](sim::Pc& pc) {
        if (scenario.inspect) scenario.inspect(pc);
        pc.trace().set_observer(nullptr);
        if (digest) digest->finish();
    };

    sim::SessionResult session = sim::run_session(setup, runner);

    ScenarioResult result;
    result.end = session.outcome.end;
    result.message = session.outcome.message;
    result.return_code = session.outcome.return_code;
    result.console = std::move(session.console);
    result.screen = std::move(session.screen);
    result.report = std::move(session.report);
    result.trace = split_lines(trace.str());
    // Must be read while `drive` is alive, as its folder is temporary unless kept.
    result.files = drive.files();
    result.flash = std::move(session.flash);
    if (scenario.keep_drive) result.drive = drive.path();
    return result;
}

// What of the trace is each build's own: the program's segment, and the
// parameter area's ESI field, which carries the transfer window's offset in
// that segment.
TraceLayout build_layout(const Scenario& scenario) {
    const sim::Board board =
        scenario.board_profile ? *scenario.board_profile : sim::load_board(scenario.board);
    TraceLayout layout;
    // A real-mode segment starts at 16 times its number and spans 64 KiB: segment 1000h gives
    // 10000h up to 20000h.
    const uint32_t base = uint32_t{board.psp_segment} * 16;
    layout.program_segment = {base, base + 0x10000};
    const sim::ServiceProfile& service = board.service;
    if (service.mode == sim::ServiceMode::parameter_area && service.hts_offset) {
        // "$HTS", then the area: its function byte, then ESI.
        const uint32_t esi = 0xF0000 + *service.hts_offset + 4 + 1;
        layout.build_values.push_back({esi, esi + 4});
    }
    return layout;
}

// Entries kept around a trace difference: a few before, fewer after.
constexpr uint64_t entries_before = 8;
constexpr uint64_t entries_after = 4;

}  // namespace

std::string com_build_unavailable() {
#ifdef KOVROM_TEST_COM_FILE
    // The file is looked for on each call, so the answer follows the disk and not only the way the
    // tests were compiled.
    if (!fs::is_regular_file(KOVROM_TEST_COM_FILE))
        return std::string("KOVROM.COM is not built: ") + KOVROM_TEST_COM_FILE + " is missing";
    return {};
#else
    return "these tests are built without KOVROM.COM or without the emulated 386 it runs on";
#endif
}

BuildComparison run_on_both_builds(const Scenario& scenario) {
    BuildComparison comparison;
    // Both digests need the same layout; otherwise their entries could differ without a difference
    // in the runs.
    const TraceLayout layout = build_layout(scenario);
    TraceDigest host_trace(layout);
    comparison.host = run_one(scenario, Build::host, &host_trace);
    TraceDigest com_trace(layout);
    comparison.com = run_one(scenario, Build::com, &com_trace);

    std::vector<std::string> differences = result_differences(comparison.host, comparison.com);
    if (auto index = first_trace_difference(host_trace.hashes(), com_trace.hashes())) {
        // The runs are deterministic: run both again, keeping the entries
        // around the difference as text.
        const uint64_t from = *index > entries_before ? *index - entries_before : 0;
        TraceDigest host_window(layout, from, *index + entries_after);
        TraceDigest com_window(layout, from, *index + entries_after);
        // The repeated runs serve only their digests and their results are dropped, so they keep
        // no drive folder and write no trace text. The scenario's `prepare` and `inspect` are
        // called again in them and must act the same way each time, or the window may miss the
        // difference.
        Scenario quiet = scenario;
        quiet.keep_drive = false;
        quiet.trace = false;
        run_one(quiet, Build::host, &host_window);
        run_one(quiet, Build::com, &com_window);
        differences.push_back(trace_difference_text(*index, from, host_window.texts(),
                                                    com_window.texts(), host_trace.hashes().size(),
                                                    com_trace.hashes().size()));
    }
    // `agree` starts as a success, so it is replaced only when there is something to report.
    if (!differences.empty()) {
        comparison.agree = ::testing::AssertionFailure();
        comparison.agree << "the host build and KOVROM.COM differ in " << differences.size()
                         << (differences.size() == 1 ? " part" : " parts") << ":";
        for (const std::string& text : differences) comparison.agree << "\n" << text;
    }
    return comparison;
}

ScenarioResult run_scenario(const Scenario& scenario) {
    if (scenario.build != Build::both) return run_one(scenario, scenario.build, nullptr);
    BuildComparison comparison = run_on_both_builds(scenario);
    // A non-fatal check, so the host's result still reaches the test and its own checks can run.
    EXPECT_TRUE(comparison.agree);
    return std::move(comparison.host);
}

}  // namespace kovrom_test
