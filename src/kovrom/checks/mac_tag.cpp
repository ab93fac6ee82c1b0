#include "kovrom/checks/mac_tag.h"

#include "kovrom/machine.h"
#include "kovrom/run/console.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint8_t header_size = 4;

uint32_t smallest(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

uint16_t store_segment() {
    return machine::data_segment();
}
uint16_t store_offset() {
    return machine::data_offset(run.saved_mac_tag.bytes);
}

// Copies byte by byte: source and destination may lie in different segments.
void copy_far(uint16_t from_segment, uint16_t from, uint16_t to_segment, uint16_t to,
              uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        machine::far_write8(to_segment, static_cast<uint16_t>(to + i),
                            machine::far_read8(from_segment, static_cast<uint16_t>(from + i)));
}

}  // namespace

MacTagPlace find_mac_tag(uint16_t segment, uint16_t start, uint32_t size) {
    MacTagPlace place;
    // p has 32 bits because size may be 0x10000. The bound keeps the length byte inside the region
    // as well as the tag.
    for (uint32_t p = 0; p + header_size <= size; p += 2) {
        const auto at = static_cast<uint16_t>(start + p);
        if (machine::far_read8(segment, at) != '$' || machine::far_read8(segment, at + 1) != 'M')
            continue;
        if (machine::far_read8(segment, at + 2) != 'A') continue;
        place.length = machine::far_read8(segment, at + 3);
        // The first "$MA" ends the search even when its length is 0; a later record is then not
        // looked for.
        place.found = place.length != 0;
        place.offset = static_cast<uint16_t>(p);
        return place;
    }
    return place;
}

void save_board_mac_tag(uint16_t segment, uint16_t start, uint32_t size, MacTagPlace place) {
    // A place that was not found has length 0 and copies nothing. A 40-byte record at 0xFFF0 of a
    // 0x10000-byte region is cut to 32, then to the 16 bytes left.
    const uint32_t count =
        smallest(smallest(place.length, mac_tag_store_size), size - place.offset);
    copy_far(segment, static_cast<uint16_t>(start + place.offset), store_segment(), store_offset(),
             count);
}

void carry_mac_tag(uint16_t block) {
    MacVerifyState& carried = run.mac_verify;
    carried = MacVerifyState{};
    const MacTagPlace image = find_mac_tag(block, 0, top_block_size);
    if (!image.found) return;
    const uint32_t count =
        smallest(smallest(image.length, mac_tag_store_size), top_block_size - image.offset);
    copy_far(store_segment(), store_offset(), block, image.offset, count);
    carried.carried = true;
    carried.offset = image.offset;
    carried.count = static_cast<uint8_t>(count);
}

void carry_mac_into_file_chunk(uint16_t file_segment, uint16_t file_offset, uint32_t chunk_start) {
    const MacVerifyState& carried = run.mac_verify;
    if (!carried.carried) return;
    const uint32_t record_end = uint32_t{carried.offset} + carried.count;
    const uint32_t chunk_end = chunk_start + verify_chunk_size;
    for (uint32_t at = carried.offset > chunk_start ? carried.offset : chunk_start;
         at < record_end && at < chunk_end; ++at)
        machine::far_write8(file_segment, static_cast<uint16_t>(file_offset + (at - chunk_start)),
                            run.saved_mac_tag.bytes[at - carried.offset]);
}

void print_mac_code(uint16_t segment, uint16_t offset, uint32_t available) {
    const uint8_t length = machine::far_read8(segment, static_cast<uint16_t>(offset + 3));
    // Both tests keep the unsigned subtraction below from wrapping. With length 10 and 8 bytes
    // available, 4 code bytes are printed.
    if (length <= header_size || available <= header_size) return;
    const uint32_t count = smallest(length, available) - header_size;
    for (uint32_t i = 0; i < count; ++i)
        print_hex8_blank(
            machine::far_read8(segment, static_cast<uint16_t>(offset + header_size + i)));
}

}  // namespace kovrom
