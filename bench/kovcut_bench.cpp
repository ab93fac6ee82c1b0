// Cuts per host second of a power-loss campaign (kovcut --jobs 1), on a
// 256 KiB board and a 512 KiB board, this build's kovcut against an older
// one, side by side: old and new alternating, each campaign run several
// times, the minimum and median host seconds per cut of each, and the ratio
// of the new cut's cost to the old one's. The two must end every campaign
// with the same summary line (cuts, violations, ...).
//
// Run by hand (the older kovcut built from another worktree):
//   taskset -c 14 build/bench/kovcut_bench 5 --against /path/to/old/kovcut
// Without --against it times this build's alone.
//
// This build forks every cut from one uninterrupted run and makes a second
// run once per flash the cuts leave; the build before (d39e8f9) simulated
// the run again from power-on up to each cut. Pinned to one core of the
// shared machine (load 4 to 10), 5 rounds, 100 drawn cuts plus the 14 phase
// cuts, host ms per cut, min and median:
//   256 KiB, default board, /-B       old 43.79  44.09   new 26.70  26.96   new/old 0.61  0.61
//   512 KiB, ICH5 + SST49LF004A, /-B  old 92.13  92.66   new 55.01  55.64   new/old 0.60  0.60
// (37.1 and 18.0 cuts per host s, median; the old 22.7 and 10.8). A cut now
// costs about one update: the second run from the flash it left.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Campaign {
    const char* name;
    const char* arguments;  // after the binary
};

const Campaign campaigns[] = {
    {"256 KiB, default board, /-B", "--board default --cuts 100 --seed 3 --jobs 1 -- /-B"},
    {"512 KiB, ICH5 + SST49LF004A, /-B",
     "--board ich5 --part SST49LF004A --boot-block 0x10000 --nvram 0x20000 --cuts 100 --seed 3 "
     "--jobs 1 -- /-B"},
};

struct Run {
    double host_s = 0;
    unsigned cuts = 0;
    std::string summary;  // "cuts: N, violations: ..."
    bool failed = true;
};

// Runs one campaign; the exit status 1 (violations) is a finished campaign.
Run run(const std::string& kovcut, const Campaign& c) {
    Run r;
    const std::string command = "'" + kovcut + "' " + c.arguments + " 2>&1";
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        if (std::strncmp(line, "cuts: ", 6) == 0) {
            r.summary.assign(line, std::strcspn(line, "\n"));
            r.cuts = static_cast<unsigned>(std::atoi(line + 6));
        }
    const int status = pclose(pipe);
    r.host_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.failed = !WIFEXITED(status) || WEXITSTATUS(status) > 1 || r.cuts == 0;
    return r;
}

double minimum(std::vector<double> v) {
    return *std::min_element(v.begin(), v.end());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Side {
    std::vector<double> per_cut_s;
    unsigned cuts = 0;
    std::string summary;
    bool failed = false;
};

void add(Side& side, const Run& r) {
    if (r.failed || (!side.summary.empty() && r.summary != side.summary)) {
        side.failed = true;
        return;
    }
    side.summary = r.summary;
    side.cuts = r.cuts;
    side.per_cut_s.push_back(r.host_s / r.cuts);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned rounds = 5;
    std::string against;
    std::string kovcut = KOVCUT_BINARY;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--against" && i + 1 < argc)
            against = argv[++i];
        else if (arg == "--kovcut" && i + 1 < argc)
            kovcut = argv[++i];
        else
            rounds = static_cast<unsigned>(std::max(1, std::atoi(argv[i])));
    }
    std::vector<Side> old_sides(std::size(campaigns)), new_sides(std::size(campaigns));
    for (unsigned r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < std::size(campaigns); ++i) {
            // The order swaps every round, so load on the machine falls on
            // both alike.
            const bool old_first = r % 2 == 0;
            if (!against.empty() && old_first) add(old_sides[i], run(against, campaigns[i]));
            add(new_sides[i], run(kovcut, campaigns[i]));
            if (!against.empty() && !old_first) add(old_sides[i], run(against, campaigns[i]));
        }
        std::fprintf(stderr, "round %u of %u done\n", r + 1, rounds);
    }
    std::printf("%u rounds%s, --jobs 1; host ms per cut (cuts per host s)\n", rounds,
                against.empty() ? "" : ", old and new alternating");
    std::printf("new: %s\n", kovcut.c_str());
    if (!against.empty()) std::printf("old: %s\n", against.c_str());
    std::printf("\n%-34s %5s %17s %17s %17s %17s %13s\n", "campaign", "cuts", "old min",
                "old median", "new min", "new median", "new/old cost");
    std::printf("%-34s %5s %17s %17s %17s %17s %13s\n", "", "", "", "", "", "", "min  median");
    bool failed = false;
    const auto cell = [](const Side& s, bool use_min) {
        if (s.per_cut_s.empty()) return std::string("-");
        const double v = use_min ? minimum(s.per_cut_s) : median(s.per_cut_s);
        char text[64];
        std::snprintf(text, sizeof text, "%7.2f (%6.1f/s)", v * 1000, 1 / v);
        return std::string(text);
    };
    for (size_t i = 0; i < std::size(campaigns); ++i) {
        const Side& o = old_sides[i];
        const Side& n = new_sides[i];
        const bool compared = !against.empty() && !o.failed && !n.failed;
        const bool same = !compared || o.summary == n.summary;
        std::string ratio = "-";
        if (compared && !o.per_cut_s.empty() && !n.per_cut_s.empty()) {
            char text[64];
            std::snprintf(text, sizeof text, "%5.2f  %5.2f",
                          minimum(n.per_cut_s) / minimum(o.per_cut_s),
                          median(n.per_cut_s) / median(o.per_cut_s));
            ratio = text;
        }
        std::printf("%-34s %5u %17s %17s %17s %17s %13s%s\n", campaigns[i].name, n.cuts,
                    cell(o, true).c_str(), cell(o, false).c_str(), cell(n, true).c_str(),
                    cell(n, false).c_str(), ratio.c_str(),
                    n.failed || (!against.empty() && o.failed) ? "  FAILED"
                    : same                                     ? ""
                                                               : "  RESULTS DIFFER");
        if (!same) std::printf("  old: %s\n  new: %s\n", o.summary.c_str(), n.summary.c_str());
        failed = failed || n.failed || (!against.empty() && o.failed) || !same;
    }
    return failed ? 1 : 0;
}
