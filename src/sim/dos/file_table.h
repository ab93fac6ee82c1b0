// The handle calls on files of the drive folder: create, open, close, read,
// write and seek, with the program's handle table. Handles 0 to 4 belong to
// the standard devices DOS opens for every program (not modelled here: calls
// on them fail as on a closed handle); files get handles from 5 up, at most
// 15 at once as with the 20-entry table DOS gives a program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/dos/dos_result.h"
#include "sim/dos/drive_folder.h"
#include "sim/dos/file_faults.h"

namespace sim {

class FileTable {
  public:
    static constexpr unsigned handle_count = 20;
    static constexpr unsigned first_file_handle = 5;
    // Writes that would take a file past this size stop short, as DOS does
    // on a full disk (fewer bytes written, no error).
    static constexpr uint32_t default_drive_capacity = 32u << 20;

    FileTable(DriveFolder folder, char drive_letter, FileFaults faults,
              uint32_t drive_capacity = default_drive_capacity);
    ~FileTable();
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    DosResult create(std::string_view name);                               // AH=3Ch, CX=0
    DosResult open(std::string_view name, uint8_t mode);                   // AH=3Dh, AL=mode
    DosResult close(uint16_t handle);                                      // AH=3Eh
    DosResult read(uint16_t handle, void* buffer, uint16_t count);         // AH=3Fh
    DosResult write(uint16_t handle, const void* buffer, uint16_t count);  // AH=40h
    // AH=42h: origin 0 start, 1 current, 2 end. The position is 32 bits and
    // wraps: a seek before the start succeeds, as it does under DOS, and
    // leaves a position past any data.
    SeekResult seek(uint16_t handle, uint8_t origin, int32_t offset);

    unsigned files_open() const;
    const DriveFolder& folder() const { return folder_; }

    // The last open that found no file: the name as the program passed it
    // and the path DOS looked for, folded to upper case and cut to 8.3.
    struct MissingFile {
        std::string given;
        DosPath looked_for;
    };
    const std::optional<MissingFile>& last_missing_file() const { return last_missing_; }

  private:
    struct OpenFile {
        int fd;
        FileAccess access;
        uint32_t position;
    };

    DosResult install(int fd, FileAccess access);
    OpenFile* find(uint16_t handle);

    DriveFolder folder_;
    char drive_letter_;
    FileFaults faults_;
    uint32_t drive_capacity_;
    std::array<std::optional<OpenFile>, handle_count> handles_;
    std::optional<MissingFile> last_missing_;
    unsigned creates_ = 0, opens_ = 0, reads_ = 0, writes_ = 0, seeks_ = 0;
};

}  // namespace sim
