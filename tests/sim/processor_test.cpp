// The processor: the descriptor load for flat data access, halt, and the
// machine status word.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "support/model_pc.h"

using sim_test::make_pc;
using sim_test::stop_of;

namespace {

// The program's data with a four-entry descriptor table at offset 0x40:
// null, the pseudo-descriptor entry, 64 KiB data, 4 GiB data.
struct ProgramData {
    std::array<uint8_t, 0x100> bytes{};
    static constexpr uint16_t segment_offset = 0x1000;
    static constexpr uint16_t table = 0x40;

    ProgramData() {
        // In each entry, bytes 0 and 1 hold the low limit, 2 to 4 the base, 5 the access byte and
        // 6 the granularity flag with the top limit bits. Access byte 0x93 means present,
        // privilege 0, writable data.
        const uint8_t entries[4][8] = {
            {0, 0, 0, 0, 0, 0, 0, 0},
            {0x1F, 0x00, 0, 0, 0, 0x93, 0x00, 0x00},  // limit: the four entries exactly
            {0xFF, 0xFF, 0, 0, 0, 0x93, 0x00, 0x00},
            {0xFF, 0xFF, 0, 0, 0, 0x93, 0x8F, 0x00},
        };
        std::memcpy(&bytes[table], entries, sizeof entries);
    }
    uint8_t* entry(unsigned i) { return &bytes[table + 8 * i]; }
    // Entry 1 starts with the pseudo-descriptor: limit, 24-bit base.
    void set_base(uint32_t base) {
        entry(1)[2] = base & 0xFF;
        entry(1)[3] = (base >> 8) & 0xFF;
        entry(1)[4] = (base >> 16) & 0xFF;
    }
    // A view of the live bytes, so a change made through entry() or set_base() shows in it. Its
    // sixth byte is the access byte 0x93, which is not part of the 24-bit base.
    std::span<const uint8_t, 6> pseudo() { return std::span<const uint8_t, 6>(entry(1), 6); }
};

struct Prepared {
    std::unique_ptr<sim::Pc> pc;
    uint32_t table_base;
};

// Sets up a machine on which the load of selector 0x10 or 0x18 succeeds; the refusal cases then
// spoil one thing each.
Prepared prepare(ProgramData& data, bool memory_manager = false) {
    sim::Board board = sim::default_board();
    board.memory_manager = memory_manager;
    Prepared p{make_pc(board), 0};
    p.pc->map_program_data(ProgramData::segment_offset, data.bytes);
    // The linear address is known only once the data is mapped, so the base is written into the
    // pseudo-descriptor after that.
    p.table_base = p.pc->program_data_base() + ProgramData::table;
    data.set_base(p.table_base);
    // The state the switch needs: interrupts off, NMI masked.
    p.pc->set_interrupts_enabled(false);
    // Bit 7 masks NMI; the rest of 0x8D selects CMOS register 0x0D.
    p.pc->io_write(0x70, 0x8D, 1);
    return p;
}

TEST(DescriptorLoad, SetsDsAndEsLimitsFromTheSelectedDescriptor) {
    struct Case {
        uint16_t selector;
        uint32_t limit;
    };
    // A selector's index starts at bit 3, so 0x18 is entry 3 and 0x10 entry 2. Entry 3 has the
    // granularity bit set: its limit 0xFFFFF counts 4 KiB pages and becomes 0xFFFFFFFF. Entry 2
    // stays at 0xFFFF bytes.
    const Case cases[] = {{0x18, 0xFFFFFFFF}, {0x10, 0x0000FFFF}};
    for (const Case& c : cases) {
        ProgramData data;
        Prepared p = prepare(data);
        auto stop = stop_of([&] { p.pc->load_data_segment_limits(data.pseudo(), c.selector); });
        ASSERT_FALSE(stop) << stop->message;
        EXPECT_EQ(p.pc->cpu().ds_limit, c.limit);
        EXPECT_EQ(p.pc->cpu().es_limit, c.limit);
        EXPECT_EQ(p.pc->end_state().flat_limits, c.limit == 0xFFFFFFFF);
    }
}

TEST(DescriptorLoad, ThenFlatAccessReachesTheFlash) {
    ProgramData data;
    Prepared p = prepare(data);
    p.pc->load_data_segment_limits(data.pseudo(), 0x18);
    sim_test::wait_kbc_ready(*p.pc);
    // The limits alone do not reach the flash: A20 must be open too. Command 0xD1 announces a byte
    // for the keyboard controller's output port, and 0xDF has bit 1, the A20 gate, set. Each wait
    // lets the controller take the previous byte; the last one lets the gate open before the read.
    p.pc->io_write(0x64, 0xD1, 1);
    sim_test::wait_kbc_ready(*p.pc);
    p.pc->io_write(0x60, 0xDF, 1);
    sim_test::wait_kbc_ready(*p.pc);
    EXPECT_EQ(p.pc->flat_read8(0xFFFFFFF0), 0xEA);
    EXPECT_EQ(p.pc->flat_read8(0x000FF479), '2');
}

TEST(DescriptorLoad, RefusesWhatTheHardwareWouldNotSurvive) {
    struct Case {
        const char* what;
        std::function<void(ProgramData&, Prepared&)> spoil;
        uint16_t selector;
        const char* message_part;
    };
    // The selectors differ from 0x18 in their low bits: 0x1C sets the local table bit, 0x1B asks
    // for privilege 3 on a descriptor of privilege 0. Limit 0x17 ends the table after three
    // entries, so entry 3 lies outside. Access byte 0x82 is a system descriptor, 0x13 lacks the
    // present bit, and 0x99 is code that cannot be read.
    const Case cases[] = {
        {"interrupts enabled",
         [](ProgramData&, Prepared& p) { p.pc->set_interrupts_enabled(true); }, 0x18,
         "interrupts enabled"},
        {"NMI unmasked", [](ProgramData&, Prepared& p) { p.pc->io_write(0x70, 0x0D, 1); }, 0x18,
         "NMI"},
        {"selector past the table limit", [](ProgramData& d, Prepared&) { d.entry(1)[0] = 0x17; },
         0x18, "table limit"},
        {"table base outside the program's data",
         [](ProgramData& d, Prepared&) { d.set_base(0x000400); }, 0x18,
         "not in the program's data"},
        {"base without the segment (offset only)",
         [](ProgramData& d, Prepared&) {
             // This gives 0x1040, an offset within the segment where the load needs a linear
             // address.
             d.set_base(ProgramData::segment_offset + ProgramData::table);
         },
         0x18, "not in the program's data"},
        {"table running one byte past the program's data",
         [](ProgramData& d, Prepared& p) {
             // The table then starts at offset 0xE1 of the data and its 0x20 bytes end at 0x100,
             // one past the last valid offset 0xFF.
             d.set_base(p.table_base - ProgramData::table + sizeof d.bytes - 0x1F);
         },
         0x18, "not in the program's data"},
        {"null selector", [](ProgramData&, Prepared&) {}, 0x00, "null selector"},
        {"system descriptor", [](ProgramData& d, Prepared&) { d.entry(3)[5] = 0x82; }, 0x18,
         "cannot be loaded"},
        {"not present", [](ProgramData& d, Prepared&) { d.entry(3)[5] = 0x13; }, 0x18,
         "cannot be loaded"},
        {"execute-only code", [](ProgramData& d, Prepared&) { d.entry(3)[5] = 0x99; }, 0x18,
         "cannot be loaded"},
        {"local table selector", [](ProgramData&, Prepared&) {}, 0x1C, "local table"},
        {"requested privilege below the descriptor's", [](ProgramData&, Prepared&) {}, 0x1B,
         "cannot be loaded"},
    };
    for (const Case& c : cases) {
        ProgramData data;
        Prepared p = prepare(data);
        c.spoil(data, p);
        auto stop = stop_of([&] { p.pc->load_data_segment_limits(data.pseudo(), c.selector); });
        ASSERT_TRUE(stop) << c.what;
        EXPECT_EQ(stop->end, sim::RunEnd::fault) << c.what;
        EXPECT_NE(stop->message.find(c.message_part), std::string::npos)
            << c.what << ": " << stop->message;
        // A refused load must leave the 64 KiB limit as it was.
        EXPECT_EQ(p.pc->cpu().ds_limit, 0xFFFFu) << c.what;
    }
}

TEST(DescriptorLoad, UnderAMemoryManagerFaultsAndMswShowsIt) {
    ProgramData data;
    Prepared p = prepare(data, true);
    // Bit 0 of the machine status word is protection enable, which reads 1 in virtual-8086 mode.
    EXPECT_EQ(p.pc->read_msw() & 1, 1);
    auto stop = stop_of([&] { p.pc->load_data_segment_limits(data.pseudo(), 0x18); });
    ASSERT_TRUE(stop);
    EXPECT_NE(stop->message.find("virtual-8086"), std::string::npos);
    EXPECT_EQ(make_pc()->read_msw() & 1, 0);
}

TEST(Halt, WithInterruptsEnabledTheNextTimerTickResumes) {
    auto pc = make_pc();
    pc->spend(1'000'000);
    pc->halt();
    // The halt lasts until the next tick on the timer's own grid, so the 1 ms already spent is not
    // added. A second halt waits one full period more.
    EXPECT_EQ(pc->clock().now_ns(), 54'925'493u);
    pc->halt();
    EXPECT_EQ(pc->clock().now_ns(), 2 * 54'925'493u);
}

TEST(Halt, WithInterruptsDisabledEndsTheRunAsAFault) {
    auto pc = make_pc();
    // With interrupts off no timer tick can end the halt, so the run must stop instead of hanging.
    pc->set_interrupts_enabled(false);
    auto stop = stop_of([&] { pc->halt(); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::fault);
    EXPECT_NE(stop->message.find("interrupts disabled"), std::string::npos);
}

}  // namespace
