// Every catalogue text byte for byte: line ends in their stored order, the
// separator and marks of code page 437, the error prefix and its two forms.
#include <gtest/gtest.h>

#include <string>

#include "kovrom/run/messages.h"

namespace {

using kovrom::Message;

// What DOS string output shows of a stored text: the bytes before its "$".
std::string shown(Message message) {
    const char* stored = kovrom::message_text(message);
    std::string text;
    for (size_t i = 0; i < 4096; ++i) {
        if (stored[i] == '$') return text;
        text += stored[i];
    }
    ADD_FAILURE() << "stored text without its \"$\"";
    return text;
}

std::string blanks(size_t n) {
    return std::string(n, ' ');
}

const std::string separator(79, '\xC4');
const std::string prefix = "   - ERROR -    ";

std::string short_error(const std::string& text) {
    return "\n\r" + prefix + text;
}
std::string long_error(const std::string& text) {
    return "\n\r\n\r" + prefix + text + "\n\r";
}

const std::string banner =
    "\n\r" + blanks(15) + "KOV FLASH Programming Utility For DOS     Ver.7.00.13\n\r" + blanks(10) +
    "Copyright (C) KOVROM developers. All rights reserved.\n\r" + separator;

struct CatalogueCase {
    Message message;
    std::string expected;
};

const CatalogueCase catalogue_cases[] = {
    {Message::banner, banner},
    {Message::usage,
     banner + "\n\r" + "Usage: KOVROM ROM_FILE /<COMMAND1> \r\n" + separator + "\n\r<Command>\r\n" +
         blanks(7) + "? : Help\r\n" + blanks(6) + "-B : Disable Boot Block Programming.\r\n" +
         blanks(6) + "-N : Disable NVRAM Block Programming.\r\n" + blanks(7) +
         "S : To save Flash ROM data into file AND quit\r\n" + blanks(7) +
         "C : Clear CMOS after programming done.\r\n" + blanks(7) +
         "R : Force Reboot after programming done.\r\n" + blanks(7) +
         "L : Chipset and Flash Part list.\r\n" + blanks(7) + "K : Check BIOS ID.\r\n" + separator},
    {Message::rom_file_name_label, "\n\rROM File Name : "},
    {Message::rom_size_label, "\n\rROM Size : "},
    {Message::chipset_vendor_label, "\n\rChipset Vendor : "},
    {Message::flash_part_vendor_label, "\n\rFlash Part Vendor : "},
    {Message::flash_part_name_label, "\n\rFlash Part Name: "},
    {Message::boot_block_label, "\n\rBootBlock : "},
    {Message::nvram_label, "\n\rNVRAM : "},
    {Message::old_mac_code_label, "\n\rOld MAC CODE : "},
    {Message::new_mac_code_label, "\n\rNew MAC CODE : "},
    {Message::reserved_suffix, " ... Reserved"},
    {Message::flash_part_list_heading, "\n\r-  Flash Part Support List  - \n\r"},
    {Message::chipset_list_heading, "\n\r-  Chipset Support List  - \n\r"},
    {Message::separator_line, "\n\r" + separator},
    {Message::line_break, "\n\r"},
    {Message::blank_block,
     blanks(65) + "\n\r" + blanks(65) + "\n\r" + blanks(65) + "\n\r" + blanks(65) + "\n\r"},
    {Message::progress_bar, "\r" + std::string(32, '.') + "\r"},
    {Message::erasing_done, "     Erasing Done!\n\r"},
    {Message::programming_done, "     Programming Done!\n\r"},
    {Message::verify_rom_data_now, "\r     Verify ROM data now..."},
    {Message::update_mac_code_now, "\n\n\r     Update MAC code now..."},
    {Message::no_mac_code_warning, "\n\r - WARNING -    There is no MAC code in BIOS file.\n\r" +
                                       blanks(16) +
                                       "Are you sure to write this BIOS into flash ROM ?\n\r" +
                                       blanks(16) + "[Enter] to continue Or [Esc] to cancel... "},
    {Message::flash_complete, "\r     Flash Complete ....." + blanks(14) + "\n\r"},
    {Message::rom_saving_successful, "\n\r\n\r\x10 BIOS ROM data saving successful.\n\r"},
    {Message::gpnv_area_erased, "\n\rErase GPNV Area OK.......\n\r"},
    {Message::update_complete, "\r     Update Complete ..... "},
    {Message::flash_complete_reset_failed,
     "\r     Flash Complete ....." + blanks(14) + "\n\r" + prefix +
         "System reset failed, please press the reset button.....\n\r"},
    {Message::erase_flash_part_fail, "\n\rErase flash part fail!\n\r"},
    {Message::read_file_fail, "\n\rRead File Fail!\n\r"},
    {Message::write_flash_part_fail, "\n\rWrite flash part fail!\n\r"},
    {Message::allocate_bios_memory_failed, "\n\rAllocate BIOS function memory failed...!"},
    {Message::cannot_allocate_buffer, "\n\rCan't allocate a buffer at sequence physical memory!"},
    {Message::no_rup_service, "\n\rSystem doesn't support KOV RUP service!!\n\r"},
    {Message::due_to_emm386, short_error("Due to EMM386.....")},
    {Message::chipset_initialize_failed, short_error("Chipset Initialize failed.....")},
    {Message::chipset_not_supported, short_error("Chipset not supported.....")},
    {Message::flash_part_not_supported, short_error("Flash Part not supported.....")},
    {Message::flash_rom_cannot_be_programmed,
     short_error("Flash ROM cannot be correctly programmed....") + "\n\r"},
    {Message::get_file_size_fail, short_error("Get File size fail!") + "\n\r"},
    {Message::bios_tag_not_found, short_error("BIOS Tag Not Found.....")},
    {Message::bios_file_older,
     short_error("This BIOS file is older than the current system BIOS.....")},
    {Message::bios_version_id_not_found,
     short_error("BIOS veriosn ID not found, this ROM file may not be suitable") + "\n\r" +
         blanks(16) + "for this MB..."},
    {Message::file_not_found, long_error("File not found!")},
    {Message::file_size_not_match, long_error("File size not mach!")},
    {Message::cannot_create_file, long_error("Can't creat file !")},
    {Message::boot_block_checksum_bad, long_error("BootBlock Checksum is bad.")},
    {Message::no_mac_code_on_board, long_error("There is no MAC code on this board.")},
    {Message::mac_code_size_not_match, long_error("MAC code size not mach.")},
    {Message::incorrect_mac_code, long_error("Incorrect MAC code.")},
};

TEST(ConsoleCatalogue, EveryMessageIsStoredByteForByte) {
    static_assert(std::size(catalogue_cases) == static_cast<size_t>(Message::count),
                  "one case per message");
    for (const CatalogueCase& c : catalogue_cases) {
        EXPECT_EQ(shown(c.message), c.expected) << "message #" << static_cast<int>(c.message);
    }
}

}  // namespace
