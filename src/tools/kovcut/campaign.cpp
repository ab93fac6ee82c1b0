/*
 * Tests what a power loss during a flash update leaves behind. run_campaign builds an image,
 * requires one uninterrupted run to complete, then picks bus cycles at which to cut the power.
 * run_cuts passes each to cut_at, in this process or in forked workers whose results come back as
 * text lines through encode and decode. print_campaign sums the cuts up by the phase they fell in.
 * The Reference is filled before the first cut and only read after that.
 */
#include "campaign.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "scratch_drive.h"
#include "sim/pc.h"
#include "sim/session.h"
#include "simlink/binding.h"

namespace kovcut {

namespace {

// Names both the file on the scratch drive and the first word of the command tail, which must
// agree.
const std::string file_name = "BIOS.ROM";
// Compared with the outcome's end message, so it must be in that message's plain one-line form.
const std::string flash_complete = "Flash Complete .....";
// The firmware's size code and class, in segment F000 at power-on.
constexpr uint32_t size_code_address = 0xFF479;
constexpr uint32_t class_address = 0xFF409;

// Only the given words are raised to capitals, so option itself must be passed in capitals.
bool has(const std::vector<std::string>& options, const char* option) {
    for (const std::string& o : options) {
        std::string upper = o;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (upper == option) return true;
    }
    return false;
}

// Offsets count from the bottom of the part; the boot block is at the top with the NVRAM area
// right below it. With a size of 0x20000, a boot block of 0x2000 and an NVRAM area of 0x1000, both
// options give offset 0x1D000 and length 0x3000, /-B alone 0x1E000 and 0x2000, /-N alone 0x1D000
// and 0x1000.
KeptArea kept_area(const CampaignSetup& c) {
    const uint32_t size = c.board.flash_size;
    const bool b = has(c.options, "/-B"), n = has(c.options, "/-N");
    if (b && n) return {size - c.boot_block - c.nvram, c.boot_block + c.nvram};
    if (b) return {size - c.boot_block, c.boot_block};
    if (n) return {size - c.boot_block - c.nvram, c.nvram};
    return {};
}

sim::SessionSetup session(const CampaignSetup& c, const ScratchDrive& drive,
                          const std::vector<uint8_t>& flash) {
    sim::SessionSetup s;
    s.board = c.board;
    s.flash = flash;
    s.drive = drive.path();
    std::vector<std::string> words = {file_name};
    words.insert(words.end(), c.options.begin(), c.options.end());
    s.tail = sim::CommandTail::from_words(words);
    return s;
}

// The range must lie inside both vectors. A length of 0 compares equal, so a campaign without a
// kept area passes.
bool same_range(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t first,
                uint32_t length) {
    return std::equal(a.begin() + first, a.begin() + first + length, b.begin() + first);
}

// Why a run did not complete the update: it must end with the closing
// message, the flash must be the image outside the kept area and as it was
// inside it.
std::string why_incomplete(const sim::SessionResult& r, const std::vector<uint8_t>& image,
                           const std::vector<uint8_t>& before, const KeptArea& kept) {
    if (r.outcome.end != sim::RunEnd::exit)
        return std::string("ended by ") + sim::run_end_name(r.outcome.end) + ": " +
               r.outcome.message;
    const std::string said = r.outcome.end_message.value_or("(nothing)");
    if (said != flash_complete) return "ended with \"" + said + "\"";
    for (uint32_t o = 0; o < image.size(); ++o) {
        const bool in_kept = o >= kept.first && o < kept.first + kept.length;
        if (r.flash[o] != (in_kept ? before[o] : image[o])) {
            std::ostringstream text;
            text << "flash byte at offset " << std::hex << o << " is " << unsigned(r.flash[o])
                 << " after the run";
            return text.str();
        }
    }
    // Callers take the empty string as a completed update.
    return {};
}

// The stretch of the part that a complete run wrote no byte of: the part's
// program counts on the direct path, the service's write calls on the other.
// One stretch at most, as the options keep one.
KeptArea unwritten_area(const nlohmann::json& report, uint32_t size) {
    std::vector<bool> written(size / 0x1000);
    const nlohmann::json& units = report["units"];
    for (size_t u = 0; u < units.size() && u < written.size(); ++u)
        written[u] = units[u]["programmed"] != 0;
    for (const nlohmann::json& call : report["service_calls"]) {
        if (call["function"] != 2) continue;
        // EDI counts down from the top of the part: with a size of 0x20000, EDI 0x3000 and ECX
        // 0x2000 the call covers 0x1D000 to 0x1EFFF, units 0x1D and 0x1E.
        const uint32_t from = size - call["edi"].get<uint32_t>();
        for (uint32_t o = from; o < from + call["ecx"].get<uint32_t>() && o < size; o += 0x1000)
            written[o / 0x1000] = true;
    }
    KeptArea area;
    for (uint32_t u = 0; u < written.size(); ++u) {
        if (written[u]) continue;
        if (area.length == 0) area.first = u * 0x1000;
        // Stretches to the last unwritten unit; with two gaps, the written units between them
        // would be counted in.
        area.length = u * 0x1000 + 0x1000 - area.first;
    }
    return area;
}

struct Reference {
    std::vector<uint8_t> before, image;
    KeptArea kept;
    uint8_t size_code = 0, firmware_class = 0;
};

// Works in stages: cut the run, look at the flash, power on again, run again. Failed checks clear
// a flag and add to the detail, so one cut can report several faults. Each stage gets a fresh
// drive, so the second run has a whole image file whatever the first did to its own.
CutResult cut_at(const CampaignSetup& c, const Reference& ref, uint64_t cycle) {
    CutResult cut;
    cut.cycle = cycle;
    std::vector<uint8_t> left;
    {
        ScratchDrive drive(file_name, ref.image);
        sim::SessionSetup s = session(c, drive, ref.before);
        s.faults = {"power-loss@" + std::to_string(cycle)};
        sim::SessionResult r = sim::run_session(s, simlink::run_utility);
        cut.end = sim::run_end_name(r.outcome.end);
        left = std::move(r.flash);
        // The image file is the user's too: a cut must not touch it.
        if (drive.read(file_name) != ref.image) {
            cut.kept_intact = false;
            cut.detail += "the image file changed; ";
        }
    }
    // Checked before the second run, on the flash exactly as the cut left it.
    if (!same_range(ref.before, left, ref.kept.first, ref.kept.length)) {
        cut.kept_intact = false;
        cut.detail += "kept area changed; ";
    }
    {
        // Power on again with the flash as the cut left it.
        ScratchDrive drive(file_name, ref.image);
        sim::Board board = c.board;
        board.flash_image = left;
        board.flash_source = "given";
        sim::DosConfig dos;
        dos.drive_folder = drive.path();
        sim::Pc pc(board, dos);
        // Read on a PC where no program has run, so these are the bytes found at power-on.
        const uint8_t size_code = pc.peek(size_code_address);
        const uint8_t firmware_class = pc.peek(class_address);
        if (size_code != ref.size_code || firmware_class != ref.firmware_class) {
            cut.firmware_readable = false;
            std::ostringstream text;
            text << "F000:F479/F409 read " << std::hex << unsigned(size_code) << "/"
                 << unsigned(firmware_class) << "; ";
            cut.detail += text.str();
        }
    }
    {
        ScratchDrive drive(file_name, ref.image);
        // Starts from the cut's flash, but the kept area is still held to the contents before the
        // first run.
        const sim::SessionResult again =
            sim::run_session(session(c, drive, left), simlink::run_utility);
        const std::string why = why_incomplete(again, ref.image, ref.before, ref.kept);
        if (!why.empty()) {
            cut.completed_after = false;
            cut.detail += "second run " + why + "; ";
        }
    }
    return cut;
}

// One line per cut, from a worker process to the campaign.
std::string encode(size_t index, const CutResult& cut) {
    std::string detail = cut.detail;
    // A line break inside the detail would split the record in two for decode.
    std::replace(detail.begin(), detail.end(), '\n', ' ');
    // Cut 7 with the first two checks passed and the second run failed gives "7 power-loss 110
    // second run ...".
    return std::to_string(index) + " " + cut.end + " " + (cut.kept_intact ? "1" : "0") +
           (cut.firmware_readable ? "1" : "0") + (cut.completed_after ? "1" : "0") + " " + detail +
           "\n";
}

void decode(const std::string& line, std::vector<CutResult>& cuts) {
    std::istringstream in(line);
    size_t index = 0;
    std::string end, flags;
    in >> index >> end >> flags;
    if (!in || index >= cuts.size() || flags.size() != 3)
        throw CampaignError("a worker sent a malformed line: " + line);
    // Only what the worker found out is filled in; the cycle and the boundary mark stay as
    // run_campaign set them.
    CutResult& cut = cuts[index];
    cut.end = end;
    cut.kept_intact = flags[0] == '1';
    cut.firmware_readable = flags[1] == '1';
    cut.completed_after = flags[2] == '1';
    std::getline(in >> std::ws, cut.detail);
}

// Runs the cuts in `jobs` worker processes (the simulator binds one machine
// per process), each taking every jobs-th cut.
void run_cuts(const CampaignSetup& c, const Reference& ref, std::vector<CutResult>& cuts) {
    // No more workers than cuts, and at least one even when jobs is 0 or the list is empty.
    const unsigned jobs =
        std::max(1u, std::min<unsigned>(c.jobs, static_cast<unsigned>(cuts.size())));
    if (jobs == 1) {
        for (CutResult& cut : cuts) {
            // cut_at returns a new result that does not carry the mark, so it is saved and put
            // back.
            const bool boundary = cut.boundary;
            cut = cut_at(c, ref, cut.cycle);
            cut.boundary = boundary;
        }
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
                // With 10 cuts and 4 jobs, worker 1 takes cuts 1, 5 and 9.
                for (size_t i = k; i < cuts.size(); i += jobs)
                    std::fputs(encode(i, cut_at(c, ref, cuts[i].cycle)).c_str(), out);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "kovcut: worker: %s\n", e.what());
                status = 1;
            }
            // _exit flushes no streams, so the lines still buffered must be written out here.
            // _exit also keeps the child from running the parent's exit handlers.
            std::fclose(out);
            _exit(status);
        }
        // The parent must give up its write end, or the reading loop below would never see the end
        // of the pipe.
        close(fds[1]);
        workers.emplace_back(pid, fdopen(fds[0], "r"));
    }
    bool failed = false;
    // Read in starting order; a later worker whose pipe fills up waits its turn. The index in each
    // line puts its result in the right place.
    for (auto& [pid, in] : workers) {
        char* line = nullptr;
        size_t capacity = 0;
        while (getline(&line, &capacity, in) > 0) decode(line, cuts);
        free(line);
        std::fclose(in);
        int status = 0;
        // Comes after the pipe is drained, as a worker blocked on a full pipe could not exit.
        waitpid(pid, &status, 0);
        // Death by a signal counts as a failure too. The remaining workers are still read and
        // reaped before the throw.
        failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    if (failed) throw CampaignError("a worker failed");
}

}  // namespace

