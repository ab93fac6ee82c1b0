/*
 * Lets the service model handle a call first, then writes the scripted answers over the registers,
 * the parameter area and the transfer buffer, and logs what the caller will find beside what the
 * model answered. The queries at the end work from that log, so they can tell a forged success
 * from a true one. infos_ and info_calls_ grow together: entry k of one belongs to entry k of the
 * other.
 */
#include "service_answers.h"

#include "sim/firmware/firmware_shadow.h"

namespace kovrom_fuzz {
namespace {

constexpr uint8_t fn_get_info = 0;
constexpr uint8_t fn_erase = 1;
constexpr uint8_t fn_write = 2;
constexpr uint8_t fn_read = 3;
// The area is one byte, the function on entry and the status afterwards, then three dwords: 1 + 3
// * 4 gives its 13 bytes.
constexpr uint32_t area_esi = 1, area_edi = 5, area_ecx = 9;

uint32_t dword_at(sim::ServiceMemory& memory, uint32_t physical) {
    uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i) value |= uint32_t{memory.peek(physical + i)} << (8 * i);
    return value;
}

}  // namespace

HostileAnswers::HostileAnswers(const sim::ServiceProfile& profile, std::vector<Answer> answers,
                               uint32_t buffer_first, uint32_t buffer_size)
    : model_(profile),
      area_mode_(profile.mode == sim::ServiceMode::parameter_area),
      answers_(std::move(answers)),
      buffer_first_(buffer_first),
      buffer_end_(buffer_first + buffer_size) {}

bool HostileAnswers::port_write(sim::ServiceMemory& memory, sim::ServiceRegisters& registers) {
    // The request is read before the model runs, because the answer goes into the same registers
    // and area bytes: after the call, byte 0 no longer names the function.
    const uint32_t area = sim::FirmwareShadow::base + (registers.ebx & 0xFFFF);
    const uint32_t window = registers.esi & 0xFFFF;
    const uint8_t function =
        area_mode_ ? memory.peek(area) : static_cast<uint8_t>(registers.eax >> 8);
    const uint32_t edi = area_mode_ ? dword_at(memory, area + area_edi) : registers.edi;
    const uint32_t ecx = area_mode_ ? dword_at(memory, area + area_ecx) : registers.ecx;
    // A write the model does not claim leaves the count alone, so an Answer's call number counts
    // claimed calls only.
    if (!model_.port_write(memory, registers)) return false;
    ++calls_;
    const uint16_t model_status = model_.calls().back().status;
    const bool model_answered = model_status == 0;
    bool sizes_overwritten = false;
    for (const Answer& answer : answers_) {
        if (answer.call != calls_) continue;
        registers.eax = (registers.eax & 0xFFFF0000u) | answer.status;
        registers.ebx = answer.ebx;
        registers.ecx = answer.ecx;
        for (size_t i = 0; i < answer.area.size() && i < sim::parameter_area_size; ++i)
            memory.poke(area + static_cast<uint32_t>(i), static_cast<uint8_t>(answer.area[i]));
        // One area byte changes only the status; from the second byte on, a size field is touched.
        sizes_overwritten = sizes_overwritten || answer.area.size() > area_esi;
        // What a read leaves is the flash's bytes as the firmware read them:
        // a lie there is a different fault (the stale read) and no answer.
        const uint32_t data = uint32_t{memory.program_segment()} << 4;
        for (size_t i = 0; i < answer.window.size() && function != fn_read; ++i) {
            const uint32_t at = window + static_cast<uint32_t>(i);
            if (at < buffer_first_ || at >= buffer_end_) break;
            memory.poke(data + at, static_cast<uint8_t>(answer.window[i]));
        }
    }
    const uint16_t status =
        area_mode_ ? memory.peek(area) : static_cast<uint16_t>(registers.eax & 0xFFFF);
    answered_.push_back({function, edi, ecx, status, model_status});
    if (function == fn_get_info) {
        std::optional<ReportedSizes> sizes;
        if (area_mode_ && (model_answered || sizes_overwritten))
            sizes =
                ReportedSizes{dword_at(memory, area + area_esi), dword_at(memory, area + area_edi)};
        else if (!area_mode_ && status == 0)
            sizes = ReportedSizes{registers.ebx, registers.ecx};
        // A get info that gave no sizes is kept too, as an empty entry, so that it hides what an
        // earlier one reported.
        infos_.push_back(sizes);
        info_calls_.push_back(answered_.size() - 1);
    }
    return true;
}

bool HostileAnswers::erased_or_wrote() const {
    for (const AnsweredCall& call : answered_)
        if (call.function == fn_erase || call.function == fn_write) return true;
    return false;
}

bool HostileAnswers::covered_a_failure() const {
    for (const AnsweredCall& call : answered_)
        if ((call.function == fn_erase || call.function == fn_write) && call.status == 0 &&
            call.model_status != 0)
            return true;
    return false;
}

bool HostileAnswers::covered_a_failed_read() const {
    for (const AnsweredCall& call : answered_)
        if (call.function == fn_read && call.status == 0 && call.model_status != 0) return true;
    return false;
}

std::optional<ReportedSizes> HostileAnswers::sizes_before_first_change() const {
    // Calls info, info, erase, info give info_calls_ {0, 1, 3} and first_change 2, so infos_[1] is
    // returned. With no erase or write the limit is the size of the log and the last get info
    // counts.
    size_t first_change = answered_.size();
    for (size_t i = 0; i < answered_.size(); ++i)
        if (answered_[i].function == fn_erase || answered_[i].function == fn_write) {
            first_change = i;
            break;
        }
    std::optional<ReportedSizes> sizes;
    for (size_t k = 0; k < infos_.size(); ++k)
        if (info_calls_[k] < first_change) sizes = infos_[k];
    return sizes;
}

}  // namespace kovrom_fuzz
