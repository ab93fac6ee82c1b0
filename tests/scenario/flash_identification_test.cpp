// Identification on the simulated flash part models: the family that the
// probe order gives each accepted ID, the trace of the I option, the family
// state, the name line, and the parts that no family takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kovrom/run/run_state.h"
#include "sim/board.h"
#include "support/scenario.h"

namespace {

using kovrom_test::Scenario;
using kovrom_test::ScenarioResult;

// The probe order, with the selector each family's ID read prints under the
// I option; the GTK and SST 28SF040 reads print nothing.
struct ProbedFamily {
    const char* name;
    const char* trace_selector;  // nullptr: no trace line
    char size_code;              // the list the family sits in
};
const ProbedFamily probe_order[] = {
    {"am29f002", "0AAA", '2'},    {"mx29f002", "02AA", '2'},    {"sst39sf020", "2AAA", '2'},
    {"sst49lf002a", "2AAA", '2'}, {"gtk35lv020", nullptr, '2'}, {"aaa555", "0555", '3'},
    {"am29f040", "2AAA", '3'},    {"hy29f040", "02AA", '3'},    {"fwh", "0000", '3'},
    {"sst49lf004", "2AAA", '3'},  {"v29c51004", "2AAA", '3'},   {"gtk35lv040", nullptr, '3'},
    {"sst28sf040", nullptr, '3'}, {"w29c040", "2AAA", '3'},
};
constexpr size_t family_count = std::size(probe_order);

size_t family_index(const std::string& name) {
    for (size_t i = 0; i < family_count; ++i)
        if (name == probe_order[i].name) return i;
    throw std::invalid_argument("no family " + name);
}

struct TraceLine {
    std::string selector;
    std::string id;
};

// The I run's output: the chipset line, then one "CR LF selector id" line
// per ID read.
std::vector<TraceLine> trace_lines(const std::string& console, const std::string& chipset_line) {
    std::vector<TraceLine> lines;
    EXPECT_EQ(console.rfind(chipset_line, 0), 0u) << console;
    for (size_t at = chipset_line.size(); at < console.size(); at += 12) {
        const std::string line = console.substr(at, 12);
        EXPECT_EQ(line.substr(0, 2), "\r\n");
        EXPECT_EQ(line[6], ' ');
        EXPECT_EQ(line[11], ' ');
        lines.push_back({line.substr(2, 4), line.substr(7, 4)});
    }
    return lines;
}

const std::string ich5_line = "\n\rChipset Vendor : Intel ICH5             ";

// A run on `board` with the part model `model`; `power_on` receives the
// flash contents as the run found them.
ScenarioResult run_on_part(const std::string& model, std::vector<std::string> words,
                           std::vector<uint8_t>* power_on = nullptr,
                           const std::string& board = "ich5") {
    Scenario s;
    s.board_profile = sim::load_board(board);
    sim::set_board_part(*s.board_profile, model);
    s.words = std::move(words);
    if (power_on) s.prepare = [power_on](sim::Pc& pc) { *power_on = pc.flash_contents(); };
    return kovrom_test::run_scenario(s);
}

struct IdentifyCase {
    const char* model;
    const char* id;  // as the trace prints it
    // The first family in probe order that takes the ID; nullptr when the
    // family that accepts it cannot reach it, so the probe finds no part.
    const char* family;
    uint16_t sector_size;
    uint8_t erase_command;
};

// One row per part model whose ID some family accepts.
const IdentifyCase identify_cases[] = {
    {"AM29F002T", "B001", "am29f002", 0, 0x30},
    {"AM29F002BXT", "DC01", "am29f002", 0, 0x30},
    {"M29F002T", "B020", "am29f002", 0, 0x30},
    // Continuation codes at 0 and 1: only the read at 100h/101h gives 921Ch.
    {"EN29F002T", "921C", "am29f002", 0, 0x30},
    {"MX29F002T", "B0C2", "mx29f002", 0, 0x30},
    {"MX29F022T", "36C2", "mx29f002", 0, 0x30},
    {"A29002T", "8C37", "mx29f002", 0, 0x30},
    {"PM29F002T", "1D9D", "mx29f002", 0, 0x30},
    {"W49V002FA", "32DA", "sst39sf020", 0, 0x30},
    {"W49V002A", "B0DA", "sst39sf020", 0, 0x30},
    {"W49F002U", "0BDA", "sst39sf020", 0, 0x30},
    {"AT49F002T", "081F", "sst39sf020", 0, 0x30},
    {"PM29F002B-5D", "5D9D", "sst39sf020", 0, 0x30},
    {"F49B002UA", "008C", "sst39sf020", 0, 0x30},
    {"HY29F002T", "B0AD", "sst39sf020", 0, 0x30},
    {"SST39SF020", "B6BF", "sst39sf020", 0x1000, 0x30},
    {"SST39VF020", "D6BF", "sst39sf020", 0x1000, 0x30},
    {"SST39LF020", "76BF", "sst39sf020", 0x1000, 0x30},
    {"SST49LF020", "61BF", "sst39sf020", 0x1000, 0x30},
    {"V29C51002T", "0240", "sst39sf020", 0x200, 0x30},
    {"V29LC51002", "8240", "sst39sf020", 0x200, 0x30},
    {"IM29F002T", "A17F", "sst39sf020", 0x200, 0x30},
    {"SST49LF002A", "57BF", "sst49lf002a", 0x1000, 0x30},
    {"GTK35LV020", "019B", "gtk35lv020", 0x800, 0x30},
    // A x16 part in byte mode: its device code is at byte address 2.
    {"MBM29F400TC", "D204", "aaa555", 0, 0x30},
    // Also accepted by hy29f040_family, which comes later.
    {"AM29F040", "A401", "am29f040", 0, 0x30},
    {"AM29F040B", "A401", "am29f040", 0, 0x30},
    {"MEGAWIN-9794", "9497", "am29f040", 0, 0x30},
    {"A29040B", "8637", "am29f040", 0, 0x30},
    {"BM29F040", "40AD", "am29f040", 0, 0x30},
    {"SST49LF080-53", "53BF", "am29f040", 0, 0x30},
    {"SST49LF040", "51BF", "am29f040", 0, 0x30},
    {"SST39SF040", "B7BF", "am29f040", 0, 0x30},
    {"HY29F040A", "A4AD", "hy29f040", 0, 0x30},
    {"MX29F040", "A4C2", "hy29f040", 0, 0x30},
    {"82802AB", "AD89", "fwh", 0, 0x30},
    {"M50FW040", "2C20", "fwh", 0, 0x30},
    {"M50LPW040", "2620", "fwh", 0, 0x30},
    {"ST-FWH-3C", "3C20", "fwh", 0, 0x30},
    {"SST49LF004", "58BF", "sst49lf004", 0, 0x50},
    {"SST49LF004A", "60BF", "sst49lf004", 0, 0x50},
    {"SST49LF040B", "50BF", "sst49lf004", 0, 0x50},
    {"PM49FL004", "6E9D", "sst49lf004", 0, 0x50},
    {"W39V040FA", "34DA", "sst49lf004", 0, 0x30},
    {"V29C51004T", "0340", "v29c51004", 0x400, 0x30},
    {"IM29F004T", "AF7F", "v29c51004", 0x400, 0x30},
    {"S29C51004T", "0342", "v29c51004", 0x400, 0x30},
    {"SST39VF040", "D7BF", "v29c51004", 0x1000, 0x30},
    {"GTK35LV040", "849B", "gtk35lv040", 0x800, 0x30},
    {"SST28SF040A", "04BF", "sst28sf040", 0, 0x30},
    {"W29C040", "46DA", "w29c040", 0, 0x30},
    // Only hy29f040_family accepts A404h, and its 555/2AA unlocks do not
    // reach this AAA/555 part's ID mode: the AAA/555 read alone shows its
    // codes, and that family does not take them.
    {"MBM29F040C", "A404", nullptr, 0, 0x30},
};

// The I option: one trace line per JEDEC and firmware-hub read, in probe
// order up to the family that accepts (every read when none does); then the
// run ends with nothing more, and the part holds what it held.
TEST(FlashIdentification, EveryAcceptedIdIsTakenByTheFirstFamilyInProbeOrder) {
    for (const IdentifyCase& c : identify_cases) {
        SCOPED_TRACE(c.model);
        std::vector<uint8_t> before;
        const ScenarioResult r = run_on_part(c.model, {"/I"}, &before);
        ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;

        const size_t k = c.family ? family_index(c.family) : family_count - 1;
        std::vector<std::string> selectors;
        for (size_t i = 0; i <= k; ++i)
            if (probe_order[i].trace_selector) selectors.push_back(probe_order[i].trace_selector);
        const std::vector<TraceLine> lines = trace_lines(r.console, ich5_line);
        std::vector<std::string> got;
        bool id_shown = false;
        for (const TraceLine& line : lines) {
            got.push_back(line.selector);
            id_shown = id_shown || line.id == c.id;
        }
        EXPECT_EQ(got, selectors);
        if (!c.family) {
            EXPECT_TRUE(id_shown) << "no read found the part's codes";
            EXPECT_EQ(kovrom::run.family.identified_id, 0xFFFF);
            EXPECT_EQ(kovrom::run.rom_size_code, 0xFF);
        } else {
            if (probe_order[k].trace_selector && !lines.empty()) {
                EXPECT_EQ(lines.back().id, c.id);
            }
            char id[5];
            std::snprintf(id, sizeof id, "%04X", kovrom::run.family.identified_id);
            EXPECT_EQ(std::string(id), c.id);
            EXPECT_EQ(kovrom::run.rom_size_code, probe_order[k].size_code);
        }
        EXPECT_EQ(kovrom::run.family.sector_size, c.sector_size);
        EXPECT_EQ(kovrom::run.family.erase_command, c.erase_command);

        EXPECT_TRUE(r.flash == before) << "a flash byte changed";
        EXPECT_EQ(r.report["flash_id_mode_left"], false);
        EXPECT_TRUE(r.files.empty());
        EXPECT_EQ(r.report["files_open_at_end"], 0);
    }
}

}  // namespace

