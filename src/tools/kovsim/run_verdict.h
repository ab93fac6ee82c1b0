// kovsim's side of the judgement of a run's end: the flash and the board as
// the machine powered on, kept for the judgement once the run is over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/pc.h"
#include "verdict/board_verdict.h"

namespace kovsim {

class RunWitness {
  public:
    // At power-on, before the program starts.
    void power_on(sim::Pc& pc);

    // The judgement of the flash `after` the run given `tail`, with `image`
    // the file the tail names (empty: none).
    verdict::Verdict judge(const std::vector<uint8_t>& after, const std::string& tail,
                           const std::vector<uint8_t>& image) const;

  private:
    std::optional<sim::Board> board_;
    std::vector<uint8_t> before_;
};

}  // namespace kovsim
