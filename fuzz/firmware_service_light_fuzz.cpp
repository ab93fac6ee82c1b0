// The service path's jobs on the light machine: the same inputs, firmware
// settings, faults and hostile answers as firmware_service_fuzz, served by
// the simulator's own service model over the light machine's memory and a
// flash array of the harness, and the same oracles (service_oracle.h). No
// simulated PC, drive folder or report: a run costs what the core costs.
// The flash is the whole-PC board's 256 KiB, the smallest ROM size the
// update's size check takes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flash_checks.h"
#include "kovrom/run/messages.h"
#include "kovrom/run/run_state.h"
#include "light/light_machine.h"
#include "service_answers.h"
#include "service_case.h"
#include "service_oracle.h"
#include "sim/firmware/firmware_shadow.h"
#include "simlink/end_message.h"

namespace {

using kovrom::Message;
using namespace kovrom_fuzz;

constexpr uint32_t flash_size = 0x40000;
// Enough for the probe's longest search and six whole attempts; an input
// that spends more (a probe that starts over and over) is cut.
constexpr uint64_t step_budget = 400'000;

// The firmware's view of the light machine: its memory as the program sees
// it (F000h write-protected but for the parameter area) and the flash.
class LightMemory final : public sim::ServiceMemory {
  public:
    explicit LightMemory(std::vector<uint8_t>& flash) : flash_(flash) {}
    uint8_t peek(uint32_t physical) override { return light::read8(physical); }
    void poke(uint32_t physical, uint8_t value) override { light::write8(physical, value); }
    // The transfer window lies in the core's run state, which the light
    // machine keeps in the core's own object: that part is moved there at
    // once, the rest through the machine's memory.
    void peek_block(uint32_t physical, std::span<uint8_t> to) override {
        const Split split = split_at_run_state(physical, static_cast<uint32_t>(to.size()));
        light::copy_out(physical, to.data(), split.first - physical);
        if (split.last > split.first)
            std::memcpy(to.data() + (split.first - physical), run_bytes() + split.offset,
                        split.last - split.first);
        light::copy_out(split.last, to.data() + (split.last - physical), split.end - split.last);
    }
    void poke_block(uint32_t physical, std::span<const uint8_t> from) override {
        const Split split = split_at_run_state(physical, static_cast<uint32_t>(from.size()));
        light::copy_in(physical, from.data(), split.first - physical);
        if (split.last > split.first)
            std::memcpy(run_bytes() + split.offset, from.data() + (split.first - physical),
                        split.last - split.first);
        light::copy_in(split.last, from.data() + (split.last - physical), split.end - split.last);
    }
    uint16_t program_segment() const override { return light::program_segment; }
    std::span<uint8_t> flash() override { return flash_; }

  private:
    // [physical, end) cut at the run state's bounds: [first, last) lies in
    // it, at `offset` of the core's object.
    struct Split {
        uint32_t first, last, end, offset;
    };
    static Split split_at_run_state(uint32_t physical, uint32_t count) {
        const uint32_t base = light::linear(light::program_segment, light::run_state_offset);
        const uint32_t end = physical + count;
        const uint32_t first = std::clamp(base, physical, end);
        const uint32_t last =
            std::clamp(base + static_cast<uint32_t>(sizeof(kovrom::RunState)), first, end);
        return {first, last, end, first - base};
    }
    static uint8_t* run_bytes() { return reinterpret_cast<uint8_t*>(&kovrom::run); }

