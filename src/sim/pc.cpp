/*
 * Builds the simulated machine from a Board and carries its accesses, time and firmware calls.
 * power_on checks the profile, maps RAM, screen, shadow, flash window and ports, then adds the
 * chipset, the flash service and DOS; power_off takes the maps down before the devices they point
 * at. Timed accesses go through PcCycles, while peek and poke reach the same devices without
 * moving the clock. A run is cut short by a RunStop thrown from fault or cut_power, and end_state
 * collects what the devices hold. Program data has to be mapped before descriptor limits can be
 * loaded from it.
 */
#include "sim/pc.h"

#include <cstdio>
#include <stdexcept>

#include "sim/core/run_end.h"
#include "sim/devices/bridge_rom_window.h"
#include "sim/devices/cmos.h"
#include "sim/devices/flash/flash_part.h"
#include "sim/devices/flash/make_flash_part.h"
#include "sim/devices/flash_window.h"
#include "sim/devices/keyboard_controller.h"
#include "sim/devices/ram.h"
#include "sim/devices/system_control_port.h"
#include "sim/devices/text_screen.h"
#include "sim/dos/dos.h"
#include "sim/firmware/firmware_shadow.h"
#include "sim/firmware/rom_update_port.h"
#include "sim/pc_cycles.h"

