// The one instance of the run state.
#include "kovrom/run/run_state.h"

#include <stddef.h>

namespace kovrom {
namespace {

// A placement form of our own: it constructs in place like the library's,
// without needing the hosted headers that <new> pulls in on a 16-bit build.
struct InPlace {};

// Storage that starts out all zero, so the 16 KiB buffer costs no bytes in
// the program file; start-up constructs the state in it.
union RunStateStorage {
    char before_start_up;
    RunState state;
    constexpr RunStateStorage() : before_start_up{} {}
};

constinit RunStateStorage storage;

}  // namespace
}  // namespace kovrom

inline void* operator new(size_t, void* where, kovrom::InPlace) noexcept {
    return where;
}

namespace kovrom {

RunState& run = storage.state;

// Constructed in place: a temporary of this size would not fit the stack.
void reset_run_state() {
    new (&storage.state, InPlace{}) RunState();
}

}  // namespace kovrom
