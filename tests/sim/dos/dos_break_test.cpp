// Ctrl-C and Ctrl-Break as DOS meets them: where it looks for a break, what
// a break is, INT 23h and INT 1Bh, the vectors at the exit, and the keys a
// person presses during a run, which only the keyboard interrupt brings in.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sim/core/run_end.h"
#include "sim/dos/dos.h"
#include "support/flash_model_fixture.h"
#include "support/model_pc.h"

namespace {

using sim::FarPointer;
using sim::InterruptTable;
using sim_test::stop_of;

// A handler somewhere in the program's segment (0800h on the default board).
constexpr FarPointer program_handler{0x0800, 0x0345};

sim::DosConfig dos_config(std::string keys, bool break_on = false) {
    sim::DosConfig config;
    config.drive_folder = std::filesystem::temp_directory_path();
    config.keys = std::move(keys);
    config.break_on = break_on;
    return config;
}

// DOS's break check at the start of a call: with BREAK off only the console
// calls look, with BREAK on every call, and 06h and 07h never do; a break
// is a Ctrl-C at the head of the buffer, never one further back.
TEST(DosBreak, SensedOnTheCallsDosChecksAndOnlyAtTheBuffersHead) {
    struct Case {
        const char* keys;
        uint8_t function;
        bool break_on;
        bool sensed;
    };
    const Case cases[] = {
        {"\x03x", 0x02, false, true},  {"\x03x", 0x09, false, true},  {"\x03x", 0x08, false, true},
        {"\x03x", 0x01, false, true},  {"\x03x", 0x0A, false, true},  {"\x03x", 0x0C, false, true},
        {"\x03x", 0x06, false, false}, {"\x03x", 0x07, false, false}, {"\x03x", 0x06, true, false},
        {"\x03x", 0x07, true, false},  {"\x03x", 0x3F, false, false}, {"\x03x", 0x40, false, false},
        {"\x03x", 0x30, false, false}, {"\x03x", 0x3F, true, true},   {"\x03x", 0x40, true, true},
        {"\x03x", 0x4A, true, true},   {"x\x03", 0x02, false, false}, {"x\x03", 0x3F, true, false},
        {"", 0x09, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "keys " << testing::PrintToString(std::string(c.keys)) << " AH=" << std::hex
                     << unsigned{c.function} << (c.break_on ? " BREAK ON" : " BREAK OFF"));
        sim::Dos dos(dos_config(c.keys, c.break_on));
        const std::string keys = c.keys;
        const auto stop = stop_of([&] { dos.break_check(c.function); });
        if (!c.sensed) {
            EXPECT_FALSE(stop);
            EXPECT_EQ(dos.console_bytes(), "");
            EXPECT_EQ(dos.keys_left(), keys.size());
            continue;
        }
        // The command interpreter's handler ends the program at once.
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->end, sim::RunEnd::exit);
        EXPECT_EQ(stop->message, "the program was ended by Ctrl-C");
        EXPECT_EQ(dos.return_code(), 0);
        EXPECT_EQ(dos.console_bytes(), "^C\r\n");
        EXPECT_EQ(dos.keys_left(), keys.size() - 1) << "the Ctrl-C is taken";
    }
}

TEST(DosBreak, ProgramsInt23HandlerRunsAndTheCallGoesOn) {
    sim::Dos dos(dos_config("\x03\x03y"));
    dos.set_vector(InterruptTable::ctrl_c, program_handler);
    // Each break is sensed once: DOS took the Ctrl-C, and the call started
    // again finds the next one.
    EXPECT_EQ(dos.break_check(0x02), program_handler);
    EXPECT_EQ(dos.break_check(0x02), program_handler);
    EXPECT_FALSE(dos.break_check(0x02));
    EXPECT_EQ(dos.console_bytes(), "^C\r\n^C\r\n");
    EXPECT_FALSE(dos.return_code());
    EXPECT_EQ(dos.read_key().key, 'y');
}

