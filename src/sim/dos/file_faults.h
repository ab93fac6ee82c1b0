// File faults a test can arrange for one run: the Nth call of a kind (counted
// from 1 over the run, 0 = never) fails with a DOS error code, or moves fewer
// bytes than asked.
#pragma once

#include <cstdint>

#include "sim/dos/dos_result.h"

namespace sim {

struct CallFault {
    unsigned at_call = 0;  // 0: never
    uint16_t error = dos_error::access_denied;

    bool hits(unsigned call) const { return at_call != 0 && call == at_call; }
};

struct ShortTransfer {
    unsigned at_call = 0;  // 0: never
    uint16_t count = 0;    // bytes moved instead of the count asked (if fewer)

    bool hits(unsigned call) const { return at_call != 0 && call == at_call; }
};

struct FileFaults {
    CallFault read_error{0, dos_error::read_fault};
    ShortTransfer short_read;
    CallFault write_error{0, dos_error::write_fault};
    ShortTransfer short_write;
    CallFault create_error{0, dos_error::access_denied};
    CallFault open_error{0, dos_error::file_not_found};
    CallFault seek_error{0, dos_error::invalid_handle};
};

}  // namespace sim
