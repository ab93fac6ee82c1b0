// What a run of the utility was asked to do, read from its DOS command tail
// by the utility's grammar alone: the file name, then options of a slash, an
// optional minus and a letter (M followed at once by its digits), exactly one
// character between an option and the next slash. The judgement of a run
// takes the kept areas and the job from here, never from the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace verdict {

enum class Job {
    usage,       // a refused command line, or /?: nothing is touched
    mac_error,   // /M with a refused command line: "Incorrect MAC code."
    list,        // /L
    identify,    // /I
    save,        // /S (also /I /S)
    gpnv_erase,  // /G
    mac_code,    // /M with its digits
    update,      // the image file into the flash
};

struct TailRequest {
    Job job = Job::usage;
    std::string file_name;         // as typed
    bool keep_boot_block = false;  // /-B
    bool keep_nvram = false;       // /-N
    bool direct = false;           // /O, or /I: the direct path even beside a service
};

// `characters`: the tail as it stands at offset 81h of the program segment
// prefix (its leading blank included). `dos_oem_number`: DOS's OEM number,
// FFh makes the scan pass over the tail's first character.
TailRequest read_tail_request(std::string_view characters, uint8_t dos_oem_number);

}  // namespace verdict
