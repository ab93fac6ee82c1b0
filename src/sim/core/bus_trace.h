// The bus trace: one line per bus cycle (virtual time, port or memory, read
// or write, address, value). Off by default; when off a cycle costs one test.
//
//         1234.567 us  io  W 0064  D1          port cycle, value as wide as the access
//         1235.600 us  mem R FFFC5555  AA      memory cycle at a physical address
//         1236.000 us  -- ROM writes enabled   a note from a model
#pragma once

#include <cstdint>
#include <ostream>

namespace sim {

enum class CycleSpace : uint8_t { io, memory };

// Sees the same cycles and notes as the text lines, unformatted (a test
// comparing two runs cycle by cycle without printing millions of lines).
class CycleObserver {
  public:
    virtual ~CycleObserver() = default;
    virtual void cycle(uint64_t now_ns, CycleSpace space, bool write, uint32_t address,
                       uint32_t value, unsigned width) = 0;
    virtual void note(uint64_t now_ns, const char* text) = 0;
};

class BusTrace {
  public:
    void set_sink(std::ostream* sink) {
        sink_ = sink;
        enabled_ = enabled();
    }
    void set_observer(CycleObserver* observer) {
        observer_ = observer;
        enabled_ = enabled();
    }
    bool enabled() const { return sink_ != nullptr || observer_ != nullptr; }

    // `width` in bytes (1, 2 or 4).
    void record(uint64_t now_ns, CycleSpace space, bool write, uint32_t address, uint32_t value,
                unsigned width) {
        if (enabled_) [[unlikely]]
            pass_on(now_ns, space, write, address, value, width);
    }
    // A free-form note in the trace (a reset pulse, a service call, ...).
    void note(uint64_t now_ns, const char* text);

  private:
    [[gnu::noinline]] void pass_on(uint64_t now_ns, CycleSpace space, bool write, uint32_t address,
                                   uint32_t value, unsigned width) {
        if (sink_) write_line(now_ns, space, write, address, value, width);
        if (observer_) observer_->cycle(now_ns, space, write, address, value, width);
    }
    void write_line(uint64_t now_ns, CycleSpace space, bool write, uint32_t address, uint32_t value,
                    unsigned width);
    std::ostream* sink_ = nullptr;
    CycleObserver* observer_ = nullptr;
    bool enabled_ = false;  // the one test a cycle costs with the trace off
};

}  // namespace sim
