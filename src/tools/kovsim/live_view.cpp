#include "live_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "live_console.h"
#include "screen_frame.h"
#include "sim/devices/text_screen.h"

namespace kovsim {

// Stands in the memory map over the text screen's video memory: every cycle
// goes on to the screen unchanged (the bus kind, and so its cost, stay the
// screen's), and a write tells the view that the picture changed.
class LiveView::VideoWatch : public sim::MemoryDevice {
  public:
    VideoWatch(sim::TextScreen& screen, LiveView& view) : screen_(screen), view_(view) {}
    uint8_t mem_read(uint32_t address) override { return screen_.mem_read(address); }
    void mem_write(uint32_t address, uint8_t value) override {
        screen_.mem_write(address, value);
        view_.changed();
    }

  private:
    sim::TextScreen& screen_;
    LiveView& view_;
};

LiveMode live_mode(bool terminal, const char* term, const char* no_color) {
    LiveMode mode;
    mode.screen = terminal && term && *term && std::strcmp(term, "dumb") != 0;
    mode.colours = mode.screen && !(no_color && *no_color);
    return mode;
}

LiveView::LiveView(std::ostream& out) : out_(out) {
    const LiveMode mode =
        live_mode(isatty(STDOUT_FILENO), std::getenv("TERM"), std::getenv("NO_COLOR"));
    screen_mode_ = mode.screen;
    colours_ = mode.colours;
    winsize size{};
    if (screen_mode_ && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        // A smaller terminal shows what fits: a longer line would wrap and a
        // taller picture scroll, and the redraw would no longer land on it.
        if (size.ws_row > 0 && size.ws_row < rows_) rows_ = size.ws_row;
        terminal_rows_ = size.ws_row;
        if (size.ws_col > 0 && size.ws_col < columns_) columns_ = size.ws_col;
    }
}

LiveView::~LiveView() = default;

sim::DosConsole::Teletype LiveView::console_echo() {
    return [this](uint8_t byte) {
        if (screen_mode_) {
            // The screen has taken the byte already.
            changed();
            return;
        }
        show_console_byte(out_, byte);
        if (byte == '\n')
            on_empty_line_ = true;
        else if (byte != '\r' && byte != 0x07)
            on_empty_line_ = false;
    };
}

void LiveView::attach(sim::Pc& pc) {
    if (!screen_mode_) return;
    sim::TextScreen& screen = pc.screen();
    screen_ = &screen;
    watch_ = std::make_unique<VideoWatch>(screen, *this);
    pc.memory().map(sim::TextScreen::base, sim::TextScreen::base + sim::TextScreen::memory_size - 1,
                    *watch_, sim::BusKind::video);
    draw();
}

void LiveView::detach(sim::Pc& pc) {
    if (!screen_) return;
    // Mode sets and cursor moves change no memory: draw the end as it is.
    footer_.clear();
    draw();
    pc.memory().unmap(*watch_);
    screen_ = nullptr;
}

void LiveView::set_footer(std::string footer) {
    if (footer.empty() || drawn_) return;
    footer_ = std::move(footer);
    if (footer_.size() > columns_) footer_.resize(columns_);
    footer_line_ = true;
    if (terminal_rows_ > 1 && rows_ >= terminal_rows_) rows_ = terminal_rows_ - 1;
}

void LiveView::changed() {
    undrawn_change_ = true;
    if (screen_ && std::chrono::steady_clock::now() - last_draw_ >= redraw_interval) draw();
}

void LiveView::refresh() {
    if (screen_ && undrawn_change_) draw();
}

void LiveView::tick() {
    if (undrawn_change_) changed();
}

void LiveView::draw() {
    // Back to the picture's first line, then over it.
    const unsigned lines = rows_ + (footer_line_ ? 1 : 0);
    if (drawn_) {
        out_ << '\r';
        if (lines > 1) out_ << "\x1b[" << lines - 1 << 'A';
    }
    out_ << screen_frame(*screen_, colours_, rows_, columns_);
    if (footer_line_) out_ << "\r\n" << footer_ << "\x1b[K";
    undrawn_change_ = false;
    out_.flush();
    drawn_ = true;
    last_draw_ = std::chrono::steady_clock::now();
}

void LiveView::finish() {
    if (finished_) return;
    finished_ = true;
    if (drawn_) {
        out_ << '\n';
    } else if (!on_empty_line_) {
        // The program's last line need not end in a line break; kovsim's own
        // line and the shell prompt start on a fresh one.
        out_ << '\n';
    }
    out_.flush();
}

}  // namespace kovsim
