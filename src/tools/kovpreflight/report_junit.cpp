/*
 * Writes the checks as one JUnit suite in a single string. junit_xml reads the document through
 * read_report_input and goes over the checks twice: first to count, because the totals stand in
 * the opening tags, then to write the cases. Names, values and messages from the document are
 * escaped as they are written.
 */
#include "report_junit.h"

#include <sstream>

#include "report_input.h"
#include "report_markup.h"

namespace kovpreflight {

std::string junit_xml(const nlohmann::json& document) {
    const ReportInput in = read_report_input(document);
    unsigned failures = 0, skipped = 0;
    for (const CheckLine& check : in.checks) {
        // Each comparison adds 0 or 1. A risky check counts as a failure just as a will-fail one
        // does; this test must stay the same as the one that writes the failure element, or the
        // totals would not match the cases.
        failures += check.effect == CheckEffect::risky || check.effect == CheckEffect::will_fail;
        skipped += check.effect == CheckEffect::skipped;
    }
    const std::string suite = "kovpreflight " + in.image_name + " on " + in.board;
    // The class name groups the cases by board in a CI system's tree; dots
    // separate its levels there, so the board's own dots are not kept.
    std::string class_name = "kovpreflight." + in.board;
    // The loop starts behind the prefix so that its own dot survives: a board named "a.b" gives
    // "kovpreflight.a_b", one level below "kovpreflight".
    for (size_t i = std::string("kovpreflight.").size(); i < class_name.size(); ++i)
        if (class_name[i] == '.') class_name[i] = '_';
    const auto e = [](const std::string& text) { return markup_escaped(text); };

    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuites name=\"kovpreflight\" tests=\"" << in.checks.size() << "\" failures=\""
        << failures << "\" errors=\"0\">\n"
        << "  <testsuite name=\"" << e(suite) << "\" tests=\"" << in.checks.size()
        << "\" failures=\"" << failures << "\" errors=\"0\" skipped=\"" << skipped << "\">\n"
        << "    <properties>\n"
        << "      <property name=\"board\" value=\"" << e(in.board) << "\"/>\n"
        << "      <property name=\"image\" value=\"" << e(in.image_name) << "\"/>\n"
        << "      <property name=\"image_sha256\" value=\"" << e(in.image_sha256) << "\"/>\n"
        << "      <property name=\"command_tail\" value=\"" << e(in.command_tail) << "\"/>\n"
        << "      <property name=\"build\" value=\"" << e(in.build) << "\"/>\n"
        << "      <property name=\"verdict\" value=\"" << e(in.verdict) << "\"/>\n";
    // The property name repeats, once per reason, and with no reasons there is none.
    for (const std::string& reason : in.reasons)
        xml << "      <property name=\"reason\" value=\"" << e(reason) << "\"/>\n";
    xml << "    </properties>\n";
    for (const CheckLine& check : in.checks) {
        xml << "    <testcase classname=\"" << e(class_name) << "\" name=\""
            << e(check.id + ": " + check.title) << "\">\n";
        // The type tells a warning from a failure. A check with the effect "none" gets no element
        // here, which JUnit readers take as passed.
        if (check.effect == CheckEffect::risky || check.effect == CheckEffect::will_fail)
            xml << "      <failure type=\"" << e(effect_name(check.effect)) << "\" message=\""
                << e(check.line) << "\">" << e(check.status + ": " + check.line) << "</failure>\n";
        else if (check.effect == CheckEffect::skipped)
            xml << "      <skipped message=\"" << e(check.line) << "\"/>\n";
        // Written for every check, so a passed one also shows its reason line.
        xml << "      <system-out>" << e(check.status + ": " + check.line) << "</system-out>\n"
            << "    </testcase>\n";
    }
    xml << "  </testsuite>\n</testsuites>\n";
    return xml.str();
}

}  // namespace kovpreflight
