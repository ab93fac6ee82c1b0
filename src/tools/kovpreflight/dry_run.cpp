#include "dry_run.h"

#include "kovcut/scratch_drive.h"
#include "preflight.h"
#include "simcom/com_runner.h"
#include "simlink/binding.h"
#include "simlink/end_message.h"

namespace kovpreflight {

std::vector<std::string> tail_words(const std::vector<std::string>& options) {
    std::vector<std::string> words{drive_image_name};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

std::string tail_characters(const std::vector<std::string>& options) {
    return sim::CommandTail::from_words(tail_words(options)).characters();
}

sim::SessionResult run_once(const RunPlan& plan) {
    kovcut::ScratchDrive drive(drive_image_name, plan.image);
    sim::SessionSetup s;
    s.board = plan.board;
    s.flash = plan.board.flash_image;
    s.drive = drive.path();
    s.tail = sim::CommandTail::from_words(tail_words(plan.options));
    s.keys = plan.keys;
    if (plan.com.empty()) return sim::run_session(s, simlink::run_utility);
    const std::vector<uint8_t>& com = plan.com;
    return sim::run_session(s, [&com](sim::Pc& pc) {
        sim::RunOutcome outcome = simcom::run_com(pc, com);
        simlink::take_end_message_from_console(outcome, pc.dos().console_bytes());
        return outcome;
    });
}

}  // namespace kovpreflight
