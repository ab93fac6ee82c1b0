/*
 * Chooses what each run of a campaign executes: the host build, or a .COM file loaded once before
 * the runs start.
 */
#include "program_runner.h"

#include <memory>
#include <vector>

#include "simcom/com_runner.h"
#include "simlink/binding.h"
#include "simlink/end_message.h"

namespace kovcut {

sim::ProgramRunner program_runner(const CampaignSetup& setup) {
    if (setup.com_file.empty()) return simlink::run_utility;
    std::shared_ptr<const std::vector<uint8_t>> com;
    try {
        com = std::make_shared<const std::vector<uint8_t>>(simcom::load_com_file(setup.com_file));
    } catch (const std::exception& e) {
        throw CampaignError(e.what());
    }
    // Copies of the runner share the loaded bytes through the pointer, which keeps them alive
    // after this function returns.
    return [com](sim::Pc& pc) {
        sim::RunOutcome outcome = simcom::run_com(pc, *com);
        simlink::take_end_message_from_console(outcome, pc.dos().console_bytes());
        return outcome;
    };
}

}  // namespace kovcut
