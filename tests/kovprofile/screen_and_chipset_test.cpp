// Reading what the user copied from the screen, and the chipsets a profile
// gives a board: each name the utility lists is the name its chipset line
// prints on a profile made with that name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "kovimg/image_make.h"
#include "kovprofile/profile_files.h"
#include "kovprofile/screen_facts.h"
#include "support/images.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using kovprofile::ScreenFacts;

TEST(ScreenText, ReadsTheLinesAsTheScreenOrTheConsoleHoldsThem) {
    struct Row {
        const char* label = nullptr;
        std::string text = {};
        std::optional<std::string> chipset = std::nullopt;
        std::vector<std::string> trace = {};
        std::optional<std::string> part_name = std::nullopt;
        std::optional<uint32_t> boot_block = std::nullopt, nvram = std::nullopt;
        bool service_update = false, checksum_refused = false;
    };
    const Row rows[] = {
        // The console: each line after a bare CR, names padded with blanks.
        {.label = "console_of_i",
         .text = "\r\nChipset Vendor : VIA 686A/B Chipset     \r\n0AAA 75E2 \r\n02AA 8C37 \r\n",
         .chipset = "VIA 686A/B Chipset",
         .trace = {"0AAA 75E2", "02AA 8C37"}},
        // The console holds the part name's label alone; the screen the name.
        {.label = "console_then_screen",
         .text = "\rFlash Part Name: \n\rBootBlock : 00004000H\n\rNVRAM : 00008000H ... Reserved\n"
                 "Flash Part Name: SST 39SF020A\n",
         .part_name = "SST 39SF020A",
         .boot_block = 0x4000,
         .nvram = 0x8000,
         .service_update = true},
        {.label = "refused_checksum",
         .text = "ROM Size : 00080000H\n   - ERROR -    BootBlock Checksum is bad.\n",
         .service_update = true,
         .checksum_refused = true},
        // Lines that tell nothing, and blanks around a name typed by hand.
        {.label = "typed",
         .text = "  chipset vendor:Intel ICH5  \nROM File Name : BIOS.ROM\n2AAA\n",
         .chipset = "Intel ICH5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ScreenFacts facts;
        kovprofile::read_screen_text(row.text, facts);
        EXPECT_EQ(facts.chipset, row.chipset);
        std::vector<std::string> trace;
        for (const auto& line : facts.trace) trace.push_back(line.text);
        EXPECT_EQ(trace, row.trace);
        EXPECT_EQ(facts.service_part_name, row.part_name);
        EXPECT_EQ(facts.boot_block_size, row.boot_block);
        EXPECT_EQ(facts.nvram_size, row.nvram);
        EXPECT_EQ(facts.service_update, row.service_update);
        EXPECT_EQ(facts.checksum_refused, row.checksum_refused);
    }
}

TEST(ScreenText, RefusesLinesThatContradictOrHoldNoSize) {
    const char* texts[] = {
        "Chipset Vendor : VIA 686A/B Chipset\nChipset Vendor : Intel ICH5\n",
        "BootBlock : 00004000H\nBootBlock : 00010000H\n",
        "Flash Part Name: SST 39SF020A\nFlash Part Name: SST 39SF040\n",
        "NVRAM : 4000H\n",
    };
    for (const char* text : texts) {
        ScreenFacts facts;
        EXPECT_THROW(kovprofile::read_screen_text(text, facts), kovprofile::ScreenError) << text;
    }
}

// The chipset names as /L lists them, read off its console.
std::vector<std::string> listed_chipsets() {
    kovrom_test::Scenario list;
    list.words = {"/L"};
    const std::string console = kovrom_test::run_scenario(list).console;
    std::vector<std::string> names;
    bool in_list = false;
    std::string line;
    for (char c : console + "\n") {
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.find("Chipset Support List") != std::string::npos)
            in_list = true;
        else if (in_list && !line.empty())
            names.push_back(line);
        line.clear();
    }
    return names;
}

TEST(ChipsetRows, EachListedNameIsWhatTheChipsetLineOfItsProfilePrints) {
    std::string pattern = (fs::temp_directory_path() / "kovprofile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    kovimg::ImageRecipe recipe;
    recipe.random_seed = 5;
    std::ofstream(folder / "SAVED.ROM", std::ios::binary)
        << kovrom_test::as_string(kovimg::make_image(recipe));

    std::vector<std::string> names = listed_chipsets();
    ASSERT_GE(names.size(), 1u);
    // A bridge the utility does not support, as its chipset line shows it.
    names.push_back("Unknow Chipset");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        kovprofile::ProfileRequest request;
        request.save = folder / "SAVED.ROM";
        request.options.chipset = name;
        request.options.part = "SST39SF020";
        request.out = folder / "board.toml";
        const kovprofile::WrittenProfile written = kovprofile::write_profile(request);
        kovrom_test::Scenario identify;
        identify.board = written.profile.string();
        identify.words = {"/I"};
        ScreenFacts shown;
        kovprofile::read_screen_text(kovrom_test::run_scenario(identify).console, shown);
        EXPECT_EQ(shown.chipset, name);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
