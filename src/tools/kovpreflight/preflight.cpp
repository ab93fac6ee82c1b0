#include "preflight.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "check_lines.h"
#include "dry_run.h"
#include "exposure.h"
#include "flash_areas.h"
#include "identity_check.h"
#include "image_records.h"
#include "kovimg/flash_regions.h"
#include "kovimg/rom_layout.h"
#include "power_on.h"
#include "sim/session.h"

namespace kovpreflight {

namespace {

constexpr uint32_t unit_size = kovimg::unit_size;

// The options of a campaign: the cuts fall inside the update, before the
// CMOS clear and the reset that would follow it, which the campaign's runs
// cannot end with.
std::vector<std::string> campaign_options(const std::vector<std::string>& options) {
    std::vector<std::string> kept;
    for (const std::string& o : options) {
        const bool after_update = o.size() == 2 && o[0] == '/' &&
                                  (o[1] == 'C' || o[1] == 'c' || o[1] == 'R' || o[1] == 'r');
        if (!after_update) kept.push_back(o);
    }
    return kept;
}

bool has_option(const std::vector<std::string>& options, char letter) {
    return std::any_of(options.begin(), options.end(), [letter](const std::string& o) {
        return o.size() == 2 && o[0] == '/' && (o[1] & ~0x20) == letter;
    });
}

// A word quoted for a POSIX shell when it needs it.
std::string shell_word(const std::string& word) {
    if (!word.empty() &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789_-./=:@%+,") == std::string::npos)
        return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write '" + path.string() + "'");
}

// The replay line's prefix: a fresh copy of the board's flash (kovsim writes
// the flash back), then kovsim on it with the drive that holds the image.
ReplayLine replay_line(const Request& r, const std::vector<std::string>& options) {
    const std::string dir = r.keep_dir.empty() ? "DIR" : r.keep_dir;
    const std::string flash = dir + "/board.rom", cut = dir + "/cut.rom";
    ReplayLine line;
    line.prefix = "cp " + shell_word(flash) + " " + shell_word(cut) + " && kovsim --board " +
                  shell_word(r.board_argument) +
                  (r.part.empty() ? "" : " --part " + shell_word(r.part)) +
                  (r.com_file.empty() ? "" : " --com " + shell_word(r.com_file)) + " --flash " +
                  shell_word(cut) + " --drive " + shell_word(dir + "/drive");
    line.tail = "--";
    for (const std::string& word : tail_words(options)) line.tail += " " + shell_word(word);
    return line;
}

// The copies the replay lines name: the board's flash at power-on and the
// drive with the image.
void keep_copies(const Request& r, const std::vector<uint8_t>& before) {
    const std::filesystem::path dir(r.keep_dir);
    std::filesystem::create_directories(dir / "drive");
    write_file(dir / "board.rom", before);
    write_file(dir / "drive" / drive_image_name, r.image);
}

bool completed(const sim::SessionResult& run) {
    if (run.outcome.end == sim::RunEnd::reset)
        return run.outcome.reached.value_or("none") == "verified-update";
    return run.outcome.end == sim::RunEnd::exit &&
           run.outcome.end_message.value_or("") == "Flash Complete .....";
}

}  // namespace

const char* status_name(Status status) {
    switch (status) {
        case Status::pass:
            return "pass";
        case Status::info:
            return "info";
        case Status::warn:
            return "warn";
        case Status::fail:
            return "fail";
        case Status::skipped:
            return "skipped";
    }
    return "info";
}

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::safe:
            return "safe";
        case Verdict::risky:
            return "risky";
        case Verdict::will_fail:
            return "will-fail";
    }
    return "will-fail";
}

int exit_status(Verdict verdict) {
    switch (verdict) {
        case Verdict::safe:
            return 0;
        case Verdict::risky:
            return 1;
        case Verdict::will_fail:
            return 3;
    }
    return 3;
}

