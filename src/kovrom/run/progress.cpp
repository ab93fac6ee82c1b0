// Progress marks, and the reserved units they show.
#include "kovrom/run/progress.h"

#include "kovrom/run/console.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/reserved_area.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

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

bool advance_progress(uint32_t top_distance) {
    const bool is_reserved = unit_reserved(run.reserved, top_distance);
    const char mark = is_reserved ? reserved_mark : progress_mark;
    uint16_t interval = run.progress.mark_interval == 0 ? 1 : run.progress.mark_interval;
    if ((top_distance / flash_unit_size) % interval == 0) print_char(mark);
    return is_reserved;
}

}  // namespace kovrom
