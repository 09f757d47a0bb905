/*
 * Sorts a listener's file into a kind by comparing its opening bytes with two known signatures,
 * after ruling out a path that does not exist and a file that yields no bytes.
 */
#include "core/hrtf/ListenerFileKind.h"

#include "core/hrtf/FilterFile.h"

#include <cstring>
#include <fstream>

namespace {

constexpr char kHdf5Signature[8] = {'\x89', 'H', 'D', 'F', '\r', '\n', '\x1a', '\n'};

}  // namespace

ListenerFileKind KindOfListenerFile(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return ListenerFileKind::kMissing;
    // Zero-filled, so a file shorter than the signature is compared against defined bytes.
    char head[sizeof kHdf5Signature] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    if (in.gcount() == 0)
        return ListenerFileKind::kUnreadable;
    if (std::memcmp(head, kHdf5Signature, sizeof kHdf5Signature) == 0)
        return ListenerFileKind::kMeasuredSet;
    if (std::memcmp(head, kFilterFileMagic, sizeof kFilterFileMagic) == 0)
        return ListenerFileKind::kFilterFile;
    return ListenerFileKind::kOther;
}
