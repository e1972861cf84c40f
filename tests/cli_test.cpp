// flowarc-cli end to end: the real binary in a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "archive/archive_summary.h"
#include "run/conversion_run.h"
#include "output/csv_writer.h"
#include "presenter/messages.h"
#include "view/summary_text.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::CoreTable;
using test::FrameBytes;
using test::MakeArchive;
using test::ReadFileBytes;
using test::RecordingView;
using test::TempDir;
using test::WriteFileBytes;

struct CliResult {
    int status = -1;
    std::string out, err;
};

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) { return test::PathOf(utf8).wstring(); }

// Quoted as CommandLineToArgvW and the C runtime split it again.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

HANDLE InheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The build's folder: this test lies in its tests folder.
std::filesystem::path BuildFolder() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path().parent_path();
}

std::wstring CliProgram() { return (BuildFolder() / L"cli" / L"flowarc-cli.exe").wstring(); }
std::string DemoArchive() { return test::Utf8(BuildFolder() / L"demo" / L"demo.arc"); }

CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    const std::string outPath = dir / ".stdout", errPath = dir / ".stderr";
    const std::wstring program = CliProgram();
    std::wstring commandLine = Quoted(program);
    for (const std::string& a : args) commandLine += L" " + Quoted(Wide(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = InheritableFile(outPath);
    si.hStdError = InheritableFile(errPath);
    PROCESS_INFORMATION pi{};
    CliResult result;
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &si, &pi);
    EXPECT_TRUE(started) << GetLastError();
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        result.status = static_cast<int>(code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}
#else
// Starts the binary with these arguments and file actions; consumes the actions.
pid_t SpawnCli(posix_spawn_file_actions_t& actions, const std::vector<std::string>& args) {
    std::vector<std::string> argvStrings = {FLOWARC_CLI};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, FLOWARC_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    const std::string outPath = dir / ".stdout", errPath = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = SpawnCli(actions, args);
    CliResult result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

std::string DemoArchive() { return FLOWARC_DEMO_ARCHIVE; }
#endif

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

TEST(Cli, ConvertsTheDemoArchiveLikeTheCore) {
    TempDir dir;
    const std::string archive = dir / "demo.arc";
    std::filesystem::copy_file(test::PathOf(DemoArchive()), test::PathOf(archive));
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
    WriteFileBytes(dir / "one.bin", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "other.bin", MakeArchive(24, {Reading(2)}, 'K'));
    WriteFileBytes(dir / "three.bin", MakeArchive(24, {Reading(3)}));
    WriteFileBytes(dir / "four.bin", MakeArchive(32, {Reading(4), Reading(5)}));
    const std::string expected =
        (dir / "one.bin") + ": готово. " + ExportFileLabel + (dir / "one.txt") + "\n" +
        (dir / "other.bin") + ": " + UnsupportedArchiveText + "\n" +
        (dir / "missing.bin") + ": " + ArchiveOpenFailedText(dir / "missing.bin", "нет такого файла или папки") +
        "\n" + (dir / "three.bin") + ": готово. " + ExportFileLabel + (dir / "three.txt") + "\n" +
        (dir / "four.bin") + ": готово. " + ExportFileLabel + (dir / "four.txt") + "\n" +
        "Архивов: 5, преобразовано: 3, не преобразовано: 2\n";
    const std::string tables[] = {"one.txt", "three.txt", "four.txt"};
    std::vector<std::string> serial;
    for (const char* jobs : {"-j1", "-j2", "--jobs=3", "-j 8"}) {
        SCOPED_TRACE(jobs);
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
        if (serial.empty()) {
            serial = written;
            EXPECT_EQ(written[0], CoreTable(dir / "one.bin"));
        } else {
            EXPECT_TRUE(written == serial) << "a table differs from the serial run's";
        }
    }
}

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
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-f", "xlsx,csv"}, {"--format=xlsx,csv,xlsx"}, {"--format", "xlsx,csv"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        std::vector<std::string> all = args;
        all.push_back(dir / "arch.bin");
        const CliResult r = RunCli(dir, all);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, (dir / "arch.bin") + ": готово. Имя файла Excel: " + (dir / "arch.xlsx") + "\n" +
                             (dir / "arch.bin") + ": готово. Имя файла CSV: " + (dir / "arch.csv") + "\n");
        EXPECT_EQ(ReadFileBytes(dir / "arch.csv").substr(0, 6), "frame,");
        EXPECT_EQ(ReadFileBytes(dir / "arch.xlsx").substr(0, 2), "PK");
    }
    // The table only when asked for, and by default.
    EXPECT_FALSE(std::filesystem::exists(dir / "arch.txt"));
    EXPECT_EQ(RunCli(dir, {"--format=table", dir / "arch.bin"}).status, 0);
    EXPECT_EQ(ReadFileBytes(dir / "arch.txt"), CoreTable(dir / "arch.bin"));
}

