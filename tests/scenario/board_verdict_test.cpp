// The judgement of a run's end: whether the board would start at the next
// power-on, whether the flash holds the image outside the kept areas, and
// those areas as exact ranges. Every expected value comes from the run's
// inputs (the board's sizes and contents, the image, the command line, where
// a power cut falls) and from the hardware, never from the program.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "direct_update_support.h"
#include "kovcut/run_phases.h"
#include "kovcut/scratch_drive.h"
#include "kovimg/image_make.h"
#include "sim/board.h"
#include "support/images.h"
#include "support/scenario.h"
#include "verdict/board_verdict.h"

namespace {

using kovrom_test::Scenario;
using verdict::AddressRange;
using verdict::Job;

TEST(TailRequest, ReadsTheJobAndTheAreasToKeepAsTheGrammarDoes) {
    struct Row {
        const char* tail;
        uint8_t oem;
        Job job;
        bool keep_boot_block, keep_nvram, direct;
    };
    const Row rows[] = {
        {" BIOS.ROM", 0xFF, Job::update, false, false, false},
        {" BIOS.ROM /-B", 0xFF, Job::update, true, false, false},
        {" BIOS.ROM /-n /-b", 0xFF, Job::update, true, true, false},
        {" BIOS.ROM /-B /O", 0xFF, Job::update, true, false, true},
        // The letter after an option is its separator: N does nothing.
        {" BIOS.ROM /-BN", 0xFF, Job::update, true, false, false},
        {" BIOS.ROM /-B ", 0xFF, Job::update, true, false, false},
        {" BIOS.ROM  /-B", 0xFF, Job::usage, false, false, false},
        {" BIOS.ROM/-B", 0xFF, Job::usage, true, false, false},
        {" BIOS.ROM /C/R", 0xFF, Job::usage, false, false, false},
        {" BIOS.ROM /-S", 0xFF, Job::usage, false, false, false},
        {" BIOS.ROM /-B /X", 0xFF, Job::usage, true, false, false},
        {" /?", 0xFF, Job::usage, false, false, false},
        {"", 0xFF, Job::usage, false, false, false},
        {" /L", 0xFF, Job::list, false, false, false},
        {" /I", 0xFF, Job::identify, false, false, true},
        {" SAVED.ROM /I /S", 0xFF, Job::save, false, false, true},
        {" SAVED.ROM /S", 0xFF, Job::save, false, false, false},
        {" X /G", 0xFF, Job::gpnv_erase, false, false, false},
        // G needs a name: a tail that starts with its slash is refused.
        {" /G", 0xFF, Job::usage, false, false, false},
        {" /M001122334455 /-B", 0xFF, Job::mac_code, true, false, false},
        {" /M00112233445", 0xFF, Job::mac_error, false, false, false},
        {" /M", 0xFF, Job::mac_error, false, false, false},
        // Another OEM number: the scan starts at the blank, the name is empty.
        {" BIOS.ROM /-B", 0x00, Job::usage, false, false, false},
        {"BIOS.ROM /-B", 0x00, Job::update, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("'") + row.tail + "'");
        const verdict::TailRequest r = verdict::read_tail_request(row.tail, row.oem);
        EXPECT_EQ(r.job, row.job);
        EXPECT_EQ(r.keep_boot_block, row.keep_boot_block);
        EXPECT_EQ(r.keep_nvram, row.keep_nvram);
        EXPECT_EQ(r.direct, row.direct);
    }
}

// ---- Whole runs ----------------------------------------------------------

constexpr uint32_t size_code_offset = 0xF479, class_offset = 0xF409;

// The board's flash with every byte changed but the firmware's size code and
// class: an image whose every unit differs from the flash, boot block and
// reset vector included, and whose two bytes the firmware can read.
std::vector<uint8_t> image_unlike(const std::vector<uint8_t>& flash) {
    std::vector<uint8_t> image = flash;
    const size_t top = flash.size() - 0x10000;
    for (size_t o = 0; o < image.size(); ++o)
        if (o != top + size_code_offset && o != top + class_offset) image[o] ^= 0x5A;
    return image;
}

Scenario update_on(const std::string& board, const std::vector<std::string>& options,
                   const std::vector<std::string>& faults = {}) {
    Scenario s;
    s.board_profile = sim::load_board(board);
    s.flash = s.board_profile->flash_image;
    s.words = {"BIOS.ROM"};
    s.words.insert(s.words.end(), options.begin(), options.end());
    s.files["BIOS.ROM"] = kovrom_test::as_string(image_unlike(*s.flash));
    s.faults = faults;
    return s;
}

// A class 38h board whose flash holds its MAC record at F000:F600, and an
// image with a record of its own there and "$BCS" at F000:0100: the update
// carries the board's record into the image and refreshes the checksum.
Scenario carry_over() {
    kovimg::ImageRecipe running;
    running.random_seed = 21;
    running.firmware_class = 0x38;
    running.mac = kovimg::MacRecipe{{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5}, 0xF600, std::nullopt};
    kovimg::ImageRecipe file = running;
    file.random_seed = 22;
    file.mac = kovimg::MacRecipe{{1, 2, 3, 4, 5, 6}, 0xF600, std::nullopt};
    file.checksum = kovimg::ChecksumRecipe{0x0100, 0x4000, false};
    Scenario s;
    s.board_profile = sim::load_board("via686_service_class38_256k");
    s.flash = kovimg::make_image(running);
    s.words = {"BIOS.ROM"};
    s.files["BIOS.ROM"] = kovrom_test::as_string(kovimg::make_image(file));
    return s;
}

// The cycle halfway through `phase` of the same run with no cut.
uint64_t halfway_through(const Scenario& s, const std::string& phase) {
    kovcut::ScratchDrive drive("BIOS.ROM", kovrom_test::as_bytes(s.files.at("BIOS.ROM")));
    sim::SessionSetup run;
    run.board = *s.board_profile;
    run.flash = s.flash;
    run.drive = drive.path();
    run.tail = sim::CommandTail::from_words(s.words);
    for (const kovcut::Phase& p : kovcut::run_with_phases(run).phases)
        if (p.name == phase) return (p.first_cycle + p.end_cycle) / 2;
    ADD_FAILURE() << "the run without a cut has no phase '" << phase << "'";
    return 0;
}

verdict::Verdict judge(const Scenario& s, const kovrom_test::ScenarioResult& r) {
    const std::string name = s.words.empty() ? "" : s.words.front();
    const std::vector<uint8_t> image =
        s.files.count(name) ? kovrom_test::as_bytes(s.files.at(name)) : std::vector<uint8_t>{};
    return verdict::judge_run({*s.board_profile, *s.flash, r.flash, image,
                               sim::CommandTail::from_words(s.words).characters()});
}

struct VerdictRow {
    std::string name;
    std::function<Scenario()> scenario;
    const char* cut_in = nullptr;  // a power cut halfway through this phase
    bool would_start;
    std::optional<bool> matches_image;
    std::optional<std::vector<AddressRange>> kept;
    std::vector<AddressRange> carried = {};
};

void PrintTo(const VerdictRow& row, std::ostream* out) {
    *out << row.name;
}

const AddressRange boot_block_16k{"boot block", 0xFFFFC000, 0xFFFFFFFF};
const AddressRange nvram_16k{"NVRAM area", 0xFFFF8000, 0xFFFFBFFF};

std::vector<VerdictRow> verdict_rows() {
    return {
        // The default board's 256 KiB part: a 16 KiB boot block, 16 KiB of
        // NVRAM below it; the direct path.
        {"Update", [] { return update_on("default", {}); }, nullptr, true, true,
         std::vector<AddressRange>{}},
        {"UpdateKeepingTheBootBlock", [] { return update_on("default", {"/-B"}); }, nullptr, true,
         true, std::vector{boot_block_16k}},
        {"UpdateKeepingBoth",
         [] {
             return update_on("default", {"/-B", "/-N"});
         },
         nullptr, true, true, std::vector{nvram_16k, boot_block_16k}},
        // The erase pass erases the whole part before the program pass
        // reads the file: a failed read leaves the top unit erased.
        {"FileReadFailsAfterTheErase", [] { return update_on("default", {}, {"file-read@2"}); },
         nullptr, false, false, std::vector<AddressRange>{}},
        // The program pass writes from the bottom up: halfway through, the
        // top units are still erased.
        {"CutInTheProgramPass", [] { return update_on("default", {}); }, "program", false, false,
         std::vector<AddressRange>{}},
        // The same cut with the boot block kept: the firmware's bytes and the
        // reset vector lie in it.
        {"CutInTheProgramPassKeepingTheBootBlock", [] { return update_on("default", {"/-B"}); },
         "program", true, false, std::vector{boot_block_16k}},
        // Cut before any erase: the flash is as it was.
        {"CutBeforeTheErase", [] { return update_on("default", {}); }, "identification", true,
         false, std::vector<AddressRange>{}},
        {"List",
         [] {
             Scenario s = update_on("default", {});
             s.words = {"/L"};
             return s;
         },
         nullptr, true, std::nullopt, std::vector<AddressRange>{}},
        // A 512 KiB part with a 64 KiB top block: the boot block is 64 KiB.
        {"UpdateKeepingTheBootBlockOf64K", [] { return update_on("piix4_am29f040", {"/-B"}); },
         nullptr, true, true, std::vector{AddressRange{"boot block", 0xFFFF0000, 0xFFFFFFFF}}},
        // A part the direct path does not know: no areas to keep, no update.
        {"PartWithoutALayout",
         [] {
             Scenario s = update_on("ich5", {"/-B"});
             sim::set_board_part(*s.board_profile, "EN29F040A");
             s.flash = s.board_profile->flash_image;
             s.files["BIOS.ROM"] = kovrom_test::as_string(image_unlike(*s.flash));
             return s;
         },
         nullptr, true, std::nullopt, std::nullopt},
        // Through the service: the sizes its profile reports, 64 KiB each.
        {"ServiceUpdateKeepingBoth",
         [] {
             return update_on("via686_service_class38_512k", {"/-B", "/-N"});
         },
         nullptr, true, true,
         std::vector{AddressRange{"NVRAM area", 0xFFFE0000, 0xFFFEFFFF},
                     AddressRange{"boot block", 0xFFFF0000, 0xFFFFFFFF}}},
        // The carried record (10 bytes: "$MA", the length, six code bytes)
        // and the checksum field after "$BCS" hold the board's, not the
        // image's.
        {"ServiceUpdateCarryingTheMacRecord",
         carry_over,
         nullptr,
         true,
         true,
         std::vector<AddressRange>{},
         {{"MAC record", 0xFFFFF600, 0xFFFFF609}, {"boot block checksum", 0xFFFF0104, 0xFFFF0107}}},
    };
}

class BoardVerdict : public testing::TestWithParam<VerdictRow> {};

TEST_P(BoardVerdict, JudgesWhatTheRunLeftInTheFlash) {
    const VerdictRow& row = GetParam();
    Scenario s = row.scenario();
    if (row.cut_in)
        s.faults.push_back("power-loss@" + std::to_string(halfway_through(s, row.cut_in)));
    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);
    if (row.cut_in) {
        ASSERT_EQ(r.end, sim::RunEnd::power_loss) << r.message;
    }
    const verdict::Verdict v = judge(s, r);

