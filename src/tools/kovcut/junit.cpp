#include "junit.h"

#include <cstdint>

namespace kovcut {

namespace {

const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence at `at` that XML may hold,
// or 0.
size_t utf8_length(const std::string& s, size_t at) {
    const auto byte = [&s](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07;
    else
        return 0;
    if (at + length > s.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF) return 0;
    // Surrogates are no characters; FFFE and FFFF are none XML allows.
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return length;
}

std::string attribute(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + xml_escaped(value, true) + "\"";
}

std::string words(const nlohmann::json& list) {
    std::string text;
    for (const nlohmann::json& word : list) text += " " + word.get<std::string>();
    return text;
}

}  // namespace

std::string xml_escaped(const std::string& text, bool in_attribute) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const size_t length = utf8_length(text, i);
        if (length == 0) {
            out += replacement;
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        ++i;
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            case '\'':
                out += "&apos;";
                continue;
            default:
                break;
        }
        if (c == '\t' || c == '\n' || c == '\r') {
            // An attribute's value normalises them to blanks unless written as references.
            if (in_attribute)
                out += c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;";
            else
                out += c;
        } else if (static_cast<uint8_t>(c) < 0x20) {
            out += replacement;
        } else {
            out += c;
        }
    }
    return out;
}

std::string junit_xml(const nlohmann::json& results) {
    const nlohmann::json& m = results.at("manifest");
    const nlohmann::json& totals = results.at("totals");
    const nlohmann::json& shard = m.at("shard");
    std::string suite = "kovcut " + m.at("board").at("name").get<std::string>() +
                        (m.at("image_sha256").is_null() ? "" : " BIOS.ROM") +
                        words(m.at("options")) + ", seed " +
                        std::to_string(m.at("seed").get<uint64_t>());
    if (shard.at("count").get<unsigned>() > 1)
        suite += ", shard " + std::to_string(shard.at("index").get<unsigned>()) + "/" +
                 std::to_string(shard.at("count").get<unsigned>());
    const std::string classname = "kovcut." + m.at("board").at("name").get<std::string>();
    const std::string counts =
        attribute("tests", std::to_string(totals.at("cuts").get<size_t>())) +
        attribute("failures", std::to_string(totals.at("violations").get<unsigned>())) +
        attribute("errors", "0");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
                      attribute("name", "kovcut") + counts + ">\n  <testsuite" +
                      attribute("name", suite) + counts + attribute("skipped", "0") + ">\n";
    for (const nlohmann::json& cut : results.at("cuts")) {
        const std::string name = "cut " + std::to_string(cut.at("index").get<size_t>()) +
                                 " at cycle " + std::to_string(cut.at("cycle").get<uint64_t>()) +
                                 " (" + cut.at("phase").get<std::string>() + ", " +
                                 cut.at("kind").get<std::string>() + ")";
        xml += "    <testcase" + attribute("classname", classname) + attribute("name", name);
        if (!cut.at("violation").get<bool>()) {
            xml += "/>\n";
            continue;
        }
        const std::string detail = cut.at("detail");
        std::string text = detail;
        if (!cut.at("replay").is_null()) text += "\nreplay: " + cut.at("replay").get<std::string>();
        xml += ">\n      <failure" + attribute("type", "violation") + attribute("message", detail) +
               ">" + xml_escaped(text, false) + "</failure>\n    </testcase>\n";
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace kovcut
