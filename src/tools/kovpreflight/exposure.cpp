#include "exposure.h"

#include <algorithm>

namespace kovpreflight {

namespace {

std::vector<std::string> problems_of(const std::string& detail) {
    std::vector<std::string> problems;
    size_t at = 0;
    while (at < detail.size()) {
        size_t end = detail.find("; ", at);
        if (end == std::string::npos) end = detail.size();
        std::string one = detail.substr(at, end - at);
        while (!one.empty() && (one.back() == ' ' || one.back() == ';')) one.pop_back();
        if (!one.empty()) problems.push_back(one);
        at = end + 2;
    }
    return problems;
}

}  // namespace

std::vector<Window> failing_windows(const std::vector<Cut>& cuts, uint64_t run_us) {
    std::vector<Window> windows;
    uint64_t last_start = 0;
    std::optional<Window> open;
    for (const Cut& cut : cuts) {
        if (!cut.would_start) {
            if (!open) open = Window{last_start, run_us, 0};
            ++open->failing;
            continue;
        }
        if (open) {
            open->to_us = cut.cut_us;
            windows.push_back(*open);
            open.reset();
        }
        last_start = cut.cut_us;
    }
    if (open) windows.push_back(*open);
    return windows;
}

Exposure measure_exposure(const kovcut::CampaignSetup& setup, const ReplayLine& replay) {
    Exposure e;
    kovcut::Campaign campaign;
    try {
        campaign = kovcut::run_campaign(setup);
    } catch (const std::exception& error) {
        e.not_measured = error.what();
        return e;
    }
    e.measured = true;
    e.run_us = campaign.run_us;
    e.phases = campaign.phases;
    for (const kovcut::CutResult& r : campaign.cuts) {
        Cut cut;
        cut.cycle = r.cycle;
        cut.cut_us = r.cut_us;
        cut.kind = kovcut::cut_kind_name(r.kind);
        cut.phase = kovcut::phase_of(campaign.phases, r.cycle);
        cut.would_start = r.firmware_readable;
        cut.completes_after = r.completed_after;
        cut.problems = problems_of(r.detail);
        if (!cut.would_start)
            cut.replay = replay.prefix + " --fault power-loss@" + std::to_string(r.cycle) + " " +
                         replay.tail;
        e.cuts.push_back(cut);
    }
    std::stable_sort(e.cuts.begin(), e.cuts.end(), [](const Cut& a, const Cut& b) {
        return a.cut_us != b.cut_us ? a.cut_us < b.cut_us : a.cycle < b.cycle;
    });
    for (const kovcut::Phase& phase : e.phases) {
        std::optional<uint64_t> first;
        for (const Cut& cut : e.cuts)
            if (cut.cycle == phase.first_cycle) first = cut.cut_us;
        e.phase_first_us.push_back(first);
    }
    e.windows = failing_windows(e.cuts, e.run_us);
    for (const Window& w : e.windows) e.window_us += w.to_us - w.from_us;
    e.failing = static_cast<unsigned>(
        std::count_if(e.cuts.begin(), e.cuts.end(), [](const Cut& c) { return !c.would_start; }));
    // A board that does not start runs no second update: only the cuts it
    // starts after count.
    e.incomplete_after =
        static_cast<unsigned>(std::count_if(e.cuts.begin(), e.cuts.end(), [](const Cut& c) {
            return c.would_start && !c.completes_after;
        }));
    return e;
}

}  // namespace kovpreflight
