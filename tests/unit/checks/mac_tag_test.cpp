// The "$MA" record in simulated memory: the search, the board's record into
// the 32-byte store, the carry into an image, the carried record in the
// verification's file side and the printed code. Records that do not fit
// never copy past a buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kovrom/checks/mac_tag.h"
#include "support/bound_machine.h"
#include "support/images.h"

namespace kovrom_test {
namespace {

using kovrom::run;

constexpr uint16_t block = 0x3000;
constexpr uint16_t other = 0x5000;

void put(BoundMachine& machine, uint16_t segment, uint32_t at, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        machine.pc().far_write8(segment, static_cast<uint16_t>(at + i), bytes[i]);
}

std::vector<uint8_t> get(BoundMachine& machine, uint16_t segment, uint32_t at, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = machine.pc().far_read8(segment, static_cast<uint16_t>(at + i));
    return bytes;
}

// "$MA", N, then N - 4 code bytes 0x10, 0x11, ... (or as many as given).
std::vector<uint8_t> record(uint8_t length, uint8_t first_code = 0x10) {
    std::vector<uint8_t> bytes = {'$', 'M', 'A', length};
    for (int i = 4; i < length; ++i) bytes.push_back(static_cast<uint8_t>(first_code + i - 4));
    return bytes;
}

std::vector<uint8_t> store() {
    return {run.saved_mac_tag.bytes, run.saved_mac_tag.bytes + kovrom::mac_tag_store_size};
}

TEST(MacTag, SearchFindsTheFirstRecordAtAnEvenOffset) {
    struct Case {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> placed;
        uint32_t size;
        bool found;
        uint16_t offset;
        uint8_t length;
    };
    const std::vector<uint8_t> dollar_m_x = {'$', 'M', 'X', 10};
    const Case cases[] = {
        {{{0x100, record(10)}}, 0x2000, true, 0x100, 10},
        {{{0x101, record(10)}}, 0x2000, false, 0, 0},  // odd offset
        {{{0x100, dollar_m_x}, {0x104, record(12)}}, 0x2000, true, 0x104, 12},
        {{{0x100, record(0)}, {0x200, record(10)}}, 0x2000, false, 0, 0},  // N = 0: absent
        {{{0x1FFC, record(4)}}, 0x2000, true, 0x1FFC, 4},  // the last 4 bytes of the region
        {{{0x1FFE, record(10)}}, 0x2000, false, 0, 0},     // its header leaves the region
        {{{0x0, record(8)}}, 0x2000, true, 0, 8},
        {{{0xFFF0, record(40)}}, 0x10000, true, 0xFFF0, 40},
    };
    BoundMachine machine;
    for (const Case& c : cases) {
        put(machine, block, 0, std::vector<uint8_t>(0x10000, 0xFF));
        for (const auto& [at, bytes] : c.placed) put(machine, block, at, bytes);
        kovrom::MacTagPlace place = kovrom::find_mac_tag(block, 0, c.size);
        EXPECT_EQ(place.found, c.found) << std::hex << c.offset;
        if (!c.found) continue;
        EXPECT_EQ(place.offset, c.offset);
        EXPECT_EQ(place.length, c.length);
    }
    // A region that starts inside a segment: offsets are from its start.
    put(machine, block, 0, std::vector<uint8_t>(0x10000, 0xFF));
    put(machine, block, 0x6010, record(10));
    kovrom::MacTagPlace place = kovrom::find_mac_tag(block, 0x6000, 0x2000);
    EXPECT_TRUE(place.found);
    EXPECT_EQ(place.offset, 0x10);
}

TEST(MacTag, BoardRecordFillsAtMostTheStore) {
    struct Case {
        uint32_t at;
        uint8_t length;
        size_t copied;
    };
    const Case cases[] = {
        {0x100, 10, 10}, {0x100, 32, 32},
        {0x100, 40, 32},  // longer than the store: its first 32 bytes
        {0xFFF8, 20, 8},  // cut by the end of the block
        {0x100, 4, 4},
    };
    for (const Case& c : cases) {
        BoundMachine machine;
        const kovrom::ChecksumState before = run.checksum;  // the member after the store
        put(machine, block, 0, std::vector<uint8_t>(0x10000, 0xEE));
        std::vector<uint8_t> board = record(c.length, 0x50);
        board.resize(std::min<size_t>(board.size(), 0x10000 - c.at));
        put(machine, block, c.at, board);
        kovrom::MacTagPlace place = kovrom::find_mac_tag(block, 0, 0x10000);
        ASSERT_TRUE(place.found);
        kovrom::save_board_mac_tag(block, 0, 0x10000, place);
        std::vector<uint8_t> expected = {'$', 'M', 'A', 0x20};
        expected.resize(32, ' ');
        std::copy(board.begin(), board.begin() + c.copied, expected.begin());
        EXPECT_TRUE(same_bytes(expected, store())) << c.length << " at " << std::hex << c.at;
        EXPECT_EQ(run.checksum.checksum_offset, before.checksum_offset);
        EXPECT_EQ(run.checksum.checksum_value, before.checksum_value);
    }
}

// A board record of `board_length` in the store and an image whose own
// record of `image_length` stands at `image_at` (cut by the block's end), in
// the block, carried: the image as it was, and as the carry must leave it,
// the store's first `copied` bytes over the image's record.
struct Carried {
    std::vector<uint8_t> image;
    std::vector<uint8_t> written;
};

Carried carry_into_image(BoundMachine& machine, uint8_t board_length, uint32_t image_at,
                         uint8_t image_length, size_t copied) {
    std::vector<uint8_t> board = record(board_length, 0xA0);
    std::copy(board.begin(), board.end(), run.saved_mac_tag.bytes);
    Carried carried{make_image(0x10000, 4), {}};
    std::vector<uint8_t> own = record(image_length, 0x30);
    own.resize(std::min<size_t>(own.size(), 0x10000 - image_at));
    std::copy(own.begin(), own.end(), carried.image.begin() + image_at);
    put(machine, block, 0, carried.image);
    kovrom::carry_mac_tag(block);
    carried.written = carried.image;
    const std::vector<uint8_t> stored = store();
    std::copy(stored.begin(), stored.begin() + copied, carried.written.begin() + image_at);
    return carried;
}

TEST(MacTag, CarryWritesTheStoreOverTheImagesRecordByTheImagesLength) {
    struct Case {
        uint8_t board_length;
        uint32_t image_at;
        uint8_t image_length;
        size_t copied;  // bytes of the store written over the image
    };
    const Case cases[] = {
        {10, 0x8000, 10, 10}, {10, 0x8000, 14, 14},  // past the board's record: the store's blanks
        {10, 0x8000, 8, 8},                          // the image's shorter record: its own length
        {10, 0x8000, 40, 32},  // longer than the store: the rest stays the image's
        {32, 0xFFF8, 32, 8},   // cut by the end of the block, no wrap to its start
    };
    for (const Case& c : cases) {
        BoundMachine machine;
        const Carried carried =
            carry_into_image(machine, c.board_length, c.image_at, c.image_length, c.copied);
        EXPECT_TRUE(same_bytes(carried.written, get(machine, block, 0, 0x10000)))
            << int(c.image_length) << " at " << std::hex << c.image_at;
    }
}

TEST(MacTag, CarryLeavesAnImageWithoutARecordUnchanged) {
    BoundMachine machine;
    std::vector<uint8_t> image = make_image(0x10000, 6);
    image[0x201] = '$', image[0x202] = 'M', image[0x203] = 'A', image[0x204] = 10;  // odd
    put(machine, block, 0, image);
    kovrom::carry_mac_tag(block);
    EXPECT_TRUE(same_bytes(image, get(machine, block, 0, 0x10000)));
}

// The verification's file side, chunk by chunk from the bottom up, gets the
// record the carry wrote, so every chunk matches what was programmed: a
// record inside one chunk, one whose "$M" sits in the last two bytes of a
// chunk, one whose code runs into the next, one cut by the block's end and
// one longer than the store.
TEST(MacTag, VerificationPutsTheCarriedRecordIntoEveryChunkItLiesIn) {
    struct Case {
        uint32_t image_at;
        uint8_t image_length;
        size_t copied;  // bytes of the store the carry writes
    };
    const Case cases[] = {
        {0x0100, 10, 10}, {0x1FFE, 10, 10}, {0x3FF8, 16, 16}, {0xFFF8, 32, 8}, {0x7FF0, 40, 32},
    };
    for (const Case& c : cases) {
        BoundMachine machine;
        const Carried carried = carry_into_image(machine, 10, c.image_at, c.image_length, c.copied);
        const std::vector<uint8_t>& image = carried.image;
        const std::vector<uint8_t>& written = carried.written;
        for (uint32_t chunk = 0; chunk < 0x10000; chunk += 0x2000) {
            put(machine, other, 0,
                std::vector<uint8_t>(image.begin() + chunk, image.begin() + chunk + 0x2000));
            kovrom::carry_mac_into_file_chunk(other, 0, chunk);
            EXPECT_TRUE(same_bytes(
                std::vector<uint8_t>(written.begin() + chunk, written.begin() + chunk + 0x2000),
                get(machine, other, 0, 0x2000)))
                << "record at " << std::hex << c.image_at << ", chunk " << chunk;
        }
    }
}

// Nothing carried in this run, or the last carry found no record in the
// image: the file side stays as read, whatever records it holds.
TEST(MacTag, VerificationChangesNothingWithoutACarriedRecord) {
    BoundMachine machine;
    std::vector<uint8_t> file = make_image(0x2000, 2);
    std::vector<uint8_t> r = record(10);
    std::copy(r.begin(), r.end(), file.begin() + 0x100);
    put(machine, other, 0, file);
    kovrom::carry_mac_into_file_chunk(other, 0, 0);
    EXPECT_TRUE(same_bytes(file, get(machine, other, 0, 0x2000)));

    std::vector<uint8_t> with_record = make_image(0x10000, 3);
    std::copy(r.begin(), r.end(), with_record.begin() + 0x100);
    put(machine, block, 0, with_record);
    kovrom::carry_mac_tag(block);
    put(machine, block, 0, make_image(0x10000, 5));
    kovrom::carry_mac_tag(block);  // an image without a record
    kovrom::carry_mac_into_file_chunk(other, 0, 0);
    EXPECT_TRUE(same_bytes(file, get(machine, other, 0, 0x2000)));
}

TEST(MacTag, PrintShowsTheCodeBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t available;
        std::string shown;
    };
    const Case cases[] = {
        {{'$', 'M', 'A', 10, 0x00, 0x11, 0x22, 0x33, 0x44, 0xAB}, 32, "00 11 22 33 44 AB "},
        {{'$', 'M', 'A', 4}, 32, ""},
        {{'$', 'M', 'A', 2}, 32, ""},
        {{'$', 'M', 'A', 8, 1, 2, 3, 4}, 6, "01 02 "},  // no further than the region
    };
    for (const Case& c : cases) {
        BoundMachine machine;
        put(machine, block, 0x40, c.bytes);
        kovrom::print_mac_code(block, 0x40, c.available);
        EXPECT_EQ(machine.take_console(), c.shown);
    }
    // A long board record is shown from the block, at most its region's bytes.
    BoundMachine machine;
    put(machine, block, 0xFFF0, record(40, 0));
    kovrom::print_mac_code(block, 0xFFF0, 0x10);
    EXPECT_EQ(machine.take_console(), "00 01 02 03 04 05 06 07 08 09 0A 0B ");
}

}  // namespace
}  // namespace kovrom_test
