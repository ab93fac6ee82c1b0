// The image an update campaign writes. It differs from the board's flash in
// every 4 KiB unit, so that a unit the program never rewrites shows after
// the run, and in every unit where the board holds a 0 bit it wants a 1
// bit that only an erase can give back, so that a unit the program programs
// without erasing shows too (a unit already all FFh needs no erase). It
// keeps only the bytes the firmware needs to start (firmware_start.h), so
// that a cut is judged on the board's own start-up and a complete update
// leaves them as they were. Its top 64 KiB hold no MAC record, so the run
// asks no question.
#pragma once

#include <cstdint>
#include <vector>

namespace kovcut {

std::vector<uint8_t> campaign_image(const std::vector<uint8_t>& board_flash, uint64_t seed);

}  // namespace kovcut
