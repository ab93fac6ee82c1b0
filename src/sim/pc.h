// The assembled simulated PC: processor state, port space, physical memory,
// the devices of a board, the firmware shadow, the flash ROM and DOS.
//
// Program-visible accesses (the io_*, flat_*, far_* calls) are bus cycles:
// each costs virtual time by its bus kind, is recorded in the bus trace and
// counts against the watchdog. A cycle the hardware would not survive stops
// the run with RunStop{fault}.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/board_pci_install.h"
#include "sim/core/bus_device.h"
#include "sim/core/bus_trace.h"
#include "sim/core/cpu_state.h"
#include "sim/core/memory_map.h"
#include "sim/core/port_space.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/watchdog.h"
#include "sim/dos/interrupt_table.h"
#include "sim/faults.h"
#include "sim/firmware/flash_service.h"

namespace sim {

class Dos;
struct DosConfig;
class TextScreen;
class Cmos;
class KeyboardController;
class FlashPart;
class FlashModelPart;
struct UnitCount;
class FlashWindow;
class FirmwareShadow;
class HostMemory;

// The machine's state at the end of a run, for reports.
struct MachineState {
    uint64_t simulated_us = 0;
    std::array<uint8_t, 128> cmos{};
    bool interrupts_enabled = false;
    bool nmi_masked = false;
    bool a20 = false;
    bool reset_requested = false;  // a reset pulse command reached port 64h
    bool flat_limits = false;
    unsigned files_open = 0;
    // Every byte of the flash decoded by the south bridge and writable through it.
    bool rom_writes_enabled = false;
    uint64_t bus_cycles = 0;  // since power-on
    // The flash part: its model name ("ROM" for a plain ROM), whether it was
    // left in ID or status mode, its operations, and per 4 KiB unit from its
    // base upward how often each was erased and programmed.
    std::string flash_part_name;
    uint32_t flash_base = 0;
    bool flash_id_mode_left = false;
    unsigned erase_operations = 0;
    unsigned program_operations = 0;
    std::vector<std::pair<unsigned, unsigned>> units;  // erased, programmed
    // Every call the firmware's flash service answered.
    std::vector<ServiceCallRecord> service_calls;
    // The interrupt vectors that point into the memory DOS gave the program
    // (its PSP up to the top of conventional memory), which DOS takes back
    // when the program ends: the next such interrupt would run whatever is
    // there then.
    std::vector<uint8_t> vectors_into_program;
};

class Pc {
  public:
    // Powers the board on. The DOS configuration's OEM number and program
    // segment are taken from the board. Throws BoardError when the board's
    // flash image does not match its flash size.
    Pc(const Board& board, const DosConfig& dos_config);
    ~Pc();
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    // Powers the machine on afresh, as Pc(board, dos_config) would build it:
    // every device, mapping, count and reference of the last power-on is
    // gone. Only the host memory stays (conventional RAM, the flash
    // contents, the board's copy, the port table, the F000 shadow and the
    // text screen), refilled in place, so a harness that runs thousands of
    // inputs touches no fresh pages for each. After a throw the machine
    // must be powered on again before use.
    void power_on(const Board& board, const DosConfig& dos_config);
    // Every device of the last power-on goes (DOS closes its files), in
    // the same run that made them; only the host memory stays. Nothing but
    // power_on may follow.
    void power_off();

    const Board& board() const { return board_; }

    // ---- Parts of the machine ---------------------------------------------
    VirtualClock& clock() { return clock_; }
    CpuState& cpu() { return cpu_; }
    const CpuState& cpu() const { return cpu_; }
    PortSpace& ports() { return ports_; }
    MemoryMap& memory() { return memory_; }
    BusTrace& trace() { return trace_; }
    Watchdog& watchdog() { return watchdog_; }
    Dos& dos() { return *dos_; }
    TextScreen& screen() { return *screen_; }
    Cmos& cmos() { return *cmos_; }
    KeyboardController& keyboard_controller() { return *kbc_; }
    // The board's PCI host, south bridge model and chipset registers.
    const ChipsetDevices& chipset() const { return chipset_; }

