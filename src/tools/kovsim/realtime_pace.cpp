/*
 * Turns the --realtime words into a checked factor and maps simulated time onto the host's clock.
 * with_realtime_factor only joins words, and realtime_factor decides whether the value will do.
 * RealtimePace holds one pair of matching instants, set by restart, from which due measures.
 */
#include "realtime_pace.h"

#include <cmath>
#include <cstdlib>

namespace kovsim {

std::optional<double> realtime_factor(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double factor = std::strtod(text.c_str(), &end);
    // strtod takes "inf" and "nan" and stops at trailing text, so those and "2x" are refused here.
    if (*end != '\0' || !std::isfinite(factor) || factor <= 0) return std::nullopt;
    return factor;
}

std::vector<std::string> with_realtime_factor(const std::vector<std::string>& arguments) {
    std::vector<std::string> out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--") {
            out.insert(out.end(), arguments.begin() + static_cast<long>(i), arguments.end());
            break;
        }
        if (arg != "--realtime") {
            out.push_back(arg);
            continue;
        }
        // A word that reads as a number, even one refused as a factor, is
        // the factor, so that "--realtime 0" is refused and not run.
        char* end = nullptr;
        // An empty word is ruled out first: strtod would leave end on its terminator and it would
        // pass as a number.
        const bool number = i + 1 < arguments.size() && !arguments[i + 1].empty() &&
                            (std::strtod(arguments[i + 1].c_str(), &end), *end == '\0');
        out.push_back("--realtime=" + (number ? arguments[++i] : std::string("1")));
    }
    return out;
}

void RealtimePace::restart(uint64_t simulated_ns, Clock::time_point now) {
    start_simulated_ns_ = simulated_ns;
    start_ = now;
}

RealtimePace::Clock::time_point RealtimePace::due(uint64_t simulated_ns) const {
    // With factor 10, 5,000,000 ns since the restart fall due after 500,000 ns. The subtraction is
    // unsigned, so simulated_ns must not precede the restart.
    const double since = static_cast<double>(simulated_ns - start_simulated_ns_) / factor_;
    return start_ + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double, std::nano>(since));
}

}  // namespace kovsim
