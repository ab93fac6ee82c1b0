// Runs on boards whose firmware offers the flash service: the board with its
// service changed, an image for it on the drive, and the service's calls
// read back from the report.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board.h"
#include "support/images.h"
#include "support/scenario.h"

namespace service_runs {

struct Call {
    unsigned function;
    uint32_t edi;
    uint32_t ecx;
    unsigned status;
};

inline std::vector<Call> calls(const kovrom_test::ScenarioResult& r) {
    std::vector<Call> list;
    for (const auto& entry : r.report.at("service_calls"))
        list.push_back({entry.at("function").get<unsigned>(), entry.at("edi").get<uint32_t>(),
                        entry.at("ecx").get<uint32_t>(), entry.at("status").get<unsigned>()});
    return list;
}

inline std::vector<Call> calls_of(const kovrom_test::ScenarioResult& r, unsigned function) {
    std::vector<Call> list;
    for (const Call& call : calls(r))
        if (call.function == function) list.push_back(call);
    return list;
}

// The top_distance of each call, in order.
inline std::vector<uint32_t> distances(const std::vector<Call>& list) {
    std::vector<uint32_t> edi;
    for (const Call& call : list) edi.push_back(call.edi);
    return edi;
}

inline bool closed(const kovrom_test::ScenarioResult& r) {
    return !calls_of(r, 7).empty();
}

// The board `name` with `faults` (kinds as for --fault) added to its service.
inline sim::Board board_with(const std::string& name, const std::vector<std::string>& faults = {}) {
    sim::Board board = sim::load_board(name);
    for (const std::string& kind : faults)
        EXPECT_TRUE(sim::parse_service_fault(kind, board.service.faults)) << kind;
    return board;
}

// An update of BIOS.ROM, an image unlike the board's flash, with `words`
// after the file name.
inline kovrom_test::Scenario update(const sim::Board& board,
                                    const std::vector<std::string>& options = {},
                                    uint8_t seed = 0x5A) {
    kovrom_test::Scenario s;
    s.board_profile = board;
    s.words = {"BIOS.ROM"};
    s.words.insert(s.words.end(), options.begin(), options.end());
    s.files["BIOS.ROM"] = kovrom_test::as_string(kovrom_test::make_image(board.flash_size, seed));
    return s;
}

inline std::string message_of(const kovrom_test::ScenarioResult& r) {
    return kovrom_test::escaped(r.console);
}

}  // namespace service_runs