    EXPECT_EQ(v.start.would_start, row.would_start) << verdict::summary(v);
    EXPECT_EQ(v.start.problems.empty(), row.would_start) << verdict::summary(v);
    EXPECT_EQ(v.matches_image, row.matches_image) << verdict::summary(v);
    EXPECT_EQ(v.kept, row.kept) << verdict::summary(v);
    EXPECT_EQ(v.carried, row.carried) << verdict::summary(v);
    if (v.kept && !v.kept->empty()) {
        EXPECT_EQ(v.kept_intact, true) << verdict::summary(v);
    }
    // The report's keys say the same.
    const nlohmann::json keys = verdict::report_keys(v);
    EXPECT_EQ(keys["board_would_start"], row.would_start);
    EXPECT_EQ(keys["flash_matches_image"].is_null(), !row.matches_image.has_value());
    EXPECT_EQ(keys["kept_ranges"].is_null(), !row.kept.has_value());
}

INSTANTIATE_TEST_SUITE_P(Runs, BoardVerdict, testing::ValuesIn(verdict_rows()),
                         [](const testing::TestParamInfo<VerdictRow>& info) {
                             return info.param.name;
                         });

// A kept stretch the run changed is told, whatever the program reserved:
// the flash after the run stands in for one that wrote into the boot block.
TEST(BoardVerdictKept, AChangeInsideAKeptAreaIsTold) {
    const sim::Board board = sim::load_board("default");
    const std::vector<uint8_t>& before = board.flash_image;
    const std::vector<uint8_t> image = image_unlike(before);
    std::vector<uint8_t> after = image;
    const size_t boot_block = before.size() - 0x4000;
    std::copy(before.begin() + static_cast<std::ptrdiff_t>(boot_block), before.end(),
              after.begin() + static_cast<std::ptrdiff_t>(boot_block));
    after[boot_block + 0x123] ^= 0x01;
    const verdict::Verdict v = verdict::judge_run({board, before, after, image, " BIOS.ROM /-B"});
    EXPECT_EQ(v.kept_intact, false);
    EXPECT_EQ(v.kept_changed_at, 0xFFFFC123u);
    EXPECT_EQ(v.matches_image, true) << "outside the kept area the flash is the image";
    EXPECT_FALSE(v.start.would_start) << "the boot block is neither the old one nor the image's";
    EXPECT_NE(verdict::summary(v).find("the kept area changed at FFFFC123"), std::string::npos)
        << verdict::summary(v);
}