TEST(Cli, OneOutputFailingLeavesTheOthersNamedAndExitsOne) {
    TempDir dir;
    WriteFileBytes(dir / "arch.bin", MakeArchive(24, {Reading(1)}));
    std::filesystem::create_directory(test::PathOf(dir / "arch.xlsx"));
    const CliResult r = RunCli(dir, {"-f", "csv,xlsx", dir / "arch.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, (dir / "arch.bin") + ": " +
                         OutputWriteFailedText(OutputFormat::Xlsx, dir / "arch.xlsx", "это папка, а не файл") +
                         "\n");
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(dir / "arch.csv")));
}

// A usage error names its fault in one line, points to --help, exits 2
// and converts nothing, not even the archives named before the fault.
TEST(Cli, UsageErrorsNameTheFaultAndConvertNothing) {
    TempDir dir;
    const std::string archive = dir / "a.bin";
    WriteFileBytes(archive, MakeArchive(24, {Reading(1)}));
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
        {{"-f", "pdf", archive}, "неизвестный формат \"pdf\" (table, xlsx или csv)"},
        {{"--format=xlsx,", archive}, "неизвестный формат \"xlsx,\" (table, xlsx или csv)"},
        {{"--format=", archive}, "неизвестный формат \"\" (table, xlsx или csv)"},
        {{archive, "-f"}, "для параметра \"-f\" не указан формат"},
    };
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
        {{"-f", "csv", "--from=2021-03-01", archive, "--to"}, "не указано время для --to"},
        {{"--from=2021-03-01", "--to=2021-03-02", archive}, "для диапазона укажите --format=xlsx, csv или --summary"},
        {{"-f", "csv,table", "--from=2021-03-01", "--to=2021-03-02", archive},
         "текстовая таблица всегда содержит все кадры: для диапазона формат xlsx или csv"},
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
    const CliResult summary = RunCli(dir, {"--summary", "--from=2021-03-01T00:00:02", "--to=2021-03-02", archive});
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find("  диапазон: с 01.03.2021 00:00:02 до 02.03.2021 00:00:00 (не включая)\n"
                               "  длина кадра: 24 байта\n"
                               "  кадров в файле: 3\n"
                               "  в диапазоне: 2\n"),
              std::string::npos)
        << summary.out;
    EXPECT_EQ(written().size(), 2u);
}

TEST(Cli, HelpAndVersion) {
    TempDir dir;
    const CliResult help = RunCli(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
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
    std::filesystem::current_path(dir.path());
    const CliResult r = RunCli(dir, {"--", "-odd.bin"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "-odd.txt"));
}

TEST(Cli, SummaryWithAFormatWritesItToo) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1), Reading(3)}));
    const CliResult r = RunCli(dir, {"--summary", "-f", "table", dir / "a.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Архив: " + (dir / "a.bin"), 0), 0u) << r.out;
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), CoreTable(dir / "a.bin"));
}

TEST(Cli, SummaryAsJsonWithAnotherFormatWritesOnlyThatOutput) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1), Reading(3)}));
    const CliResult r = RunCli(dir, {"--format=csv", "--summary=json", "--quiet", dir / "a.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"archive\":", 0), 0u) << r.out;
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(dir / "a.csv")));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "a.txt")));
}

