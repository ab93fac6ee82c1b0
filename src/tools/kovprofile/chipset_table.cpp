/*
 * Holds a constant table of chipset rows and the search that turns a name into one of them. The
 * wanted name and the names in the table go through the same normalising step, so that only their
 * words are compared, and the first row that matches wins. The result points into the table
 * itself, so it stays valid for the whole run and nobody has to free it. A field that a row leaves
 * out keeps its default from the struct, and readers have to expect null there.
 */
#include "chipset_table.h"

#include <cctype>
#include <string>

namespace kovprofile {

// VIA's and Intel's bridges have their write enable off until the utility
// sets it; the VIA 686's ROM decode beyond the top 64 KiB and the ICH's
// firmware-hub decode are as the firmware leaves them after start.
const ChipsetRow chipset_rows[] = {
    {.key = "via686",
     .printed = "VIA 686A/B Chipset",
     .bridge = "VIA VT82C686A/B (1106:0686)",
     .host_vendor = 0x1106,
     .host_device = 0x0691,
     .device = 7,
     .vendor = 0x1106,
     .device_id = 0x0686,
     .revision = 0x40,
     .model = "via_686",
     .registers = R"({ "40" = 0x00, "43" = 0x00 })"},
    {.key = "via8233",
     .printed = "VIA VT8233 Chipset",
     .bridge = "VIA VT8233 (1106:3074)",
     .host_vendor = 0x1106,
     .host_device = 0x3099,
     .device = 17,
     .vendor = 0x1106,
     .device_id = 0x3074,
     .model = "via_8233",
     .registers = R"({ "40" = 0x00, "41" = 0x00, "43" = 0x00 })"},
    {.key = "via8233c",
     .printed = "VIA VT8233C Chipset",
     .bridge = "VIA VT8233C (1106:3109)",
     .host_vendor = 0x1106,
     .host_device = 0x3099,
     .device = 17,
     .vendor = 0x1106,
     .device_id = 0x3109,
     .model = "via_8233",
     .registers = R"({ "40" = 0x00, "41" = 0x00, "43" = 0x00 })"},
    {.key = "via8235",
     .printed = "VIA VT8235 Chipset",
     .bridge = "VIA VT8235 (1106:3177)",
     .host_vendor = 0x1106,
     .host_device = 0x3189,
     .device = 17,
     .vendor = 0x1106,
     .device_id = 0x3177,
     .model = "via_8233",
     .registers = R"({ "40" = 0x00, "41" = 0x00, "43" = 0x00 })"},
    {.key = "via8237",
     .printed = "VIA VT8237 Chipset",
     .bridge = "VIA VT8237 (1106:3227)",
     .host_vendor = 0x1106,
     .host_device = 0x3189,
     .device = 17,
     .vendor = 0x1106,
     .device_id = 0x3227,
     .model = "via_8233",
     .registers = R"({ "40" = 0x00, "41" = 0x00, "43" = 0x00, "59" = 0x00 })"},
    // XBCS (4Eh) at its power-on value 03h, IORT (4Ch) at 4Dh.
    {.key = "piix4",
     .printed = "Intel PIIX4 Chipset",
     .bridge = "Intel PIIX4 (8086:7110)",
     .host_vendor = 0x8086,
     .host_device = 0x7190,
     .device = 7,
     .vendor = 0x8086,
     .device_id = 0x7110,
     .revision = 0x02,
     .model = "piix4",
     .registers = R"({ "4C" = 0x4D, "4E" = 0x03, "4F" = 0x00 })"},
    {.key = "ich",
     .printed = "Intel FW82801AA Chipset",
     .bridge = "Intel ICH 82801AA (8086:2410)",
     .host_vendor = 0x8086,
     .host_device = 0x2500,
     .device = 31,
     .vendor = 0x8086,
     .device_id = 0x2410,
     .revision = 0x02,
     .model = "ich",
     .registers = R"({ "4E" = 0x00, "E3" = 0xFF })"},
    {.key = "ich2",
     .printed = "Intel ICH2 Chipset",
     .bridge = "Intel ICH2 (8086:2440)",
     .host_vendor = 0x8086,
     .host_device = 0x1130,
     .device = 31,
     .vendor = 0x8086,
     .device_id = 0x2440,
     .revision = 0x02,
     .model = "ich",
     .registers = R"({ "4E" = 0x00, "E3" = 0xFF })"},
    {.key = "ich3m",
     .printed = "Intel ICH3 Mobile",
     .bridge = "Intel ICH3-M (8086:248C)",
     .host_vendor = 0x8086,
     .host_device = 0x3575,
     .device = 31,
     .vendor = 0x8086,
     .device_id = 0x248C,
     .revision = 0x02,
     .model = "ich",
     .registers = R"({ "4E" = 0x00, "E3" = 0xFF })"},
    {.key = "ich3s",
     .printed = "Intel ICH3 Server",
     .bridge = "Intel ICH3-S (8086:2480)",
     .host_vendor = 0x8086,
     .host_device = 0x2540,
     .device = 31,
     .vendor = 0x8086,
     .device_id = 0x2480,
     .revision = 0x02,
     .model = "ich",
     .registers = R"({ "4E" = 0x00, "E3" = 0xFF })"},
    {.key = "ich4",
     .printed = "Intel ICH4",
     .bridge = "Intel ICH4 (8086:24C0)",
     .host_vendor = 0x8086,
     .host_device = 0x2560,
     .device = 31,
     .vendor = 0x8086,
     .device_id = 0x24C0,
     .revision = 0x02,
     .model = "ich",
     .registers = R"({ "4E" = 0x00, "E3" = 0xFF })"},
    {.key = "ich5",
     .printed = "Intel ICH5",
     .bridge = "Intel ICH5 (8086:24D0)",
     .host_vendor = 0x8086,
     .host_device = 0x2570,
     .device = 31,
     .vendor = 0x8086,
     .device_id = 0x24D0,
     .revision = 0x02,
     .model = "ich",
     .registers = R"({ "4E" = 0x00, "E3" = 0xFF })"},
    // Flash writes go through the Super I/O's flash interface too (24h bit 2).
    {.key = "sis",
     .printed = "SiS Chipset",
     .bridge = "SiS 1039:0008 with its Super I/O at 2Eh/2Fh",
     .host_vendor = 0x1039,
     .host_device = 0x0630,
     .device = 1,
     .vendor = 0x1039,
     .device_id = 0x0008,
     .model = "sis",
     .registers = R"({ "40" = 0x00, "45" = 0x80 })",
     .sections = "[chipset.super_io]\nregisters = { \"24\" = 0x00 }\n"},
    {.key = "nvidia_mcp",
     .printed = "nVIDIA MCP Chipset",
     .bridge = "nVIDIA MCP (10DE:01B2)",
     .host_vendor = 0x10DE,
     .host_device = 0x01E0,
     .device = 1,
     .vendor = 0x10DE,
     .device_id = 0x01B2,
     .model = "nvidia_mcp",
     .registers = R"({ "45" = 0x00 })",
     .extra = "write_enable = { register = 0x45, mask = 0x01 }"},
    {.key = "st_client",
     .printed = "ST Client Chipset",
     .bridge = "ST Client (100E:55CC) with its registers at 22h/23h",
     .host_vendor = 0x8086,
     .host_device = 0x1237,
     .device = 18,
     .vendor = 0x100E,
     .device_id = 0x55CC,
     .model = "st_client",
     .sections = "[chipset.port22]\nregisters = { \"51\" = 0x08 }\n"
                 "write_protect = { index = 0x51, mask = 0x08 }\n"},
    // An ISA bridge the utility does not take: the Intel PIIX3.
    {.key = "unknown",
     .printed = "Unknow Chipset",
     .bridge = "an ISA bridge the utility does not support (an Intel PIIX3, 8086:7000, stands in)",
     .host_vendor = 0x8086,
     .host_device = 0x1237,
     .device = 7,
     .vendor = 0x8086,
     .device_id = 0x7000},
    {.key = "none",
     .bridge = "no ISA bridge on bus 0",
     .host_vendor = 0x8086,
     .host_device = 0x1237},
    {.key = nullptr},
};

namespace {

// Upper-case words of letters and digits, a last word "CHIPSET" left out.
std::string normal(std::string_view name) {
    // "out" gathers the finished words and "word" the one being read: "VIA VT8233 Chipset" becomes
    // "VIA VT8233 CHIPSET" and, with its tail cut, "VIA VT8233".
    std::string out, word;
    // The early return for an empty word makes a run of separators count as one, so the result has
    // no leading, trailing or double blanks.
    auto flush = [&] {
        if (word.empty()) return;
        out += (out.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : name) {
        // The slash counts as part of a word, which keeps "686A/B" whole, while other punctuation
        // splits: "nvidia_mcp" and "nVIDIA MCP Chipset" both end as "NVIDIA MCP". The casts are
        // needed because the cctype functions are undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '/')
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else
            flush();
    }
    // The last word has no separator after it, so it is still waiting in "word" here.
    flush();
    // The leading blank makes sure that only a whole last word is cut. A name that is just
    // "Chipset" has no blank before it and stays as it is.
    constexpr std::string_view tail = " CHIPSET";
    if (out.size() > tail.size() && out.ends_with(tail)) out.resize(out.size() - tail.size());
    return out;
}

}  // namespace

const ChipsetRow* find_chipset(std::string_view name) {
    // An empty name normalises to an empty string, which no row's key or printed name does, so it
    // finds nothing.
    const std::string wanted = normal(name);
    // A null key ends the walk, so a row added after that last one would not be found.
    for (const ChipsetRow* row = chipset_rows; row->key; ++row) {
        // The whole normalised name has to match: "ich4" and "intel ich4 chipset" find the same
        // row, but "ICH3" finds none, since its two rows are "ich3m" and "ich3s". The test of
        // printed comes first because a string_view must not be made from a null pointer, and the
        // "none" row has no printed name.
        if (wanted == normal(row->key) || (row->printed && wanted == normal(row->printed)))
            return row;
    }
    // This is not the same as finding the "none" row, which is a real row for a board with no
    // bridge.
    return nullptr;
}

}  // namespace kovprofile
