// A whole direct update of a random image, one row per command-set family
// (and the other 256 KiB JEDEC parts the PIIX4, SiS, VIA and ICH boards carry): how long
// the simulated PC says it took, against the least time the part's datasheet
// allows, and how fast the simulator ran it on the host.
//
// The floor of a run is built from the part's datasheet typical times and the
// board's bus cycle costs only, never from the simulator's own part table, so
// a model that is too fast shows up as a ratio below 1:
//
//   floor = program time  x bytes programmed (4 KiB per unit the run programmed)
//                           or page write time x pages for a page-write part
//         + erase time    x erase operations (the chip erase time for a chip erase)
//         + ROM cycle     x (command cycles of those programs and erases
//                            + one read of the whole part)
//
// Parts with no datasheet time get a floor of bus cycles only, and the row
// says so. Run by hand: build/bench/flash_update_bench
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "sim/board.h"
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

// Datasheet typical busy times. A zero is a figure no datasheet gives.
struct Typical {
    const char* part;
    Commands commands;
    double program_us;     // one byte
    double erase_us;       // one sector or block
    double chip_erase_us;  // the whole part
    uint32_t page_bytes;   // page-write parts
    double page_write_us;  // one page
    const char* note;      // what the row's floor rests on, when not plain typical figures
};

