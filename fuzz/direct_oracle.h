// What a direct update must leave, worked out from the input alone: the
// command tail, the part (its model and the harness's own record of the
// firmware's areas), the flash before the run, the image and the injected
// fault. Nothing is asked of the program: the oracle says which units must
// hold the image, which must be as before and which may be in between, which
// message each fault must end the run with, and how far the run may go in
// bus cycles.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "direct_board.h"
#include "direct_case.h"
#include "kovrom/run/messages.h"
#include "light/light_machine.h"

namespace kovrom_fuzz {

struct DirectRun {
    const DirectCase* input = nullptr;
    const std::vector<uint8_t>* before = nullptr;
    const std::vector<uint8_t>* image = nullptr;  // the file as the run found it
    const std::vector<uint8_t>* after = nullptr;
    const std::vector<uint8_t>* file_after = nullptr;  // BIOS.ROM after the run (nullptr: gone)
    light::End end = light::End::returned;
    bool printed = false;  // the exit printed `message`
    kovrom::Message message = kovrom::Message::usage;
    std::string_view console;
    const DirectBoard* board = nullptr;  // the hardware as the run left it
    std::array<uint8_t, 128> cmos_before{};
};

// The machine calls a run of this input may make: its work over the file's
// bytes and the longest wait the hardware can force (one wait that runs to
// its bound), with room to spare. A run that needs more has waited where
// the part had long told it the operation failed.
uint64_t direct_step_budget(const DirectCase& input);

// Fails (aborts with the reason) unless the run ended as the input allows.
void check_direct_run(const DirectRun& run);

}  // namespace kovrom_fuzz
