#include "terminal_keys.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace kovsim {

namespace {

// The terminal's settings before raw mode, for the signal handlers and
// atexit too: plain data, written before raw mode is set and read after.
termios saved_mode{};
int saved_fd = -1;
std::atomic<bool> raw{false};
bool exit_hook_set = false;

// A job moved to the background meanwhile would be stopped by SIGTTOU for
// setting its terminal; with the signal ignored the setting is made.
void set_terminal(const termios& mode) {
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &previous);
    tcsetattr(saved_fd, TCSANOW, &mode);
    sigaction(SIGTTOU, &previous, nullptr);
}

// The signals that end kovsim by default and would leave the terminal raw:
// the terminal is put back, then the signal does what it would have done.
constexpr int ending_signals[] = {SIGHUP, SIGQUIT, SIGABRT};
struct sigaction previous_actions[sizeof ending_signals / sizeof *ending_signals];

void restore_and_die(int signal_number) {
    restore_terminal_now();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void restore_terminal_now() {
    if (raw.exchange(false)) set_terminal(saved_mode);
}

std::optional<uint8_t> board_key(uint8_t terminal_byte) {
    if (terminal_byte == plug_key) return std::nullopt;
    if (terminal_byte == 0x7F) return uint8_t{0x08};
    return terminal_byte;
}

HostTerminal host_terminal() {
    HostTerminal host;
    host.stdin_terminal = isatty(STDIN_FILENO) == 1;
    host.stdout_terminal = isatty(STDOUT_FILENO) == 1;
    host.foreground = host.stdin_terminal && tcgetpgrp(STDIN_FILENO) == getpgrp();
    return host;
}

bool terminal_keyboard_wanted(const HostTerminal& host, bool keys_given, bool keys_at_given) {
    return host.stdin_terminal && host.stdout_terminal && host.foreground && !keys_given &&
           !keys_at_given;
}

TerminalKeys::TerminalKeys(int fd) : fd_(fd) {
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) return;
    saved_mode = mode;
    saved_fd = fd;
    if (!exit_hook_set) {
        std::atexit(restore_terminal_now);
        exit_hook_set = true;
    }
    for (size_t i = 0; i < sizeof ending_signals / sizeof *ending_signals; ++i) {
        struct sigaction action {};
        action.sa_handler = restore_and_die;
        sigemptyset(&action.sa_mask);
        sigaction(ending_signals[i], &action, &previous_actions[i]);
    }
    // Keys one at a time, unechoed, with no line editing, no signals from
    // Ctrl-C, Ctrl-\ or Ctrl-Z, no flow control, and Enter as CR.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    raw = true;
    set_terminal(mode);
}

TerminalKeys::~TerminalKeys() {
    restore_terminal_now();
    for (size_t i = 0; i < sizeof ending_signals / sizeof *ending_signals; ++i)
        if (saved_fd == fd_) sigaction(ending_signals[i], &previous_actions[i], nullptr);
}

TerminalKeys::Typed TerminalKeys::read(int timeout_ms) {
    Typed typed;
    pollfd wait{fd_, POLLIN, 0};
    const int ready = ::poll(&wait, 1, timeout_ms);
    if (ready <= 0) return typed;  // nothing yet, or a signal came
    if ((wait.revents & POLLIN) == 0) {
        typed.closed = (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        return typed;
    }
    uint8_t bytes[64];
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    if (count < 0) {
        typed.closed = errno != EINTR && errno != EAGAIN;
        return typed;
    }
    if (count == 0) typed.closed = true;
    for (ssize_t i = 0; i < count; ++i) {
        const std::optional<uint8_t> key = board_key(bytes[i]);
        if (!key) {
            typed.plug = true;
            break;
        }
        typed.keys.push_back(*key);
    }
    return typed;
}

}  // namespace kovsim
