// A whole direct update of a random image, one row per command-set family
// (and the other 256 KiB JEDEC parts the PIIX4, SiS, VIA and ICH boards carry): how long
// the simulated PC says it took, against the least time the part's datasheet
// allows, and how fast the simulator ran it on the host.
//
// The floor of a run is built from the simulator's table of datasheet times
// (the figures the part models charge) and the board's bus cycle costs, so
// the ratio is the time that the program's polls, waits and checks add:
//
//   floor = program time  x bytes programmed (4 KiB per unit the run programmed)
//                           or page write time x pages for a page-write part
//         + erase time    x erase operations (the chip erase time for a chip erase)
//         + ROM cycle     x (command cycles of those programs and erases
//                            + one read of the whole part)
//
// The bench says for itself which table row a part's datasheet gives (never
// from the simulator's part table), so a model charging another row shows up
// as a ratio off its kind's. Parts with no datasheet time, and figures the
// table marks as chosen, get a floor of bus cycles only; those rows are
// printed apart. Each row runs several times, each on another image; the
// ratio and the host time are given as min and median.
//
// Run by hand: build/bench/flash_update_bench [repetitions]
// Old and new side by side (an older build of this bench, run as a child):
//   taskset -c 14 build/bench/flash_update_bench 7 --against /path/to/old/flash_update_bench
//
// Host instructions per simulated bus cycle (callgrind, a whole update,
// load-independent), the build before the simulator's speed work, after its
// first round, after the flash window, A20 mask and status poll changes, and
// after the poll path's link-time inlining (the PC's cycles inline in the
// binding, fat LTO objects of the poll path at -O3), the one-decrement cycle
// count and power-loss check, the watchdog's count-down, the decode kept per
// 4 KiB page and the last read's route:
//   via8233 (LPC ROM cycles, 256 KiB)           249.9 -> 132.2 -> 121.6 -> 82.9
//   default (ISA ROM cycles, 256 KiB)           262.5 -> 137.6 -> 127.5 -> 88.2
//   ich5_sst49lf004a (LPC ROM cycles, 512 KiB)                    128.9 -> 87.8
// Side by side with the first of these builds (3 rounds, pinned, a load of
// 6 to 7 on 15 cores): 81 to 150 simulated s per host s (median), 2.9 to 4.9
// times the old build's; LPC rows 81 to 113 (median), 90 to 117 from their
// fastest run (min). Against the build before the last step, the LPC rows'
// fastest runs took 19 to 56% less host time under that load; the 31 to 32%
// fewer instructions above are the steadier figure. The same side by side
// at a quiet moment (load under 2.5): every row 109.8 to 205.8 simulated s
// per host s (median; the old build 32.8 to 65.9), 109.4 or more from its
// slowest run, 3.1 to 3.8 times the old build's; host time of all runs
// old 21.97 s, new 6.18 s.
// The host's looks on the watchdog's count-down (kovsim's pacing, terminal
// keys and signals; not set here) left the cycles as they were: one pass of
// every row, 34,841,240,475 host instructions before, 34,841,436,825 after;
// side by side (7 rounds, pinned, a load of 12), every row 0.97 to 1.03
// times the old build's speed (median), host time of all runs 12.11 s old,
// 12.17 s new. A look that returned from the cycles' power-loss count-down
// instead cost 2.3% more instructions (callee-saved registers in the poll).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "sim/board.h"
#include "sim/devices/flash/datasheet_times.h"
#include "sim/session.h"
#include "simlink/binding.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t unit_bytes = 0x1000;

// How the part is commanded, for the bus cycles every program and erase needs
// at the least (status polls are not counted: a floor assumes none).
enum class Commands { jedec, fwh, sst28, page_write };

struct CommandCycles {
    unsigned per_byte;   // program: bus writes per byte
    unsigned per_erase;  // bus writes per erase operation
    unsigned per_page;   // page write: writes in front of the page's bytes
};

