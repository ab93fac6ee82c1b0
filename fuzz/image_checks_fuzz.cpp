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
// - a whole run with the K option or without it ("BIOS.ROM /O [/K]"), on
//   the board with that F000 (and, as the input says, a "_TG_" block placed
//   in it and its identity copied into the file, as it stands or with a byte
//   changed, older, equal or newer, padded to several 8 KiB pieces) and with
//   one failing open or read, ends as the F000 block and the file's bytes
//   alone say: with the refusal the identity check owes, or, when it must
//   accept or does not run, past the check at the part's size check (the file
//   can never be the size of the part); the flash is never touched.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "image_oracle.h"
#include "kovrom/checks/boot_block_checksum.h"
#include "kovrom/checks/mac_tag.h"
#include "kovrom/run/run_state.h"
#include "sim/board.h"
#include "sim/devices/ram.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"
#include "sim/session.h"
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

// The machine the checks are called on, powered on afresh for every input
// with the board's F000 changed as the input says, the two segments mapped
// over the host bytes; the core's calls reach it while the binding lasts.
sim::Pc& checks_machine(const ScratchDrive& drive, const sim::Board& board, Segments& host) {
    sim::DosConfig config;
    config.drive_folder = drive.path();
    static sim::Pc pc(board, config);
    pc.power_on(board, config);
    simlink::map_fresh_run_state(pc);
    for (uint16_t segment : {image_segment, scratch_segment}) {
        const uint32_t base = uint32_t{segment} << 4;
        pc.memory().map(base, base + block_size - 1,
                        pc.own(std::make_unique<sim::HostMemory>(base, host.of(segment))),
                        sim::BusKind::memory);
    }
    return pc;
}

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

// ---- the K option, on a whole run -------------------------------------------

constexpr uint32_t size_code_offset = 0xF479;  // the firmware's ROM size code in F000

// The file faults a run may meet, in DOS's call order: the driver opens the
// file and takes its size by seeking; the identity check opens it again and
// reads it piece by piece from the start.
enum class FileFault : uint8_t { none, main_open, check_open, first_read };
constexpr unsigned read_faults = 3;  // the first, second or third read fails

struct IdentityRun {
    bool k_option = true;
    FileFault fault = FileFault::none;
    unsigned failing_read = 0;  // with first_read: the read call that fails, from 1
    std::string file;
};

// The identity block of the input: placed in F000 over the board's bytes
// as overrides, and copied into the file, where the input says.
IdentityRun make_identity_run(FuzzedDataProvider& input, const Block& board_f000,
                              std::map<uint16_t, uint8_t>& overrides) {
    IdentityRun r;
    r.k_option = input.ConsumeIntegralInRange(0, 3) != 3;
    const bool tagged = input.ConsumeBool();
    const uint32_t tag_at = input.ConsumeIntegral<uint16_t>() & ~3u;
    uint8_t block[identity_block_size] = {'_', 'T', 'G', '_'};
    for (uint32_t k = 4; k < identity_block_size; ++k) block[k] = input.ConsumeIntegral<uint8_t>();
    const int copy = input.ConsumeIntegralInRange(0, 2);  // none, as it stands, a byte changed
    const unsigned changed = input.ConsumeIntegralInRange(0, 3);
    const uint8_t change = input.ConsumeIntegralInRange<uint8_t>(1, 0xFF);
    const int digits = input.ConsumeIntegralInRange(0, 3);  // input's, firmware's, lower, higher
    const uint16_t copy_at = input.ConsumeIntegral<uint16_t>();
    const bool at_piece_end = input.ConsumeBool();
    const uint32_t pad_to = input.ConsumeIntegralInRange<uint32_t>(0, 3 * identity_piece);
    const uint8_t pad = input.ConsumeIntegral<uint8_t>();
    // Most runs meet no fault: 0 to 2 none, 3 and 4 the opens, then the reads.
    const unsigned fault = input.ConsumeIntegralInRange(0u, 4u + read_faults);
    if (fault == 3) r.fault = FileFault::main_open;
    if (fault == 4) r.fault = FileFault::check_open;
    if (fault > 4) {
        r.fault = FileFault::first_read;
        r.failing_read = fault - 4;
    }
    r.file = input.ConsumeRemainingBytesAsString();

    if (tagged)
        for (uint32_t k = 0; k < identity_block_size && tag_at + k < block_size; ++k)
            overrides[static_cast<uint16_t>(tag_at + k)] = block[k];
    Block f000 = board_f000;
    for (const auto& [at, value] : overrides) f000[at] = value;

    if (r.file.size() < pad_to) r.file.resize(pad_to, static_cast<char>(pad));
    if (copy == 0 || r.file.empty()) return r;
    // The identity, the byte after it and the digits: the firmware's block
    // when F000 has one, else the input's.
    uint8_t copied[file_identity_size];
    const std::optional<uint32_t> found = identity_block(f000);
    const uint8_t* source = found ? &f000[*found + 4] : block + 4;
    std::copy(source, source + file_identity_size, copied);
    if (copy == 2) copied[changed] ^= change;
    if (digits == 0) std::copy(block + 9, block + 12, copied + file_digits_at);
    if (digits == 2) --copied[file_digits_at + 2];
    if (digits == 3) ++copied[file_digits_at + 2];
    const uint32_t size = static_cast<uint32_t>(r.file.size());
    uint32_t at = copy_at % size;
    if (at_piece_end)  // the last four bytes of a piece: the digits in the next
        at = (copy_at % ((size - 1) / identity_piece + 1)) * identity_piece + identity_piece - 4;
    else if (!(copy_at & 0x8000))
        at &= ~3u;
    for (uint32_t k = 0; k < file_identity_size && at + k < size; ++k)
        r.file[at + k] = static_cast<char>(copied[k]);
    return r;
}

