// Files of the simulated DOS on a host folder: the sandbox, the handle calls
// and the fault injection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/dos/file_table.h"
#include "support/temp_drive.h"

namespace fs = std::filesystem;

namespace {

using sim::DosResult;
using sim::FileTable;
namespace err = sim::dos_error;

// Runs the file table against a real scratch folder on the host and checks both what the DOS calls
// return and what they leave on disk. The fixture lays out a drive folder with a sibling beside
// it, and its `table` helper builds a fresh table with optional faults and capacity. `put` and
// `get` go around the table to prepare and inspect host files. A DosResult carries a handle, a
// byte count or an error code in the same `value`, so `ok` is what tells success from failure.
void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, just like an empty one, so tests that care about
// existence ask the host separately.
std::string get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A scratch folder holding the drive and, beside it, a folder the program
// must never reach.
class DosFiles : public ::testing::Test {
  protected:
    // The drive sits one level below the scratch folder, so a name that climbs out with `..` would
    // land on a real file and be noticed. The digits in BIOS.ROM equal their offsets, and several
    // tests rely on its length of ten.
    void SetUp() override {
        base_ = scratch_.path();
        drive_ = base_ / "drive";
        outside_ = base_ / "outside";
        fs::create_directories(drive_ / "SUB");
        fs::create_directories(outside_);
        put(outside_ / "SECRET", "outside");
        put(drive_ / "BIOS.ROM", "0123456789");
        put(drive_ / "SUB" / "IN.BIN", "sub");
    }

    // Each call starts a new table with no open handles and with fault counts at their beginning.
    // The drive letter is A, which is why `A:` is accepted in names while `C:` and `D:` are
    // refused.
    FileTable table(sim::FileFaults faults = {}, uint32_t capacity = 1 << 20) {
        return FileTable(sim::DriveFolder(drive_), 'A', faults, capacity);
    }

    // Everything under the scratch folder outside the drive, as it stands.
    std::vector<std::string> outside_listing() const {
        // Collects names only, so a changed file would go unseen here; the contents of SECRET are
        // compared separately. Sorting is needed because directory iteration has no fixed order.
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(base_))
            if (e.path().string().rfind(drive_.string(), 0) != 0) names.push_back(e.path());
        std::sort(names.begin(), names.end());
        return names;
    }

    kovrom_test::TempDrive scratch_{"dos"};
    fs::path base_, drive_, outside_;
};

// One name with the error expected from open and from create; a `create_error` of 0 means that
// create must succeed.
struct Refusal {
    std::string name;
    uint16_t open_error;
    uint16_t create_error;
};