    // Keeps a device alive as long as the machine (chipset models, ...).
    template <class Device>
    Device& own(std::unique_ptr<Device> device) {
        Device& ref = *device;
        owned_.push_back(std::shared_ptr<void>(std::move(device)));
        return ref;
    }

    // ---- Flash ROM at the top of 4 GiB ------------------------------------
    // The contents the part works on in place (written back by the runner at
    // the end); change bytes, never the size.
    std::vector<uint8_t>& flash_contents() { return flash_contents_; }
    // Replaces the part behind the window (at power-on the part built from
    // the board's part model, or a plain ROM when it names none).
    void set_flash_part(std::unique_ptr<FlashPart> part);
    // The part built from the board's part model (its datasheet row is the
    // part's model()); nullptr for a plain ROM or a part set by hand.
    FlashModelPart* flash_model_part() { return flash_model_part_; }
    // The faults of this run (the board's and the session's).
    const Faults& faults() const { return faults_; }
    // Power stays on after the program: pending flash work completes.
    void finish_flash_operations();
    // The south bridge's decode and write enable; nullptr = decode it all and
    // let no write reach the part.
    void set_rom_gate(RomGate* gate);
    // A register the gate's answers depend on was written: the window asks
    // the gate again from the next cycle on.
    void rom_gate_changed();
    // The firmware's flash service; nullptr = none (port writes go to ports).
    void set_flash_service(FlashService* service) { service_ = service; }
    const FlashService* flash_service() const { return service_; }

    // ---- Program-visible cycles -------------------------------------------
    uint32_t io_read(uint16_t port, unsigned width);
    void io_write(uint16_t port, uint32_t value, unsigned width);
    // DS = 0 with a 32-bit offset: checked against the DS limit, then A20.
    uint8_t flat_read8(uint32_t offset);
    void flat_write8(uint32_t offset, uint8_t value);
    // Real-mode segment:offset (the linear address may pass 1 MiB; A20
    // decides whether it wraps).
    uint8_t far_read8(uint16_t segment, uint16_t offset);
    void far_write8(uint16_t segment, uint16_t offset, uint8_t value);
    // Processor time with no bus cycle (a pause, a call into DOS or BIOS).
    void spend(uint64_t ns);

    // ---- Processor --------------------------------------------------------
    uint16_t read_msw() const { return cpu_.protected_mode ? 0x0001 : 0x0000; }
    void set_interrupts_enabled(bool enabled) { cpu_.interrupts_enabled = enabled; }
    // While interrupts are enabled, the keyboard interrupt of each key
    // pressed by now (Dos::keyboard_interrupts): the processor calls it when
    // it enables or disables interrupts and at each DOS call. Returns the
    // program's INT 1Bh handler when a Ctrl-Break must run it first.
    std::optional<FarPointer> keyboard_interrupts();
    bool nmi_masked() const;
    bool a20_open() const;
    // HLT: with interrupts enabled the next timer tick resumes; with them
    // disabled nothing ever would, so the run stops as a fault.
    void halt();
    // The brief protected-mode switch: LGDT from the 6-byte pseudo-descriptor,
    // then DS and ES loaded with `selector`. The table must lie in the
    // program's data; faults as the hardware would (or worse: an interrupt or
    // NMI while the switch is half done).
    void load_data_segment_limits(std::span<const uint8_t, 6> pseudo_descriptor, uint16_t selector);

    // ---- The program's data segment -----------------------------------------
    uint16_t program_segment() const { return board_.psp_segment; }
    // Backs DS*16 + offset .. + bytes.size() with the program's own host bytes,
    // so firmware models see the program's data where real firmware would.
    void map_program_data(uint16_t offset, std::span<uint8_t> bytes);
    bool program_data_mapped() const { return program_data_.size() != 0; }
    // Physical range of the mapped program data.
    uint32_t program_data_base() const { return program_data_base_; }
    std::span<uint8_t> program_data() const { return program_data_; }

    // ---- Firmware calls ---------------------------------------------------
    void bios_set_video_mode(uint8_t mode);
    void bios_get_cursor(uint8_t& row, uint8_t& column);
    void bios_set_cursor(uint8_t row, uint8_t column);
    // A 16-bit write of AX to DX with every register in place.
    void service_port_write(ServiceRegisters& registers);

