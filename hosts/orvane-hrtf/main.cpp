// orvane-hrtf: fits a listener's measured head to the virtualizer's filters
// and shows the report of a filter file (HrtfCommand.h).
#include "hosts/orvane-hrtf/HrtfCommand.h"

#include <iostream>

int main(int argc, char** argv)
{
    return orvane::hrtf::RunHrtfCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