Preflight run_preflight(const Request& r) {
    Findings f;
    f.request = &r;
    const PowerOn powered = power_on(r.board);
    f.before = powered.flash;
    f.f000 = powered.f000;
    f.board = board_with_flash(r.board, f.before);
    f.tail = tail_characters(r.options);
    f.areas = flash_areas(f.board, f.tail, r.sizes);
    f.identity = find_identity(f.f000, r.image);
    f.records = find_records(f.before, r.image, f.f000[kovimg::class_offset],
                             f.areas.through_service, f.board.service.boot_block_size);
    f.expected = expected_flash(f.before, f.records.written,
                                f.areas.kept.value_or(std::vector<verdict::AddressRange>{}));
    if (!f.areas.through_service) f.unwritable = unwritable_units(f.board);

    // The dry run answers the utility's warning of an image without a MAC
    // record with Enter, as a user who goes on would.
    RunPlan plan{f.board, r.image, r.options, r.com, f.records.asks_before_writing ? "\r" : ""};
    f.dry = run_once(plan);
    f.completed = completed(f.dry);
    f.chipset_line = shown_field(f.dry, "Chipset Vendor : ");
    f.part_shown =
        shown_field(f.dry, f.areas.through_service ? "Flash Part Name: " : "Flash Part Vendor : ");
    f.verdict = verdict::judge_run({f.board, f.before, f.dry.flash, r.image, f.tail, r.sizes});
    // What /K would have said, from the utility itself: the check ends the
    // run before anything is written when it refuses.
    f.k_given = has_option(r.options, 'K');
    if (!f.k_given && f.identity.outcome != IdentityOutcome::pass) {
        RunPlan with_k = plan;
        with_k.options.push_back("/K");
        const sim::SessionResult k_run = run_once(with_k);
        f.k_message = k_run.outcome.end_message.value_or("");
    } else if (f.k_given && f.identity.outcome != IdentityOutcome::pass) {
        f.k_message = f.dry.outcome.end_message.value_or("");
    }

    // The campaign, on the image as the update writes it (the board's MAC
    // record carried in), once the update completes by itself.
    const std::vector<std::string> cut_options = campaign_options(r.options);
    if (!r.keep_dir.empty()) keep_copies(r, f.before);
    if (!f.completed) {
        f.exposure.not_measured =
            "the update does not complete, so no cut can be judged against it";
    } else if (f.records.asks_before_writing) {
        f.exposure.not_measured =
            "the utility stops at its warning of an image without a MAC record, which the "
            "campaign's runs do not answer";
    } else if (!f.areas.sizes && (f.areas.request.keep_boot_block || f.areas.request.keep_nvram)) {
        f.exposure.not_measured =
            "the areas to keep on this part are not known: give --boot-block and --nvram";
    } else {
        kovcut::CampaignSetup c;
        c.board = f.board;
        c.options = cut_options;
        c.random_cuts = r.cuts;
        c.seed = r.seed;
        c.jobs = r.jobs;
        c.boot_block = f.areas.sizes ? f.areas.sizes->boot_block : 0;
        c.nvram = f.areas.sizes ? f.areas.sizes->nvram : 0;
        c.sizes_given = r.sizes.has_value();
        c.image = f.records.written;
        c.com_file = r.com_file;
        c.at_units = true;
        f.exposure = measure_exposure(c, replay_line(r, cut_options));
    }

    Preflight p;
    p.before = f.before;
    p.after = f.dry.flash;
    p.image = r.image;
    p.run_us = f.exposure.run_us;
    p.cuts = f.exposure.cuts;
    p.units = unit_list(f);
    p.checks = make_checks(f);
    p.verdict = Verdict::safe;
    for (const Check& c : p.checks) {
        if (c.status == Status::fail) p.verdict = Verdict::will_fail;
        if (c.status == Status::warn && p.verdict == Verdict::safe) p.verdict = Verdict::risky;
    }
    p.document = findings_json(f, p);
    return p;
}

nlohmann::json preflight_json(const Preflight& preflight) {
    return preflight.document;
}

}  // namespace kovpreflight
