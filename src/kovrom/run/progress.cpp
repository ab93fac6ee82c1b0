// Progress marks and the reserved stretch of a pass.
#include "kovrom/run/progress.h"

#include "kovrom/run/console.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint32_t block_size = 0x1000;
constexpr char progress_mark = 0x10;  // right-pointing triangle
constexpr char reserved_mark = '.';

}  // namespace

uint16_t mark_interval(uint32_t flash_size) {
    uint32_t interval = flash_size / 0x20000;
    return interval == 0 ? 1 : static_cast<uint16_t>(interval);
}

void print_progress_bar() {
    print_message(Message::progress_bar);
}

bool take_reserved_block(uint32_t top_distance, uint32_t reserved_start, uint32_t* remaining) {
    if (*remaining == 0 || top_distance > reserved_start) return false;
    // A length that is no multiple of 4 KiB must not wrap the count and so
    // reserve every block up to the top.
    *remaining = *remaining > block_size ? *remaining - block_size : 0;
    return true;
}

bool advance_progress(uint32_t top_distance) {
    ReservedArea& reserved = run.reserved;
    const bool is_reserved =
        take_reserved_block(top_distance, reserved.reserved_start, &reserved.reserved_remaining);
    const char mark = is_reserved ? reserved_mark : progress_mark;
    uint16_t interval = run.progress.mark_interval == 0 ? 1 : run.progress.mark_interval;
    if ((top_distance / block_size) % interval == 0) print_char(mark);
    return is_reserved;
}

}  // namespace kovrom
