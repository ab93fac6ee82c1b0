// The campaign's table: one row per phase of the uninterrupted run, then the
// totals, a summary line and the violating cuts.
#include <iomanip>
#include <map>
#include <sstream>

#include "campaign_print.h"

namespace kovcut {

namespace {

// Each counter is a number of cuts. A cut goes into either drawn or boundary, so those two add up
// to the row's cuts. The kept, untouched, firmware and completed counters count the cuts that
// passed that check, violations the ones that failed overall.
struct Row {
    unsigned drawn = 0, boundary = 0, power_lost = 0, kept = 0, untouched = 0, firmware = 0,
             old_code = 0, new_code = 0, neither = 0, completed = 0, violations = 0;

    void add(const CutResult& cut) {
        (cut.boundary ? boundary : drawn)++;
        power_lost += cut.end == "power-loss";
        kept += cut.kept_intact;
        untouched += cut.untouched_intact;
        firmware += cut.firmware_readable;
        // The record is empty outside "/M", and an empty optional equals none of the three states,
        // so such a cut adds to none of these counters.
        old_code += cut.record == RecordState::old_code;
        new_code += cut.record == RecordState::new_code;
        neither += cut.record == RecordState::neither;
        completed += cut.completed_after;
        violations += cut.violation();
    }
};

// The text is built in a stream of its own because hex and uppercase would stick to the caller's
// stream and turn its later counts into hex. 65536 gives "10000"; callers add the "h".
std::string hex_upper(uint32_t value) {
    std::ostringstream text;
    text << std::hex << std::uppercase << value;
    return text.str();
}

}  // namespace

// Passes one empty replay line per cut, so the lookup by cut index below finds an entry and prints
// nothing for it.
void print_campaign(const Campaign& campaign, const CampaignSetup& c, std::ostream& out) {
    print_campaign(campaign, c, ReplayLines(campaign.cuts.size()), out);
}

void print_campaign(const Campaign& campaign, const CampaignSetup& c, const ReplayLines& replays,
                    std::ostream& out) {
    std::string options;
    for (const std::string& o : c.options) options += " " + o;
    out << "kovcut: board " << c.board.name << " (" << campaign.part << "), "
        << (campaign.mac_update ? "no file," : "BIOS.ROM") << options << ", seed " << c.seed << ": "
        << campaign.run_cycles << " bus cycles uninterrupted\n";
    if (c.shard.count > 1)
        out << "shard " << c.shard.index << "/" << c.shard.count << ": " << campaign.cuts.size()
            << " of the plan's " << campaign.plan_size << " cuts\n";
    if (campaign.kept.length)
        out << "kept: " << hex_upper(campaign.kept.length) << "h bytes from offset "
            << hex_upper(campaign.kept.first) << "h\n";
    if (campaign.mac_update) {
        out << "changed by a complete update: ";
        if (campaign.changed_units.empty()) out << "no unit";
        for (size_t i = 0; i < campaign.changed_units.size(); ++i)
            out << (i ? ", " : "") << "the unit at " << hex_upper(campaign.changed_units[i]) << "h";
        out << "\n";
    }

    // Keyed by phase name: a cut whose phase_of name matches no entry in campaign.phases would
    // show in the total only.
    std::map<std::string, Row> rows;
    Row total;
    for (const CutResult& cut : campaign.cuts) {
        rows[phase_of(campaign.phases, cut.cycle)].add(cut);
        total.add(cut);
    }
    const bool mac = campaign.mac_update;
    // The widths here and in the heading below must change together, as must the columns that
    // depend on mac. A width holds for one field only, while left and right stay set until
    // changed.
    const auto line = [&out, mac](const std::string& name, const std::string& cycles,
                                  const Row& r) {
        out << std::left << std::setw(16) << name << std::setw(20) << cycles << std::right
            << std::setw(6) << r.drawn << std::setw(9) << r.boundary << std::setw(8) << r.power_lost
            << std::setw(7) << r.kept;
        if (mac) out << std::setw(10) << r.untouched;
        out << std::setw(9) << r.firmware;
        if (mac)
            out << std::setw(5) << r.old_code << std::setw(5) << r.new_code << std::setw(8)
                << r.neither;
        out << std::setw(10) << r.completed << std::setw(11) << r.violations << "\n";
    };
    out << std::left << std::setw(16) << "phase" << std::setw(20) << "bus cycles" << std::right
        << std::setw(6) << "drawn" << std::setw(9) << "boundary" << std::setw(8) << "lost"
        << std::setw(7) << "kept";
    if (mac) out << std::setw(10) << "untouched";
    out << std::setw(9) << "firmware";
    if (mac) out << std::setw(5) << "old" << std::setw(5) << "new" << std::setw(8) << "neither";
    out << std::setw(10) << "completed" << std::setw(11) << "violations"
        << "\n";
    // end_cycle is exclusive: a phase from 100 to 250 prints as "100-249". A phase without cuts,
    // as a shard may have, still gets its line, since the lookup creates a row of zeros.
    for (const Phase& phase : campaign.phases)
        line(phase.name,
             std::to_string(phase.first_cycle) + "-" + std::to_string(phase.end_cycle - 1),
             rows[phase.name]);
    line("total", "", total);
    // total.kept counts the intact cuts, so the destroyed ones are the rest: 120 cuts with 118
    // intact print 2.
    out << "cuts: " << campaign.cuts.size() << ", violations: " << campaign.violations()
        << ", firmware unable to start: " << campaign.unbootable()
        << ", kept area destroyed: " << (campaign.cuts.size() - total.kept) << "\n";
    unsigned listed = 0;
    for (size_t i = 0; i < campaign.cuts.size(); ++i) {
        const CutResult& cut = campaign.cuts[i];
        if (!cut.violation()) continue;
        // The 21st violation prints the dots and ends the list; exactly 20 print none.
        if (listed++ == 20) {
            out << "...\n";
            break;
        }
        out << "violation at cycle " << cut.cycle << " (" << phase_of(campaign.phases, cut.cycle)
            << ", " << cut.end << "): " << cut.detail << "\n";
        // Indexed by the cut's place in campaign.cuts, not among the violations; at() throws if
        // the caller passed too few lines.
        if (!replays.at(i).empty()) out << "  replay: " << replays[i] << "\n";
    }
}

}  // namespace kovcut
