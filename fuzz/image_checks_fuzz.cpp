// The image checks on arbitrary bytes: the board's top 64 KiB and the
// image's, each a fill byte with signatures and byte runs placed where the
// input says, a boot block size, a firmware class, and a ROM file with the
// F000 contents for the identity check. What must hold:
// - the checksum field is behind the first "$BCS" at an offset divisible by
//   4 (or at FF50h), and after a refresh of class 0x38 firmware only the
//   field's four bytes changed and the boot block sums to 0 when the field
//   lies inside it;
// - the MAC record found is the first "$MA" at an even offset whose header
//   fits, absent when its length byte is 0;
// - the carry changes only the image record's own bytes, to the board's;
// - the verification of the top 64 KiB, chunk by chunk from the bottom,
//   turns each file-side chunk into exactly what was written (refreshed
//   checksum and carried record included), unless the checksum field lies
//   inside the MAC record;
// - the printed MAC code never reads past its record or region;
// - the identity check closes its handle and refuses with one of its texts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "image_oracle.h"
#include "kovrom/checks/boot_block_checksum.h"
#include "kovrom/checks/firmware_identity.h"
#include "kovrom/checks/mac_tag.h"
#include "kovrom/run/run_state.h"
#include "sim/board.h"
#include "sim/devices/ram.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"
#include "simlink/binding.h"
#include "simlink/current_pc.h"

namespace {

using kovrom::Message;
using kovrom::run;
using namespace kovrom_fuzz;
using namespace image_oracle;

constexpr uint16_t image_segment = 0x3000;  // the 64 KiB block the checks work on
constexpr uint16_t scratch_segment = 0x6000;

// The two segments the checks work in, backed by host bytes the harness
// fills and reads directly; the core still reaches them by bus cycles.
struct Segments {
    Block image = Block(block_size), scratch = Block(block_size);
    Block& of(uint16_t segment) { return segment == image_segment ? image : scratch; }
};
Segments* segments = nullptr;

void put(sim::Pc&, uint16_t segment, const uint8_t* bytes, uint32_t count) {
    std::copy(bytes, bytes + count, segments->of(segment).begin());
}

Block get(sim::Pc&, uint16_t segment, uint32_t count) {
    const Block& block = segments->of(segment);
    return Block(block.begin(), block.begin() + count);
}

void check_mac_search(sim::Pc& pc, const Block& block, uint32_t start, uint32_t size) {
    put(pc, scratch_segment, block.data(), block_size);
    const kovrom::MacTagPlace found =
        kovrom::find_mac_tag(scratch_segment, static_cast<uint16_t>(start), size);
    const MacRecord expected = mac_record(block, start, size);
    require(found.found == expected.found, "the MAC record search disagrees on its presence");
    if (found.found)
        require(found.offset == expected.offset && found.length == expected.length,
                "the MAC record search found another record");
}

// A machine with the board's F000 changed as the input says and the ROM
// file on the drive.
struct Machine {
    std::unique_ptr<sim::Pc> pc;
    std::unique_ptr<simlink::CurrentPcGuard> guard;

