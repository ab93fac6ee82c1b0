// What every modelled flash part shares, whatever its command set: the array
// (the machine's flash contents, worked on in place), the embedded program
// and erase operations on the virtual clock with their status bits, the lock
// registers of the register space below the array, the injected faults, and
// the counters a report shows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/virtual_clock.h"
#include "sim/devices/flash/flash_faults.h"
#include "sim/devices/flash/flash_model.h"
#include "sim/devices/flash/flash_part.h"
#include "sim/devices/flash/flash_settings.h"

namespace sim {

// How often one 4 KiB unit of the part was erased and programmed.
struct UnitCount {
    unsigned erased = 0;
    unsigned programmed = 0;
};

// Sees each embedded operation as the part starts it, for tools that place
// cuts at its boundaries: observation only, it changes nothing.
class FlashOperationObserver {
  public:
    virtual ~FlashOperationObserver() = default;
    // An erase or a program of [first, first + size), offsets in the part,
    // that completes at `end_ns` on the virtual clock (UINT64_MAX: never).
    virtual void operation_started(bool erase, uint32_t first, uint32_t size, uint64_t end_ns) = 0;
};

class FlashModelPart : public FlashPart {
  public:
    FlashModelPart(const FlashModel& model, std::span<uint8_t> array, const VirtualClock& clock,
                   const FlashSettings& settings, const FlashFaults& faults);

    const FlashModel& model() const { return model_; }
    uint32_t base() const { return static_cast<uint32_t>(0x1'0000'0000ull - model_.size); }

    // Left in ID or status mode (reads would not return the array).
    virtual bool in_id_mode() const = 0;
    // Busy with an embedded operation at the current virtual time.
    bool busy() const { return now() < busy_until_ns_ || exceeded_; }
    // Power fails now: an operation in progress leaves its bytes undefined.
    virtual void power_lost();
    // Power stays on after the program ends: what is pending completes.
    virtual void run_to_completion() {}

    unsigned erase_operations() const { return erase_operations_; }
    unsigned program_operations() const { return program_operations_; }
    const std::vector<UnitCount>& units() const { return units_; }

    // The register space (lock registers at block offset + 2).
    bool is_register_cycle(uint32_t address) const override;
    uint32_t register_base() const override;
    uint8_t register_read(uint32_t offset) override;
    void register_write(uint32_t offset, uint8_t value) override;
    uint8_t lock_register(unsigned block) const { return locks_.at(block); }
    void set_operation_observer(FlashOperationObserver* observer) { observer_ = observer; }

  protected:
    uint64_t now() const { return clock_.now_ns(); }
    // Reads while an embedded operation runs: DQ7 the complement of the
    // data's bit 7 (0 during erase), DQ6 toggling on every read.
    uint8_t toggle_status() {
        dq6_ ^= 0x40;
        const auto status = static_cast<uint8_t>(busy_dq7_ | dq6_);
        if (exceeded_) [[unlikely]]
            return now() >= busy_until_ns_ ? static_cast<uint8_t>(status | 0x20) : status;
        return status;
    }
    // Programming only clears bits. A byte that did not take is stored as it
    // took and busy for the program time; what the part shows then is the
    // command set's to decide.
    enum class Programmed : uint8_t {
        done,
        locked,    // the block refused it: nothing changed
        timed_out  // a bit would not clear
    };
    Programmed program_byte(uint32_t offset, uint8_t value);
    // An embedded algorithm that ran past its limit: once the program time is
    // over DQ5 reads 1, and DQ6 goes on toggling until a reset.
    void run_past_limit() { exceeded_ = true; }
    bool exceeded_limit() const { return exceeded_; }
    void reset_after_limit();
    // Erases [first, first + size) to FFh; false when a block refused it.
    bool erase_range(uint32_t first, uint32_t size, uint64_t busy_ns);
    // Erases every unit that is not write-protected; false when none was.
    bool erase_chip(uint64_t busy_ns);
    // Starts an embedded operation over [first, first + size).
    void start_busy(uint32_t first, uint32_t size, uint64_t busy_ns, bool erase, uint8_t data);
    [[gnu::cold, gnu::noinline]] void report_start(bool erase, uint32_t first, uint32_t size);
    // A write-protected block: its lock register's write lock, or a pin.
    bool write_locked(uint32_t offset) const;
    void count_program(uint32_t offset);
    void count_erase(uint32_t first, uint32_t size);
    // The byte as stored with the stuck bit, if it lies there.
    uint8_t with_stuck_bit(uint32_t offset, uint8_t value) const;

    // The row, with the profile's sector layout when it gives one.
    FlashModel model_;
    std::span<uint8_t> array_;
    const VirtualClock& clock_;
    const FlashSettings settings_;
    const FlashFaults faults_;

  private:
    std::vector<EraseRegion> sectors_;  // the profile's layout, terminated
    std::vector<uint8_t> locks_;
    std::vector<UnitCount> units_;
    unsigned erase_operations_ = 0;
    unsigned program_operations_ = 0;
    // The embedded operation in progress.
    uint64_t busy_until_ns_ = 0;
    uint32_t busy_first_ = 0;
    uint32_t busy_size_ = 0;
    // DQ7 for the whole operation: fixed when it starts, read at every poll.
    uint8_t busy_dq7_ = 0x80;
    uint8_t dq6_ = 0x00;  // the toggle bit's level at the last status read
    bool exceeded_ = false;
    FlashOperationObserver* observer_ = nullptr;
};

}  // namespace sim
