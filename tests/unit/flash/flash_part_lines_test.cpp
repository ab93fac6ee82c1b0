// The flash part line and the identification trace, printed on the
// simulated PC's console.
#include <gtest/gtest.h>

#include <string>

#include "kovrom/flash/flash_part_lines.h"
#include "kovrom/run/option_flags.h"
#include "support/bound_machine.h"

namespace kovrom_test {
namespace {

TEST(ConsoleOutput, UnknownFlashPartsAreNamedByTheClosingRow) {
    BoundMachine machine;
    for (uint16_t id : {uint16_t{0xFFFF}, uint16_t{0x1234}}) {
        kovrom::print_flash_part_vendor(id);
        EXPECT_EQ(machine.take_console(), "\n\rFlash Part Vendor : Unknow Flash     ")
            << std::hex << id;
    }
}

// The word holds the device code high and the manufacturer code low; the
// first row that carries it names the part, blanks included.
TEST(ConsoleOutput, FlashPartLineNamesTheRowWithTheWord) {
    const struct {
        uint16_t id;
        const char* name;
    } cases[] = {
        {0xB001, "AMD 29F002T      "},  // first row
        {0x01B0, "Unknow Flash     "},  // the same codes the other way round
        {0x8240, "SYNCMOS 29C51002T"},  // a name that fills the field
        {0xA401, "AMD 29F040B      "},
        {0x5ABF, "SST 49LF008      "},  // last row before the closing one
    };
    BoundMachine machine;
    for (const auto& c : cases) {
        kovrom::print_flash_part_vendor(c.id);
        EXPECT_EQ(machine.take_console(), std::string("\n\rFlash Part Vendor : ") + c.name)
            << std::hex << c.id;
    }
}

TEST(ConsoleOutput, ProbeTraceOnlyWithTheIdentifyOption) {
    using namespace kovrom;
    const struct {
        OptionFlags options;
        bool traced;
    } cases[] = {
        {default_option_flags, false},
        {static_cast<OptionFlags>(~option_identify), false},
        {option_identify, true},
        {default_option_flags | option_identify | option_save, true},
    };
    for (const auto& c : cases) {
        const ProbeTrace trace = probe_trace_for(c.options);
        EXPECT_EQ(trace != nullptr, c.traced) << std::hex << c.options;
    }
    BoundMachine machine;
    const ProbeTrace trace = probe_trace_for(option_identify);
    ASSERT_NE(trace, nullptr);
    trace(0x2AAA, 0xB6BF);
    trace(0x0000, 0xFFFF);
    EXPECT_EQ(machine.take_console(), "\r\n2AAA B6BF \r\n0000 FFFF ");
}
}  // namespace
}  // namespace kovrom_test
