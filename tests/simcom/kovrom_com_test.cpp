// The built KOVROM.COM on the emulated 386, against the host build of the
// same core on the same board: what the user sees, what the flash ends up
// holding and the machine's end state agree.
#include <gtest/gtest.h>

#ifdef KOVROM_COM_FILE

#include <map>
#include <string>
#include <vector>

#include "com_program.h"
#include "sim/board.h"
#include "sim/dos/dos.h"
#include "sim/firmware/demo_firmware.h"
#include "simlink/binding.h"
#include "simlink/end_message.h"
#include "support/temp_drive.h"

namespace {

struct BothRuns {
    sim::SessionResult host;
    sim::SessionResult com;
    // The files on each drive after the run: name -> bytes.
    std::map<std::string, std::string> host_files;
    std::map<std::string, std::string> com_files;
    simcom::ComRunCounts counts;
};

BothRuns run_both(const std::string& board, const std::vector<std::string>& words) {
    const std::vector<uint8_t> com = simcom::load_com_file(KOVROM_COM_FILE);
    BothRuns runs;
    for (bool on_com : {false, true}) {
        sim::SessionSetup setup;
        setup.board = sim::load_board(board);
        // A fresh drive holding the newer demo firmware as DEMO.ROM.
        kovrom_test::TempDrive drive("com");
        drive.put("DEMO.ROM",
                  sim::make_demo_firmware(setup.board.flash_size, sim::demo_image_revision));
        setup.drive = drive.path();
        setup.tail = sim::CommandTail::from_words(words);
        sim::SessionResult result =
            on_com
                ? sim::run_session(
                      setup,
                      [&](sim::Pc& pc) {
                          sim::RunOutcome outcome = simcom::run_com(pc, com, runs.counts);
                          simlink::take_end_message_from_console(outcome, pc.dos().console_bytes());
                          return outcome;
                      })
                : sim::run_session(setup, simlink::run_utility);
        (on_com ? runs.com : runs.host) = std::move(result);
        (on_com ? runs.com_files : runs.host_files) = drive.files();
    }
    return runs;
}

// The report without what only the host build's runner can read from the
// core's state (the message pending at a stop); both runners take the end
// message and its kind from the console.
nlohmann::json machine_report(nlohmann::json report) {
    report.erase("before-stop");
    return report;
}

// `cycle_counts`: whether the bus cycle count and the time must agree too.
void expect_same_run(const BothRuns& runs, bool cycle_counts = true) {
    EXPECT_EQ(runs.com.outcome.end, runs.host.outcome.end) << runs.com.outcome.message;
    EXPECT_EQ(runs.com.outcome.return_code, runs.host.outcome.return_code);
    EXPECT_EQ(runs.com.console, runs.host.console);
    EXPECT_EQ(runs.com.screen, runs.host.screen);
    EXPECT_TRUE(runs.com.flash == runs.host.flash);
    EXPECT_TRUE(runs.com_files == runs.host_files);
    // Every block of KOVROM.COM's code splits into instructions as the
    // emulator's own count has it, so only the few that need a look before
    // each instruction run watched.
    EXPECT_EQ(runs.counts.undecoded_blocks, 0u);
    nlohmann::json com = machine_report(runs.com.report);
    nlohmann::json host = machine_report(runs.host.report);
    if (!cycle_counts)
        for (nlohmann::json* report : {&com, &host}) {
            report->erase("bus_cycles");
            report->erase("simulated_us");
        }
    EXPECT_TRUE(com == host) << "the reports differ:\n" << nlohmann::json::diff(host, com).dump(1);
}

TEST(KovromCom, ListsAndRefusesAsTheHostBuildDoes) {
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"/L"}, {"/?"}, {"NOFILE.ROM"}, {"/I"}}) {
        SCOPED_TRACE(words.front());
        expect_same_run(run_both("default", words));
    }
}

TEST(KovromCom, SavesTheFlashAsTheHostBuildDoes) {
    const BothRuns runs = run_both("default", {"SAVED.ROM", "/S"});
    expect_same_run(runs);
    ASSERT_EQ(runs.com_files.count("SAVED.ROM"), 1u);
    EXPECT_EQ(runs.com_files.at("SAVED.ROM").size(), runs.com.flash.size());
}

TEST(KovromCom, UpdatesThroughTheFirmwareServiceAsTheHostBuildDoes) {
    const BothRuns runs = run_both("via686_service_register_256k", {"DEMO.ROM"});
    // The host build searches its own transfer buffer for the MAC record
    // through far memory calls, each a bus cycle; KOVROM.COM reads the same
    // bytes of its own segment as plain data. Everything else agrees.
    expect_same_run(runs, false);
    EXPECT_EQ(runs.com.report["end"], "exit");
    EXPECT_FALSE(runs.com.machine.service_calls.empty());
}

TEST(KovromCom, UpdatesTheFlashDirectlyAsTheHostBuildDoes) {
    const BothRuns runs = run_both("default", {"DEMO.ROM"});
    expect_same_run(runs);
    const std::vector<uint8_t> image = sim::make_demo_firmware(
        static_cast<uint32_t>(runs.com.flash.size()), sim::demo_image_revision);
    EXPECT_TRUE(runs.com.flash == image);
    EXPECT_GT(runs.com.machine.program_operations, 0u);
}

}  // namespace

#endif
