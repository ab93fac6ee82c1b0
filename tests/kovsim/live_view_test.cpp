// kovsim's live view: the text screen as a terminal picture, the choice
// between picture and console stream, and kovsim itself run with its
// standard output on a pseudo-terminal and on a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "live_view.h"
#include "screen_frame.h"
#include "sim/devices/cp437.h"
#include "sim/devices/text_screen.h"

namespace fs = std::filesystem;

namespace {

void put(sim::TextScreen& screen, unsigned row, unsigned column, uint8_t c, uint8_t attribute) {
    const uint32_t cell = sim::TextScreen::base + (row * sim::TextScreen::columns + column) * 2;
    screen.mem_write(cell, c);
    screen.mem_write(cell + 1, attribute);
}

// The first line of a picture (up to its first line break).
std::string first_line(const std::string& frame) {
    return frame.substr(0, frame.find("\r\n"));
}

TEST(ScreenFrame, AttributesBecomeTerminalColours) {
    // CGA colour numbers: 1 blue, 4 red, 6 brown, 7 light grey, 0Eh yellow.
    // ANSI's: 31 red, 33 yellow/brown, 34 blue; 9x bright; 4x background.
    struct Case {
        uint8_t attribute;
        const char* shown;
    } cases[] = {
        {0x07, "A\x1b[K"},                        // the terminal's own colours
        {0x1E, "\x1b[0;93;44mA\x1b[0m\x1b[K"},    // yellow on blue
        {0x4F, "\x1b[0;97;41mA\x1b[0m\x1b[K"},    // bright white on red
        {0x70, "\x1b[0;30;47mA\x1b[0m\x1b[K"},    // black on light grey
        {0x8C, "\x1b[0;91;40;5mA\x1b[0m\x1b[K"},  // blinking light red
        {0x06, "\x1b[0;33;40mA\x1b[0m\x1b[K"},    // brown on black
    };
    for (const Case& c : cases) {
        sim::TextScreen screen;
        put(screen, 0, 0, 'A', c.attribute);
        EXPECT_EQ(first_line(kovsim::screen_frame(screen, true, 25, 80)), c.shown)
            << std::hex << unsigned(c.attribute);
        EXPECT_EQ(first_line(kovsim::screen_frame(screen, false, 25, 80)), "A\x1b[K");
    }
}

TEST(ScreenFrame, GlyphsBlanksAndClipping) {
    sim::TextScreen screen;
    put(screen, 0, 0, 0xC4, 0x07);  // box drawing: a horizontal line
    put(screen, 0, 1, 0x00, 0x07);  // cell 00h: a blank between glyphs
    put(screen, 0, 2, 0x10, 0x07);  // a control code's glyph
    put(screen, 0, 79, 'Z', 0x07);
    put(screen, 1, 3, ' ', 0x10);  // a blank on blue: seen in colour only
    put(screen, 24, 0, 'E', 0x07);

    const std::string frame = kovsim::screen_frame(screen, true, 25, 80);
    std::vector<std::string> lines;
    std::istringstream in(frame);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "─ ►" + std::string(76, ' ') + "Z\x1b[K\r");
    EXPECT_EQ(lines[1], "   \x1b[0;30;44m \x1b[0m\x1b[K\r");
    EXPECT_EQ(lines[24], "E\x1b[K") << "no line break after the last line";
    EXPECT_EQ(
        first_line(kovsim::screen_frame(screen, false, 25, 80).substr(frame.find("\r\n") + 2)),
        "\x1b[K");

    // A terminal of 10 columns and 2 lines shows the top left corner.
    EXPECT_EQ(kovsim::screen_frame(screen, true, 2, 10),
              "─ ►\x1b[K\r\n   \x1b[0;30;44m \x1b[0m\x1b[K");
}

TEST(LiveMode, PictureOnTerminalsThatMoveTheCursorColoursUnlessRefused) {
    struct Case {
        bool terminal;
        const char* term;
        const char* no_color;
        bool screen, colours;
    } cases[] = {
        {true, "xterm-256color", nullptr, true, true},
        {true, "linux", "", true, true},  // an empty NO_COLOR asks nothing
        {true, "xterm", "1", true, false},
        {true, "dumb", nullptr, false, false},
        {true, "", nullptr, false, false},
        {true, nullptr, nullptr, false, false},
        {false, "xterm", nullptr, false, false},  // a pipe or a file
    };
    for (const Case& c : cases) {
        const kovsim::LiveMode mode = kovsim::live_mode(c.terminal, c.term, c.no_color);
        EXPECT_EQ(mode.screen, c.screen) << c.terminal << " " << (c.term ? c.term : "(unset)");
        EXPECT_EQ(mode.colours, c.colours) << c.terminal << " " << (c.term ? c.term : "(unset)");
    }
}

// ---- kovsim itself --------------------------------------------------------

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct KovsimRun {
    int status = -1;
    std::string out;
};

// Runs kovsim with stdout (and stdin) on a pseudo-terminal of 30 lines of
// 100 columns, stderr to a file; `term` and `no_color` as the environment.
KovsimRun run_on_terminal(const std::vector<std::string>& arguments, const char* term,
                          const char* no_color, const fs::path& stderr_file) {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        const int err = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        // No output processing: the bytes arrive as kovsim wrote them.
        termios mode{};
        tcgetattr(STDOUT_FILENO, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(STDOUT_FILENO, TCSANOW, &mode);
        if (term)
            setenv("TERM", term, 1);
        else
            unsetenv("TERM");
        if (no_color)
            setenv("NO_COLOR", no_color, 1);
        else
            unsetenv("NO_COLOR");
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(KOVSIM_FILE));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KOVSIM_FILE, argv.data());
        _exit(127);
    }
    KovsimRun run;
    if (pid < 0) return run;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has closed the terminal
        run.out.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs kovsim with stdout on a pipe, stderr to a file.
