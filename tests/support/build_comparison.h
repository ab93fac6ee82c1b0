// What the host build and KOVROM.COM must agree on after the same scenario,
// and a short, readable account of the first difference in each part.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace kovrom_test {

// The report keys that legitimately differ between the builds: the run's
// simulated time (KOVROM.COM also spends time on its own instructions, the
// host build only at the machine layer) and the bus cycle count (the host
// build's PSP and DOS-block accesses are cycles of its machine layer,
// KOVROM.COM's are ordinary memory accesses).
inline constexpr const char* build_dependent_report_keys[] = {"simulated_us", "bus_cycles"};

// The message the program had pending when the simulator stopped it, as the
// host build's runner reads it from the core's state; the .COM runner sees
// no variables of the program and leaves it null. It is compared when given.
// (The end message and its kind both runners read off the console.)
inline constexpr const char* runner_read_report_keys[] = {"before-stop"};

// Each difference of the end, console, screen, flash, report and drive as
// one paragraph; empty when the runs agree there.
std::vector<std::string> result_differences(const ScenarioResult& host, const ScenarioResult& com);

// The first index where two digests' entries differ (one list ending early
// counts); none when they are the same.
std::optional<uint64_t> first_trace_difference(const std::vector<uint64_t>& host,
                                               const std::vector<uint64_t>& com);

// The entries around a trace difference at `index`: both builds' texts from
// `from` on, the differing line marked.
std::string trace_difference_text(uint64_t index, uint64_t from,
                                  const std::vector<std::string>& host,
                                  const std::vector<std::string>& com, uint64_t host_entries,
                                  uint64_t com_entries);

}  // namespace kovrom_test
