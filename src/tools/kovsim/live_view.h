// What kovsim shows on its standard output while the program runs. On a
// terminal that can move its cursor, the simulated text screen itself, as a
// person at the board sees it: the console's teletype output and whatever the
// program or the firmware writes straight into video memory, redrawn in place
// as it changes (at most every redraw_interval of host time, and once at the
// end). Anywhere else (a pipe, a file, TERM=dumb) the console bytes as a
// stream, as they come.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "sim/core/bus_device.h"
#include "sim/dos/dos_console.h"
#include "sim/pc.h"

namespace kovsim {

// What a standard output can show: the screen needs a terminal that moves
// its cursor (TERM set and not "dumb"); colours also need NO_COLOR unset or
// empty. The environment values are nullptr when unset.
struct LiveMode {
    bool screen = false;
    bool colours = false;
};
LiveMode live_mode(bool terminal, const char* term, const char* no_color);

class LiveView {
  public:
    static constexpr std::chrono::milliseconds redraw_interval{50};

    // Looks at stdout and the environment (TERM, NO_COLOR) to choose.
    explicit LiveView(std::ostream& out);
    ~LiveView();
    LiveView(const LiveView&) = delete;
    LiveView& operator=(const LiveView&) = delete;

    bool shows_screen() const { return screen_mode_; }
    // For the session: sees each console byte, watches the machine's video
    // memory once it is powered on, and draws the last picture after the
    // program, while the machine is still there.
    sim::DosConsole::Teletype console_echo();
    void attach(sim::Pc& pc);
    void detach(sim::Pc& pc);
    // A line of kovsim's own under the picture while the program runs (it
    // is cleared for the last picture); on a terminal with no room for it
    // below the screen's 25 lines, the picture gives up its last lines.
    void set_footer(std::string footer);
    // Draws a change not drawn yet: now, or once redraw_interval has passed
    // since the last picture. For a run that waits on the host (a paced run,
    // a key from the terminal), whose screen may change no more for a while.
    void refresh();
    void tick();
    // After the session: the cursor on a fresh line.
    void finish();

  private:
    class VideoWatch;
    void changed();
    void draw();

    std::ostream& out_;
    bool screen_mode_ = false;
    bool colours_ = false;
    unsigned rows_ = 25, columns_ = 80;
    unsigned terminal_rows_ = 0;  // 0: not known
    std::string footer_;
    bool footer_line_ = false;  // drawn under the picture, even once emptied
    bool undrawn_change_ = false;
    const sim::TextScreen* screen_ = nullptr;
    std::unique_ptr<VideoWatch> watch_;
    bool drawn_ = false, finished_ = false;
    std::chrono::steady_clock::time_point last_draw_{};
    // Stream mode: whether the terminal's cursor stands on an empty line,
    // after a line feed and still after a carriage return that follows it.
    bool on_empty_line_ = true;
};

}  // namespace kovsim
