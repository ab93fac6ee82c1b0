// The command-line parser that fills the option set.
#pragma once

#include <stdint.h>

#include "kovrom/run/option_flags.h"

namespace kovrom {

// Reads the command tail of the program segment prefix into
// run.option_flags, run.rom_file.file_name and run.saved_mac_tag. Prints
// nothing; every problem sets option_parameter_error and stops the parse.
void parse_command_line();

// Two hexadecimal digit characters to one byte, either case. Other
// characters are converted by the same arithmetic: the parser refuses them
// before it converts a pair.
uint8_t hex_pair_to_byte(char high, char low);

}  // namespace kovrom
