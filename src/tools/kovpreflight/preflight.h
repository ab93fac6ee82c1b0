// The preflight of one update: whether an image is safe to flash on a board,
// worked out from the board, its flash, the image and the utility's options,
// and confirmed by a dry run of the update on a copy of the flash and by a
// campaign of power cuts on it. Nothing of the user's is touched: every run
// works on copies in scratch folders.
//
//   kovpreflight::Request request{...};
//   const kovpreflight::Preflight p = kovpreflight::run_preflight(request);
//   p.verdict, p.checks, preflight_json(p), preflight_text(p, colours)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/board.h"
#include "verdict/board_verdict.h"

namespace kovpreflight {

// The name the image has on the scratch drive, the first word of the tail.
inline constexpr char drive_image_name[] = "BIOS.ROM";

struct Request {
    sim::Board board;                       // its flash_image: the flash at power-on
    std::string board_argument;             // --board as given, for the replay lines
    std::string part;                       // --part as given (already on the board)
    std::string board_profile;              // the profile's bytes, for their SHA-256
    std::optional<std::string> flash_file;  // --flash, as given
    std::string image_file;                 // as given
    std::vector<uint8_t> image;
    std::vector<std::string> options;  // the utility's options after the image
    std::string com_file;              // --com: KOVROM.COM on the emulated 386
    std::vector<uint8_t> com;          // its bytes
    unsigned cuts = 100;               // drawn cuts of the campaign
    uint64_t seed = 1;
    unsigned jobs = 1;
    // --boot-block and --nvram in place of the board's sizes.
    std::optional<verdict::AreaSizes> sizes;
    // --keep: a folder that receives the copies the replay lines name.
    std::string keep_dir;
};

enum class Status { pass, info, warn, fail, skipped };
const char* status_name(Status status);  // "pass", "info", ...

// One check of the preflight: its id (path, parts, identity, checksum, mac,
// changes, boot-block, dry-run, exposure), its one line, and the reasons it
// gives the verdict (a warn or fail check has at least one).
struct Check {
    std::string id;
    std::string title;
    Status status = Status::info;
    std::string line;
    std::vector<std::string> reasons;
};

enum class Verdict { safe, risky, will_fail };
const char* verdict_name(Verdict verdict);  // "safe", "risky", "will-fail"
int exit_status(Verdict verdict);           // 0, 1, 3

// A stretch of the flash by 4 KiB unit, for the maps.
struct Unit {
    uint32_t address = 0;
    std::string region;  // "boot-block", "nvram", "rest"
    bool kept = false;
    bool changes = false;
    bool unwritable = false;
    uint64_t erased = 0;
    uint64_t programmed = 0;
};

// One cut of the campaign, as the exposure reports it.
struct Cut {
    uint64_t cycle = 0;
    uint64_t cut_us = 0;
    std::string kind;
    std::string phase;
    bool would_start = true;
    bool completes_after = true;
    std::vector<std::string> problems;
    std::optional<std::string> replay;
};

struct Preflight {
    Verdict verdict = Verdict::safe;
    std::vector<Check> checks;
    // The whole document of schemas/kovpreflight.schema.json.
    nlohmann::json document;
    // The flash at power-on, after the dry run, and the image, for the maps.
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    std::vector<uint8_t> image;
    std::vector<Unit> units;
    std::vector<Cut> cuts;  // in time order
    uint64_t run_us = 0;    // the uninterrupted run; 0 when it did not run
};

// Runs the dry run and the campaign and judges them. Throws
// std::runtime_error for a set-up the simulator refuses.
Preflight run_preflight(const Request& request);

// The document of schemas/kovpreflight.schema.json ("kovrom/kovpreflight/1").
nlohmann::json preflight_json(const Preflight& preflight);

// For a person: the verdict first, then one line per check, then the
// reasons; ANSI colours when `colours`.
std::string preflight_text(const Preflight& preflight, bool colours);

}  // namespace kovpreflight
