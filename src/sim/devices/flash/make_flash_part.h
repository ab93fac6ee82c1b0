// Builds the command-set model a part's row names, working on `array` in place.
#pragma once

#include <memory>
#include <span>

#include "sim/devices/flash/flash_model_part.h"

namespace sim {

std::unique_ptr<FlashModelPart> make_flash_part(const FlashModel& model, std::span<uint8_t> array,
                                                const VirtualClock& clock,
                                                const FlashSettings& settings,
                                                const FlashFaults& faults);

}  // namespace sim
