#include "dosbox_session.h"

#include <fstream>

#include "child_process.h"

namespace dostest {

namespace fs = std::filesystem;

namespace {

// A quiet machine: no sound, no mouse or joystick, no expanded or extended
// memory managers (so the processor stays in real mode), full speed.
constexpr const char* kMachineSettings = R"([sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=false
ems=false
umb=false
keyboardlayout=none
)";

}  // namespace

void DosboxSession::prepare() const {
    fs::remove_all(folder);
    fs::create_directories(drive());
    fs::create_directories(folder / "home");
}

bool DosboxSession::run(const std::vector<std::string>& command_lines, std::string& failure) const {
    const fs::path conf = folder / "dosbox.conf";
    {
        std::ofstream out(conf, std::ios::binary);
        out << kMachineSettings << "[autoexec]\n@echo off\n";
        out << "mount c \"" << fs::absolute(drive()).string() << "\"\nc:\n";
        for (const std::string& line : command_lines) out << line << "\n";
        out << "exit\n";
    }
    // HOME points into the run folder, so DOSBox's own per-user
    // configuration is neither read nor written; SDL runs without a display.
    const std::vector<std::string> environment = {"HOME=" + fs::absolute(folder / "home").string(),
                                                  "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    ChildResult r = run_child({dosbox.string(), "-conf", conf.string()}, environment,
                              folder / "dosbox.log", limit);
    if (r.timed_out) {
        failure = "DOSBox did not finish within " + std::to_string(limit.count()) + " s";
        return false;
    }
    if (r.exit_status != 0) {
        failure = "DOSBox ended with status " + std::to_string(r.exit_status) + " (see " +
                  (folder / "dosbox.log").string() + ")";
        return false;
    }
    return true;
}

}  // namespace dostest
