#include "sim/devices/flash/sst28_part.h"

namespace sim {

namespace {

// The protect and unprotect read sequences share their first six reads.
constexpr uint16_t sequence_reads[] = {0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419};
constexpr unsigned shared_reads = 6;
constexpr uint16_t unprotect_last = 0x041A;
constexpr uint16_t protect_last = 0x040A;
// The part decodes A15-A0 for the sequence (~: the datasheet gives the
// addresses, the utility reads them in the part's top 64 KiB).
constexpr uint32_t sequence_mask = 0xFFFF;

}  // namespace

void Sst28Part::watch_protect_sequence(uint32_t offset) {
    const uint32_t a = offset & sequence_mask;
    if (sequence_ == shared_reads) {
        sequence_ = 0;
        if (a == unprotect_last) {
            protected_ = false;
            return;
        }
        if (a == protect_last) {
            protected_ = true;
            return;
        }
    }
    if (a == sequence_reads[sequence_])
        ++sequence_;
    else
        sequence_ = a == sequence_reads[0] ? 1 : 0;
}

uint8_t Sst28Part::read(uint32_t offset) {
    if (busy()) return toggle_status();
    watch_protect_sequence(offset);
    if (id_mode_) return offset & 1 ? model_.device : model_.manufacturer;
    return array_[offset];
}

void Sst28Part::write(uint32_t offset, uint8_t value) {
    if (exceeded_limit() && value == 0xFF) {
        reset_after_limit();
        pending_ = Pending::none;
        return;
    }
    if (busy()) return;
    const Pending pending = pending_;
    pending_ = Pending::none;
    switch (pending) {
        case Pending::program:
            // No source for how this part ends a byte that will not program:
            // it runs past its limit until the FF reset.
            if (!protected_ && program_byte(offset, value) == Programmed::timed_out)
                run_past_limit();
            return;
        case Pending::sector_erase:
            if (value == 0xD0 && !protected_) {
                EraseUnit unit{};
                if (find_erase_unit(model_.sectors, offset, unit))
                    erase_range(unit.first, unit.size, model_.times.sector_erase_ns);
            }
            return;
        case Pending::chip_erase:
            if (value == 0x30 && !protected_) erase_chip(model_.times.chip_erase_ns);
            return;
        case Pending::none:
            break;
    }
    switch (value) {
        case 0xFF:
            id_mode_ = false;
            return;
        case 0x90:
            id_mode_ = true;
            return;
        case 0x20:
            pending_ = Pending::sector_erase;
            return;
        case 0x30:
            pending_ = Pending::chip_erase;
            return;
        case 0x10:
        case 0x40:
            pending_ = Pending::program;
            return;
        default:
            return;
    }
}

}  // namespace sim