// ---- The layout of every part the direct path updates ----------------------

struct LayoutRow {
    const char* model;
    const char* board;
};

void PrintTo(const LayoutRow& row, std::ostream* out) {
    *out << row.model;
}

// "/-N" keeps the NVRAM area and writes the boot block above it, so both of
// the layout's boundaries show: a run that writes a byte of the area the
// layout keeps, or keeps a byte it should write, fails the row.
const LayoutRow layout_rows[] = {
    {"AM29F002T", "default"},  {"AM29F002BXT", "default"},  {"M29F002T", "default"},
    {"SST39SF020", "default"}, {"SST39VF020", "default"},   {"SST39LF020", "default"},
    {"SST49LF020", "default"}, {"SST49LF002A", "ich"},      {"AT49F002T", "default"},
    {"MX29F002T", "default"},  {"MX29F022T", "default"},    {"A29002T", "default"},
    {"PM29F002T", "default"},  {"PM29F002B-5D", "default"}, {"F49B002UA", "default"},
    {"HY29F002T", "default"},  {"EN29F002T", "default"},    {"W49V002FA", "default"},
    {"W49V002A", "default"},   {"W49F002U", "default"},     {"V29C51002T", "default"},
    {"V29LC51002", "default"}, {"IM29F002T", "default"},    {"GTK35LV020", "default"},
    {"SST39VF040", "ich5"},    {"SST28SF040A", "ich5"},     {"W29C040", "ich5"},
    {"V29C51004T", "ich5"},    {"S29C51004T", "ich5"},      {"GTK35LV040", "ich5"},
    {"IM29F004T", "ich5"},     {"SST39SF040", "ich5"},      {"SST49LF004A", "ich5"},
    {"SST49LF004", "ich5"},    {"SST49LF040", "ich5"},      {"SST49LF040B", "ich5"},
    {"SST49LF080-53", "ich5"}, {"A29040B", "ich5"},         {"PM49FL004", "ich5"},
    {"HY29F040A", "ich5"},     {"BM29F040", "ich5"},        {"AM29F040", "ich5"},
    {"AM29F040B", "ich5"},     {"MX29F040", "ich5"},        {"MBM29F400TC", "ich5"},
    {"W39V040FA", "ich5"},     {"MEGAWIN-9794", "ich5"},    {"82802AB", "ich5"},
    {"M50FW040", "ich5"},      {"M50LPW040", "ich5"},
};

