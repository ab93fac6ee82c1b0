/*
 * Keeps the program's open files in a fixed handle table and carries out the calls on them through
 * host descriptors. create and open get a descriptor from the drive folder and give it to install,
 * which takes ownership; read, write, seek and close first look the handle up with find. The file
 * position lives in the table, not in the host descriptor, so transfers use pread and pwrite at
 * explicit offsets. Counters for each kind of call run for the table's lifetime and decide when an
 * arranged fault strikes.
 */
#include "sim/dos/file_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sim {

namespace {

uint16_t path_error_code(PathError error, bool creating) {
    switch (error) {
        case PathError::bad_path:
            return dos_error::path_not_found;
        case PathError::bad_name:
            // A refused final name is error 3 when creating but error 2 when opening, where it
            // looks like a file that is not there.
            return creating ? dos_error::path_not_found : dos_error::file_not_found;
        case PathError::device:
            // DOS would hand out its character device here; the simulated
            // drive has none to give, and a ROM file is never a device.
            return dos_error::access_denied;
    }
    return dos_error::path_not_found;
}

bool can_read(FileAccess access) {
    return access != FileAccess::write;
}
bool can_write(FileAccess access) {
    return access != FileAccess::read;
}

}  // namespace

FileTable::FileTable(DriveFolder folder, char drive_letter, FileFaults faults,
                     uint32_t drive_capacity)
    : folder_(std::move(folder)),
      drive_letter_(drive_letter),
      faults_(faults),
      drive_capacity_(drive_capacity) {}

// Closes the host descriptors of files the program left open. Copying is deleted, so no second
// table can close the same ones.
FileTable::~FileTable() {
    for (auto& file : handles_)
        if (file) ::close(file->fd);
}

unsigned FileTable::files_open() const {
    return static_cast<unsigned>(std::count_if(handles_.begin(), handles_.end(),
                                               [](const auto& f) { return f.has_value(); }));
}

FileTable::OpenFile* FileTable::find(uint16_t handle) {
    // The range tests must come before the index into handles_. The returned pointer refers to the
    // table slot and is valid until that slot is reset.
    if (handle < first_file_handle || handle >= handle_count || !handles_[handle]) return nullptr;
    return &*handles_[handle];
}

DosResult FileTable::install(int fd, FileAccess access) {
    // Takes the lowest free handle: with 5 and 6 open, closing 5 makes the next file 5 again. With
    // no slot free, the descriptor is closed so that it does not leak.
    for (unsigned h = first_file_handle; h < handle_count; ++h) {
        if (!handles_[h]) {
            handles_[h] = OpenFile{fd, access, 0};
            return DosResult::success(static_cast<uint16_t>(h));
        }
    }
    ::close(fd);
    return DosResult::error(dos_error::too_many_open_files);
}

DosResult FileTable::create(std::string_view name) {
    // The counter goes up before any other check, so creates refused for a bad name or a full
    // table also count towards at_call.
    if (faults_.create_error.hits(++creates_)) return DosResult::error(faults_.create_error.error);
    // Checked before the host is touched: otherwise a create with all 15 file handles in use would
    // make or truncate a file and then fail.
    if (files_open() >= handle_count - first_file_handle)
        return DosResult::error(dos_error::too_many_open_files);
    auto path = parse_dos_path(name, drive_letter_);
    if (auto* error = std::get_if<PathError>(&path))
        return DosResult::error(path_error_code(*error, true));
    auto fd = folder_.create(std::get<DosPath>(path));
    if (auto* error = std::get_if<uint16_t>(&fd)) return DosResult::error(*error);
    return install(std::get<int>(fd), FileAccess::read_write);
}

DosResult FileTable::open(std::string_view name, uint8_t mode) {
    if (faults_.open_error.hits(++opens_)) return DosResult::error(faults_.open_error.error);
    // AL bits 0-2: access; bits 4-6 (sharing) and 7 (inheritance) do not
    // matter to a single program.
    uint8_t access = mode & 0x07;
    // Values 0 to 2 match the FileAccess enumerators, which makes the casts below valid. Mode
    // 0x42, for example, masks to 2, read_write.
    if (access > 2) return DosResult::error(dos_error::invalid_access_code);
    if (files_open() >= handle_count - first_file_handle)
        return DosResult::error(dos_error::too_many_open_files);
    auto path = parse_dos_path(name, drive_letter_);
    if (auto* error = std::get_if<PathError>(&path))
        return DosResult::error(path_error_code(*error, false));
    auto fd = folder_.open(std::get<DosPath>(path), static_cast<FileAccess>(access));
    if (auto* error = std::get_if<uint16_t>(&fd)) {
        // Only a lookup that reached the drive folder is recorded; arranged faults and refused
        // names return earlier. A later successful open does not clear the record.
        if (*error == dos_error::file_not_found)
            last_missing_ = MissingFile{std::string(name), std::get<DosPath>(path)};
        return DosResult::error(*error);
    }
    return install(std::get<int>(fd), static_cast<FileAccess>(access));
}

