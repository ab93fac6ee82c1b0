// The host's keyboard as the board's: when kovsim runs in the foreground of
// a terminal (its input and its output) and no scripted keys are given, what
// a person types there goes to the simulated keyboard, and the program's key
// request waits for it.
// The terminal is put in raw input mode for the run (keys arrive one by one,
// unechoed, and Ctrl-C is a key like any other, as on the board's keyboard);
// its output processing is left alone. One key of the host's is kept back
// from the board: the plug key, which cuts the board's power.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kovsim {

// Ctrl-\ (1Ch), the terminal's quit key when it is not raw.
inline constexpr uint8_t plug_key = 0x1C;
inline constexpr const char* plug_key_name = "Ctrl-\\";

// What one byte from the terminal is on the board's keyboard: the character
// a PC's BIOS gives for the same key (Backspace as 08h, where a terminal
// sends DEL), or nothing for the plug key.
std::optional<uint8_t> board_key(uint8_t terminal_byte);

// Where kovsim stands: whether its standard input and output are terminals,
// and whether it is in the foreground of its input's terminal (a job sent to
// the background, or run by a test driver that reads its output, is not
// typed at).
struct HostTerminal {
    bool stdin_terminal = false;
    bool stdout_terminal = false;
    bool foreground = false;
};
HostTerminal host_terminal();

// Whether the host's keyboard stands in for the board's: a person at the
// terminal, typing into it and watching the screen there, and neither
// --keys nor --key-at given.
bool terminal_keyboard_wanted(const HostTerminal& host, bool keys_given, bool keys_at_given);

class TerminalKeys {
  public:
    // Puts the terminal on `fd` in raw input mode. It is put back when this
    // ends, at exit, and before kovsim dies of a second SIGINT or SIGTERM or
    // of any other signal that ends it.
    explicit TerminalKeys(int fd);
    ~TerminalKeys();
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    // What the terminal sent, as board keys, up to the plug key.
    struct Typed {
        std::vector<uint8_t> keys;
        bool plug = false;    // the plug key came (nothing after it is taken)
        bool closed = false;  // the terminal hung up: nothing more will come
    };
    // Waits at most `timeout_ms` (0: not at all) for the first byte. A
    // signal ends the wait early with nothing typed.
    Typed read(int timeout_ms);

  private:
    int fd_;
};

// Puts the terminal back as it was before raw mode, if it is raw; safe in a
// signal handler.
void restore_terminal_now();

}  // namespace kovsim
