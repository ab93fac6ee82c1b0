// The run's single exit, with its three entries. No other step ends the
// process (apart from the machine reset): a step leaves its message pending
// and returns, and the driver takes the matching entry.
#pragma once

namespace kovrom {

// Prints the pending message, closes the main file if one is open, and
// returns to DOS. Every ordinary end, successful or not.
[[noreturn]] void end_with_message();
// Closes the main file and returns to DOS; prints nothing (Esc at the
// missing-MAC-code warning).
[[noreturn]] void end_quietly();
// Returns to DOS at once: after the support lists and the identification run.
// All three put back the break vectors the flash work held (break_guard.h).
[[noreturn]] void end_immediately();

}  // namespace kovrom