CommandCycles cycles_of(Commands commands) {
    switch (commands) {
        case Commands::jedec:  // AA, 55, A0, data; AA, 55, 80, AA, 55, 30
            return {4, 6, 0};
        case Commands::fwh:  // 40, data; 20, D0
            return {2, 2, 0};
        case Commands::sst28:  // 10, data; 20, D0
            return {2, 2, 0};
        case Commands::page_write:  // AA, 55, A0, then the page's bytes
            return {1, 0, 3};
    }
    return {0, 0, 0};
}

namespace datasheet = sim::datasheet;
using datasheet::Basis;

// Which row of the table of datasheet times a part's datasheet gives, from
// hardware notes section 2 and the parts tables; nullptr: none does.
struct FloorOf {
    const char* part;
    Commands commands;
    const datasheet::PartTimes* times;
    uint32_t page_bytes;  // page-write parts: the program time is a page's
};

const FloorOf floors[] = {
    {"SST39SF020", Commands::jedec, &datasheet::sst39, 0},
    {"SST49LF002A", Commands::jedec, &datasheet::sst39, 0},
    {"SST49LF004A", Commands::jedec, &datasheet::sst39, 0},
    {"SST49LF020", Commands::jedec, &datasheet::sst39, 0},
    {"SST28SF040A", Commands::sst28, &datasheet::sst28, 0},
    {"W49F002U", Commands::jedec, &datasheet::winbond, 0},
    {"AM29F002T", Commands::jedec, &datasheet::amd_5v, 0},
    {"A29002T", Commands::jedec, &datasheet::amd_5v, 0},
    {"MX29F002T", Commands::jedec, &datasheet::amd_5v, 0},
    {"MX29F022T", Commands::jedec, &datasheet::amd_5v, 0},
    {"AM29F040", Commands::jedec, &datasheet::amd_5v, 0},
    {"HY29F040A", Commands::jedec, &datasheet::amd_5v, 0},
    {"82802AB", Commands::fwh, &datasheet::fwh, 0},
    {"W29C040", Commands::page_write, &datasheet::page_write, 256},
    // No datasheet times: PM29F002T, V29C51002T, V29C51004T, W49V002FA,
    // W49V002A, MBM29F400TC, GTK35LV020, GTK35LV040.
};

const FloorOf* floor_of(const std::string& part) {
    for (const FloorOf& f : floors)
        if (part == f.part) return &f;
    return nullptr;
}

const char* basis_name(Basis basis) {
    switch (basis) {
        case Basis::typical:
            return "typical";
        case Basis::sibling:
            return "sibling";
        case Basis::maximum:
            return "maximum";
        case Basis::chosen:
            return "chosen";
    }
    return "?";
}

// A figure counts in the floor only when a datasheet gives it.
double floor_us(uint64_t ns, Basis basis) {
    return basis == Basis::chosen ? 0 : static_cast<double>(ns) / 1000.0;
}

// The cost of one ROM cycle on this board, from its south bridge: PIIX4,
// VIA 686, SiS and the port-22h bridge reach the ROM over ISA / X-bus, the ICH
// family and the VIA VT8233 family over LPC, except that a VT8237 sends its
// memory cycles to LPC only while Rx59 bit 7 is clear.
struct RomBus {
    const char* name;
    uint32_t ns;
};

std::optional<RomBus> rom_bus_of(const sim::Board& board) {
    const sim::BusTimings& t = board.timings;
    for (const sim::PciFunctionProfile& f : board.chipset.functions) {
        if (f.model == "via_686" || f.model == "piix4" || f.model == "sis" ||
            f.model == "st_client")
            return RomBus{"isa", t.rom_isa_ns};
        if (f.model == "ich") return RomBus{"lpc", t.rom_lpc_ns};
        if (f.model == "via_8233") {
            constexpr uint16_t vt8237 = 0x3227;
            const auto rx59 = f.registers.find(0x59);
            const bool bit7 = rx59 != f.registers.end() && (rx59->second & 0x80);
            if (f.device_id == vt8237 && bit7) return RomBus{"isa", t.rom_isa_ns};
            return RomBus{"lpc", t.rom_lpc_ns};
        }
    }
    return std::nullopt;
}

