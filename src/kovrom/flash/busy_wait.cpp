#include "kovrom/flash/busy_wait.h"

#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"

namespace kovrom {
namespace {

// Polls per toggle bound: a poll (two flash reads, or a status command and
// read) takes well over 0.25 us on any bus, so a fast poll never uses up
// this count before the toggles run out.
constexpr uint32_t polls_per_toggle = 64;
static_assert(erase_wait_toggles <= UINT32_MAX / polls_per_toggle);
constexpr uint8_t no_level = 0xFF;  // not a value of the masked bit

}  // namespace

// The toggle's level is first read at the polls_per_read-th poll that finds
// the part busy, so a wait that ends sooner costs no port cycle.
BusyWaitBound::BusyWaitBound(uint32_t toggles, uint32_t polls_per_read)
    : toggles_left_(toggles),
      polls_left_(toggles * polls_per_toggle),
      polls_per_read_(polls_per_read),
      polls_since_read_(0),
      same_level_count_(0),
      level_(no_level) {}

void BusyWaitBound::count_toggle() {
    same_level_count_ = 0;
    if (toggles_left_ != 0) --toggles_left_;
}

void BusyWaitBound::read_toggle() {
    const uint8_t level = refresh_level();
    if (level_ != no_level && level != level_) {
        count_toggle();
    } else if (++same_level_count_ == refresh_level_max_reads) {
        note_refresh_toggle_stuck();
        same_level_count_ = 0;
    }
    level_ = level;
}

bool BusyWaitBound::expired() {
    if (refresh_toggle_stuck()) {
        // The read's time is part of what a counted poll stands for.
        refresh_level();
        if (++same_level_count_ == stuck_polls_per_toggle) count_toggle();
    } else if (++polls_since_read_ == polls_per_read_) {
        polls_since_read_ = 0;
        read_toggle();
    }
    if (polls_left_ != 0) --polls_left_;
    return toggles_left_ == 0 || polls_left_ == 0;
}

}  // namespace kovrom
