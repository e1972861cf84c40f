// flowarc-cli end to end: the real binary in a temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "windows/quoted.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX headers do not declare environ. SpawnCli and CaseBlindFolder pass it to posix_spawn so
// each child gets the test's current environment, including any variable a live ScopedEnvironment
// has set.
extern char** environ;
#endif

#include "archive/archive_summary.h"
#include "run/conversion_run.h"
#include "output/csv_writer.h"
#include "platform/file_io.h"
#include "presenter/messages.h"
#include "view/summary_text.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::CoreTable;
using test::FrameBytes;
using test::MakeArchive;
#ifdef _WIN32
using test::Quoted;
#endif
using test::ReadFileBytes;
using test::RecordingView;
using test::TempDir;
using test::WriteFileBytes;

// Holds what one run of a program left behind. On Windows, status stays -1 when the process could
// not be started. out and err are the text of standard output and standard error.
struct CliResult {
    int status = -1;
    std::string out, err;
    // On Windows the bytes as written, before the test reads them as UTF-8.
    std::string rawOut, rawErr;
};

#ifdef _WIN32
// Passes the UTF-8 text through test::PathOf's path, so its wstring is the UTF-16 form that the W
// calls and command lines take.
std::wstring Wide(const std::string& utf8) { return test::PathOf(utf8).wstring(); }

// Opens or truncates a capture file for the child to write to. CREATE_ALWAYS empties a capture
// left by an earlier run in the same folder, and FILE_SHARE_READ lets other readers open it while
// the child holds it.
HANDLE InheritableFile(const std::string& path) {
    // The TRUE member makes the handle inheritable. Without it, the child could not use the handle
    // even though CreateProcessW is called with bInheritHandles TRUE.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The build's folder: this test lies in its tests folder.
std::filesystem::path BuildFolder() {
    // GetModuleFileNameW with a null module gives this test executable's own path. For example,
    // build/tests/cli_test.exe loses its file name and then its tests folder, which leaves build.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path().parent_path();
}

// Turns bytes the child wrote in the OEM code page into UTF-8 so the tests can compare them with
// their UTF-8 expectations. Empty input returns at once, because a zero-length conversion call
// fails rather than giving an empty string.
std::string FromOemCodePage(const std::string& bytes) {
    if (bytes.empty()) return bytes;
    // Reserves one UTF-16 unit per input byte. The resize then trims the buffer to the count
    // MultiByteToWideChar returns, and that count is 0 when the conversion fails.
    std::wstring wide(bytes.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(GetOEMCP(), 0, bytes.data(), static_cast<int>(bytes.size()),
                                                             wide.data(), static_cast<int>(wide.size()))));
    return test::Utf8(std::filesystem::path(wide));
}

// The CLI and the demo archive are found relative to the build folder, so the test works from any
// current directory.
std::wstring CliProgram() { return (BuildFolder() / L"cli" / L"flowarc-cli.exe").wstring(); }
std::string DemoArchive() { return test::Utf8(BuildFolder() / L"demo" / L"demo.arc"); }

