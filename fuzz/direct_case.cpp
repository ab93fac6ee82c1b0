/*
 * Turns an arbitrary byte string into one repeatable case of a flash update and builds the data
 * that the case needs. decode_direct_case runs first and fills a DirectCase; board_flash,
 * image_file and part_faults then expand it into the flash contents, the file contents and the
 * part model's faults. The case keeps seeds and blank runs rather than bytes, so the same input
 * gives the same contents each time. Numbers out of range are folded back by a remainder or
 * replaced by a default, so a short or empty input still decodes.
 */
#include "direct_case.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kovrom_fuzz {

namespace {

// The header's fields, by offset.
enum Field : size_t {
    part_field = 0,
    bridge_field = 1,
    options_field = 2,  // bits 0-3 the options, 4-6 the job, 7 lower-case letters
    fault_field = 3,
    fault_a = 4,  // 16 bits: the stuck bit's unit, the locked block
    fault_b = 6,  // 16 bits: the stuck bit's offset in its unit
    fault_c = 8,  // the stuck bit's number, the firmware hub's status bits
    file_size_field = 9,
    size_code_field = 10,
    order_field = 11,
    board_seed_field = 12,
    image_seed_field = 16,
    board_blank_field = 20,  // a count (0-3), then three runs of two bytes
    // Seven bytes like the field before it: 20 + 7 = 27, and 27 + 7 = 34 ends the header. Allowing
    // more runs moves the offsets that follow.
    image_blank_field = 27,
    header_size = 34,
};

constexpr uint32_t unit = 0x1000;
// The oracle's check_any_tail copies a raw tail behind a length byte into 128 bytes; 126 leaves
// exactly one for the closing carriage return.
constexpr size_t longest_tail = 126;

struct Header {
    const uint8_t* data;
    size_t size;
    // Fields past the end of the input read as 0, so callers need no length check of their own.
    uint8_t at(size_t offset) const { return offset < size ? data[offset] : 0; }
    uint16_t word(size_t offset) const {
        return static_cast<uint16_t>(at(offset) | at(offset + 1) << 8);
    }
    uint32_t dword(size_t offset) const {
        return static_cast<uint32_t>(word(offset) | uint32_t{word(offset + 2)} << 16);
    }
};

// The fill of a seed, eight bytes at a time (splitmix64 of the seed and
// the word's index), so that any byte can be had without the ones before it.
uint64_t fill_word(uint32_t seed, uint32_t index) {
    // The seed fills the high half and the index the low half, so no two pairs start from the same
    // value.
    uint64_t z = (uint64_t{seed} << 32 | index) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Takes byte 0 from the low end of the word. fill copies whole words from memory, so the two agree
// on a little-endian host.
uint8_t fill_byte(uint32_t seed, uint32_t offset) {
    return static_cast<uint8_t>(fill_word(seed, offset / 8) >> (8 * (offset % 8)));
}

void fill(uint32_t seed, std::vector<uint8_t>& bytes) {
    for (uint32_t i = 0; i < bytes.size(); i += 8) {
        const uint64_t z = fill_word(seed, i / 8);
        // The last copy is cut short when the size is no multiple of 8.
        std::memcpy(bytes.data() + i, &z, std::min<size_t>(8, bytes.size() - i));
    }
}

// Reads up to three runs of 1 to 32 units, each starting inside the part. Bytes 2, 5, 0, 10, 3
// give two runs: unit 5 alone, and units 10 to 13. A run may reach past the end, and runs may
// overlap.
std::vector<std::pair<unsigned, unsigned>> blank_runs(const Header& h, size_t field,
                                                      unsigned units) {
    std::vector<std::pair<unsigned, unsigned>> runs;
    const unsigned count = h.at(field) % 4;
    for (unsigned r = 0; r < count; ++r)
        runs.emplace_back(h.at(field + 1 + 2 * r) % units, 1 + h.at(field + 2 + 2 * r) % 32);
    return runs;
}

bool in_runs(const std::vector<std::pair<unsigned, unsigned>>& runs, uint32_t offset) {
    for (const auto& [first, count] : runs)
        if (offset / unit >= first && offset / unit < first + count) return true;
    return false;
}

void blank(const std::vector<std::pair<unsigned, unsigned>>& runs, std::vector<uint8_t>& bytes) {
    for (const auto& [first, count] : runs) {
        // Both ends are clamped because a run can pass the end of the part, and an image file can
        // be shorter than the part its runs were drawn for.
        const size_t from = std::min<size_t>(size_t{first} * unit, bytes.size());
        const size_t to = std::min<size_t>(size_t{first + count} * unit, bytes.size());
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(to), uint8_t{0xFF});
    }
}

// Gives one byte of what image_file builds, without building it. Both must apply the seed and the
// blank runs alike, or the stuck bit is chosen against the wrong image.
uint8_t image_byte(const DirectCase& c, uint32_t offset) {
    return in_runs(c.image_blank, offset) ? 0xFF : fill_byte(c.image_seed, offset);
}

// The firmware's ROM size code for a part of `size` bytes.
uint8_t size_code_of(uint32_t size) {
    return size == 0x40000 ? '2' : size == 0x80000 ? '3' : '4';
}

std::string tail_of(unsigned options, unsigned rotation, TailJob job, bool lower) {
    std::vector<std::string> words;
    if (options & keep_boot_block) words.push_back("/-B");
    if (options & keep_nvram) words.push_back("/-N");
    if (options & clear_cmos) words.push_back("/C");
    if (options & reset_after) words.push_back("/R");
    if (job == TailJob::save) words.push_back("/S");
    if (job == TailJob::identify) words.push_back("/I");
    // The check keeps the remainder from dividing by zero. With /-B, /C and /S, a rotation of 4
    // becomes 1 and gives /C /S /-B.
    if (!words.empty())
        std::rotate(words.begin(), words.begin() + rotation % words.size(), words.end());
    std::string tail = " BIOS.ROM";
    for (std::string& word : words) {
        // Each word ends in a capital letter, so setting 20h lowers just that letter: /-B becomes
        // /-b.
        if (lower) word.back() = static_cast<char>(word.back() | 0x20);
        tail += " " + word;
    }
    return tail;
}

}  // namespace