unsigned Campaign::violations() const {
    unsigned count = 0;
    // A cut that fails several checks counts once.
    for (const CutResult& cut : cuts)
        count += !cut.kept_intact || !cut.firmware_readable || !cut.completed_after;
    return count;
}

std::vector<uint8_t> campaign_image(const std::vector<uint8_t>& board_flash, uint64_t seed) {
    std::vector<uint8_t> image(board_flash.size());
    std::mt19937_64 random(seed);
    for (uint8_t& b : image) b = static_cast<uint8_t>(random());
    // For 0x20000 bytes, page is 0x1F000 and top 0x10000. The flash must hold at least 64 KiB, or
    // top would wrap.
    const size_t page = image.size() - 0x1000, top = image.size() - 0x10000;
    std::copy(board_flash.begin() + page, board_flash.end(), image.begin() + page);
    // Removes "$M" pairs that chance put at the even offsets scanned; the loop stops short of the
    // page copied from the board.
    for (size_t o = top; o + 1 < page; o += 2)
        if (image[o] == '$' && image[o + 1] == 'M') image[o + 1] = 'm';
    return image;
}

Campaign run_campaign(const CampaignSetup& c) {
    Campaign campaign;
    campaign.part = c.board.flash.part.empty() ? "plain ROM" : c.board.flash.part;
    Reference ref;
    ref.before = c.board.flash_image;
    ref.image = campaign_image(ref.before, c.seed);
    ref.kept = campaign.kept = kept_area(c);
    {
        ScratchDrive drive(file_name, ref.image);
        sim::Board board = c.board;
        board.flash_image = ref.before;
        sim::DosConfig dos;
        dos.drive_folder = drive.path();
        sim::Pc pc(board, dos);
        ref.size_code = pc.peek(size_code_address);
        ref.firmware_class = pc.peek(class_address);
    }
    {
        ScratchDrive drive(file_name, ref.image);
        const TimedRun first = run_with_phases(session(c, drive, ref.before));
        const KeptArea program = unwritten_area(first.result.report, c.board.flash_size);
        // The area the program left becomes the expected one, so the comparison below cannot fail,
        // but why_incomplete still checks that its bytes are the old ones.
        if (c.kept_from_first_run) ref.kept = campaign.kept = program;
        const std::string why = why_incomplete(first.result, ref.image, ref.before, ref.kept);
        // Without a complete run there is nothing to measure the cuts against, so the campaign
        // ends here.
        if (!why.empty()) throw CampaignError("the uninterrupted run does not complete: " + why);
        if (program.first != ref.kept.first || program.length != ref.kept.length) {
            std::ostringstream text;
            text << std::hex << "the program left " << program.length << "h bytes from offset "
                 << program.first << "h unwritten, the campaign expects " << ref.kept.length
                 << "h from " << ref.kept.first << "h (give --boot-block and --nvram)";
            throw CampaignError(text.str());
        }
        campaign.phases = first.phases;
        campaign.run_cycles = first.result.machine.bus_cycles;
    }

    // Every phase boundary and its neighbours, then cycles drawn over the run.
    std::set<uint64_t> boundaries = {1, campaign.run_cycles};
    for (size_t p = 1; p < campaign.phases.size(); ++p)
        for (int64_t d = -1; d <= 1; ++d)
            boundaries.insert(
                static_cast<uint64_t>(static_cast<int64_t>(campaign.phases[p].first_cycle) + d));
    // Drops neighbours that fall outside the run, such as the cycle after the last.
    for (uint64_t cycle : boundaries)
        if (cycle >= 1 && cycle <= campaign.run_cycles) {
            CutResult cut;
            cut.cycle = cycle;
            cut.boundary = true;
            campaign.cuts.push_back(cut);
        }
    // The same seed and run length draw the same cycles again. A draw may repeat or hit a boundary
    // cycle, and is then run once more.
    std::mt19937_64 random(c.seed);
    std::uniform_int_distribution<uint64_t> spread(1, campaign.run_cycles);
    for (unsigned i = 0; i < c.random_cuts; ++i) {
        CutResult cut;
        cut.cycle = spread(random);
        campaign.cuts.push_back(cut);
    }
    run_cuts(c, ref, campaign.cuts);
    return campaign;
}