    std::vector<uint8_t>& flash_;
};

struct Firmware {
    HostileAnswers* answers;
    LightMemory* memory;
    uint16_t port;
};

bool service_port(const Firmware& firmware, uint16_t port) {
    return port == firmware.port || port == firmware.port + 1u;
}

uint32_t read_port(void* context, uint16_t port, unsigned width) {
    const auto& firmware = *static_cast<Firmware*>(context);
    if (service_port(firmware, port)) return firmware.answers->model().io_read(port, width);
    return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

void write_port(void* context, uint16_t port, uint32_t value, unsigned width) {
    const auto& firmware = *static_cast<Firmware*>(context);
    if (service_port(firmware, port)) firmware.answers->model().io_write(port, value, width);
}

// The port write with the register image in place: the firmware claims it,
// or it is the plain word write to the port.
void raise_service(void* context, kovrom::machine::ServiceRegisters& r) {
    auto& firmware = *static_cast<Firmware*>(context);
    sim::ServiceRegisters registers{r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi};
    if (!firmware.answers->port_write(*firmware.memory, registers)) {
        write_port(context, static_cast<uint16_t>(r.edx), r.eax & 0xFFFF, 2);
        return;
    }
    r = {registers.eax, registers.ebx, registers.ecx, registers.edx, registers.esi, registers.edi};
}

uint32_t transfer_buffer_offset() {
    const auto* state = reinterpret_cast<const uint8_t*>(&kovrom::run);
    return light::run_state_offset +
           static_cast<uint32_t>(kovrom::run.transfer.transfer_buffer - state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const ServiceCase input = decode_service_case(provider);
    if (std::getenv("KOVROM_FUZZ_VERBOSE")) describe_service_case(input);

    // Kept from input to input, so that no run allocates its flash afresh.
    static std::vector<uint8_t> flash, before;
    static PlacedRecord placed;
    if (before.empty()) board_flash(ServiceCase{}, flash_size, before);
    board_flash_in_place(input, before, placed);
    // A copy, not a move: the sanitizer's move goes byte by byte.
    flash.resize(before.size());
    std::memcpy(flash.data(), before.data(), before.size());
    light::Config config;
    config.tail = input.line->tail;
    config.keys = input.keys;
    config.step_budget = step_budget;
    light::reset(config);
    // F000h: the shadow the firmware made of the flash's top, its own bytes
    // and the service's signatures.
    const sim::FirmwareShadow shadow(flash, input.firmware_overrides, input.service);
    std::memcpy(light::shadow(), shadow.bytes().data(), sim::FirmwareShadow::size);
    if (const auto first = shadow.writable_first())
        light::set_shadow_writable(*first, *first + uint32_t{sim::parameter_area_size});
    const std::map<std::string, std::string>& files = service_drive_files(flash_size);
    if (input.line->image) {
        const std::string& file = files.at(input.line->image);
        light::put_file(input.line->image, reinterpret_cast<const uint8_t*>(file.data()),
                        file.size());
    }

    HostileAnswers answers(input.service, input.answers, transfer_buffer_offset(),
                           kovrom::transfer_buffer_size);
    LightMemory memory(flash);
    Firmware firmware{&answers, &memory, input.service.port};
    light::set_ports({read_port, write_port, &firmware});
    light::set_service(raise_service, &firmware);
    const uint8_t firmware_class = light::read8(light::shadow_base + 0xF409);
    const uint8_t rom_size_code = light::read8(light::shadow_base + 0xF479);
    const light::Outcome outcome = light::run_utility();

    ServiceRun run;
    run.input = &input;
    run.firmware_class = firmware_class;
    run.before = &before;
    run.after = &flash;
    run.firmware = &answers;
    switch (outcome.end) {
        case light::End::exit: {
            const std::optional<Message> printed = simlink::message_ending(light::console());
            run.printed = printed.has_value();
            if (printed) run.message = *printed;
            run.quiet = !printed;
            require(light::files_open() == 0, "a DOS handle is left open at the end");
            require(light::vector(0x1B) == light::dos_ctrl_break_vector &&
                        light::vector(0x23) == light::dos_ctrl_c_vector,
                    "INT 1Bh or INT 23h is not DOS's own at the end");
            break;
        }
        case light::End::no_key:
            break;
        case light::End::budget:
            run.cut = true;
            break;
        default:
            fail(
                std::string("the run ended by a ") +
                (outcome.end == light::End::fault ? "fault of the machine: " : "halt or return: ") +
                outcome.reason);
    }
    set_failure_note(run.printed ? "the run ended with message " +
                                       std::to_string(static_cast<unsigned>(run.message))
                                 : std::string());
    if (std::getenv("KOVROM_FUZZ_VERBOSE"))
        std::fprintf(stderr, "end %d, message %u%s, %zu service calls\n",
                     static_cast<int>(outcome.end), static_cast<unsigned>(run.message),
                     run.printed ? "" : " (not printed)", answers.answered().size());
    check_service_run(run);

    const std::vector<uint8_t>* saved = light::file("SAVED.ROM");
    if (input.line->job == ServiceJob::save && run.printed &&
        run.message == Message::rom_saving_successful && !answers.covered_a_failed_read()) {
        const std::string bytes = saved ? std::string(saved->begin(), saved->end()) : "";
        check_saved_file(saved ? &bytes : nullptr, flash, rom_size_code);
    } else if (input.line->job != ServiceJob::save) {
        require(saved == nullptr, "a file was made in a run that saved nothing");
    }
    if (input.line->image) {
        const std::vector<uint8_t>* file = light::file(input.line->image);
        const std::string& bytes = files.at(input.line->image);
        require(file && file->size() == bytes.size() &&
                    std::memcmp(file->data(), bytes.data(), bytes.size()) == 0,
                "the image file changed");
    }
    return 0;
}