namespace {

// What each traced read finds on a part that the probe takes through every
// read: the part's codes where the read's unlock cycles (or an earlier read
// that nothing reset) left it in ID mode, its array bytes at offsets 0 and 1
// elsewhere.
TEST(FlashIdentification, EachTraceLineShowsWhatItsReadFound) {
    const struct {
        const char* model;
        const char* codes;                  // what its ID mode answers
        std::vector<std::string> families;  // whose read finds the codes
        char size_code;
    } cases[] = {
        // No family accepts 041Ch. The part decodes A11-A0, so the 555/AAA
        // unlocks and the 5555/2AAA ones (which fold onto 555/AAA) enter its
        // ID mode, where its codes sit at 100h/101h; the bare F0 of the
        // AAA/555 read's reset takes it out of the ID mode that the GTK read
        // left it in.
        {"EN29F040A",
         "041C",
         {"am29f002", "sst39sf020", "sst49lf002a", "am29f040", "sst49lf004", "v29c51004",
          "w29c040"},
         '\xFF'},
        // Only AA,55,F0 at 5555/2AAA leaves its ID mode: the AAA/555 read
        // comes after a GTK read that ends with no reset, and finds the codes.
        {"W29C040",
         "46DA",
         {"sst39sf020", "sst49lf002a", "aaa555", "am29f040", "sst49lf004", "v29c51004", "w29c040"},
         '3'},
        // A404h is accepted by hy29f040_family, whose 555/2AA unlocks this
        // AAA/555 part ignores; the one read that reaches its codes belongs to
        // a family that does not take them.
        {"MBM29F040C", "A404", {"aaa555"}, '\xFF'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        std::vector<uint8_t> array;
        const ScenarioResult r = run_on_part(c.model, {"/I"}, &array);
        ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
        ASSERT_GE(array.size(), 2u);
        char array_id[5];
        std::snprintf(array_id, sizeof array_id, "%02X%02X", array[1], array[0]);

        std::vector<std::string> got;
        for (const TraceLine& line : trace_lines(r.console, ich5_line))
            got.push_back(line.selector + " " + line.id);
        std::vector<std::string> expected;
        for (const ProbedFamily& family : probe_order) {
            if (!family.trace_selector) continue;
            const bool codes =
                std::find(c.families.begin(), c.families.end(), family.name) != c.families.end();
            expected.push_back(std::string(family.trace_selector) + " " +
                               (codes ? c.codes : array_id));
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(kovrom::run.rom_size_code, static_cast<uint8_t>(c.size_code));
        EXPECT_TRUE(r.flash == array);
        EXPECT_TRUE(r.files.empty());
    }
}

}  // namespace