    Machine(const ScratchDrive& drive, const sim::Board& board, const std::string& file,
            Segments& host) {
        drive.reset({{"BIOS.ROM", file}});
        sim::DosConfig config;
        config.drive_folder = drive.path();
        pc = std::make_unique<sim::Pc>(board, config);
        guard = std::make_unique<simlink::CurrentPcGuard>(*pc);
        kovrom::reset_run_state();
        pc->map_program_data(simlink::run_state_offset,
                             {reinterpret_cast<uint8_t*>(&run), sizeof(kovrom::RunState)});
        for (uint16_t segment : {image_segment, scratch_segment}) {
            const uint32_t base = uint32_t{segment} << 4;
            pc->memory().map(base, base + block_size - 1,
                             pc->own(std::make_unique<sim::HostMemory>(base, host.of(segment))),
                             sim::BusKind::memory);
        }
    }
    ~Machine() { guard.reset(); }
};

void check_checksum(sim::Pc& pc, const Block& image, uint32_t boot_block_size) {
    put(pc, image_segment, image.data(), block_size);
    require(kovrom::find_checksum_field(image_segment) == checksum_field(image),
            "the checksum field is not behind the first aligned \"$BCS\"");
    require(kovrom::boot_block_sum(image_segment, boot_block_size) ==
                0u - sum_of_words(image, boot_block_size),
            "the boot block sum is not the two's complement of its words");
}

// The service path's order: the board's record saved, the image's top
// 64 KiB in the block, the record carried and the checksum refreshed; then
// the verification of the eight chunks from the bottom up.
void check_carry_and_verify(sim::Pc& pc, const Block& board_top, const Block& image,
                            uint32_t boot_block_size) {
    const MacRecord board_record = mac_record(board_top, 0, block_size);
    std::optional<Block> store;
    if (board_record.found) store = saved_store(board_top, 0, block_size, board_record);
    const Block carried = carried_image(image, store);

    put(pc, image_segment, board_top.data(), block_size);
    const kovrom::MacTagPlace board = kovrom::find_mac_tag(image_segment, 0, block_size);
    if (board.found) kovrom::save_board_mac_tag(image_segment, 0, block_size, board);
    put(pc, image_segment, image.data(), block_size);
    if (board.found) kovrom::carry_mac_tag(image_segment);
    require(get(pc, image_segment, block_size) == carried,
            "the carry did not leave the image with the board's record in place of its own");

    kovrom::refresh_boot_block_checksum(image_segment, boot_block_size);
    const Block written = get(pc, image_segment, block_size);
    const bool has_checksum = run.firmware_class == kovrom::checksum_firmware_class;
    const uint32_t field = checksum_field(carried);
    if (const char* fault = refresh_fault(carried, written, has_checksum, field, boot_block_size))
        fail(fault);

    const bool cut =
        has_checksum && store && field_cuts_record(field, mac_record(image, 0, block_size));
    for (uint32_t chunk = 0; chunk < block_size; chunk += chunk_size) {
        put(pc, image_segment, image.data() + chunk, chunk_size);
        kovrom::patch_checksum_into_chunk(image_segment, 0);
        kovrom::carry_mac_into_file_chunk(image_segment, 0, chunk);
        const Block file_side = get(pc, image_segment, chunk_size);
        if (!cut && !std::equal(file_side.begin(), file_side.end(), written.begin() + chunk)) {
            char what[96];
            std::snprintf(what, sizeof what,
                          "the verification's file side of chunk %05X is not what was written",
                          static_cast<unsigned>(chunk));
            fail(what);
        }
    }
}

void check_printed_code(sim::Pc& pc, const Block& image, uint32_t start, uint32_t available) {
    put(pc, image_segment, image.data(), block_size);
    const size_t before = pc.dos().console_bytes().size();
    kovrom::print_mac_code(image_segment, static_cast<uint16_t>(start), available);
    const size_t printed = pc.dos().console_bytes().size() - before;
    require(printed == printed_code_bytes(image, start, available),
            "the MAC code printed is not its record's code bytes");
}

void check_identity(sim::Pc& pc, uint32_t file_size) {
    const char* name = "BIOS.ROM";
    std::copy(name, name + 9, run.rom_file.file_name);
    run.rom_file.file_size = file_size;
    const unsigned open_before = pc.dos().files_open();
    const bool accepted = kovrom::check_firmware_identity();
    require(pc.dos().files_open() == open_before, "the identity check left its handle open");
    if (accepted) return;
    constexpr Message refusals[] = {
        Message::bios_tag_not_found, Message::bios_file_older, Message::bios_version_id_not_found,
        Message::file_not_found,     Message::read_file_fail,  Message::get_file_size_fail};
    require(std::find(std::begin(refusals), std::end(refusals), run.pending_message) !=
                std::end(refusals),
            "the identity check refused with a message not its own");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint8_t firmware_class =
        input.ConsumeBool() ? kovrom::checksum_firmware_class : input.ConsumeIntegral<uint8_t>();
    const uint32_t boot_block_size = input.ConsumeIntegralInRange<uint32_t>(0, 0x20000);
    const Block board_top = make_block(input);
    const Block image = make_block(input);
    const uint32_t region_start = input.ConsumeIntegral<uint16_t>();
    const uint32_t region_size =
        input.ConsumeIntegralInRange<uint32_t>(0, block_size - region_start);

    // F000 of the running firmware: the board's shadow with input bytes over it.
    static const sim::Board default_board = sim::default_board();
    sim::Board board = default_board;
    const int runs = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < runs; ++i) {
        uint32_t at = input.ConsumeIntegral<uint16_t>();
        const std::string bytes = input.ConsumeRandomLengthString(32);
        for (size_t k = 0; k < bytes.size() && at + k < block_size; ++k)
            board.firmware_overrides[static_cast<uint16_t>(at + k)] =
                static_cast<uint8_t>(bytes[k]);
    }
    const std::string file = input.ConsumeRemainingBytesAsString();

    static const ScratchDrive drive;
    Segments host;
    segments = &host;
    const Machine machine(drive, board, file, host);
    sim::Pc& pc = *machine.pc;
    run.firmware_class = firmware_class;

    check_checksum(pc, image, boot_block_size);
    check_mac_search(pc, board_top, region_start, region_size);
    check_mac_search(pc, image, 0, block_size);
    check_carry_and_verify(pc, board_top, image, boot_block_size);
    check_printed_code(pc, image, region_start & ~1u, region_size);
    check_identity(pc, static_cast<uint32_t>(file.size()));
    return 0;
}
