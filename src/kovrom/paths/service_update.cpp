// The service path, once the driver has found the service: the size check,
// the transfer window, then the save, the M option or the update. An update
// erases, programs and verifies the ROM in 4 KiB units from its bottom up,
// and starts again from the erase pass when any of the three fails, at most
// six times.
#include "kovrom/paths/service_update.h"

#include "kovrom/machine.h"
#include "kovrom/paths/flash_areas.h"
#include "kovrom/paths/mac_carry.h"
#include "kovrom/paths/mac_code_update.h"
#include "kovrom/paths/service_save.h"
#include "kovrom/paths/service_verify.h"
#include "kovrom/platform/cmos_reset.h"
#include "kovrom/run/break_guard.h"
#include "kovrom/run/console.h"
#include "kovrom/run/exit.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/option_flags.h"
#include "kovrom/run/progress.h"
#include "kovrom/run/reserved_area.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"
#include "kovrom/run/text_screen.h"
#include "kovrom/service/rom_block.h"
#include "kovrom/service/service_call.h"
#include "kovrom/service/transfer_window.h"

namespace kovrom {
namespace {

// The image is read from the file a top block's size at a time, in two
// halves: a DOS read takes at most 64 KiB - 1 bytes.
constexpr uint32_t image_piece = top_block_size;
constexpr uint16_t half_piece = image_piece / 2;
constexpr uint8_t name_attribute = 0x07;  // light grey on black
constexpr uint8_t attempt_row = 9;
constexpr uint8_t blank_row = 10;

// The ends that leave the firmware's flash service properly: the closing
// call in parameter-area mode, the block released, the pending message.
[[noreturn]] void end_service() {
    close_flash_service(run.service.link);
    release_rom_block();
    end_with_message();
}

ServiceResult call(uint8_t function, uint32_t edi, uint32_t ecx) {
    return service_call(run.service.link, function, window_esi(), edi, ecx);
}

void show_part() {
    ServiceState& service = run.service;
    ServiceResult info = call(service_get_info, 0, 0);
    service.boot_block_size = info.ebx;
    service.nvram_size = info.ecx;
    service.info_ok = info.status == 0;
    if (info.status != 0) return;
    print_message(Message::flash_part_name_label);
    write_text_attr(reinterpret_cast<const char*>(transfer_window()), name_attribute);
    show_flash_areas(service.boot_block_size, service.nvram_size);
    run.reserved = reserved_area_for(service.boot_block_size, service.nvram_size, run.option_flags);
}

// -B and -N keep what the service's sizes name. Unknown sizes, or sizes
// that cannot describe this flash, would keep the wrong bytes (or none, or
// all of them) under a run that reports success: such a run ends here,
// before anything is erased.
void refuse_unknown_reservation() {
    if (!options_reserve()) return;
    const ServiceState& service = run.service;
    if (service.info_ok &&
        reserved_sizes_fit(service.boot_block_size, service.nvram_size, run.rom_file.file_size))
        return;
    run.pending_message =
        service.info_ok ? Message::flash_rom_cannot_be_programmed : Message::no_rup_service;
    end_service();
}

// Rows 10 to 13 blanked, so that each attempt prints in the same place.
void clear_attempt_rows() {
    set_cursor(blank_row, 0);
    print_message(Message::blank_block);
    set_cursor(attempt_row, 0);
}

bool erase_pass() {
    for (uint32_t d = run.rom_file.file_size; d >= flash_unit_size; d -= flash_unit_size) {
        if (advance_progress(d)) continue;  // a reserved unit is never erased
        if (call(service_erase, d, flash_unit_size).status != 0) return false;
    }
    return true;
}

// A failed or short read of the image ends the run here: the block would
// otherwise be programmed with the bytes of an earlier piece.
bool program_pass() {
    const uint16_t block = run.service.rom_block;
    for (uint32_t d = run.rom_file.file_size; d >= flash_unit_size; d -= flash_unit_size) {
        run.pending_message = Message::read_file_fail;
        if (d % image_piece == 0) {
            if (!read_rom_piece_far(block, 0, half_piece) ||
                !read_rom_piece_far(block, half_piece, half_piece))
                end_with_message();
            if (d == image_piece) carry_board_mac_into_block();
        }
        machine::far_read_block(block, static_cast<uint16_t>(image_piece - d), transfer_window(),
                                flash_unit_size);
        run.pending_message = Message::write_flash_part_fail;
        if (advance_progress(d)) continue;  // a reserved unit is never written
        if (call(service_write, d, flash_unit_size).status != 0) return false;
    }
    return true;
}

bool attempt() {
    run.checksum.checksum_work_offset = run.checksum.checksum_offset;
    seek_rom_file(0);
    run.pending_message = Message::erase_flash_part_fail;
    print_message(Message::line_break);
    print_progress_bar();
    if (!erase_pass()) return false;
    print_message(Message::erasing_done);
    print_progress_bar();
    if (!program_pass()) return false;
    print_message(Message::programming_done);
    return verify_against_file();
}

}  // namespace

void run_service_update() {
    ServiceState& service = run.service;
    if (!option_set(option_save) && !option_set(option_mac_code)) {
        run.pending_message = Message::file_size_not_match;
        if (!check_rom_size()) end_service();
    }
    run.pending_message = Message::cannot_allocate_buffer;
    if (!probe_transfer_window(service.link)) end_with_message();
    if (option_set(option_save)) {
        save_rom_via_service();
        end_service();
    }
    show_part();
    if (option_set(option_mac_code)) {
        update_mac_code();
        end_service();
    }

    refuse_unknown_reservation();

    if (!allocate_rom_block()) end_service();
    if (!read_flash_top()) {
        // Without the board's own top 64 KiB its MAC record cannot be found,
        // and an update would drop it as if the board had none.
        run.pending_message = Message::flash_rom_cannot_be_programmed;
        end_service();
    }
    if (!prepare_mac_carry()) end_service();

    clear_attempt_rows();
    hold_breaks();
    for (service.attempts_left = service_attempts;;) {
        if (attempt()) {
            run.pending_message = Message::flash_complete;
            if (option_set(option_clear_cmos)) clear_cmos();
            if (option_set(option_reboot)) {
                reset_machine();  // back only when the machine did not reset
                run.pending_message = Message::flash_complete_reset_failed;
            }
            break;
        }
        if (--service.attempts_left == 0) break;
        clear_attempt_rows();
    }
    end_service();
}

}  // namespace kovrom
