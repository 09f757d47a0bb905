// Build step: writes manifest.ttl and the plugin description into the
// bundle folder given as the only argument.
#include "hosts/lv2/TurtleDescription.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Replaces the file at path with text and reports a failure on stderr. Binary mode keeps the line
// ends as "\n" on every platform.
bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so a write that fails late, as on a full disk, shows in the test
    // below.
    file.close();
    if (!file) {
        std::fprintf(stderr, "write-bundle-turtle: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-bundle-turtle BUNDLE-FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The folder must already exist, as opening a file creates none. If the manifest fails, the
    // description is not attempted.
    const bool written = WriteFile(folder + "/manifest.ttl", orvane::lv2::ManifestTurtle()) &&
                         WriteFile(folder + "/" + orvane::lv2::kDescriptionName,
                                   orvane::lv2::DescriptionTurtle());
    return written ? 0 : 1;
}
