// The utility's main routine: start-up, dispatch and the single exit.
#pragma once

namespace kovrom {

// Runs the program from start-up to its return to DOS; never returns.
[[noreturn]] void program_main();

}  // namespace kovrom
