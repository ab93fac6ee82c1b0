// The failure that stops a light harness with a reason: libFuzzer records the
// abort as a crash with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace light {

[[noreturn]] inline void fail(std::string_view what) {
    std::fprintf(stderr, "\nkovrom fuzz check failed: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::fflush(stderr);
    std::abort();
}

inline void require(bool holds, std::string_view what) {
    if (!holds) fail(what);
}

}  // namespace light
