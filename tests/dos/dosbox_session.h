// One run of DOS programs in DOSBox: a fresh drive folder, a generated
// configuration whose start-up batch mounts it, runs the given command lines
// and exits, and a hard time bound.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace dostest {

struct DosboxSession {
    std::filesystem::path dosbox;  // the DOSBox program
    std::filesystem::path folder;  // made afresh: drive/, home/, dosbox.conf, dosbox.log
    std::chrono::seconds limit{60};

    std::filesystem::path drive() const { return folder / "drive"; }

    // Empties the folder and makes the drive.
    void prepare() const;
    // Runs the command lines on drive C:. False (with `failure` set) when
    // DOSBox did not start, did not end in time or did not end normally.
    bool run(const std::vector<std::string>& command_lines, std::string& failure) const;
};

}  // namespace dostest
