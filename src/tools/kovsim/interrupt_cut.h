// SIGINT and SIGTERM during a run, taken as pulling the board's plug: the
// handler only notes the signal, and the simulated PC looks at the note
// between its cycles and cuts the power there, so the run ends as a power
// loss at that cycle, with its flash and report written out. A second such
// signal ends kovsim at once, by that signal, with the terminal put back.
#pragma once

namespace kovsim {

class InterruptCut {
  public:
    // Takes over SIGINT and SIGTERM until it ends.
    InterruptCut();
    ~InterruptCut();
    InterruptCut(const InterruptCut&) = delete;
    InterruptCut& operator=(const InterruptCut&) = delete;

    // "SIGINT" or "SIGTERM" once one has come; nullptr before.
    static const char* signal_name();
};

}  // namespace kovsim
