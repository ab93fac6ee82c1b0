// kovcut merge: the results of every shard of one campaign made into the
// results of the whole campaign. The shards must have run the same plan on
// the same inputs (their manifests equal but for the shard), be numbered
// 1..N each once, and together hold each cut of the plan once.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovcut {

// Why the shards cannot be merged, in one line.
struct MergeRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ShardFile {
    std::string name;  // as the command line gave it, for the messages
    nlohmann::json document;
};

// The merged results: the document an unsharded run writes, with the
// shard it came from replaced by 1/1 and the count of shards merged.
nlohmann::json merge_results(const std::vector<ShardFile>& shards);

// Reads a file as kovcut results; MergeRefused when it is none.
ShardFile read_shard_file(const std::string& path);

}  // namespace kovcut
