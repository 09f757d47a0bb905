// Joins program arguments into one Windows command line that the C runtime
// of the started program splits back into exactly those arguments, whatever
// they hold (spaces, quotes, trailing backslashes): no argument can turn into
// two, or into an option of the program.
#pragma once

#include <string>
#include <vector>

std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);
