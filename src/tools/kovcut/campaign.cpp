#include "campaign.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "campaign_image.h"
#include "cut_forks.h"
#include "digest/sha256.h"
#include "kovimg/rom_layout.h"
#include "program_runner.h"
#include "scratch_drive.h"
#include "sim/pc.h"
#include "sim/session.h"
#include "simlink/binding.h"
#include "verdict/board_verdict.h"

namespace kovcut {

namespace {

const std::string file_name = "BIOS.ROM";
const std::string flash_complete = "Flash Complete .....";
const std::string update_complete = "Update Complete .....";
constexpr uint32_t unit_size = kovimg::unit_size;

// The words after the program's name: the file, then the options ("/M"
// runs without a file).
std::vector<std::string> tail_words(const CampaignSetup& c) {
    std::vector<std::string> words;
    if (!mac_option_digits(c.options)) words.push_back(file_name);
    words.insert(words.end(), c.options.begin(), c.options.end());
    return words;
}

std::string tail_characters(const CampaignSetup& c) {
    return sim::CommandTail::from_words(tail_words(c)).characters();
}

// The sizes the campaign was given; the judgement takes the board's where
// the command line gave none.
std::optional<verdict::AreaSizes> given_sizes(const CampaignSetup& c) {
    if (!c.sizes_given) return std::nullopt;
    return verdict::AreaSizes{c.boot_block, c.nvram};
}

// The kept stretch the command tail asks for, from the sizes in use: the
// same ranges the judgement of each cut keeps (they lie next to each other).
KeptArea kept_area(const CampaignSetup& c) {
    const uint32_t size = c.board.flash_size;
    const verdict::TailRequest request =
        verdict::read_tail_request(tail_characters(c), c.board.dos_oem_number);
    const std::vector<verdict::AddressRange> ranges =
        verdict::kept_ranges(request, {c.boot_block, c.nvram}, size);
    if (ranges.empty()) return {};
    const uint32_t base = static_cast<uint32_t>(0x1'0000'0000ull - size);
    uint32_t first = ranges.front().first, last = ranges.front().last;
    for (const verdict::AddressRange& r : ranges) {
        first = std::min(first, r.first);
        last = std::max(last, r.last);
    }
    return {first - base, last - first + 1};
}

bool in_kept(const KeptArea& kept, uint32_t offset) {
    return offset >= kept.first && offset < kept.first + kept.length;
}

// What a complete run must leave, worked out from the board's flash and
// the command line.
struct Reference {
    std::vector<uint8_t> before;
    std::vector<uint8_t> image;  // the file on the drive; none for "/M"
    std::vector<uint8_t> after;  // the flash a complete run leaves
    KeptArea kept;
    std::vector<bool> changes;  // per 4 KiB unit: a complete run changes it
    // Per 4 KiB unit: the uninterrupted run erased or wrote it. A unit whose
    // bytes stay may still be erased and written again with the sector or
    // block around it; such a unit is not one the run leaves alone.
    std::vector<bool> reached;
    std::optional<MacTarget> mac;
    std::string done;           // the message a complete run ends with
    sim::ProgramRunner runner;  // the program every run runs
};

uint8_t running_firmware_class(const sim::Board& board) {
    ScratchDrive drive("", {});
    sim::DosConfig dos;
    dos.drive_folder = drive.path();
    sim::Pc pc(board, dos);
    return pc.peek(0xF0000 + kovimg::class_offset);
}

Reference make_reference(const CampaignSetup& c) {
    Reference ref;
    ref.runner = program_runner(c);
    ref.before = c.board.flash_image;
    ref.kept = kept_area(c);
    if (const std::optional<std::string> digits = mac_option_digits(c.options)) {
        try {
            ref.mac = mac_target(ref.before, *digits, running_firmware_class(c.board),
                                 c.board.service.boot_block_size);
        } catch (const std::invalid_argument& e) {
            throw CampaignError(e.what());
        }
        ref.after = ref.mac->after;
        ref.done = update_complete;
    } else {
        ref.image = update_image(c);
        ref.after = ref.image;
        for (uint32_t o = ref.kept.first; o < ref.kept.first + ref.kept.length; ++o)
            ref.after[o] = ref.before[o];
        ref.done = flash_complete;
    }
    ref.changes.resize(ref.before.size() / unit_size);
    for (uint32_t u = 0; u < ref.changes.size(); ++u)
        ref.changes[u] = !std::equal(ref.before.begin() + u * unit_size,
                                     ref.before.begin() + (u + 1) * unit_size,
                                     ref.after.begin() + u * unit_size);
    return ref;
}

sim::SessionSetup session(const CampaignSetup& c, const ScratchDrive& drive,
                          const std::vector<uint8_t>& flash) {
    sim::SessionSetup s;
    s.board = c.board;
    s.flash = flash;
    s.drive = drive.path();
    s.tail = sim::CommandTail::from_words(tail_words(c));
    return s;
}

std::string hex(uint32_t value) {
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// Why a run did not complete: it must end with the closing message and
// leave the flash a complete run leaves.
std::string why_incomplete(const sim::SessionResult& r, const Reference& ref) {
    if (r.outcome.end != sim::RunEnd::exit)
        return std::string("ended by ") + sim::run_end_name(r.outcome.end) + ": " +
               r.outcome.message;
    const std::string said = r.outcome.end_message.value_or("(nothing)");
    // The usage screen is what the program shows for a command line it
    // refuses: name it rather than print it whole.
    if (said != ref.done && r.outcome.end_kind == "usage")
        return "ended with the usage screen: the program refused the command line";
    if (said != ref.done) return "ended with \"" + said + "\"";
    for (uint32_t o = 0; o < ref.after.size(); ++o)
        if (r.flash[o] != ref.after[o])
            return "flash byte at offset " + hex(o) + " is " + hex(r.flash[o]) + " after the run";
    return {};
}

// The units that a run erased or wrote: the part's counts on the direct
// path, the service's erase and write calls on the other.
std::vector<bool> reached_units(const nlohmann::json& report, uint32_t size) {
    std::vector<bool> reached(size / unit_size);
    const nlohmann::json& units = report["units"];
    for (size_t u = 0; u < units.size() && u < reached.size(); ++u)
        reached[u] = units[u]["erased"] != 0 || units[u]["programmed"] != 0;
    for (const nlohmann::json& call : report["service_calls"]) {
        const unsigned function = call["function"];
        if (function != 1 && function != 2) continue;
        const uint64_t from = uint64_t{size} - call["edi"].get<uint32_t>();
        const uint64_t end = std::min<uint64_t>(from + call["ecx"].get<uint32_t>(), size);
        for (uint64_t o = from; o < end; o += unit_size) reached[o / unit_size] = true;
    }
    return reached;
}

// The judgement of the flash a run left, as kovsim makes it. "/M" names no
// image: the judgement sets the board's record (and the checksum over it)
// aside, which is all a complete MAC code update changes.
verdict::Verdict judge(const CampaignSetup& c, const Reference& ref,
                       const std::vector<uint8_t>& flash) {
    return verdict::judge_run(
        {c.board, ref.before, flash, ref.image, tail_characters(c), given_sizes(c)});
}

// The first byte of the kept area that the judged flash does not hold as
// before.
std::string kept_change(const verdict::Verdict& v, uint32_t flash_size) {
    if (v.kept_intact != false) return {};
    const uint32_t base = static_cast<uint32_t>(0x1'0000'0000ull - flash_size);
    return "kept area changed at offset " + hex(*v.kept_changed_at - base) + "; ";
}

// The first unit outside the kept area that a complete run leaves alone
// and `flash` does not hold as before.
std::string untouched_change(const Reference& ref, const std::vector<uint8_t>& flash) {
    for (uint32_t u = 0; u < ref.changes.size(); ++u) {
        const uint32_t first = u * unit_size;
        if (ref.changes[u] || in_kept(ref.kept, first)) continue;
        if (u < ref.reached.size() && ref.reached[u]) continue;
        if (!std::equal(flash.begin() + first, flash.begin() + first + unit_size,
                        ref.before.begin() + first))
            return "unit at offset " + hex(first) + " changed, which the update leaves alone; ";
    }
    return {};
}

// The run a cut left: how it ended, and whether the image file on the drive
// is as it was.
// The image file is the user's too: a cut must not touch it.
bool image_file_intact(const Reference& ref, const ScratchDrive& drive) {
    return ref.mac || drive.holds(file_name, ref.image);
}

CutResult cut_run_result(uint64_t cycle, const sim::SessionResult& r, bool image_intact) {
    CutResult cut;
    cut.cycle = cycle;
    cut.end = sim::run_end_name(r.outcome.end);
    cut.cut_us = r.machine.simulated_us;
    if (!image_intact) {
        cut.kept_intact = false;
        cut.detail += "the image file changed; ";
    }
    return cut;
}

// The judgement of the flash a cut left, but for the second run.
void judge_left(const CampaignSetup& c, const Reference& ref, const std::vector<uint8_t>& left,
                CutResult& cut) {
    const verdict::Verdict v = judge(c, ref, left);
    if (const std::string change = kept_change(v, c.board.flash_size); !change.empty()) {
        cut.kept_intact = false;
        cut.detail += change;
    }
    if (const std::string change = untouched_change(ref, left); !change.empty()) {
        cut.untouched_intact = false;
        cut.detail += change;
    }
    if (!v.start.would_start) {
        cut.firmware_readable = false;
        for (const std::string& problem : v.start.problems) cut.detail += problem + "; ";
    }
    if (ref.mac) cut.record = record_state(*ref.mac, left);
}

// Why the second run from the flash a cut left does not complete; empty
// when it completes.
std::string second_run(const CampaignSetup& c, const Reference& ref,
                       const std::vector<uint8_t>& left) {
    ScratchDrive drive(ref.mac ? "" : file_name, ref.image);
    return why_incomplete(sim::run_session(session(c, drive, left), ref.runner), ref);
}

void take_second_run(const std::string& why, CutResult& cut) {
    if (why.empty()) return;
    cut.completed_after = false;
    cut.detail += "second run " + why + "; ";
}

// A cut the old way: the run from power-on up to the cut simulated again,
// with a power-loss fault at its cycle.
CutResult cut_at(const CampaignSetup& c, const Reference& ref, uint64_t cycle) {
    std::vector<uint8_t> left;
    CutResult cut;
    {
        ScratchDrive drive(ref.mac ? "" : file_name, ref.image);
        sim::SessionSetup s = session(c, drive, ref.before);
        s.faults = {"power-loss@" + std::to_string(cycle)};
        sim::SessionResult r = sim::run_session(s, ref.runner);
        cut = cut_run_result(cycle, r, image_file_intact(ref, drive));
        left = std::move(r.flash);
    }
    judge_left(c, ref, left, cut);
    take_second_run(second_run(c, ref, left), cut);
    return cut;
}

// A cut's result under its place in the plan.
CutResult with_plan(const CutResult& planned, CutResult result) {
    result.index = planned.index;
    result.kind = planned.kind;
    result.boundary = planned.boundary;
    result.unit = planned.unit;
    return result;
}

// One line per cut, from a worker process to the campaign.
std::string encode(const CutResult& cut) {
    std::string detail = cut.detail;
    std::replace(detail.begin(), detail.end(), '\n', ' ');
    const char record = cut.record ? static_cast<char>(*cut.record) : '-';
    return std::to_string(cut.cut_us) + " " + cut.end + " " + (cut.kept_intact ? "1" : "0") +
           (cut.untouched_intact ? "1" : "0") + (cut.firmware_readable ? "1" : "0") +
           (cut.completed_after ? "1" : "0") + record + " " + detail + "\n";
}

std::string encode(size_t index, const CutResult& cut) {
    return std::to_string(index) + " " + encode(cut);
}

// The fields `encode` wrote, into `cut`.
void decode_into(std::istream& in, const std::string& line, CutResult& cut) {
    std::string end, flags;
    uint64_t cut_us = 0;
    in >> cut_us >> end >> flags;
    if (!in || flags.size() != 5) throw CampaignError("a worker sent a malformed line: " + line);
    cut.cut_us = cut_us;
    cut.end = end;
    cut.kept_intact = flags[0] == '1';
    cut.untouched_intact = flags[1] == '1';
    cut.firmware_readable = flags[2] == '1';
    cut.completed_after = flags[3] == '1';
    if (flags[4] != '-') cut.record = static_cast<RecordState>(flags[4]);
    std::getline(in >> std::ws, cut.detail);
}

void decode(const std::string& line, std::vector<CutResult>& cuts) {
    std::istringstream in(line);
    size_t index = 0;
    in >> index;
    if (!in || index >= cuts.size()) throw CampaignError("a worker sent a malformed line: " + line);
    decode_into(in, line, cuts[index]);
}

// The cuts forked from one uninterrupted run: each distinct cycle once.
void fork_cuts(const CampaignSetup& c, const Reference& ref, std::vector<CutResult>& cuts) {
    std::set<uint64_t> distinct;
    for (const CutResult& cut : cuts) distinct.insert(cut.cycle);
    const std::vector<uint64_t> cycles(distinct.begin(), distinct.end());
    ScratchDrive drive(ref.mac ? "" : file_name, ref.image);
    // The second run depends on the flash the cut left alone (the machine
    // is deterministic): a flash an earlier cut left gives its answer, and
    // the flash as it was at power-on makes the uninterrupted run again,
    // which completed.
    // The drive as the cut finds it, read by the parent before it forks:
    // its run goes on while the child works.
    bool image_intact = true;
    const auto before_fork = [&] { image_intact = image_file_intact(ref, drive); };
    const auto in_child = [&](uint64_t cycle, const sim::SessionResult& r, const AskParent& ask) {
        CutResult cut = cut_run_result(cycle, r, image_intact);
        const std::optional<std::string> known = ask(kovtools::sha256_hex(r.flash));
        judge_left(c, ref, r.flash, cut);
        ChildResult result;
        if (!known) result.memo = r.flash == ref.before ? "" : second_run(c, ref, r.flash);
        take_second_run(known ? *known : *result.memo, cut);
        result.line = encode(cut);
        return result;
    };
    const std::map<uint64_t, std::string> lines = run_forked(
        session(c, drive, ref.before), ref.runner, cycles, c.jobs, before_fork, in_child);
    for (CutResult& cut : cuts) {
        const auto line = lines.find(cut.cycle);
        if (line == lines.end())
            throw CampaignError("no result for the cut at bus cycle " + std::to_string(cut.cycle) +
                                ": the uninterrupted run ended before it");
        std::istringstream in(line->second);
        CutResult result;
        result.cycle = cut.cycle;
        decode_into(in, line->second, result);
        cut = with_plan(cut, result);
    }
}

// Runs the cuts in `jobs` worker processes (the simulator binds one machine
// per process), each taking every jobs-th cut.
void run_cuts(const CampaignSetup& c, const Reference& ref, std::vector<CutResult>& cuts) {
    const unsigned jobs =
        std::max(1u, std::min<unsigned>(c.jobs, static_cast<unsigned>(cuts.size())));
    if (jobs == 1) {
        for (CutResult& cut : cuts) cut = with_plan(cut, cut_at(c, ref, cut.cycle));
        return;
    }
    std::vector<std::pair<pid_t, FILE*>> workers;
    for (unsigned k = 0; k < jobs; ++k) {
        int fds[2];
        if (pipe(fds) != 0) throw CampaignError("cannot make a pipe");
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) throw CampaignError("cannot start a worker");
        if (pid == 0) {
            close(fds[0]);
            FILE* out = fdopen(fds[1], "w");
            int status = 0;
            try {
                for (size_t i = k; i < cuts.size(); i += jobs)
                    std::fputs(encode(i, cut_at(c, ref, cuts[i].cycle)).c_str(), out);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "kovcut: worker: %s\n", e.what());
                status = 1;
            }
            std::fclose(out);
            _exit(status);
        }
        close(fds[1]);
        workers.emplace_back(pid, fdopen(fds[0], "r"));
    }
    bool failed = false;
    for (auto& [pid, in] : workers) {
        char* line = nullptr;
        size_t capacity = 0;
        while (getline(&line, &capacity, in) > 0) decode(line, cuts);
        free(line);
        std::fclose(in);
        int status = 0;
        waitpid(pid, &status, 0);
        failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    if (failed) throw CampaignError("a worker failed");
}

// The uninterrupted run: it must leave the kept area unreached and as it
// was, and complete; an update must reach every unit outside the kept area.
void check_first_run(const CampaignSetup& c, const sim::SessionResult& r, const Reference& ref,
                     bool mac) {
    const auto size = static_cast<uint32_t>(ref.before.size());
    const std::vector<bool> reached = reached_units(r.report, size);
    for (uint32_t u = 0; u < reached.size(); ++u)
        if (reached[u] && in_kept(ref.kept, u * unit_size))
            throw KeptAreaRewritten("the uninterrupted run rewrote the kept unit at offset " +
                                    hex(u * unit_size));
    if (const std::string change = kept_change(judge(c, ref, r.flash), size); !change.empty())
        throw KeptAreaRewritten("the uninterrupted run left the " +
                                change.substr(0, change.size() - 2));
    const std::string why = why_incomplete(r, ref);
    if (!why.empty()) throw CampaignError("the uninterrupted run does not complete: " + why);
    if (mac) return;
    for (uint32_t u = 0; u < reached.size(); ++u)
        if (!reached[u] && !in_kept(ref.kept, u * unit_size))
            throw CampaignError("the uninterrupted run left the unit at offset " +
                                hex(u * unit_size) +
                                " unwritten, outside the kept area (give --boot-block and "
                                "--nvram)");
}

}  // namespace

bool CutResult::violation() const {
    const bool lost_record = record == RecordState::neither;
    return !kept_intact || !untouched_intact || !firmware_readable ||
           (!completed_after && !lost_record);
}

unsigned Campaign::violations() const {
    return static_cast<unsigned>(std::count_if(
        cuts.begin(), cuts.end(), [](const CutResult& cut) { return cut.violation(); }));
}

unsigned Campaign::unbootable() const {
    return static_cast<unsigned>(std::count_if(
        cuts.begin(), cuts.end(), [](const CutResult& cut) { return !cut.firmware_readable; }));
}

bool Campaign::kept_destroyed() const {
    return std::any_of(cuts.begin(), cuts.end(),
                       [](const CutResult& cut) { return !cut.kept_intact; });
}

const char* cut_kind_name(CutKind kind) {
    switch (kind) {
        case CutKind::phase:
            return "phase";
        case CutKind::service_call:
            return "service call";
        case CutKind::drawn:
            return "drawn";
        case CutKind::unit_erase:
            return "unit erase";
        case CutKind::unit_program:
            return "unit program";
    }
    return "drawn";
}

std::vector<uint8_t> update_image(const CampaignSetup& c) {
    if (c.image) return *c.image;
    return campaign_image(c.board.flash_image, c.seed);
}

namespace {

// The cuts at every 4 KiB unit's erase and program boundaries: each erase's
// start and the cycle after it completes, and the unit's first and last
// program. The part programs a byte at a time, so a cut at the last
// program's cycle leaves its last byte unwritten; a write call of the
// service is done whole, so the cuts are before its first and after its
// last call.
void add_unit_cuts(Campaign& campaign, const std::vector<FlashWork>& work) {
    struct Point {
        uint64_t cycle;
        CutKind kind;
        uint32_t unit;
        auto operator<=>(const Point&) const = default;
    };
    std::set<Point> points;
    std::map<uint32_t, std::pair<const FlashWork*, const FlashWork*>> programs;  // first, last
    for (const FlashWork& w : work)
        for (uint32_t u = w.first / unit_size * unit_size; u < w.first + w.size; u += unit_size) {
            if (w.erase) {
                points.insert({w.start_cycle, CutKind::unit_erase, u});
                if (w.after_cycle) points.insert({w.after_cycle, CutKind::unit_erase, u});
                continue;
            }
            auto& [first, last] = programs[u];
            if (!first) first = &w;
            last = &w;
        }
    for (const auto& [u, first_last] : programs) {
        const auto& [first, last] = first_last;
        points.insert({first->start_cycle, CutKind::unit_program, u});
        const uint64_t end = last->service_call ? last->after_cycle : last->start_cycle;
        if (end) points.insert({end, CutKind::unit_program, u});
    }
    for (const Point& p : points) {
        if (p.cycle < 1 || p.cycle > campaign.run_cycles) continue;
        CutResult cut;
        cut.index = campaign.cuts.size();
        cut.cycle = p.cycle;
        cut.kind = p.kind;
        cut.boundary = true;
        cut.unit = p.unit;
        campaign.cuts.push_back(cut);
    }
}

Campaign plan_from(const CampaignSetup& c, Reference& ref) {
    Campaign campaign;
    campaign.part = c.board.flash.part.empty() ? "plain ROM" : c.board.flash.part;
    campaign.mac_update = ref.mac.has_value();
    campaign.kept = ref.kept;
    if (!ref.mac) campaign.image_sha256 = kovtools::sha256_hex(ref.image);
    if (ref.mac)
        for (uint32_t u = 0; u < ref.changes.size(); ++u)
            if (ref.changes[u]) campaign.changed_units.push_back(u * unit_size);

    std::vector<uint64_t> call_cycles;
    std::vector<FlashWork> work;
    {
        ScratchDrive drive(ref.mac ? "" : file_name, ref.image);
        const TimedRun first =
            run_with_phases(session(c, drive, ref.before), ref.runner, c.at_units);
        check_first_run(c, first.result, ref, campaign.mac_update);
        ref.reached = reached_units(first.result.report, static_cast<uint32_t>(ref.before.size()));
        campaign.phases = first.phases;
        campaign.run_cycles = first.result.machine.bus_cycles;
        campaign.run_us = first.result.machine.simulated_us;
        call_cycles = first.service_call_cycles;
        work = first.flash_work;
    }

    // Every phase boundary and its neighbours, then cycles drawn over the run.
    std::set<uint64_t> boundaries = {1, campaign.run_cycles};
    for (size_t p = 1; p < campaign.phases.size(); ++p)
        for (int64_t d = -1; d <= 1; ++d)
            boundaries.insert(
                static_cast<uint64_t>(static_cast<int64_t>(campaign.phases[p].first_cycle) + d));
    // The MAC code update's erases and writes are service calls, each done
    // whole: a cut right before and right after each of them.
    std::set<uint64_t> calls;
    for (const Phase& phase : campaign.phases)
        if (phase.name == "mac rewrite")
            for (uint64_t cycle : call_cycles)
                if (cycle >= phase.first_cycle) calls.insert({cycle, cycle + 1});
    boundaries.insert(calls.begin(), calls.end());
    for (uint64_t cycle : boundaries)
        if (cycle >= 1 && cycle <= campaign.run_cycles) {
            CutResult cut;
            cut.index = campaign.cuts.size();
            cut.cycle = cycle;
            cut.boundary = true;
            cut.kind = calls.count(cycle) ? CutKind::service_call : CutKind::phase;
            campaign.cuts.push_back(cut);
        }
    std::mt19937_64 random(c.seed);
    std::uniform_int_distribution<uint64_t> spread(1, campaign.run_cycles);
    for (unsigned i = 0; i < c.random_cuts; ++i) {
        CutResult cut;
        cut.index = campaign.cuts.size();
        cut.cycle = spread(random);
        cut.kind = CutKind::drawn;
        campaign.cuts.push_back(cut);
    }
    if (c.at_units) add_unit_cuts(campaign, work);
    campaign.plan_size = campaign.cuts.size();
    return campaign;
}

}  // namespace

Campaign plan_campaign(const CampaignSetup& c) {
    Reference ref = make_reference(c);
    return plan_from(c, ref);
}

Campaign run_campaign(const CampaignSetup& c) {
    if (c.shard.count == 0 || c.shard.index == 0 || c.shard.index > c.shard.count)
        throw CampaignError("shard " + std::to_string(c.shard.index) + "/" +
                            std::to_string(c.shard.count) + " is not one of 1/N .. N/N");
    Reference ref = make_reference(c);
    Campaign campaign = plan_from(c, ref);
    std::erase_if(campaign.cuts, [&c](const CutResult& cut) {
        return cut.index % c.shard.count != c.shard.index - 1;
    });
    if (c.resimulate)
        run_cuts(c, ref, campaign.cuts);
    else
        fork_cuts(c, ref, campaign.cuts);
    return campaign;
}

}  // namespace kovcut
