// Finding the firmware's flash service in segment F000 and choosing its
// calling mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kovrom/service/service_link.h"
#include "support/bound_machine.h"

namespace kovrom_test {
namespace {

void put(sim::Board& board, uint16_t offset, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        board.firmware_overrides[static_cast<uint16_t>(offset + i)] =
            static_cast<uint8_t>(bytes[i]);
}

// A board whose F000 bytes hold none of the signatures but those put there.
sim::Board bare_board() {
    sim::Board board = sim::default_board();
    board.flash_image.assign(board.flash_size, 0x00);
    return board;
}

TEST(ServiceDiscovery, SignatureCountsOnlyAtMultiplesOfFourBeforeTheLastPosition) {
    const struct {
        const char* what;
        std::vector<uint16_t> placed;
        bool found;
        uint16_t after;
    } cases[] = {
        {"at the segment's start", {0x0000}, true, 0x0004},
        {"at the last counted position", {0xFFF8}, true, 0xFFFC},
        {"only at FFFCh", {0xFFFC}, false, 0},
        {"off a multiple of 4", {0x1002}, false, 0},
        {"twice: the first one", {0x8000, 0x4000}, true, 0x4004},
    };
    for (const auto& c : cases) {
        sim::Board board = bare_board();
        for (uint16_t at : c.placed) put(board, at, std::string("$RUP") + "\x34\x12");
        BoundMachine machine({}, board);
        uint16_t after = 0, word = 0;
        EXPECT_EQ(kovrom::find_firmware_signature("$RUP", &after, &word), c.found) << c.what;
        if (!c.found) continue;
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_EQ(word, 0x1234) << c.what;
    }
}

TEST(ServiceDiscovery, ClassAndSignaturesChooseTheMode) {
    const struct {
        const char* what;
        uint8_t firmware_class;
        bool c7s;
        uint16_t hts;  // 0: none
        bool area;
    } cases[] = {
        {"\"$RUP\" only", 'A', false, 0, false},
        {"\"$C7S\" without \"$HTS\"", 'A', true, 0, false},
        {"\"$HTS\" without \"$C7S\"", 'A', false, 0x3100, false},
        {"both", 'A', true, 0x3100, true},
        {"class 38h: \"$HTS\" alone", 0x38, false, 0x3100, true},
        {"class 38h without \"$HTS\"", 0x38, true, 0, false},
        // The 13 bytes after "$HTS" must fit below F000:FFFF.
        {"\"$HTS\" at the last place whose area fits", 'A', true, 0xFFEC, true},
        {"\"$HTS\" whose area would pass FFFFh", 'A', true, 0xFFF0, false},
        {"\"$HTS\" at the last counted position", 0x38, false, 0xFFF8, false},
    };
    for (const auto& c : cases) {
        sim::Board board = bare_board();
        put(board, 0x2000, std::string("$RUP\xB2", 5) + std::string(1, 0));
        if (c.c7s) put(board, 0x3000, "$C7S");
        if (c.hts) put(board, c.hts, "$HTS");
        BoundMachine machine({}, board);
        machine.record_cycles();
        kovrom::FlashServiceLink link;
        ASSERT_TRUE(kovrom::discover_flash_service(c.firmware_class, &link)) << c.what;
        EXPECT_EQ(link.port, 0x00B2) << c.what;
        EXPECT_EQ(link.param_area, c.area ? c.hts + 4 : 0) << c.what;
        // No device answers port B2h on this board: the word goes out as
        // its two bytes.
        const auto cycles = machine.take_cycles();
        const auto low = std::find(cycles.begin(), cycles.end(), "io  W 00B2  8B");
        const bool opened =
            low != cycles.end() && low + 1 != cycles.end() && *(low + 1) == "io  W 00B3  00";
        EXPECT_EQ(opened, c.area) << c.what << ": the open command in area mode only";
    }
    BoundMachine without({}, bare_board());
    kovrom::FlashServiceLink link;
    EXPECT_FALSE(kovrom::discover_flash_service('A', &link));
}

}  // namespace
}  // namespace kovrom_test
