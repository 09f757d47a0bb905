// The few file operations a capture file needs, over the platform's own calls
// (Win32 handles on Windows, descriptors on POSIX).
#pragma once

#include <cstdint>

class CCaptureFile {
public:
    CCaptureFile() = default;
    ~CCaptureFile() { Close(); }
    CCaptureFile(const CCaptureFile&) = delete;
    CCaptureFile& operator=(const CCaptureFile&) = delete;

    // Opens the file for reading and writing while others may read it, and
    // creates it only when it does not exist yet; fails while another writer
    // holds it open. Closes any file held first.
    bool Open(const wchar_t* path);
    void Close();

    // Reads up to `size` bytes at `offset`; `transferred` gets the count read.
    bool ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t& transferred);
    // Writes `size` bytes at `offset`; `transferred` gets the count written.
    bool WriteAt(uint64_t offset, const void* data, uint32_t size, uint32_t& transferred);
    // The current length of the file in bytes.
    bool Size(uint64_t& size);
    // Cuts the file back to `size` bytes.
    bool Truncate(uint64_t size);

private:
#ifdef _WIN32
    void* handle_ = nullptr;  // a HANDLE; null or INVALID_HANDLE_VALUE when closed
#else
    int descriptor_ = -1;
#endif
};
