#include "sim/devices/flash/jedec_part.h"

namespace sim {

namespace {

constexpr uint8_t continuation_code = 0x7F;

}  // namespace

uint8_t JedecPart::id_read(uint32_t offset) const {
    if (model_.boot_status_offset && offset == model_.boot_status_offset) {
        // Boot-block status: bit 0 64 KiB boot block locked, bit 1 16 KiB
        // boot block locked, bit 2 TBL# active, bit 3 WP# active.
        return static_cast<uint8_t>((settings_.tbl_active ? 0x04 : 0) |
                                    (settings_.wp_active ? 0x08 : 0));
    }
    const uint8_t mfr = model_.manufacturer, dev = model_.device;
    switch (model_.id_layout) {
        case IdLayout::plain:
            break;
        case IdLayout::eon:
            if ((offset & 0x1FE) == 0x000) return continuation_code;
            if ((offset & 0x1FE) == 0x100) return offset & 1 ? dev : mfr;
            break;
        case IdLayout::imt:
            // No source for 101h: it reads the device code as 001h does.
            if ((offset & 0x1FF) == 0x000) return continuation_code;
            if ((offset & 0x1FE) == 0x100) return offset & 1 ? dev : mfr;
            break;
        case IdLayout::x16_byte:
            // Word 0 = manufacturer, word 1 = device, word 2 = protect status;
            // the high bytes read 00.
            switch (offset & 0x7) {
                case 0:
                    return mfr;
                case 2:
                    return dev;
                default:
                    return 0x00;
            }
    }
    // Only A1 and A0 select the code, so it repeats through the part.
    switch (offset & 0x3) {
        case 0:
            return mfr;
        case 1:
            return dev;
        case 2:
            return 0x00;  // sector protect status: not protected
        default:
            return model_.id_offset3;
    }
}

uint8_t JedecPart::read(uint32_t offset) {
    if (busy()) return toggle_status();
    if (gtk_read_pending_) {
        gtk_read_pending_ = false;
        return gtk_register_;
    }
    return reads_id() ? id_read(offset) : array_[offset];
}

// The W49V002 datasheets give the time a switch takes (about 10 us), not
// what a read returns meanwhile: no source, so the part answers as it did
// before the command (array data after the autoselect, still the ID codes
// after the reset), and a read that comes too early is wrong either way.
void JedecPart::set_id_mode(bool on) {
    if (on == id_mode_) return;
    const uint64_t settle = settings_.id_settle_us ? uint64_t{*settings_.id_settle_us} * 1000
                                                   : model_.times.id_settle_ns;
    id_before_ = reads_id();
    id_switch_ns_ = now() + settle;
    id_mode_ = on;
}

void JedecPart::stray(uint8_t value) {
    step_ = Step::idle;
    if (value == 0xF0 && model_.reset != ResetKind::long_only) set_id_mode(false);
}

void JedecPart::write(uint32_t offset, uint8_t value) {
    // During an embedded operation the part ignores the bus; after one that
    // ran past its limit only a reset brings it back to reading the array.
    if (exceeded_limit() && value == 0xF0) {
        reset_after_limit();
        step_ = Step::idle;
        return;
    }
    if (busy()) return;
    switch (step_) {
        case Step::idle:
            if (at(offset, model_.addressing.unlock1) && value == 0xAA)
                step_ = Step::unlocked1;
            else
                stray(value);
            return;
        case Step::unlocked1:
            if (at(offset, model_.addressing.unlock2) && value == 0x55)
                step_ = Step::unlocked2;
            else
                stray(value);
            return;
        case Step::unlocked2:
            if (at(offset, model_.addressing.unlock1))
                command(value);
            else
                stray(value);
            return;
        case Step::program:
            step_ = Step::idle;
            if (program_byte(offset, value) == Programmed::timed_out &&
                model_.failed_program == FailedProgram::dq5_until_reset)
                run_past_limit();
            return;
        case Step::erase1:
            if (at(offset, model_.addressing.unlock1) && value == 0xAA)
                step_ = Step::erase2;
            else
                stray(value);
            return;
        case Step::erase2:
            if (at(offset, model_.addressing.unlock2) && value == 0x55)
                step_ = Step::erase3;
            else
                stray(value);
            return;
        case Step::erase3:
            erase_command(offset, value);
            return;
        case Step::gtk_register:
            step_ = Step::idle;
            gtk_register_ = value;
            return;
    }
}

void JedecPart::command(uint8_t value) {
    step_ = Step::idle;
    switch (value) {
        case 0xF0:
            set_id_mode(false);
            return;
        case 0x90:
            set_id_mode(true);
            return;
        case 0xA0:
            // In ID mode the part takes nothing but a reset or autoselect.
            if (!id_mode_) step_ = Step::program;
            return;
        case 0x80:
            if (!id_mode_) step_ = Step::erase1;
            return;
        default:
            break;
    }
    if (model_.gtk_commands) {
        // No source for what these do inside the part: B0 and B8 are taken
        // and do nothing visible, 50 and 51 make the next write set the
        // protection register, C0 makes the next read return it.
        switch (value) {
            case 0xB0:
            case 0xB8:
                return;
            case 0x50:
            case 0x51:
                step_ = Step::gtk_register;
                return;
            case 0xC0:
                gtk_read_pending_ = true;
                return;
            default:
                break;
        }
    }
    stray(value);
}

void JedecPart::erase_command(uint32_t offset, uint8_t value) {
    step_ = Step::idle;
    EraseUnit unit{};
    if (value == 0x30 && find_erase_unit(model_.sectors, offset, unit)) {
        erase_range(unit.first, unit.size, model_.times.sector_erase_ns);
    } else if (value == 0x50 && find_erase_unit(model_.blocks, offset, unit)) {
        erase_range(unit.first, unit.size, model_.times.block_erase_ns);
    } else if (value == 0x10 && model_.chip_erase && at(offset, model_.addressing.unlock1)) {
        erase_chip(model_.times.chip_erase_ns);
    } else {
        stray(value);
    }
}

}  // namespace sim