struct Row {
    const char* family;
    const char* board;
    const char* part;  // in place of the board's own part, when set
};

const Row rows[] = {
    {"am29f002", "via686", "AM29F002T"},
    {"mx29f002", "via686", nullptr},
    {"mx29f002", "piix4", nullptr},
    {"mx29f002", "via8233", nullptr},
    {"mx29f002", "via8233c", nullptr},
    {"sst39sf020", "default", nullptr},
    {"sst39sf020", "sis", nullptr},
    {"sst39sf020", "via8235", nullptr},
    {"sst39sf020", "ich2", nullptr},
    {"sst39sf020", "ich3m", nullptr},
    {"sst39sf020", "ich3s", nullptr},
    {"sst39sf020", "ich5", nullptr},
    {"sst49lf002a", "ich", nullptr},
    {"sst49lf002a", "ich4", nullptr},
    {"gtk35lv020", "via8237", nullptr},
    {"aaa555", "via686_mbm29f400", nullptr},
    {"am29f040", "piix4_am29f040", nullptr},
    {"hy29f040", "sis_hy29f040", nullptr},
    {"fwh", "ich2_fwh", nullptr},
    {"sst49lf004", "ich5_sst49lf004a", nullptr},
    {"v29c51004", "via8237_v29c51004", nullptr},
    {"gtk35lv040", "via8233_gtk35lv040", nullptr},
    {"sst28sf040", "piix4_sst28sf040", nullptr},
    {"w29c040", "via8235_w29c040", nullptr},
};

