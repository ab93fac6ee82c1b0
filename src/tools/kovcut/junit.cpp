/*
 * Turns a results document into one string of JUnit XML, built by appending text rather than
 * through an XML library. junit_xml names the suite from the manifest, takes its counts from the
 * totals, then walks the cuts in their order, one testcase apiece. Values reach the output through
 * attribute or xml_escaped, while the tags are literals. The fields are read with at and get, so a
 * missing field or one of the wrong type throws and no partial text is returned.
 */
#include "junit.h"

#include "markup/xml_escape.h"

#include <cstdint>

namespace kovcut {

namespace {

std::string attribute(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + kovtools::xml_escaped(value, true) + "\"";
}

// Puts a space before each word, so an empty list adds nothing to the suite name, and /-B with /-N
// gives " /-B /-N".
std::string words(const nlohmann::json& list) {
    std::string text;
    for (const nlohmann::json& word : list) text += " " + word.get<std::string>();
    return text;
}

}  // namespace

std::string junit_xml(const nlohmann::json& results) {
    const nlohmann::json& m = results.at("manifest");
    const nlohmann::json& totals = results.at("totals");
    const nlohmann::json& shard = m.at("shard");
    std::string suite = "kovcut " + m.at("board").at("name").get<std::string>() +
                        (m.at("image_sha256").is_null() ? "" : " BIOS.ROM") +
                        words(m.at("options")) + ", seed " +
                        std::to_string(m.at("seed").get<uint64_t>());
    // A campaign run whole keeps the plain name; a shard's name tells its suite from those of the
    // other shards.
    if (shard.at("count").get<unsigned>() > 1)
        suite += ", shard " + std::to_string(shard.at("index").get<unsigned>()) + "/" +
                 std::to_string(shard.at("count").get<unsigned>());
    const std::string classname = "kovcut." + m.at("board").at("name").get<std::string>();
    const std::string counts =
        attribute("tests", std::to_string(totals.at("cuts").get<size_t>())) +
        attribute("failures", std::to_string(totals.at("violations").get<unsigned>())) +
        attribute("errors", "0");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
                      attribute("name", "kovcut") + counts + ">\n  <testsuite" +
                      attribute("name", suite) + counts + attribute("skipped", "0") + ">\n";
    for (const nlohmann::json& cut : results.at("cuts")) {
        const std::string name = "cut " + std::to_string(cut.at("index").get<size_t>()) +
                                 " at cycle " + std::to_string(cut.at("cycle").get<uint64_t>()) +
                                 " (" + cut.at("phase").get<std::string>() + ", " +
                                 cut.at("kind").get<std::string>() + ")";
        xml += "    <testcase" + attribute("classname", classname) + attribute("name", name);
        if (!cut.at("violation").get<bool>()) {
            xml += "/>\n";
            continue;
        }
        const std::string detail = cut.at("detail");
        // The message attribute holds the detail alone; the element's text adds the replay line
        // when the cut has one.
        std::string text = detail;
        if (!cut.at("replay").is_null()) text += "\nreplay: " + cut.at("replay").get<std::string>();
        xml += ">\n      <failure" + attribute("type", "violation") + attribute("message", detail) +
               ">" + kovtools::xml_escaped(text, false) + "</failure>\n    </testcase>\n";
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace kovcut
