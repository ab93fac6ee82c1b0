// One run of the update on a copy of the board's flash, on the host build of
// the core or on a KOVROM.COM on the emulated 386: the image on a scratch
// drive as BIOS.ROM, the options after it, the flash as it was at power-on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/session.h"

namespace kovpreflight {

struct RunPlan {
    sim::Board board;  // its flash_image: the flash at power-on
    std::vector<uint8_t> image;
    std::vector<std::string> options;
    std::vector<uint8_t> com;  // empty: the host build
    std::string keys;          // in the keyboard buffer from the start
};

// The words after the program's name: BIOS.ROM, then the options.
std::vector<std::string> tail_words(const std::vector<std::string>& options);
std::string tail_characters(const std::vector<std::string>& options);

// Throws sim::SessionError or sim::BoardError for a set-up the simulator refuses.
sim::SessionResult run_once(const RunPlan& plan);

}  // namespace kovpreflight