// A drive folder of its own for one run, removed afterwards.
struct DriveFolder {
    fs::path path;
    DriveFolder() {
        std::string pattern = (fs::temp_directory_path() / "kovrom-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a drive folder");
        path = pattern;
    }
    ~DriveFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::vector<uint8_t> random_image(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> image(size);
    for (uint8_t& byte : image) byte = static_cast<uint8_t>(random() >> 24);
    return image;
}

struct Measured {
    std::string part;
    std::string bus = "?";
    unsigned erases = 0;
    double simulated_s = 0;
    double floor_s = 0;
    double host_s = 0;
    std::string note;
    bool failed = false;
};

Measured run_row(const Row& row, uint32_t seed) {
    Measured m;
    sim::Board board = sim::load_board(row.board);
    if (row.part) sim::set_board_part(board, row.part);
    m.part = board.flash.part;

    // Power-on contents: the board's firmware (the utility reads its size
    // code), with no blank unit, so every unit needs an erase.
    std::vector<uint8_t> flash = board.flash_image;
    for (size_t u = 0; u < flash.size(); u += unit_bytes) {
        bool blank = true;
        for (size_t i = 0; i < unit_bytes && blank; ++i) blank = flash[u + i] == 0xFF;
        if (blank) flash[u + 0x10] = 0x00;
    }
    const std::vector<uint8_t> image = random_image(flash.size(), seed);

    DriveFolder drive;
    std::ofstream(drive.path / "IMG.ROM", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    sim::SessionSetup setup;
    setup.board = board;
    setup.flash = flash;
    setup.drive = drive.path;
    setup.tail = sim::CommandTail::from_words({"IMG.ROM", "/O"});

    const auto start = std::chrono::steady_clock::now();
    const sim::SessionResult result = sim::run_session(setup, simlink::run_utility);
    m.host_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const nlohmann::json& report = result.report;
    m.simulated_s = report["simulated_us"].get<double>() / 1e6;
    m.erases = report["erase_operations"].get<unsigned>();

    if (result.outcome.end != sim::RunEnd::exit || result.outcome.end_kind != "success") {
        m.failed = true;
        m.note = "FAILED: " + std::string(sim::run_end_name(result.outcome.end)) + ", " +
                 result.outcome.end_message.value_or(result.outcome.message);
    } else if (result.flash != image) {
        m.failed = true;
        m.note = "FAILED: the flash differs from the image";
    }

    const FloorOf* floor = floor_of(m.part);
    const std::optional<RomBus> bus = rom_bus_of(board);
    if (bus) m.bus = bus->name;
    // A run that stopped part way has no floor to compare with.
    if (m.failed) return m;
    if (!bus) {
        m.note = "unknown ROM bus";
        return m;
    }

    unsigned units_programmed = 0;
    bool every_unit_erased = true;
    for (const nlohmann::json& unit : report["units"]) {
        if (unit["programmed"].get<unsigned>() > 0) ++units_programmed;
        if (unit["erased"].get<unsigned>() == 0) every_unit_erased = false;
    }
    const unsigned erases = m.erases;
    const bool chip_erase = erases == 1 && every_unit_erased;
    const double bytes = static_cast<double>(units_programmed) * unit_bytes;
    const CommandCycles cycles = cycles_of(floor ? floor->commands : Commands::jedec);

    double busy_us = 0;
    double command_cycles =
        bytes * cycles.per_byte + static_cast<double>(erases) * cycles.per_erase;
    if (!floor) m.note = "no datasheet time: bus only";
    if (floor) {
        const datasheet::PartTimes& t = *floor->times;
        const double program_us = floor_us(t.busy.program_ns, t.program);
        if (floor->page_bytes) {
            const double pages = bytes / floor->page_bytes;
            busy_us += pages * program_us;
            command_cycles += pages * cycles.per_page;
        } else {
            busy_us += bytes * program_us;
        }
        busy_us += erases * (chip_erase ? floor_us(t.busy.chip_erase_ns, t.chip_erase)
                                        : floor_us(t.busy.sector_erase_ns, t.erase));
        if (chip_erase && t.chip_erase == Basis::chosen) m.note = "chip erase: no datasheet time";
        if (t.program == Basis::chosen || (!chip_erase && erases && t.erase == Basis::chosen))
            m.note = "a chosen figure: bus only for it";
        if (m.note.empty() && (t.program == Basis::sibling || t.erase == Basis::sibling))
            m.note = std::string(t.kind) + ": sibling times";
        if (m.note.empty() && t.program == Basis::maximum)
            m.note = "program at its datasheet maximum";
    }
    const double read_pass = static_cast<double>(image.size());
    const double bus_us = (command_cycles + read_pass) * bus->ns / 1000.0;
    m.floor_s = (busy_us + bus_us) / 1e6;
    return m;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minimum(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// The runs of one row: the ratio and the host time as min and median, the
// simulated time and the floor as the median (they vary only with the image).
struct Summary {
    Measured first;
    std::vector<double> simulated_s, floor_s, ratio, host_s;
    bool failed = false;
};

Summary run_repeated(const Row& row, uint32_t row_seed, unsigned repetitions) {
    Summary sum;
    for (unsigned r = 0; r < repetitions; ++r) {
        Measured m;
        try {
            m = run_row(row, row_seed + 100 * r);
        } catch (const std::exception& e) {
            m.failed = true;
            m.note = std::string("FAILED: ") + e.what();
        }
        if (r == 0 || (m.failed && !sum.failed)) sum.first = m;
        sum.failed = sum.failed || m.failed;
        if (m.failed) continue;
        sum.simulated_s.push_back(m.simulated_s);
        sum.host_s.push_back(m.host_s);
        if (m.floor_s > 0) {
            sum.floor_s.push_back(m.floor_s);
            sum.ratio.push_back(m.simulated_s / m.floor_s);
        }
    }
    return sum;
}

void print_heading() {
    std::printf("%-12s %-19s %-12s %-4s %6s %11s %9s %7s %7s %7s %7s %10s  %s\n", "family", "board",
                "part", "bus", "erases", "simulated s", "floor s", "ratio", "ratio", "host s",
                "host s", "sim/host", "notes");
    std::printf("%-12s %-19s %-12s %-4s %6s %11s %9s %7s %7s %7s %7s %10s\n", "", "", "", "", "",
                "median", "median", "min", "median", "min", "median", "median");
}

void print_row(const Row& row, const Summary& sum) {
    const Measured& m = sum.first;
    auto figure = [](const std::vector<double>& v, bool use_min, const char* format) {
        std::string text = "-";
        if (v.empty()) return text;
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, format, use_min ? minimum(v) : median(v));
        return std::string(buffer);
    };
    std::vector<double> speed;
    for (size_t i = 0; i < sum.host_s.size(); ++i)
        if (sum.host_s[i] > 0) speed.push_back(sum.simulated_s[i] / sum.host_s[i]);
    std::printf("%-12s %-19s %-12s %-4s %6u %11s %9s %7s %7s %7s %7s %10s  %s\n", row.family,
                row.board, m.part.c_str(), m.bus.c_str(), m.erases,
                figure(sum.simulated_s, false, "%.3f").c_str(),
                figure(sum.floor_s, false, "%.3f").c_str(), figure(sum.ratio, true, "%.3f").c_str(),
                figure(sum.ratio, false, "%.3f").c_str(), figure(sum.host_s, true, "%.3f").c_str(),
                figure(sum.host_s, false, "%.3f").c_str(), figure(speed, false, "%.1f").c_str(),
                m.note.c_str());
    std::fflush(stdout);
}

// ---- Side by side with another build of this bench ------------------------
//
// With --against OLD, each round runs OLD once (all rows, one image a row,
// the same image this build's runs use) and every row here once, the order
// of the two swapped every round, so load on the machine falls on both
// alike. OLD's rows are read from its table.

struct Sides {
    std::vector<double> old_host_s, new_host_s;
    double old_simulated_s = -1, new_simulated_s = -1;
    bool failed = false;
};

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// One pass of the other build: per row (family and board) its simulated and
// host seconds; a row it fails or lacks is left out.
bool run_other_build(const std::string& bench, std::vector<Sides>& sides) {
    const std::string command = "'" + bench + "' 1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::vector<bool> seen(std::size(rows));
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::vector<std::string> w =
            words_of(std::string(buffer, std::strcspn(buffer, "\n")));
        // family board part bus erases simulated floor ratio ratio host host speed [notes]
        if (w.size() < 12 || w[4].find_first_not_of("0123456789") != std::string::npos) continue;
        for (size_t i = 0; i < std::size(rows); ++i) {
            if (seen[i] || w[0] != rows[i].family || w[1] != rows[i].board) continue;
            seen[i] = true;
            if (w[5] == "-" || w[9] == "-") break;
            sides[i].old_simulated_s = std::atof(w[5].c_str());
            sides[i].old_host_s.push_back(std::atof(w[9].c_str()));
            break;
        }
    }
    return pclose(pipe) == 0;
}

void run_this_build(std::vector<Sides>& sides) {
    uint32_t seed = 1;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const uint32_t row_seed = seed++;
        Measured m;
        try {
            m = run_row(rows[i], row_seed);
        } catch (const std::exception& e) {
            m.failed = true;
        }
        if (m.failed) {
            sides[i].failed = true;
            continue;
        }
        sides[i].new_simulated_s = m.simulated_s;
        sides[i].new_host_s.push_back(m.host_s);
    }
}

int run_against(const std::string& other, unsigned rounds) {
    std::vector<Sides> sides(std::size(rows));
    bool other_ok = true;
    for (unsigned r = 0; r < rounds; ++r) {
        if (r % 2 == 0) other_ok = run_other_build(other, sides) && other_ok;
        run_this_build(sides);
        if (r % 2 == 1) other_ok = run_other_build(other, sides) && other_ok;
        std::fprintf(stderr, "round %u of %u done\n", r + 1, rounds);
    }
    std::printf("%u rounds, old and new alternating; one image a row, the same for both.\n",
                rounds);
    std::printf("old: %s\n\n", other.c_str());
    std::printf("%-12s %-19s %11s %8s %8s %8s %8s %9s %9s %9s %9s\n", "family", "board",
                "simulated s", "old host", "old host", "new host", "new host", "old sim/h",
                "new sim/h", "new sim/h", "speed-up");
    std::printf("%-12s %-19s %11s %8s %8s %8s %8s %9s %9s %9s %9s\n", "", "", "", "min", "median",
                "min", "median", "median", "median", "worst", "median");
    bool any_failed = !other_ok;
    double lowest = 1e30;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Sides& s = sides[i];
        if (s.failed || s.new_host_s.empty() || s.old_host_s.empty()) {
            std::printf("%-12s %-19s FAILED or missing on one side\n", rows[i].family,
                        rows[i].board);
            any_failed = true;
            continue;
        }
        // The old table prints simulated seconds to the millisecond.
        const bool same_simulated = std::abs(s.old_simulated_s - s.new_simulated_s) < 0.0005 + 1e-9;
        const double old_speed = s.old_simulated_s / median(s.old_host_s);
        const double new_speed = s.new_simulated_s / median(s.new_host_s);
        const double worst =
            s.new_simulated_s / *std::max_element(s.new_host_s.begin(), s.new_host_s.end());
        lowest = std::min(lowest, new_speed);
        std::printf("%-12s %-19s %11.3f %8.3f %8.3f %8.3f %8.3f %9.1f %9.1f %9.1f %8.2fx%s\n",
                    rows[i].family, rows[i].board, s.new_simulated_s, minimum(s.old_host_s),
                    median(s.old_host_s), minimum(s.new_host_s), median(s.new_host_s), old_speed,
                    new_speed, worst, new_speed / old_speed,
                    same_simulated ? "" : "  SIMULATED TIME DIFFERS");
        any_failed = any_failed || !same_simulated;
    }
    double old_total = 0, new_total = 0;
    for (const Sides& s : sides) {
        for (double h : s.old_host_s) old_total += h;
        for (double h : s.new_host_s) new_total += h;
    }
    std::printf("host time of all runs: old %.2f s, new %.2f s; lowest new median sim/host %.1f\n",
                old_total, new_total, lowest);
    return any_failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned repetitions = 5;
    std::string against;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--against" && i + 1 < argc)
            against = argv[++i];
        else
            repetitions = static_cast<unsigned>(std::max(1, std::atoi(argv[i])));
    }
    if (!against.empty()) return run_against(against, repetitions);

    std::printf("Floor figures (the table of datasheet times the part models charge):\n");
    const datasheet::PartTimes* listed[std::size(floors)] = {};
    size_t listed_count = 0;
    for (const FloorOf& f : floors) {
        if (std::find(listed, listed + listed_count, f.times) != listed + listed_count) continue;
        listed[listed_count++] = f.times;
        const sim::BusyTimes& b = f.times->busy;
        std::printf("  %-22s program %7.1f us %-7s  erase %6.0f ms %-7s  chip erase %6.0f ms %s\n",
                    f.times->kind, b.program_ns / 1e3, basis_name(f.times->program),
                    b.sector_erase_ns / 1e6, basis_name(f.times->erase), b.chip_erase_ns / 1e6,
                    basis_name(f.times->chip_erase));
    }
    std::printf("%u runs a row, each on another image.\n\n", repetitions);

    bool any_failed = false;
    double total_host_s = 0;
    for (const bool datasheet_floor : {true, false}) {
        std::printf(datasheet_floor
                        ? "Against the datasheet floor:\n"
                        : "\nBus only (no datasheet time for the part: the ratio holds the model's "
                          "chosen busy times):\n");
        print_heading();
        uint32_t seed = 1;
        for (const Row& row : rows) {
            const uint32_t row_seed = seed++;
            sim::Board board = sim::load_board(row.board);
            const std::string part = row.part ? row.part : board.flash.part;
            if ((floor_of(part) != nullptr) != datasheet_floor) continue;
            const Summary sum = run_repeated(row, row_seed, repetitions);
            any_failed = any_failed || sum.failed;
            for (double h : sum.host_s) total_host_s += h;
            print_row(row, sum);
        }
    }
    std::printf("host time of all runs: %.2f s\n", total_host_s);
    return any_failed ? 1 : 0;
}