class PartLayout : public testing::TestWithParam<LayoutRow> {};

TEST_P(PartLayout, KeptAreasAreWhatTheDirectUpdateKeeps) {
    const LayoutRow& row = GetParam();
    sim::Board board = sim::load_board(row.board);
    sim::set_board_part(board, row.model);
    const std::vector<uint8_t> image = direct_update_test::image_for(board.flash_size, 3);
    Scenario s = direct_update_test::update_of(row.model, row.board, image, {"/-N"});
    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);
    ASSERT_TRUE(direct_update_test::ends_with(r.console, direct_update_test::flash_complete))
        << kovrom_test::escaped(
               r.console.substr(r.console.size() - std::min<size_t>(80, r.console.size())));
    const verdict::Verdict v = judge(s, r);
    ASSERT_TRUE(v.kept.has_value());
    ASSERT_EQ(v.kept->size(), 1u);
    EXPECT_EQ(v.kept->front().name, "NVRAM area");
    EXPECT_EQ(v.kept_intact, true) << verdict::summary(v);
    EXPECT_EQ(v.matches_image, true) << verdict::summary(v);
}

INSTANTIATE_TEST_SUITE_P(EveryUpdatedPart, PartLayout, testing::ValuesIn(layout_rows),
                         [](const testing::TestParamInfo<LayoutRow>& info) {
                             std::string name = info.param.model;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
