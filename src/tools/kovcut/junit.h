// kovcut's results as JUnit XML, as CI systems show test results: one test
// suite for the campaign, one test case per cut, a failure for each
// violation with what went wrong and the kovsim line that replays it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kovcut {

// From a results document (results_json.h).
std::string junit_xml(const nlohmann::json& results);

// Text for an XML attribute or element: the five markup characters as
// entities, tabs and line breaks in attributes as character references,
// and what XML 1.0 cannot hold (other control characters, bytes that are no
// UTF-8) as U+FFFD.
std::string xml_escaped(const std::string& text, bool attribute);

}  // namespace kovcut
