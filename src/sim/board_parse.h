// Reading a board profile's TOML: the sections and keys a profile may hold,
// each refused with a clear message when misspelt or out of range.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <toml++/toml.h>

#include "sim/board.h"

namespace sim {

// What a section parser needs besides its table.
struct ProfileContext {
    std::string source;              // the profile's name for messages
    std::filesystem::path base_dir;  // where relative image files are found
};

// One top-level section of a profile: `[name]`, or `[[name]]` when the
// parser accepts an array of tables. A new kind of hardware adds a row to
// the section list in board_parse.cpp and its parser in a file of its own.
using SectionParser = void (*)(const toml::node& section, Board& board, const ProfileContext& ctx);

[[noreturn]] void profile_error(const ProfileContext& ctx, const std::string& where,
                                const std::string& what);

// Refuses any key of `table` not in `known` (a list ended by nullptr).
void refuse_unknown_keys(const toml::table& table, const char* const* known,
                         const ProfileContext& ctx, const std::string& where);

// Typed reads of one key; absent keys leave `out` as it is.
void read_uint(const toml::table& table, const char* key, uint64_t max, uint64_t& out,
               const ProfileContext& ctx, const std::string& where);
void read_bool(const toml::table& table, const char* key, bool& out, const ProfileContext& ctx,
               const std::string& where);
void read_string(const toml::table& table, const char* key, std::string& out,
                 const ProfileContext& ctx, const std::string& where);
// A hexadecimal address written as a string key ("F479"), at most `max`.
uint32_t parse_hex_key(const std::string& key, uint32_t max, const ProfileContext& ctx,
                       const std::string& where);

// The PC/AT CMOS contents of a configured, healthy board (checksum valid).
std::array<uint8_t, 128> default_cmos();

}  // namespace sim
