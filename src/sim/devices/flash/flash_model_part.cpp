/*
 * Program and erase operations change the array at once, then start_busy records their range, DQ7
 * level and end time. Until the virtual clock reaches that time busy() holds, and power_lost can
 * still spoil the recorded range. Both kinds of operation ask write_locked first, which combines
 * the lock registers written through the register space with the pin and boot-block settings.
 */
#include "sim/devices/flash/flash_model_part.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint32_t unit_size = 0x1000;
// The boot block of the parts with a boot-block lockout: the top 16 KiB.
constexpr uint32_t boot_block_size = 0x4000;
constexpr uint32_t register_window_below = 0x400000;  // 4 MiB
// Where erase-not-blank leaves its mark: one bit of the first byte that never erases.
constexpr uint8_t not_blank_byte = 0xFE;
// An erase that never ends.
constexpr uint64_t forever = UINT64_MAX;

}  // namespace

FlashModelPart::FlashModelPart(const FlashModel& model, std::span<uint8_t> array,
                               const VirtualClock& clock, const FlashSettings& settings,
                               const FlashFaults& faults)
    : model_(model),
      array_(array),
      clock_(clock),
      settings_(settings),
      faults_(faults),
      units_(model.size / unit_size) {
    if (settings_.failed_program) model_.failed_program = *settings_.failed_program;
    if (!settings_.sectors.empty()) {
        sectors_ = settings_.sectors;
        sectors_.push_back({0, 0});
        // The row now points into sectors_, so that vector must not change after this; its {0, 0}
        // entry is what stops find_erase_unit.
        model_.sectors = sectors_.data();
    }
    if (model_.lock_step) {
        locks_.assign(model_.size / model_.lock_step,
                      settings_.lock_power_up.value_or(model_.lock_power_up));
        for (const auto& [block, value] : settings_.locks)
            if (block < locks_.size()) locks_[block] = value & 0x07;
        // Applied after the profile's values, so a faulted block starts write-locked whatever the
        // profile says.
        for (unsigned block : faults_.locked_blocks)
            if (block < locks_.size()) locks_[block] |= 0x01;
    }
}

// Clears the end time as well, because busy() tests both; the part is ready at once.
void FlashModelPart::reset_after_limit() {
    exceeded_ = false;
    busy_until_ns_ = 0;
}

void FlashModelPart::start_busy(uint32_t first, uint32_t size, uint64_t busy_ns, bool erase,
                                uint8_t data) {
    busy_first_ = first;
    busy_size_ = size;
    // Data 80h polls as DQ7 = 0 and data 00h as 1; an erase polls 0 because its final FFh has bit
    // 7 set.
    busy_dq7_ = erase ? 0x00 : static_cast<uint8_t>(~data & 0x80);
    if (!erase && faults_.program_hang) busy_ns = forever;
    // Adding UINT64_MAX to the clock would wrap to a time already past, so an endless operation is
    // stored as is.
    busy_until_ns_ = busy_ns == forever ? forever : now() + busy_ns;
    if (observer_) [[unlikely]]
        report_start(erase, first, size);
}

void FlashModelPart::report_start(bool erase, uint32_t first, uint32_t size) {
    observer_->operation_started(erase, first, size, busy_until_ns_);
}

void FlashModelPart::power_lost() {
    if (!busy()) return;
    // The cells of the operation in progress hold neither the old nor the
    // new data: a deterministic pattern stands for "undefined".
    for (uint32_t i = 0; i < busy_size_; ++i) {
        const uint32_t offset = busy_first_ + i;
        // A chip erase records the whole part as its range, including the protected units it
        // skipped.
        if (write_locked(offset)) continue;  // never part of the operation
        array_[offset] = static_cast<uint8_t>((offset * 0x9E3779B1u) >> 24) ^ 0x5A;
    }
    busy_until_ns_ = 0;
    exceeded_ = false;
}

bool FlashModelPart::write_locked(uint32_t offset) const {
    if (!locks_.empty() && (locks_[offset / model_.lock_step] & 0x01)) return true;
    const uint32_t top_block = 64 * 1024;
    // On a 256 KiB part the top block starts at 30000h; tbl_active protects from there up,
    // wp_active everything below.
    const bool in_top = offset >= model_.size - top_block;
    if ((settings_.tbl_active && in_top) || (settings_.wp_active && !in_top)) return true;
    return settings_.boot_block_locked && offset >= model_.size - boot_block_size;
}