TEST_F(DosFiles, EveryEscapeIsRefusedAndNothingOutsideIsTouched) {
    // Three kinds of link out of the drive: to an existing file, to a missing one that a create
    // would bring into being outside, and to a folder used as a path component.
    fs::create_symlink(outside_ / "SECRET", drive_ / "LINK.ROM");
    fs::create_symlink(outside_ / "NEW", drive_ / "DANGLE.ROM");
    fs::create_symlink(outside_, drive_ / "OUT");
    put(drive_ / "LOCKED.ROM", "locked");
    // The permission is dropped after the file is written, since `put` itself needs write access.
    fs::permissions(drive_ / "LOCKED.ROM", fs::perms::owner_read);
    // Sparse host files larger than any DOS file: their size would wrap.
    const uintmax_t four_gib = uintmax_t{1} << 32;
    put(drive_ / "FOUR.ROM", "");
    fs::resize_file(drive_ / "FOUR.ROM", four_gib);
    put(drive_ / "HUGE.ROM", "");
    // Cut to 32 bits, the first size would become 0 and this one 0x40000, an ordinary looking 256
    // KiB, so the check has to use the full host size.
    fs::resize_file(drive_ / "HUGE.ROM", four_gib + 0x40000);
    // The snapshot is taken after the setup and before the first DOS call, so a difference later
    // can only come from the calls.
    const auto before = outside_listing();

    // The rows fall into patterns. A bad directory part, a foreign drive or an overlong path gives
    // path_not_found from both calls. A malformed last component gives file_not_found from open
    // but path_not_found from create. Devices, links, directories, the read-only file and
    // oversized files give access_denied from both.
    const Refusal cases[] = {
        {"..\\SECRET", err::path_not_found, err::path_not_found},
        {"../outside/SECRET", err::path_not_found, err::path_not_found},
        {"SUB\\..\\..\\X", err::path_not_found, err::path_not_found},
        {"\\ABS", err::file_not_found, 0},  // the drive's root: create succeeds there
        {"/etc/passwd", err::path_not_found, err::path_not_found},
        {(base_ / "outside" / "SECRET").string(), err::path_not_found, err::path_not_found},
        {"C:X", err::path_not_found, err::path_not_found},
        {"D:\\X", err::path_not_found, err::path_not_found},
        {"CON", err::access_denied, err::access_denied},
        {"nul.txt", err::access_denied, err::access_denied},
        {"CLOCK$", err::access_denied, err::access_denied},
        {"PRN", err::access_denied, err::access_denied},
        {"AUX", err::access_denied, err::access_denied},
        {"com1", err::access_denied, err::access_denied},
        {"COM2", err::access_denied, err::access_denied},
        {"COM3", err::access_denied, err::access_denied},
        {"COM4.ROM", err::access_denied, err::access_denied},
        {"LPT2", err::access_denied, err::access_denied},
        {"LPT3", err::access_denied, err::access_denied},
        {"LPT1\\X", err::path_not_found, err::path_not_found},
        {"LINK.ROM", err::access_denied, err::access_denied},
        {"DANGLE.ROM", err::access_denied, err::access_denied},
        {"OUT\\SECRET", err::access_denied, err::access_denied},
        {"A*.ROM", err::file_not_found, err::path_not_found},
        {"A?.ROM", err::file_not_found, err::path_not_found},
        {"A B", err::file_not_found, err::path_not_found},
        {"A+B.ROM", err::file_not_found, err::path_not_found},
        {"A.B.C", err::file_not_found, err::path_not_found},
        {"A\x01", err::file_not_found, err::path_not_found},
        {"A\x1F", err::file_not_found, err::path_not_found},
        {"A,B", err::file_not_found, err::path_not_found},
        {"A;B", err::file_not_found, err::path_not_found},
        {"A=B", err::file_not_found, err::path_not_found},
        {"A[B]", err::file_not_found, err::path_not_found},
        {"A\"B", err::file_not_found, err::path_not_found},
        {"AB:C", err::file_not_found, err::path_not_found},
        {"A<B", err::file_not_found, err::path_not_found},
        {"A|B", err::file_not_found, err::path_not_found},
        {"\\" + std::string(127, 'A'), err::path_not_found, err::path_not_found},  // 128 long
        {".ROM", err::file_not_found, err::path_not_found},
        {"", err::file_not_found, err::path_not_found},
        {"SUB\\", err::file_not_found, err::path_not_found},
        {"SUB\\\\IN.BIN", err::path_not_found, err::path_not_found},
        {"SUB", err::access_denied, err::access_denied},         // a directory
        {"LOCKED.ROM", err::access_denied, err::access_denied},  // read-only, opened to write
        {"FOUR.ROM", err::access_denied, err::access_denied},    // 4 GiB
        {"huge.rom", err::access_denied, err::access_denied},    // 4 GiB + 256 KiB
    };
    FileTable files = table();
    for (const Refusal& c : cases) {
        // Mode 2 asks for reading and writing, which is what makes LOCKED.ROM fail here though
        // mode 0 opens it below. Open comes before create, so `\ABS` does not exist yet when it is
        // tried.
        DosResult opened = files.open(c.name, 2);
        EXPECT_FALSE(opened.ok) << c.name;
        EXPECT_EQ(opened.value, c.open_error) << "open " << c.name;
        DosResult created = files.create(c.name);
        if (c.create_error == 0) {
            EXPECT_TRUE(created.ok) << c.name;
            // The created file's handle is left open on purpose: the count after the loop expects
            // exactly this one, which also shows that refused calls use up no handle.
            continue;
        }
        EXPECT_FALSE(created.ok) << c.name;
        EXPECT_EQ(created.value, c.create_error) << "create " << c.name;
    }
    EXPECT_EQ(files.files_open(), 1u);  // "\ABS", created at the drive's root
    EXPECT_TRUE(fs::exists(drive_ / "ABS"));
    EXPECT_EQ(outside_listing(), before);
    EXPECT_EQ(get(outside_ / "SECRET"), "outside");
    EXPECT_EQ(get(drive_ / "LOCKED.ROM"), "locked");
    EXPECT_TRUE(files.open("LOCKED.ROM", 0).ok);              // reading it is fine
    EXPECT_FALSE(files.open("HUGE.ROM", 0).ok);               // nor is a file too large read
    EXPECT_EQ(fs::file_size(drive_ / "FOUR.ROM"), four_gib);  // not truncated by create
    EXPECT_EQ(fs::file_size(drive_ / "HUGE.ROM"), four_gib + 0x40000);
}