// program with these arguments, its standard output and error in dir, its
// exit code; flags are CreateProcessW's.
CliResult RunProgram(const TempDir& dir, const std::wstring& program, const std::vector<std::string>& args,
                     DWORD flags = 0, bool oneFile = false) {
    // The captures are named .stdout and .stderr inside dir. This is why the folder listings in
    // later tests expect those two names, or filter out names that start with a dot.
    const std::string outPath = dir / ".stdout", errPath = oneFile ? outPath : dir / ".stderr";
    // The program's own quoted path comes first on the command line, because the child's C runtime
    // takes argv[0] from it. Each argument is quoted on its own, so spaces and Cyrillic survive as
    // single arguments.
    std::wstring commandLine = Quoted(program);
    for (const std::string& a : args) commandLine += L" " + Quoted(Wide(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Without STARTF_USESTDHANDLES, CreateProcessW ignores the hStd* fields and the child would
    // not write into the capture files.
    si.dwFlags = STARTF_USESTDHANDLES;
    // Standard input is the test's own, so the child never waits on a new console for input.
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = InheritableFile(outPath);
    // As "2>&1": one handle, one file position.
    si.hStdError = oneFile ? si.hStdOutput : InheritableFile(errPath);
    PROCESS_INFORMATION pi{};
    CliResult result;
    // commandLine.data() gives a writable buffer. CreateProcessW may change the command-line
    // string in place, so a const buffer cannot be passed.
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                        nullptr, &si, &pi);
    EXPECT_TRUE(started) << GetLastError();
    // The child holds its own inherited copies, so the parent closes its handles right after the
    // start. When oneFile is true, hStdError is the same handle and is closed only here.
    CloseHandle(si.hStdOutput);
    if (!oneFile) CloseHandle(si.hStdError);
    if (started) {
        // Waits without a limit, so a child that never ends also holds up the test.
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        result.status = static_cast<int>(code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    // What flowarc-cli writes to a file is in the console's code page (JSON
    // is ASCII, the same in it).
    result.rawOut = ReadFileBytes(outPath);
    // When oneFile is true, both streams went into the .stdout file in the order they were
    // written. rawErr then stays empty and the tests look only at out.
    result.rawErr = oneFile ? std::string() : ReadFileBytes(errPath);
    result.out = FromOemCodePage(result.rawOut);
    result.err = FromOemCodePage(result.rawErr);
    return result;
}

// Runs flowarc-cli with no extra creation flags and with separate stdout and stderr files.
CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    return RunProgram(dir, CliProgram(), args);
}

// A helper program in the build's tests/windows folder. The interrupt tests pass it the watched
// folder, then the CLI's path and its arguments.
std::wstring ConsoleProgram() { return (BuildFolder() / L"tests" / L"windows" / L"console_interrupt.exe").wstring(); }
#else
// Starts the binary with these arguments and file actions; consumes the actions.
pid_t SpawnCli(posix_spawn_file_actions_t& actions, const std::vector<std::string>& args) {
    std::vector<std::string> argvStrings = {FLOWARC_CLI};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // a.data() gives the non-const char* that posix_spawn's argv parameter needs.
    for (auto& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number rather than setting errno, so a nonzero result is the
    // failure that EXPECT_EQ records.
    EXPECT_EQ(posix_spawn(&pid, FLOWARC_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    const std::string outPath = dir / ".stdout", errPath = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened in the child only, with O_TRUNC and mode 0600, so each run
    // starts from empty captures.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = SpawnCli(actions, args);
    CliResult result;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal is reported as 128 plus the signal number, the way shells report
    // it. For example, SIGSEGV (11) gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

// FLOWARC_DEMO_ARCHIVE comes from the build, as FLOWARC_CLI does.
std::string DemoArchive() { return FLOWARC_DEMO_ARCHIVE; }
#endif

// A single frame of unit code 3 on 01.03.2021. The tests expect it at 00:00:sec, so Reading(2) is
// shown as 01.03.2021 00:00:02.
FrameBytes Reading(std::uint8_t sec) {
    FrameBytes f;
    f.year = 2021;
    f.month = 3;
    f.day = 1;
    f.sec = sec;
    f.flowBits = 0x41200000;  // 10.0
    f.unit = 3;
    return f;
}

// The demo archive is copied into the temporary folder, so its table lands there and the build's
// copy is never touched. The outcome line goes to stderr, and stdout stays empty.
TEST(Cli, ConvertsTheDemoArchiveLikeTheCore) {
    TempDir dir;
    const std::string archive = dir / "demo.arc";
    std::filesystem::copy_file(test::PathOf(DemoArchive()), test::PathOf(archive));
    // A snapshot of the archive's bytes, which proves after the run that converting only reads the
    // archive.
    const std::string before = ReadFileBytes(archive);
    const CliResult r = RunCli(dir, {archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, archive + ": готово. " + ExportFileLabel + (dir / "demo.txt") + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFileBytes(dir / "demo.txt"), CoreTable(DemoArchive()));
    EXPECT_EQ(ReadFileBytes(archive), before);
}

// However many archives are converted at once, the outcomes come in the
// order of the arguments and every table is the serial run's.
TEST(Cli, BatchGoesOnPastFailuresAndExitsOne) {
    TempDir dir;
    // one.bin and three.bin are plain 24-byte archives. other.bin is built with 'K', which the
    // test expects to be refused as unsupported. missing.bin is never written, and four.bin has
    // 32-byte frames.
    WriteFileBytes(dir / "one.bin", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "other.bin", MakeArchive(24, {Reading(2)}, 'K'));
    WriteFileBytes(dir / "three.bin", MakeArchive(24, {Reading(3)}));
    WriteFileBytes(dir / "four.bin", MakeArchive(32, {Reading(4), Reading(5)}));
    // The lines appear in argument order whatever the job count. They end with a tally of 5
    // archives, 3 converted and 2 not, and two failures give exit status 1.
    const std::string expected =
        (dir / "one.bin") + ": готово. " + ExportFileLabel + (dir / "one.txt") + "\n" +
        (dir / "other.bin") + ": " + UnsupportedArchiveText + "\n" +
        (dir / "missing.bin") + ": " + ArchiveOpenFailedText(dir / "missing.bin", "нет такого файла или папки") +
        "\n" + (dir / "three.bin") + ": готово. " + ExportFileLabel + (dir / "three.txt") + "\n" +
        (dir / "four.bin") + ": готово. " + ExportFileLabel + (dir / "four.txt") + "\n" +
        "Архивов: 5, преобразовано: 3, не преобразовано: 2\n";
    const std::string tables[] = {"one.txt", "three.txt", "four.txt"};
    std::vector<std::string> serial;
    // "-j 8" stands for the option and its number as two separate arguments. It is split just
    // below, while the other three spellings are passed as one argument each.
    for (const char* jobs : {"-j1", "-j2", "--jobs=3", "-j 8"}) {
        SCOPED_TRACE(jobs);
        // Removing the tables first means each pass reads only what its own run wrote, not what
        // the previous pass wrote.
        for (const std::string& table : tables) std::filesystem::remove(dir / table);
        std::vector<std::string> args = {"--quiet"};
        if (std::string(jobs) == "-j 8") {
            args.insert(args.end(), {"-j", "8"});
        } else {
            args.push_back(jobs);
        }
        args.insert(args.end(), {dir / "one.bin", dir / "other.bin", dir / "missing.bin", dir / "three.bin",
                                 dir / "four.bin"});
        const CliResult r = RunCli(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, expected);
        EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
        std::vector<std::string> written;
        for (const std::string& table : tables) written.push_back(ReadFileBytes(dir / table));
        // The first pass, -j1, becomes the serial reference. Each later pass must produce
        // byte-identical tables.
        if (serial.empty()) {
            serial = written;
            EXPECT_EQ(written[0], CoreTable(dir / "one.bin"));
        } else {
            EXPECT_TRUE(written == serial) << "a table differs from the serial run's";
        }
    }
}

// Two archives whose outputs are one file: the first writes it, the later
// one is refused it with both named, at one job and at several alike.
TEST(Cli, AnOutputTwoArchivesShareIsWrittenOnceForTheFirst) {
    TempDir dir;
    // a.bin and a.dat share the stem a, so their tables and CSV files would take the same paths.
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "a.dat", MakeArchive(24, {Reading(2), Reading(3)}));
    WriteFileBytes(dir / "b.bin", MakeArchive(24, {Reading(4)}));
    // The test expects .hidden's outputs to be .txt and .csv. So .hidden and .other collide just
    // as a.bin and a.dat do.
    WriteFileBytes(dir / ".hidden", MakeArchive(24, {Reading(5)}));
    WriteFileBytes(dir / ".other", MakeArchive(24, {Reading(6)}));
    // Builds one success line: the archive, "готово.", the format's label and the output path.
    const auto done = [&](const std::string& archive, const std::string& label, const std::string& output) {
        return archive + ": готово. " + label + output + "\n";
    };
    const std::string expected =
        done(dir / "a.bin", ExportFileLabel, dir / "a.txt") + done(dir / "a.bin", CsvFileLabel, dir / "a.csv") +
        (dir / "a.dat") + ": " + OutputSharedText(OutputFormat::Table, dir / "a.txt", dir / "a.bin", dir / "a.dat") +
        "\n" + (dir / "a.dat") + ": " +
        OutputSharedText(OutputFormat::Csv, dir / "a.csv", dir / "a.bin", dir / "a.dat") + "\n" +
        done(dir / "b.bin", ExportFileLabel, dir / "b.txt") + done(dir / "b.bin", CsvFileLabel, dir / "b.csv") +
        done(dir / ".hidden", ExportFileLabel, dir / ".txt") + done(dir / ".hidden", CsvFileLabel, dir / ".csv") +
        (dir / ".other") + ": " + OutputSharedText(OutputFormat::Table, dir / ".txt", dir / ".hidden", dir / ".other") +
        "\n" + (dir / ".other") + ": " +
        OutputSharedText(OutputFormat::Csv, dir / ".csv", dir / ".hidden", dir / ".other") + "\n" +
        "Архивов: 5, преобразовано: 3, не преобразовано: 2\n";
    // Checks that the shared-output message quotes both archives by their full paths, so the
    // expected text is tied to its wording and not only to the helper that builds it.
    EXPECT_NE(expected.find("совпадает у архивов \"" + (dir / "a.bin") + "\" и \"" + (dir / "a.dat") + "\""),
              std::string::npos);
    // -j5 runs every archive at once, so the refusal cannot depend on which archive finishes
    // first.
    for (const char* jobs : {"-j1", "-j5"}) {
        SCOPED_TRACE(jobs);
        const CliResult r = RunCli(dir, {"--quiet", jobs, "-f", "table,csv", dir / "a.bin", dir / "a.dat",
                                         dir / "b.bin", dir / ".hidden", dir / ".other"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, expected);
        EXPECT_TRUE(ReadFileBytes(dir / "a.txt") == CoreTable(dir / "a.bin")) << "not the first archive's table";
        EXPECT_TRUE(ReadFileBytes(dir / ".txt") == CoreTable(dir / ".hidden")) << "not the first archive's table";
        // One frame: the first archive's CSV file, not the later one's two.
        const std::string csv = ReadFileBytes(dir / "a.csv");
        // A CSV file of one frame has a header line and one row, which makes two newlines. a.dat's
        // two frames would make three.
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
    }
}

// One archive named twice, by paths that reach one entry, is one archive of
// the batch: converted once, counted once.
TEST(Cli, AnArchiveNamedTwiceIsConvertedOnce) {
    TempDir dir;
    // The archives sit in a subfolder d, so the "//" and "./" spellings below have a folder
    // component to act on.
    std::filesystem::create_directory(dir.path() / "d");
    WriteFileBytes(dir / "d/a.bin", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "d/b.bin", MakeArchive(24, {Reading(2)}));
    const std::string a = dir / "d/a.bin", b = dir / "d/b.bin";
    // Both spellings reach d/a.bin through the same directory entry. On Windows the case variant
    // does too, because its default file systems ignore case in names.
    std::vector<std::string> again = {(dir / "d") + "//a.bin", (dir / "d/./a.bin")};
#ifdef _WIN32
    again.push_back(dir / "d/A.BIN");
#endif
    for (const char* jobs : {"-j1", "-j4"}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> args = {"--quiet", jobs, "-f", "table,csv", a};
        args.insert(args.end(), again.begin(), again.end());
        args.push_back(b);
        const CliResult r = RunCli(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Only a and b are told, each once per format, and the tally counts 2 archives.
        EXPECT_EQ(r.err, a + ": готово. " + ExportFileLabel + (dir / "d/a.txt") + "\n" + a + ": готово. " +
                             CsvFileLabel + (dir / "d/a.csv") + "\n" + b + ": готово. " + ExportFileLabel +
                             (dir / "d/b.txt") + "\n" + b + ": готово. " + CsvFileLabel + (dir / "d/b.csv") +
                             "\nАрхивов: 2, преобразовано: 2, не преобразовано: 0\n");
        EXPECT_TRUE(ReadFileBytes(dir / "d/a.txt") == CoreTable(a));
    }
}

// An archive's output that is another archive of the batch is refused, both
// named, before either is converted, so that archive is read as it was,
// whichever runs first; here and in an output folder that holds one.
TEST(Cli, AnOutputThatIsAnotherArchiveIsRefusedAndThatArchiveKept) {
    TempDir dir;
    std::filesystem::create_directories(test::PathOf(dir / "x"));
    std::filesystem::create_directories(test::PathOf(dir / "out"));
    // named and csvNamed are archives placed exactly where other archives' outputs would go. The
    // checks after each run compare those files against these bytes.
    const std::string named = MakeArchive(24, {Reading(1)}), csvNamed = MakeArchive(24, {Reading(2), Reading(3)});
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(4)}));
    // a.txt is an archive in its own right and also the path of a.bin's table.
    WriteFileBytes(dir / "a.txt", named);
    WriteFileBytes(dir / "x/a.bin", MakeArchive(24, {Reading(5)}));
    // The archive named as its output is, for the lines to name it alike.
    const std::string outTable = OutputPathIn(dir / "out", "a.bin", ".txt");
    // x/a.bin's CSV in the output folder would take this path. The line below puts an archive
    // there.
    const std::string outCsv = OutputPathIn(dir / "out", "a.bin", ".csv");
    WriteFileBytes(outCsv, csvNamed);
    // Each case holds a label, the arguments after --quiet and the job option, and the whole
    // stderr expected.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"beside the archives",
         {dir / "a.bin", dir / "a.txt"},
         (dir / "a.bin") + ": " + OutputIsOtherArchiveText(OutputFormat::Table, dir / "a.txt", dir / "a.txt") +
             "\n" + (dir / "a.txt") + ": " + TableIsArchiveText(dir / "a.txt") + "\n" +
             "Архивов: 2, преобразовано: 0, не преобразовано: 2\n"},
        {"in the output folder",
         {"-f", "table,csv", "-o", dir / "out", dir / "x/a.bin", outCsv},
         (dir / "x/a.bin") + ": " + OutputIsOtherArchiveText(OutputFormat::Csv, outCsv, outCsv) + "\n" +
             (dir / "x/a.bin") + ": готово. " + ExportFileLabel + outTable + "\n" + outCsv + ": " +
             OutputSharedText(OutputFormat::Table, outTable, dir / "x/a.bin", outCsv) + "\n" +
             outCsv + ": " + OutputIsArchiveText(OutputFormat::Csv, outCsv) + "\n" +
             "Архивов: 2, преобразовано: 0, не преобразовано: 2\n"},
    };
    // The message must name the conflicting path and the archive it is, each in quotes.
    EXPECT_NE(cases[0].err.find("\"" + (dir / "a.txt") + "\" совпадает с архивным файлом \"" + (dir / "a.txt") + "\""),
              std::string::npos);
    for (const auto& c : cases) {
        for (const char* jobs : {"-j1", "-j2"}) {
            SCOPED_TRACE(std::string(c.name) + " " + jobs);
            std::vector<std::string> args = {"--quiet", jobs};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const CliResult r = RunCli(dir, args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.err);
            // Checked after every run and every job count: neither archive file changes, whichever
            // conversion would have run first.
            EXPECT_TRUE(ReadFileBytes(dir / "a.txt") == named) << "the archive a.txt was overwritten";
            EXPECT_TRUE(ReadFileBytes(outCsv) == csvNamed) << "the archive out/a.csv was overwritten";
        }
    }
    // Checked once after the loops: x/a.bin's table went into the output folder, not beside
    // x/a.bin.
    EXPECT_TRUE(ReadFileBytes(outTable) == CoreTable(dir / "x/a.bin"));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "x/a.txt")));
}

