// kovsim run as a person at the board runs it, on a pseudo-terminal that is
// its controlling terminal, its input and its output: the program's prompt
// answered with keys typed there, the plug pulled with the plug key, Ctrl-C
// (when the terminal is not the board's keyboard) and SIGTERM as power cuts
// during a paced run, and the terminal's settings as they were afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kovimg/image_make.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    const std::string text = read_file(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// What the person does once the terminal shows `seen`: types `typed`, and
// sends kovsim `signals`, in order.
struct Step {
    std::string seen;
    std::string typed;
    std::vector<int> signals;
};

struct TerminalRun {
    bool exited = false;  // by itself, with `status`
    int status = -1;
    int signal = 0;  // the signal that ended it, if one did
    bool timed_out = false;
    size_t steps_taken = 0;
    std::string out;
    termios before{}, during{}, after{};  // during: when the first step came
};

constexpr auto run_time_limit = std::chrono::seconds(60);

// Runs kovsim in a session of its own whose controlling terminal is a
// pseudo-terminal of 30 lines of 100 columns (standard input and output),
// with stderr to a file, TERM=xterm; the test holds the terminal's other
// side and takes the steps as their text shows.
TerminalRun run_on_terminal(const std::vector<std::string>& arguments,
                            const std::vector<Step>& steps, const fs::path& stderr_file) {
    TerminalRun run;
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    int master = -1, terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, &size) != 0) return run;
    tcgetattr(terminal, &run.before);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, STDIN_FILENO);
        dup2(terminal, STDOUT_FILENO);
        const int err = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        close(master);
        setenv("TERM", "xterm", 1);
        unsetenv("NO_COLOR");
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(KOVSIM_FILE));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KOVSIM_FILE, argv.data());
        _exit(127);
    }
    if (pid < 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + run_time_limit;
    size_t seen_from = 0;
    int wait_status = 0;
    bool ended = false;
    // The test keeps the terminal open, so its output is read until the
    // child has ended and nothing is left.
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, ended ? 0 : 50) > 0 && (ready.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) run.out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (ended) break;
        if (run.steps_taken < steps.size()) {
            const Step& step = steps[run.steps_taken];
            const size_t at = run.out.find(step.seen, seen_from);
            if (at != std::string::npos) {
                if (run.steps_taken == 0) tcgetattr(terminal, &run.during);
                if (!step.typed.empty()) {
                    const ssize_t written = write(master, step.typed.data(), step.typed.size());
                    EXPECT_EQ(written, static_cast<ssize_t>(step.typed.size()));
                }
                for (int signal_number : step.signals) {
                    kill(pid, signal_number);
                    // The signals after a stop arrive together.
                    int stopped = 0;
                    if (signal_number == SIGSTOP) waitpid(pid, &stopped, WUNTRACED);
                }
                seen_from = at + step.seen.size();
                ++run.steps_taken;
            }
        }
        if (waitpid(pid, &wait_status, WNOHANG) == pid) {
            ended = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            waitpid(pid, &wait_status, 0);
            ended = true;
        }
    }
    tcgetattr(terminal, &run.after);
    close(terminal);
    close(master);
    run.exited = WIFEXITED(wait_status);
    run.status = run.exited ? WEXITSTATUS(wait_status) : -1;
    run.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    return run;
}

