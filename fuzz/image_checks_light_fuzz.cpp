// The image checks on arbitrary bytes, on the light machine: one group of
// checks per input, chosen by the input, each compared with what the bytes
// alone say (fuzz/image_oracle.h). What must hold:
// - checksum: the field is behind the first "$BCS" at an offset divisible by
//   4 (or at FF50h), and the boot block sum is the two's complement of the
//   sum of its dwords;
// - MAC search: the record found in a region of the board's top 64 KiB and
//   in the whole image is the first "$MA" at an even offset whose header
//   fits, absent when its length byte is 0;
// - carry and verify: the board's record saved and carried changes only the
//   image record's own bytes, to the board's; the refresh of class 38h
//   changes only the field and leaves the boot block summing to 0 when the
//   field lies inside it; each 8 KiB file-side chunk of the verification is
//   then exactly what was written, unless the field lies inside the record;
// - printed MAC code: never more than the record's code bytes and its region;
// - identity: the handle is closed, and the answer is the one the F000
//   "_TG_" block and the file's first aligned copy of its identity give.
// A machine stop (a fault, the step budget) in any of them is a failure.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "flash_checks.h"
#include "image_oracle.h"
#include "kovrom/checks/boot_block_checksum.h"
#include "kovrom/checks/firmware_identity.h"
#include "kovrom/checks/mac_tag.h"
#include "kovrom/run/run_state.h"
#include "light/light_machine.h"