TEST(Cli, OutputFolderTakesEveryOutputNamedAsBesideTheArchiveAndMustExist) {
    TempDir dir;
    std::filesystem::create_directories(test::PathOf(dir / "one"));
    std::filesystem::create_directories(test::PathOf(dir / "two"));
    // A Cyrillic folder name, so the -o value and the output paths in the messages are not ASCII.
    std::filesystem::create_directories(test::PathOf(dir / "вывод"));
    WriteFileBytes(dir / "one/a.bin", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "two/a.bin", MakeArchive(24, {Reading(2), Reading(3)}));
    WriteFileBytes(dir / "two/b.bin", MakeArchive(24, {Reading(4)}));
    const std::string out = dir / "вывод";
    // Both a.bin archives, from one and two, map to the same table name inside the output folder.
    const std::string a = OutputPathIn(out, "a.bin", ".txt"), b = OutputPathIn(out, "b.bin", ".txt");
    for (const char* jobs : {"-j1", "-j3"}) {
        SCOPED_TRACE(jobs);
        // The two a.bin archives collide, so the first one's table wins, one archive goes
        // unconverted and the status is 1.
        const CliResult r = RunCli(dir, {"-q", jobs, "-o", out, dir / "one/a.bin", dir / "two/a.bin", dir / "two/b.bin"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, (dir / "one/a.bin") + ": готово. " + ExportFileLabel + a + "\n" + (dir / "two/a.bin") + ": " +
                             OutputSharedText(OutputFormat::Table, a, dir / "one/a.bin", dir / "two/a.bin") + "\n" +
                             (dir / "two/b.bin") + ": готово. " + ExportFileLabel + b + "\n" +
                             "Архивов: 3, преобразовано: 2, не преобразовано: 1\n");
        EXPECT_TRUE(ReadFileBytes(a) == CoreTable(dir / "one/a.bin")) << "not the first archive's table";
        EXPECT_TRUE(ReadFileBytes(b) == CoreTable(dir / "two/b.bin"));
        // Nothing is written beside the archives when -o is given.
        EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "one/a.txt")));
        EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "two/b.txt")));
    }
    // The same through --output-dir=, with the other outputs.
    EXPECT_EQ(RunCli(dir, {"-q", "--output-dir=" + out, "-f", "csv", dir / "two/b.bin"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(test::PathOf(OutputPathIn(out, "b.bin", ".csv"))));

    WriteFileBytes(dir / "file", "not a folder");
    const struct {
        std::string folder, reason;
    } bad[] = {{dir / "missing", "нет такого файла или папки"}, {dir / "file", "это не папка"}};
    for (const auto& c : bad) {
        const CliResult r = RunCli(dir, {"-o", c.folder, dir / "two/b.bin"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "flowarc-cli: папка для выходных файлов \"" + c.folder + "\": " + c.reason +
                             "\nПодробнее: flowarc-cli --help\n");
    }
    // -o with no value after it also ends with status 2.
    EXPECT_EQ(RunCli(dir, {"-o"}).status, 2);
}

// An archive named arch.txt would have its own table written over itself. The run is refused with
// status 1, and the archive keeps its bytes.
TEST(Cli, RefusesToOverwriteAnArchiveNamedTxt) {
    TempDir dir;
    const std::string archive = MakeArchive(24, {Reading(1)});
    WriteFileBytes(dir / "arch.txt", archive);
    const CliResult r = RunCli(dir, {dir / "arch.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(TableIsArchiveText(dir / "arch.txt")), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(dir / "arch.txt"), archive);
}

TEST(Cli, FormatsWritesEachOutputInOrderAndNamesIt) {
    TempDir dir;
    WriteFileBytes(dir / "arch.bin", MakeArchive(24, {Reading(1), Reading(2)}));
    // The second spelling names xlsx twice. It still gives the same two lines in the same order,
    // so a repeated format is written only once.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-f", "xlsx,csv"}, {"--format=xlsx,csv,xlsx"}, {"--format", "xlsx,csv"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        std::vector<std::string> all = args;
        all.push_back(dir / "arch.bin");
        const CliResult r = RunCli(dir, all);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, (dir / "arch.bin") + ": готово. Имя файла Excel: " + (dir / "arch.xlsx") + "\n" +
                             (dir / "arch.bin") + ": готово. Имя файла CSV: " + (dir / "arch.csv") + "\n");
        // The CSV starts with its header's first column. The workbook starts with "PK", the
        // signature of the ZIP container that xlsx files use.
        EXPECT_EQ(ReadFileBytes(dir / "arch.csv").substr(0, 6), "frame,");
        EXPECT_EQ(ReadFileBytes(dir / "arch.xlsx").substr(0, 2), "PK");
    }
    // The table only when asked for, and by default.
    EXPECT_FALSE(std::filesystem::exists(dir / "arch.txt"));
    EXPECT_EQ(RunCli(dir, {"--format=table", dir / "arch.bin"}).status, 0);
    EXPECT_EQ(ReadFileBytes(dir / "arch.txt"), CoreTable(dir / "arch.bin"));
}

TEST(Cli, EachOutputIsToldInOrderWhateverBecameOfTheOthers) {
    // One output's path is a folder: its line says why, and the outputs
    // written before and after it are named all the same.
    const std::string folder = "это папка, а не файл";
    const struct {
        const char* blocked;
        OutputFormat format;
    } cases[] = {{"arch.txt", OutputFormat::Table},
                 {"arch.xlsx", OutputFormat::Xlsx},
                 {"arch.csv", OutputFormat::Csv},
                 {"arch.pdf", OutputFormat::Pdf}};
    for (const auto& c : cases) {
        // Each case gets its own folder, so outputs from an earlier case cannot be mistaken for
        // this one's.
        TempDir dir;
        WriteFileBytes(dir / "arch.bin", MakeArchive(24, {Reading(1)}));
        // A folder at one output's path makes only that output's write fail.
        std::filesystem::create_directory(test::PathOf(dir / c.blocked));
        const CliResult r = RunCli(dir, {"-f", "table,xlsx,csv,pdf", dir / "arch.bin"});
        EXPECT_EQ(r.status, 1) << c.blocked;
        std::string expected;
        for (const OutputFormat format :
             {OutputFormat::Table, OutputFormat::Xlsx, OutputFormat::Csv, OutputFormat::Pdf}) {
            // The lines are expected in the order table, xlsx, csv, pdf, whichever format was
            // blocked. Every other output must exist as a regular file.
            const std::string path = OutputPathFor(dir / "arch.bin", OutputExtension(format));
            expected += (dir / "arch.bin") + ": " +
                        (format == c.format ? OutputWriteFailedText(format, path, folder)
                                            : std::string("готово. ") + ExportFileLabelFor(format) + path) +
                        "\n";
            if (format != c.format) {
                EXPECT_TRUE(std::filesystem::is_regular_file(test::PathOf(path))) << path;
            }
        }
        EXPECT_EQ(r.err, expected);
    }
}

#ifndef _WIN32
// The report's text as pdftotext reads it: poppler-utils of the build machine.
std::string PdfText(const std::string& path) {
    std::string out;
    // The path is put in single quotes for the shell, which is enough for the temporary folder's
    // names.
    if (FILE* p = popen(("pdftotext -layout '" + path + "' - 2>&1").c_str(), "r")) {
        char buf[4096];
        // Appends each chunk until fread returns 0 at end of output.
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) != 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}
#endif

// The report beside each archive or in -o's folder, in a batch, of a range
// under the range's name; nothing else left behind.
TEST(Cli, PdfReportOfEachArchiveBesideItInAFolderAndOfARange) {
    TempDir dir;
    // out receives the second run's PDF reports, which the assertions compare with the ones
    // written beside the archives.
    const std::string a = dir / "a.bin", b = dir / "b.bin", out = dir / "out";
    WriteFileBytes(a, MakeArchive(24, {Reading(1), Reading(2), Reading(3)}));
    WriteFileBytes(b, MakeArchive(24, {Reading(7)}));
    std::filesystem::create_directory(test::PathOf(out));
    for (const char* jobs : {"-j1", "-j2"}) {
        SCOPED_TRACE(jobs);
        // All four formats for two archives: eight lines in archive order, each format in list
        // order, then the tally.
        const CliResult r = RunCli(dir, {jobs, "-f", "table,xlsx,csv,pdf", a, b});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string told;
        for (const std::string& archive : {a, b}) {
            for (const OutputFormat format :
                 {OutputFormat::Table, OutputFormat::Xlsx, OutputFormat::Csv, OutputFormat::Pdf}) {
                told += archive + ": готово. " + ExportFileLabelFor(format) +
                        OutputPathFor(archive, OutputExtension(format)) + "\n";
            }
        }
        EXPECT_EQ(r.err, told + "Архивов: 2, преобразовано: 2, не преобразовано: 0\n");
        // The same archives again, with reports only, into out.
        EXPECT_EQ(RunCli(dir, {"-q", jobs, "-o", out, "-f", "pdf", a, b}).status, 0);
    }
    // After both passes and both job counts, the folder holds exactly the captures, the archives,
    // their four outputs each and out. No temporary file is left behind.
    EXPECT_EQ(test::FileNames(dir), (std::vector<std::string>{".stderr", ".stdout", "a.bin", "a.csv", "a.pdf", "a.txt",
                                                               "a.xlsx", "b.bin", "b.csv", "b.pdf", "b.txt", "b.xlsx",
                                                               "out"}));
    std::set<std::string> inOut;
    // A set makes the check independent of the order directory_iterator lists entries in.
    for (const auto& e : std::filesystem::directory_iterator(test::PathOf(out))) inOut.insert(test::Utf8(e.path().filename()));
    EXPECT_EQ(inOut, (std::set<std::string>{"a.pdf", "b.pdf"}));

    // With a unit, the range's days' table holds the range's frames alone:
    // two frames of 10 m3/s, a second each.
    const CliResult range = RunCli(
        dir, {"-q", "-f", "pdf", "--unit=3=м3/с", "--from=2021-03-01T00:00:02", "--to=2021-03-01T00:00:04", a});
    // The range's report is written under a name built from the range, not over a.pdf.
    EXPECT_EQ(range.status, 0) << range.err;
    // The bounds go into the name with their colons turned into hyphens, between the stem and the
    // extension.
    const std::string part = dir / "a_2021-03-01T00-00-02_2021-03-01T00-00-04.pdf";
    EXPECT_EQ(ReadFileBytes(part).substr(0, 5), "%PDF-");
#ifndef _WIN32
    const std::string whole = PdfText(dir / "a.pdf");
    // a.pdf must name the archive by file name and by full path, show frames 1 to 3, count three
    // frames and count them under unit code 3.
    for (const std::string& t : {std::string("a.bin"), a, std::string("Создано: "),
                                 std::string("Показано: 01.03.2021 00:00:01 – 01.03.2021 00:00:03"),
                                 std::string("Кадров: 3"), std::string("Код единицы 3: кадров 3")}) {
        EXPECT_NE(whole.find(t), std::string::npos) << t << "\n" << whole;
    }
    // pdftotext prints "Syntax" in its parse messages, and 2>&1 would put any such message into
    // this text.
    EXPECT_EQ(whole.find("Syntax"), std::string::npos) << whole;
    // The report in out has the same text up to its frame count as the one beside the archive.
    EXPECT_EQ(PdfText(out + "/a.pdf").find("Кадров: 3"), whole.find("Кадров: 3"));
    const std::string single = PdfText(dir / "b.pdf");
    // One frame is not a plot: the page says why, as the view does.
    EXPECT_NE(single.find(b + ": верная дата и время есть только у одного кадра (01.03.2021 00:00:07)"),
              std::string::npos)
        << single;
    const std::string shown = PdfText(part);
    EXPECT_NE(shown.find("Показано: 01.03.2021 00:00:02 – 01.03.2021 00:00:03"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Кадров: 2"), std::string::npos) << shown;
    // -layout pads columns with runs of spaces, so collapsing them to one space lets the rows be
    // compared as plain text.
    const std::string rows = std::regex_replace(shown, std::regex(" +"), " ");
    // Frames 2 and 3, each 10 m3/s for one second, give 20 m3 forward and 0 reverse. Both the day
    // row and the total row must show this.
    for (const char* row : {"01.03.2021 3, м3/с 20,000 м3 20,000 0,000 0:00 0:00 10,000000 01.03.2021 00:00:02",
                            "Итого 3, м3/с 20,000 м3 20,000 0,000 0:00 0:00 10,000000 01.03.2021 00:00:02"}) {
        EXPECT_NE(rows.find(row), std::string::npos) << row << "\n" << shown;
    }
    // The whole report was made without --unit, so it has no days' table and no total row.
    EXPECT_EQ(whole.find("Итого"), std::string::npos) << "no unit, no days' table";
#endif
}

// A usage error names its fault in one line, points to --help, exits 2
// and converts nothing, not even the archives named before the fault.
TEST(Cli, UsageErrorsNameTheFaultAndConvertNothing) {
    TempDir dir;
    const std::string archive = dir / "a.bin";
    WriteFileBytes(archive, MakeArchive(24, {Reading(1)}));
    // The fault text shared by the first three cases, where no archive is named at all.
    const std::string noArchive = "не указан архивный файл";
    const struct {
        std::vector<std::string> args;
        std::string fault;
    } cases[] = {
        {{}, noArchive},
        {{"-q"}, noArchive},
        {{"--quiet", "--"}, noArchive},
        {{"--frobnicate", archive}, "неизвестный параметр \"--frobnicate\""},
        {{archive, "-x"}, "неизвестный параметр \"-x\""},
        {{archive, "--quiet=yes"}, "неизвестный параметр \"--quiet=yes\""},
        {{"-qV", archive}, "неизвестный параметр \"-qV\""},
        {{"-j", "0", archive}, "число одновременных преобразований должно быть от 1 до 1024: \"0\""},
        {{"--jobs=two", archive}, "число одновременных преобразований должно быть от 1 до 1024: \"two\""},
        {{"-j2x", archive}, "число одновременных преобразований должно быть от 1 до 1024: \"2x\""},
        {{archive, "-j"}, "не указано число для -j"},
        {{"--jobsy", archive}, "неизвестный параметр \"--jobsy\""},
        {{"-f", "ps", archive}, "неизвестный формат \"ps\" (table, xlsx, csv или pdf)"},
        {{"--format=xlsx,", archive}, "неизвестный формат \"xlsx,\" (table, xlsx, csv или pdf)"},
        {{"--format=", archive}, "неизвестный формат \"\" (table, xlsx, csv или pdf)"},
        {{archive, "-f"}, "для параметра \"-f\" не указан формат"},
        {{"--unit=3=м3", archive}, BadUnitText("3=м3")},
        {{"--unit", "3 м3/ч", archive}, BadUnitText("3 м3/ч")},
        {{"--unit=70000=м3/ч", archive}, BadUnitText("70000=м3/ч")},
        {{archive, "--unit"}, "не указано значение для --unit"},
        {{"--periods=week", "--summary", archive}, "--periods: \"week\" - не hour и не day"},
        {{"--periods=hour", archive}, "--periods указывается вместе с --summary"},
        {{"--day-start=24", archive}, "час начала суток должен быть от 0 до 23: \"24\""},
        {{"--day-start=-1", archive}, "час начала суток должен быть от 0 до 23: \"-1\""},
        {{"--units=" + (dir / "none.conf"), archive},
         UnitsFileFailedText(dir / "none.conf", SystemErrorReason(ENOENT))},
    };
    // Every case must give the same two-line shape: the fault, then the pointer to --help.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "flowarc-cli: " + c.fault + "\nПодробнее: flowarc-cli --help\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
    }
}

TEST(Cli, ARangeOfTimeWritesItsOwnNamedOutputsAndItsSummary) {
    TempDir dir;
    // What the runs left beside the archive, the runs' own captures aside.
    const auto written = [&] {
        std::vector<std::string> names;
        for (const std::string& name : test::FileNames(dir)) {
            if (name[0] != '.') names.push_back(name);
        }
        return names;
    };
    const std::string archive = dir / "a.bin";
    WriteFileBytes(archive, MakeArchive(24, {Reading(1), Reading(2), Reading(3)}));
    const struct {
        std::vector<std::string> args;
        std::string fault;
    } refused[] = {
        {{"-f", "csv", "--from=2021-03-01", archive}, "--from и --to указываются вместе"},
        {{"-f", "csv", "--to", "2021-03-01", archive}, "--from и --to указываются вместе"},
        {{"-f", "csv", "--from=2021-03-01", "--to=2021-03-01", archive},
         "время --from должно быть раньше времени --to"},
        {{"-f", "csv", "--from=01.03.2021", "--to=2021-03-02", archive},
         "время --from \"01.03.2021\" не в виде ГГГГ-ММ-ДД, ГГГГ-ММ-ДДTчч:мм или ГГГГ-ММ-ДДTчч:мм:сс"},
        {{"-f", "csv", "--from=2021-03-01T8:00", "--to=2021-03-02", archive},
         "время --from \"2021-03-01T8:00\" не в виде ГГГГ-ММ-ДД, ГГГГ-ММ-ДДTчч:мм или ГГГГ-ММ-ДДTчч:мм:сс"},
        // Of the form, but no such day or time: said so, not as a wrong form.
        {{"-f", "csv", "--from=2023-02-29", "--to=2023-03-02", archive},
         "время --from \"2023-02-29\": такого дня нет в календаре"},
        {{"-f", "csv", "--from=2021-03-01", "--to", "2021-03-01T24:00", archive},
         "время --to \"2021-03-01T24:00\": такого времени суток нет (часы от 00 до 23, минуты и секунды от 00 до 59)"},
        {{"-f", "csv", "--from=2021-03-01", "--to=2021-03-01 23:59:60", archive},
         "время --to \"2021-03-01 23:59:60\": такого времени суток нет (часы от 00 до 23, минуты и секунды от 00 до 59)"},
        {{"-f", "csv", "--from=2021-03-01", archive, "--to"}, "не указано время для --to"},
        {{"--from=2021-03-01", "--to=2021-03-02", archive}, "для диапазона укажите --format=xlsx, csv, pdf или --summary"},
        {{"-f", "csv,table", "--from=2021-03-01", "--to=2021-03-02", archive},
         "текстовая таблица всегда содержит все кадры: для диапазона формат xlsx, csv или pdf"},
        {{"--fromage", archive}, "неизвестный параметр \"--fromage\""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "flowarc-cli: " + c.fault + "\nПодробнее: flowarc-cli --help\n");
        EXPECT_EQ(written(), (std::vector<std::string>{"a.bin"}));
    }

    // Seconds 2 and 3 of 01.03.2021: the range's own CSV file beside the
    // archive, and no other.
    const CliResult r = RunCli(dir, {"-q", "-f", "csv", "--from=2021-03-01T00:00:02", "--to", "2021-03-01 00:00:04",
                                     archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(written(), (std::vector<std::string>{"a.bin", "a_2021-03-01T00-00-02_2021-03-01T00-00-04.csv"}));
    EXPECT_EQ(ReadFileBytes(dir / "a_2021-03-01T00-00-02_2021-03-01T00-00-04.csv"),
              std::string(CsvHeader) + "1,2021-03-01 00:00:02,10,0x0000,0x0000,0x0000,3\r\n"
                                       "2,2021-03-01 00:00:03,10,0x0000,0x0000,0x0000,3\r\n");
    // A range that holds no frame writes nothing, says so, and is not converted.
    const flowarc::TimeWindow y1999{*FrameTime(FrameRecord{0, 0, 0, 1, 1, 1999}), *FrameTime(FrameRecord{0, 0, 0, 2, 1, 1999})};
    for (const char* jobs : {"-j1", "-j2"}) {
        SCOPED_TRACE(jobs);
        const CliResult empty =
            RunCli(dir, {"-q", jobs, "-f", "csv,xlsx", "--from", "1999-01-01", "--to=1999-01-02", archive});
        // No frame in the range means status 1, one line for the archive and no tally for a single
        // archive.
        EXPECT_EQ(empty.status, 1);
        EXPECT_EQ(empty.err, archive + ": " + EmptyRangeText(archive, y1999) + "\n");
        // Only the two captures may differ between the full listing and written(). written() still
        // holds a.bin and the earlier range CSV, and nothing for the empty range.
        EXPECT_EQ(test::FileNames(dir).size(), written().size() + 2) << "more than the runs' own captures";
        EXPECT_EQ(written().size(), 2u);
        // Beside an archive that has frames in the range: one of two converted.
        const std::string early = dir / "early.bin";
        // Frame second 5 of 01.01.1999 falls inside the range, so early.bin has something to
        // convert.
        FrameBytes old = Reading(5);
        old.year = 1999;
        old.month = 1;
        WriteFileBytes(early, MakeArchive(24, {old}));
        const CliResult mixed =
            RunCli(dir, {"-q", jobs, "-f", "csv", "--from", "1999-01-01", "--to=1999-01-02", archive, early});
        EXPECT_EQ(mixed.status, 1);
        const std::string early_csv = dir / "early_1999-01-01_1999-01-02.csv";
        EXPECT_EQ(mixed.err, archive + ": " + EmptyRangeText(archive, y1999) + "\n" + early + ": готово. " +
                                 CsvFileLabel + early_csv + "\n" + "Архивов: 2, преобразовано: 1, не преобразовано: 1\n");
        // The CSV's first row follows the header's CRLF and is frame 0 at 1999-01-01 00:00:05.
        EXPECT_NE(ReadFileBytes(early_csv).find("\r\n0,1999-01-01 00:00:05,10,"), std::string::npos);
        // Both files are removed, so the next job count and the listings after the loop start from
        // the same folder.
        std::filesystem::remove(test::PathOf(early));
        std::filesystem::remove(test::PathOf(early_csv));
    }

    // A date-only --to means midnight at the start of that day. The summary shows it as not
    // included and counts 2 of the 3 frames.
    const CliResult summary = RunCli(dir, {"--summary", "--from=2021-03-01T00:00:02", "--to=2021-03-02", archive});
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find("  диапазон: с 01.03.2021 00:00:02 до 02.03.2021 00:00:00 (не включая)\n"
                               "  длина кадра: 24 байта\n"
                               "  кадров в файле: 3\n"
                               "  в диапазоне: 2\n"),
              std::string::npos)
        << summary.out;
    // A summary alone writes no file beside the archive.
    EXPECT_EQ(written().size(), 2u);

    // Into a folder of outputs; two archives whose range outputs would share
    // a name there: the first writes it, the later is refused it.
    std::filesystem::create_directories(test::PathOf(dir / "out"));
    const std::string other = dir / "a.dat";
    WriteFileBytes(other, MakeArchive(24, {Reading(4)}));
    // a.bin and a.dat share the stem a. With date-only bounds, their range CSVs in out would both
    // get this one name.
    const std::string range = OutputPathIn(dir / "out", "a_2021-03-01_2021-03-02.bin", ".csv");
    for (const char* jobs : {"-j1", "-j2"}) {
        SCOPED_TRACE(jobs);
        const CliResult both = RunCli(dir, {"-q", jobs, "-f", "csv", "-o", dir / "out", "--from=2021-03-01",
                                            "--to=2021-03-02", archive, other});
        EXPECT_EQ(both.status, 1);
        EXPECT_EQ(both.err, archive + ": готово. " + CsvFileLabel + range + "\n" + other + ": " +
                                OutputSharedText(OutputFormat::Csv, range, archive, other) + "\n" +
                                "Архивов: 2, преобразовано: 1, не преобразовано: 1\n");
        std::vector<std::string> outputs;
        for (const auto& entry : std::filesystem::directory_iterator(test::PathOf(dir / "out"))) {
            outputs.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(outputs, (std::vector<std::string>{"a_2021-03-01_2021-03-02.csv"}));
        // Row 2 at 00:00:03 exists only in a.bin's CSV, because a.dat has a single frame. So the
        // file in out is the first archive's.
        EXPECT_NE(ReadFileBytes(range).find("\r\n2,2021-03-01 00:00:03,"), std::string::npos) << "not the first archive's";
    }
}

TEST(Cli, HelpAndVersion) {
    TempDir dir;
    const CliResult help = RunCli(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind at position 0 tests that help's text starts with the usage line.
    EXPECT_EQ(help.out.rfind("Использование: flowarc-cli [параметры] АРХИВ...", 0), 0u);
    EXPECT_NE(help.out.find("-f, --format=ФОРМАТ"), std::string::npos);
    const CliResult version = RunCli(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "flowarc-cli " FLOWARC_VERSION "\n");  // the project's version, as packages name it
}

TEST(Cli, DashDashLetsANameStartWithADash) {
    TempDir dir;
    WriteFileBytes(dir / "-odd.bin", MakeArchive(24, {Reading(1)}));
    const std::filesystem::path cwd = std::filesystem::current_path();
    // A relative name needs the archive's folder as the current directory. The child inherits it,
    // and the test's own directory is restored before any assertion.
    std::filesystem::current_path(dir.path());
    const CliResult r = RunCli(dir, {"--", "-odd.bin"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "-odd.txt"));
}

TEST(Cli, SummaryWithAFormatWritesItToo) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1), Reading(3)}));
    // The summary goes to stdout and the table is written as well.
    const CliResult r = RunCli(dir, {"--summary", "-f", "table", dir / "a.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Архив: " + (dir / "a.bin"), 0), 0u) << r.out;
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), CoreTable(dir / "a.bin"));
}

