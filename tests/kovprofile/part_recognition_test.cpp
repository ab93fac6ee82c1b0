// The flash part a profile gets, from what the utility shows: every model
// the simulator has, on a board, is named back from the screens of /I and
// /S and the flash; hand-made traces show the doubts and the refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kovprofile/part_choice.h"
#include "kovprofile/save_file.h"
#include "kovprofile/screen_facts.h"
#include "sim/board.h"
#include "sim/devices/flash/flash_model.h"
#include "support/scenario.h"

namespace {

using kovprofile::PartError;

// A save file as read_save_file makes it, of these bytes.
kovprofile::SaveFile save_of(std::vector<uint8_t> bytes) {
    kovprofile::SaveFile save;
    save.records = kovimg::inspect_image(bytes, 0x10000);
    save.array_word = static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
    save.bytes = std::move(bytes);
    return save;
}

TEST(PartRecognition, EveryModelIsNamedBackFromTheScreensOfIAndS) {
    // The ICH5 board decodes every part size the models have.
    const sim::Board base = sim::load_board("ich5");
    for (const sim::FlashModel* m = sim::flash_models; m->name; ++m) {
        SCOPED_TRACE(m->name);
        sim::Board board = base;
        sim::set_board_part(board, m->name);
        kovrom_test::Scenario run;
        run.board_profile = board;
        kovprofile::ScreenFacts screen;
        run.words = {"/I"};
        kovprofile::read_screen_text(kovrom_test::run_scenario(run).screen_text(), screen);
        // The save's screen names the part; the flash is what a save holds.
        run.words = {"SAVED.ROM", "/S"};
        kovprofile::read_screen_text(kovrom_test::run_scenario(run).screen_text(), screen);
        const kovprofile::PartChoice choice =
            kovprofile::choose_part(screen, save_of(board.flash_image), std::nullopt);
        EXPECT_STREQ(choice.part.value->name, m->name) << choice.part.from;
        EXPECT_TRUE(choice.part.learnt);
    }
}

std::vector<uint8_t> flash(uint32_t size, uint16_t first_word) {
    std::vector<uint8_t> bytes(size, 0xFF);
    bytes[0] = static_cast<uint8_t>(first_word);
    bytes[1] = static_cast<uint8_t>(first_word >> 8);
    return bytes;
}

TEST(PartRecognition, TracesTheHardwareTellsApartOrNot) {
    struct Row {
        const char* label;
        std::vector<std::string> lines;  // as copied from the screen
        uint32_t size;
        uint16_t first_word;   // the flash's first two bytes
        const char* expected;  // nullptr: refused
        bool doubt;            // a doubt is stated beside the part
    };
    const Row rows[] = {
        // Am29F040 (5555/2AAA on A14-A0) takes no read at 555/2AA, which an
        // Am29F040B (A10-A0) would have answered with its ID.
        {"full_decode", {"02AA 75E2", "2AAA A401"}, 0x80000, 0x75E2, "AM29F040", false},
        {"a10_decode", {"02AA A401", "2AAA A401"}, 0x80000, 0x75E2, "AM29F040B", false},
        // The EON part's continuation codes at offsets 0 and 1 are not its ID.
        {"eon", {"0AAA 921C"}, 0x40000, 0x75E2, "EN29F002T", false},
        // The word read is the flash's own first bytes: the part may never
        // have answered (array bytes that mimic an Am29F002T's ID).
        {"array_mimics_an_id", {"0AAA B001"}, 0x40000, 0xB001, "AM29F002T", true},
        // No ID line: the printed name alone, and said so.
        {"name_only", {"Flash Part Vendor : SST 28SF040A"}, 0x80000, 0x75E2, "SST28SF040A", true},
        {"unknown_name_and_no_trace",
         {"Flash Part Vendor : Unknow Flash"},
         0x80000,
         0x75E2,
         nullptr,
         false},
        // SST39SF040's ID, but a save of 256 KiB: no save of that part.
        {"size_differs", {"2AAA B7BF"}, 0x40000, 0x75E2, nullptr, false},
        // Both VIA-LPC Winbond W49V002 parts print one name; the ID tells them.
        {"name_shared",
         {"2AAA 32DA", "Flash Part Vendor : WINBOND W49V002F"},
         0x40000,
         0x75E2,
         "W49V002FA",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        kovprofile::ScreenFacts screen;
        for (const std::string& line : row.lines) kovprofile::read_screen_text(line, screen);
        const kovprofile::SaveFile save = save_of(flash(row.size, row.first_word));
        if (!row.expected) {
            EXPECT_THROW(kovprofile::choose_part(screen, save, std::nullopt), PartError);
            continue;
        }
        const kovprofile::PartChoice choice = kovprofile::choose_part(screen, save, std::nullopt);
        EXPECT_STREQ(choice.part.value->name, row.expected) << choice.part.from;
        EXPECT_EQ(!choice.notes.empty(), row.doubt);
    }
}

TEST(PartRecognition, ThePartOptionTakesAModelOrAPrintedNameOfTheSavesSize) {
    const kovprofile::SaveFile save = save_of(flash(0x80000, 0x75E2));
    const kovprofile::ScreenFacts screen;
    EXPECT_STREQ(kovprofile::choose_part(screen, save, "sst49lf004a").part.value->name,
                 "SST49LF004A");
    EXPECT_STREQ(kovprofile::choose_part(screen, save, "Hyundai HY29F040A").part.value->name,
                 "HY29F040A");
    EXPECT_THROW(kovprofile::choose_part(screen, save, "SST39SF020"), PartError);
    EXPECT_THROW(kovprofile::choose_part(screen, save, "no such part"), PartError);
}

}  // namespace
