// orvane-hrtf, the listener's command for personal head-related filters:
//
//   orvane-hrtf fit LISTENER.sofa [-o LISTENER.orvf]   fit a measured set, write the filter file
//   orvane-hrtf show FILE.orvf                        print the cue report of a filter file
//
// Everything but main() lives here, so that the tests run the command as a
// listener does, with its output and exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orvane::hrtf {

// Exit status: 0 done, 1 the work failed (a message on `err` names the file
// and the reason), 2 a bad command line.
int RunHrtfCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace orvane::hrtf