TEST(DosBreak, CtrlBreakEmptiesTheBufferAndDosInt1BSetsTheFlag) {
    sim::DosConfig config = dos_config("ab");
    config.pressed_keys = {sim::TypedKey{100, 0, true, 0}};
    sim::Dos dos(config);
    EXPECT_FALSE(dos.keyboard_interrupts(99));
    EXPECT_FALSE(dos.break_check(0x02));
    EXPECT_FALSE(dos.keyboard_interrupts(100)) << "DOS's own INT 1Bh handler";
    // With BREAK off the flag waits for a console call.
    EXPECT_FALSE(dos.break_check(0x3F));
    const auto stop = stop_of([&] { dos.break_check(0x09); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::exit);
    EXPECT_EQ(stop->message, "the program was ended by Ctrl-Break");
    EXPECT_EQ(dos.console_bytes(), "^C\r\n");
    EXPECT_EQ(dos.keys_left(), 2u) << "the buffer's 0000h word";
}

TEST(DosBreak, ProgramsInt1BHandlerKeepsCtrlBreakFromSettingTheFlag) {
    sim::DosConfig config = dos_config("ab");
    config.pressed_keys = {sim::TypedKey{0, 0, true, 0}};
    sim::Dos dos(config);
    dos.set_vector(InterruptTable::ctrl_break, program_handler);
    EXPECT_EQ(dos.keyboard_interrupts(0), program_handler);
    EXPECT_FALSE(dos.break_check(0x02));
    // The BIOS emptied the buffer all the same and left its 0000h there.
    EXPECT_EQ(dos.read_key().key, 0);
    EXPECT_EQ(dos.read_key().key, 0);
    EXPECT_EQ(dos.keys_left(), 0u);
}

// AH=08h with the buffer empty waits for the next key, however far off; a
// Ctrl-C pressed meanwhile is a break; with no key left the run stops.
TEST(DosBreak, KeyInputWaitsForTheNextKeyPressed) {
    sim::DosConfig config = dos_config("");
    config.pressed_keys = {sim::TypedKey{1'000'000'000, 0, false, 'y'},
                           sim::TypedKey{2'000'000'000, 0, false, 0x03}};
    sim::Dos dos(config);
    EXPECT_EQ(dos.read_key().key, 'y');
    const auto ctrl_c = stop_of([&] { dos.read_key(); });
    ASSERT_TRUE(ctrl_c);
    EXPECT_EQ(ctrl_c->end, sim::RunEnd::exit);
    EXPECT_EQ(dos.console_bytes(), "^C\r\n");

    sim::Dos empty(dos_config(""));
    const auto none = stop_of([&] { empty.read_key(); });
    ASSERT_TRUE(none);
    EXPECT_EQ(none->end, sim::RunEnd::no_key);
}

// A person at the host's keyboard: asked only once no key is left to press,
// one key per ask, taken as a key pressed then (a Ctrl-C is a break); when
// the person brings none, the run stops as with no key wait.
TEST(DosBreak, KeyWaitBringsAKeyOnlyWhenNoneIsLeft) {
    sim::DosConfig config = dos_config("a");
    config.pressed_keys = {sim::TypedKey{5, 0, false, 'b'}};
    sim::Dos dos(config);
    std::string brought = "\rz\x03";
    unsigned asked = 0;
    dos.set_key_wait([&]() -> std::optional<sim::TypedKey> {
        ++asked;
        if (brought.empty()) return std::nullopt;
        sim::TypedKey key;
        key.character = static_cast<uint8_t>(brought.front());
        brought.erase(0, 1);
        return key;
    });
    EXPECT_EQ(dos.read_key().key, 'a');
    EXPECT_EQ(dos.read_key().key, 'b');
    EXPECT_EQ(asked, 0u) << "the keys given come first";
    EXPECT_EQ(dos.read_key().key, '\r');
    EXPECT_EQ(dos.read_key().key, 'z');
    EXPECT_EQ(asked, 2u);
    const auto ctrl_c = stop_of([&] { dos.read_key(); });
    ASSERT_TRUE(ctrl_c);
    EXPECT_EQ(ctrl_c->end, sim::RunEnd::exit);
    EXPECT_EQ(dos.console_bytes(), "^C\r\n");

    sim::Dos alone(dos_config(""));
    alone.set_key_wait([] { return std::optional<sim::TypedKey>{}; });
    const auto none = stop_of([&] { alone.read_key(); });
    ASSERT_TRUE(none);
    EXPECT_EQ(none->end, sim::RunEnd::no_key);
}

// The vectors live in the interrupt table in low memory: a program's store
// there counts as much as AH=25h. At the exit DOS takes INT 23h back from
// the PSP; INT 1Bh it leaves pointing into the program's memory.
TEST(DosBreak, ExitPutsInt23BackFromThePspButNotInt1B) {
    auto pc = sim_test::make_pc();
    sim::Dos& dos = pc->dos();
    EXPECT_EQ(dos.vector(InterruptTable::ctrl_c), InterruptTable::interpreter_ctrl_c);
    EXPECT_EQ(dos.vector(InterruptTable::ctrl_break), InterruptTable::dos_ctrl_break_handler);
    EXPECT_TRUE(pc->end_state().vectors_into_program.empty());

    const uint8_t stored[] = {0x45, 0x03, 0x00, 0x08};  // 0800:0345, offset first
    for (uint32_t i = 0; i < 4; ++i) pc->far_write8(0, static_cast<uint16_t>(0x8C + i), stored[i]);
    EXPECT_EQ(dos.vector(InterruptTable::ctrl_c), program_handler);
    dos.set_vector(InterruptTable::ctrl_break, program_handler);
    EXPECT_EQ(pc->end_state().vectors_into_program, (std::vector<uint8_t>{0x1B, 0x23}));

    dos.terminate(0);
    EXPECT_EQ(dos.vector(InterruptTable::ctrl_c), InterruptTable::interpreter_ctrl_c);
    EXPECT_EQ(dos.vector(InterruptTable::ctrl_break), program_handler);
    EXPECT_EQ(pc->end_state().vectors_into_program, std::vector<uint8_t>{0x1B});
}

// A key pressed while interrupts are disabled stays in the keyboard until
// they are enabled; one pressed while they were enabled is in the buffer,
// where DOS finds it whatever the flag says now.
TEST(DosBreak, KeysPressedWithInterruptsDisabledWaitForThemToBeEnabled) {
    auto pc = sim_test::make_pc();
    sim::Dos& dos = pc->dos();
    const uint64_t now = pc->bus_cycles();
    dos.press(sim::TypedKey{now + 2, 0, false, 0x03});
    pc->set_interrupts_enabled(false);
    for (int i = 0; i < 4; ++i) pc->io_read(0x80, 1);
    EXPECT_FALSE(pc->keyboard_interrupts());
    EXPECT_FALSE(dos.break_check(0x02));
    pc->set_interrupts_enabled(true);
    EXPECT_FALSE(pc->keyboard_interrupts());
    pc->set_interrupts_enabled(false);
    const auto stop = stop_of([&] { dos.break_check(0x02); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::exit);
}

// A key pressed on seeing the screen: once the program has written that
// many console bytes.
TEST(DosBreak, AKeyPressedAfterConsoleOutput) {
    auto pc = sim_test::make_pc();
    sim::Dos& dos = pc->dos();
    dos.press(sim::TypedKey{0, 3, false, 'k'});
    dos.print_string("ab$");
    EXPECT_FALSE(pc->keyboard_interrupts());
    EXPECT_EQ(dos.keys_left(), 1u);
    dos.print_char('c');
    EXPECT_FALSE(pc->keyboard_interrupts());
    EXPECT_EQ(dos.read_key().key, 'k');
    EXPECT_EQ(dos.keys_left(), 0u);
}

// What the command interpreter's handler does to a program that erases a
// flash part unit by unit and prints a mark between the units: a Ctrl-C
// pressed after the third erase ends it at the next mark, with three units
// erased and the rest still holding the old bytes.
TEST(DosBreak, TheDefaultHandlerEndsAnErasePassHalfWay) {
    sim_test::FlashModelFixture bench("SST39SF020");
    sim::Pc& pc = *bench.pc;
    sim::Dos& dos = pc.dos();
    constexpr uint32_t unit = 0x1000;
    constexpr unsigned units = 8;
    constexpr unsigned pressed_after = 3;
    auto erase_unit = [&](uint32_t offset) {
        const auto& addressing = bench.part().model().addressing;
        bench.jedec(0x80);
        bench.write(addressing.unlock1, 0xAA);
        bench.write(addressing.unlock2, 0x55);
        bench.write(offset, 0x30);
        bench.wait_us(25'000);  // past the part's 4 KiB sector erase time
    };
    unsigned erased = 0;
    const auto stop = stop_of([&] {
        for (unsigned u = 0; u < units; ++u) {
            // A mark printed through DOS, as a program prints its progress.
            pc.keyboard_interrupts();
            dos.break_check(0x02);
            dos.print_char(0x10);
            erase_unit(u * unit);
            ++erased;
            if (erased == pressed_after) dos.press(sim::TypedKey{pc.bus_cycles(), 0, false, 0x03});
        }
    });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::exit);
    EXPECT_EQ(erased, pressed_after);
    EXPECT_EQ(dos.console_bytes(), "\x10\x10\x10^C\r\n");
    const std::vector<uint8_t>& flash = bench.array();
    for (uint32_t i = 0; i < units * unit; ++i) {
        const uint8_t expected = i < pressed_after * unit ? 0xFF : sim_test::pattern_byte(i);
        ASSERT_EQ(flash[i], expected) << "offset " << i;
    }
}

}  // namespace
