/*
 * Turns a ROM image into an Inspection and renders that as text or JSON. inspect_image checks the
 * size, then reads its findings from the top 64 KiB, where an index equals the offset in segment
 * F000; search_file alone walks the whole file, looking for the identity found in that block.
 * inspection_text and inspection_json work from the finished Inspection and don't see the image,
 * so a new finding has to be stored there first. Both turn F000 offsets into file offsets with
 * image_offset and the stored size.
 */
#include "image_findings.h"

#include <sstream>
#include <stdexcept>

#include "rom_layout.h"

namespace kovimg {
namespace {

constexpr const char* known_signatures[] = {"$RUP", "$C7S", "$HTS", "_TG_", "$BCS"};

// Built by appending: g++ 12 at -O3 reports a false overlap (-Wrestrict) in
// "literal" + temporary string.
std::string quoted_byte(uint8_t byte) {
    const std::string code = hex(byte, 2) + "h";
    // Only 0x20 to 0x7E are shown as characters: 0x41 gives 'A' (41h), while 0x10 gives just 10h.
    if (byte < 0x20 || byte >= 0x7F) return code;
    std::string text = "'";
    text += static_cast<char>(byte);
    text += "' (";
    text += code;
    text += ')';
    return text;
}

// The backslash is escaped too, so a backslash in the result can only be the start of an escape.
// The result is plain ASCII whatever bytes come in.
std::string printable(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        text += byte >= 0x20 && byte < 0x7F && c != '\\' ? std::string(1, c) : "\\x" + hex(byte, 2);
    }
    return text;
}

std::string code_text(const std::vector<uint8_t>& code) {
    std::string text;
    for (uint8_t byte : code) {
        if (!text.empty()) text += ' ';
        text += hex(byte, 2);
    }
    return text;
}

// The K option's search: the identity at file offsets that are multiples of
// 4, the first match, the digits 5 to 7 bytes after it.
void search_file(std::span<const uint8_t> image, Inspection::Identity& id) {
    // The size limit in inspect_image keeps at + 4 from wrapping. The top block starts at a
    // multiple of 64 KiB, so a tag there at a multiple of 4 puts its identity on this grid too,
    // and the loop stops there at the latest.
    for (uint32_t at = 0; at + 4 <= image.size(); at += 4) {
        if (!std::equal(id.identity.begin(), id.identity.end(), image.begin() + at)) continue;
        id.file_match = at;
        if (at + 8 <= image.size())
            id.file_version = version_number(
                std::string_view(reinterpret_cast<const char*>(image.data()) + at + 5, 3));
        return;
    }
}

}  // namespace

// Needs at least three characters, as the indexes aren't checked. A byte that is no digit is not
// refused: its difference from '0' wraps to 8 bits, so "1:0" gives 100 + 10 * 10 + 0 = 200 and
// "/00" gives 100 * 255 = 25500.
unsigned version_number(std::string_view digits) {
    auto value = [](char digit) { return static_cast<uint8_t>(digit - '0'); };
    return 100u * value(digits[0]) + 10u * value(digits[1]) + value(digits[2]);
}

Inspection inspect_image(std::span<const uint8_t> image, uint32_t boot_block_size) {
    if (image.empty()) throw std::invalid_argument("the file is empty");
    // The code below relies on this: a non-empty multiple of 64 KiB makes the subspan valid, and
    // the upper limit lets sizes and offsets fit in 32 bits.
    if (image.size() % top_block_size != 0 || image.size() > 0x1000000)
        throw std::invalid_argument("the file's size 0x" +
                                    hex(static_cast<uint32_t>(image.size()), 1) +
                                    " is no multiple of 64K (no ROM image)");
    Inspection result;
    result.size = static_cast<uint32_t>(image.size());
    result.fitting_size_code = size_code_for(result.size);
    // For a 256 KiB image this is the part from 0x30000 on, so index 0xF479 is file byte 0x3F479.
    const std::span<const uint8_t> top = image.subspan(image.size() - top_block_size);
    result.size_code = top[size_code_offset];
    result.firmware_class = top[class_offset];

    for (const char* name : known_signatures) {
        auto at = find_signature(top, name);
        if (!at) continue;
        FoundSignature found{name, *at, std::nullopt};
        if (found.name == "$RUP")
            found.word = static_cast<uint16_t>(top[*at + 4] | top[*at + 5] << 8);
        result.signatures.push_back(found);
    }
    // The block takes 12 bytes: the tag, four identity bytes, one byte that is skipped, three
    // digits. A tag too near the end for them is still listed as a signature but gives no
    // identity.
    if (auto tag = find_signature(top, "_TG_"); tag && *tag + 12u <= top_block_size) {
        Inspection::Identity id;
        id.tag_offset = *tag;
        id.identity.assign(reinterpret_cast<const char*>(top.data()) + *tag + 4, 4);
        id.digits.assign(reinterpret_cast<const char*>(top.data()) + *tag + 9, 3);
        id.version = version_number(id.digits);
        search_file(image, id);
        result.identity = id;
    }

    Inspection::Checksum& checksum = result.checksum;
    // Kept for the report only; the field's place comes from checksum_field, with or without a
    // tag.
    if (auto tag = find_signature(top, "$BCS")) checksum.tag_offset = *tag;
    checksum.field_offset = checksum_field(top);
    checksum.stored = read_le32(top, checksum.field_offset);
    checksum.boot_block_size = boot_block_size;
    // Worked out for every image, also when its class doesn't call for a checksum; the outputs
    // state that separately.
    checksum.holds = boot_block_sum(top, boot_block_size) == 0;

    if (auto mac = find_mac_record(top)) {
        Inspection::Mac found{mac->offset, mac->length, {}};
        // The length counts the four bytes before the code, so 10 means six code bytes and 4 or
        // less means none. A length that runs past the image's end is cut there.
        for (uint32_t i = 4; i < mac->length && mac->offset + i < top_block_size; ++i)
            found.code.push_back(top[mac->offset + i]);
        result.mac = found;
    }
    return result;
}