namespace sim {

namespace {

constexpr uint32_t conventional_top = 0xA0000;
// The timer interrupt's period: 65536 counts of the 1.193182 MHz PIT clock.
constexpr uint64_t timer_tick_ns = 54'925'493;
// What a call into DOS or the video BIOS costs, roughly.
constexpr uint64_t firmware_call_ns = 20'000;

// Works on a copy, so the caller's configuration can serve another power-on. The board's DOS
// values replace those of the configuration, while file faults are set only where the board asks
// for them.
DosConfig with_board(const DosConfig& config, const Board& board, const Faults& faults) {
    DosConfig c = config;
    c.oem_number = board.dos_oem_number;
    c.psp_segment = board.psp_segment;
    c.drive_letter = board.dos_drive_letter;
    faults.apply_to(c.file_faults);
    // The service path's 64 KiB block is the first one a run allocates.
    if (board.service.faults.alloc || faults.service.alloc)
        c.memory_faults.allocate_error.at_call = 1;
    return c;
}

Faults board_faults(const Board& board) {
    try {
        return parse_faults(board.faults);
    } catch (const FaultError& e) {
        // The message gains the board's name here, since parse_faults knows only the fault text.
        throw BoardError("board " + board.name + ": " + e.what());
    }
}

std::string hex(uint32_t value, int digits) {
    // digits is a minimum width, not a cut: a 32-bit value prints at most eight digits, so the
    // text with its h fits the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, static_cast<unsigned>(value));
    return text;
}

// The board's part model, or nullptr for a plain ROM; refuses a part and
// faults that do not fit together, since a fault the hardware cannot show
// would pass unseen.
const FlashModel* flash_model_of(const Board& board, const Faults& faults) {
    const FlashFaults& f = faults.flash;
    const bool flash_faults = f.erase_hang || f.erase_not_blank || f.program_hang ||
                              f.stuck_bit_address || f.fwh_status_bits || !f.locked_blocks.empty();
    auto refuse = [&](const std::string& why) {
        throw BoardError("board " + board.name + ": " + why);
    };
    if (board.flash.part.empty()) {
        if (flash_faults) refuse("flash faults need a flash part model ([flash] part or --part)");
        return nullptr;
    }
    const FlashModel* model = find_flash_model(board.flash.part);
    if (!model || model->size != board.flash_size)
        refuse("part '" + board.flash.part + "' is unknown or not of the board's flash size");
    // Summed in 64 bits so that a large layout cannot wrap round to the right size. A sum of zero
    // means the board gives no layout, and then there is nothing to compare.
    uint64_t layout = 0;
    for (const EraseRegion& r : board.flash.sectors) layout += uint64_t{r.size} * r.count;
    if (layout != 0 && layout != model->size)
        refuse(std::string("its sector layout does not cover part ") + model->name);
    // The part ends at the top of the 4 GiB space, so 256 KiB starts at FFFC0000h. A stuck-bit
    // address only needs a lower bound, because a 32-bit address cannot lie above the part.
    const uint32_t base = static_cast<uint32_t>(0x1'0000'0000ull - model->size);
    if (f.stuck_bit_address && *f.stuck_bit_address < base)
        refuse("stuck-bit address " + hex(*f.stuck_bit_address, 8) + " is not in the flash part");
    if (f.fwh_status_bits && model->command_set != CommandSet::firmware_hub)
        refuse(std::string("fwh-status needs a firmware hub, not ") + model->name);
    // One lock register per lock_step bytes: 512 KiB in steps of 64 KiB gives 8, so K runs from 0
    // to 7. A part with no lock step has 0 blocks, and any locked-block is then refused.
    const unsigned blocks = model->lock_step ? model->size / model->lock_step : 0;
    for (unsigned k : f.locked_blocks)
        if (k >= blocks)
            refuse("locked-block@" + std::to_string(k) + ": part " + model->name + " has " +
                   std::to_string(blocks) + " lock registers");
    return model;
}

}  // namespace

Pc::Pc(const Board& board, const DosConfig& dos_config) {
    power_on(board, dos_config);
}

void Pc::power_off() {
    // The maps point at the devices: they go first.
    memory_.clear();
    ports_.clear();
    // These are bare pointers and a span that own nothing; they are cleared along with the maps so
    // that none is left pointing at a device destroyed below. The screen and the shadow are kept,
    // and power_on reuses them.
    service_ = nullptr;
    program_data_memory_ = nullptr;
    program_data_base_ = 0;
    program_data_ = {};
    chipset_ = {};
    flash_model_part_ = nullptr;
    flash_window_.reset();
    kbc_.reset();
    cmos_.reset();
    dos_.reset();
    owned_.clear();
}

// May be called again on a running machine, which it first takes down. A BoardError can leave it
// part-way with devices still absent, so the object needs a successful power-on before any other
// use.
void Pc::power_on(const Board& board, const DosConfig& dos_config) {
    power_off();
    board_ = board;
    faults_ = board_faults(board_);
    // A count-down kept beside the absolute cycle in faults_: zero means no power loss, and 1
    // means that the next bus cycle is the one that fails.
    cycles_to_power_loss_ = faults_.power_loss_at_cycle;
    checkpoints_.clear();
    next_checkpoint_ = 0;
    checkpoint_handler_ = nullptr;
    clock_ = VirtualClock{};
    cpu_ = CpuState{};
    watchdog_ = Watchdog(board_.watchdog);
    trace_ = BusTrace{};
    // Assignments into the buffers of the last power-on: no fresh pages.
    flash_contents_ = board_.flash_image;
    // The vector gets its full size before a span of it goes to HostMemory below. Resizing it
    // while that device is mapped would leave the span dangling.
    conventional_ram_.assign(conventional_top, 0);
    // cost reads board_.timings, so the table is filled after board_ is assigned; a later change
    // of the timings would not reach it.
    for (unsigned kind = 0; kind < bus_kinds; ++kind)
        costs_[kind] = cost(static_cast<BusKind>(kind));
    if (flash_contents_.size() != board_.flash_size)
        throw BoardError("board " + board_.name + ": the flash contents hold " +
                         std::to_string(flash_contents_.size()) + " bytes, the part " +
                         std::to_string(board_.flash_size));
    // With a memory manager the program runs in virtual-8086 mode, and load_data_segment_limits
    // refuses the switch on this flag.
    cpu_.protected_mode = board_.memory_manager;

    // Memory: conventional RAM, the text screen, the F000 shadow, the flash.
    memory_.map(0, conventional_top - 1,
                own(std::make_unique<HostMemory>(0, std::span<uint8_t>(conventional_ram_))),
                BusKind::memory);
    if (screen_)
        screen_->set_mode3();
    else
        screen_ = std::make_unique<TextScreen>();
    memory_.map(TextScreen::base, TextScreen::base + TextScreen::memory_size - 1, *screen_,
                BusKind::video);
    // The shadow takes its own copy of the flash as it is now. Flash bytes programmed later do not
    // show in F000 until the next power-on loads it again.
    if (shadow_)
        shadow_->load(flash_contents_, board_.firmware_overrides, board_.service);
    else
        shadow_ = std::make_unique<FirmwareShadow>(flash_contents_, board_.firmware_overrides,
                                                   board_.service);
    memory_.map(FirmwareShadow::base, FirmwareShadow::base + FirmwareShadow::size - 1, *shadow_,
                BusKind::memory);
    // A plain ROM stands in the window unless the board names a part model, which then replaces it
    // before the window is made.
    std::unique_ptr<FlashPart> part = std::make_unique<PlainRom>(flash_contents_);
    const FlashModel* model = flash_model_of(board_, faults_);
    if (model) {
        auto modelled =
            make_flash_part(*model, flash_contents_, clock_, board_.flash, faults_.flash);
        // Kept as an observer before ownership moves on to the window. Moving the unique_ptr does
        // not move the part, so the pointer stays good until the window drops it.
        flash_model_part_ = modelled.get();
        part = std::move(modelled);
    }
    flash_window_ = std::make_unique<FlashWindow>(board_.flash_size, std::move(part));
    // The window starts with the ISA cost; set_rom_gate maps it again when a gate says which bus
    // the ROM is on.
    memory_.map(FlashWindow::first, 0xFFFFFFFF, *flash_window_, BusKind::rom_isa);

    // Legacy I/O: keyboard controller, port 61h, CMOS, the delay ports.
    kbc_ = std::make_unique<KeyboardController>(clock_, board_.kbc_busy_ns, board_.a20_open,
                                                faults_.kbc_stuck);
    ports_.map(KeyboardController::data_port, 1, *kbc_, BusKind::io);
    ports_.map(KeyboardController::status_port, 1, *kbc_, BusKind::io);
    ports_.map(SystemControlPort::port, 1,
               own(std::make_unique<SystemControlPort>(clock_, faults_.refresh_stuck)),
               BusKind::io);
    cmos_ = std::make_unique<Cmos>(board_.cmos);
    ports_.map(Cmos::index_port, 2, *cmos_, BusKind::io);
    ports_.map(0x80, 1, own(std::make_unique<PortSink>()), BusKind::io);
    ports_.map(0xE0, 1, own(std::make_unique<PortSink>()), BusKind::io);
    // PCI bus 0 and the south bridge, which takes over the ROM window's gate.
    chipset_ = install_chipset(*this, board_.chipset);
    // The firmware's flash service, raised through its port.
    if (board_.service.mode != ServiceMode::none) {
        ServiceProfile profile = board_.service;
        // Faults come from two places, the service profile itself and the board's fault list, and
        // the service has to see both. The merge is made in a copy, so board_ keeps what it was
        // given.
        add_service_faults(profile.faults, faults_.service);
        const std::optional<uint32_t> stuck = profile.faults.stuck_bit_address;
        if (stuck && *stuck < 0x1'0000'0000ull - board_.flash_size)
            throw BoardError("board " + board_.name + ": service-stuck-bit address " +
                             hex(*stuck, 8) + " is not in the flash part");
        RomUpdatePort& service = own(std::make_unique<RomUpdatePort>(profile));
        // The service is reached in two ways: service_port_write asks it with the full registers,
        // and a plain port write finds it through the port map below.
        set_flash_service(&service);
        ports_.map(board_.service.port, 2, service, BusKind::io, false);
    }

    dos_ = std::make_unique<Dos>(with_board(dos_config, board_, faults_));
    // The callbacks hold this machine's address and look up screen_ and the memory map at each
    // call, so the Pc must stay where it is while dos_ exists.
    dos_->set_teletype([this](uint8_t c) { screen_->teletype(c); });
    dos_->attach_memory([this](uint32_t physical) { return peek(physical); },
                        [this](uint32_t physical, uint8_t value) { poke(physical, value); });
    // The program segment prefix stands in memory in front of the program.
    const uint32_t psp = uint32_t{board_.psp_segment} * 16;
    // poke goes through the memory map, so the RAM must be mapped by now. The copy costs no
    // simulated time. With segment 1000h the 256 bytes land at 10000h to 100FFh.
    for (unsigned i = 0; i < 0x100; ++i) poke(psp + i, dos_->psp_byte(static_cast<uint8_t>(i)));
}

Pc::~Pc() = default;

// ---- Time ------------------------------------------------------------------

uint32_t Pc::cost(BusKind kind) const {
    const BusTimings& t = board_.timings;
    switch (kind) {
        case BusKind::io:
            return t.io_ns;
        case BusKind::pci_config:
            return t.pci_config_ns;
        case BusKind::memory:
            return t.memory_ns;
        case BusKind::video:
            return t.video_ns;
        case BusKind::rom_isa:
            return t.rom_isa_ns;
        case BusKind::rom_lpc:
            return t.rom_lpc_ns;
    }
    // Reached only by a value outside the named kinds, which is charged as an I/O cycle.
    return t.io_ns;
}

// Power fails before the cycle takes effect: the flash keeps what the part
// held, and an operation in progress leaves its bytes undefined.
void Pc::lose_power() {
    cut_power("power lost");
}

// The cycles must be in ascending order, since approach_checkpoint walks the list once from the
// front. The handler is called shortly before each checkpoint with its cycle, and returning true
// makes the power fail there.
void Pc::set_checkpoints(std::vector<uint64_t> cycles, CheckpointHandler handler) {
    checkpoints_ = std::move(cycles);
    checkpoint_handler_ = std::move(handler);
    next_checkpoint_ = 0;
    watchdog_.set_look(1, [this] { approach_checkpoint(); });
    approach_checkpoint();
}

// Every step is at most one bus cycle, so a look that many steps less one
// ahead comes before the checkpoint's cycle. Once it is near, the handler
// decides; power that fails at it counts down on the power-loss fault's own
// count-down.
void Pc::approach_checkpoint() {
    for (;;) {
        const uint64_t now = bus_cycles();
        // Checkpoints at or before the present cycle are dropped without asking the handler, as
        // power can no longer fail at them.
        while (next_checkpoint_ < checkpoints_.size() && checkpoints_[next_checkpoint_] <= now)
            ++next_checkpoint_;
        if (next_checkpoint_ == checkpoints_.size()) {
            watchdog_.next_look_after(0);
            return;
        }
        const uint64_t cycle = checkpoints_[next_checkpoint_];
        // A power loss set for this cycle or an earlier one ends the run first, so neither this
        // checkpoint nor a later one needs a look.
        const bool fault_first =
            faults_.power_loss_at_cycle != 0 && faults_.power_loss_at_cycle <= cycle;
        if (fault_first) {
            watchdog_.next_look_after(0);
            return;
        }
        if (cycle - now > checkpoint_lead) {
            // At cycle 1000 with a checkpoint at 5000, if 4000 is more than checkpoint_lead, the
            // next look comes after 3999 steps, at cycle 4999 at the latest.
            watchdog_.next_look_after(cycle - now - 1);
            return;
        }
        // Stepped past before the handler runs, so a refused checkpoint is not offered again and
        // the loop goes on to the next, which may be near as well.
        ++next_checkpoint_;
        if (checkpoint_handler_(cycle)) {
            // The count-down is relative and the fault's cycle absolute: at cycle 4990 with a
            // checkpoint at 5000 they become 10 and 5000. Setting both keeps the fault_first test
            // above in step with the count-down.
            cycles_to_power_loss_ = cycle - now;
            faults_.power_loss_at_cycle = cycle;
            watchdog_.next_look_after(0);
            return;
        }
    }
}

void Pc::cut_power(const std::string& why) {
    // The part is told before the throw, so that the flash already shows the effect of the cut
    // when end_state or the next power-on looks at it. A plain ROM has nothing in progress.
    if (flash_model_part_) flash_model_part_->power_lost();
    trace_.note(clock_.now_ns(), "power lost");
    throw RunStop{RunEnd::power_loss, why + " at bus cycle " + std::to_string(bus_cycles())};
}

void Pc::spend(uint64_t ns) {
    advance(ns);
}

// Does not return: the throw unwinds to whoever runs the program. The checks in halt and
// load_data_segment_limits rely on this and carry on without an else.
void Pc::fault(const std::string& message) {
    trace_.note(clock_.now_ns(), ("fault: " + message).c_str());
    throw RunStop{RunEnd::fault, message};
}

// ---- I/O ---------------------------------------------------------------------

uint32_t Pc::io_read(uint16_t port, unsigned width) {
    return PcCycles::io_read(*this, port, width);
}

void Pc::io_write(uint16_t port, uint32_t value, unsigned width) {
    PcCycles::io_write(*this, port, value, width);
}

uint32_t Pc::split_io_read(uint16_t port, unsigned width) {
    uint32_t value = 0;
    // The lowest port gives the lowest byte: 34h from the first port and 12h from the next make
    // 1234h. The cast lets the port number wrap from FFFFh to 0.
    for (unsigned i = 0; i < width; ++i)
        value |= io_read(static_cast<uint16_t>(port + i), 1) << (8 * i);
    return value;
}

void Pc::split_io_write(uint16_t port, uint32_t value, unsigned width) {
    // Low byte first. For an index and data pair such as the CMOS ports this order matters, since
    // the index has to be set before the data byte arrives.
    for (unsigned i = 0; i < width; ++i)
        io_write(static_cast<uint16_t>(port + i), (value >> (8 * i)) & 0xFF, 1);
}

// ---- Memory ------------------------------------------------------------------

bool Pc::a20_open() const {
    return kbc_->a20_open();
}

bool Pc::nmi_masked() const {
    return cmos_->nmi_masked();
}

void Pc::data_limit_fault(uint32_t offset, uint32_t limit, const char* segment, bool write) {
    fault(std::string(write ? "write" : "read") + " at offset " + hex(offset, 8) +
          " through a zero segment beyond the " + segment + " limit " + hex(limit, 4) +
          ": the processor raises a general protection fault (were the data segment limits "
          "loaded?)");
}

uint8_t Pc::flat_read8(uint32_t offset) {
    return PcCycles::flat_read8(*this, offset);
}

void Pc::flat_write8(uint32_t offset, uint8_t value) {
    PcCycles::flat_write8(*this, offset, value);
}

uint8_t Pc::far_read8(uint16_t segment, uint16_t offset) {
    return PcCycles::far_read8(*this, segment, offset);
}

void Pc::far_write8(uint16_t segment, uint16_t offset, uint8_t value) {
    PcCycles::far_write8(*this, segment, offset, value);
}

// Takes no bus cycle and no time, but the device's own mem_read still answers, so a byte of the
// flash window is what the window would show at this moment. Unmapped addresses read FFh.
uint8_t Pc::peek(uint32_t physical) {
    const MemoryMap::Region* region = memory_.find(physical);
    return region ? region->device->mem_read(physical) : 0xFF;
}

// The device's mem_write decides what sticks: in segment F000 only the parameter area changes. A
// write to an unmapped address is dropped.
void Pc::poke(uint32_t physical, uint8_t value) {
    const MemoryMap::Region* region = memory_.find(physical);
    if (region) region->device->mem_write(physical, value);
}

// ---- Flash ROM -------------------------------------------------------------

void Pc::set_flash_part(std::unique_ptr<FlashPart> part) {
    // A part set from outside is not tracked as a model, so finish_flash_operations and cut_power
    // pass it by and end_state names it ROM. The pointer is cleared first because set_part may
    // destroy the part it refers to.
    flash_model_part_ = nullptr;
    flash_window_->set_part(std::move(part));
}

void Pc::finish_flash_operations() {
    if (flash_model_part_) flash_model_part_->run_to_completion();
}

void Pc::rom_gate_changed() {
    flash_window_->forget_decode();
}

void Pc::set_rom_gate(RomGate* gate) {
    flash_window_->set_gate(gate);
    // The bus kind belongs to the mapping, so a new gate means taking the window out and mapping
    // it again with that gate's cost. Without a gate the window returns to ISA timing.
    memory_.unmap(*flash_window_);
    memory_.map(FlashWindow::first, 0xFFFFFFFF, *flash_window_,
                gate ? gate->rom_bus() : BusKind::rom_isa);
}

// ---- Processor ---------------------------------------------------------------

std::optional<FarPointer> Pc::keyboard_interrupts() {
    // With interrupts disabled DOS is not asked for its handlers, so a key pressed meanwhile waits
    // until they are enabled. Key times are counted in bus cycles.
    if (!cpu_.interrupts_enabled || !dos_->key_pressed_by(bus_cycles())) return std::nullopt;
    return dos_->keyboard_interrupts(bus_cycles());
}

void Pc::halt() {
    // Whatever the keyboard controller is about to do (a reset) happens first.
    if (kbc_->busy()) {
        // The comparison guards the unsigned subtraction, which would wrap to a huge wait if the
        // ready time had already passed.
        if (kbc_->ready_at_ns() > clock_.now_ns()) advance(kbc_->ready_at_ns() - clock_.now_ns());
        kbc_->settle();
    }
    if (!cpu_.interrupts_enabled)
        fault("halted with interrupts disabled: nothing can wake the processor");
    const uint64_t now = clock_.now_ns();
    // Waits for the next multiple of the tick period. At 60,000,000 ns one tick has passed, so the
    // target is 109,850,986 and the wait 49,850,986 ns. Exactly on a tick it waits a whole period,
    // never zero.
    advance((now / timer_tick_ns + 1) * timer_tick_ns - now);
}

// Plays the short switch to protected mode that loads DS and ES with larger limits, and stops the
// run with a fault wherever a real processor would fail or be at the mercy of an interrupt. pseudo
// is the six-byte LGDT operand, a limit word followed by the base. Only when every check has
// passed are the new limits stored.
void Pc::load_data_segment_limits(std::span<const uint8_t, 6> pseudo, uint16_t selector) {
    if (cpu_.protected_mode)
        fault(
            "protected-mode switch in virtual-8086 mode: the memory manager's monitor "
            "refuses it with a general protection fault");
    if (cpu_.interrupts_enabled)
        fault(
            "protected-mode switch with interrupts enabled: an interrupt would arrive with "
            "no interrupt table for protected mode");
    if (!nmi_masked())
        fault(
            "protected-mode switch with NMI unmasked: a non-maskable interrupt would arrive "
            "with no interrupt table for protected mode");

    const uint32_t table_limit = pseudo[0] | (pseudo[1] << 8);
    // The 16-bit operand form of LGDT takes 24 bits of base.
    const uint32_t base = pseudo[2] | (pseudo[3] << 8) | (uint32_t{pseudo[4]} << 16);
    const uint32_t data_end = program_data_base_ + static_cast<uint32_t>(program_data_.size());
    // The limit is the offset of the table's last byte, not its size: three descriptors have limit
    // 23, and base + 23 must still lie inside the mapped data.
    if (program_data_.empty() || base < program_data_base_ || base + table_limit >= data_end)
        fault("descriptor table at " + hex(base, 6) + " (limit " + hex(table_limit, 4) +
              ") is not in the program's data");
    if (selector & 0x04) fault("selector " + hex(selector, 4) + " names the local table");
    // Clearing the low three bits leaves the byte offset of the descriptor: selector 0010h gives
    // 16, which needs a table limit of at least 23.
    const uint32_t index = selector & ~7u;
    if (index == 0) fault("null selector loaded for flat data access");
    if (index + 7 > table_limit)
        fault("selector " + hex(selector, 4) + " lies beyond the table limit " +
              hex(table_limit, 4));

    uint8_t d[8];
    // Read with bus cycles rather than peek, since the processor fetches the descriptor over the
    // bus when a selector is loaded.
    for (unsigned i = 0; i < 8; ++i) d[i] = memory_cycle_read(base + index + i);
    // Access byte 92h is a present, writable data segment of level 0 and passes with selector
    // 0010h. 98h is code that may only be executed, so it cannot go into DS or ES.
    const uint8_t access = d[5];
    const bool present = access & 0x80;
    const bool code_or_data = access & 0x10;
    const bool code = access & 0x08;
    const bool readable_code = code && (access & 0x02);
    const unsigned dpl = (access >> 5) & 3;
    if (!present || !code_or_data || (code && !readable_code) || dpl < (selector & 3u))
        fault("descriptor " + hex(selector, 4) + " (access byte " + hex(access, 2) +
              ") cannot be loaded into DS and ES");

    // The 20-bit limit is split over bytes 0 and 1 and the low half of byte 6. FFh, FFh and 8Fh
    // give FFFFFh, and the granularity bit stretches that to FFFFFFFFh.
    uint32_t limit = d[0] | (d[1] << 8) | (uint32_t{d[6] & 0x0Fu} << 16);
    if (d[6] & 0x80) limit = (limit << 12) | 0xFFF;  // 4 KiB granularity
    cpu_.ds_limit = limit;
    cpu_.es_limit = limit;
    trace_.note(clock_.now_ns(), ("DS and ES limits " + hex(limit, 8)).c_str());
}

// Puts the host's own bytes at their place in the program's segment, so simulated accesses and the
// program see the same data. The bytes are not copied here: they must outlive the mapping, which
// lasts until the next call or power_off.
void Pc::map_program_data(uint16_t offset, std::span<uint8_t> bytes) {
    const uint32_t base = uint32_t{board_.psp_segment} * 16 + offset;
    if (offset + bytes.size() > 0x10000 || base + bytes.size() > conventional_top)
        throw std::logic_error("program data does not fit its segment in conventional memory");
    // Called again with the same bytes at the same place, it keeps the mapping and makes no new
    // device.
    if (program_data_.data() == bytes.data() && program_data_.size() == bytes.size() &&
        program_data_base_ == base)
        return;
    if (program_data_memory_) memory_.unmap(*program_data_memory_);
    program_data_memory_ = &own(std::make_unique<HostMemory>(base, bytes));
    memory_.map(base, base + static_cast<uint32_t>(bytes.size()) - 1, *program_data_memory_,
                BusKind::memory);
    program_data_base_ = base;
    program_data_ = bytes;
}

// ---- Firmware calls ------------------------------------------------------------

void Pc::bios_set_video_mode(uint8_t mode) {
    advance(firmware_call_ns);
    if (mode != 0x03) fault("video mode " + hex(mode, 2) + " is not modelled (only mode 03h)");
    screen_->set_mode3();
}

void Pc::bios_get_cursor(uint8_t& row, uint8_t& column) {
    advance(firmware_call_ns);
    row = screen_->cursor_row();
    column = screen_->cursor_column();
}

void Pc::bios_set_cursor(uint8_t row, uint8_t column) {
    advance(firmware_call_ns);
    screen_->set_cursor(row, column);
}

namespace {

// The firmware's view of this machine while it serves a call.
class PcServiceMemory final : public ServiceMemory {
  public:
    explicit PcServiceMemory(Pc& pc) : pc_(pc) {}
    uint8_t peek(uint32_t physical) override { return pc_.peek(physical); }
    void poke(uint32_t physical, uint8_t value) override { pc_.poke(physical, value); }
    uint16_t program_segment() const override { return pc_.program_segment(); }
    // Hands out the contents directly, whereas peek at a flash address would go through the window
    // and the part in it.
    std::span<uint8_t> flash() override { return pc_.flash_contents(); }

