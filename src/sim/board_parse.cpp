#include "sim/board_parse.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "sim/board_pci_parse.h"
#include "sim/board_service_parse.h"
#include "sim/devices/flash/flash_model.h"
#include "sim/faults.h"
#include "sim/firmware/demo_firmware.h"

namespace sim {

// Always throws, which is why callers dereference an optional or pointer right after the check
// with no else branch. An empty `where` drops its part of the message, so top-level errors read
// "board profile X: what".
void profile_error(const ProfileContext& ctx, const std::string& where, const std::string& what) {
    throw BoardError("board profile " + ctx.source + ": " + (where.empty() ? "" : where + ": ") +
                     what);
}

// `known` must end with nullptr: both loops stop only there. Refusing unknown keys makes a
// misspelt setting an error, where it would otherwise quietly keep its default.
void refuse_unknown_keys(const toml::table& table, const char* const* known,
                         const ProfileContext& ctx, const std::string& where) {
    for (auto&& [key, node] : table) {
        bool found = false;
        for (const char* const* k = known; *k; ++k) found = found || key.str() == *k;
        if (!found) {
            std::string list;
            for (const char* const* k = known; *k; ++k)
                list += std::string(list.empty() ? "" : ", ") + *k;
            profile_error(ctx, where,
                          "unknown key '" + std::string(key.str()) + "' (known: " + list + ")");
        }
    }
}

// An absent key leaves `out` alone, so callers load it with the default first. `max` is inclusive,
// and value_exact takes TOML integers only: 1.0 and "1" are refused, not converted.
void read_uint(const toml::table& table, const char* key, uint64_t max, uint64_t& out,
               const ProfileContext& ctx, const std::string& where) {
    const toml::node* node = table.get(key);
    if (!node) return;
    auto value = node->value_exact<int64_t>();
    if (!value) profile_error(ctx, where, std::string(key) + " must be an integer");
    if (*value < 0 || static_cast<uint64_t>(*value) > max)
        profile_error(ctx, where,
                      std::string(key) + " = " + std::to_string(*value) + " is out of range 0.." +
                          std::to_string(max));
    out = static_cast<uint64_t>(*value);
}

void read_bool(const toml::table& table, const char* key, bool& out, const ProfileContext& ctx,
               const std::string& where) {
    // Same contract as read_uint: absent keeps the caller's value, and the integers 0 and 1 are
    // not taken for booleans.
    const toml::node* node = table.get(key);
    if (!node) return;
    auto value = node->value_exact<bool>();
    if (!value) profile_error(ctx, where, std::string(key) + " must be true or false");
    out = *value;
}

void read_string(const toml::table& table, const char* key, std::string& out,
                 const ProfileContext& ctx, const std::string& where) {
    // An empty string is accepted here, so a caller that cannot use one has to test for it, as
    // parse_dos does with its letter.
    const toml::node* node = table.get(key);
    if (!node) return;
    auto value = node->value_exact<std::string>();
    if (!value) profile_error(ctx, where, std::string(key) + " must be a string");
    out = *value;
}

// Keys are hexadecimal with or without the prefix: "10" and "0x10" both give 16. TOML sees those
// as two different keys, so both may appear in one table; in the callers the one read later then
// replaces the other.
uint32_t parse_hex_key(const std::string& key, uint32_t max, const ProfileContext& ctx,
                       const std::string& where) {
    std::string digits = key;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // Eight digits are at most FFFFFFFF, which fits an unsigned long everywhere, so the stoul
    // below cannot go out of range. A bare "0x" keeps its prefix and fails the digit test on the
    // x.
    if (digits.empty() || digits.size() > 8)
        profile_error(ctx, where, "'" + key + "' is not a hexadecimal address");
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            profile_error(ctx, where, "'" + key + "' is not a hexadecimal address");
    const unsigned long value = std::stoul(digits, nullptr, 16);
    if (value > max) profile_error(ctx, where, "address " + key + " is out of range");
    return static_cast<uint32_t>(value);
}

std::array<uint8_t, 128> default_cmos() {
    std::array<uint8_t, 128> c{};
    // Real-time clock (BCD): 12:30:00, Wednesday 1 December 1999.
    const uint8_t clock[10] = {0x00, 0x00, 0x30, 0x00, 0x12, 0x00, 0x04, 0x01, 0x12, 0x99};
    for (int i = 0; i < 10; ++i) c[i] = clock[i];
    c[0x0A] = 0x26;  // 32.768 kHz time base, 1024 Hz periodic rate
    c[0x0B] = 0x02;  // 24-hour mode, BCD
    c[0x0D] = 0x80;  // RAM and time valid (battery good)
    c[0x0E] = 0x00;  // diagnostic status: all good
    c[0x10] = 0x40;  // drive A: 1.44 MB
    c[0x14] = 0x01;  // equipment: floppy present, VGA
    // Memory sizes are in KiB, low byte first: 0x0280 is 640 and 0x3C00 is 15360, or 15 MiB. The
    // extended size is stored twice, at 17h and again at 30h.
    c[0x15] = 0x80;  // base memory 640 KiB
    c[0x16] = 0x02;
    c[0x17] = 0x00;  // extended memory 15 MiB
    c[0x18] = 0x3C;
    c[0x30] = 0x00;
    c[0x31] = 0x3C;
    c[0x32] = 0x19;  // century
    // The checksum covers 10h to 2Dh and is stored high byte first, unlike the sizes above. With
    // these values the sum is 0x40 + 0x01 + 0x80 + 0x02 + 0x3C = 0xFF, so 2Eh gets 0x00 and 2Fh
    // gets 0xFF. It has to be computed after the bytes it covers are set.
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += c[i];
    c[0x2E] = static_cast<uint8_t>(sum >> 8);
    c[0x2F] = static_cast<uint8_t>(sum);
    return c;
}

namespace {

// The reference points into the parsed tree, which parse_board keeps alive in `root` for as long
// as the section parsers run.
const toml::table& as_table(const toml::node& node, const ProfileContext& ctx,
                            const std::string& where) {
    const toml::table* table = node.as_table();
    if (!table) profile_error(ctx, where, "must be a table");
    return *table;
}

std::vector<uint8_t> read_image_file(const std::filesystem::path& path, const ProfileContext& ctx) {
    // A folder opens as a stream too, and its first read throws.
    std::error_code ignored;
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(path, ignored))
        profile_error(ctx, "[flash]", "cannot read image file " + path.string());
    // Takes the whole file whatever its length; load_flash_contents compares the length with the
    // part afterwards.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// The steps depend on each other: the part sets the size, size_kib is then checked against it, and
// the sector list further down must add up to the final size. The contents are only noted by name
// here and loaded once every section has been read.
void parse_flash(const toml::node& node, Board& board, const ProfileContext& ctx) {
    const std::string where = "[flash]";
    const toml::table& t = as_table(node, ctx, where);
    static constexpr const char* known[] = {
        "part",       "size_kib",          "contents",       "lock_power_up", "locks",
        "tbl_active", "wp_active",         "gtk_register",   "bytes",         "id_settle_us",
        "sectors",    "boot_block_locked", "failed_program", nullptr};
    refuse_unknown_keys(t, known, ctx, where);
    read_string(t, "part", board.flash.part, ctx, where);
    const FlashModel* model = nullptr;
    if (t.get("part")) {
        model = find_flash_model(board.flash.part);
        if (!model)
            profile_error(ctx, where,
                          "unknown part '" + board.flash.part +
                              "' (the parts are listed by "
                              "--list-parts)");
        board.flash_size = model->size;
    }
    // Loaded with the size known so far, so leaving out size_kib keeps it: 256 for a plain ROM, or
    // the part's own size. With a part named, size_kib can only repeat what the part has.
    uint64_t kib = board.flash_size / 1024;
    read_uint(t, "size_kib", 16 * 1024, kib, ctx, where);
    // A part size the window can hold and the F000 shadow can be taken from.
    if (kib < 64 || kib % 64 != 0)
        profile_error(ctx, where, "size_kib must be a multiple of 64 (64 .. 16384)");
    if (model && kib * 1024 != model->size)
        profile_error(ctx, where,
                      "size_kib = " + std::to_string(kib) + " but part " + board.flash.part +
                          " has " + std::to_string(model->size / 1024) + " KiB");
    // The largest size, 16384 KiB, is 16777216 bytes and fits 32 bits. It also explains the limit
    // of 0xFFFFFF on the byte offsets below.
    board.flash_size = static_cast<uint32_t>(kib * 1024);
    read_string(t, "contents", board.flash_source, ctx, where);

    // Scratch value shared by several reads. The get() tests around lock_power_up and id_settle_us
    // are needed because read_uint leaves it unchanged for an absent key, and a leftover value
    // would then be stored in the field.
    uint64_t byte = 0;
    if (t.get("lock_power_up")) {
        read_uint(t, "lock_power_up", 0x07, byte, ctx, where);
        board.flash.lock_power_up = static_cast<uint8_t>(byte);
    }
    if (const toml::node* locks = t.get("locks")) {
        // Lock keys are decimal block numbers, unlike the hexadecimal keys of the bytes table.
        for (auto&& [key, value] : as_table(*locks, ctx, where + " locks")) {
            const std::string k(key.str());
            unsigned block = 0;
            for (char c : k) {
                if (!std::isdigit(static_cast<unsigned char>(c)) || block > 255)
                    profile_error(ctx, where, "lock key '" + k + "' must be a block number");
                block = block * 10 + static_cast<unsigned>(c - '0');
            }
            auto v = value.value_exact<int64_t>();
            // An empty quoted key passes the digit loop without a single test and would count as
            // block 0, hence the check here.
            if (k.empty() || !v || *v < 0 || *v > 0x07)
                profile_error(ctx, where, "lock " + k + " must be a lock value 0..7");
            board.flash.locks[block] = static_cast<uint8_t>(*v);
        }
    }
    if (const toml::node* bytes = t.get("bytes")) {
        for (auto&& [key, value] : as_table(*bytes, ctx, where + " bytes")) {
            // Only the general 16 MiB limit is applied here. Whether the offset lies within this
            // part is decided in apply_flash_bytes, when the image exists.
            const uint32_t offset = parse_hex_key(std::string(key.str()), 0xFFFFFF, ctx, where);
            auto v = value.value_exact<int64_t>();
            if (!v || *v < 0 || *v > 0xFF)
                profile_error(ctx, where, "byte " + std::string(key.str()) + " must be a byte");
            board.flash_bytes[offset] = static_cast<uint8_t>(*v);
        }
    }
    if (t.get("id_settle_us")) {
        read_uint(t, "id_settle_us", 1'000'000, byte, ctx, where);
        board.flash.id_settle_us = static_cast<uint32_t>(byte);
    }
    if (t.get("failed_program")) {
        // "dq5-until-reset": the AMD-type embedded algorithm; "reads-back-wrong":
        // a fixed program time, then the byte as it took.
        std::string kind;
        read_string(t, "failed_program", kind, ctx, where);
        if (kind == "dq5-until-reset")
            board.flash.failed_program = FailedProgram::dq5_until_reset;
        else if (kind == "reads-back-wrong")
            board.flash.failed_program = FailedProgram::reads_back_wrong;
        else
            profile_error(ctx, where,
                          "failed_program must be \"dq5-until-reset\" or \"reads-back-wrong\"");
    }
    if (const toml::node* sectors = t.get("sectors")) {
        // [[size, count], ...] from the part's low address up.
        const toml::array* list = sectors->as_array();
        // Summed in 64 bits, since one pair alone may reach 0x100000 * 0xFFFF, far beyond 32 bits.
        // For a 256 KiB part, [[16384, 1], [8192, 2], [32768, 1], [65536, 3]] gives 16384 + 16384
        // + 32768 + 196608 = 262144 and is accepted.
        uint64_t total = 0;
        if (list) {
            for (const toml::node& run : *list) {
                const toml::array* pair = run.as_array();
                // Anything but a two-element array yields nullopt for both numbers, so the single
                // test below also catches a wrong shape.
                auto size =
                    pair && pair->size() == 2 ? (*pair)[0].value_exact<int64_t>() : std::nullopt;
                auto count =
                    pair && pair->size() == 2 ? (*pair)[1].value_exact<int64_t>() : std::nullopt;
                if (!size || !count || *size < 1 || *size > 0x100000 || *count < 1 ||
                    *count > 0xFFFF)
                    profile_error(ctx, where, "sectors must be [size, count] pairs");
                board.flash.sectors.push_back(
                    {static_cast<uint32_t>(*size), static_cast<uint16_t>(*count)});
                total += static_cast<uint64_t>(*size) * static_cast<uint64_t>(*count);
            }
        }
        // A value that is no array skips the loop and is reported here. The total must match
        // exactly: a list that stops short or runs over is refused.
        if (!list || total != board.flash_size)
            profile_error(ctx, where,
                          "sectors must be [size, count] pairs covering the part's " +
                              std::to_string(board.flash_size) + " bytes");
    }
    read_bool(t, "tbl_active", board.flash.tbl_active, ctx, where);
    read_bool(t, "boot_block_locked", board.flash.boot_block_locked, ctx, where);
    read_bool(t, "wp_active", board.flash.wp_active, ctx, where);
    // Reloaded with the current setting, so that an absent key writes the same value back; this
    // takes the place of a get() test.
    byte = board.flash.gtk_register;
    read_uint(t, "gtk_register", 0xFF, byte, ctx, where);
    board.flash.gtk_register = static_cast<uint8_t>(byte);
}

void parse_faults_section(const toml::node& node, Board& board, const ProfileContext& ctx) {
    const std::string where = "[faults]";
    const toml::table& t = as_table(node, ctx, where);
    static constexpr const char* known[] = {"kinds", nullptr};
    refuse_unknown_keys(t, known, ctx, where);
    const toml::node* kinds = t.get("kinds");
    if (!kinds) return;
    const toml::array* list = kinds->as_array();
    if (!list) profile_error(ctx, where, "kinds must be a list of fault names");
    for (const toml::node& kind : *list) {
        auto text = kind.value_exact<std::string>();
        if (!text) profile_error(ctx, where, "kinds must be a list of fault names");
        try {
            // The name is tried on a throwaway Faults object, just to have a bad one reported with
            // the profile's name. The board keeps the text alone, in the order given, repeats
            // included.
            Faults{}.add(*text);
        } catch (const FaultError& e) {
            profile_error(ctx, where, e.what());
        }
        board.faults.push_back(*text);
    }
}

void parse_firmware(const toml::node& node, Board& board, const ProfileContext& ctx) {
    const std::string where = "[firmware]";
    const toml::table& t = as_table(node, ctx, where);
    static constexpr const char* known[] = {"overrides", nullptr};
    refuse_unknown_keys(t, known, ctx, where);
    const toml::node* overrides = t.get("overrides");
    if (!overrides) return;
    const toml::table& o = as_table(*overrides, ctx, where + " overrides");
    for (auto&& [key, value] : o) {
        // The limit is the last offset of a 64 KiB segment, so the narrowing to 16 bits below
        // loses nothing.
        const uint32_t offset = parse_hex_key(std::string(key.str()), 0xFFFF, ctx, where);
        auto byte = value.value_exact<int64_t>();
        if (!byte || *byte < 0 || *byte > 0xFF)
            profile_error(ctx, where, "override " + std::string(key.str()) + " must be a byte");
        board.firmware_overrides[static_cast<uint16_t>(offset)] = static_cast<uint8_t>(*byte);
    }
}

void parse_dos(const toml::node& node, Board& board, const ProfileContext& ctx) {
    const std::string where = "[dos]";
    const toml::table& t = as_table(node, ctx, where);
    static constexpr const char* known[] = {"oem_number", "psp_segment", "drive_letter", nullptr};
    refuse_unknown_keys(t, known, ctx, where);
    // Starting from the board's present letter lets an absent key pass through the same check as a
    // given one. Lower case is refused, not converted.
    std::string letter(1, board.dos_drive_letter);
    read_string(t, "drive_letter", letter, ctx, where);
    if (letter.size() != 1 || !((letter[0] >= 'A' && letter[0] <= 'Z')))
        profile_error(ctx, where, "drive_letter must be one upper-case letter A-Z");
    board.dos_drive_letter = letter[0];
    uint64_t oem = board.dos_oem_number, psp = board.psp_segment;
    read_uint(t, "oem_number", 0xFF, oem, ctx, where);
    // At the upper limit the program's segment runs from 0x90000 to 0x9FFFF and so ends exactly at
    // 640 KiB; a higher segment would reach past conventional memory.
    read_uint(t, "psp_segment", 0x9000, psp, ctx, where);
    // The program's 64 KiB segment must lie in conventional memory, above
    // the interrupt vectors and DOS itself.
    if (psp < 0x0060) profile_error(ctx, where, "psp_segment must be at least 0x0060");
    board.dos_oem_number = static_cast<uint8_t>(oem);
    board.psp_segment = static_cast<uint16_t>(psp);
}

void parse_cpu(const toml::node& node, Board& board, const ProfileContext& ctx) {
    const std::string where = "[cpu]";
    const toml::table& t = as_table(node, ctx, where);
    static constexpr const char* known[] = {"memory_manager", "a20_open", "instruction_ns",
                                            nullptr};
    refuse_unknown_keys(t, known, ctx, where);
    read_bool(t, "memory_manager", board.memory_manager, ctx, where);
    read_bool(t, "a20_open", board.a20_open, ctx, where);
    // read_uint writes 64 bits, so narrower fields go through a wider copy; the range check makes
    // the cast back lossless.
    uint64_t instruction_ns = board.instruction_ns;
    read_uint(t, "instruction_ns", 1'000'000, instruction_ns, ctx, where);
    board.instruction_ns = static_cast<uint32_t>(instruction_ns);
}

void parse_cmos(const toml::node& node, Board& board, const ProfileContext& ctx) {
    const std::string where = "[cmos]";
    const toml::table& t = as_table(node, ctx, where);
    static constexpr const char* known[] = {"values", nullptr};
    refuse_unknown_keys(t, known, ctx, where);
    const toml::node* values = t.get("values");
    if (!values) return;
    for (auto&& [key, value] : as_table(*values, ctx, where + " values")) {
        const uint32_t index = parse_hex_key(std::string(key.str()), 0x7F, ctx, where);
        auto byte = value.value_exact<int64_t>();
        if (!byte || *byte < 0 || *byte > 0xFF)
            profile_error(ctx, where, "value " + std::string(key.str()) + " must be a byte");
        // The key limit of 0x7F matches the 128-byte array, so the index needs no further test.
        // The checksum from default_cmos is not computed again: a profile that changes a byte in
        // 10h to 2Dh and wants the sum to agree has to give 2Eh and 2Fh as well.
        board.cmos[index] = static_cast<uint8_t>(*byte);
    }
}

void parse_timing(const toml::node& node, Board& board, const ProfileContext& ctx) {
    const std::string where = "[timing]";
    const toml::table& t = as_table(node, ctx, where);
    static constexpr const char* known[] = {"io_ns",       "pci_config_ns", "memory_ns",
                                            "video_ns",    "rom_isa_ns",    "rom_lpc_ns",
                                            "kbc_busy_ns", nullptr};
    refuse_unknown_keys(t, known, ctx, where);
    constexpr uint64_t max_ns = 1'000'000'000;
    // Pairs a key with the field it fills. Pointers are used because kbc_busy_ns sits in Board
    // itself and the others in its BusTimings; they are valid only during this call.
    struct Field {
        const char* key;
        uint32_t* out;
    };
    BusTimings& b = board.timings;
    const Field fields[] = {{"io_ns", &b.io_ns},
                            {"pci_config_ns", &b.pci_config_ns},
                            {"memory_ns", &b.memory_ns},
                            {"video_ns", &b.video_ns},
                            {"rom_isa_ns", &b.rom_isa_ns},
                            {"rom_lpc_ns", &b.rom_lpc_ns},
                            {"kbc_busy_ns", &board.kbc_busy_ns}};
    for (const Field& f : fields) {
        // The present value serves as the default. The limit of 1,000,000,000 ns is one second per
        // cycle and fits 32 bits.
        uint64_t v = *f.out;
        read_uint(t, f.key, max_ns, v, ctx, where);
        *f.out = static_cast<uint32_t>(v);
    }
}

void parse_watchdog(const toml::node& node, Board& board, const ProfileContext& ctx) {
    const std::string where = "[watchdog]";
    const toml::table& t = as_table(node, ctx, where);
    static constexpr const char* known[] = {"simulated_ms", "steps", nullptr};
    refuse_unknown_keys(t, known, ctx, where);
    // The profile counts milliseconds and the board nanoseconds. The budget is converted back even
    // when the key is absent, so it ends up as a whole number of milliseconds.
    uint64_t ms = board.watchdog.virtual_ns / 1'000'000;
    read_uint(t, "simulated_ms", 1'000'000'000, ms, ctx, where);
    // Read straight into the field, which is already 64 bits wide and may go up to 10^12.
    read_uint(t, "steps", 1'000'000'000'000, board.watchdog.steps, ctx, where);
    if (ms == 0 || board.watchdog.steps == 0)
        profile_error(ctx, where, "a watchdog budget of 0 would stop every run at once");
    board.watchdog.virtual_ns = ms * 1'000'000;
}

// PCI bus 0 ([[pci]]) and the chipset's other registers ([chipset]).
void parse_pci(const toml::node& node, Board& board, const ProfileContext& ctx) {
    // This wrapper gives the PCI parser the signature the section table needs. The parser gets
    // only the chipset part of the board and the source name for its messages.
    parse_pci_section(node, board.chipset, ctx.source);
}

void parse_chipset(const toml::node& node, Board& board, const ProfileContext& ctx) {
    parse_chipset_section(node, board.chipset, ctx.source);
}

// The firmware's flash service ([service]), read in its own file.
void parse_service(const toml::node& node, Board& board, const ProfileContext& ctx) {
    parse_service_section(node, board, ctx);
}

// One top-level key and the function that reads it. A new section needs a parser of this signature
// and a row in the table below, placed before the closing row, whose null name ends the search in
// parse_board.
struct Section {
    const char* name;
    SectionParser parse;
};

constexpr Section sections[] = {
    {"flash", parse_flash},       {"firmware", parse_firmware},
    {"dos", parse_dos},           {"cpu", parse_cpu},
    {"cmos", parse_cmos},         {"timing", parse_timing},
    {"watchdog", parse_watchdog}, {"pci", parse_pci},
    {"chipset", parse_chipset},   {"faults", parse_faults_section},
    {"service", parse_service},   {nullptr, nullptr},
};

// Patches the finished image, so it has to run after the image has its final size. The map is
// ordered, so the lowest offset beyond the part is the one reported, in decimal: a key of 0x40000
// on a 256 KiB part shows as 262144.
void apply_flash_bytes(Board& board, const ProfileContext& ctx) {
    for (const auto& [offset, value] : board.flash_bytes) {
        if (offset >= board.flash_image.size())
            profile_error(ctx, "[flash]",
                          "byte offset " + std::to_string(offset) + " lies beyond the part");
        board.flash_image[offset] = value;
    }
}

// Expects flash_size to be final. The two made sources produce an image of that size, while a file
// has to match it exactly; nothing is padded or cut.
void load_flash_contents(Board& board, const ProfileContext& ctx) {
    const std::string& source = board.flash_source;
    if (source == "erased") {
        board.flash_image.assign(board.flash_size, 0xFF);
    } else if (source == "demo") {
        board.flash_image = make_demo_firmware(board.flash_size, demo_board_revision);
    } else {
        // An image file beside the profiles; never a path that leaves them.
        const std::filesystem::path relative(source);
        // Joining an absolute path would discard base_dir, ".." could climb out of it, and an
        // empty name would mean the folder itself. A name in a subfolder, such as "images/a.bin",
        // is accepted, but "a..b" is refused because the test looks for the two dots anywhere.
        if (relative.is_absolute() || source.find("..") != std::string::npos || source.empty())
            profile_error(ctx, "[flash]",
                          "contents must be \"erased\", \"demo\" or a file name inside the "
                          "boards folder, not '" +
                              source + "'");
        board.flash_image = read_image_file(ctx.base_dir / relative, ctx);
        if (board.flash_image.size() != board.flash_size)
            profile_error(ctx, "[flash]",
                          "image " + source + " holds " + std::to_string(board.flash_image.size()) +
                              " bytes, the part " + std::to_string(board.flash_size));
    }
    apply_flash_bytes(board, ctx);
}

}  // namespace

void set_board_part(Board& board, std::string_view name) {
    const FlashModel* model = find_flash_model(name);
    if (!model)
        throw BoardError("unknown part '" + std::string(name) +
                         "' (the parts are listed by --list-parts)");
    board.flash.part = model->name;
    // With an equal size the present image stays as it is, patches included, even if it came from
    // a file.
    if (board.flash_size == model->size) return;
    board.flash_size = model->size;
    if (board.flash_source == "erased" || board.flash_source == "demo") {
        // The base folder can be empty because neither made source reads a file. The byte patches
        // are applied again to the new image, so one that lies beyond a smaller part is reported
        // here under the board's name.
        load_flash_contents(board, ProfileContext{board.name, {}});
        return;
    }
    throw BoardError("board " + board.name + ": its flash image " + board.flash_source + " holds " +
                     std::to_string(board.flash_image.size()) + " bytes, part " + model->name +
                     " has " + std::to_string(model->size));
}

Board parse_board(std::string_view toml_text, const std::filesystem::path& base_dir,
                  std::string_view source_name) {
    const ProfileContext ctx{std::string(source_name), base_dir};
    toml::table root;
    try {
        // The syntax error is turned into a BoardError with its line number, since list_boards
        // catches only that type to show a broken profile as a row.
        root = toml::parse(toml_text, source_name);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        profile_error(ctx, "line " + std::to_string(where.line), std::string(e.description()));
    }

    Board board;
    board.cmos = default_cmos();
    // Board starts out named "default". Clearing it lets a profile without a name take its file's
    // name further down.
    board.name.clear();
    board.description.clear();
    for (auto&& [key, node] : root) {
        const std::string name(key.str());
        if (name == "name") {
            // The root table is passed, not the node, because read_string looks the key up itself
            // and checks its type.
            read_string(root, "name", board.name, ctx, "");
            continue;
        }
        if (name == "description") {
            read_string(root, "description", board.description, ctx, "");
            continue;
        }
        // A linear search that ends at the matching row or at the closing null row; the latter
        // means the key is unknown.
        const Section* section = sections;
        while (section->name && name != section->name) ++section;
        if (!section->name) profile_error(ctx, "", "unknown section or key '" + name + "'");
        section->parse(node, board, ctx);
    }
    // The source "boards/old.toml" gives "old", and the built-in text, parsed as "default", gives
    // "default". An explicitly empty name takes the same way, so the error below is left for a
    // source name that yields no stem.
    if (board.name.empty()) board.name = std::filesystem::path(source_name).stem().string();
    if (board.name.empty()) profile_error(ctx, "", "name must not be empty");
    // Has to follow the loop: the size, source and patches must all be in place, and a profile
    // with no [flash] section still gets its demo image here.
    load_flash_contents(board, ctx);
    return board;
}

}  // namespace sim
