// The preflight's own input: the files it is given, each checked before
// anything runs, and the command tail, read by the utility's grammar. Every
// refusal is one line for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovpreflight {

// A refusal of the preflight's own input (exit status 2).
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of a regular file of at most `largest` bytes; `what` names it
// in the refusal ("the image 'NEW.ROM'"). Throws InputError.
std::vector<uint8_t> read_input_file(const std::string& what, const std::string& path,
                                     uint64_t largest);

// Throws InputError for a size no flash image can have: none, or one that
// is no whole number of 64 KiB blocks, or above the largest flash part.
void check_image_size(const std::string& what, uint64_t size);

// Throws InputError for options the utility would refuse with its usage
// screen (or "Incorrect MAC code."), for one written the host's way, and
// for a run that is no update (/S, /L, /I, /G, /M, /?).
void check_options(const std::vector<std::string>& options, uint8_t dos_oem_number);

}  // namespace kovpreflight
