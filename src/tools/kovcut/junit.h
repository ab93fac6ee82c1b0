// kovcut's results as JUnit XML, as CI systems show test results: one test
// suite for the campaign, one test case per cut, a failure for each
// violation with what went wrong and the kovsim line that replays it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kovcut {

// From a results document (results_json.h).
std::string junit_xml(const nlohmann::json& results);

}  // namespace kovcut