// The largest file DOS can hold still opens: its end is the last 32-bit
// position, and its last byte reads from there.
TEST_F(DosFiles, AFileOfFourGibLessOneOpensToItsLastByte) {
    put(drive_ / "MOST.ROM", "");
    fs::resize_file(drive_ / "MOST.ROM", 0xFFFFFFFF);
    {
        // Opening for both input and output keeps the existing size; output alone would truncate
        // the file to nothing.
        std::fstream end(drive_ / "MOST.ROM", std::ios::binary | std::ios::in | std::ios::out);
        end.seekp(0xFFFFFFFE);
        end.put('Z');
    }
    FileTable files = table();
    DosResult h = files.open("MOST.ROM", 0);
    ASSERT_TRUE(h.ok) << h.value;
    // Origin 2 counts from the end. The size is 0xFFFFFFFF, so the last byte lies at 0xFFFFFFFE,
    // and the two-byte read from there returns just one.
    EXPECT_EQ(files.seek(h.value, 2, 0).position, 0xFFFFFFFFu);
    EXPECT_EQ(files.seek(h.value, 2, -1).position, 0xFFFFFFFEu);
    char last[2] = {};
    EXPECT_EQ(files.read(h.value, last, 2).value, 1);
    EXPECT_EQ(last[0], 'Z');
}

