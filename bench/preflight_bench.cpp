// A preflight against plain updates: the host time (wall) of one kovpreflight
// of a 512 KiB image on a 512 KiB board, with 200 drawn cuts on 15 jobs,
// against one plain kovsim update of the same image on the same board. The
// two commands alternate, so that a change of the machine's load strikes
// both; each is given as min and median, and the preflight's cost as a count
// of plain updates (min against min, median against median). The target: a
// preflight costs at most 20 plain updates.
//
// The board is the PIIX4 with an Am29F040 (direct path, 128 units of 4 KiB),
// its flash the demo firmware's first revision, the image the second: an
// update that rewrites every unit, the boot block included, so the campaign
// has a window in which a cut bricks the board.
//
// Run by hand: build/bench/preflight_bench [repetitions] [--jobs J] [--cuts N]
//
// Figures, 5 rounds each, 15 jobs, 200 drawn cuts, at a load of 4.4 to 6 on
// 15 cores (the plain update's times are those of the same rounds):
//   the preflight with phase-boundary and drawn cuts (214 cuts, each cut run
//   from power-on to its cycle): plain 0.086 s min, 0.087 s median;
//   preflight 1.426 s, 1.498 s; 16.6 and 17.3 plain updates. At a load of 5
//   to 8 the same: 2.119 s, 2.250 s; 24.7 and 25.8 plain updates.
//   With the campaign engine that forks every cut from one uninterrupted
//   run and cuts at each unit's erase and program boundaries too (726 cuts):
//   plain 0.087 s, 0.088 s; preflight 2.465 s, 2.498 s; 28.2 and 28.4 plain
//   updates, over the target. kovcut alone takes as long for the same 726
//   cuts (2.3 to 2.5 s), and more jobs barely help: 4.2 s on 1 job, 2.7 s
//   on 4, 2.3 s on 15, with 9 s of user time on 15.
//   Once the parent of the forked cuts no longer waits for each child's
//   key (726 cuts, load 3.4): plain 0.087 s, 0.087 s; preflight 1.156 s,
//   1.166 s; 13.3 and 13.3 plain updates, within the target.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/board.h"
#include "sim/firmware/demo_firmware.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* board_name = "piix4_am29f040";
constexpr uint32_t image_size = 512 * 1024;

struct Options {
    unsigned repetitions = 5;
    unsigned jobs = 15;
    unsigned cuts = 200;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--jobs" || a == "--cuts") && i + 1 < argc)
            (a == "--jobs" ? o.jobs : o.cuts) = static_cast<unsigned>(std::stoul(argv[++i]));
        else if (a.find_first_not_of("0123456789") == std::string::npos)
            o.repetitions = static_cast<unsigned>(std::stoul(a));
        else
            throw std::runtime_error("usage: preflight_bench [repetitions] [--jobs J] [--cuts N]");
    }
    if (o.repetitions == 0) throw std::runtime_error("at least one repetition");
    return o;
}

// Runs a command with its output to `log` and returns its wall time in
// seconds; throws when it ends other than with one of `statuses`.
double timed_run(const std::vector<std::string>& command, const fs::path& log,
                 const std::vector<int>& statuses) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot run " + command[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) ||
        std::find(statuses.begin(), statuses.end(), WEXITSTATUS(status)) == statuses.end())
        throw std::runtime_error(command[0] + " ended with status " +
                                 std::to_string(WEXITSTATUS(status)) + "; see " + log.string());
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double minimum(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) try {
    const Options o = parse(argc, argv);
    if (!fs::exists(KOVSIM_FILE) || !fs::exists(KOVPREFLIGHT_FILE))
        throw std::runtime_error("build kovsim and kovpreflight first (" KOVSIM_FILE
                                 ", " KOVPREFLIGHT_FILE ")");
    std::string pattern = (fs::temp_directory_path() / "kovrom-preflight-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    const fs::path work = pattern;
    const std::vector<uint8_t> image =
        sim::make_demo_firmware(image_size, sim::demo_image_revision);
    std::ofstream(work / "NEW.ROM", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    if (sim::load_board(board_name).flash_image.size() != image_size)
        throw std::runtime_error(std::string(board_name) + " has no 512 KiB flash");

    const fs::path flash = work / "board.flash";
    const std::vector<std::string> plain = {KOVSIM_FILE,    "--board",     board_name,
                                            "--drive",      work.string(), "--flash",
                                            flash.string(), "--",          "NEW.ROM"};
    const std::vector<std::string> preflight = {KOVPREFLIGHT_FILE,
                                                "--board",
                                                board_name,
                                                "--cuts",
                                                std::to_string(o.cuts),
                                                "--jobs",
                                                std::to_string(o.jobs),
                                                "--json",
                                                (work / "preflight.json").string(),
                                                "--",
                                                (work / "NEW.ROM").string()};
    std::printf("plain update: %s ...\npreflight:    %s ... --cuts %u --jobs %u\n",
                plain[0].c_str(), preflight[0].c_str(), o.cuts, o.jobs);

    std::vector<double> plain_s, preflight_s;
    for (unsigned r = 0; r < o.repetitions; ++r) {
        fs::remove(flash);  // each update starts from the board's own contents
        plain_s.push_back(timed_run(plain, work / "kovsim.log", {0}));
        // 0 safe, 1 risky, 3 will fail: each a verdict the preflight reached.
        preflight_s.push_back(timed_run(preflight, work / "kovpreflight.log", {0, 1, 3}));
        std::printf("round %u: plain %.3f s, preflight %.3f s\n", r + 1, plain_s.back(),
                    preflight_s.back());
        std::fflush(stdout);
    }
    std::printf("\n%-32s %10s %10s\n", "", "min", "median");
    std::printf("%-32s %9.3fs %9.3fs\n", "plain kovsim update", minimum(plain_s), median(plain_s));
    std::printf(
        "%-32s %9.3fs %9.3fs\n",
        ("preflight, " + std::to_string(o.cuts) + " cuts, " + std::to_string(o.jobs) + " jobs")
            .c_str(),
        minimum(preflight_s), median(preflight_s));
    std::printf("%-32s %10.1f %10.1f   (target: at most 20)\n", "preflight in plain updates",
                minimum(preflight_s) / minimum(plain_s), median(preflight_s) / median(plain_s));
    // What the preflight measured, so that the figures say what they are of.
    std::ifstream document_file(work / "preflight.json");
    const nlohmann::json document = nlohmann::json::parse(document_file);
    const nlohmann::json& exposure = document.at("exposure");
    std::printf(
        "the preflight: verdict %s, %d cuts (%d leave the board unable to start, a window "
        "of %.1f ms) over a %.3f s simulated run\n",
        document.at("verdict").get<std::string>().c_str(), exposure.at("cuts").get<int>(),
        exposure.at("failing").get<int>(), exposure.at("window_ms").get<double>(),
        exposure.at("run_us").get<double>() / 1e6);
    fs::remove_all(work);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "preflight_bench: %s\n", e.what());
    return 1;
}
