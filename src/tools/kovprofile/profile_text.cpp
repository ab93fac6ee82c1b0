/*
 * Renders a learnt board as the TOML text of a profile, section by section, with a comment beside
 * the learnt values telling their origin. The name and description must come before the first
 * section, because in TOML a key belongs to the last table header above it. Text from outside
 * passes through toml_string where it is a value and through comment_text where it is a comment,
 * so a quote or line break in it cannot change the structure. The service section appears only if
 * a service was learnt.
 */
#include "profile_text.h"

#include <cstdio>
#include <sstream>

#include "kovimg/rom_layout.h"

namespace kovprofile {

namespace {

// The digit count is a minimum: 0x2F8 with 2 digits stays 0x2F8. The longest result, 0x and eight
// digits, fits the buffer.
std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// A comment holds no line break nor other control character.
std::string comment_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A line break would end the comment and leave the rest to be parsed as TOML. Bytes from
        // 80h up pass unchanged, which keeps UTF-8 text whole.
        out += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return out;
}

// Gives a complete comment line with its line end. Callers that put it behind other text on a
// comment line cut the leading "# " with substr(2).
template <class T>
std::string origin(const Sourced<T>& value) {
    return std::string(value.learnt ? "# from " : "# not learnt, default: ") +
           comment_text(value.from) + "\n";
}

// The words are the ones the --service option lists, and the profile's mode key uses them too.
const char* mode_name(sim::ServiceMode mode) {
    switch (mode) {
        case sim::ServiceMode::register_image:
            return "register";
        case sim::ServiceMode::parameter_area:
            return "area";
        case sim::ServiceMode::none:
            break;
    }
    return "none";
}

void list(std::ostringstream& out, const char* title, const std::vector<std::string>& items) {
    if (items.empty()) return;
    out << "#\n# " << title << "\n";
    for (const std::string& item : items) out << "#   - " << comment_text(item) << "\n";
}

std::string description(const LearntBoard& board, const std::string& inputs) {
    std::string text = "Made from " + inputs + ": ";
    const ChipsetRow& chipset = *board.chipset.value;
    // Not each chipset row has a printed name; the bridge's name stands in for a null one.
    text += chipset.printed ? chipset.printed : chipset.bridge;
    text += ", " + std::string(board.part.value->name) + " (" +
            std::to_string(board.part.value->size / 1024) + " KiB)";
    if (board.service)
        text += std::string(", firmware flash service in ") + mode_name(board.service->mode.value) +
                " mode";
    return text;
}

void write_flash(std::ostringstream& out, const LearntBoard& board, const ProfileNames& names) {
    out << "\n[flash]\n" << origin(board.part);
    out << "part = " << toml_string(board.part.value->name) << "\n";
    out << "# from the save file: the flash as /S read it\n";
    out << "contents = " << toml_string(names.contents) << "\n";
}

void write_firmware(std::ostringstream& out, const LearntBoard& board, const SaveFile& save) {
    out << "\n# Segment F000 shows the save file's top 64 KiB with these bytes:\n";
    std::string overrides;
    // Writes the comment for one byte in any case, but adds an override only when the value
    // differs from the save file's. A learnt size code of 32h at F479, where the file holds 31h,
    // adds "F479" = 0x32; were the file's byte 32h too, just the comment would appear.
    const auto byte = [&](uint16_t offset, const Sourced<uint8_t>& value, uint8_t saved,
                          const char* what) {
        const std::string at = hex(offset, 4).substr(2);
        std::string shown = hex(value.value, 2).substr(2) + "h";
        // Shows the character only for printable ASCII, so 32h appears as 32h ('2') and a control
        // byte as its number alone.
        if (value.value >= 0x20 && value.value < 0x7F)
            shown += std::string(" ('") + static_cast<char>(value.value) + "')";
        out << "#   F000:" << at << ", the " << what << " " << shown << ", "
            << origin(value).substr(2);
        if (value.value == saved) return;
        overrides +=
            std::string(overrides.empty() ? "" : ", ") + "\"" + at + "\" = " + hex(value.value, 2);
    };
    byte(kovimg::size_code_offset, board.size_code, save.records.size_code, "size code");
    byte(kovimg::class_offset, board.firmware_class, save.records.firmware_class, "class");
    out << "# and the save file's records:\n";
    for (const std::string& record : board.records) out << "#   " << comment_text(record) << "\n";
    // The overrides were gathered in a string because a TOML 1.0 inline table has to stay on one
    // line, after the comments. Without any, the line reads overrides = {}.
    out << "[firmware]\noverrides = {" << (overrides.empty() ? "" : " " + overrides + " ") << "}\n";
}

void write_service(std::ostringstream& out, const LearntService& s) {
    out << "\n[service]\n" << origin(s.mode) << "mode = \"" << mode_name(s.mode.value) << "\"\n";
    out << origin(s.port) << "port = " << hex(s.port.value, 2) << "\n";
    out << "# \"$RUP\" " << origin(s.rup_offset).substr(2);
    // Collected while the origin comments go out, since those have to stand above the single
    // signatures line. The keys are quoted because a bare TOML key cannot hold "$". The first
    // signature is always written, the other two only if they were learnt.
    std::string signatures = "{ \"$RUP\" = " + hex(s.rup_offset.value, 4);
    if (s.c7s_offset) {
        out << "# \"$C7S\" " << origin(*s.c7s_offset).substr(2);
        signatures += ", \"$C7S\" = " + hex(s.c7s_offset->value, 4);
    }
    if (s.hts_offset) {
        out << "# \"$HTS\" " << origin(*s.hts_offset).substr(2);
        signatures += ", \"$HTS\" = " + hex(s.hts_offset->value, 4);
    }
    out << "signatures = " << signatures << " }\n";
    out << origin(s.boot_block_size) << "boot_block_size = " << hex(s.boot_block_size.value, 4)
        << "\n";
    out << origin(s.nvram_size) << "nvram_size = " << hex(s.nvram_size.value, 4) << "\n";
    out << origin(s.part_name) << "part_name = " << toml_string(s.part_name.value) << "\n";
    // The key is left out altogether when no failure was seen.
    if (s.info_fails)
        out << "# from " << comment_text(*s.info_fails) << "\nfaults = [\"service-info\"]\n";
    out << "# not learnt, default: the buffer check's pattern length and alignment\n"
        << "check_bytes = 0x1000\ncheck_alignment = 1\n";
}

void write_chipset(std::ostringstream& out, const Sourced<const ChipsetRow*>& chipset) {
    const ChipsetRow& row = *chipset.value;
    out << "\n# " << comment_text(row.bridge) << ", " << origin(chipset).substr(2);
    out << "# not learnt, default: the host bridge of a board of this chipset\n";
    out << "[[pci]]\ndevice = 0\nvendor_id = " << hex(row.host_vendor, 4)
        << "\ndevice_id = " << hex(row.host_device, 4) << "\nclass_code = 0x060000\n";
    // Device 0 is the host bridge written above, so a row with 0 here has no second device. The
    // return also skips the row's extra lines and sections.
    if (row.device == 0) return;
    // Converted to unsigned because a stream prints an 8-bit integer as a character, not as a
    // number.
    out << "\n[[pci]]\ndevice = " << unsigned{row.device} << "\nvendor_id = " << hex(row.vendor, 4)
        << "\ndevice_id = " << hex(row.device_id, 4) << "\nclass_code = 0x060100\n";
    // A zero or null field means the row does not state it, and its key is omitted.
    if (row.revision) out << "revision = " << hex(row.revision, 2) << "\n";
    if (row.model) out << "model = " << toml_string(row.model) << "\n";
    if (row.registers)
        out << "# not learnt, default: write enable off, decode at power-on\n"
            << "registers = " << row.registers << "\n";
    // The order matters: the extra lines still belong to the [[pci]] table above, while the
    // sections may open tables of their own. Both are copied as raw TOML, so the table's text must
    // be valid as it stands.
    if (row.extra) out << row.extra << "\n";
    if (row.sections) out << "\n" << row.sections;
}

}  // namespace

std::string toml_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            // The escape takes six characters and the closing null, which fits the eight bytes.
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string profile_text(const LearntBoard& board, const SaveFile& save,
                         const ProfileNames& names) {
    std::ostringstream out;
    out << "# Board profile made by kovprofile from what the utility showed on a board:\n"
        << "# " << comment_text(names.inputs) << ".\n"
        << "# Beside each value: where it came from, or the default that stands in.\n";
    // The two lists are comments, so they may stand ahead of the first key; an empty list leaves
    // no title behind.
    list(out, "Not learnt (defaults stand in):", board.not_learnt);
    list(out, "Unsure:", board.doubts);
    out << "\nname = " << toml_string(names.name) << "\n";
    out << "description = " << toml_string(description(board, names.inputs)) << "\n";
    write_flash(out, board, names);
    write_firmware(out, board, save);
    if (board.service) write_service(out, *board.service);
    write_chipset(out, board.chipset);
    return out.str();
}

}  // namespace kovprofile
