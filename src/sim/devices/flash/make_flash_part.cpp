/*
 * Chooses the class that speaks a model's command set and returns it as the base type, with the
 * caller's array, clock, settings and faults passed through unchanged.
 */
#include "sim/devices/flash/make_flash_part.h"

#include "sim/devices/flash/fwh_part.h"
#include "sim/devices/flash/jedec_part.h"
#include "sim/devices/flash/page_write_part.h"
#include "sim/devices/flash/sst28_part.h"

namespace sim {

std::unique_ptr<FlashModelPart> make_flash_part(const FlashModel& model, std::span<uint8_t> array,
                                                const VirtualClock& clock,
                                                const FlashSettings& settings,
                                                const FlashFaults& faults) {
    switch (model.command_set) {
        case CommandSet::jedec:
            return std::make_unique<JedecPart>(model, array, clock, settings, faults);
        case CommandSet::firmware_hub:
            return std::make_unique<FwhPart>(model, array, clock, settings, faults);
        case CommandSet::sst28:
            return std::make_unique<Sst28Part>(model, array, clock, settings, faults);
        case CommandSet::page_write:
            return std::make_unique<PageWritePart>(model, array, clock, settings, faults);
    }
    // Reached only with a command_set value that no case names, and the result is then null.
    // Without a default label, compilers that check enum switches can warn when a new command set
    // lacks a case.
    return nullptr;
}

}  // namespace sim
