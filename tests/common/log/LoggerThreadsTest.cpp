// The logger shared by the threads of a process: lines written while other
// threads change level, output and file stay whole and reach only files that
// were named.
#include "common/log/Logger.h"
#include "common/log/LoggerHostPosix.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(LoggerThreads, ConfigurationChangesNeverTearALineOrAPath)
{
    const fs::path folder = fs::temp_directory_path() / ("orvane-logger-threads-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Paths of different lengths, so that a torn copy would name a third file.
    const std::string files[] = {(folder / "a.log").string(), (folder / "a-much-longer-name.log").string()};
    ASSERT_TRUE(LogSetFilePath(files[0].c_str()));
    LogSetOutput(LOG_TO_FILE);
    LogSetLevel(LOG_TRACE);

    constexpr int kWriters = 4;
    constexpr int kLinesPerWriter = 2000;
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; !done.load(); ++i) {
            LogSetFilePath(files[i & 1].c_str());
            LogSetLevel(i % 3 == 0 ? LOG_INFO : LOG_TRACE);
            LogSetOutput(LOG_TO_FILE);
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w] {
            for (int i = 0; i < kLinesPerWriter; ++i) {
                LogWrite(LOG_FATAL, "Writer", w, nullptr, L"line %d of writer %d end", i, w);
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    done = true;
    changer.join();
    LogSetLevel(LOG_FATAL);
    LogSetOutput(LOG_TO_DEBUGGER);

    int lines = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().string();
        EXPECT_TRUE(name == files[0] || name == files[1]) << name;
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            ++lines;
            EXPECT_EQ(line.substr(line.size() < 5 ? 0 : line.size() - 5), " end\r") << line;
        }
    }
    EXPECT_EQ(lines, kWriters * kLinesPerWriter);
    fs::remove_all(folder);
}

}  // namespace
