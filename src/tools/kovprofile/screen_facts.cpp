/*
 * Turns copied screen text into ScreenFacts, one line at a time. The text is split at CR and LF,
 * each line is trimmed and tried against the known labels, then as an ID trace pair, then against
 * two fixed messages, and the first match decides. Facts add up over several calls on the same
 * object, so a contradiction is also found between two texts. A ScreenError leaves in place what
 * earlier lines stored.
 */
#include "screen_facts.h"

#include <cctype>

namespace kovprofile {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool same_letters(char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
}

// The text after "LABEL :" (blanks around the colon optional), or nothing
// when the line is not that label's.
std::optional<std::string> value_after(std::string_view line, std::string_view label) {
    if (line.size() < label.size()) return std::nullopt;
    for (size_t i = 0; i < label.size(); ++i)
        if (!same_letters(line[i], label[i])) return std::nullopt;
    // The colon is what tells a label from other text that starts alike: "BootBlock Checksum is
    // bad." begins with the label "BootBlock" but has no colon after it, so it gets past that
    // branch to its own further down.
    std::string_view rest = trimmed(line.substr(label.size()));
    if (rest.empty() || rest.front() != ':') return std::nullopt;
    return std::string(trimmed(rest.substr(1)));
}

// Takes exactly four digits of either case, so the value fits 16 bits: "B6BF" gives 0xB6BF, while
// "6BF" and "0B6BF" give nothing.
std::optional<uint16_t> hex_word(std::string_view digits) {
    if (digits.size() != 4) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : std::toupper(c) - 'A' + 10);
    }
    return static_cast<uint16_t>(value);
}

// "2AAA B6BF": two words of four hexadecimal digits, blanks between.
std::optional<TraceLine> trace_line(std::string_view line) {
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const auto offset = hex_word(line.substr(0, blank));
    // The rest is trimmed at its ends only, so a third word on the line makes it longer than four
    // characters and the line is no trace line.
    const auto word = hex_word(trimmed(line.substr(blank)));
    if (!offset || !word) return std::nullopt;
    return TraceLine{*offset, *word, std::string(line)};
}

// "00004000H", perhaps followed by " ... Reserved": eight digits and an H.
uint32_t hex_size(const std::string& value, const std::string& line) {
    uint32_t size = 0;
    size_t i = 0;
    // The loop counts digits as it goes. More than eight would overflow the 32-bit size, but the
    // count check after the loop refuses them, so a wrapped value is never returned. "00004000H"
    // stops at i = 8 on the H with 0x4000; text after the H is ignored.
    for (; i < value.size() && std::isxdigit(static_cast<unsigned char>(value[i])); ++i) {
        const char c = value[i];
        size = size * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                     ? c - '0'
                                                     : std::toupper(c) - 'A' + 10);
    }
    if (i != 8 || i >= value.size() || !same_letters(value[i], 'H'))
        throw ScreenError("the line \"" + line +
                          "\" holds no size of eight hexadecimal digits "
                          "and an H");
    return size;
}

template <class T>
void set_once(std::optional<T>& slot, const T& value, const std::string& line, const char* what) {
    // The same value told twice is accepted, so a text may repeat a screen. The check comes before
    // the store, so the first value survives a contradiction.
    if (slot && *slot != value)
        throw ScreenError(std::string("two lines give the ") + what +
                          " differently (the second: \"" + line + "\")");
    slot = value;
}

void read_line(std::string_view raw, ScreenFacts& facts) {
    const std::string_view line = trimmed(raw);
    if (line.empty()) return;
    const std::string text(line);
    bool told = true;
    // The order matters little among the labels, but a label whose value is malformed throws from
    // hex_size rather than falling through to the later branches.
    if (auto v = value_after(line, "Chipset Vendor")) {
        set_once(facts.chipset, *v, text, "chipset");
    } else if (auto v = value_after(line, "Flash Part Vendor")) {
        set_once(facts.part_vendor, *v, text, "flash part");
    } else if (auto v = value_after(line, "Flash Part Name")) {
        // The console holds the label alone; a copy of the screen holds the name too.
        if (v->empty()) {
            // An empty name records that the line was seen, and must not replace a real name read
            // earlier.
            if (!facts.service_part_name) facts.service_part_name = "";
        } else {
            // A stored empty name is only a placeholder. Without the reset, set_once would take it
            // and the real name for a contradiction.
            if (facts.service_part_name && facts.service_part_name->empty())
                facts.service_part_name.reset();
            set_once(facts.service_part_name, *v, text, "part name");
        }
        facts.service_update = true;
    } else if (auto v = value_after(line, "BootBlock")) {
        set_once(facts.boot_block_size, hex_size(*v, text), text, "boot block size");
        facts.service_update = true;
    } else if (auto v = value_after(line, "NVRAM")) {
        set_once(facts.nvram_size, hex_size(*v, text), text, "NVRAM size");
        facts.service_update = true;
    } else if (auto v = value_after(line, "ROM Size")) {
        set_once(facts.rom_size, hex_size(*v, text), text, "ROM size");
    } else if (auto t = trace_line(line)) {
        // Trace lines are kept as they come, repeats included, since the same offset may be read
        // more than once.
        facts.trace.push_back(*t);
    } else if (line.find("There is no MAC code in BIOS file.") != std::string_view::npos) {
        facts.service_update = true;
    } else if (line.find("BootBlock Checksum is bad.") != std::string_view::npos) {
        facts.checksum_refused = true;
        facts.service_update = true;
    } else {
        told = false;
    }
    // Reached only when nothing threw, so a refused line is not listed.
    if (told) facts.lines_read.push_back(text);
}

}  // namespace

void read_screen_text(std::string_view text, ScreenFacts& facts) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The end of the text closes the last line, and testing it first keeps text[i] in range.
        // CR LF yields an empty line between the two characters, which read_line skips.
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            read_line(text.substr(start, i - start), facts);
            start = i + 1;
        }
    }
}

}  // namespace kovprofile