TEST_F(DosFiles, OrdinaryNamesFoldAndMapToUpperCaseHostNames) {
    put(drive_ / "PRICE$1.ROM", "dollar");
    put(drive_ / "NOEXT", "plain");
    put(drive_ / "LONGFILE.ROM", "cut");
    put(drive_ / "lower.bin", "lower");
    put(drive_ / "A.B", "short");
    // Upper-case `T` sorts before lower-case `t`, so TWIN.BIN must find "first". The pair needs a
    // host file system that tells case apart.
    put(drive_ / "Twin.bin", "first");   // two host names for one DOS name:
    put(drive_ / "twin.bin", "second");  // the first in name order
    // The longest path DOS takes: 127 characters.
    std::string longest = "\\";
    while (longest.size() < 127 - 8) longest += ".\\";
    longest += "BIOS.ROM";
    ASSERT_EQ(longest.size(), 127u);
    const std::pair<std::string, const char*> cases[] = {
        {"bios.rom", "0123456789"},
        {"A:BIOS.ROM", "0123456789"},
        {"a:\\Bios.Rom", "0123456789"},
        {"\\BIOS.ROM", "0123456789"},
        {"Price$1.rom", "dollar"},
        {"NOEXT", "plain"},
        {"noext.", "plain"},
        {"LongFileName.ROMX", "cut"},  // DOS keeps 8 and 3 characters
        {"a.b", "short"},
        {"LOWER.BIN", "lower"},  // a host name differing only in case
        {"sub/in.bin", "sub"},
        {".\\SUB\\..\\BIOS.ROM", "0123456789"},
        {"/BIOS.ROM", "0123456789"},
        {"TWIN.BIN", "first"},
        {longest, "0123456789"},
    };
    FileTable files = table();
    for (const auto& [name, contents] : cases) {
        DosResult opened = files.open(name, 0);
        ASSERT_TRUE(opened.ok) << name << " error " << opened.value;
        // Handles 0 to 4 are the standard ones, so files start at 5.
        EXPECT_GE(opened.value, 5) << name;
        char buffer[32] = {};
        DosResult got = files.read(opened.value, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, got.value), contents) << name;
        // Closing matters: the 15 rows would otherwise fill all 15 file handles, and the creates
        // below would fail.
        EXPECT_TRUE(files.close(opened.value).ok);
    }

    ASSERT_TRUE(files.create("new$.bin").ok);
    ASSERT_TRUE(files.create("sub\\made").ok);
    // Names are folded to upper case before the host file is made, including the one inside SUB.
    EXPECT_TRUE(fs::is_regular_file(drive_ / "NEW$.BIN"));
    EXPECT_TRUE(fs::is_regular_file(drive_ / "SUB" / "MADE"));
    EXPECT_FALSE(fs::exists(drive_ / "new$.bin"));
}

TEST_F(DosFiles, ReadWriteSeekFollowDos) {
    FileTable files = table();
    DosResult h = files.create("BIOS.ROM");  // an existing file is truncated
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(get(drive_ / "BIOS.ROM"), "");
    EXPECT_EQ(files.write(h.value, "ABCDEFGHIJ", 10).value, 10);

    // Seeks and returns the new position, with origin 0 for the start, 1 for the current position
    // and 2 for the end. It really moves the handle, so some calls below are made for that effect
    // alone.
    auto at = [&](uint8_t origin, int32_t offset) {
        auto r = files.seek(h.value, origin, offset);
        EXPECT_TRUE(r.ok);
        return r.position;
    };
    EXPECT_EQ(at(2, 0), 10u);
    EXPECT_EQ(at(1, -3), 7u);
    char buffer[16] = {};
    EXPECT_EQ(files.read(h.value, buffer, 16).value, 3);  // short at the end of file
    EXPECT_EQ(std::string(buffer, 3), "HIJ");
    EXPECT_EQ(files.read(h.value, buffer, 16).value, 0);

    // Before the start: DOS takes it and wraps the 32-bit position.
    EXPECT_EQ(at(0, -1), 0xFFFFFFFFu);
    // Relative seeks go on from the wrapped value: 0xFFFFFFFF - 1 is 0xFFFFFFFE. Reading there is
    // an ordinary end of file with zero bytes, not an error.
    EXPECT_EQ(at(1, -1), 0xFFFFFFFEu);
    EXPECT_EQ(files.read(h.value, buffer, 4).value, 0);
    EXPECT_EQ(files.write(h.value, "X", 1).value, 0);  // no room up there: disk full
    EXPECT_TRUE(files.write(h.value, "", 0).ok);       // nor is the file cut (grown) to there
    EXPECT_EQ(fs::file_size(drive_ / "BIOS.ROM"), 10u);
    // Only origins 0 to 2 exist. A seek result keeps its error and its position in separate
    // fields, unlike a DosResult.
    EXPECT_EQ(files.seek(h.value, 3, 0).error, err::invalid_function);

    // Writing nothing cuts the file at the position.
    at(0, 4);
    EXPECT_TRUE(files.write(h.value, "", 0).ok);
    EXPECT_EQ(at(2, 0), 4u);
    // Writing past the end leaves a gap and extends.
    at(0, 6);
    EXPECT_EQ(files.write(h.value, "Z", 1).value, 1);
    // The file was cut to ABCD, so positions 4 and 5 become zero bytes and Z lands at 6. The
    // length 7 is given because the zeros would otherwise end the literal.
    EXPECT_EQ(get(drive_ / "BIOS.ROM"), std::string("ABCD\0\0Z", 7));
    EXPECT_TRUE(files.close(h.value).ok);
    EXPECT_EQ(files.close(h.value).value, err::invalid_handle);

    DosResult reader = files.open("BIOS.ROM", 0x40);  // read, deny none
    ASSERT_TRUE(reader.ok);
    // The access granted at open is enforced on each handle: a reader may not write, and the
    // write-only handle below may not read.
    EXPECT_EQ(files.write(reader.value, "Q", 1).value, err::access_denied);
    DosResult writer = files.open("BIOS.ROM", 1);
    ASSERT_TRUE(writer.ok);
    EXPECT_EQ(files.read(writer.value, buffer, 1).value, err::access_denied);
    // Codes 0, 1 and 2 mean read, write and both; these lie beyond them.
    for (uint8_t mode : {3, 4, 7})
        EXPECT_EQ(files.open("BIOS.ROM", mode).value, err::invalid_access_code) << int(mode);
    // Two handles keep their own positions.
    EXPECT_EQ(files.read(reader.value, buffer, 2).value, 2);
    DosResult second = files.open("BIOS.ROM", 0);
    EXPECT_EQ(files.read(second.value, buffer, 1).value, 1);
    EXPECT_EQ(buffer[0], 'A');
    // The reader stays at 2 after its own two bytes, although the second handle has read from the
    // start of the same file.
    EXPECT_EQ(files.seek(reader.value, 1, 0).position, 2u);

    // The table does not serve the standard handles, so it rejects 0 to 4 as if they were closed.
    // Handle 20 below is one past the highest it gives out.
    for (uint16_t standard = 0; standard < 5; ++standard)
        EXPECT_EQ(files.read(standard, buffer, 1).value, err::invalid_handle);
    EXPECT_EQ(files.close(20).value, err::invalid_handle);
}