TEST(Cli, SummaryAloneWritesNoTable) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1), Reading(3)}));
    std::filesystem::copy_file(test::PathOf(DemoArchive()), test::PathOf(dir / "demo.arc"));
    const CliResult r = RunCli(dir, {"--summary", dir / "a.bin", dir / "demo.arc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "a.txt")));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "demo.txt")));
    ArchiveImage image;
    ASSERT_FALSE(image.LoadArchiveFile(DemoArchive()));
    const std::string demo = SummaryText(dir / "demo.arc", SummarizeArchive(image, image.ReadArchiveHeader().FrameLength));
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
    EXPECT_NE(demo.find("  код единицы 4: кадров 21600, мин "), std::string::npos) << demo;
}

TEST(Cli, SummaryAsJsonIsOneObjectPerArchiveFailuresIncluded) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1)}));
    WriteFileBytes(dir / "k.bin", MakeArchive(24, {Reading(1)}, 'K'));
    WriteFileBytes(dir / "short.bin", MakeArchive(19, {Reading(1)}));
    const CliResult r =
        RunCli(dir, {"--summary=json", dir / "a.bin", dir / "k.bin", dir / "missing.bin", dir / "short.bin"});
    EXPECT_EQ(r.status, 1);
    const std::string unreadable = *FramesUnreadable({19, 'k'});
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
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "a.txt")));
}

TEST(Cli, SummaryStyleMustBeTextOrJson) {
    TempDir dir;
    const CliResult r = RunCli(dir, {"--summary=xml", "a.bin"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("неизвестный параметр \"--summary=xml\""), std::string::npos) << r.err;
    const CliResult help = RunCli(dir, {"--help"});
    EXPECT_NE(help.out.find("--summary[=text|json]"), std::string::npos);
}

#ifndef _WIN32
// Runs the binary with standard error on a pseudo-terminal; returns what it showed.
std::string RunCliOnTerminal(const std::vector<std::string>& args) {
    int master = -1, slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    const pid_t pid = SpawnCli(actions, args);
    close(slave);
    std::string shown;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 30'000) <= 0) break;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has closed the terminal
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return shown;
}

TEST(Cli, ShowsProgressOnATerminalUnlessQuiet) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1)}));
    const std::string shown = RunCliOnTerminal({dir / "a.bin"});
    const std::string label = std::string(ExportFileLabel) + (dir / "a.txt");
    EXPECT_NE(shown.find("\r" + label + "  0%"), std::string::npos) << shown.substr(0, 300);
    EXPECT_NE(shown.find("\r" + label + "  50%"), std::string::npos);
    EXPECT_NE(shown.find("\r" + label + "  99%"), std::string::npos);
    EXPECT_EQ(shown.find("100%"), std::string::npos);
    EXPECT_NE(shown.find("готово"), std::string::npos);

    const std::string quiet = RunCliOnTerminal({"--quiet", dir / "a.bin"});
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
    const std::size_t doneA = shown.find((dir / "a.bin") + ": готово");
    const std::size_t doneB = shown.find((dir / "b.bin") + ": готово");
    ASSERT_NE(doneA, std::string::npos) << shown.substr(0, 300);
    ASSERT_NE(doneB, std::string::npos);
    EXPECT_LT(doneA, doneB);
    EXPECT_NE(shown.find("\r" + std::string(ExportFileLabel) + (dir / "a.txt") + "  50%"), std::string::npos);
    const std::size_t progressB = shown.find("\r" + std::string(ExportFileLabel) + (dir / "b.txt"));
    if (progressB != std::string::npos) {
        EXPECT_GT(progressB, doneA);
    }
}
#endif

TEST(Cli, NonAsciiNameReachesTheCoreAndTheMessageIntact) {
    // On Windows through the UTF-16 command line, whatever the code page.
    TempDir dir;
    const std::string archive = dir / "журнал расхода №2.bin";
    WriteFileBytes(archive, MakeArchive(24, {Reading(1)}));
    const CliResult r = RunCli(dir, {archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, archive + ": готово. " + ExportFileLabel + (dir / "журнал расхода №2.txt") + "\n");
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(dir / "журнал расхода №2.txt")));
}

TEST(Cli, NoProgressWhenStderrIsNotATerminal) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(24, {Reading(1)}));
    const CliResult r = RunCli(dir, {dir / "a.bin"});
    EXPECT_EQ(r.err.find('%'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace flowarc
