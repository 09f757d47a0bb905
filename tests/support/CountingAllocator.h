// Replaces the global allocation functions of the test program that links it,
// so a test can see whether code under test touched the heap and can make the
// non-throwing allocations fail.
#pragma once

// Every operator new (plain, array, throwing or not) since the program started.
long AllocationCount();

// The n-th non-throwing allocation from now on returns null (1: the next one);
// 0 makes none fail.
void FailNothrowAllocation(int nth);