const Typical typical_times[] = {
    // SST39SF0x0 and SST49LF0xx datasheets: 14 us byte program, 18 ms sector
    // or block erase, 70 ms chip erase.
    {"SST39SF020", Commands::jedec, 14, 18'000, 70'000, 0, 0, nullptr},
    {"SST49LF002A", Commands::jedec, 14, 18'000, 70'000, 0, 0, nullptr},
    {"SST49LF004A", Commands::jedec, 14, 18'000, 70'000, 0, 0, nullptr},
    {"SST49LF020", Commands::jedec, 14, 18'000, 70'000, 0, 0, nullptr},
    // SST28SF040A datasheet: 35 us byte program, 2 ms sector erase.
    {"SST28SF040A", Commands::sst28, 35, 2'000, 0, 0, 0, nullptr},
    // W49F002U datasheet: 35 us byte program, 25-100 ms erase (the low end).
    {"W49F002U", Commands::jedec, 35, 25'000, 0, 0, 0, nullptr},
    // 5 V AMD-type parts, from the sibling datasheets (Am29F002/040,
    // MX29F002/022/040, HY29F040, A29002): 7-9 us byte program, 0.7-1 s
    // sector erase (the low ends).
    {"AM29F002T", Commands::jedec, 7, 700'000, 0, 0, 0, "AMD-type sibling times"},
    {"A29002T", Commands::jedec, 7, 700'000, 0, 0, 0, "AMD-type sibling times"},
    {"MX29F002T", Commands::jedec, 7, 700'000, 0, 0, 0, "AMD-type sibling times"},
    {"MX29F022T", Commands::jedec, 7, 700'000, 0, 0, 0, "AMD-type sibling times"},
    {"AM29F040", Commands::jedec, 7, 700'000, 0, 0, 0, "AMD-type sibling times"},
    {"HY29F040A", Commands::jedec, 7, 700'000, 0, 0, 0, "AMD-type sibling times"},
    // Intel 82802AB firmware hub, from its siblings: 10-20 us byte program,
    // about 1 s block erase (the low ends).
    {"82802AB", Commands::fwh, 10, 1'000'000, 0, 0, 0, "FWH sibling times"},
    // W29C040 datasheet: 256-byte pages; it gives the write cycle only as a
    // maximum (10 ms), no typical figure.
    {"W29C040", Commands::page_write, 0, 0, 0, 256, 10'000, "page write at its 10 ms maximum"},
    // No datasheet times at all: a floor of bus cycles only.
    {"PM29F002T", Commands::jedec, 0, 0, 0, 0, 0, "no datasheet time: bus only"},
    {"V29C51002T", Commands::jedec, 0, 0, 0, 0, 0, "no datasheet time: bus only"},
    {"V29C51004T", Commands::jedec, 0, 0, 0, 0, 0, "no datasheet time: bus only"},
    {"W49V002FA", Commands::jedec, 0, 0, 0, 0, 0, "no datasheet time: bus only"},
    {"W49V002A", Commands::jedec, 0, 0, 0, 0, 0, "no datasheet time: bus only"},
    {"MBM29F400TC", Commands::jedec, 0, 0, 0, 0, 0, "no datasheet time: bus only"},
    {"GTK35LV020", Commands::jedec, 0, 0, 0, 0, 0, "no datasheet time: bus only"},
    {"GTK35LV040", Commands::jedec, 0, 0, 0, 0, 0, "no datasheet time: bus only"},
};

const Typical* typical_for(const std::string& part) {
    for (const Typical& t : typical_times)
        if (part == t.part) return &t;
    return nullptr;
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

    const Typical* typical = typical_for(m.part);
    const std::optional<RomBus> bus = rom_bus_of(board);
    if (bus) m.bus = bus->name;
    // A run that stopped part way has no floor to compare with.
    if (m.failed) return m;
    if (!typical || !bus) {
        m.note = !typical ? "no typical times for this part" : "unknown ROM bus";
        m.floor_s = 0;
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
    const CommandCycles cycles = cycles_of(typical->commands);

    double busy_us = 0;
    double command_cycles =
        bytes * cycles.per_byte + static_cast<double>(erases) * cycles.per_erase;
    if (typical->page_bytes) {
        const double pages = bytes / typical->page_bytes;
        busy_us += pages * typical->page_write_us;
        command_cycles += pages * cycles.per_page;
    } else {
        busy_us += bytes * typical->program_us;
    }
    busy_us += erases * (chip_erase ? typical->chip_erase_us : typical->erase_us);
    if (chip_erase && typical->chip_erase_us == 0 && typical->erase_us != 0)
        m.note = "chip erase: no typical time";
    const double read_pass = static_cast<double>(image.size());
    const double bus_us = (command_cycles + read_pass) * bus->ns / 1000.0;
    m.floor_s = (busy_us + bus_us) / 1e6;
    if (m.note.empty() && typical->note) m.note = typical->note;
    return m;
}

}  // namespace

int main() {
    std::printf("%-12s %-19s %-12s %-4s %6s %11s %9s %7s %7s %12s  %s\n", "family", "board", "part",
                "bus", "erases", "simulated s", "floor s", "ratio", "host s", "sim-s/host-s",
                "notes");
    bool any_failed = false;
    double total_host_s = 0;
    uint32_t seed = 1;
    for (const Row& row : rows) {
        Measured m;
        try {
            m = run_row(row, seed++);
        } catch (const std::exception& e) {
            m.failed = true;
            m.note = std::string("FAILED: ") + e.what();
        }
        any_failed = any_failed || m.failed;
        total_host_s += m.host_s;
        char floor_text[16] = "-";
        char ratio[16] = "-";
        if (m.floor_s > 0) {
            std::snprintf(floor_text, sizeof floor_text, "%.3f", m.floor_s);
            std::snprintf(ratio, sizeof ratio, "%.3f", m.simulated_s / m.floor_s);
        }
        char speed[16] = "-";
        if (m.host_s > 0) std::snprintf(speed, sizeof speed, "%.1f", m.simulated_s / m.host_s);
        std::printf("%-12s %-19s %-12s %-4s %6u %11.3f %9s %7s %7.3f %12s  %s\n", row.family,
                    row.board, m.part.c_str(), m.bus.c_str(), m.erases, m.simulated_s, floor_text,
                    ratio, m.host_s, speed, m.note.c_str());
        std::fflush(stdout);
    }
    std::printf("host time of all runs: %.2f s\n", total_host_s);
    return any_failed ? 1 : 0;
}