    // ---- Without bus cycles (DOS copying file data, tests, reports) ---------
    uint8_t peek(uint32_t physical);
    void poke(uint32_t physical, uint8_t value);

    // Power fails now, before the next cycle, as a power-loss fault would at
    // it; `why` says who pulled the plug, in the run's message.
    [[noreturn, gnu::cold]] void cut_power(const std::string& why);

    // Checkpoints: for each of `cycles` (ascending) still ahead, `handler`
    // is called with its number a little before that bus cycle (at most
    // `checkpoint_lead` cycles before it, at a look of the watchdog's step
    // count-down, so that the cycles cost nothing more) and says whether the
    // power fails at it. Power that fails there fails exactly as a
    // power-loss fault at that cycle would, and no later checkpoint is
    // asked. Takes the watchdog's look until the next power-on.
    static constexpr uint64_t checkpoint_lead = 256;
    using CheckpointHandler = std::function<bool(uint64_t cycle)>;
    void set_checkpoints(std::vector<uint64_t> cycles, CheckpointHandler handler);

    MachineState end_state() const;
    uint64_t bus_cycles() const { return faults_.power_loss_at_cycle - cycles_to_power_loss_; }

  private:
    friend struct PcCycles;  // the cycles themselves, inline (pc_cycles.h)
    // A wider access to an 8-bit device (or none): one byte cycle per port.
    [[gnu::noinline]] uint32_t split_io_read(uint16_t port, unsigned width);
    [[gnu::noinline]] void split_io_write(uint16_t port, uint32_t value, unsigned width);
    void charge(BusKind kind);
    void advance(uint64_t ns);
    uint32_t cost(BusKind kind) const;
    uint32_t a20_masked(uint32_t address) const;
    void check_data_limit(uint32_t offset, uint32_t limit, const char* segment, bool write);
    // The rare ends of a cycle, out of line so that the common one stays short.
    [[noreturn, gnu::cold, gnu::noinline]] void lose_power();
    // The look that walks the run up to the next checkpoint.
    void approach_checkpoint();
    [[noreturn, gnu::cold, gnu::noinline]] void data_limit_fault(uint32_t offset, uint32_t limit,
                                                                 const char* segment, bool write);
    [[noreturn]] void fault(const std::string& message);
    // Every program-visible memory cycle goes through these two.
    [[gnu::always_inline]] uint8_t memory_cycle_read(uint32_t physical);
    [[gnu::always_inline]] void memory_cycle_write(uint32_t physical, uint8_t value);

    Board board_;
    // The board's cycle cost of each bus kind, looked up once at power-on.
    std::array<uint32_t, bus_kinds> costs_{};
    Faults faults_;
    // Counts every bus cycle down to the one at which power fails, modulo
    // 2^64 (with no power loss set, from 0: it never comes), so the cycle's
    // count and its power-loss check are one decrement.
    uint64_t cycles_to_power_loss_ = 0;
    std::vector<uint64_t> checkpoints_;
    size_t next_checkpoint_ = 0;
    CheckpointHandler checkpoint_handler_;
    FlashModelPart* flash_model_part_ = nullptr;
    VirtualClock clock_;
    CpuState cpu_;
    Watchdog watchdog_;
    BusTrace trace_;
    PortSpace ports_;
    MemoryMap memory_;
    std::vector<uint8_t> flash_contents_;
    std::vector<uint8_t> conventional_ram_;  // zero at power-on
    std::vector<std::shared_ptr<void>> owned_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<TextScreen> screen_;
    std::unique_ptr<Cmos> cmos_;
    std::unique_ptr<KeyboardController> kbc_;
    std::unique_ptr<FlashWindow> flash_window_;
    // Kept from one power-on to the next and refilled (its 64 KiB with it).
    std::unique_ptr<FirmwareShadow> shadow_;
    ChipsetDevices chipset_;
    FlashService* service_ = nullptr;
    HostMemory* program_data_memory_ = nullptr;
    uint32_t program_data_base_ = 0;
    std::span<uint8_t> program_data_;
};

}  // namespace sim