std::vector<const BridgeRow*> bridges_for(const sim::FlashModel& part) {
    std::vector<const BridgeRow*> fit;
    for (unsigned i = 0; i < bridge_row_count; ++i) {
        const BridgeRow& row = bridge_rows[i];
        // The lock registers lie 4 MiB below the part, where the ICH decodes
        // them with the part; the part that selects them with A23 is reached
        // only through a bridge that decodes everything.
        const bool fits = part.lock_step == 0 || row.decodes_all ||
                          (row.model == BridgeModel::ich && part.register_select_bit == 22);
        if (fits) fit.push_back(&row);
    }
    return fit;
}

DirectCase decode_direct_case(const uint8_t* data, size_t size) {
    const Header h{data, size};
    DirectCase c;
    c.part = &direct_parts[h.at(part_field) % direct_part_count];
    const sim::FlashModel& model = model_of(*c.part);
    const std::vector<const BridgeRow*> bridges = bridges_for(model);
    // The index counts within the bridges that fit this part, so the same byte can pick another
    // bridge when the part changes. The list must not be empty.
    c.bridge = bridges[h.at(bridge_field) % bridges.size()];
    const unsigned units = model.size / unit;

    const uint8_t options = h.at(options_field);
    const unsigned job = (options >> 4) & 7;
    // Five of the eight values mean an update. For example, options 93h gives job 1, an update
    // with both keep options and lower-case letters.
    c.job = job < 5    ? TailJob::update
            : job == 5 ? TailJob::save
            : job == 6 ? TailJob::identify
                       : TailJob::raw;
    c.options = options & 0x0F;
    if (c.job == TailJob::raw) {
        const size_t length = size > header_size ? std::min(size - header_size, longest_tail) : 0;
        // The start is clamped as well as the length, so an input shorter than the header never
        // forms a pointer past its end.
        c.tail.assign(reinterpret_cast<const char*>(data) + std::min(size, size_t{header_size}),
                      length);
        c.options = 0;
    } else {
        c.tail = tail_of(c.options, h.at(order_field), c.job, (options & 0x80) != 0);
    }

    // Mostly the part's size; now and then a file the size check refuses.
    const uint8_t file_size = h.at(file_size_field);
    constexpr uint32_t other_sizes[] = {0x40000, 0x80000, 0x3F000, 0x81000, 0x10000, 0x100000, 0};
    // E0h and above pick from the list: E3h is 227, and 227 % 7 = 3 gives 81000h. An entry can
    // still equal the part's own size.
    c.file_size = file_size < 0xE0 ? model.size : other_sizes[file_size % std::size(other_sizes)];
    const uint8_t code = h.at(size_code_field);
    // The other codes stay within '0' to '6', the range for which the oracle knows a flash base;
    // C0h gives '3'.
    c.size_code = code < 0xC0 ? size_code_of(model.size) : static_cast<uint8_t>('0' + code % 7);

    c.board_seed = h.dword(board_seed_field);
    c.image_seed = h.dword(image_seed_field);
    c.board_blank = blank_runs(h, board_blank_field, units);
    c.image_blank = blank_runs(h, image_blank_field, units);

    // The two entries of none make a quarter of the field's values run without a fault.
    constexpr PartFault faults[] = {
        PartFault::none,         PartFault::none,
        PartFault::erase_hang,   PartFault::erase_not_blank,
        PartFault::program_hang, PartFault::stuck_bit,
        PartFault::fwh_status,   PartFault::locked_block,
    };
    c.fault = faults[h.at(fault_field) % std::size(faults)];
    // A fault the part cannot show becomes none, so the oracle expects a normal ending. For
    // locked_block this also keeps a zero lock_step out of the divisions here and in the oracle.
    if (c.fault == PartFault::fwh_status && model.command_set != sim::CommandSet::firmware_hub)
        c.fault = PartFault::none;
    if (c.fault == PartFault::locked_block && model.lock_step == 0) c.fault = PartFault::none;
    if (c.fault == PartFault::stuck_bit) {
        // With 128 units, words 0105h and 1234h give unit 5 and offset 234h, so 5234h. The image
        // seed and blank runs must be decoded by now, since image_byte reads them.
        c.stuck_offset = h.word(fault_a) % units * unit + h.word(fault_b) % unit;
        // A bit the image clears there, when it clears any: a bit the image
        // leaves at 1 would never show.
        const uint8_t want = c.stuck_offset < c.file_size ? image_byte(c, c.stuck_offset) : 0xFF;
        c.stuck_bit = h.at(fault_c) % 8;
        // Searches upward from the requested bit and wraps. With want D7h and a request for bit 6,
        // bits 6, 7, 0, 1 and 2 are set, so bit 3 is taken. If want is FFh the requested bit
        // stays.
        for (unsigned k = 0; k < 8; ++k) {
            const unsigned bit = (h.at(fault_c) + k) % 8;
            if (!(want & (1u << bit))) {
                c.stuck_bit = static_cast<uint8_t>(bit);
                break;
            }
        }
    }
    if (c.fault == PartFault::fwh_status) c.fwh_bits = h.at(fault_c);
    if (c.fault == PartFault::locked_block)
        c.locked_block = h.word(fault_a) % (model.size / model.lock_step);
    return c;
}