  private:
    Pc& pc_;
};

}  // namespace

// Offers a 16-bit port write to the firmware service first and makes it an ordinary port write
// when there is no service or it does not claim it.
void Pc::service_port_write(ServiceRegisters& registers) {
    const auto port = static_cast<uint16_t>(registers.edx);
    // Taken before the service runs, because it leaves its results in the same registers and the
    // trace must show the word that was written.
    const uint32_t value = registers.eax & 0xFFFF;
    const uint64_t at = clock_.now_ns();
    // Power that fails at this cycle fails before the service can act on it.
    if (service_ && cycles_to_power_loss_ == 1) charge(BusKind::io);
    PcServiceMemory memory(*this);
    if (service_ && service_->port_write(memory, registers)) {
        // A claimed write is still a bus cycle: it costs its time, shows in
        // the trace and counts against the watchdog.
        trace_.record(at, CycleSpace::io, true, port, value, 2);
        charge(BusKind::io);
        return;
    }
    // Only unclaimed writes get here, so the cycle is not charged or recorded a second time.
    io_write(port, value, 2);
}

// Gathers the report without spending bus cycles, so it can be taken after a RunStop. It needs a
// machine whose power-on completed, since it asks the devices directly.
MachineState Pc::end_state() const {
    MachineState s;
    s.simulated_us = clock_.now_ns() / 1000;
    s.cmos = cmos_->bytes();
    s.interrupts_enabled = cpu_.interrupts_enabled;
    s.nmi_masked = cmos_->nmi_masked();
    s.a20 = kbc_->a20_open();
    s.reset_requested = kbc_->reset_requested();
    s.flat_limits = cpu_.flat_limits();
    s.files_open = dos_->files_open();
    s.rom_writes_enabled = rom_writes_enabled(chipset_.rom_gate, board_.flash_size);
    s.bus_cycles = bus_cycles();
    s.flash_base = flash_window_->base();
    s.flash_part_name = flash_model_part_ ? flash_model_part_->model().name : "ROM";
    // With a plain ROM the counters and the unit list keep their defaults, as there is no model to
    // ask.
    if (flash_model_part_) {
        s.flash_id_mode_left = flash_model_part_->in_id_mode();
        s.erase_operations = flash_model_part_->erase_operations();
        s.program_operations = flash_model_part_->program_operations();
        for (const UnitCount& unit : flash_model_part_->units())
            s.units.emplace_back(unit.erased, unit.programmed);
    }
    if (service_) s.service_calls = service_->calls();
    const uint32_t program_first = uint32_t{board_.psp_segment} * 16;
    // The range includes its start but not its end: segment 1000h with a memory top of A000h
    // covers 10000h to 9FFFFh. A vector still pointing in there would call into memory the program
    // gives up when it ends.
    const uint32_t program_end = uint32_t{dos_->memory_top()} * 16;
    for (unsigned n = 0; n < 256; ++n) {
        const FarPointer handler = dos_->vector(static_cast<uint8_t>(n));
        if (handler.linear() >= program_first && handler.linear() < program_end)
            s.vectors_into_program.push_back(static_cast<uint8_t>(n));
    }
    return s;
}

}  // namespace sim
