// The catalogue's texts. Line ends are stored inside the texts, mostly as
// LF CR; a text that starts with a bare CR overwrites the cursor's line.
// 0xC4 is the horizontal line and 0x10 the right-pointing triangle of the
// PC's code page 437.
#include "kovrom/run/messages.h"

#include "kovrom/run/fixed_text.h"

namespace kovrom {
namespace {

// 79 columns, one short of an 80-column line: the cursor does not wrap by itself, so the line
// break that follows gives no empty line.
constexpr auto separator = repeat<79>('\xC4');
// A piece for joining, so it carries no "$" yet; stored_text adds that once at the end and refuses
// a text that already holds one. It ends without a line break, which the text after it has to
// bring.
constexpr auto banner = join(
    "\n\r", repeat<15>(' '), "KOV FLASH Programming Utility For DOS     Ver.7.00.13", "\n\r",
    repeat<10>(' '), "Copyright (C) KOVROM developers. All rights reserved.", "\n\r", separator);
// The help begins with the whole banner, so printing the banner before it would show it twice.
constexpr auto usage =
    join(banner, "\n\r",                                 //
         "Usage: KOVROM ROM_FILE /<COMMAND1> ", "\r\n",  //
         separator, "\n\r",                              //
         "<Command>\r\n",                                //
         repeat<7>(' '), "? : Help\r\n",                 //
         repeat<6>(' '), "-B : Disable Boot Block Programming.\r\n", repeat<6>(' '),
         "-N : Disable NVRAM Block Programming.\r\n", repeat<7>(' '),
         "S : To save Flash ROM data into file AND quit\r\n", repeat<7>(' '),
         "C : Clear CMOS after programming done.\r\n", repeat<7>(' '),
         "R : Force Reboot after programming done.\r\n", repeat<7>(' '),
         "L : Chipset and Flash Part list.\r\n", repeat<7>(' '), "K : Check BIOS ID.\r\n",  //
         separator);

// 3 blanks, 9 characters and 4 blanks make 16 columns. Second lines of an error text are indented
// by repeat<16> to stand under the first, so a change of width here must be repeated there.
constexpr auto error_prefix = join(repeat<3>(' '), "- ERROR -", repeat<4>(' '));

// Short form: a line break, the prefix and the text.
template <typename... Parts>
constexpr auto short_error(const Parts&... text) {
    // No line break follows the text. A message that needs one passes "\n\r" as a further piece,
    // as the file size error does.
    return join("\n\r", error_prefix, text...);
}
// Long form: an empty line, the prefix, the text and a line break.
template <size_t N>
constexpr auto long_error(const char (&text)[N]) {
    // The break is built in here, and the parameter takes a single string literal only; a text
    // made of several pieces has to use the short form.
    return join("\n\r\n\r", error_prefix, text, "\n\r");
}

// The lookup goes by position and reads only the text; the message is kept in the row so that the
// compile-time check can compare it with that position.
struct CatalogueRow {
    Message message;
    // Ends with "$" and has no NUL behind it, so it suits DOS string output but not the C string
    // functions, which would read past its end.
    const char* text;
};

// Each stored text is a named constant so its address can sit in the table.
constexpr auto banner_text = stored_text(banner);
constexpr auto usage_text = stored_text(usage);
constexpr auto rom_file_name_label = stored_text("\n\rROM File Name : ");
constexpr auto rom_size_label = stored_text("\n\rROM Size : ");
constexpr auto chipset_vendor_label = stored_text("\n\rChipset Vendor : ");
constexpr auto flash_part_vendor_label = stored_text("\n\rFlash Part Vendor : ");
constexpr auto flash_part_name_label = stored_text("\n\rFlash Part Name: ");
constexpr auto boot_block_label = stored_text("\n\rBootBlock : ");
constexpr auto nvram_label = stored_text("\n\rNVRAM : ");
constexpr auto old_mac_code_label = stored_text("\n\rOld MAC CODE : ");
constexpr auto new_mac_code_label = stored_text("\n\rNew MAC CODE : ");
constexpr auto reserved_suffix = stored_text(" ... Reserved");
constexpr auto flash_part_list_heading = stored_text("\n\r-  Flash Part Support List  - \n\r");
constexpr auto chipset_list_heading = stored_text("\n\r-  Chipset Support List  - \n\r");
constexpr auto separator_line = stored_text("\n\r", separator);
constexpr auto line_break = stored_text("\n\r");
constexpr auto blank_block = stored_text(repeat<65>(' '), "\n\r", repeat<65>(' '), "\n\r",
                                         repeat<65>(' '), "\n\r", repeat<65>(' '), "\n\r");
constexpr auto progress_bar = stored_text("\r", repeat<32>('.'), "\r");
constexpr auto erasing_done = stored_text("     Erasing Done!\n\r");
constexpr auto programming_done = stored_text("     Programming Done!\n\r");
constexpr auto verify_rom_data_now = stored_text("\r     Verify ROM data now...");
constexpr auto update_mac_code_now = stored_text("\n\n\r     Update MAC code now...");
constexpr auto no_mac_code_warning =
    stored_text("\n\r - WARNING -    There is no MAC code in BIOS file.\n\r", repeat<16>(' '),
                "Are you sure to write this BIOS into flash ROM ?\n\r", repeat<16>(' '),
                "[Enter] to continue Or [Esc] to cancel... ");
constexpr auto flash_complete = stored_text("\r     Flash Complete .....", repeat<14>(' '), "\n\r");
constexpr auto rom_saving_successful =
    stored_text("\n\r\n\r\x10", " BIOS ROM data saving successful.\n\r");
constexpr auto gpnv_area_erased = stored_text("\n\rErase GPNV Area OK.......\n\r");
constexpr auto update_complete = stored_text("\r     Update Complete ..... ");
// The update is verified and the flash holds the new firmware, but the
// machine still runs the old one: the user has to reset it by hand. The
// keyboard, behind the same controller, may not answer Ctrl-Alt-Del.
constexpr auto flash_complete_reset_failed =
    stored_text("\r     Flash Complete .....", repeat<14>(' '), "\n\r", error_prefix,
                "System reset failed, please press the reset button.....\n\r");
constexpr auto erase_flash_part_fail = stored_text("\n\rErase flash part fail!\n\r");
constexpr auto read_file_fail = stored_text("\n\rRead File Fail!\n\r");
constexpr auto write_flash_part_fail = stored_text("\n\rWrite flash part fail!\n\r");
constexpr auto allocate_bios_memory_failed =
    stored_text("\n\rAllocate BIOS function memory failed...!");
constexpr auto cannot_allocate_buffer =
    stored_text("\n\rCan't allocate a buffer at sequence physical memory!");
constexpr auto no_rup_service = stored_text("\n\rSystem doesn't support KOV RUP service!!\n\r");
constexpr auto due_to_emm386 = stored_text(short_error("Due to EMM386....."));
constexpr auto chipset_initialize_failed =
    stored_text(short_error("Chipset Initialize failed....."));
constexpr auto chipset_not_supported = stored_text(short_error("Chipset not supported....."));
constexpr auto flash_part_not_supported = stored_text(short_error("Flash Part not supported....."));
constexpr auto flash_rom_cannot_be_programmed =
    stored_text(short_error("Flash ROM cannot be correctly programmed....", "\n\r"));
constexpr auto get_file_size_fail = stored_text(short_error("Get File size fail!", "\n\r"));
constexpr auto bios_tag_not_found = stored_text(short_error("BIOS Tag Not Found....."));
constexpr auto bios_file_older =
    stored_text(short_error("This BIOS file is older than the current system BIOS....."));
constexpr auto bios_version_id_not_found =
    stored_text(short_error("BIOS veriosn ID not found, this ROM file may not be suitable", "\n\r",
                            repeat<16>(' '), "for this MB..."));
constexpr auto file_not_found = stored_text(long_error("File not found!"));
constexpr auto file_size_not_match = stored_text(long_error("File size not mach!"));
constexpr auto cannot_create_file = stored_text(long_error("Can't creat file !"));
constexpr auto boot_block_checksum_bad = stored_text(long_error("BootBlock Checksum is bad."));
constexpr auto no_mac_code_on_board =
    stored_text(long_error("There is no MAC code on this board."));
constexpr auto mac_code_size_not_match = stored_text(long_error("MAC code size not mach."));
constexpr auto incorrect_mac_code = stored_text(long_error("Incorrect MAC code."));

constexpr CatalogueRow catalogue[] = {
    {Message::banner, banner_text.bytes},
    {Message::usage, usage_text.bytes},
    {Message::rom_file_name_label, rom_file_name_label.bytes},
    {Message::rom_size_label, rom_size_label.bytes},
    {Message::chipset_vendor_label, chipset_vendor_label.bytes},
    {Message::flash_part_vendor_label, flash_part_vendor_label.bytes},
    {Message::flash_part_name_label, flash_part_name_label.bytes},
    {Message::boot_block_label, boot_block_label.bytes},
    {Message::nvram_label, nvram_label.bytes},
    {Message::old_mac_code_label, old_mac_code_label.bytes},
    {Message::new_mac_code_label, new_mac_code_label.bytes},
    {Message::reserved_suffix, reserved_suffix.bytes},
    {Message::flash_part_list_heading, flash_part_list_heading.bytes},
    {Message::chipset_list_heading, chipset_list_heading.bytes},
    {Message::separator_line, separator_line.bytes},
    {Message::line_break, line_break.bytes},
    {Message::blank_block, blank_block.bytes},
    {Message::progress_bar, progress_bar.bytes},
    {Message::erasing_done, erasing_done.bytes},
    {Message::programming_done, programming_done.bytes},
    {Message::verify_rom_data_now, verify_rom_data_now.bytes},
    {Message::update_mac_code_now, update_mac_code_now.bytes},
    {Message::no_mac_code_warning, no_mac_code_warning.bytes},
    {Message::flash_complete, flash_complete.bytes},
    {Message::rom_saving_successful, rom_saving_successful.bytes},
    {Message::gpnv_area_erased, gpnv_area_erased.bytes},
    {Message::update_complete, update_complete.bytes},
    {Message::flash_complete_reset_failed, flash_complete_reset_failed.bytes},
    {Message::erase_flash_part_fail, erase_flash_part_fail.bytes},
    {Message::read_file_fail, read_file_fail.bytes},
    {Message::write_flash_part_fail, write_flash_part_fail.bytes},
    {Message::allocate_bios_memory_failed, allocate_bios_memory_failed.bytes},
    {Message::cannot_allocate_buffer, cannot_allocate_buffer.bytes},
    {Message::no_rup_service, no_rup_service.bytes},
    {Message::due_to_emm386, due_to_emm386.bytes},
    {Message::chipset_initialize_failed, chipset_initialize_failed.bytes},
    {Message::chipset_not_supported, chipset_not_supported.bytes},
    {Message::flash_part_not_supported, flash_part_not_supported.bytes},
    {Message::flash_rom_cannot_be_programmed, flash_rom_cannot_be_programmed.bytes},
    {Message::get_file_size_fail, get_file_size_fail.bytes},
    {Message::bios_tag_not_found, bios_tag_not_found.bytes},
    {Message::bios_file_older, bios_file_older.bytes},
    {Message::bios_version_id_not_found, bios_version_id_not_found.bytes},
    {Message::file_not_found, file_not_found.bytes},
    {Message::file_size_not_match, file_size_not_match.bytes},
    {Message::cannot_create_file, cannot_create_file.bytes},
    {Message::boot_block_checksum_bad, boot_block_checksum_bad.bytes},
    {Message::no_mac_code_on_board, no_mac_code_on_board.bytes},
    {Message::mac_code_size_not_match, mac_code_size_not_match.bytes},
    {Message::incorrect_mac_code, incorrect_mac_code.bytes},
};

// Runs at compile time only. Equal counts and a match at each position together prove that a value
// below Message::count has exactly one row.
constexpr bool catalogue_in_enum_order() {
    if (sizeof(catalogue) / sizeof(catalogue[0]) != static_cast<size_t>(Message::count))
        return false;
    // A swapped or repeated row shows up as a wrong position: the same message in rows 5 and 6
    // fails at row 6 at the latest.
    for (size_t i = 0; i < sizeof(catalogue) / sizeof(catalogue[0]); ++i)
        if (static_cast<size_t>(catalogue[i].message) != i) return false;
    return true;
}
static_assert(catalogue_in_enum_order(), "one row per message, in the enum's order");

}  // namespace

// The result is never null and stays valid for the whole run, since it points into constant
// storage; the caller must not free or change it.
const char* message_text(Message message) {
    auto index = static_cast<size_t>(message);
    // A value outside the enum, Message::count included, gives row 0, the banner, instead of a
    // read past the table. A negative value becomes a huge size_t and is caught by the same test.
    if (index >= static_cast<size_t>(Message::count)) index = 0;
    return catalogue[index].text;
}

}  // namespace kovrom
