#include "scenario.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "sim/session.h"
#include "simlink/binding.h"

namespace fs = std::filesystem;

namespace kovrom_test {

namespace {

fs::path make_drive_folder() {
    std::string pattern = (fs::temp_directory_path() / "kovrom-drive-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a drive folder");
    return pattern;
}

// Removes the folder when the run is over, unless it is to be kept.
struct DriveFolder {
    fs::path path = make_drive_folder();
    bool keep = false;
    ~DriveFolder() {
        std::error_code ignored;
        if (!keep) fs::remove_all(path, ignored);
    }
};

void place_files(const fs::path& drive, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
        fs::path host = drive / name;
        if (fs::relative(host, drive).string().rfind("..", 0) == 0)
            throw std::invalid_argument("scenario file '" + name + "' lies outside the drive");
        fs::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

std::map<std::string, std::string> collect_files(const fs::path& drive) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(drive)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), drive).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::string ScenarioResult::screen_text() const {
    std::string text;
    for (const std::string& line : screen) text += line + "\n";
    return text;
}

ScenarioResult run_scenario(const Scenario& scenario) {
    DriveFolder drive;
    drive.keep = scenario.keep_drive;
    place_files(drive.path, scenario.files);

    sim::SessionSetup setup;
    setup.board =
        scenario.board_profile ? *scenario.board_profile : sim::load_board(scenario.board);
    setup.flash = scenario.flash;
    setup.drive = drive.path;
    setup.tail = scenario.raw_tail ? sim::CommandTail::raw(*scenario.raw_tail)
                                   : sim::CommandTail::from_words(scenario.words);
    setup.keys = scenario.keys;
    setup.file_faults = scenario.file_faults;
    setup.memory_faults = scenario.memory_faults;
    setup.faults = scenario.faults;
    std::ostringstream trace;
    if (scenario.trace) setup.trace = &trace;
    setup.prepare = scenario.prepare;
    setup.inspect = scenario.inspect;

    sim::SessionResult session = sim::run_session(setup, simlink::run_utility);

    ScenarioResult result;
    result.end = session.outcome.end;
    result.message = session.outcome.message;
    result.return_code = session.outcome.return_code;
    result.console = std::move(session.console);
    result.screen = std::move(session.screen);
    result.report = std::move(session.report);
    result.trace = split_lines(trace.str());
    result.files = collect_files(drive.path);
    result.flash = std::move(session.flash);
    if (scenario.keep_drive) result.drive = drive.path;
    return result;
}

}  // namespace kovrom_test
