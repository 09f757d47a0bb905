// The control ids of OrvaneHeadFilters.exe's window, for the program and for
// the tests that drive it.
#pragma once

constexpr int kCurrentFiltersId = 100;
constexpr int kOpenId = 101;
constexpr int kBuiltinId = 102;
constexpr int kReportId = 103;
constexpr int kCloseId = 104;
