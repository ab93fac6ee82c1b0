// What the JUnit file and the HTML page show, read from the preflight's JSON
// document (kovrom/kovpreflight/1, schemas/kovpreflight.schema.json). Both
// outputs are built from the document alone, plus the flash contents the
// pictures need, so they say nothing the document does not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovpreflight {

// What a check's status does to the verdict: "warn" makes it risky, "fail"
// makes it will-fail.
enum class CheckEffect { none, risky, will_fail, skipped };

struct CheckLine {
    std::string id;      // "path", "identity", ...
    std::string title;   // what was checked
    std::string status;  // pass, info, warn, fail, skipped
    std::string line;    // the reason line
    CheckEffect effect = CheckEffect::none;
};

struct KeptRange {
    std::string area;    // "boot block", "NVRAM area"
    uint32_t first = 0;  // physical addresses, both ends included
    uint32_t last = 0;
};

// The units in one region that the update changes, as stretches of
// neighbouring units.
struct RegionChange {
    std::string region;  // "boot block", "NVRAM", "the rest"
    unsigned units = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first and last address
};

struct TimelinePhase {
    std::string name;
    double first_ms = 0;
    double end_ms = 0;
};

struct TimelineCut {
    double at_ms = 0;
    bool board_starts = true;
    std::string phase;
    std::string replay;  // the kovsim command line that replays it; empty when it starts
    std::vector<std::string> problems;
};

struct BrickWindow {
    double first_ms = 0;
    double end_ms = 0;
    unsigned failing = 0;
};

struct ReportInput {
    std::string verdict;  // "safe", "risky" or "will-fail"
    std::vector<std::string> reasons;
    std::string board;
    std::string image_name;
    std::string image_sha256;
    std::string command_tail;
    std::string build;  // "host" or "com"
    std::vector<CheckLine> checks;
    std::string path;  // the path taken and why
    std::vector<KeptRange> kept;
    uint32_t boot_block_size = 0;
    uint32_t nvram_size = 0;
    std::vector<RegionChange> changes;
    std::vector<uint32_t> unwritable;
    nlohmann::json units;  // per unit: address, erased, programmed, ...
    std::string outcome;   // the dry run's end message and what the flash holds after it
    bool measured = false;
    std::string not_measured;
    std::optional<double> run_ms;
    std::optional<double> window_ms;
    std::vector<TimelinePhase> phases;
    std::vector<TimelineCut> cuts;
    std::vector<BrickWindow> brick_windows;
};

// Throws nlohmann::json::exception for a document that lacks a key the
// outputs need.
ReportInput read_report_input(const nlohmann::json& document);

std::string effect_name(CheckEffect effect);  // "none", "risky", "will-fail", "skipped"

// "0.42 ms", "12.3 ms", "5931 ms".
std::string format_ms(double ms);

// "FFFC0000".
std::string hex_address(uint32_t address);

}  // namespace kovpreflight