// The order matters: the blank runs go over the fill, and the ID bytes and size code go in last so
// that neither can undo them.
void board_flash(const DirectCase& c, std::vector<uint8_t>& flash) {
    const sim::FlashModel& model = model_of(*c.part);
    flash.resize(model.size);
    fill(c.board_seed, flash);
    blank(c.board_blank, flash);
    // An ID read at any flash base reaches the part at offset 0 or in its
    // top 128 KiB, and reads the codes there (and the GTK register at 4) in
    // read-array mode; erased, they give FFFFh, which no family takes.
    const uint32_t size = model.size;
    for (const uint32_t base : {0u, size - 0x10000, size - 0x20000})
        for (const uint32_t offset : {0u, 1u, 2u, 3u, 4u, 0x100u, 0x101u})
            flash[base + offset] = 0xFF;
    // F000:F479 lies in the top 64 KiB of the part; for 512 KiB this is offset 7F479h.
    flash[size - 0x10000 + 0xF479] = c.size_code;
}

void image_file(const DirectCase& c, std::vector<uint8_t>& image) {
    image.resize(c.file_size);
    fill(c.image_seed, image);
    blank(c.image_blank, image);
}

sim::FlashFaults part_faults(const DirectCase& c) {
    sim::FlashFaults faults;
    // The part ends at 4 GiB, so 512 KiB starts at FFF80000h. The model takes the stuck bit by
    // full address: offset 5234h becomes FFF85234h.
    const uint32_t base = static_cast<uint32_t>(0x1'0000'0000ull - model_of(*c.part).size);
    switch (c.fault) {
        case PartFault::none:
            break;
        case PartFault::erase_hang:
            faults.erase_hang = true;
            break;
        case PartFault::erase_not_blank:
            faults.erase_not_blank = true;
            break;
        case PartFault::program_hang:
            faults.program_hang = true;
            break;
        case PartFault::stuck_bit:
            faults.stuck_bit_address = base + c.stuck_offset;
            faults.stuck_bit = c.stuck_bit;
            break;
        case PartFault::fwh_status:
            faults.fwh_status_bits = c.fwh_bits;
            break;
        case PartFault::locked_block:
            faults.locked_blocks.insert(c.locked_block);
            break;
    }
    return faults;
}

void describe_direct_case(const DirectCase& c) {
    // Indexed by the value of PartFault, so the names must keep the order of that enum.
    constexpr const char* fault_names[] = {"none",         "erase-hang", "erase-not-blank",
                                           "program-hang", "stuck-bit",  "fwh-status",
                                           "locked-block"};
    std::fprintf(stderr, "part %s on %s, tail '%s', file %X, size code %02X, fault %s",
                 c.part->model, c.bridge->name, c.tail.c_str(), static_cast<unsigned>(c.file_size),
                 c.size_code, fault_names[static_cast<unsigned>(c.fault)]);
    if (c.fault == PartFault::stuck_bit)
        std::fprintf(stderr, " at %05X bit %u", static_cast<unsigned>(c.stuck_offset), c.stuck_bit);
    if (c.fault == PartFault::fwh_status) std::fprintf(stderr, " bits %02X", c.fwh_bits);
    if (c.fault == PartFault::locked_block) std::fprintf(stderr, " block %u", c.locked_block);
    std::fprintf(stderr, ", %zu board and %zu image blank runs\n", c.board_blank.size(),
                 c.image_blank.size());
}

}  // namespace kovrom_fuzz