namespace {

using namespace image_oracle;
using kovrom::Message;
using kovrom::run;
using kovrom_fuzz::fail;
using kovrom_fuzz::require;

constexpr uint16_t image_segment = 0x3000;  // the 64 KiB block the checks work on
constexpr uint16_t scratch_segment = 0x6000;
constexpr uint64_t step_budget = 2'000'000;

void put(uint16_t segment, const uint8_t* bytes, uint32_t count) {
    light::copy_in(light::linear(segment, 0), bytes, count);
}

Block get(uint16_t segment, uint32_t count) {
    Block block(count);
    light::copy_out(light::linear(segment, 0), block.data(), count);
    return block;
}

template <class Body>
void on_machine(const char* what, Body&& body) {
    const light::Outcome outcome = light::run(body);
    if (outcome.end == light::End::returned) return;
    char text[256];
    std::snprintf(text, sizeof text, "%s stopped the machine: %s", what, outcome.reason);
    fail(text);
}

void check_checksum(FuzzedDataProvider& input) {
    const uint32_t boot_block_size = input.ConsumeIntegralInRange<uint32_t>(0, 0x20000);
    const Block image = make_block(input);
    put(image_segment, image.data(), block_size);
    uint16_t field = 0;
    uint32_t sum = 0;
    on_machine("the checksum search", [&] {
        field = kovrom::find_checksum_field(image_segment);
        sum = kovrom::boot_block_sum(image_segment, boot_block_size);
    });
    require(field == checksum_field(image),
            "the checksum field is not behind the first aligned \"$BCS\"");
    require(sum == 0u - sum_of_words(image, boot_block_size),
            "the boot block sum is not the two's complement of its words");
}

void check_mac_search(const Block& block, uint32_t start, uint32_t size) {
    put(scratch_segment, block.data(), block_size);
    kovrom::MacTagPlace found;
    on_machine("the MAC record search", [&] {
        found = kovrom::find_mac_tag(scratch_segment, static_cast<uint16_t>(start), size);
    });
    const MacRecord expected = mac_record(block, start, size);
    require(found.found == expected.found, "the MAC record search disagrees on its presence");
    if (found.found)
        require(found.offset == expected.offset && found.length == expected.length,
                "the MAC record search found another record");
}

void check_mac_searches(FuzzedDataProvider& input) {
    const Block board_top = make_block(input);
    const Block image = make_block(input);
    const uint32_t start = input.ConsumeIntegral<uint16_t>();
    const uint32_t size = input.ConsumeIntegralInRange<uint32_t>(0, block_size - start);
    check_mac_search(board_top, start, size);
    check_mac_search(image, 0, block_size);
}

// The service path's order: the board's record saved, the image's top
// 64 KiB in the block, the record carried and the checksum refreshed; then
// the verification of the eight chunks from the bottom up.
void check_carry_and_verify(FuzzedDataProvider& input) {
    run.firmware_class =
        input.ConsumeBool() ? kovrom::checksum_firmware_class : input.ConsumeIntegral<uint8_t>();
    const uint32_t boot_block_size = input.ConsumeIntegralInRange<uint32_t>(0, 0x20000);
    const Block board_top = make_block(input);
    const Block image = make_block(input);

    const MacRecord board = mac_record(board_top, 0, block_size);
    std::optional<Block> store;
    if (board.found) store = saved_store(board_top, 0, block_size, board);
    const Block carried = carried_image(image, store);

    put(image_segment, board_top.data(), block_size);
    on_machine("the save of the board's record", [&] {
        const kovrom::MacTagPlace place = kovrom::find_mac_tag(image_segment, 0, block_size);
        if (place.found) kovrom::save_board_mac_tag(image_segment, 0, block_size, place);
    });
    put(image_segment, image.data(), block_size);
    on_machine("the carry", [&] {
        if (store) kovrom::carry_mac_tag(image_segment);
    });
    require(same_bytes(get(image_segment, block_size).data(), carried.data(), block_size),
            "the carry did not leave the image with the board's record in place of its own");

    on_machine("the refresh",
               [&] { kovrom::refresh_boot_block_checksum(image_segment, boot_block_size); });
    const Block written = get(image_segment, block_size);
    const bool has_checksum = run.firmware_class == kovrom::checksum_firmware_class;
    const uint32_t field = checksum_field(carried);
    if (const char* fault = refresh_fault(carried, written, has_checksum, field, boot_block_size))
        fail(fault);

    const bool cut =
        has_checksum && store && field_cuts_record(field, mac_record(image, 0, block_size));
    for (uint32_t chunk = 0; chunk < block_size; chunk += chunk_size) {
        put(image_segment, image.data() + chunk, chunk_size);
        on_machine("the verification's file side", [&] {
            kovrom::patch_checksum_into_chunk(image_segment, 0);
            kovrom::carry_mac_into_file_chunk(image_segment, 0, chunk);
        });
        const Block file_side = get(image_segment, chunk_size);
        if (!cut && !same_bytes(file_side.data(), written.data() + chunk, chunk_size)) {
            char what[96];
            std::snprintf(what, sizeof what,
                          "the verification's file side of chunk %05X is not what was written",
                          static_cast<unsigned>(chunk));
            fail(what);
        }
    }
}

void check_printed_code(FuzzedDataProvider& input) {
    const Block image = make_block(input);
    const uint32_t start = input.ConsumeIntegral<uint16_t>() & ~1u;
    const uint32_t available = input.ConsumeIntegralInRange<uint32_t>(0, block_size - start);
    put(image_segment, image.data(), block_size);
    const size_t before = light::console().size();
    on_machine("the printed MAC code", [&] {
        kovrom::print_mac_code(image_segment, static_cast<uint16_t>(start), available);
    });
    require(light::console().size() - before == printed_code_bytes(image, start, available),
            "the MAC code printed is not its record's code bytes");
}

// ---- identity --------------------------------------------------------------

constexpr uint8_t tag_signature[4] = {'_', 'T', 'G', '_'};

void check_identity(FuzzedDataProvider& input) {
    Block f000 = make_block(input);
    uint8_t block[file_identity_size] = {};
    const bool tagged = input.ConsumeBool();
    if (tagged) {
        const uint32_t at = input.ConsumeIntegral<uint16_t>() & ~3u;
        input.ConsumeData(block, sizeof block);
        for (uint32_t k = 0; k < identity_block_size && at + k < block_size; ++k)
            f000[at + k] = k < 4 ? tag_signature[k] : block[k - 4];
    }
    const bool present = input.ConsumeIntegralInRange(0, 7) != 0;
    const bool copy_block = tagged && input.ConsumeBool();
    const uint32_t copy_at = input.ConsumeIntegral<uint16_t>();
    uint8_t file_digits[3];
    input.ConsumeData(file_digits, sizeof file_digits);
    std::string file = input.ConsumeRemainingBytesAsString();
    if (copy_block && !file.empty()) {
        // The firmware's identity somewhere in the file, its digits the input's.
        const uint32_t at = (copy_at % file.size()) & ~(copy_at & 0x8000 ? 0u : 3u);
        std::memcpy(block + 5, file_digits, sizeof file_digits);
        for (uint32_t k = 0; k < file_identity_size && at + k < file.size(); ++k)
            file[at + k] = static_cast<char>(block[k]);
    }

    std::memcpy(light::shadow(), f000.data(), block_size);
    if (present)
        light::put_file("BIOS.ROM", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    std::strcpy(run.rom_file.file_name, "bios.rom");
    run.rom_file.file_size = static_cast<uint32_t>(file.size());
    bool accepted = false;
    on_machine("the identity check", [&] { accepted = kovrom::check_firmware_identity(); });
    require(light::files_open() == 0, "the identity check left its handle open");
    const std::optional<Message> expected =
        present
            ? expected_identity(f000, {reinterpret_cast<const uint8_t*>(file.data()), file.size()})
            : Message::file_not_found;
    require(accepted == !expected, accepted ? "the identity check accepted an image it must refuse"
                                            : "the identity check refused an image it must accept");
    if (!accepted)
        require(run.pending_message == *expected, "the identity check refused for another reason");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    light::Config config;
    config.step_budget = step_budget;
    light::reset(config);
    switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
            check_checksum(input);
            break;
        case 1:
            check_mac_searches(input);
            break;
        case 2:
            check_carry_and_verify(input);
            break;
        case 3:
            check_printed_code(input);
            break;
        default:
            check_identity(input);
            break;
    }
    return 0;
}
