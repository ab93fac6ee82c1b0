// Boards the chipset set-up must refuse: the run ends with its message, and
// no chipset register has been written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

unsigned count_lines_with(const std::vector<std::string>& trace, const std::string& text) {
    unsigned n = 0;
    for (const std::string& line : trace) n += line.find(text) != std::string::npos;
    return n;
}

bool writes_chipset_registers(const std::vector<std::string>& trace) {
    for (const char* port :
         {"W 0CFC", "W 0CFD", "W 0CFE", "W 0CFF", "W 0022", "W 0023", "W 002E", "W 002F"}) {
        if (count_lines_with(trace, port)) return true;
    }
    return false;
}

// Reads of the device ID word: 0CFEh with register 00h latched (the scan's
// class-word reads latch register 08h).
unsigned device_id_reads(const std::vector<std::string>& trace) {
    unsigned n = 0;
    bool register_00 = false;
    for (const std::string& line : trace) {
        if (const auto at = line.find("W 0CF8  "); at != std::string::npos) {
            register_00 = line.ends_with("00");
        } else if (line.find("R 0CFE") != std::string::npos) {
            n += register_00;
        }
    }
    return n;
}

const std::string error_prefix = "\n\r   - ERROR -    ";
const std::string vendor_label = "\n\rChipset Vendor : ";
const std::string unknown = "Unknow Chipset         ";

struct RefusalCase {
    const char* board;
    std::string console;       // the whole output of the /I run
    unsigned device_id_reads;  // one per catalogue row with the bridge's vendor ID
};

TEST(ChipsetRefusal, UnsupportedOrMissingBridgesChangeNothing) {
    const std::vector<RefusalCase> cases = {
        {"no_isa_bridge", error_prefix + "Chipset Initialize failed.....", 0},
        {"via_unknown_device", vendor_label + unknown + error_prefix + "Chipset not supported.....",
         5},
        {"piix3", vendor_label + unknown + error_prefix + "Chipset not supported.....", 7},
        // The supported VIA bridge behind the first ISA bridge is never looked at.
        {"two_isa_bridges", vendor_label + unknown + error_prefix + "Chipset not supported.....",
         7},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.board);
        kovrom_test::Scenario s;
        s.board = c.board;
        s.words = {"/I"};
        s.trace = true;
        const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);
        EXPECT_EQ(r.end, sim::RunEnd::exit);
        EXPECT_EQ(r.console, c.console);
        EXPECT_FALSE(writes_chipset_registers(r.trace));
        EXPECT_EQ(device_id_reads(r.trace), c.device_id_reads);
        EXPECT_EQ(r.report["rom_writes_enabled"], false);
    }
}

}  // namespace
