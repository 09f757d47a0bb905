// Checks a written log line: the time stamp's shape, then the exact rest.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// "YYYY-MM-DD hh:mm:ss.mmm " followed by `rest`.
inline testing::AssertionResult IsLogLine(const std::string& line, const std::string& rest)
{
    const std::string shape = "dddd-dd-dd dd:dd:dd.ddd ";
    if (line.size() < shape.size()) {
        return testing::AssertionFailure() << "too short: " << line;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == shape[i];
        if (!ok) {
            return testing::AssertionFailure() << "bad time stamp: " << line;
        }
    }
    if (line.substr(shape.size()) != rest) {
        return testing::AssertionFailure() << "line: " << line << "\nexpected rest: " << rest;
    }
    return testing::AssertionSuccess();
}