KovsimRun run_on_pipe(const std::vector<std::string>& arguments, const fs::path& stderr_file) {
    int ends[2];
    KovsimRun run;
    if (pipe(ends) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        const int err = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(KOVSIM_FILE));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KOVSIM_FILE, argv.data());
        _exit(127);
    }
    close(ends[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The text of the last picture on the terminal: what follows the last cursor
// move back to the picture's top (24 lines up, or 25 with kovsim's line under
// the screen), without the control sequences, line by line with trailing
// blanks trimmed.
std::vector<std::string> last_picture(const std::string& terminal_output) {
    size_t start = std::string::npos, length = 0;
    for (const std::string up : {"\x1b[24A", "\x1b[25A"}) {
        const size_t at = terminal_output.rfind(up);
        if (at != std::string::npos && (start == std::string::npos || at > start)) {
            start = at;
            length = up.size();
        }
    }
    std::string text = terminal_output.substr(start == std::string::npos ? 0 : start + length);
    // Control sequences: ESC [, parameters, one final letter.
    for (size_t escape; (escape = text.find("\x1b[")) != std::string::npos;) {
        const size_t end = text.find_first_not_of("0123456789;?", escape + 2);
        text.erase(escape, end == std::string::npos ? std::string::npos : end - escape + 1);
    }
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        line.clear();
        if (lines.size() == sim::TextScreen::rows) break;
    }
    return lines;
}

std::vector<std::string> file_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class KovsimLive : public ::testing::Test {
  protected:
    void SetUp() override {
        work_ = fs::temp_directory_path() /
                ("kovsim_live_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work_);
        fs::create_directories(work_ / "drive");
    }
    void TearDown() override { fs::remove_all(work_); }

    // An update of `board` with an image of its own contents: a first run
    // with no words leaves the board's flash in a file of the right size.
    std::vector<std::string> update_of(const fs::path& board) {
        const fs::path flash = work_ / "flash.bin";
        fs::remove(flash);
        const KovsimRun first = run_on_pipe({"--board", board.string(), "--drive",
                                             (work_ / "drive").string(), "--flash", flash.string()},
                                            work_ / "err");
        EXPECT_EQ(first.status, 0);
        fs::copy_file(flash, work_ / "drive" / "NEW.ROM", fs::copy_options::overwrite_existing);
        return {"--board",   board.string(),
                "--drive",   (work_ / "drive").string(),
                "--flash",   flash.string(),
                "--screen",  (work_ / "screen.txt").string(),
                "--console", (work_ / "console.bin").string(),
                "NEW.ROM"};
    }

    fs::path work_;
};

const fs::path service_board = fs::path(BOARDS_DIR) / "via686_service_register_256k.toml";

TEST_F(KovsimLive, TerminalShowsThePartNameTheServiceWroteIntoVideoMemory) {
    const std::vector<std::string> update = update_of(service_board);
    const KovsimRun run = run_on_terminal(update, "xterm", nullptr, work_ / "err");
    ASSERT_EQ(run.status, 0) << read_file(work_ / "err");
    const std::vector<std::string> picture = last_picture(run.out);
    bool found = false;
    for (const std::string& line : picture) found |= line == "Flash Part Name: SST 39SF020A";
    EXPECT_TRUE(found) << run.out;
    // The console bytes never carry the name: the stream cannot show it.
    EXPECT_EQ(read_file(work_ / "console.bin").find("SST 39SF020A"), std::string::npos);
}

// The stream: each console byte as its code page 437 glyph, BEL dropped, and
// a line break after a last line that has none.
std::string expected_stream(const std::string& console) {
    std::string stream;
    bool on_empty_line = true;
    for (char ch : console) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte == 0x07) continue;
        if (byte == '\b' || byte == '\n' || byte == '\r')
            stream += ch;
        else
            stream += sim::cp437_to_utf8(byte);
        if (byte == '\n')
            on_empty_line = true;
        else if (byte != '\r')
            on_empty_line = false;
    }
    if (!on_empty_line) stream += '\n';
    return stream;
}

TEST_F(KovsimLive, PipeAndDumbTerminalGetTheConsoleStream) {
    const std::vector<std::string> update = update_of(service_board);
    const KovsimRun piped = run_on_pipe(update, work_ / "err");
    ASSERT_EQ(piped.status, 0);
    const std::string console = read_file(work_ / "console.bin");
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(piped.out, expected_stream(console));

    // So does a terminal that cannot move its cursor.
    const KovsimRun dumb = run_on_terminal(update, "dumb", nullptr, work_ / "err");
    ASSERT_EQ(dumb.status, 0);
    EXPECT_EQ(dumb.out, expected_stream(console));
}

TEST_F(KovsimLive, LastPictureIsTheScreenOnEveryServiceBoard) {
    std::vector<fs::path> boards;
    for (const fs::directory_entry& entry : fs::directory_iterator(BOARDS_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("via686_service_", 0) == 0 && entry.path().extension() == ".toml")
            boards.push_back(entry.path());
    }
    ASSERT_GE(boards.size(), 10u);
    for (const fs::path& board : boards) {
        const std::vector<std::string> update = update_of(board);
        const KovsimRun run = run_on_terminal(update, "xterm-256color", nullptr, work_ / "err");
        EXPECT_EQ(run.status, 0) << board << ": " << read_file(work_ / "err");
        const std::vector<std::string> screen = file_lines(work_ / "screen.txt");
        ASSERT_EQ(screen.size(), sim::TextScreen::rows) << board;
        EXPECT_EQ(last_picture(run.out), screen) << board;
    }
}

}  // namespace