// An archive without a summary (here its frames cannot be read whole) fails
// the run although its table is written: the batch line counts it among those
// not converted, as the exit status does.
TEST(Cli, SummaryThatFailsCountsTheArchiveAsNotConverted) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1)}));
    // Frames of length 19, which the summary cannot read whole, though the test still expects a
    // table for this archive.
    WriteFileBytes(dir / "short.bin", MakeArchive(19, {Reading(1)}));
    WriteFileBytes(dir / "b.bin", MakeArchive(24, {Reading(2)}));
    const struct {
        std::vector<std::string> archives;
        int status;
        std::string line;
    } cases[] = {
        {{dir / "a.bin", dir / "short.bin", dir / "b.bin"}, 1, "Архивов: 3, преобразовано: 2, не преобразовано: 1\n"},
        {{dir / "a.bin", dir / "b.bin"}, 0, "Архивов: 2, преобразовано: 2, не преобразовано: 0\n"},
    };
    // Both summary styles must count the archive the same way in the tally.
    for (const char* style : {"--summary", "--summary=json"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(style + ::testing::PrintToString(c.archives));
            std::vector<std::string> args = {style, "-f", "table", "-j2"};
            args.insert(args.end(), c.archives.begin(), c.archives.end());
            const CliResult r = RunCli(dir, args);
            EXPECT_EQ(r.status, c.status) << r.err;
            // Makes sure stderr is at least as long as the tally, so the substr below stays in
            // range.
            ASSERT_GE(r.err.size(), c.line.size());
            EXPECT_EQ(r.err.substr(r.err.size() - c.line.size()), c.line) << r.err;
            for (const std::string& archive : c.archives) {
                // Every archive, short.bin included, gets the core's table.
                EXPECT_TRUE(ReadFileBytes(OutputPathFor(archive, ".txt")) == CoreTable(archive)) << archive;
            }
        }
    }
}

