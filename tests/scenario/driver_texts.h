// The texts a driver run shows, written out from their literal bytes (never
// taken from the program's catalogue), for exact comparisons.
#pragma once

#include <string>

namespace driver_texts {

inline std::string blanks(size_t n) {
    return std::string(n, ' ');
}

inline const std::string separator(79, '\xC4');

inline const std::string banner =
    "\n\r" + blanks(15) + "KOV FLASH Programming Utility For DOS     Ver.7.00.13\n\r" + blanks(10) +
    "Copyright (C) KOVROM developers. All rights reserved.\n\r" + separator;

inline const std::string usage =
    banner + "\n\rUsage: KOVROM ROM_FILE /<COMMAND1> \r\n" + separator + "\n\r<Command>\r\n" +
    blanks(7) + "? : Help\r\n" + blanks(6) + "-B : Disable Boot Block Programming.\r\n" +
    blanks(6) + "-N : Disable NVRAM Block Programming.\r\n" + blanks(7) +
    "S : To save Flash ROM data into file AND quit\r\n" + blanks(7) +
    "C : Clear CMOS after programming done.\r\n" + blanks(7) +
    "R : Force Reboot after programming done.\r\n" + blanks(7) +
    "L : Chipset and Flash Part list.\r\n" + blanks(7) + "K : Check BIOS ID.\r\n" + separator;

inline std::string long_error(const std::string& text) {
    return "\n\r\n\r   - ERROR -    " + text + "\n\r";
}

inline std::string file_name_line(const std::string& shown_name) {
    return "\n\rROM File Name : " + shown_name;
}

inline std::string size_line(const std::string& digits) {
    return "\n\rROM Size : " + digits + "H";
}

// What the run shows when it reaches the firmware-service path, which
// stops there for now.
inline const std::string no_service = "\n\rSystem doesn't support KOV RUP service!!\n\r";
inline const std::string cannot_be_programmed =
    "\n\r   - ERROR -    Flash ROM cannot be correctly programmed....\n\r";

}  // namespace driver_texts
