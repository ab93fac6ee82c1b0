// A page-write part (Winbond W29C020/W29C040): JEDEC unlock, ID and chip
// erase, but no byte program and no sector erase. AA,55,A0 opens a page load:
// bytes of one page follow, each within the load window of the last; when
// the window passes the part erases the whole page and writes it, so bytes
// not loaded become FFh. Only a full AA,55,F0 leaves ID mode.
#pragma once

#include <vector>

#include "sim/devices/flash/jedec_part.h"

namespace sim {

class PageWritePart final : public JedecPart {
  public:
    PageWritePart(const FlashModel& model, std::span<uint8_t> array, const VirtualClock& clock,
                  const FlashSettings& settings, const FlashFaults& faults);

    uint8_t read(uint32_t offset) override;
    void write(uint32_t offset, uint8_t value) override;
    void run_to_completion() override;
    // A write cycle that began when the load window passed is under way,
    // even if no cycle has reached the part since.
    void power_lost() override;
    bool loading() const { return loading_; }

    // Each byte must follow the last within this time, or the write cycle starts.
    static constexpr uint64_t load_window_ns = 200'000;

  private:
    // Starts the write cycle once the load window has passed.
    void settle();
    void commit(uint64_t cycle_start_ns);

    uint32_t page_size_;
    bool loading_ = false;
    bool any_loaded_ = false;
    uint32_t page_first_ = 0;
    uint64_t last_load_ns_ = 0;
    std::vector<int> page_;  // -1: not loaded
};

}  // namespace sim
