#include "core/capture/CaptureFile.h"

#include <windows.h>

namespace {

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

bool Seek(HANDLE file, uint64_t offset)
{
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

bool CCaptureFile::Open(const wchar_t* path)
{
    Close();
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    handle_ = file;
    return true;
}

void CCaptureFile::Close()
{
    if (handle_) {
        CloseHandle(AsHandle(handle_));
        handle_ = nullptr;
    }
}

bool CCaptureFile::ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t& transferred)
{
    transferred = 0;
    if (!handle_ || !Seek(AsHandle(handle_), offset))
        return false;
    DWORD read = 0;
    const BOOL ok = ReadFile(AsHandle(handle_), data, size, &read, nullptr);
    transferred = read;
    return ok != 0;
}

bool CCaptureFile::WriteAt(uint64_t offset, const void* data, uint32_t size, uint32_t& transferred)
{
    transferred = 0;
    if (!handle_ || !Seek(AsHandle(handle_), offset))
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(AsHandle(handle_), data, size, &written, nullptr);
    transferred = written;
    return ok != 0 && written == size;
}

bool CCaptureFile::Size(uint64_t& size)
{
    LARGE_INTEGER length;
    if (!handle_ || !GetFileSizeEx(AsHandle(handle_), &length))
        return false;
    size = static_cast<uint64_t>(length.QuadPart);
    return true;
}

bool CCaptureFile::Truncate(uint64_t size)
{
    return handle_ && Seek(AsHandle(handle_), size) && SetEndOfFile(AsHandle(handle_)) != 0;
}
