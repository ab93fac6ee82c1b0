/*
 * Turns a campaign and its replay lines into the results document, and reads such a document back
 * into a campaign. Merge uses both directions: it reads the joined cuts back, then has the totals
 * computed again from them. The key names and the record words are thus a format shared by writer
 * and reader, and a change to one side needs the same change on the other. Cuts and replay lines
 * are matched by position throughout.
 */
#include "results_json.h"

#include "campaign_status.h"
#include "json_outputs.h"

namespace kovcut {

namespace {

// Null means that the cut has no record state, which is distinct from "neither", a state of its
// own.
nlohmann::json record_json(const std::optional<RecordState>& record) {
    if (!record) return nullptr;
    switch (*record) {
        case RecordState::old_code:
            return "old";
        case RecordState::new_code:
            return "new";
        case RecordState::neither:
            return "neither";
    }
    return nullptr;
}

// Reverses record_json, so a new state needs its word in both functions; an unknown word throws
// instead of passing as no record.
std::optional<RecordState> record_from(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    const std::string name = value.get<std::string>();
    if (name == "old") return RecordState::old_code;
    if (name == "new") return RecordState::new_code;
    if (name == "neither") return RecordState::neither;
    throw std::runtime_error("record '" + name + "' is none of old, new, neither");
}

}  // namespace

// The phase and the violation are derived from the campaign and the cut as the document is
// written. They are stored for readers of the JSON, and read_results does not take them back.
nlohmann::json cut_json(const Campaign& campaign, const CutResult& cut, const std::string& replay) {
    return {
        {"index", cut.index},
        {"cycle", cut.cycle},
        {"kind", cut_kind_name(cut.kind)},
        {"boundary", cut.boundary},
        {"phase", phase_of(campaign.phases, cut.cycle)},
        {"cut_us", cut.cut_us},
        {"unit", cut.unit ? nlohmann::json(*cut.unit) : nlohmann::json(nullptr)},
        {"end", cut.end},
        {"kept_intact", cut.kept_intact},
        {"untouched_intact", cut.untouched_intact},
        {"firmware_readable", cut.firmware_readable},
        {"completed_after", cut.completed_after},
        {"record", record_json(cut.record)},
        {"violation", cut.violation()},
        {"detail", cut.detail},
        {"replay", replay.empty() ? nlohmann::json(nullptr) : nlohmann::json(replay)},
    };
}

nlohmann::json run_json(const Campaign& c) {
    nlohmann::json phases = nlohmann::json::array();
    // A phase runs from first_cycle up to but not including end_cycle, as phase_of tests it: with
    // 1 and 50, cycle 49 is inside and cycle 50 belongs to the next phase.
    for (const Phase& p : c.phases)
        phases.push_back(
            {{"name", p.name}, {"first_cycle", p.first_cycle}, {"end_cycle", p.end_cycle}});
    return {
        {"part", c.part},
        {"mac_update", c.mac_update},
        {"bus_cycles", c.run_cycles},
        {"simulated_us", c.run_us},
        {"kept", {{"first", c.kept.first}, {"length", c.kept.length}}},
        {"changed_units", c.changed_units},
        {"phases", phases},
    };
}

// Counts only the cuts the campaign holds, so the totals of one shard describe that shard, and
// merging has to compute them anew.
nlohmann::json totals_json(const Campaign& c) {
    return {
        {"cuts", c.cuts.size()},
        {"violations", c.violations()},
        {"firmware_unable_to_start", c.unbootable()},
        {"kept_destroyed", std::count_if(c.cuts.begin(), c.cuts.end(),
                                         [](const CutResult& cut) { return !cut.kept_intact; })},
    };
}

nlohmann::json results_json(const Manifest& manifest, const Campaign& campaign,
                            const ReplayLines& replays) {
    nlohmann::json cuts = nlohmann::json::array();
    for (size_t i = 0; i < campaign.cuts.size(); ++i)
        cuts.push_back(cut_json(campaign, campaign.cuts[i], replays.at(i)));
    return {
        {"schema", kovtools::kovcut_results_schema},
        {"tool", kovtools::tool_json("kovcut")},
        {"manifest", manifest_json(manifest)},
        {"run", run_json(campaign)},
        {"cuts", cuts},
        {"totals", totals_json(campaign)},
        {"exit_status", campaign_status(campaign)},
    };
}

// Required keys are read with at(), so a missing key or a wrong type throws a JSON exception,
// which merge_results turns into a refusal.
ReadResults read_results(const nlohmann::json& d) {
    ReadResults read;
    Campaign& c = read.campaign;
    const nlohmann::json& run = d.at("run");
    c.part = run.at("part");
    c.mac_update = run.at("mac_update");
    c.run_cycles = run.at("bus_cycles");
    c.run_us = run.at("simulated_us");
    c.kept = {run.at("kept").at("first"), run.at("kept").at("length")};
    c.changed_units = run.at("changed_units").get<std::vector<uint32_t>>();
    for (const nlohmann::json& p : run.at("phases"))
        c.phases.push_back({p.at("name"), p.at("first_cycle"), p.at("end_cycle")});
    const nlohmann::json& image = d.at("manifest").at("image_sha256");
    if (!image.is_null()) c.image_sha256 = image;
    c.plan_size = d.at("manifest").at("plan_size");
    for (const nlohmann::json& j : d.at("cuts")) {
        CutResult cut;
        cut.index = j.at("index");
        cut.cycle = j.at("cycle");
        cut.boundary = j.at("boundary");
        cut.cut_us = j.at("cut_us");
        // The unit is optional in two ways: a missing key and a null both leave it unset.
        if (const auto unit = j.find("unit"); unit != j.end() && !unit->is_null())
            cut.unit = unit->get<uint32_t>();
        cut.end = j.at("end");
        cut.kept_intact = j.at("kept_intact");
        cut.untouched_intact = j.at("untouched_intact");
        cut.firmware_readable = j.at("firmware_readable");
        cut.completed_after = j.at("completed_after");
        cut.record = record_from(j.at("record"));
        cut.detail = j.at("detail");
        c.cuts.push_back(cut);
        // Pushed together with its cut, so the two lists stay parallel; null goes back to the
        // empty string that cut_json wrote as null.
        read.replays.push_back(j.at("replay").is_null() ? "" : j.at("replay").get<std::string>());
    }
    return read;
}

std::string json_text(const nlohmann::json& document) {
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace kovcut
