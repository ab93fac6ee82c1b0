// --realtime [FACTOR]: simulated time paced to the host's clock, FACTOR
// times as fast as the board (1: as the board), so that the live screen
// shows the run as a person at the board would see it. Pacing only holds
// the simulation back; it never changes what the machine does.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovsim {

// The factor's words, for the help and the refusal.
inline constexpr const char* realtime_factor_rule =
    "a number greater than 0 (1: as fast as the board, 10: ten times faster)";

// The command line with its --realtime given as one word: "--realtime N"
// becomes "--realtime=N" when N reads as a number, and a "--realtime" with
// no number after it "--realtime=1". Words after "--" are the utility's and
// stay as they are.
std::vector<std::string> with_realtime_factor(const std::vector<std::string>& arguments);

// A factor as --realtime takes it, or nothing for one it refuses.
std::optional<double> realtime_factor(const std::string& text);

class RealtimePace {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RealtimePace(double factor) : factor_(factor) {}

    // From here on, simulated time at `simulated_ns` stands for now.
    void restart(uint64_t simulated_ns, Clock::time_point now = Clock::now());
    // When the host's clock reaches simulated time `simulated_ns`.
    Clock::time_point due(uint64_t simulated_ns) const;

  private:
    double factor_;
    uint64_t start_simulated_ns_ = 0;
    Clock::time_point start_{};
};

}  // namespace kovsim
