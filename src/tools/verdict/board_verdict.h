// The one judgement of a run's end that kovsim, kovcut and the preflight
// share: whether the board would start at the next power-on, whether the
// flash holds the image outside the areas the run had to keep, and those
// areas as exact ranges. It is worked out from the flash before and after
// the run, the board, the image and the command tail, never from what the
// program reserved or thinks it wrote.
//
//   verdict::RunInputs in{board, before, after, image, tail_characters};
//   const verdict::Verdict v = verdict::judge_run(in);
//   v.would_start, v.matches_image, v.kept, v.kept_intact ...
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board_start.h"
#include "kept_areas.h"
#include "part_layouts.h"
#include "sim/board.h"
#include "tail_request.h"

namespace verdict {

struct RunInputs {
    const sim::Board& board;          // as the run powered it on (part, service, patches)
    std::span<const uint8_t> before;  // the flash at power-on
    std::span<const uint8_t> after;   // the flash at the end
    std::span<const uint8_t> image;   // the file the tail names, empty when none
    std::string tail;                 // the command tail's characters, leading blank included
    // Sizes of the boot block and the NVRAM area in place of the board's
    // (kovcut's --boot-block and --nvram).
    std::optional<AreaSizes> sizes = std::nullopt;
};

struct Verdict {
    TailRequest request;
    bool flash_changed = false;
    StartCheck start;
    // Whether the flash equals the image outside the kept and carried
    // ranges; nothing unless the run was an update with an image of the
    // flash's size.
    std::optional<bool> matches_image;
    std::optional<uint32_t> image_differs_at;  // the first such address
    // The kept ranges; nothing when the areas' sizes are not known (a part
    // without a layout on the direct path) and the run asked to keep one.
    std::optional<std::vector<AddressRange>> kept;
    // Whether the kept ranges hold what they held at power-on; nothing when
    // none is kept or they are not known.
    std::optional<bool> kept_intact;
    std::optional<uint32_t> kept_changed_at;
    // The board's own records an update through the service carries into
    // the image (its MAC record, and the boot block checksum that class 38h
    // firmware refreshes over it), left out of the comparisons.
    std::vector<AddressRange> carried;
};

Verdict judge_run(const RunInputs& inputs);

// The report's keys: board_would_start, board_start_problems,
// flash_matches_image, image_differs_at, kept_ranges, kept_areas_intact,
// carried_ranges and verdict (the summary).
nlohmann::json report_keys(const Verdict& verdict);

// One line: "the board would start at the next power-on; the flash holds
// the image outside the kept boot block FFFFC000-FFFFFFFF", or "the board
// would NOT start at the next power-on: ..." with the reasons.
std::string summary(const Verdict& verdict);

// Whether the summary tells more than the run's end does: the run changed
// the flash, or the board would not start.
bool worth_telling(const Verdict& verdict);

}  // namespace verdict
