/*
 * Turns the preflight's JSON document into the plain ReportInput that the JUnit file and the HTML
 * page are built from. read_report_input walks the document once, leaving the regions to
 * changes_by_region and the power-cut results to read_exposure. Keys are read with at(), so a
 * missing one throws instead of giving a default, while a value that may be null is tested for its
 * type first. Times given in microseconds become milliseconds here, and addresses written as hex
 * text become numbers. The formatting functions at the end turn such values back into text for the
 * outputs.
 */
#include "report_input.h"

#include <cstdio>

namespace kovpreflight {
namespace {

using nlohmann::json;

// Addresses stand in the document as hex strings: "FFFC0000" gives 4294705152. A JSON number
// throws a type error from get, and text that does not start with a hex number makes stoul throw
// std::invalid_argument.
uint32_t address_of(const json& value) {
    return static_cast<uint32_t>(std::stoul(value.get<std::string>(), nullptr, 16));
}

// Meant for keys that must be there but may hold null: the caller's at() still insists on the key,
// and anything that is not a string reads as empty.
std::string text_or_empty(const json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// "pass", "info" and any status not named here have no effect on the verdict.
CheckEffect effect_of(const std::string& status) {
    if (status == "warn") return CheckEffect::risky;
    if (status == "fail") return CheckEffect::will_fail;
    if (status == "skipped") return CheckEffect::skipped;
    return CheckEffect::none;
}

// The changed units of each region as stretches of neighbouring units, in
// the order the page lists the regions.
std::vector<RegionChange> changes_by_region(const json& changes) {
    // The same region has up to three spellings: in a unit record, as a key of the totals, and on
    // the page. The table keeps them together, so a new region needs one new row.
    struct Region {
        const char* unit_region;  // as a unit names it
        const char* count_key;    // in changed_units
        const char* name;
    };
    constexpr Region regions[] = {{"boot-block", "boot_block", "boot block"},
                                  {"nvram", "nvram", "NVRAM"},
                                  {"rest", "rest", "the rest"}};
    const json& counts = changes.at("changed_units");
    std::vector<RegionChange> out;
    for (const Region& region : regions) {
        // The count is taken from the totals, not from the units gathered below.
        RegionChange change{region.name, counts.at(region.count_key).get<unsigned>(), {}};
        for (const json& unit : changes.at("units")) {
            if (!unit.at("changes").get<bool>() ||
                unit.at("region").get<std::string>() != region.unit_region)
                continue;
            // A unit covers 0x1000 bytes. If FFFC0000 changes, the stretch ends at FFFC0FFF; when
            // FFFC1000 changes too, it equals that end plus one, and the stretch grows to
            // FFFC1FFF. An unchanged unit between them starts a new stretch. Only the last stretch
            // is compared, so joining relies on the units being listed by rising address.
            const uint32_t first = address_of(unit.at("address"));
            if (!change.ranges.empty() && change.ranges.back().second + 1 == first)
                change.ranges.back().second = first + 0xFFF;
            else
                change.ranges.push_back({first, first + 0xFFF});
        }
        out.push_back(change);
    }
    return out;
}

void read_exposure(const json& exposure, ReportInput& in) {
    in.measured = exposure.at("measured").get<bool>();
    in.not_measured = text_or_empty(exposure.at("not_measured"));
    // A null leaves the optional empty, which keeps "not known" apart from a measured zero.
    if (exposure.at("run_us").is_number()) in.run_ms = exposure.at("run_us").get<double>() / 1000;
    if (exposure.at("window_ms").is_number()) in.window_ms = exposure.at("window_ms").get<double>();
    for (const json& cut : exposure.at("cut_list")) {
        TimelineCut c;
        c.at_ms = cut.at("cut_us").get<double>() / 1000;
        c.board_starts = cut.at("would_start").get<bool>();
        c.phase = cut.at("phase").get<std::string>();
        // A cut after which the board starts may have null here; it becomes an empty string.
        c.replay = text_or_empty(cut.at("replay"));
        c.problems = cut.at("problems").get<std::vector<std::string>>();
        in.cuts.push_back(c);
    }
    for (const json& window : exposure.at("windows"))
        in.brick_windows.push_back({window.at("from_us").get<double>() / 1000,
                                    window.at("to_us").get<double>() / 1000,
                                    window.at("failing").get<unsigned>()});
    // A phase ends where the next one begins, the last one at the run's end.
    // A phase whose start no cut timed is left out of the strip.
    const json& phases = exposure.at("phases");
    // The inner loop looks past phases without a start time. With starts 0, null and 5000 us and a
    // run of 9000 us, the first phase spans 0 to 5 ms, the second is left out and the third spans
    // 5 to 9 ms.
    for (size_t i = 0; i < phases.size(); ++i) {
        if (!phases[i].at("first_us").is_number()) continue;
        std::optional<double> end;
        for (size_t j = i + 1; j < phases.size() && !end; ++j)
            if (phases[j].at("first_us").is_number())
                end = phases[j].at("first_us").get<double>() / 1000;
        // run_ms must have been read before this loop. If it is empty too, the last timed phase
        // has no end and is dropped.
        if (!end) end = in.run_ms;
        if (!end) continue;
        in.phases.push_back({phases[i].at("name").get<std::string>(),
                             phases[i].at("first_us").get<double>() / 1000, *end});
    }
}

}  // namespace

ReportInput read_report_input(const json& document) {
    ReportInput in;
    in.verdict = document.at("verdict").get<std::string>();
    for (const json& reason : document.at("reasons"))
        in.reasons.push_back(reason.at("text").get<std::string>());
    in.board = document.at("board").at("name").get<std::string>();
    in.image_name = document.at("image").at("file").get<std::string>();
    in.image_sha256 = document.at("image").at("sha256").get<std::string>();
    in.command_tail = document.at("command_tail").get<std::string>();
    in.build = document.at("build").get<std::string>();
    for (const json& check : document.at("checks")) {
        // The status is kept as text for display and also mapped to its effect, so the outputs
        // need not compare status strings themselves.
        const std::string status = check.at("status").get<std::string>();
        in.checks.push_back({check.at("id").get<std::string>(),
                             check.at("title").get<std::string>(), status,
                             check.at("line").get<std::string>(), effect_of(status)});
    }
    const json& path = document.at("path");
    in.path = path.at("taken").get<std::string>() + " path: " + path.at("why").get<std::string>();

    const json& changes = document.at("changes");
    // A value that is not an array, such as null, leaves the list empty, and the page then says
    // "nothing".
    if (changes.at("kept_on_path").is_array())
        for (const json& range : changes.at("kept_on_path"))
            in.kept.push_back({range.at("area").get<std::string>(), address_of(range.at("first")),
                               address_of(range.at("last"))});
    in.boot_block_size = changes.at("boot_block_size").get<uint32_t>();
    in.nvram_size = changes.at("nvram_size").get<uint32_t>();
    in.changes = changes_by_region(changes);
    for (const json& address : changes.at("unwritable_units"))
        in.unwritable.push_back(address_of(address));
    // Copied as raw JSON, because the run map takes the records in that form and the page does not
    // look into them itself.
    in.units = changes.at("units");

    const json& dry = document.at("dry_run");
    const std::string message = text_or_empty(dry.at("end_message"));
    // The outcome is built up in order: the quoted end message, then the state of the flash, then
    // whether the board would start.
    in.outcome = message.empty() ? "ended with no message" : "\"" + message + "\"";
    // A null means the comparison has no result, and the sentence then leaves the flash out
    // instead of claiming either outcome.
    if (dry.at("flash_as_expected").is_boolean())
        in.outcome += dry.at("flash_as_expected").get<bool>()
                          ? "; the flash holds the image outside the kept ranges and the "
                            "board's contents inside them"
                          : "; the flash differs from what the update should leave at " +
                                text_or_empty(dry.at("differs_at"));
    in.outcome += dry.at("board_would_start").get<bool>() ? "; the board would start"
                                                          : "; the board would NOT start";
    read_exposure(document.at("exposure"), in);
    return in;
}

// These words are more than labels: the HTML page uses them as class names and the JUnit file as
// failure types.
std::string effect_name(CheckEffect effect) {
    switch (effect) {
        case CheckEffect::risky:
            return "risky";
        case CheckEffect::will_fail:
            return "will-fail";
        case CheckEffect::skipped:
            return "skipped";
        case CheckEffect::none:
            break;
    }
    return "none";
}

// The number of decimals is chosen before rounding, so 9.996 falls in the first range and prints
// as "10.00 ms", while 10 itself prints as "10.0 ms".
std::string format_ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 10 ? "%.2f ms" : ms < 1000 ? "%.1f ms" : "%.0f ms", ms);
    return text;
}

std::string hex_address(uint32_t address) {
    // Eight digits and the closing zero byte fill the buffer exactly. The zeros in front are kept,
    // so addresses line up and all have the same length.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", address);
    return text;
}

}  // namespace kovpreflight
