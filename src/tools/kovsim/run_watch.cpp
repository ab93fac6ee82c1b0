/*
 * Hooks into the simulated machine at two points: the watchdog calls between_steps every
 * steps_between_looks steps, and DOS calls wait_for_key when a program wants a key. Both look for
 * signals, read the terminal through take and redraw the screen. A signal or the plug key ends in
 * pull_plug, which does not return. attach must come first, because it sets pc_, which these paths
 * use.
 */
#include "run_watch.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "sim/dos/dos.h"

namespace kovsim {

namespace {

// How often the terminal is read during a run, and the longest sleep of a
// paced run between looks at the signals, the keys and the screen.
constexpr std::chrono::milliseconds key_look_interval{10};
constexpr std::chrono::milliseconds longest_sleep{20};

// Sleeps `time`, or less when a signal comes.
void sleep_for(std::chrono::nanoseconds time) {
    // nanosleep refuses a nanosecond field of a full second or more, so whole seconds are split
    // off.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
    timespec request{static_cast<time_t>(seconds.count()),
                     static_cast<long>((time - seconds).count())};
    nanosleep(&request, nullptr);
}

}  // namespace

std::string RunWatch::plug_key_line() {
    return std::string("kovsim: keys typed here go to the board; ") + plug_key_name +
           " pulls its plug";
}

RunWatch::RunWatch(const Setup& setup, LiveView& live) : live_(live) {
    if (setup.realtime) pace_.emplace(*setup.realtime);
    if (setup.terminal_keys) {
        keys_.emplace(STDIN_FILENO);
        if (live_.shows_screen())
            live_.set_footer(plug_key_line());
        else
            std::cerr << plug_key_line() << "\n";
    }
}

void RunWatch::attach(sim::Pc& pc) {
    pc_ = &pc;
    if (pace_) pace_->restart(pc.clock().now_ns());
    // The callbacks capture this, so detach has to clear them before the RunWatch goes away.
    pc.watchdog().set_look(steps_between_looks, [this] { between_steps(); });
    if (keys_) pc.dos().set_key_wait([this] { return wait_for_key(); });
}

void RunWatch::detach(sim::Pc& pc) {
    pc.watchdog().set_look(0, {});
    pc.dos().set_key_wait({});
    pc_ = nullptr;
    keys_.reset();  // the terminal as it was
}

void RunWatch::pull_plug(const char* who, const std::string& why) {
    // Recorded first because cut_power does not come back. Only the pointer is kept, so the name
    // must outlive the call.
    interrupted_by_ = who;
    pc_->cut_power(why);
}

void RunWatch::cut_on_signal() {
    const char* name = InterruptCut::signal_name();
    if (!name) return;
    pull_plug(name, std::string(name) + " cut the power");
}

void RunWatch::take(const TerminalKeys::Typed& typed) {
    typed_.insert(typed_.end(), typed.keys.begin(), typed.keys.end());
    if (typed.plug)
        pull_plug("plug key", std::string("the plug key ") + plug_key_name + " cut the power");
}

void RunWatch::press_typed_keys(int timeout_ms) {
    take(keys_->read(timeout_ms));
    // Keys typed since the last look are all pressed at the current bus cycle, in the order typed.
    for (; !typed_.empty(); typed_.pop_front()) {
        sim::TypedKey key;
        key.cycle = pc_->bus_cycles();
        key.character = typed_.front();
        pc_->dos().press(key);
    }
}

void RunWatch::between_steps() {
    cut_on_signal();
    Clock::time_point now = Clock::now();
    // Looks come far more often than a person types, so the terminal is polled at most once per
    // key_look_interval here.
    if (keys_ && now >= next_key_look_) {
        press_typed_keys(0);
        next_key_look_ = now + key_look_interval;
    }
    if (pace_) {
        // Simulated time stands still inside this loop, so the due time is worked out once.
        const Clock::time_point due = pace_->due(pc_->clock().now_ns());
        while ((now = Clock::now()) < due) {
            const auto slice = std::min<Clock::duration>(due - now, longest_sleep);
            if (keys_) {
                // The wait for a key is the sleep, cut short by a key.
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(slice);
                // Rounded up, so that a remainder of 0.4 ms waits 1 ms; a timeout of 0 would make
                // poll return at once and the loop spin.
                press_typed_keys(static_cast<int>(ms.count()));
            } else {
                sleep_for(slice);
            }
            // A signal cuts the sleep short, so it is acted on here without waiting for the due
            // time.
            cut_on_signal();
            live_.tick();
        }
    }
    live_.tick();
}

std::optional<sim::TypedKey> RunWatch::wait_for_key() {
    live_.refresh();
    bool waited = false;
    while (typed_.empty()) {
        cut_on_signal();
        // The 100 ms limit keeps signals and the screen served while nobody types.
        const TerminalKeys::Typed typed = keys_->read(100);
        take(typed);
        // Keys that came before the hang-up are still handed over; only an empty queue on a closed
        // terminal gives no key.
        if (typed_.empty() && typed.closed) return std::nullopt;
        waited = true;
        live_.tick();
    }
    // The board waited while the person thought: the pace starts again.
    if (pace_ && waited) pace_->restart(pc_->clock().now_ns());
    sim::TypedKey key;
    key.cycle = pc_->bus_cycles();
    key.character = typed_.front();
    // One key answers one request. Any others stay queued for the next request or the next
    // press_typed_keys.
    typed_.pop_front();
    return key;
}

}  // namespace kovsim
