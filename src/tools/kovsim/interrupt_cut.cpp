/*
 * Notes the first SIGINT or SIGTERM in a lock-free flag that the run polls through signal_name;
 * the constructor puts the handler in and the destructor puts the earlier actions back.
 */
#include "interrupt_cut.h"

#include <signal.h>

#include <atomic>

#include "terminal_keys.h"

namespace kovsim {

namespace {

std::atomic<int> first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free flag");

constexpr int cut_signals[] = {SIGINT, SIGTERM};
struct sigaction previous_actions[2];

void on_signal(int signal_number) {
    int none = 0;
    // The exchange works only while the flag is 0, so the first number stays: SIGINT followed by
    // SIGTERM still reads as SIGINT.
    if (first_signal.compare_exchange_strong(none, signal_number)) return;
    // The second: no more waiting for the machine.
    restore_terminal_now();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

InterruptCut::InterruptCut() {
    // Cleared before the handlers go in: a note left from an earlier object would make the first
    // signal count as the second.
    first_signal = 0;
    for (int i = 0; i < 2; ++i) {
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a wait for a key on the terminal ends at the signal.
        action.sa_flags = 0;
        sigaction(cut_signals[i], &action, &previous_actions[i]);
    }
}

InterruptCut::~InterruptCut() {
    for (int i = 0; i < 2; ++i) sigaction(cut_signals[i], &previous_actions[i], nullptr);
}

const char* InterruptCut::signal_name() {
    switch (first_signal.load(std::memory_order_relaxed)) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return nullptr;
    }
}

}  // namespace kovsim
