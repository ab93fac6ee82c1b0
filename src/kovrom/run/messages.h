// The message catalogue: every fixed text the utility shows, each defined
// once. `PendingMessage` names one of them; the driver prints it at the end.
#pragma once

#include <stdint.h>

namespace kovrom {

enum class Message : uint8_t {
    // Banner and usage.
    banner,
    usage,
    // Labels, each on a new line, with a value printed after them.
    rom_file_name_label,
    rom_size_label,
    chipset_vendor_label,
    flash_part_vendor_label,
    flash_part_name_label,
    boot_block_label,
    nvram_label,
    old_mac_code_label,
    new_mac_code_label,
    reserved_suffix,
    // Headings, separators and progress.
    flash_part_list_heading,
    chipset_list_heading,
    separator_line,
    line_break,
    blank_block,
    progress_bar,
    erasing_done,
    programming_done,
    verify_rom_data_now,
    update_mac_code_now,
    no_mac_code_warning,
    // Outcomes.
    flash_complete,
    rom_saving_successful,
    gpnv_area_erased,
    update_complete,
    // "Flash Complete ....." and, under it, that the machine did not reset.
    flash_complete_reset_failed,
    erase_flash_part_fail,
    read_file_fail,
    write_flash_part_fail,
    allocate_bios_memory_failed,
    cannot_allocate_buffer,
    no_rup_service,
    // Errors behind the error prefix.
    due_to_emm386,
    chipset_initialize_failed,
    chipset_not_supported,
    flash_part_not_supported,
    flash_rom_cannot_be_programmed,
    get_file_size_fail,
    bios_tag_not_found,
    bios_file_older,
    bios_version_id_not_found,
    file_not_found,
    file_size_not_match,
    cannot_create_file,
    boot_block_checksum_bad,
    no_mac_code_on_board,
    mac_code_size_not_match,
    incorrect_mac_code,
    count  // not a message
};

using PendingMessage = Message;

// The stored text of `message`, ended by "$" for DOS string output.
const char* message_text(Message message);

}  // namespace kovrom