TEST(Cli, SummaryAsJsonWithAnotherFormatWritesOnlyThatOutput) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1), Reading(3)}));
    const CliResult r = RunCli(dir, {"--format=csv", "--summary=json", "--quiet", dir / "a.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The JSON summary goes to stdout. With --format=csv, only the CSV is written.
    EXPECT_EQ(r.out.rfind("{\"archive\":", 0), 0u) << r.out;
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(dir / "a.csv")));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "a.txt")));
}

// Every 60 s from 01.03.2021 09:30 for an hour, code 3: 1.5 for 40
// minutes, a NaN, then -1.5; a last frame of code 4, which has no unit.
std::vector<FrameBytes> VolumeFrames() {
    // Frame i is at minute 30+i from 09:00. For example, i=0 is 09:30, i=30 is 10:00 and i=59 is
    // 10:29.
    std::vector<FrameBytes> frames;
    for (int i = 0; i < 60; ++i) {
        FrameBytes f;
        f.year = 2021;
        f.month = 3;
        f.day = 1;
        f.hour = static_cast<std::uint8_t>(9 + (30 + i) / 60);
        f.min = static_cast<std::uint8_t>((30 + i) % 60);
        f.flowBits = i < 40 ? 0x3FC00000 : i == 40 ? 0x7FC00000 : 0xBFC00000;  // 1.5, NaN, -1.5
        f.unit = 3;
        frames.push_back(f);
    }
    // Only the last frame, 10:29, uses code 4. That leaves 58 frames of code 3 with a number,
    // besides the NaN.
    frames.back().unit = 4;
    return frames;
}

TEST(Cli, VolumesOfTheUnitsGivenAsTextAndJsonWholeAndByPeriod) {
    TempDir dir;
    const std::string archive = dir / "a.bin";
    WriteFileBytes(archive, MakeArchive(24, VolumeFrames()));
    // 1.5 м3/мин: 40 minutes forward 60, 18 back 27 (the last minute is code
    // 4's), the NaN's minute without data.
    const std::string volume =
        "\"volume\":{\"unit\":\"\\u043c3\",\"net\":33,\"forward\":60,\"reverse\":27,\"seconds_with_data\":3480,"
        "\"seconds_without_data\":60}";
    // The whole-archive JSON for code 3 ends with its volume object, just before the code 4 entry.
    // There are no per-hour entries without --periods.
    const CliResult whole = RunCli(dir, {"--summary=json", "--unit=3=м3/мин", archive});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.out.find("\"max\":1.5," + volume + "},{\"unit\":4,"), std::string::npos) << whole.out;
    EXPECT_EQ(whole.out.find("\"hours\""), std::string::npos);

    // Hour 09:00 holds frames 0 to 29: 30 × 1.5 = 45 forward over 1800 s. Hour 10:00 holds frames
    // 10 at 1.5 (15), the NaN and 18 at -1.5 (27). That makes a net of -12, with 28 minutes of
    // data.
    const CliResult hours = RunCli(dir, {"--summary=json", "--unit", "3=м3/мин", "--periods=hour", archive});
    EXPECT_EQ(hours.status, 0) << hours.err;
    EXPECT_NE(hours.out.find(
                  ",\"hours\":[{\"start\":\"2021-03-01T09:00:00\",\"unit\":3,\"net\":45,\"forward\":45,\"reverse\":0,"
                  "\"seconds_with_data\":1800,\"seconds_without_data\":0,\"min\":1.5,\"min_time\":\"2021-03-01T09:30:00\","
                  "\"max\":1.5,\"max_time\":\"2021-03-01T09:30:00\"},"
                  "{\"start\":\"2021-03-01T10:00:00\",\"unit\":3,\"net\":-12,\"forward\":15,\"reverse\":27,"
                  "\"seconds_with_data\":1680,\"seconds_without_data\":60,\"min\":-1.5,\"min_time\":\"2021-03-01T10:11:00\","
                  "\"max\":1.5,\"max_time\":\"2021-03-01T10:00:00\"}]}\n"),
              std::string::npos)
        << hours.out;

    // Days from 10:00: the half hour before is the day before's.
    const CliResult days = RunCli(dir, {"--summary", "--unit=3=м3/мин", "--unit=5=л/с", "--periods=day",
                                        "--day-start=10", archive});
    EXPECT_EQ(days.status, 0) << days.err;
    // The mean is over the 58 frames with a number: (40 × 1.5 − 18 × 1.5) / 58 = 33 / 58 ≈
    // 0.568966. The frame count of 59 includes the NaN.
    EXPECT_NE(days.out.find("  Расход, м3/мин: кадров 59, мин -1.500000, сред 0.568966, макс 1.500000, без числового "
                            "значения 1\n"
                            "    объем 33.000 м3 (прямой 60.000, обратный 27.000), с данными 0:58:00, без данных 0:01:00\n"
                            "  код единицы 4: кадров 1, "),
              std::string::npos)
        << days.out;
    EXPECT_NE(days.out.find("  по суткам:\n"
                            "    28.02.2021 10:00  Расход, м3/мин: объем 45.000 м3 (прямой 45.000, обратный 0.000), с "
                            "данными 0:30:00, без данных 0:00:00, мин 1.500000 (01.03.2021 09:30:00), макс 1.500000 "
                            "(01.03.2021 09:30:00)\n"
                            "    01.03.2021 10:00  Расход, м3/мин: объем -12.000 м3 (прямой 15.000, обратный 27.000), с "
                            "данными 0:28:00, без данных 0:01:00, мин -1.500000 (01.03.2021 10:11:00), макс 1.500000 "
                            "(01.03.2021 10:00:00)\n"),
              std::string::npos)
        << days.out;
}