DosResult FileTable::close(uint16_t handle) {
    OpenFile* file = find(handle);
    if (!file) return DosResult::error(dos_error::invalid_handle);
    ::close(file->fd);
    handles_[handle].reset();
    return DosResult::success(0);
}

DosResult FileTable::read(uint16_t handle, void* buffer, uint16_t count) {
    OpenFile* file = find(handle);
    if (!file) return DosResult::error(dos_error::invalid_handle);
    // Calls on an invalid handle are not counted, but calls refused for lack of read access are.
    const unsigned call = ++reads_;
    if (!can_read(file->access)) return DosResult::error(dos_error::access_denied);
    if (faults_.read_error.hits(call)) return DosResult::error(faults_.read_error.error);
    if (faults_.short_read.hits(call)) count = std::min(count, faults_.short_read.count);

    size_t done = 0;
    // The host may return fewer bytes than asked, so the loop goes on until the count is met or
    // the file ends. The position moves only after the loop, so a read fault leaves it unchanged.
    while (done < count) {
        ssize_t got = ::pread(file->fd, static_cast<char*>(buffer) + done, count - done,
                              static_cast<off_t>(file->position) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return DosResult::error(dos_error::read_fault);
        if (got == 0) break;  // end of file
        done += static_cast<size_t>(got);
    }
    file->position += static_cast<uint32_t>(done);
    return DosResult::success(static_cast<uint16_t>(done));
}

DosResult FileTable::write(uint16_t handle, const void* buffer, uint16_t count) {
    OpenFile* file = find(handle);
    if (!file) return DosResult::error(dos_error::invalid_handle);
    const unsigned call = ++writes_;
    if (!can_write(file->access)) return DosResult::error(dos_error::access_denied);
    if (faults_.write_error.hits(call)) return DosResult::error(faults_.write_error.error);

    if (count == 0) {
        // A write of no bytes sets the file's size to the current position.
        if (file->position > drive_capacity_) return DosResult::success(0);
        if (::ftruncate(file->fd, static_cast<off_t>(file->position)) != 0)
            return DosResult::error(dos_error::write_fault);
        return DosResult::success(0);
    }
    // Applied after the zero-count case, so a fault that cuts a write to 0 bytes moves nothing
    // instead of resizing the file.
    if (faults_.short_write.hits(call)) count = std::min(count, faults_.short_write.count);
    // A full disk takes what fits and reports the smaller count.
    uint32_t room = file->position < drive_capacity_ ? drive_capacity_ - file->position : 0;
    count = static_cast<uint16_t>(std::min<uint32_t>(count, room));

    size_t done = 0;
    while (done < count) {
        ssize_t put = ::pwrite(file->fd, static_cast<const char*>(buffer) + done, count - done,
                               static_cast<off_t>(file->position) + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return DosResult::error(dos_error::write_fault);
        done += static_cast<size_t>(put);
    }
    file->position += static_cast<uint32_t>(done);
    return DosResult::success(static_cast<uint16_t>(done));
}

SeekResult FileTable::seek(uint16_t handle, uint8_t origin, int32_t offset) {
    OpenFile* file = find(handle);
    if (!file) return {false, dos_error::invalid_handle, 0};
    if (faults_.seek_error.hits(++seeks_)) return {false, faults_.seek_error.error, 0};
    uint32_t base = 0;
    switch (origin) {
        case 0:
            break;
        case 1:
            base = file->position;
            break;
        case 2: {
            struct stat info {};
            if (::fstat(file->fd, &info) != 0) return {false, dos_error::access_denied, 0};
            base = static_cast<uint32_t>(info.st_size);
            break;
        }
        default:
            return {false, dos_error::invalid_function, 0};
    }
    // Unsigned addition applies negative offsets modulo 2^32: base 10 with offset -4 gives 6, and
    // base 0 with offset -1 gives 0xFFFFFFFF.
    file->position = base + static_cast<uint32_t>(offset);
    return {true, 0, file->position};
}

}  // namespace sim
