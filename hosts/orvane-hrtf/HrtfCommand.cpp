/*
 * Runs the orvane-hrtf command: it parses the arguments and then either fits filters to a measured
 * head and writes them to a file, or prints the report stored in such a file. RunHrtfCommand
 * settles help and bad command lines itself and passes the rest to Fit or Show, whose return value
 * becomes the exit status. Results go to the out stream; progress, warnings and errors go to err,
 * so the two can be separated.
 */
#include "hosts/orvane-hrtf/HrtfCommand.h"

#include "core/hrtf/FilterFile.h"
#include "core/hrtf/HeadFit.h"
#include "hosts/shared/OptionTable.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace orvane::hrtf {
namespace {

constexpr const char* kUsage =
    "usage: orvane-hrtf fit LISTENER.sofa [-o LISTENER.orvf]\n"
    "       orvane-hrtf show FILE.orvf\n";

constexpr const char* kAbout =
    "Fits the headphone virtualizer's filters to a measured head (a SOFA file of\n"
    "head-related impulse responses) and writes them as a filter file, which\n"
    "orvane-render --hrtf, the LV2 plugin and the effect DLL play; shows the cue\n"
    "report of a filter file.\n\n";

// Swaps the extension and keeps the folder: "data/head.sofa" gives "data/head.orvf". A name
// without an extension gets one added.
std::filesystem::path DefaultOutput(const std::filesystem::path& sofa)
{
    std::filesystem::path out = sofa;
    return out.replace_extension(".orvf");
}

// Writing the filter file over the measured set would lose the measurement.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // With an error code, a path that cannot be examined gives false instead of an exception. That
    // is the usual case, as the output often does not exist yet. Links are followed, so another
    // name for the same file is caught too.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Redraws one status line in place: each call starts with a carriage return and overwrites the
// previous text. The stream is held by reference and must outlive the object.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : err_(err) {}
    void operator()(double fraction, const std::string& stage)
    {
        char text[32];
        std::snprintf(text, sizeof text, "\rfitting: %3d%% ", static_cast<int>(std::lround(fraction * 100.0)));
        // Padded so that a shorter stage clears a longer one.
        std::string line = text + stage;
        const std::size_t width = line.size();
        // If the last line had 30 characters and this one has 24, six spaces are added. Without
        // the comparison the unsigned subtraction would wrap when the new line is longer.
        line.append(width_ > width ? width_ - width : 0, ' ');
        width_ = width;
        err_ << line << std::flush;
    }
    void End() { err_ << "\n"; }

private:
    std::ostream& err_;
    std::size_t width_ = 0;
};

int Fit(const std::string& sofa, std::filesystem::path output, std::ostream& out, std::ostream& err)
{
    if (output.empty()) {
        output = DefaultOutput(sofa);
    }
    // Checked before the fit, so that a bad output name is refused before any work is done.
    if (SameFile(sofa, output)) {
        err << "orvane-hrtf: " << output.string() << ": is the measured set itself; name another output file\n";
        return 2;
    }
    ProgressLine progress(err);
    HeadFit fit;
    std::string error;
    // std::ref passes this very object, not a copy, so its width is kept from call to call.
    const bool fitted = FitHead(sofa, std::ref(progress), fit, error);
    // Ends the progress line on success and failure alike, so that the next message starts on a
    // line of its own.
    progress.End();
    if (!fitted) {
        err << "orvane-hrtf: " << error << "\n";
        return 1;
    }
    const FilterFileContents contents = FilterFileOfFit(std::filesystem::path(sofa).filename().string(), fit);
    // The desktop's file goes in a folder of its own that may not exist yet
    // (~/.config/orvane); a folder that cannot be made fails in the write.
    if (output.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(output.parent_path(), ignored);
    }
    if (!WriteFilterFile(output, contents, error)) {
        err << "orvane-hrtf: " << error << "\n";
        return 1;
    }
    char text[200];
    // The time error is held in seconds and shown in microseconds: 0.00002 becomes "20 us".
    std::snprintf(text, sizeof text, "worst ITD error %.0f us, worst ILD error 500 Hz to 4 kHz %.2f dB: targets %s\n",
                  fit.worst.itdSeconds * 1e6, fit.worst.ildCheckedDb, TargetsMet(fit.worst) ? "met" : "NOT met");
    out << "Wrote " << output.string() << ": " << text;
    // Missing the targets is only a warning: the file has been written and the status is still 0.
    if (!TargetsMet(fit.worst)) {
        err << "orvane-hrtf: warning: the filters miss the cue targets for this set; see orvane-hrtf show "
            << output.string() << "\n";
    }
    return 0;
}

int Show(const std::string& file, std::ostream& out, std::ostream& err)
{
    FilterFileContents contents;
    std::string error;
    if (!ReadFilterFile(file, contents, error)) {
        err << "orvane-hrtf: " << error << "\n";
        return 1;
    }
    out << contents.report;
    // Ends the report with a newline if it lacks one. The test for empty comes first because
    // back() needs at least one character.
    if (!contents.report.empty() && contents.report.back() != '\n') {
        out << "\n";
    }
    return 0;
}

}  // namespace

int RunHrtfCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool help = false;
    std::string output;
    // The handlers write to help and output by reference, so both must be declared before the
    // table and live as long as it does.
    const std::vector<OptionRow> table = {
        {"-o", "FILE", "the filter file to write (fit; default: the set's name with .orvf)",
         [&](const std::string& value, std::string&) {
             output = value;
             return true;
         }},
        {"--help", "", "this text",
         [&](const std::string&, std::string&) {
             help = true;
             return true;
         }},
    };
    std::vector<std::string> positional;
    std::string error;
    if (!ParseOptionTable(table, args, positional, error)) {
        err << "orvane-hrtf: " << error << "\n" << kUsage;
        return 2;
    }
    // Help is answered before the positional arguments are looked at, so --help works without a
    // command.
    if (help) {
        out << kUsage << "\n" << kAbout << OptionTableHelp(table);
        return 0;
    }
    if (positional.size() == 2 && positional[0] == "fit") {
        return Fit(positional[1], output, out, err);
    }
    // The -o option has no meaning for show, so giving it a file name there falls through to the
    // usage text and status 2.
    if (positional.size() == 2 && positional[0] == "show" && output.empty()) {
        return Show(positional[1], out, err);
    }
    err << kUsage;
    return 2;
}

}  // namespace orvane::hrtf