// The environment's variable set for the test's life.
class ScopedEnvironment {
public:
    // Keeps the variable's earlier value, if it had one, then sets the new one in this process.
    // Children started afterwards inherit it.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
#ifdef _WIN32
        // _wgetenv returns null when the variable is not set. old_ then stays empty, and the
        // destructor removes the variable instead of restoring a value.
        const wchar_t* old = _wgetenv(test::PathOf(name).wstring().c_str());
        if (old) old_ = test::Utf8(std::filesystem::path(old));
        _wputenv((test::PathOf(name).wstring() + L"=" + test::PathOf(value).wstring()).c_str());
#else
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
#endif
    }
    ~ScopedEnvironment() {
#ifdef _WIN32
        // With _wputenv, "NAME=" and no value removes the variable, which is how an unset variable
        // is put back.
        _wputenv((test::PathOf(name_).wstring() + L"=" + (old_ ? test::PathOf(*old_).wstring() : L"")).c_str());
#else
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
#endif
    }
    // Copying is deleted, so the earlier value is restored only once.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object. Every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Cli, TheUsersUnitsFileIsReadItsBrokenLinesToldAndAUnitGivenWins) {
    TempDir dir;
    const std::string archive = dir / "a.bin";
    WriteFileBytes(archive, MakeArchive(24, VolumeFrames()));
    std::filesystem::create_directories(test::PathOf(dir / "config") / "flowarc");
#ifdef _WIN32
    // The environment variable the child is given for its user configuration folder: APPDATA here
    // and XDG_CONFIG_HOME below, both pointing at dir/config.
    const ScopedEnvironment config("APPDATA", dir / "config");
    const std::string file = (dir / "config") + "\\flowarc\\units.conf";
#else
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir / "config");
    const std::string file = (dir / "config") + "/flowarc/units.conf";
#endif
    WriteFileBytes(file, "# единицы\n3 = л/с\n4 = м3\n4 = м3/ч\n");
    const CliResult fromFile = RunCli(dir, {"--summary", archive});
    // A broken line only gives a warning on stderr. The run still ends with status 0.
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromFile.err, "flowarc-cli: " + BrokenUnitsLineText(file, 3, "4 = м3") + "\n");
    EXPECT_NE(fromFile.out.find("  Расход, л/с: кадров 59,"), std::string::npos) << fromFile.out;
    EXPECT_NE(fromFile.out.find("  Расход, м3/ч: кадров 1,"), std::string::npos) << fromFile.out;

    // --unit replaces the file's unit for code 3 only. Code 4 keeps the file's м3/ч.
    const CliResult given = RunCli(dir, {"--summary", "--unit=3=м3/мин", archive});
    EXPECT_NE(given.out.find("  Расход, м3/мин: кадров 59,"), std::string::npos) << given.out;
    EXPECT_NE(given.out.find("  Расход, м3/ч: кадров 1,"), std::string::npos) << given.out;

    // Another file instead of the user's, broken lines told by its own name.
    WriteFileBytes(dir / "other.conf", "3=т/сут\n");
    // --units= replaces the user's file completely, so code 4 is left without a unit name.
    const CliResult other = RunCli(dir, {"--summary", "--units=" + (dir / "other.conf"), archive});
    EXPECT_EQ(other.err, "");
    EXPECT_NE(other.out.find("  Расход, т/сут: кадров 59,"), std::string::npos) << other.out;
    EXPECT_NE(other.out.find("  код единицы 4: кадров 1,"), std::string::npos) << other.out;

    // The units dialog's day start in the file: days from 10:00, unless --day-start says otherwise.
    WriteFileBytes(dir / "days.conf", "3 = м3/мин\nначало суток = 10\n");
    // The file's day start of 10 makes the half hour before 10:00 belong to the day that starts
    // 28.02.2021 10:00.
    const CliResult fileDays = RunCli(dir, {"--summary", "--units=" + (dir / "days.conf"), "--periods=day", archive});
    EXPECT_EQ(fileDays.err, "");
    EXPECT_NE(fileDays.out.find("    28.02.2021 10:00  Расход, м3/мин: объем 45.000 м3"), std::string::npos)
        << fileDays.out;
    // --day-start=0 wins over the file's day start. The whole hour then falls on 01.03.2021 and
    // gives the full net of 33.
    const CliResult givenDays = RunCli(
        dir, {"--summary", "--units=" + (dir / "days.conf"), "--periods=day", "--day-start=0", archive});
    EXPECT_NE(givenDays.out.find("    01.03.2021 00:00  Расход, м3/мин: объем 33.000 м3"), std::string::npos)
        << givenDays.out;
}

TEST(Cli, SummaryAloneWritesNoTable) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1), Reading(3)}));
    std::filesystem::copy_file(test::PathOf(DemoArchive()), test::PathOf(dir / "demo.arc"));
    // With --summary alone, both archives are summarised on stdout, stderr stays empty and no
    // table is written.
    const CliResult r = RunCli(dir, {"--summary", dir / "a.bin", dir / "demo.arc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "a.txt")));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "demo.txt")));
    ArchiveImage image;
    // ASSERT_FALSE stops the test unless LoadArchiveFile returns false, which the test takes as
    // success.
    ASSERT_FALSE(image.LoadArchiveFile(DemoArchive()));
    // The demo's expected text is built in-process from the same summary code, and it names the
    // copy in dir.
    const std::string demo = SummaryText(dir / "demo.arc", SummarizeArchive(image, image.ReadArchiveHeader().FrameLength));
    // A blank line separates the first archive's summary from the next one.
    EXPECT_EQ(r.out, "Архив: " + (dir / "a.bin") +
                         "\n"
                         "  длина кадра: 24 байта\n"
                         "  кадров в файле: 2\n"
                         "  с верной датой и временем: 2\n"
                         "  первый по времени: 01.03.2021 00:00:01\n"
                         "  последний по времени: 01.03.2021 00:00:03\n"
                         "  кадров с ошибкой: 0\n"
                         "  код единицы 3: кадров 2, мин 10.000000, сред 10.000000, макс 10.000000\n"
                         "\n" +
                         demo);
    // The demo archive is expected to hold 21600 frames of unit code 4.
    EXPECT_NE(demo.find("  код единицы 4: кадров 21600, мин "), std::string::npos) << demo;
}

TEST(Cli, SummaryAsJsonIsOneObjectPerArchiveFailuresIncluded) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "k.bin", MakeArchive(24, {Reading(1)}, 'K'));
    WriteFileBytes(dir / "short.bin", MakeArchive(19, {Reading(1)}));
    // One good archive, one unsupported, one missing and one with unreadable frames. Any failure
    // gives status 1.
    const CliResult r =
        RunCli(dir, {"--summary=json", dir / "a.bin", dir / "k.bin", dir / "missing.bin", dir / "short.bin"});
    EXPECT_EQ(r.status, 1);
    const std::string unreadable = *FramesUnreadable({19, 'k'});
    // stdout gets one JSON object per archive, in argument order, with the failures as problem
    // objects. Each failure's text is also written to stderr.
    EXPECT_EQ(r.out, "{\"archive\":" + JsonString(dir / "a.bin") +
                         ",\"frame_length\":24,\"frames\":1,\"valid_timestamps\":1,\"first\":\"2021-03-01T00:00:01\","
                         "\"last\":\"2021-03-01T00:00:01\",\"error_frames\":0,\"units\":[{\"unit\":3,\"frames\":1,"
                         "\"finite\":1,\"min\":10,\"mean\":10,\"max\":10}]}\n" +
                         SummaryJsonProblem(dir / "k.bin", UnsupportedArchiveText) +
                         SummaryJsonProblem(dir / "missing.bin", ArchiveOpenFailedText(dir / "missing.bin",
                                                                                       "нет такого файла или папки")) +
                         SummaryJsonProblem(dir / "short.bin", unreadable));
    EXPECT_EQ(r.err, (dir / "k.bin") + ": " + UnsupportedArchiveText + "\n" + (dir / "missing.bin") + ": " +
                         ArchiveOpenFailedText(dir / "missing.bin", "нет такого файла или папки") + "\n" +
                         (dir / "short.bin") + ": " + unreadable + "\n");
    // A JSON summary alone writes no table either.
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "a.txt")));
}

TEST(Cli, SummaryStyleMustBeTextOrJson) {
    TempDir dir;
    // "--summary=xml" is reported as an unknown option as a whole, not as a bad style. The archive
    // a.bin need not exist.
    const CliResult r = RunCli(dir, {"--summary=xml", "a.bin"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("неизвестный параметр \"--summary=xml\""), std::string::npos) << r.err;
    const CliResult help = RunCli(dir, {"--help"});
    EXPECT_NE(help.out.find("--summary[=text|json]"), std::string::npos);
}

#ifndef _WIN32
// Runs the binary with standard error on a pseudo-terminal; returns what it showed.
std::string RunCliOnTerminal(const std::vector<std::string>& args) {
    // Standard error goes to the terminal's slave side, so the child sees a terminal there.
    // Standard output stays the test's own.
    int master = -1, slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    // The child does not need the master side, so the master is closed in the child.
    posix_spawn_file_actions_addclose(&actions, master);
    const pid_t pid = SpawnCli(actions, args);
    // The parent drops its slave copy. Once the child ends, no slave stays open, and read then
    // fails instead of blocking until poll's timeout.
    close(slave);
    std::string shown;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // poll's timeout is in milliseconds, so a child that stops writing ends the loop after 30
        // s instead of hanging the test.
        if (poll(&p, 1, 30'000) <= 0) break;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has closed the terminal
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    // The child is reaped after its output has been read. Its status is not checked here.
    waitpid(pid, &status, 0);
    close(master);
    return shown;
}

TEST(Cli, ShowsProgressOnATerminalUnlessQuiet) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1)}));
    const std::string shown = RunCliOnTerminal({dir / "a.bin"});
    const std::string label = std::string(ExportFileLabel) + (dir / "a.txt");
    // Progress redraws one line with a carriage return before the label and the percentage. The
    // test expects 0%, 50% and 99%, and never 100%, before the outcome line.
    EXPECT_NE(shown.find("\r" + label + "  0%"), std::string::npos) << shown.substr(0, 300);
    EXPECT_NE(shown.find("\r" + label + "  50%"), std::string::npos);
    EXPECT_NE(shown.find("\r" + label + "  99%"), std::string::npos);
    EXPECT_EQ(shown.find("100%"), std::string::npos);
    EXPECT_NE(shown.find("готово"), std::string::npos);

    const std::string quiet = RunCliOnTerminal({"--quiet", dir / "a.bin"});
    // --quiet hides every percentage but still shows the outcome.
    EXPECT_EQ(quiet.find('%'), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("готово"), std::string::npos);
}

