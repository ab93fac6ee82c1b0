// The S option on the direct path: the whole part, from its base upward, in
// the file named on the command line, and the ways the save can fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/board.h"
#include "support/scenario.h"

namespace {

using kovrom_test::Scenario;
using kovrom_test::ScenarioResult;

const std::string saved = "\n\r\n\r\x10 BIOS ROM data saving successful.\n\r";
const std::string cannot_create = "\n\r\n\r   - ERROR -    Can't creat file !\n\r";
const std::string not_supported = "\n\r   - ERROR -    Flash Part not supported.....";
const std::string due_to_emm386 = "\n\r   - ERROR -    Due to EMM386.....";

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A save of the part `model` on `board` into SAVE.ROM; `power_on` receives
// the flash contents as the run found them.
Scenario save_on(const std::string& model, std::vector<uint8_t>* power_on,
                 const std::string& board = "ich5") {
    Scenario s;
    s.board_profile = sim::load_board(board);
    sim::set_board_part(*s.board_profile, model);
    s.words = {"SAVE.ROM", "/S"};
    s.prepare = [power_on](sim::Pc& pc) { *power_on = pc.flash_contents(); };
    return s;
}

std::string as_text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// An existing file is truncated and replaced, whether longer or shorter.
TEST(DirectSave, TheFileHoldsThePartsContentsAndReplacesAnExistingOne) {
    const struct {
        const char* model;
        size_t size;
        const char* existing;  // nullptr: no file before the run
    } cases[] = {
        {"SST39SF020", 0x40000, nullptr},
        {"SST49LF004A", 0x80000, "longer"},
        {"82802AB", 0x80000, "short"},
        // An accepted GTK ID sends its part back to read-array mode: the
        // copy gets its contents, not its codes.
        {"GTK35LV020", 0x40000, nullptr},
        {"GTK35LV040", 0x80000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        std::vector<uint8_t> contents;
        Scenario s = save_on(c.model, &contents);
        if (c.existing) {
            s.files["SAVE.ROM"] =
                std::string(std::string(c.existing) == "longer" ? 0x100000 : 10, 'x');
        }
        const ScenarioResult r = kovrom_test::run_scenario(s);
        ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
        EXPECT_TRUE(ends_with(r.console, saved)) << r.console;
        ASSERT_EQ(contents.size(), c.size);
        ASSERT_EQ(r.files.count("SAVE.ROM"), 1u);
        EXPECT_EQ(r.files.at("SAVE.ROM").size(), c.size);
        EXPECT_TRUE(r.files.at("SAVE.ROM") == as_text(contents)) << "saved bytes differ";
        EXPECT_TRUE(r.flash == contents) << "the save changed the flash";
        EXPECT_EQ(r.report["files_open_at_end"], 0);
    }
}

TEST(DirectSave, FailuresEndWithTheirMessageNeverWithSuccess) {
    struct Case {
        const char* what;
        const char* model;
        std::string end;
        sim::FileFaults faults;
        bool memory_manager = false;
    };
    std::vector<Case> cases;
    cases.push_back({"no family takes the part", "EN29F040A", not_supported, {}});
    sim::FileFaults create_fails;
    create_fails.create_error.at_call = 1;
    cases.push_back({"the file cannot be created", "SST39SF020", cannot_create, create_fails});
    sim::FileFaults write_fails;
    write_fails.write_error.at_call = 5;
    cases.push_back({"a write fails midway", "SST39SF020", cannot_create, write_fails});
    sim::FileFaults short_write;
    short_write.short_write.at_call = 32;  // the last chunk of a 256 KiB part
    short_write.short_write.count = 0x1FFF;
    cases.push_back({"the last write is short", "SST39SF020", cannot_create, short_write});
    cases.push_back({"memory manager", "SST39SF020", due_to_emm386, {}, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> contents;
        Scenario s = save_on(c.model, &contents);
        s.file_faults = c.faults;
        s.board_profile->memory_manager = c.memory_manager;
        const ScenarioResult r = kovrom_test::run_scenario(s);
        ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
        EXPECT_TRUE(ends_with(r.console, c.end)) << r.console;
        EXPECT_EQ(r.console.find("saving successful"), std::string::npos);
        EXPECT_EQ(r.report["files_open_at_end"], 0);
        EXPECT_TRUE(r.flash == contents);
    }
}

// The part is identified before the file is created: a save that cannot
// start leaves an existing file as it was, byte for byte, and makes no file
// where there was none. The probe's name line comes before the file is
// created, so it shows when the creation fails too.
TEST(DirectSave, AnExistingFileSurvivesASaveThatCannotStart) {
    std::string existing(0x3000, '\0');
    for (size_t i = 0; i < existing.size(); ++i) existing[i] = static_cast<char>(i * 7 + i / 256);
    const struct {
        const char* what;
        const char* model;
        bool memory_manager;
        bool create_fails;
        std::string end;
    } cases[] = {
        {"no family takes the part", "EN29F040A", false, false,
         "\n\rFlash Part Vendor : Unknow Flash     " + not_supported},
        {"memory manager", "SST39SF020", true, false, due_to_emm386},
        {"the file cannot be created", "SST39SF020", false, true,
         "\n\rFlash Part Vendor : SST 39SF020      " + cannot_create},
    };
    for (const auto& c : cases) {
        for (const bool file_before : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (file_before ? ", a file before" : ", no file"));
            std::vector<uint8_t> contents;
            Scenario s = save_on(c.model, &contents);
            s.board_profile->memory_manager = c.memory_manager;
            if (c.create_fails) s.file_faults.create_error.at_call = 1;
            if (file_before) s.files["SAVE.ROM"] = existing;
            const ScenarioResult r = kovrom_test::run_scenario(s);
            ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
            EXPECT_TRUE(ends_with(r.console, c.end)) << r.console;
            if (file_before) {
                ASSERT_EQ(r.files.count("SAVE.ROM"), 1u);
                EXPECT_TRUE(r.files.at("SAVE.ROM") == existing) << "the existing file changed";
            } else {
                EXPECT_EQ(r.files.count("SAVE.ROM"), 0u) << "a file was made";
            }
            EXPECT_EQ(r.report["files_open_at_end"], 0);
            EXPECT_TRUE(r.flash == contents);
        }
    }
}

}  // namespace

namespace {

// With I as well the save runs in place of the identification run; its
// probe prints the trace lines the I option asks for.
TEST(DirectSave, WithTheIOptionTheSaveRunsAndItsProbeIsTraced) {
    std::vector<uint8_t> contents;
    Scenario s = save_on("SST39SF020", &contents, "via686");
    s.words = {"SAVE.ROM", "/I", "/S"};
    const ScenarioResult r = kovrom_test::run_scenario(s);
    ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
    const std::string chipset = "\n\rChipset Vendor : VIA 686A/B Chipset     ";
    ASSERT_EQ(r.console.rfind(chipset, 0), 0u) << r.console;
    // Three reads: the families before sst39sf020_family, then its own.
    const std::string rest = r.console.substr(chipset.size());
    EXPECT_EQ(rest.substr(0, 7), "\r\n0AAA ");
    EXPECT_EQ(rest.substr(12, 7), "\r\n02AA ");
    EXPECT_TRUE(
        ends_with(r.console, "\r\n2AAA B6BF \n\rFlash Part Vendor : SST 39SF020      " + saved))
        << r.console;
    EXPECT_TRUE(r.files.at("SAVE.ROM") == as_text(contents));
}

}  // namespace