bool raw_input(const termios& mode) {
    return (mode.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// The terminal's settings a program may change.
void expect_same_settings(const termios& after, const termios& before) {
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    for (size_t i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc " << i;
}

class KovsimTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        work_ = fs::temp_directory_path() /
                ("kovsim_terminal_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work_);
        fs::create_directories(work_ / "drive");
    }
    void TearDown() override { fs::remove_all(work_); }

    nlohmann::json report() const {
        return nlohmann::json::parse(read_file(work_ / "report.json"), nullptr, false);
    }

    fs::path work_;
};

// A class 38h firmware with a MAC record on the board and an image without
// one: the program asks whether to write it anyway.
constexpr const char* mac_board = "via686_service_class38_512k";

kovimg::ImageRecipe class38_image(uint32_t seed) {
    kovimg::ImageRecipe recipe;
    recipe.size = 0x80000;
    recipe.firmware_class = 0x38;
    recipe.random_seed = seed;
    recipe.checksum = kovimg::ChecksumRecipe{};
    return recipe;
}

TEST_F(KovsimTerminal, MacPromptAnsweredFromTheTerminal) {
    kovimg::ImageRecipe running = class38_image(1);
    running.mac = kovimg::MacRecipe{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 0xF600, std::nullopt};
    const std::vector<uint8_t> board_flash = kovimg::make_image(running);
    const std::vector<uint8_t> image = kovimg::make_image(class38_image(2));
    write_bytes(work_ / "drive" / "NOMAC.ROM", image);

    struct Case {
        const char* name;
        const char* typed;
        bool written;             // the flash then holds the image
        const char* end_message;  // nullptr: none
        const char* message;      // the simulator's, "" for none
    };
    const Case cases[] = {
        {"Enter", "\r", true, "Flash Complete .....", ""},
        {"Esc", "\x1b", false, nullptr, ""},
        // Other keys are no answer; Ctrl-C is the board's, a break at the prompt.
        {"x then Enter", "x\r", true, "Flash Complete .....", ""},
        {"Ctrl-C", "\x03", false, nullptr, "the program was ended by Ctrl-C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(work_ / "board.flash", board_flash);
        const TerminalRun run =
            run_on_terminal({"--board", mac_board, "--drive", (work_ / "drive").string(), "--flash",
                             (work_ / "board.flash").string(), "--report",
                             (work_ / "report.json").string(), "--", "NOMAC.ROM"},
                            {{"to cancel...", c.typed, {}}}, work_ / "err");
        ASSERT_FALSE(run.timed_out) << run.out;
        EXPECT_EQ(run.steps_taken, 1u) << "the prompt never showed: " << run.out;
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0) << read_file(work_ / "err");
        EXPECT_TRUE(raw_input(run.during)) << "the keys were not read one by one";
        expect_same_settings(run.after, run.before);

        const nlohmann::json r = report();
        ASSERT_TRUE(r.is_object()) << read_file(work_ / "err");
        EXPECT_EQ(r["end"], "exit");
        if (c.end_message)
            EXPECT_EQ(r["end_message"], c.end_message);
        else
            EXPECT_TRUE(r["end_message"].is_null()) << r["end_message"];
        EXPECT_EQ(r.value("message", ""), c.message);
        EXPECT_EQ(read_bytes(work_ / "board.flash"), c.written ? image : board_flash);
        EXPECT_NE(run.out.find("Ctrl-\\ pulls its plug"), std::string::npos)
            << "the screen does not say which key pulls the plug";
    }
}

// Each 4 KiB unit of a flash cut in an update: as it was, erased, or as in
// the image, save the one unit an erase or program was working on.
struct UnitsAfterCut {
    unsigned changed = 0;  // not as they were
    unsigned between = 0;  // none of the three
};

UnitsAfterCut units_after_cut(const std::vector<uint8_t>& flash, const std::vector<uint8_t>& before,
                              const std::vector<uint8_t>& image) {
    UnitsAfterCut units;
    constexpr size_t unit = 0x1000;
    for (size_t at = 0; at + unit <= flash.size(); at += unit) {
        const auto first = flash.begin() + static_cast<long>(at);
        const auto last = first + static_cast<long>(unit);
        const bool as_before = std::equal(first, last, before.begin() + static_cast<long>(at));
        const bool erased = std::all_of(first, last, [](uint8_t b) { return b == 0xFF; });
        const bool as_image = std::equal(first, last, image.begin() + static_cast<long>(at));
        if (!as_before) ++units.changed;
        if (!as_before && !erased && !as_image) ++units.between;
    }
    return units;
}

// The demo's update, paced as on the board, cut once the first erase is
// done (the first progress mark of the erase pass shows): by the plug key,
// by Ctrl-C on a terminal that is not the board's keyboard (--keys given),
// or by SIGTERM. Each is a power cut: the flash is written back as the cut
// left it, the report says who cut it, and kovsim exits 8.
TEST_F(KovsimTerminal, CutDuringAPacedRunIsAPowerLoss) {
    const fs::path demo = DEMO_DIR;
    const std::vector<uint8_t> before = read_bytes(demo / "BOARD.ROM");
    const std::vector<uint8_t> image = read_bytes(demo / "DEMO.ROM");
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.size(), image.size());
    const std::string first_mark = "\u25BA";  // the PC's glyph 10h

    struct Case {
        const char* name;
        std::vector<std::string> options;
        Step cut;
        bool board_keyboard;
        const char* interrupted_by;
    };
    const Case cases[] = {
        {"plug key", {}, {first_mark, "\x1c", {}}, true, "plug key"},
        {"Ctrl-C", {"--keys", ""}, {first_mark, "\x03", {}}, false, "SIGINT"},
        {"SIGTERM", {}, {first_mark, "", {SIGTERM}}, true, "SIGTERM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(work_ / "board.flash", before);
        std::vector<std::string> arguments = {"--realtime",
                                              "--drive",
                                              demo.string(),
                                              "--flash",
                                              (work_ / "board.flash").string(),
                                              "--report",
                                              (work_ / "report.json").string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--", "DEMO.ROM"});
        const TerminalRun run = run_on_terminal(arguments, {c.cut}, work_ / "err");
        ASSERT_FALSE(run.timed_out) << run.out;
        EXPECT_EQ(run.steps_taken, 1u) << "the erase never showed: " << run.out;
        EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
        EXPECT_EQ(run.status, 8) << read_file(work_ / "err");
        EXPECT_EQ(raw_input(run.during), c.board_keyboard);
        expect_same_settings(run.after, run.before);

        const nlohmann::json r = report();
        ASSERT_TRUE(r.is_object()) << read_file(work_ / "err");
        EXPECT_EQ(r["end"], "power-loss");
        EXPECT_EQ(r["interrupted_by"], c.interrupted_by);
        const UnitsAfterCut units =
            units_after_cut(read_bytes(work_ / "board.flash"), before, image);
        EXPECT_GE(units.changed, 1u) << "the flash was not written back";
        EXPECT_LE(units.between, 1u);
        EXPECT_NE(read_file(work_ / "err").find("cut the power at bus cycle"), std::string::npos)
            << read_file(work_ / "err");
    }
}

// Two signals at once: kovsim ends by the second (whichever the kernel
// hands over last) without waiting for the machine, writes nothing, and
// leaves the terminal as it found it.
TEST_F(KovsimTerminal, SecondSignalEndsKovsimAtOnce) {
    const fs::path demo = DEMO_DIR;
    const std::vector<uint8_t> before = read_bytes(demo / "BOARD.ROM");
    write_bytes(work_ / "board.flash", before);
    // Stopped, it gets the two together.
    const TerminalRun run = run_on_terminal(
        {"--realtime", "--drive", demo.string(), "--flash", (work_ / "board.flash").string(),
         "--report", (work_ / "report.json").string(), "--", "DEMO.ROM"},
        {{"\u25BA", "", {SIGSTOP, SIGINT, SIGTERM, SIGCONT}}}, work_ / "err");
    ASSERT_FALSE(run.timed_out) << run.out;
    EXPECT_EQ(run.steps_taken, 1u);
    EXPECT_FALSE(run.exited) << "exit status " << run.status;
    EXPECT_TRUE(run.signal == SIGINT || run.signal == SIGTERM) << "signal " << run.signal;
    EXPECT_TRUE(raw_input(run.during));
    expect_same_settings(run.after, run.before);
    EXPECT_EQ(read_bytes(work_ / "board.flash"), before);
    EXPECT_FALSE(fs::exists(work_ / "report.json"));
}

}  // namespace