// Two at once: the line shows the archive to be told next, so a later
// archive's figure never comes before an earlier one's outcome.
TEST(Cli, ProgressOfABatchFollowsTheOrderOfTheArguments) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "b.bin", MakeArchive(24, {Reading(2)}));
    const std::string shown = RunCliOnTerminal({"-j2", dir / "a.bin", dir / "b.bin"});
    // find gives the first occurrence, so these are the positions where each archive is first
    // reported done.
    const std::size_t doneA = shown.find((dir / "a.bin") + ": готово");
    const std::size_t doneB = shown.find((dir / "b.bin") + ": готово");
    ASSERT_NE(doneA, std::string::npos) << shown.substr(0, 300);
    ASSERT_NE(doneB, std::string::npos);
    EXPECT_LT(doneA, doneB);
    EXPECT_NE(shown.find("\r" + std::string(ExportFileLabel) + (dir / "a.txt") + "  50%"), std::string::npos);
    const std::size_t progressB = shown.find("\r" + std::string(ExportFileLabel) + (dir / "b.txt"));
    // b's progress may never be shown at all. If it is, it must come after a's outcome.
    if (progressB != std::string::npos) {
        EXPECT_GT(progressB, doneA);
    }
}
#endif

TEST(Cli, NonAsciiNameReachesTheCoreAndTheMessageIntact) {
    // On Windows through the UTF-16 command line, whatever the code page.
    TempDir dir;
    // A name with spaces, Cyrillic and the numero sign, which goes through the argument vector and
    // into both output names.
    const std::string archive = dir / "журнал расхода №2.bin";
    WriteFileBytes(archive, MakeArchive(24, {Reading(1)}));
    const CliResult r = RunCli(dir, {archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, archive + ": готово. " + ExportFileLabel + (dir / "журнал расхода №2.txt") + "\n");
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(dir / "журнал расхода №2.txt")));
}

#ifndef _WIN32
// A newline in a name must not split its message, nor an escape sequence
// reach the terminal: both are shown as C escapes.
TEST(Cli, ControlCharactersInNamesAreShownEscaped) {
    TempDir dir;
    // The archive's real name contains a newline. The one below contains ESC followed by a colour
    // sequence and is built with 'K', so it is refused as unsupported.
    WriteFileBytes(dir / "two\nlines.bin", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "\033[31mred.bin", MakeArchive(24, {Reading(1)}, 'K'));
    // gone\r.bin is never written, so its line is an open failure whose name is also shown
    // escaped.
    const CliResult r = RunCli(dir, {"--quiet", dir / "two\nlines.bin", dir / "\033[31mred.bin", dir / "gone\r.bin"});
    EXPECT_EQ(r.status, 1);
    // The expected paths spell the escapes as plain characters: backslash-n, the octal \033 and
    // backslash-r.
    EXPECT_EQ(r.err, (dir / "two\\nlines.bin") + ": готово. " + ExportFileLabel + (dir / "two\\nlines.txt") + "\n" +
                         (dir / "\\033[31mred.bin") + ": " + UnsupportedArchiveText + "\n" + (dir / "gone\\r.bin") +
                         ": " + ArchiveOpenFailedText(dir / "gone\\r.bin", "нет такого файла или папки") + "\n" +
                         "Архивов: 3, преобразовано: 1, не преобразовано: 2\n");
    // The table is written under the real name with its newline. Only the message shows it
    // escaped.
    EXPECT_TRUE(std::filesystem::exists(dir / "two\nlines.txt"));

    const CliResult summary = RunCli(dir, {"--summary", dir / "two\nlines.bin", dir / "\033[31mred.bin"});
    EXPECT_EQ(summary.out.rfind("Архив: " + (dir / "two\\nlines.bin") + "\n  длина кадра: 24 байта\n", 0), 0u)
        << summary.out;
    EXPECT_EQ(summary.err, (dir / "\\033[31mred.bin") + ": " + UnsupportedArchiveText + "\n");

    // An unknown option with an OSC sequence is shown escaped in the usage message too. BEL is
    // shown as \a.
    const CliResult usage = RunCli(dir, {"--bad\033]0;title\007", dir / "two\nlines.bin"});
    EXPECT_EQ(usage.err, "flowarc-cli: неизвестный параметр \"--bad\\033]0;title\\a\"\nПодробнее: flowarc-cli --help\n");
}

// A right-to-left override makes "отчёт\u202Enib.exe" show as "отчётexe.bin",
// and a zero-width space hides in a name: both are shown escaped.
TEST(Cli, NamesThatWouldShowAsOthersAreShownEscaped) {
    TempDir dir;
    // lying exists and is converted. hidden is never written, so it fails to open.
    const std::string lying = dir / "отчёт\u202Enib.exe", hidden = dir / "a\u200Bb.bin";
    WriteFileBytes(lying, MakeArchive(24, {Reading(1)}));
    const CliResult r = RunCli(dir, {"--quiet", lying, hidden});
    EXPECT_EQ(r.status, 1);
    // Each UTF-8 byte of the override and of the zero-width space is shown as a three-digit octal
    // escape, in the archive name and in the output name alike.
    EXPECT_EQ(r.err, (dir / "отчёт\\342\\200\\256nib.exe") + ": готово. " + ExportFileLabel +
                         (dir / "отчёт\\342\\200\\256nib.txt") + "\n" + (dir / "a\\342\\200\\213b.bin") + ": " +
                         ArchiveOpenFailedText(dir / "a\\342\\200\\213b.bin", "нет такого файла или папки") + "\n" +
                         "Архивов: 2, преобразовано: 1, не преобразовано: 1\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "отчёт\u202Enib.txt"));
}
#endif

TEST(Cli, NoProgressWhenStderrIsNotATerminal) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1)}));
    const CliResult r = RunCli(dir, {dir / "a.bin"});
    // With stderr in a file, neither a percentage nor a carriage return appears.
    EXPECT_EQ(r.err.find('%'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
}

#ifdef _WIN32
// cmd and PowerShell leave patterns to the program, as they leave "/?".
TEST(Cli, PatternsAreExpandedAsWindowsProgramsDo) {
    TempDir dir;
    // All five names hold valid archives, so whatever is left out is left out for its name or its
    // attributes alone.
    for (const char* name : {"b.BIN", "a.bin", "notes.txt", "hidden.bin", "system.bin"}) {
        WriteFileBytes(dir / name, MakeArchive(24, {Reading(1)}));
    }
    SetFileAttributesW(Wide(dir / "hidden.bin").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(Wide(dir / "system.bin").c_str(), FILE_ATTRIBUTE_SYSTEM);
    std::filesystem::create_directory(test::PathOf(dir / "folder.bin"));

    // *.bin matches a.bin and b.BIN regardless of case, in sorted order, and skips the hidden and
    // system files and the folder folder.bin. ?.zzz matches nothing and counts as a failed
    // archive.
    const CliResult r = RunCli(dir, {"-q", dir / "*.bin", dir / "?.zzz", dir / "notes.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, (dir / "a.bin") + ": готово. " + ExportFileLabel + (dir / "a.txt") + "\n" +
                         (dir / "b.BIN") + ": готово. " + ExportFileLabel + (dir / "b.txt") + "\n" +
                         (dir / "?.zzz") + ": " + NoMatchingFilesText + "\n" +
                         (dir / "notes.txt") + ": " + TableIsArchiveText(dir / "notes.txt") + "\n" +
                         "Архивов: 4, преобразовано: 2, не преобразовано: 2\n");
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "hidden.txt")));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "system.txt")));

    // "/?" gives exactly the same text as --help.
    const CliResult help = RunCli(dir, {"/?"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, RunCli(dir, {"--help"}).out);
}

// Ctrl+C on the console while a batch writes its workbooks and CSV files,
// the workbook's library holding its own temporary files open in the staged
// folder: flowarc-cli says which archives it cut short and that the rest
// were not converted, removes every temporary file and folder, and ends as
// Windows ends a program on Ctrl+C. (tests/windows/console_interrupt.cpp
// says why the event is Ctrl+C to the console, not Ctrl+Break to a process
// group.)
TEST(CliInterrupted, CtrlCSaysWhatItCutShortLeavesNoTemporaryFileAndEndsTheProgramAsWindowsDoes) {
    TempDir dir;
    std::vector<FrameBytes> frames;
    // The seconds cycle through 0 to 59, so every frame's second fits its field.
    for (std::uint32_t i = 0; i < FrameCount; ++i) frames.push_back(Reading(static_cast<std::uint8_t>(i % 60)));
    const std::string bytes = MakeArchive(32, frames);
    // The helper gets the folder it watches, then the CLI's path and the CLI's own arguments.
    std::vector<std::string> args = {test::Utf8(dir.path()), test::Utf8(CliProgram()), "--quiet", "-j", "2",
                                     "-f", "xlsx,csv"};
    std::vector<std::string> archives;
    // Every name the run may leave: the captures, the three archives and their two outputs each.
    // Any other name is a leftover.
    std::set<std::string> allowed = {".stdout", ".stderr"};
    for (const char* name : {"a", "b", "c"}) {
        archives.push_back(dir / (std::string(name) + ".arc"));
        WriteFileBytes(archives.back(), bytes);
        args.push_back(archives.back());
        for (const char* extension : {".arc", ".xlsx", ".csv"}) allowed.insert(std::string(name) + extension);
    }
    // DETACHED_PROCESS starts the helper without the test's console.
    const CliResult r = RunProgram(dir, ConsoleProgram(), args, DETACHED_PROCESS);
    EXPECT_EQ(r.status, static_cast<int>(STATUS_CONTROL_C_EXIT)) << std::hex << r.status << " " << r.err;
    EXPECT_EQ(test::InterruptedBatchFault(r.err, archives), "") << r.err;
    std::size_t outputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = test::Utf8(entry.path().filename());
        EXPECT_TRUE(allowed.count(name)) << "left behind: " << name;
        // Counts the workbooks and CSV files present. All six would mean the batch ended before
        // the interruption came.
        outputs += name.ends_with(".xlsx") || name.ends_with(".csv");
    }
    EXPECT_LT(outputs, 6u) << "the batch was over before the interruption: " << r.err;
}

// A batch ended from outside (the Task Manager, a scheduler's time limit)
// after its first archive: that archive's line is in the log already, not
// held in the C library's buffer until an exit that never comes.
TEST(Cli, EachArchivesLinesReachARedirectedFileWhenItEnds) {
    TempDir dir;
    std::filesystem::create_directory(test::PathOf(dir / "first"));
    // small.arc sits in a subfolder, so its workbook is written outside dir itself, where
    // big.arc's workbook is written.
    const std::string first = dir / "first\\small.arc";
    WriteFileBytes(first, MakeArchive(24, {Reading(1)}));
    std::vector<FrameBytes> frames;
    for (std::uint32_t i = 0; i < FrameCount; ++i) frames.push_back(Reading(static_cast<std::uint8_t>(i % 60)));
    WriteFileBytes(dir / "big.arc", MakeArchive(32, frames));
    // Ended once big.arc's workbook is being written, in the folder watched.
    const CliResult r = RunProgram(dir, ConsoleProgram(),
                                   {"--end", test::Utf8(dir.path()), test::Utf8(CliProgram()), "--quiet", "-j", "1",
                                    "-f", "xlsx", first, dir / "big.arc"},
                                   DETACHED_PROCESS);
    // Exit status 137 is what this run is expected to end with when ended from outside.
    EXPECT_EQ(r.status, 137) << r.err;
    // The first archive's line must already be in the file, and nothing about big.arc.
    EXPECT_EQ(r.err, first + ": готово. " + XlsxFileLabel + (dir / "first\\small.xlsx") + "\n");
}

