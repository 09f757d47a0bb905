#include "core/capture/CaptureFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest path the kernel accepts, terminating null included.
constexpr size_t kMaxNarrowPath = 4096;

// Encodes a wide (UTF-32) path as the UTF-8 the file system expects, without
// allocating; false when it does not fit or holds no valid code point.
bool ToUtf8(const wchar_t* path, char (&out)[kMaxNarrowPath])
{
    size_t used = 0;
    for (; *path; ++path) {
        const uint32_t c = static_cast<uint32_t>(*path);
        char bytes[4];
        size_t count;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            count = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            count = 2;
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c < 0xE000)
                return false;
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            count = 3;
        } else if (c < 0x110000) {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            count = 4;
        } else {
            return false;
        }
        if (used + count >= kMaxNarrowPath)
            return false;
        for (size_t i = 0; i < count; ++i)
            out[used++] = bytes[i];
    }
    out[used] = '\0';
    return true;
}

}  // namespace

bool CCaptureFile::Open(const wchar_t* path)
{
    Close();
    char narrow[kMaxNarrowPath];
    if (!ToUtf8(path, narrow))
        return false;
    int fd = ::open(narrow, O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(narrow, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // One writer at a time, as the Windows share mode has it: two captures
    // appending at the same end would overwrite each other's samples.
    // Readers, which take no lock, may still read the file meanwhile. A file
    // system without locks captures unguarded, as before, rather than never.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    descriptor_ = fd;
    return true;
}

void CCaptureFile::Close()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

bool CCaptureFile::ReadAt(uint64_t offset, void* data, uint32_t size, uint32_t& transferred)
{
    transferred = 0;
    if (descriptor_ < 0)
        return false;
    auto* bytes = static_cast<char*>(data);
    while (transferred < size) {
        const ssize_t got = ::pread(descriptor_, bytes + transferred, size - transferred,
                                    static_cast<off_t>(offset + transferred));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        transferred += static_cast<uint32_t>(got);
    }
    return true;
}

bool CCaptureFile::WriteAt(uint64_t offset, const void* data, uint32_t size, uint32_t& transferred)
{
    transferred = 0;
    if (descriptor_ < 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    while (transferred < size) {
        const ssize_t put = ::pwrite(descriptor_, bytes + transferred, size - transferred,
                                     static_cast<off_t>(offset + transferred));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        transferred += static_cast<uint32_t>(put);
    }
    return true;
}

bool CCaptureFile::Size(uint64_t& size)
{
    struct stat info;
    if (descriptor_ < 0 || ::fstat(descriptor_, &info) != 0)
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool CCaptureFile::Truncate(uint64_t size)
{
    return descriptor_ >= 0 && ::ftruncate(descriptor_, static_cast<off_t>(size)) == 0;
}
