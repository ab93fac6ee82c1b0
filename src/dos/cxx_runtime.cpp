// What g++ may reference from a freestanding C++ program beyond the memory
// routines: the pure-virtual trap (a weak reference that would otherwise
// resolve to address 0) and the sized and unsized deletes that virtual
// destructors name. The program has no heap, so a delete never has work to do.
#include <stddef.h>

#include "kovrom/machine.h"

extern "C" void __cxa_pure_virtual() {
    kovrom::machine::dos_terminate(0xFF);
}

void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}