// cmd's type and more and PowerShell read a file or a pipe in the console's
// code page: 866 under Russian settings, and "2>&1" puts the JSON summaries
// (ASCII) and the Russian lines in one file of that code page.
TEST(Cli, RedirectedTextIsInTheConsolesCodePageWithJsonInAscii) {
    if (GetOEMCP() != 866) GTEST_SKIP() << "needs Russian settings (scripts/test-windows runs wine under ru_RU)";
    TempDir dir;
    WriteFileBytes(dir / "журнал.bin", MakeArchive(24, {Reading(1)}));
    // The raw bytes are compared as they were written, before any conversion.
    const std::string using866 = "\x88\xe1\xaf\xae\xab\xec\xa7\xae\xa2\xa0\xad\xa8\xa5:";  // "Использование:"
    EXPECT_EQ(RunCli(dir, {"--help"}).rawOut.rfind(using866, 0), 0u);
    const CliResult done = RunCli(dir, {dir / "журнал.bin"});
    EXPECT_NE(done.rawErr.find("\xa6\xe3\xe0\xad\xa0\xab.bin: \xa3\xae\xe2\xae\xa2\xae."), std::string::npos)
        << done.rawErr;  // "журнал.bin: готово."
    // oneFile puts stdout and stderr into one file. The JSON summary, the problem object and then
    // the stderr line must appear in that order.
    const CliResult both =
        RunProgram(dir, CliProgram(), {"--summary=json", dir / "журнал.bin", dir / "нет.bin"}, 0, true);
    EXPECT_EQ(both.status, 1);
    const std::string gone = ArchiveOpenFailedText(dir / "нет.bin", "нет такого файла или папки");
    EXPECT_EQ(both.out, SummaryJson(dir / "журнал.bin", *SummarizeArchiveFile(dir / "журнал.bin", {}).summary) +
                            SummaryJsonProblem(dir / "нет.bin", gone) + (dir / "нет.bin") + ": " + gone + "\n");
}

// A folder past 260 characters, Cyrillic, as a field engineer's archive of
// archives grows: every output written, its lines naming it whole.
TEST(Cli, ConvertsInAFolderPastTheOldPathLimit) {
    TempDir dir;
    std::string deep = test::Utf8(dir.path());
    // Segments that carry the current length are appended until the path is at least 300 UTF-16
    // units long. Each folder is created as it is added.
    while (Wide(deep).size() < 300) {
        deep += "\\Объект учёта расхода - узел №" + std::to_string(Wide(deep).size());
        // Made through the long form itself: the test does not lean on the
        // code under test.
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(deep)).c_str(), nullptr)) << GetLastError();
    }
    ASSERT_GT(Wide(deep).size(), 260u);
    const std::string archive = deep + "\\архив.arc";
    const std::string bytes = MakeArchive(24, {Reading(1), Reading(2)});
    {
        // CREATE_NEW through the long form writes the archive without using the test support's
        // file helpers.
        const HANDLE h = CreateFileW((L"\\\\?\\" + Wide(archive)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
        DWORD put = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        CloseHandle(h);
        ASSERT_EQ(put, bytes.size());
    }
    const CliResult r = RunCli(dir, {"-f", "table,xlsx,csv", archive});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string stem = deep + "\\архив";
    EXPECT_EQ(r.err, archive + ": готово. " + ExportFileLabel + stem + ".txt\n" + archive + ": готово. " +
                         XlsxFileLabel + stem + ".xlsx\n" + archive + ": готово. " + CsvFileLabel + stem + ".csv\n");
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    // The listing also uses the long form. FindFirstFileW returns "." and ".." as well, which is
    // why they are expected after sorting.
    const HANDLE search = FindFirstFileW((L"\\\\?\\" + Wide(deep) + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L".", L"..", Wide("архив.arc"), Wide("архив.csv"), Wide("архив.txt"),
                                                Wide("архив.xlsx")}));
}
#endif

#ifndef _WIN32
// A folder that compares names without case, as a FAT or exFAT stick or an
// SMB share does, made for the test: a FUSE pass-through of a folder of the
// test's (tests/case_blind_fs.py). Unmounted and waited for when it goes.
class CaseBlindFolder {
public:
    // stick-root holds the real files, and stick is where the FUSE script shows them without
    // regard to case.
    explicit CaseBlindFolder(const TempDir& dir) : mount_(dir / "stick") {
        std::filesystem::create_directory(dir.path() / "stick-root");
        std::filesystem::create_directory(mount_);
        // Without read and write access to /dev/fuse, no mount can work, so the test is skipped
        // with the system's reason.
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            skip_ = "FUSE cannot work here: /dev/fuse cannot be opened (" + std::string(std::strerror(errno)) + ")";
            return;
        }
        const std::string log = dir / ".fuse-log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard error is sent to the same log as standard output, so the script's failure text
        // can be read below.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string python = FLOWARC_PYTHON, script = FLOWARC_CASE_BLIND_FS, root = dir / "stick-root";
        char* argv[] = {python.data(), script.data(), root.data(), mount_.data(), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        struct stat outside{}, inside{};
        stat(dir.path().c_str(), &outside);
        // Waits up to 1000 × 10 ms = 10 s. The mount is live once stick's device number differs
        // from that of the folder it sits in.
        for (int wait = 0; wait < 1000; ++wait) {
            if (stat(mount_.c_str(), &inside) == 0 && inside.st_dev != outside.st_dev) return;
            int status = 0;
            // A script that has already ended was refused the mount or could not load its module.
            // pid_ = -1 then tells the destructor there is nothing left to end.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                const std::string said = ReadFileBytes(log);
                // Only a system that refuses the mount itself is a reason to skip.
                if (said.find("ModuleNotFoundError") != std::string::npos) {
                    ADD_FAILURE() << "python3-fusepy is missing (scripts/test installs it): " << said;
                } else {
                    skip_ = "FUSE cannot work here: the mount was refused: " + said;
                }
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the case-blind folder was not mounted in 10 s";
    }
    ~CaseBlindFolder() {
        // pid_ is -1 when the script never started or has already been reaped.
        if (pid_ < 0) return;
        // Not root: the file system's own program unmounts it as it ends.
        if (umount2(mount_.c_str(), 0) != 0 && umount2(mount_.c_str(), MNT_DETACH) != 0) kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& path() const { return mount_; }
    const std::string& skip() const { return skip_; }
    // True while the FUSE script is running, including while the mount is still awaited.
    bool mounted() const { return pid_ >= 0; }

private:
    std::string mount_;
    std::string skip_;
    pid_t pid_ = -1;
};

// Names a case-blind folder takes for one file are one output, as on
// Windows: told by a probe of the folder, not by the system.
TEST(Cli, CaseBlindFolderOnLinuxTakesNamesInAnotherCaseForOneFile) {
    TempDir dir;
    CaseBlindFolder stick(dir);
    if (!stick.skip().empty()) GTEST_SKIP() << stick.skip();
    ASSERT_TRUE(stick.mounted());
    const std::string s = stick.path();
    for (const char* folder : {"d", "d2"}) std::filesystem::create_directory(dir.path() / folder);
    WriteFileBytes(dir / "d/Data.arc", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "d2/data.arc", MakeArchive(24, {Reading(2), Reading(3)}));
    WriteFileBytes(s + "/Архив.bin", MakeArchive(24, {Reading(4)}));
    WriteFileBytes(s + "/b.bin", MakeArchive(24, {Reading(5)}));
    const std::string other = MakeArchive(24, {Reading(6)});
    WriteFileBytes(s + "/B.TXT", other);
    // Reading b.txt back as B.TXT's bytes shows that the mount ignores case. Without this, every
    // later check would mean nothing.
    ASSERT_EQ(ReadFileBytes(s + "/b.txt"), other) << "the folder is not blind to case";

    // Two archives' tables into one output folder, in names that differ in case.
    for (const char* jobs : {"-j1", "-j8"}) {
        SCOPED_TRACE(jobs);
        // Removing Data.txt lets each job count's pass write it afresh.
        std::filesystem::remove(s + "/Data.txt");
        // Data.arc and data.arc would put their tables at Data.txt and data.txt, which are one
        // file here. The second archive is refused, and its message names the path it would have
        // used.
        const CliResult r = RunCli(dir, {"--quiet", jobs, "-o", s, dir / "d/Data.arc", dir / "d2/data.arc"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, (dir / "d/Data.arc") + ": готово. " + ExportFileLabel + s + "/Data.txt\n" +
                             (dir / "d2/data.arc") + ": " +
                             OutputSharedText(OutputFormat::Table, s + "/data.txt", dir / "d/Data.arc",
                                              dir / "d2/data.arc") +
                             "\nАрхивов: 2, преобразовано: 1, не преобразовано: 1\n");
        EXPECT_TRUE(ReadFileBytes(s + "/Data.txt") == CoreTable(dir / "d/Data.arc")) << "not the first's table";
    }

    // In the folder itself: an archive named in two cases is one archive
    // (Russian letters too), and an output that is another archive in
    // another case is refused.
    const CliResult r = RunCli(dir, {"--quiet", s + "/Архив.bin", s + "/аРХИВ.BIN", s + "/b.bin", s + "/B.TXT"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, s + "/Архив.bin: готово. " + ExportFileLabel + s + "/Архив.txt\n" + s + "/b.bin: " +
                         OutputIsOtherArchiveText(OutputFormat::Table, s + "/b.txt", s + "/B.TXT") + "\n" + s +
                         "/B.TXT: " + TableIsArchiveText(s + "/B.txt") +
                         "\nАрхивов: 3, преобразовано: 1, не преобразовано: 2\n");
    EXPECT_EQ(ReadFileBytes(s + "/B.TXT"), other);
    std::vector<std::string> names;
    // directory_iterator works directly on the mount, whose names are plain UTF-8 on Linux.
    for (const auto& entry : std::filesystem::directory_iterator(s)) names.push_back(entry.path().filename());
    // std::string compares its characters as unsigned char. Upper-case ASCII therefore sorts
    // before lower case, and the Cyrillic names come after all the ASCII ones.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.TXT", "Data.txt", "b.bin", "Архив.bin", "Архив.txt"}));
}
#endif

}  // namespace
}  // namespace flowarc
