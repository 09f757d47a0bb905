// orvane-hrtf's two commands with their output and exit status: a fit that
// writes a filter file the reader takes, its report shown again, and command
// lines and files that are refused without losing anything.
#include "hosts/orvane-hrtf/HrtfCommand.h"

#include "core/hrtf/FilterFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace orvane::hrtf {
namespace {

namespace fs = std::filesystem;

// Both streams are kept apart, so a test can tell a report on the output from a message on the
// error stream.
struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Calls the command in this process, with string streams in place of the console. `args` are the
// words after the program name, so an empty list is the tool started bare.
CommandRun Command(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunHrtfCommand(args, out, err);
    return {status, out.str(), err.str()};
}

// Raw bytes, for comparing a file before and after a command. A file that cannot be opened gives
// an empty string, just as an empty file does.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HrtfCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time apart. Tests of one process
        // share the name, so the folder is cleared before it is made.
        dir_ = fs::temp_directory_path() / ("orvane-hrtf-test-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static fs::path Set(const std::string& name) { return fs::path(ORVANE_HRTF_TEST_SETS) / name; }

    fs::path dir_;
};

TEST_F(HrtfCommand, FitsASetBesideItAndShowsItsReport)
{
    // The space and the apostrophe show that the name passes unaltered into the written path, the
    // stored source and the report.
    const fs::path sofa = dir_ / "Jane's head.sofa";
    fs::copy_file(Set("kemar-48k.sofa"), sofa);
    // Without -o the filter file goes beside the set, under the same name with .orvf in place of
    // .sofa.
    const CommandRun fit = Command({"fit", sofa.string()});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const fs::path written = dir_ / "Jane's head.orvf";
    EXPECT_NE(fit.out.find("Wrote " + written.string()), std::string::npos) << fit.out;
    EXPECT_NE(fit.out.find("targets met"), std::string::npos) << fit.out;
    // Progress goes to the error stream; the carriage return lets it overwrite its own line on a
    // terminal.
    EXPECT_NE(fit.err.find("\rfitting: 100% done"), std::string::npos) << fit.err;

    FilterFileContents contents;
    std::string error;
    ASSERT_TRUE(ReadFilterFile(written, contents, error)) << error;
    EXPECT_EQ(contents.source, "Jane's head.sofa");
    EXPECT_NE(contents.report.find("Rendered (Jane's head.sofa)"), std::string::npos);

    const CommandRun show = Command({"show", written.string()});
    EXPECT_EQ(show.status, 0) << show.err;
    // rfind from position 0 can match only at the very start, so 0 means "starts with" and
    // anything else gives npos.
    EXPECT_EQ(show.out.rfind("# Head-related filters fitted from Jane's head.sofa\n", 0), 0u) << show.out;
    EXPECT_EQ(show.out, contents.report);

    // The desktop's file, in a folder that does not exist yet.
    const fs::path desktop = dir_ / "config" / "orvane" / "head-filters.orvf";
    // Both config and config/orvane are missing here, so the command has to make the whole chain
    // of folders before it writes.
    const CommandRun into = Command({"fit", sofa.string(), "-o", desktop.string()});
    EXPECT_EQ(into.status, 0) << into.err;
    EXPECT_TRUE(ReadFilterFile(desktop, contents, error)) << error;
}

TEST_F(HrtfCommand, RefusesBadCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said;  // on the error stream, or the output for --help
    };
    // Status 2 means that the request itself was refused; a file that fails once it is opened
    // gives 1 in the tests below.
    const Case cases[] = {
        {{}, 2, "usage: orvane-hrtf fit"},
        {{"fit"}, 2, "usage:"},
        {{"show"}, 2, "usage:"},
        {{"fit", "a.sofa", "b.sofa"}, 2, "usage:"},
        {{"mend", "a.sofa"}, 2, "usage:"},
        {{"fit", "a.sofa", "-o"}, 2, "-o"},
        {{"fit", "a.sofa", "--louder"}, 2, "--louder"},
        {{"show", "a.orvf", "-o", "b.orvf"}, 2, "usage:"},
        {{"--help"}, 0, "orvane-hrtf show FILE.orvf"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        const CommandRun run = Command(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << run.out << run.err;
    }
}

// A failed fit leaves a filter file already there as it was, and the output
// is never the measured set itself.
TEST_F(HrtfCommand, LosesNothingOnAFailure)
{
    const fs::path kept = dir_ / "kept.orvf";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the command starts.
    std::ofstream(kept) << "an earlier fit";
    const CommandRun broken = Command({"fit", Set("single-ear.sofa").string(), "-o", kept.string()});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("orvane-hrtf: " + Set("single-ear.sofa").string() + ": a single-ear set"),
              std::string::npos)
        << broken.err;
    EXPECT_EQ(Contents(kept), "an earlier fit");

    const fs::path sofa = dir_ / "mine.sofa";
    fs::copy_file(Set("rate-8k.sofa"), sofa);
    const std::string before = Contents(sofa);
    // One file under two spellings: comparing the path strings would catch the first and miss the
    // second, which has an extra "." folder in it.
    for (const std::string& output : {sofa.string(), (dir_ / "." / "mine.sofa").string()}) {
        const CommandRun over = Command({"fit", sofa.string(), "-o", output});
        EXPECT_EQ(over.status, 2) << output;
        EXPECT_NE(over.err.find("is the measured set itself"), std::string::npos) << over.err;
    }
    EXPECT_EQ(Contents(sofa), before);
    // The two entries are kept.orvf and mine.sofa; a third would be an output or a temporary file
    // left by a refused run.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(HrtfCommand, ShowRefusesWhatIsNotAFilterFile)
{
    const fs::path damaged = dir_ / "damaged.orvf";
    std::ofstream(damaged) << "ORVF and then nothing that a writer writes";
    // Three ways not to be a filter file: the right first letters with nothing valid after them, a
    // real measured set, and no file at all.
    for (const fs::path& file : {damaged, Set("kemar-48k.sofa"), dir_ / "absent.orvf"}) {
        SCOPED_TRACE(file.string());
        const CommandRun show = Command({"show", file.string()});
        EXPECT_EQ(show.status, 1);
        EXPECT_TRUE(show.out.empty());
        EXPECT_NE(show.err.find(file.string()), std::string::npos) << show.err;
    }
}

}  // namespace
}  // namespace orvane::hrtf
