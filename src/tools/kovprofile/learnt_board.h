// A board as far as the save file, the screen text and the options tell it,
// each value with where it came from, and what none of them could tell.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "chipset_table.h"
#include "save_file.h"
#include "screen_facts.h"
#include "sim/devices/flash/flash_model.h"
#include "sim/firmware/service_profile.h"
#include "sourced.h"

namespace kovprofile {

// The options that say what the save file and the screen do not.
struct BoardOptions {
    std::optional<std::string> part;
    std::optional<std::string> chipset;
    std::optional<std::string> service;  // none, register or area
    std::optional<uint8_t> size_code;
    std::optional<uint8_t> firmware_class;
    std::optional<uint16_t> port;
    std::optional<uint32_t> boot_block;
    std::optional<uint32_t> nvram;
};

// Inputs that cannot make a board, told in one line.
class BoardError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct LearntService {
    Sourced<sim::ServiceMode> mode;
    Sourced<uint16_t> port;
    // F000 offsets of the signatures the profile places.
    Sourced<uint16_t> rup_offset;
    std::optional<Sourced<uint16_t>> c7s_offset;
    std::optional<Sourced<uint16_t>> hts_offset;
    Sourced<uint32_t> boot_block_size;
    Sourced<uint32_t> nvram_size;
    Sourced<std::string> part_name;
    std::optional<std::string> info_fails;  // why get info fails, when it does
};

struct LearntBoard {
    Sourced<const sim::FlashModel*> part;
    Sourced<const ChipsetRow*> chipset;
    // What F000:F479 and F000:F409 show the program.
    Sourced<uint8_t> size_code;
    Sourced<uint8_t> firmware_class;
    std::optional<LearntService> service;
    std::vector<std::string> records;     // the save file's records that F000 shows
    std::vector<std::string> doubts;      // what the inputs left unsure
    std::vector<std::string> not_learnt;  // what defaults stand in for
};

// Throws BoardError or PartError (part_choice.h).
LearntBoard learn_board(const SaveFile& save, const ScreenFacts& screen,
                        const BoardOptions& options);

}  // namespace kovprofile
