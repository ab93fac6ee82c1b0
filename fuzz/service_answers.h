// A hostile firmware on top of the service model: for chosen calls it
// answers any status and sizes, overwrites the parameter area and leaves
// bytes in the caller's transfer window. It also keeps the harness's own
// record of every call the firmware claimed and of what get info reported,
// as the firmware gave it, for the oracles to work from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/firmware/rom_update_port.h"

namespace kovrom_fuzz {

// One call's answer: in register mode AX (the status), EBX and ECX; in
// parameter-area mode the area's 13 bytes; and bytes left in the transfer
// window at DS:ESI (a part name without its terminating zero, say), never
// past the end of the transfer buffer and never by a read.
struct Answer {
    unsigned call;  // counted from 1 over the run
    uint16_t status;
    uint32_t ebx, ecx;
    std::string area;
    std::string window;
};

// A call as the firmware answered it: the function, EDI and ECX as the
// caller gave them, and the status the caller finds (in parameter-area mode
// the area's status byte).
struct AnsweredCall {
    uint8_t function;
    uint32_t edi, ecx;
    uint16_t status;
    uint16_t model_status;  // what the service itself answered
};

// What get info reported: the sizes the caller finds after the call, when
// the firmware gave any (register mode: status 0; parameter-area mode: the
// service answered, or the hostile bytes overwrote a size field).
struct ReportedSizes {
    uint32_t boot_block_size = 0;
    uint32_t nvram_size = 0;
};

class HostileAnswers final : public sim::FlashService {
  public:
    // `buffer_first`, `buffer_size`: the transfer buffer's place in the
    // program's data segment, the only bytes a window answer may touch.
    HostileAnswers(const sim::ServiceProfile& profile, std::vector<Answer> answers,
                   uint32_t buffer_first, uint32_t buffer_size);

    bool port_write(sim::ServiceMemory& memory, sim::ServiceRegisters& registers) override;
    const std::vector<sim::ServiceCallRecord>& calls() const override { return model_.calls(); }
    // The open command of the parameter area reaches the model as a port write.
    sim::RomUpdatePort& model() { return model_; }

    const std::vector<AnsweredCall>& answered() const { return answered_; }
    // What the last get info before the first erase or write reported;
    // nothing when it failed or was never made.
    std::optional<ReportedSizes> sizes_before_first_change() const;
    bool erased_or_wrote() const;
    // An erase or write the service failed was answered as done: the flash
    // then holds what the caller cannot know.
    bool covered_a_failure() const;
    // The same for a read: the window then held what the flash does not.
    bool covered_a_failed_read() const;

  private:
    sim::RomUpdatePort model_;
    bool area_mode_;
    std::vector<Answer> answers_;
    uint32_t buffer_first_, buffer_end_;
    unsigned calls_ = 0;
    std::vector<AnsweredCall> answered_;
    std::vector<std::optional<ReportedSizes>> infos_;  // one per get info, with its call index
    std::vector<size_t> info_calls_;
};

}  // namespace kovrom_fuzz