// How the run must end. nullopt: past the identity check, where no
// identity refusal may end it.
std::optional<Message> expected_end(const IdentityRun& r, const Block& f000,
                                    const Block& board_f000) {
    if (r.fault == FileFault::main_open) return Message::file_not_found;
    std::optional<Message> refusal;
    if (r.k_option && r.fault == FileFault::check_open) refusal = Message::file_not_found;
    if (r.k_option && r.fault != FileFault::check_open) {
        size_t readable = r.file.size();
        if (r.fault == FileFault::first_read)
            readable = std::min<size_t>(readable, (r.failing_read - 1) * size_t{identity_piece});
        refusal =
            expected_identity(f000, {reinterpret_cast<const uint8_t*>(r.file.data()), readable});
    }
    if (refusal) return refusal;
    // Past the check the direct path identifies the part at the base the
    // firmware's size code gives, then finds that the file is not its size.
    if (f000[size_code_offset] == board_f000[size_code_offset]) return Message::file_size_not_match;
    return std::nullopt;
}

void check_identity_run(const sim::Board& board, const IdentityRun& r, const Block& f000,
                        const Block& board_f000, const ScratchDrive& drive) {
    static sim::SessionMachine machine;
    static sim::SessionSetup setup;
    setup.board = board;
    // The identification and the size check fit many times over.
    setup.board.watchdog.steps = 2'000'000;
    setup.drive = drive.path();
    setup.tail = sim::CommandTail::raw(r.k_option ? " BIOS.ROM /O /K" : " BIOS.ROM /O");
    setup.file_faults = {};
    if (r.fault == FileFault::main_open) setup.file_faults.open_error.at_call = 1;
    if (r.fault == FileFault::check_open) setup.file_faults.open_error.at_call = 2;
    if (r.fault == FileFault::first_read) setup.file_faults.read_error.at_call = r.failing_read;
    const sim::SessionResult& result = machine.run(setup, simlink::run_utility);

    const EndOfRun end = check_run_end(result);
    check_flash_untouched(board.flash_image, result, "a file that is not the size of the part");
    require(end.printed, "the run ended without a message");
    constexpr Message refusals[] = {Message::bios_tag_not_found, Message::bios_file_older,
                                    Message::bios_version_id_not_found};
    const bool refused =
        std::find(std::begin(refusals), std::end(refusals), end.message) != std::end(refusals);
    const std::optional<Message> expected = expected_end(r, f000, board_f000);
    if (!expected) {
        require(!refused, "the identity check refused an image it must accept");
        return;
    }
    if (end.message == *expected) return;
    const bool must_refuse =
        std::find(std::begin(refusals), std::end(refusals), *expected) != std::end(refusals);
    if (refused && !must_refuse) fail("the identity check refused an image it must accept");
    if (!refused && must_refuse) fail("the identity check accepted an image it must refuse");
    if (refused) fail("the identity check refused for another reason than it owes");
    fail("the run ended with another message than message " +
         std::to_string(static_cast<unsigned>(*expected)));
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
    static const Block board_f000(default_board.flash_image.end() - block_size,
                                  default_board.flash_image.end());
    static sim::Board board;
    board = default_board;
    const int runs = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < runs; ++i) {
        uint32_t at = input.ConsumeIntegral<uint16_t>();
        const std::string bytes = input.ConsumeRandomLengthString(32);
        for (size_t k = 0; k < bytes.size() && at + k < block_size; ++k)
            board.firmware_overrides[static_cast<uint16_t>(at + k)] =
                static_cast<uint8_t>(bytes[k]);
    }
    const IdentityRun identity = make_identity_run(input, board_f000, board.firmware_overrides);
    Block f000 = board_f000;
    for (const auto& [at, value] : board.firmware_overrides) f000[at] = value;

    static const ScratchDrive drive;
    drive.reset({{"BIOS.ROM", identity.file}});
    static Segments host;
    segments = &host;
    {
        sim::Pc& pc = checks_machine(drive, board, host);
        const simlink::CurrentPcGuard bound(pc);
        run.firmware_class = firmware_class;
        check_checksum(pc, image, boot_block_size);
        check_mac_search(pc, board_top, region_start, region_size);
        check_mac_search(pc, image, 0, block_size);
        check_carry_and_verify(pc, board_top, image, boot_block_size);
        check_printed_code(pc, image, region_start & ~1u, region_size);
        pc.power_off();
    }
    check_identity_run(board, identity, f000, board_f000, drive);
    return 0;
}