uint8_t FlashModelPart::with_stuck_bit(uint32_t offset, uint8_t value) const {
    // The fault gives a system address: on a 512 KiB part, FFF80010h is offset 10h.
    if (faults_.stuck_bit_address && *faults_.stuck_bit_address - base() == offset)
        return static_cast<uint8_t>(value | (1u << faults_.stuck_bit));
    return value;
}

void FlashModelPart::count_program(uint32_t offset) {
    ++program_operations_;
    ++units_[offset / unit_size].programmed;
}

void FlashModelPart::count_erase(uint32_t first, uint32_t size) {
    ++erase_operations_;
    // Counts each 4 KiB unit the range touches, even partly: 2 KiB at 1800h counts unit 1 only.
    for (uint32_t u = first / unit_size; u < units_.size() && u * unit_size < first + size; ++u)
        ++units_[u].erased;
}

FlashModelPart::Programmed FlashModelPart::program_byte(uint32_t offset, uint8_t value) {
    if (write_locked(offset)) return Programmed::locked;
    // Writing 3Ch over F0h stores 30h and still returns done; only a stuck bit that should have
    // cleared gives timed_out.
    const uint8_t wanted = static_cast<uint8_t>(array_[offset] & value);
    const uint8_t stored = with_stuck_bit(offset, wanted);
    array_[offset] = stored;
    count_program(offset);
    start_busy(offset, 1, model_.times.program_ns, false, value);
    return stored == wanted ? Programmed::done : Programmed::timed_out;
}

bool FlashModelPart::erase_chip(uint64_t busy_ns) {
    // Write-protected units keep their data; the rest of the part erases.
    bool any = false;
    for (uint32_t o = 0; o < model_.size; o += unit_size) {
        // Testing the first byte is enough, since the protected areas are multiples of 4 KiB.
        if (write_locked(o)) continue;
        std::fill_n(array_.begin() + o, unit_size, uint8_t{0xFF});
        ++units_[o / unit_size].erased;
        any = true;
    }
    if (!any) return false;
    if (faults_.erase_not_blank && !write_locked(0)) array_[0] = not_blank_byte;
    ++erase_operations_;
    start_busy(0, model_.size, faults_.erase_hang ? forever : busy_ns, true, 0xFF);
    return true;
}

// All or nothing: every unit is checked before a byte changes, unlike erase_chip, which skips
// locked ones.
bool FlashModelPart::erase_range(uint32_t first, uint32_t size, uint64_t busy_ns) {
    for (uint32_t o = first; o < first + size; o += std::min(size, unit_size))
        if (write_locked(o)) return false;
    std::fill_n(array_.begin() + first, size, uint8_t{0xFF});
    if (faults_.erase_not_blank) array_[first] = not_blank_byte;
    count_erase(first, size);
    start_busy(first, size, faults_.erase_hang ? forever : busy_ns, true, 0xFF);
    return true;
}

// ---- Register space ----------------------------------------------------------

bool FlashModelPart::is_register_cycle(uint32_t address) const {
    return model_.lock_step && !(address & (1u << model_.register_select_bit));
}

// With 512 KiB the array starts at FFF80000h, so registers start at FFB80000h, or FF780000h when
// A23 selects them.
uint32_t FlashModelPart::register_base() const {
    if (!model_.lock_step) return 0;
    // 4 MiB below the array, or with A23 cleared on the parts that select with it.
    return model_.register_select_bit == 23 ? base() & ~(1u << 23) : base() - register_window_below;
}

uint8_t FlashModelPart::register_read(uint32_t offset) {
    // Needs a nonzero power of two as lock_step: with 64 KiB steps, offset 20002h reads register
    // 2.
    if ((offset & (model_.lock_step - 1)) == 2) return locks_[offset / model_.lock_step];
    return 0xFF;  // no other register modelled
}

void FlashModelPart::register_write(uint32_t offset, uint8_t value) {
    if ((offset & (model_.lock_step - 1)) != 2) return;
    const unsigned block = offset / model_.lock_step;
    uint8_t& lock = locks_[block];
    // Lock-down freezes the register until reset; a block held by a fault
    // stays write-locked whatever is written.
    if (lock & 0x02) return;
    // Keeps three bits; writing 02h to a faulted block ends as 03h, locked and frozen.
    lock = value & 0x07;
    if (faults_.locked_blocks.count(block)) lock |= 0x01;
}

}  // namespace sim
