// Windows only. Counts the heap allocations one loaded module makes, from
// outside it: the module's import table entries of the C runtime's and the
// system's allocation functions are pointed at counting wrappers. The DLL
// under test carries its C++ runtime statically, so every operator new in it
// ends in one of these imports; nothing in the DLL is built for the test.
#pragma once

#include <windows.h>

class CImportedHeapCounter {
public:
    CImportedHeapCounter() = default;
    ~CImportedHeapCounter() { Detach(); }
    CImportedHeapCounter(const CImportedHeapCounter&) = delete;
    CImportedHeapCounter& operator=(const CImportedHeapCounter&) = delete;

    // Patches `module`'s imports; gives the number of entries patched (0:
    // the module imports no allocation function this counter knows).
    int Attach(HMODULE module);
    // Puts the original entries back.
    void Detach();

    // Allocations (malloc, calloc, realloc, HeapAlloc, HeapReAlloc and the
    // aligned forms) through the patched entries since Attach.
    static long Count();
};
