// The preflight as JUnit XML, so that a CI system shows it as tests: one
// test suite, one test case per check, and a failure for each check that
// makes the verdict risky or will fail, its reason line as the message. The
// suite's properties name the board, the image by its SHA-256, and the
// verdict.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kovpreflight {

// From the preflight's JSON document; throws nlohmann::json::exception for
// a document without the keys it needs.
std::string junit_xml(const nlohmann::json& document);

}  // namespace kovpreflight
