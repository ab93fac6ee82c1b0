/*
 * Builds the shell line that repeats one cut with kovsim, and writes the files that line starts
 * from. Both halves rely on the same names in the replay folder: FLASH.ROM is copied afresh for
 * each replay, and drive is passed as the DOS drive. The files must therefore be written before a
 * line is run.
 */
#include "replay.h"

#include <fstream>
#include <stdexcept>

#include "shell_words.h"

namespace kovcut {

namespace {

// An empty folder gives the bare name, and a trailing slash is not doubled: "out" and "out/" both
// give "out/drive".
std::string in_dir(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// One kovsim run of the update on `flash`: no keys (the campaign's runs
// have none, and without --keys a terminal would become the keyboard).
std::vector<std::string> kovsim_run(const ReplaySetup& s, const std::string& flash,
                                    const std::string& report) {
    std::vector<std::string> words = {"kovsim", "--board", s.board};
    if (!s.part.empty()) words.insert(words.end(), {"--part", s.part});
    if (!s.com_file.empty()) words.insert(words.end(), {"--com", s.com_file});
    words.insert(words.end(), {"--keys", "", "--flash", flash, "--drive", in_dir(s.dir, "drive"),
                               "--report", report});
    return words;
}

// Words after "--" are the program's own, so kovsim's options, --fault among them, must be in
// place before this is called.
std::vector<std::string> with_tail(std::vector<std::string> words, const ReplaySetup& s) {
    words.push_back("--");
    words.insert(words.end(), s.words.begin(), s.words.end());
    return words;
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // One test covers a failed open too, since writing to an unopened stream leaves it in a failed
    // state.
    if (!out) throw std::runtime_error("cannot write '" + path.string() + "'");
}

}  // namespace

std::string replay_line(const ReplaySetup& s, const CutResult& cut) {
    const std::string name = "cut-" + std::to_string(cut.index);
    const std::string flash = in_dir(s.dir, name + ".rom");
    std::vector<std::string> cut_run = kovsim_run(s, flash, in_dir(s.dir, name + ".json"));
    cut_run.insert(cut_run.end(), {"--fault", "power-loss@" + std::to_string(cut.cycle)});
    const std::string copy = shell_command({"cp", in_dir(s.dir, "FLASH.ROM"), flash});
    // If the update completed after this cut, the second run is not what failed, and the cut run
    // alone shows the violation.
    if (cut.completed_after) return copy + " && " + shell_command(with_tail(cut_run, s));
    // The cut run ends with kovsim's power-loss status, so the second run
    // follows it whatever its status, on a copy that keeps the cut's flash.
    const std::string again = in_dir(s.dir, name + "-again.rom");
    // The braces make both runs depend on the first copy. Without them the shell would go on past
    // the ";" to the second run even when FLASH.ROM could not be copied.
    return copy + " && { " + shell_command(with_tail(cut_run, s)) + "; " +
           shell_command({"cp", flash, again}) + " && " +
           shell_command(with_tail(kovsim_run(s, again, in_dir(s.dir, name + "-again.json")), s)) +
           "; }";
}

void write_replay_files(const std::string& dir, const std::vector<uint8_t>& flash,
                        const std::optional<std::vector<uint8_t>>& image) {
    const std::filesystem::path drive = std::filesystem::path(dir) / "drive";
    std::error_code error;
    // A folder that already exists is no error, so a replay folder can be written again.
    std::filesystem::create_directories(drive, error);
    if (error) throw std::runtime_error("cannot make the replay folder '" + drive.string() + "'");
    write_file(std::filesystem::path(dir) / "FLASH.ROM", flash);
    if (image) write_file(drive / "BIOS.ROM", *image);
}

}  // namespace kovcut
