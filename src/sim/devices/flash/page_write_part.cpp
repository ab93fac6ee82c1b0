/*
 * Gathers the bytes of one page in a buffer and turns them into a single write cycle. No timer
 * runs: reads, writes and power loss first call settle(), which starts an overdue cycle. Outside a
 * load, cycles go to JedecPart, whose program step opens the next load.
 */
#include "sim/devices/flash/page_write_part.h"

#include <algorithm>

namespace sim {

// The first sector's size serves as the page size. It must be a power of two, since write() masks
// offsets with it.
PageWritePart::PageWritePart(const FlashModel& model, std::span<uint8_t> array,
                             const VirtualClock& clock, const FlashSettings& settings,
                             const FlashFaults& faults)
    : JedecPart(model, array, clock, settings, faults),
      page_size_(model_.sectors[0].size),
      page_(page_size_, -1) {}

void PageWritePart::settle() {
    if (loading_ && now() - last_load_ns_ > load_window_ns) commit(last_load_ns_ + load_window_ns);
}

void PageWritePart::run_to_completion() {
    if (loading_) commit(now());
}

void PageWritePart::power_lost() {
    settle();
    FlashModelPart::power_lost();
}

void PageWritePart::commit(uint64_t cycle_start_ns) {
    loading_ = false;
    // A load that received no byte leaves the page as it was.
    if (!any_loaded_) return;
    uint8_t last = 0xFF;
    for (uint32_t i = 0; i < page_size_; ++i) {
        const uint32_t offset = page_first_ + i;
        const uint8_t value = page_[i] < 0 ? 0xFF : static_cast<uint8_t>(page_[i]);
        array_[offset] = with_stuck_bit(offset, value);
        if (page_[i] >= 0) last = value;
    }
    std::fill(page_.begin(), page_.end(), -1);
    count_program(page_first_);
    // The cycle counts from its true start, however late it is noticed: start 200, program time
    // 1000 and now 500 leave 700 busy.
    const uint64_t done = cycle_start_ns + model_.times.program_ns;
    start_busy(page_first_, page_size_, done > now() ? done - now() : 0, false, last);
}

uint8_t PageWritePart::read(uint32_t offset) {
    settle();
    return JedecPart::read(offset);
}

void PageWritePart::write(uint32_t offset, uint8_t value) {
    settle();
    if (loading_) {
        const uint32_t first = offset & ~(page_size_ - 1);
        if (!any_loaded_) page_first_ = first;
        // The page address (the bits above the page) must stay the same
        // through a load; a byte of another page is not taken.
        if (first == page_first_) {
            page_[offset - first] = value;
            any_loaded_ = true;
        }
        last_load_ns_ = now();
        return;
    }
    JedecPart::write(offset, value);
    if (step_ == Step::program) {
        // Back to idle, or JedecPart would program a later write as a single byte.
        step_ = Step::idle;
        loading_ = true;
        any_loaded_ = false;
        last_load_ns_ = now();
    }
}

}  // namespace sim
