/*
 * Renders a campaign's inputs and plan as text for the cut list and as JSON for the results. Each
 * cut becomes one formatted line, and the SHA-256 over those lines in plan order stands for the
 * plan. Merging rebuilds the same lines from stored results and compares digests, so listing,
 * digest and merge share one formatter. The manifest must already carry the plan's size and digest
 * when it is printed or written.
 */
#include "manifest.h"

#include <cstdio>
#include <ostream>

#include "digest/sha256.h"
#include "json_outputs.h"

namespace kovcut {

namespace {

// An absent digest is written as null so that its key stays in the document: read_results looks up
// image_sha256 with at(), which throws on a missing key.
nlohmann::json or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// Shard indices start at 1 and cut indices at 0, so shard 2 of 3 takes cuts 1, 4, 7 and so on. The
// count must not be 0.
bool in_shard(const CampaignSetup::Shard& shard, size_t index) {
    return index % shard.count == shard.index - 1;
}

}  // namespace

// This text is digest input as well as display: a changed width or space changes the plan's
// SHA-256, and results stored earlier would no longer merge.
std::string plan_cut_line(size_t index, uint64_t cycle, const std::string& kind,
                          const std::string& phase) {
    char line[160];
    // The widths are minimums, so a larger number lengthens the line instead of losing digits.
    std::snprintf(line, sizeof line, "%6zu %12llu  %-13s %s\n", index,
                  static_cast<unsigned long long>(cycle), kind.c_str(), phase.c_str());
    return line;
}

std::string plan_cut_line(const Campaign& plan, const CutResult& cut) {
    return plan_cut_line(cut.index, cut.cycle, cut_kind_name(cut.kind),
                         phase_of(plan.phases, cut.cycle));
}

std::string plan_sha256(const std::vector<std::string>& cut_lines) {
    kovtools::Sha256 digest;
    for (const std::string& line : cut_lines)
        digest.update({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
    return digest.hex_digest();
}

// The digest covers what plan.cuts holds, in that order, so shards agree on it only if it is taken
// over the whole plan.
std::string plan_sha256(const Campaign& plan) {
    std::vector<std::string> lines;
    for (const CutResult& cut : plan.cuts) lines.push_back(plan_cut_line(plan, cut));
    return plan_sha256(lines);
}

void print_plan(const Manifest& m, const Campaign& plan, std::ostream& out) {
    std::string options;
    for (const std::string& o : m.options) options += (options.empty() ? "" : " ") + o;
    out << "kovcut plan\n"
        << "board: " << m.board_name << " (profile sha256 " << m.profile_sha256 << ")\n"
        << "part: " << m.part << "\n"
        << "program: " << (m.com_sha256 ? ".COM sha256 " + *m.com_sha256 : "the host build") << "\n"
        << "flash at power-on: "
        << (m.flash_sha256 ? "given, sha256 " + *m.flash_sha256 : "the board's own") << "\n"
        << "image: ";
    if (!m.image_sha256)
        out << "none (the MAC code update)\n";
    else
        out << (m.image_given ? "given" : "drawn from the seed") << ", sha256 " << *m.image_sha256
            << "\n";
    out << "options: " << (options.empty() ? "none" : options) << "\n"
        << "kept sizes: boot block " << m.boot_block << ", nvram " << m.nvram
        << (m.sizes_given ? " (given)" : " (the board's)") << "\n"
        << "seed: " << m.seed << "\n"
        << "drawn cuts: " << m.drawn_cuts << "\n"
        << "at: " << (m.at_units ? "phases and 4 KiB units" : "phases") << "\n"
        << "plan: " << m.plan_size << " cuts, sha256 " << m.plan_sha256 << "\n";
    size_t listed = 0;
    for (const CutResult& cut : plan.cuts) listed += in_shard(m.shard, cut.index);
    if (m.shard.count > 1)
        out << "shard: " << m.shard.index << "/" << m.shard.count << ", " << listed << " of "
            << m.plan_size << " cuts\n";
    out << " index        cycle  kind          phase\n";
    for (const CutResult& cut : plan.cuts)
        if (in_shard(m.shard, cut.index)) out << plan_cut_line(plan, cut);
}

// Merge compares every key here but shard, so the shards of one campaign must also agree on
// given_as and replay_dir.
nlohmann::json manifest_json(const Manifest& m) {
    return {
        {"tool", kovtools::tool_json("kovcut")},
        {"board",
         {{"name", m.board_name},
          {"given_as", m.board_word},
          {"profile_sha256", m.profile_sha256}}},
        {"part", m.part},
        {"image_sha256", or_null(m.image_sha256)},
        {"image_source", m.image_sha256 ? (m.image_given ? "given" : "seed") : "none"},
        {"flash_sha256", or_null(m.flash_sha256)},
        {"com_sha256", or_null(m.com_sha256)},
        {"options", m.options},
        {"seed", m.seed},
        {"cuts", m.drawn_cuts},
        {"at", m.at_units ? "units" : "phases"},
        {"boot_block_size", m.boot_block},
        {"nvram_size", m.nvram},
        {"sizes_given", m.sizes_given},
        {"plan_size", m.plan_size},
        {"plan_sha256", m.plan_sha256},
        {"replay_dir", m.replay_dir},
        {"shard", {{"index", m.shard.index}, {"count", m.shard.count}}},
    };
}

}  // namespace kovcut