TEST_F(DosFiles, FifteenFilesAtOnce) {
    FileTable files = table();
    std::vector<uint16_t> handles;
    for (int i = 0; i < 15; ++i) {
        DosResult h = files.open("BIOS.ROM", 0);
        ASSERT_TRUE(h.ok) << i;
        handles.push_back(h.value);
    }
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(handles.back(), 19);
    EXPECT_EQ(files.open("BIOS.ROM", 0).value, err::too_many_open_files);
    EXPECT_EQ(files.create("OTHER").value, err::too_many_open_files);
    // The handle limit is checked before the host is touched, so the refused create leaves no file
    // behind.
    EXPECT_FALSE(fs::exists(drive_ / "OTHER"));
    EXPECT_EQ(files.files_open(), 15u);
    EXPECT_TRUE(files.close(9).ok);
    EXPECT_EQ(files.open("BIOS.ROM", 0).value, 9);  // the lowest free handle
}

TEST_F(DosFiles, DriveCapacityShortensWritesLikeAFullDisk) {
    // With 12 bytes of capacity the writes move 10, then 2, then 0. The 13 bytes the fixture
    // already put on the drive are not charged against it.
    FileTable files = table({}, 12);
    DosResult h = files.create("FULL");
    EXPECT_EQ(files.write(h.value, "0123456789", 10).value, 10);
    EXPECT_EQ(files.write(h.value, "0123456789", 10).value, 2);
    EXPECT_EQ(files.write(h.value, "0123456789", 10).value, 0);
    EXPECT_EQ(fs::file_size(drive_ / "FULL"), 12u);
}

struct FaultCase {
    const char* what;
    sim::FileFaults faults;
    // Two reads of 4 bytes on BIOS.ROM, then two writes of 4 on a new file.
    std::vector<int> results;  // bytes moved, or -error
};

