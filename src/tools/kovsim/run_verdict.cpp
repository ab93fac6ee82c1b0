/*
 * Keeps the board and the flash contents from power-on and passes them, with the final flash, to
 * judge_run.
 */
#include "run_verdict.h"

#include <stdexcept>

namespace kovsim {

void RunWitness::power_on(sim::Pc& pc) {
    board_ = pc.board();
    before_ = pc.flash_contents();
}

verdict::Verdict RunWitness::judge(const std::vector<uint8_t>& after, const std::string& tail,
                                   const std::vector<uint8_t>& image) const {
    // Only power_on fills board_, so it must have run before judge.
    if (!board_) throw std::logic_error("the run's power-on was not seen");
    return verdict::judge_run({*board_, before_, after, image, tail});
}

}  // namespace kovsim
