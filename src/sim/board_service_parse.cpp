// [service]
// mode = "area"                  # none | register | area: the calls it answers
// port = 0xB2
// signatures = { "$RUP" = 0xF500, "$C7S" = 0xF510, "$HTS" = 0xF520 }
// boot_block_size = 0x4000       # what get info reports
// nvram_size = 0x4000
// part_name = "SST 49LF004A"
// check_bytes = 0x1000           # buffer check: pattern bytes compared
// check_alignment = 1            # and the physical alignment required
// faults = ["service-status@2:3"]
#include "sim/board_service_parse.h"

#include <stdexcept>

namespace sim {
namespace {

// Stores each signature offset given in the table and leaves the others as they were. With only
// "$RUP" = 0xF500, rup_offset becomes 0xF500 and the other two are untouched.
void parse_signatures(const toml::node& node, ServiceProfile& service, const ProfileContext& ctx,
                      const std::string& where) {
    const toml::table* table = node.as_table();
    if (!table) profile_error(ctx, where, "signatures must be a table");
    static constexpr const char* known[] = {"$RUP", "$C7S", "$HTS", nullptr};
    refuse_unknown_keys(*table, known, ctx, where + " signatures");
    struct Slot {
        const char* name;
        std::optional<uint16_t>* offset;
    };
    const Slot slots[] = {{"$RUP", &service.rup_offset},
                          {"$C7S", &service.c7s_offset},
                          {"$HTS", &service.hts_offset}};
    for (const Slot& slot : slots) {
        // Without this skip an absent key would leave offset at 0, and the optional would then
        // hold 0 instead of staying as it was.
        if (!table->get(slot.name)) continue;
        uint64_t offset = 0;
        // At the limit a four-character signature fills FFFCh to FFFFh, the last bytes of a 64 KiB
        // segment.
        read_uint(*table, slot.name, 0xFFFC, offset, ctx, where + " signatures");
        *slot.offset = static_cast<uint16_t>(offset);
    }
}

// Adds the listed faults to service.faults one by one, stopping at the first bad entry; an empty
// list adds nothing.
void parse_faults(const toml::node& node, ServiceProfile& service, const ProfileContext& ctx,
                  const std::string& where) {
    const toml::array* list = node.as_array();
    if (!list) profile_error(ctx, where, "faults must be a list of fault kinds");
    for (const toml::node& item : *list) {
        // value_exact does no conversion, so a number or boolean in the list is refused and not
        // turned into text.
        auto kind = item.value_exact<std::string>();
        if (!kind) profile_error(ctx, where, "faults must be a list of strings");
        try {
            if (!parse_service_fault(*kind, service.faults))
                profile_error(ctx, where, "'" + *kind + "' is not a service fault");
        } catch (const std::invalid_argument& error) {
            // Passes on the fault parser's own message, with the profile and section added.
            profile_error(ctx, where, error.what());
        }
    }
}

}  // namespace

// Fills board.service in place, one key after another, and relies on profile_error not returning.
// A refusal half way leaves the earlier values stored: a bad port is reported after the mode has
// been set.
void parse_service_section(const toml::node& node, Board& board, const ProfileContext& ctx) {
    const std::string where = "[service]";
    const toml::table* t = node.as_table();
    if (!t) profile_error(ctx, where, "must be a table");
    static constexpr const char* known[] = {
        "mode",      "port",        "signatures",      "boot_block_size", "nvram_size",
        "part_name", "check_bytes", "check_alignment", "faults",          nullptr};
    // Comes before any value is read, so a misspelt key is reported instead of quietly leaving its
    // setting at the default.
    refuse_unknown_keys(*t, known, ctx, where);
    ServiceProfile& service = board.service;

    // Unlike the other keys, a missing mode does not keep the board's present value but sets it to
    // none.
    std::string mode = "none";
    read_string(*t, "mode", mode, ctx, where);
    const std::optional<ServiceMode> named = service_mode_named(mode);
    if (!named) profile_error(ctx, where, "mode must be \"none\", \"register\" or \"area\"");
    service.mode = *named;

    // read_uint writes 64-bit values and leaves them alone when the key is absent, so each
    // temporary starts with the current setting, which is then written back unchanged.
    uint64_t port = service.port, boot_block = service.boot_block_size, nvram = service.nvram_size,
             check_bytes = service.check_bytes, alignment = service.check_alignment;
    read_uint(*t, "port", 0xFFFF, port, ctx, where);
    read_uint(*t, "boot_block_size", 0x100000, boot_block, ctx, where);
    read_uint(*t, "nvram_size", 0x100000, nvram, ctx, where);
    read_uint(*t, "check_bytes", 0x2000, check_bytes, ctx, where);
    read_uint(*t, "check_alignment", 0x1000, alignment, ctx, where);
    // read_uint takes only an upper limit, so zero needs its own test.
    if (alignment == 0) profile_error(ctx, where, "check_alignment must be at least 1");
    // The limits passed above make these narrowing casts lossless: a port of 0xFFFF still fits 16
    // bits, and 0x10000 has already been refused.
    service.port = static_cast<uint16_t>(port);
    service.boot_block_size = static_cast<uint32_t>(boot_block);
    service.nvram_size = static_cast<uint32_t>(nvram);
    service.check_bytes = static_cast<uint32_t>(check_bytes);
    service.check_alignment = static_cast<uint32_t>(alignment);
    read_string(*t, "part_name", service.part_name, ctx, where);
    // Checked after the name is stored; 256 characters pass and 257 are refused.
    if (service.part_name.size() > 0x100)
        profile_error(ctx, where, "part_name must be at most 256 characters");

    if (const toml::node* signatures = t->get("signatures"))
        parse_signatures(*signatures, service, ctx, where);
    if (const toml::node* faults = t->get("faults")) parse_faults(*faults, service, ctx, where);
}

}  // namespace sim