void print_campaign(const Campaign& campaign, const CampaignSetup& c, std::ostream& out) {
    std::string options;
    for (const std::string& o : c.options) options += " " + o;
    out << "kovcut: board " << c.board.name << " (" << campaign.part << "), BIOS.ROM" << options
        << ", seed " << c.seed << ": " << campaign.run_cycles << " bus cycles uninterrupted\n";
    if (campaign.kept.length)
        out << "kept: " << std::hex << std::uppercase << campaign.kept.length
            << "h bytes from offset " << campaign.kept.first << "h" << std::dec << std::nouppercase
            << "\n";
    struct Row {
        unsigned drawn = 0, boundary = 0, power_lost = 0, kept = 0, firmware = 0, completed = 0,
                 violations = 0;
    };
    std::map<std::string, Row> rows;
    Row total;
    for (const CutResult& cut : campaign.cuts) {
        // Enters the cut in its phase's row and in the total.
        for (Row* row : {&rows[phase_of(campaign.phases, cut.cycle)], &total}) {
            (cut.boundary ? row->boundary : row->drawn)++;
            // Comparisons and flags add 0 or 1. A run that ended some other way is not counted as
            // lost.
            row->power_lost += cut.end == "power-loss";
            row->kept += cut.kept_intact;
            row->firmware += cut.firmware_readable;
            row->completed += cut.completed_after;
            row->violations += !cut.kept_intact || !cut.firmware_readable || !cut.completed_after;
        }
    }
    const auto line = [&out](const std::string& name, const std::string& cycles, const Row& r) {
        out << std::left << std::setw(16) << name << std::setw(20) << cycles << std::right
            << std::setw(6) << r.drawn << std::setw(9) << r.boundary << std::setw(8) << r.power_lost
            << std::setw(7) << r.kept << std::setw(9) << r.firmware << std::setw(10) << r.completed
            << std::setw(11) << r.violations << "\n";
    };
    out << std::left << std::setw(16) << "phase" << std::setw(20) << "bus cycles" << std::right
        << std::setw(6) << "drawn" << std::setw(9) << "boundary" << std::setw(8) << "lost"
        << std::setw(7) << "kept" << std::setw(9) << "firmware" << std::setw(10) << "completed"
        << std::setw(11) << "violations"
        << "\n";
    // end_cycle is one past the phase's last cycle, hence the - 1. A phase that no cut fell in
    // still gets a line, of zeros.
    for (const Phase& phase : campaign.phases)
        line(phase.name,
             std::to_string(phase.first_cycle) + "-" + std::to_string(phase.end_cycle - 1),
             rows[phase.name]);
    line("total", "", total);
    unsigned listed = 0;
    for (const CutResult& cut : campaign.cuts) {
        if (cut.kept_intact && cut.firmware_readable && cut.completed_after) continue;
        // Twenty violations are listed; the next one prints the dots and ends the list, while the
        // table has counted them all.
        if (listed++ == 20) {
            out << "...\n";
            break;
        }
        out << "violation at cycle " << cut.cycle << " (" << phase_of(campaign.phases, cut.cycle)
            << ", " << cut.end << "): " << cut.detail << "\n";
    }
}

}  // namespace kovcut
