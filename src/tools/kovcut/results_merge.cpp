/*
 * Joins the result files of a campaign's shards into one document, or refuses with a message that
 * names the trouble. The checks build on one another: equal manifests first, then the shard
 * numbers, then the place of each cut, and last the digest of the rebuilt plan. Only after these
 * does it assemble the output, starting from the first file and computing totals and exit status
 * from all the cuts. The order in which the files are given does not affect the order of the
 * merged cuts.
 */
#include "results_merge.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include "campaign_status.h"
#include "json_outputs.h"
#include "manifest.h"
#include "results_json.h"

namespace kovcut {

namespace {

std::string shard_name(const nlohmann::json& shard) {
    return std::to_string(shard.at("index").get<unsigned>()) + "/" +
           std::to_string(shard.at("count").get<unsigned>());
}

// Takes the manifest by value, so the erase leaves the caller's document whole.
nlohmann::json without_shard(nlohmann::json manifest) {
    manifest.erase("shard");
    return manifest;
}

// The first key in which two manifests differ, as a dotted path, with the
// two values there.
struct Difference {
    // Dotted from the manifest's top, as in "board.name".
    std::string key;
    nlohmann::json a, b;
};

// Descends only where both sides are objects, so the message names the innermost differing key:
// boards that differ in name alone give "board.name", not the whole board.
std::optional<Difference> first_difference(const nlohmann::json& a, const nlohmann::json& b,
                                           const std::string& path = "") {
    if (a == b) return std::nullopt;
    if (!a.is_object() || !b.is_object()) return Difference{path, a, b};
    // The union of both key sets, so that a key held by only one side is visited too. Its values
    // are not used.
    nlohmann::json both = a;
    both.update(b);
    for (const auto& [key, value] : both.items()) {
        (void)value;
        // Stands in for the side that lacks the key, and is shown as null in the message.
        const nlohmann::json none;
        const std::string at = path.empty() ? key : path + "." + key;
        if (auto d = first_difference(a.contains(key) ? a[key] : none,
                                      b.contains(key) ? b[key] : none, at))
            return d;
    }
    return std::nullopt;
}

std::string shown(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

ShardFile read_shard_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw MergeRefused("cannot read '" + path + "'");
    // With exceptions turned off, a syntax error yields a discarded value, which the next test
    // turns into a refusal that names the file.
    ShardFile file{path, nlohmann::json::parse(in, nullptr, false)};
    if (file.document.is_discarded() || !file.document.is_object())
        throw MergeRefused("'" + path + "' is no JSON document");
    // A missing schema reads as the empty string and is refused like a wrong one. The object test
    // must come first, because value() throws on anything else.
    if (file.document.value("schema", "") != kovtools::kovcut_results_schema)
        throw MergeRefused("'" + path + "' is no kovcut results (schema " +
                           kovtools::kovcut_results_schema + ")");
    return file;
}

nlohmann::json merge_results(const std::vector<ShardFile>& shards) {
    if (shards.empty()) throw MergeRefused("no results to merge");
    try {
        const ShardFile& first = shards.front();
        const nlohmann::json common = without_shard(first.document.at("manifest"));
        const unsigned count = first.document.at("manifest").at("shard").at("count");
        // Points into the caller's shards, and keeps them in index order whatever order they were
        // given in.
        std::map<unsigned, const ShardFile*> by_index;
        for (const ShardFile& shard : shards) {
            const nlohmann::json& manifest = shard.document.at("manifest");
            const nlohmann::json& numbers = manifest.at("shard");
            if (const auto d = first_difference(without_shard(manifest), common))
                throw MergeRefused("'" + shard.name + "' and '" + first.name +
                                   "' are not of one campaign: their manifests differ in " +
                                   d->key + " (" + shown(d->a) + ", " + shown(d->b) + ")");
            if (numbers.at("count").get<unsigned>() != count)
                throw MergeRefused("'" + shard.name + "' is shard " + shard_name(numbers) + ", '" +
                                   first.name + "' one of " + std::to_string(count));
            const unsigned index = numbers.at("index");
            // When the index is already taken, emplace changes nothing and returns the earlier
            // entry, so the message can name both files.
            if (const auto [at, added] = by_index.emplace(index, &shard); !added)
                throw MergeRefused("shard " + shard_name(numbers) + " is given twice: '" +
                                   at->second->name + "' and '" + shard.name + "'");
        }
        for (unsigned index = 1; index <= count; ++index)
            if (!by_index.count(index))
                throw MergeRefused("shard " + std::to_string(index) + "/" + std::to_string(count) +
                                   " is missing");

        // Each shard holds its own cuts of the plan, and together they hold
        // every cut once; the plan's digest proves they are the plan's.
        const size_t plan_size = common.at("plan_size");
        // A null slot means that no shard has supplied that cut yet; both the duplicate test and
        // the gap test below rely on it.
        std::vector<nlohmann::json> cuts(plan_size);
        for (const auto& [index, shard] : by_index)
            for (const nlohmann::json& cut : shard->document.at("cuts")) {
                const size_t at = cut.at("index");
                // The range test must precede the use of cuts[at]. With 3 shards, shard 2 may hold
                // cut 4, since 4 % 3 is 1, but not cut 5, which leaves 2.
                if (at >= plan_size || at % count != index - 1)
                    throw MergeRefused("'" + shard->name + "' holds cut " + std::to_string(at) +
                                       ", which is not one of shard " + std::to_string(index) +
                                       "/" + std::to_string(count) + "'s");
                // The remainder test ties each cut to one shard index, so a slot already filled
                // can only come from the same file.
                if (!cuts[at].is_null())
                    throw MergeRefused("cut " + std::to_string(at) + " is twice in '" +
                                       shard->name + "'");
                cuts[at] = cut;
            }
        for (size_t at = 0; at < plan_size; ++at)
            if (cuts[at].is_null())
                throw MergeRefused("cut " + std::to_string(at) + " of the plan is in no shard");

        // The slots are in index order, so the lines come out in plan order, as the digest needs.
        // They use the stored kind and phase, since read_results does not restore the kind.
        std::vector<std::string> lines;
        for (const nlohmann::json& cut : cuts)
            lines.push_back(
                plan_cut_line(cut.at("index"), cut.at("cycle"), cut.at("kind"), cut.at("phase")));
        if (plan_sha256(lines) != common.at("plan_sha256"))
            throw MergeRefused(
                "the shards' cuts are not the plan their manifests name (its "
                "SHA-256 differs)");

        // The run section and the manifest come from the first file; the fields that depend on the
        // shard or on the merging program are replaced below.
        nlohmann::json merged = first.document;
        merged["cuts"] = cuts;
        merged["manifest"]["shard"] = {{"index", 1}, {"count", 1}, {"merged", count}};
        merged["tool"] = kovtools::tool_json("kovcut");
        // Must follow the replacement of the cuts, or the totals and exit status would cover the
        // first shard alone.
        const ReadResults read = read_results(merged);
        merged["totals"] = totals_json(read.campaign);
        merged["exit_status"] = campaign_status(read.campaign);
        return merged;
    } catch (const nlohmann::json::exception& e) {
        throw MergeRefused(std::string("malformed kovcut results: ") + e.what());
    }
}

}  // namespace kovcut
