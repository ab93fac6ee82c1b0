// What kovsim does between the simulated machine's steps while a run goes:
// it looks for a SIGINT or SIGTERM and for the plug key, and cuts the power
// at that cycle for either; it hands the keys typed on the host's terminal
// to the board's keyboard and has the program's key request wait for one;
// with --realtime it holds the simulation back to the host's clock; and it
// keeps the live screen drawn while the run waits. None of it changes what
// the machine does: the same cycles, at the same simulated times.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "interrupt_cut.h"
#include "live_view.h"
#include "realtime_pace.h"
#include "sim/dos/key_queue.h"
#include "sim/pc.h"
#include "terminal_keys.h"

namespace kovsim {

class RunWatch {
  public:
    // Machine steps (bus cycles and charged calls) from one look to the
    // next: some tens of microseconds of host time.
    static constexpr uint64_t steps_between_looks = 4096;

    struct Setup {
        bool terminal_keys = false;      // the host's terminal is the board's keyboard
        std::optional<double> realtime;  // --realtime's factor
    };
    // Takes over SIGINT and SIGTERM, and the terminal when it is the
    // keyboard, until it ends or detach.
    RunWatch(const Setup& setup, LiveView& live);

    // After power-on (the session's prepare) and after the program (its
    // inspect): the watch over the machine begins and ends.
    void attach(sim::Pc& pc);
    void detach(sim::Pc& pc);

    // Who cut the power: "SIGINT", "SIGTERM" or "plug key"; nullptr when
    // nobody did.
    const char* interrupted_by() const { return interrupted_by_; }

    // The line that tells the plug key, under the live screen or on stderr.
    static std::string plug_key_line();

  private:
    using Clock = std::chrono::steady_clock;
    void between_steps();
    std::optional<sim::TypedKey> wait_for_key();
    void cut_on_signal();
    // The keys typed by now, pressed at this cycle; waits up to `timeout_ms`
    // for the first.
    void press_typed_keys(int timeout_ms);
    void take(const TerminalKeys::Typed& typed);
    [[noreturn]] void pull_plug(const char* who, const std::string& why);

    InterruptCut signals_;
    std::optional<TerminalKeys> keys_;
    std::optional<RealtimePace> pace_;
    LiveView& live_;
    sim::Pc* pc_ = nullptr;
    const char* interrupted_by_ = nullptr;
    std::deque<uint8_t> typed_;  // typed and not yet on the board's keyboard
    Clock::time_point next_key_look_{};
};

}  // namespace kovsim
