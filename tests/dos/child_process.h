// Runs a program with a hard time bound, its output going to a log file.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace dostest {

struct ChildResult {
    bool timed_out = false;
    int exit_status = -1;  // when it exited normally; -1 otherwise
};

// argv[0] is looked up on PATH. `environment` entries ("NAME=value") are
// added to this process's environment for the child. A child still running
// at the deadline is killed together with its process group.
ChildResult run_child(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& log_file, std::chrono::seconds limit);

}  // namespace dostest