TEST_F(DosFiles, FaultsHitTheCallAskedFor) {
    using sim::FileFaults;
    // Starts from default faults and applies one change, so a row in the table names just the
    // field it sets.
    auto faults = [](auto set) {
        FileFaults f;
        set(f);
        return f;
    };
    // The first number of a fault is the call it hits, counted from 1 for each kind of call; the
    // second is the error code or the number of bytes let through. So `{1, 3}` as a short write
    // makes the first write move 3 of its 4 bytes, and the second is whole again.
    const FaultCase cases[] = {
        {"none", {}, {4, 4, 4, 4}},
        {"second read fails",
         faults([](FileFaults& f) {
             f.read_error = {2, err::read_fault};
         }),
         {4, -err::read_fault, 4, 4}},
        {"first read short",
         faults([](FileFaults& f) {
             f.short_read = {1, 1};
         }),
         {1, 4, 4, 4}},
        {"second write fails",
         faults([](FileFaults& f) {
             f.write_error = {2, err::write_fault};
         }),
         {4, 4, 4, -err::write_fault}},
        {"first write short",
         faults([](FileFaults& f) {
             f.short_write = {1, 3};
         }),
         {4, 4, 3, 4}},
    };
    for (const FaultCase& c : cases) {
        // A new table restarts the counts for each case, and create empties the OUT.BIN left by
        // the one before.
        FileTable files = table(c.faults);
        DosResult in = files.open("BIOS.ROM", 0);
        DosResult out = files.create("OUT.BIN");
        ASSERT_TRUE(in.ok && out.ok) << c.what;
        std::vector<int> results;
        char buffer[4];
        for (int i = 0; i < 2; ++i) {
            DosResult r = files.read(in.value, buffer, 4);
            // Errors are stored negated so that they cannot be mistaken for byte counts.
            results.push_back(r.ok ? r.value : -r.value);
        }
        for (int i = 0; i < 2; ++i) {
            DosResult r = files.write(out.value, "WXYZ", 4);
            results.push_back(r.ok ? r.value : -r.value);
        }
        EXPECT_EQ(results, c.results) << c.what;
        // Failed writes add nothing: the short first write gives 3 + 4 = 7 bytes, the failing
        // second one 4 + 0 = 4.
        const int written = (results[2] > 0 ? results[2] : 0) + (results[3] > 0 ? results[3] : 0);
        EXPECT_EQ(fs::file_size(drive_ / "OUT.BIN"), static_cast<uintmax_t>(written)) << c.what;
    }
}

TEST_F(DosFiles, CreateOpenAndSeekFaults) {
    sim::FileFaults faults;
    // Each fault fires once, on the call with that number. The second open fails though the file
    // is there, and the third succeeds again.
    faults.open_error = {2, err::file_not_found};
    faults.create_error = {1, err::access_denied};
    faults.seek_error = {2, err::invalid_handle};
    FileTable files = table(faults);
    EXPECT_EQ(files.create("NEW").value, err::access_denied);
    // An injected create error must leave the host untouched, just like a real refusal.
    EXPECT_FALSE(fs::exists(drive_ / "NEW"));
    EXPECT_TRUE(files.create("NEW").ok);
    EXPECT_TRUE(files.open("BIOS.ROM", 0).ok);
    EXPECT_EQ(files.open("BIOS.ROM", 0).value, err::file_not_found);
    DosResult h = files.open("BIOS.ROM", 0);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(files.seek(h.value, 2, 0).position, 10u);
    EXPECT_EQ(files.seek(h.value, 0, 0).error, err::invalid_handle);
    EXPECT_EQ(files.seek(h.value, 1, 0).position, 10u);  // the failed seek moved nothing
}

TEST(DosDriveFolder, MissingFolderIsAHostError) {
    // A bad drive folder is a setup mistake on the host, so it is thrown at construction instead
    // of being returned to the program as a DOS error.
    EXPECT_THROW(sim::DriveFolder("/nonexistent/kovrom/drive"), std::runtime_error);
}

}  // namespace
