// The host's terminal as the board's keyboard: when it stands in for it, and
// what each byte it sends is on the board.
#include <gtest/gtest.h>

#include <optional>

#include "terminal_keys.h"

namespace {

TEST(TerminalKeys, APersonInTheForegroundOfATerminalWithNoScriptedKeys) {
    struct Case {
        bool stdin_terminal, stdout_terminal, foreground, keys, keys_at;
        bool wanted;
    };
    const Case cases[] = {
        {true, true, true, false, false, true},
        {true, true, true, true, false, false},     // --keys, even empty
        {true, true, true, false, true, false},     // --key-at
        {false, true, false, false, false, false},  // a pipe or a file in
        {true, false, true, false, false, false},   // output read by a program
        {true, true, false, false, false, false},   // a background job
    };
    for (const Case& c : cases) {
        kovsim::HostTerminal host;
        host.stdin_terminal = c.stdin_terminal;
        host.stdout_terminal = c.stdout_terminal;
        host.foreground = c.foreground;
        EXPECT_EQ(kovsim::terminal_keyboard_wanted(host, c.keys, c.keys_at), c.wanted)
            << c.stdin_terminal << c.stdout_terminal << c.foreground << c.keys << c.keys_at;
    }
}

TEST(TerminalKeys, BytesAreTheKeysAPcGivesSaveThePlugKey) {
    struct Case {
        uint8_t sent;
        std::optional<uint8_t> key;
    };
    const Case cases[] = {
        {'\r', '\r'},         {0x1B, 0x1B}, {0x03, 0x03},
        {'y', 'y'},           {0x7F, 0x08},  // Backspace: the terminal's DEL is the PC's BS
        {0x1C, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(kovsim::board_key(c.sent), c.key) << int{c.sent};
    EXPECT_EQ(kovsim::plug_key, 0x1C) << "Ctrl-\\ sends 1Ch";
}

}  // namespace
