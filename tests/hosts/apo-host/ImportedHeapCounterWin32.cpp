/*
 * Counts a module's allocations by swapping addresses in its import table. Attach walks that table
 * in memory, keeps the address found in each matching slot for the wrapper to call, and puts the
 * wrapper in its place; Detach writes the kept addresses back. A wrapper adds one to the count and
 * then forwards the call unchanged. The count, the forwarding pointers and the list of patched
 * slots belong to the file, not to an object, so all counters share a single attachment and a new
 * Attach first undoes the last.
 */
#include "tests/hosts/apo-host/ImportedHeapCounterWin32.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Atomic because the module may allocate from several threads. It counts calls, not bytes or live
// blocks, and a call that fails counts too.
std::atomic<long> gAllocations{0};

using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);
using AlignedMallocFn = void*(__cdecl*)(size_t, size_t);
using AlignedReallocFn = void*(__cdecl*)(void*, size_t, size_t);
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);

// Null until Attach finds the import. A slot leads to a wrapper only after the wrapper's pointer
// here has been filled.
MallocFn gMalloc;
CallocFn gCalloc;
ReallocFn gRealloc;
AlignedMallocFn gAlignedMalloc;
AlignedReallocFn gAlignedRealloc;
HeapAllocFn gHeapAlloc;
HeapReAllocFn gHeapReAlloc;

void* __cdecl CountedMalloc(size_t size) { return ++gAllocations, gMalloc(size); }
void* __cdecl CountedCalloc(size_t count, size_t size) { return ++gAllocations, gCalloc(count, size); }
// One call counts once, whether the block grows, shrinks or moves.
void* __cdecl CountedRealloc(void* block, size_t size) { return ++gAllocations, gRealloc(block, size); }
void* __cdecl CountedAlignedMalloc(size_t size, size_t alignment)
{
    return ++gAllocations, gAlignedMalloc(size, alignment);
}
void* __cdecl CountedAlignedRealloc(void* block, size_t size, size_t alignment)
{
    return ++gAllocations, gAlignedRealloc(block, size, alignment);
}
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
    return ++gAllocations, gHeapAlloc(heap, flags, size);
}
LPVOID WINAPI CountedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size)
{
    return ++gAllocations, gHeapReAlloc(heap, flags, block, size);
}

// Ties an import's name to its wrapper and to the pointer the wrapper forwards through. Untyped
// pointers let one loop serve functions of different signatures.
struct Hook {
    const char* name;
    void* counted;
    void** original;
};

const Hook kHooks[] = {
    {"malloc", reinterpret_cast<void*>(&CountedMalloc), reinterpret_cast<void**>(&gMalloc)},
    {"calloc", reinterpret_cast<void*>(&CountedCalloc), reinterpret_cast<void**>(&gCalloc)},
    {"realloc", reinterpret_cast<void*>(&CountedRealloc), reinterpret_cast<void**>(&gRealloc)},
    {"_aligned_malloc", reinterpret_cast<void*>(&CountedAlignedMalloc), reinterpret_cast<void**>(&gAlignedMalloc)},
    {"_aligned_realloc", reinterpret_cast<void*>(&CountedAlignedRealloc), reinterpret_cast<void**>(&gAlignedRealloc)},
    {"HeapAlloc", reinterpret_cast<void*>(&CountedHeapAlloc), reinterpret_cast<void**>(&gHeapAlloc)},
    {"HeapReAlloc", reinterpret_cast<void*>(&CountedHeapReAlloc), reinterpret_cast<void**>(&gHeapReAlloc)},
};

// Each slot keeps its own old address, so Detach can restore it without looking at the import
// table again.
struct Patched {
    void** slot;
    void* original;
};
std::vector<Patched> gPatched;

// Import slots are usually in read-only memory, so the page is opened for the write. On false the
// slot is unchanged and must not be listed as patched.
bool Write(void** slot, void* value)
{
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old))
        return false;
    *slot = value;
    // VirtualProtect fails without a place to store the previous protection, so `old` is reused
    // for it.
    VirtualProtect(slot, sizeof *slot, old, &old);
    return true;
}

}  // namespace

int CImportedHeapCounter::Attach(HMODULE module)
{
    // Without this, a second Attach to the same module would save a wrapper's address as the
    // original, and the wrapper would then call itself without end.
    Detach();
    // A module handle is the address the image is loaded at; the offsets in its headers count from
    // there.
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return 0;
    // The descriptors carry no count: an entry with a zero Name ends them.
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        // The loader has overwritten FirstThunk with addresses, so the names survive only in this
        // second table. Without it there is nothing to compare.
        if (library->OriginalFirstThunk == 0)
            continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        // The two tables run in parallel: entry n of one names the function whose address is in
        // entry n of the other, so both must advance together.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal has no name, and its value is not an offset to follow.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Hook& hook : kHooks) {
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), hook.name) != 0)
                    continue;
                // The old address is stored before the slot changes, since another thread may call
                // through the slot as soon as it is written.
                void** slot = reinterpret_cast<void**>(&slots->u1.Function);
                *hook.original = *slot;
                if (Write(slot, hook.counted))
                    gPatched.push_back({slot, *hook.original});
            }
        }
    }
    // Set to zero last, so calls made while patching was under way are left out.
    gAllocations = 0;
    return static_cast<int>(gPatched.size());
}

// May be called repeatedly: with an empty list it does nothing. The count is kept, so it can still
// be read afterwards.
void CImportedHeapCounter::Detach()
{
    for (const Patched& patched : gPatched)
        Write(patched.slot, patched.original);
    gPatched.clear();
}

long CImportedHeapCounter::Count() { return gAllocations; }
