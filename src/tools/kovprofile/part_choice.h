// Which of the simulator's part models the board carries: the ID word the
// probe read (the trace of /I), checked against each model's ID bytes and
// unlock addressing, and the names the screen printed for it, matched
// against the models' names and descriptions.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "save_file.h"
#include "screen_facts.h"
#include "sim/devices/flash/flash_model.h"
#include "sourced.h"

namespace kovprofile {

// No model fits, or several do and nothing tells them apart.
class PartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PartChoice {
    Sourced<const sim::FlashModel*> part;
    std::vector<std::string> notes;  // doubts the profile states beside the part
};

// `option`: --part, a model name or a printed name. Only models of the save
// file's size are taken. Throws PartError.
PartChoice choose_part(const ScreenFacts& screen, const SaveFile& save,
                       const std::optional<std::string>& option);

// Whether a model answers an ID read of the trace: its ID word is the one
// read, and its command decoding takes that read's unlock cycles.
bool answers_trace_line(const sim::FlashModel& model, const TraceLine& line);
// Whether its command decoding takes an ID read with that second unlock
// offset (0000: the firmware-hub read, a lone 90h write).
bool takes_id_read(const sim::FlashModel& model, uint16_t offset);

// How well a printed name ("AMIC 29002L", "SST 39SF020A") names a model:
// the longest stretches its part numbers share with the model's name and
// description, and a point for each maker's word they share. 0: not at all.
unsigned name_score(const std::string& printed, const sim::FlashModel& model);

}  // namespace kovprofile
