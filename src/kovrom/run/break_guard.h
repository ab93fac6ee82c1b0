// Ctrl-C and Ctrl-Break while the flash is rewritten. DOS looks for a break
// on the console calls the passes print through (with BREAK on, on every
// call), and the command interpreter's INT 23h handler then ends the program
// at once, with the flash half erased. From before the first erase to the
// exit the program's own handler stands in INT 23h and INT 1Bh: it returns
// at once, so DOS starts the interrupted call again, a Ctrl-Break sets no
// break, and the run goes on to its end.
#pragma once

namespace kovrom {

// Before the first erase: keeps the vectors it finds and puts the program's
// handler in their place (INT 23h first, so that a break sensed on the way
// still finds one of the two ends).
void hold_breaks();
// At every exit: puts the kept vectors back. DOS restores INT 23h itself at
// the exit but not INT 1Bh, which would go on pointing into memory DOS has
// taken back.
void release_breaks();

}  // namespace kovrom