std::string inspection_text(const Inspection& r) {
    std::ostringstream out;
    auto at = [&r](uint16_t offset) {
        return "F000:" + hex(offset, 4) + " (file offset " + hex(image_offset(r.size, offset), 8) +
               "h)";
    };
    out << "size        " << hex(r.size, 8) << "H (" << r.size / 1024 << " KiB), size code "
        << (r.fitting_size_code ? quoted_byte(*r.fitting_size_code) : "none") << "\n";
    out << "size code   " << quoted_byte(r.size_code) << " at F000:F479"
        << (r.fitting_size_code && *r.fitting_size_code == r.size_code ? " (fits the size)"
                                                                       : " (does not fit the size)")
        << "\n";
    out << "class       " << quoted_byte(r.firmware_class) << " at F000:F409"
        << (r.firmware_class == checksum_class ? " (boot block checksum applies)"
                                               : " (no boot block checksum)")
        << "\n";
    if (r.identity) {
        const Inspection::Identity& id = *r.identity;
        out << "identity    \"" << printable(id.identity) << "\" version \"" << printable(id.digits)
            << "\" = " << id.version << ", tag at " << at(id.tag_offset) << "\n";
        out << "            the K option's search of the file meets it ";
        if (!id.file_match)
            out << "nowhere\n";
        else if (!id.file_version)
            out << "at " << hex(*id.file_match, 8) << "h with no version digits before the end\n";
        else
            out << "at " << hex(*id.file_match, 8) << "h, version " << *id.file_version << "\n";
    } else {
        out << "identity    none (no _TG_ block)\n";
    }
    const Inspection::Checksum& c = r.checksum;
    out << "checksum    field at " << at(c.field_offset)
        << (c.tag_offset ? " after $BCS" : " (no $BCS tag)") << ", value " << hex(c.stored, 8)
        << "h: " << (c.holds ? "holds" : "does not hold") << " for a boot block of "
        << hex(c.boot_block_size, 8) << "H\n";
    // The length is widened to unsigned because a stream would print a uint8_t as a character.
    if (r.mac)
        out << "mac         $MA at " << at(r.mac->offset) << ", length " << unsigned{r.mac->length}
            << ", code " << (r.mac->code.empty() ? "(none)" : code_text(r.mac->code)) << "\n";
    else
        out << "mac         none\n";
    out << "signatures  ";
    if (r.signatures.empty()) out << "none";
    for (size_t i = 0; i < r.signatures.size(); ++i) {
        const FoundSignature& s = r.signatures[i];
        out << (i ? ", " : "") << s.name << " at F000:" << hex(s.offset, 4);
        if (s.word) out << " (port " << hex(*s.word, 4) << "h)";
    }
    out << "\n";
    return out.str();
}

nlohmann::json inspection_json(const Inspection& r) {
    nlohmann::json j;
    j["size"] = r.size;
    // Written as a one-character string, while size_code is a number; size_code_fits holds the
    // result of comparing the two.
    j["fitting_size_code"] =
        r.fitting_size_code
            ? nlohmann::json(std::string(1, static_cast<char>(*r.fitting_size_code)))
            : nlohmann::json(nullptr);
    j["size_code"] = r.size_code;
    j["size_code_fits"] = r.fitting_size_code && *r.fitting_size_code == r.size_code;
    j["firmware_class"] = r.firmware_class;
    j["checksum_applies"] = r.firmware_class == checksum_class;
    if (r.identity) {
        const Inspection::Identity& id = *r.identity;
        // The raw bytes go through printable because dump() throws on strings that aren't valid
        // UTF-8, and identity bytes can have any value.
        j["identity"] = {{"tag_offset", id.tag_offset},
                         {"file_offset", image_offset(r.size, id.tag_offset)},
                         {"identity", printable(id.identity)},
                         {"digits", printable(id.digits)},
                         {"version", id.version},
                         {"file_match",
                          id.file_match ? nlohmann::json(*id.file_match) : nlohmann::json(nullptr)},
                         {"file_version", id.file_version ? nlohmann::json(*id.file_version)
                                                          : nlohmann::json(nullptr)}};
    } else {
        j["identity"] = nullptr;
    }
    const Inspection::Checksum& c = r.checksum;
    j["checksum"] = {
        {"tag_offset", c.tag_offset ? nlohmann::json(*c.tag_offset) : nlohmann::json(nullptr)},
        {"field_offset", c.field_offset},
        {"file_offset", image_offset(r.size, c.field_offset)},
        {"stored", c.stored},
        {"boot_block_size", c.boot_block_size},
        {"holds", c.holds}};
    if (r.mac)
        j["mac"] = {{"offset", r.mac->offset},
                    {"file_offset", image_offset(r.size, r.mac->offset)},
                    {"length", r.mac->length},
                    {"code", code_text(r.mac->code)}};
    else
        j["mac"] = nullptr;
    // Set to an array first, so an image without signatures gives [] and not null.
    j["signatures"] = nlohmann::json::array();
    for (const FoundSignature& s : r.signatures) {
        nlohmann::json one = {{"name", s.name},
                              {"offset", s.offset},
                              {"file_offset", image_offset(r.size, s.offset)}};
        if (s.word) one["port"] = *s.word;
        j["signatures"].push_back(one);
    }
    return j;
}

}  // namespace kovimg
