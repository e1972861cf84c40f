// flowarc-cli against bad input, end to end: each case checks the exit status,
// the whole message (file name and reason), what became of the table, and
// that the archive is exactly as it was.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <thread>

#include "output/zip_check.h"
#include "run/conversion_run.h"
#include "presenter/messages.h"
#include "presenter/summary_text.h"
#include "test_support.h"
#include "output_reference.h"

namespace flowarc {
namespace {

namespace fs = std::filesystem;
using test::FrameBytes;
using test::MakeArchive;
using test::ReadFileBytes;
using test::RecordingView;
using test::TableLines;
using test::TempDir;
using test::WriteFileBytes;

struct CliResult {
    int status = -1;
    std::string err;
    bool timedOut = false;
    // Standard output, of a run started with it kept.
    std::string out;
};

// Starts flowarc-cli with these arguments, standard error into dir/.stderr,
// standard input and output on /dev/null (output into dir/.stdout when kept);
// setUp runs in the child first.
pid_t StartCli(const TempDir& dir, std::vector<std::string> args, const std::function<void()>& setUp = {},
               bool keepOutput = false) {
    const std::string outPath = dir / ".stdout";
    const std::string errPath = dir / ".stderr";
    std::string program = FLOWARC_CLI;
    std::vector<char*> argv = {program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDWR);
        const int out = keepOutput ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : null;
        if (err < 0 || null < 0 || out < 0) _exit(126);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (setUp) setUp();
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) ADD_FAILURE() << "fork failed";
    return pid;
}

// Waits for the child; one that takes longer than the deadline is killed.
// status is the exit status, or 128 + the signal that ended it.
CliResult WaitCli(const TempDir& dir, pid_t pid) {
    CliResult result;
    if (pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = ReadFileBytes(dir / ".stderr");
    if (fs::exists(dir / ".stdout")) result.out = ReadFileBytes(dir / ".stdout");
    return result;
}

// Runs flowarc-cli on one archive; a positive sizeLimit is the child's
// RLIMIT_FSIZE. A run that takes longer than the deadline is killed.
CliResult RunCli(const TempDir& dir, const std::string& archive, rlim_t sizeLimit = 0,
                 std::string format = "--format=table") {
    return WaitCli(dir, StartCli(dir, {"--quiet", format, archive}, [sizeLimit] {
                       if (sizeLimit == 0) return;
                       const rlimit limit{sizeLimit, sizeLimit};
                       if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
                   }));
}

// What a path is, to tell that the run left it alone.
struct PathState {
    fs::file_type type = fs::file_type::not_found;
    std::string bytes;  // of a regular file
    bool operator==(const PathState&) const = default;
};

PathState StateOf(const std::string& path) {
    PathState s;
    s.type = fs::symlink_status(path).type();
    if (s.type == fs::file_type::symlink) s.type = fs::status(path).type();
    if (s.type == fs::file_type::regular) s.bytes = ReadFileBytes(path);
    return s;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}
std::vector<std::string> NamesIn(const TempDir& dir) { return NamesIn(dir.path()); }

// The table the core writes for these archive bytes.
std::string CoreTable(const std::string& archiveBytes) {
    ArchiveConverter converter;
    MemoryTableSink sink;
    TextTableWriter writer(sink);
    RecordingView view;
    converter.ConvertArchiveBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(archiveBytes.data()), archiveBytes.size()), writer, view);
    return sink.bytes;
}

FrameBytes Reading(std::uint8_t sec) {
    FrameBytes f;
    f.year = 2024;
    f.month = 2;
    f.day = 29;
    f.hour = 23;
    f.min = 59;
    f.sec = sec;
    f.flowBits = std::bit_cast<std::uint32_t>(12.5f + sec);
    f.errorLow = 0x1A;
    f.state = 0x8001;
    f.unit = 3;
    return f;
}

std::vector<FrameBytes> Readings(int n) {
    std::vector<FrameBytes> frames;
    for (int i = 0; i < n; ++i) frames.push_back(Reading(static_cast<std::uint8_t>(i)));
    return frames;
}

enum class Table {
    NotCreated,  // no file at the table's path afterwards
    Untouched,   // what was there before is there still
    Converted,   // the core's table of the archive
};

struct Prepared {
    std::string archive;  // the path handed to the CLI
    std::string table;    // where its table goes
};

struct BadInputCase {
    const char* name;
    std::function<Prepared(const TempDir&)> prepare;
    int status;
    std::function<std::string(const Prepared&)> message;  // what follows "ARCHIVE: " on stderr
    Table table;
    rlim_t sizeLimit = 0;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

// An archive file at dir/name; its table's path by the path rule.
Prepared Archive(const TempDir& dir, const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir / name, bytes);
    return {dir / name, TextPathFor(dir / name)};
}

Prepared WithOldTable(Prepared p) {
    WriteFileBytes(p.table, "a table from an earlier run\r\n");
    return p;
}

std::string Done(const Prepared& p) { return std::string("готово. ") + ExportFileLabel + p.table; }
std::string Unsupported(const Prepared&) { return UnsupportedArchiveText; }
std::function<std::string(const Prepared&)> OpenFailed(std::string reason) {
    return [reason](const Prepared& p) { return ArchiveOpenFailedText(p.archive, reason); };
}

// A UNIX socket's file at path, as a local service leaves it.
void MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

const std::string NotRegular = "это не обычный файл (канал, устройство или сокет)";

// Over the load limit, with frames long enough that the last ones lie past
// it: those must read as zero although the file holds bytes there.
std::string OverTheLoadLimit() {
    std::string bytes(ArchiveLoadLimit + 4096, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x11 + i % 7);
    bytes[2] = static_cast<char>(257 & 0xFF);
    bytes[3] = static_cast<char>(257 >> 8);
    bytes[18] = 'k';
    return bytes;
}

const BadInputCase Cases[] = {
    {"MissingFile", [](const TempDir& d) { return Prepared{d / "missing.bin", d / "missing.txt"}; }, 1,
     OpenFailed("нет такого файла или папки"), Table::NotCreated},
    {"Folder",
     [](const TempDir& d) {
         fs::create_directory(d / "folder.bin");
         return Prepared{d / "folder.bin", d / "folder.txt"};
     },
     1, OpenFailed("это папка, а не файл"), Table::NotCreated},
    {"Fifo",
     [](const TempDir& d) {
         EXPECT_EQ(mkfifo((d / "pipe.bin").c_str(), 0600), 0);
         return Prepared{d / "pipe.bin", d / "pipe.txt"};
     },
     1, OpenFailed(NotRegular), Table::NotCreated},
    {"CharacterDevice",
     [](const TempDir& d) {
         // /dev/zero never ends; where the folder refuses devices, a link to it.
         if (mknod((d / "zero.bin").c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
             fs::create_symlink("/dev/zero", d / "zero.bin");
         }
         return Prepared{d / "zero.bin", d / "zero.txt"};
     },
     1, OpenFailed(NotRegular), Table::NotCreated},
    {"Socket",
     [](const TempDir& d) {
         MakeSocket(d / "socket.bin");
         return Prepared{d / "socket.bin", d / "socket.txt"};
     },
     1, OpenFailed(NotRegular), Table::NotCreated},
    {"EmptyFile", [](const TempDir& d) { return Archive(d, "empty.bin", ""); }, 1,
     [](const Prepared& p) { return ArchiveReadFailedText(p.archive, EmptyArchiveReason); }, Table::NotCreated},
    {"EighteenBytes", [](const TempDir& d) { return Archive(d, "short.bin", MakeArchive(24, {}).substr(0, 18)); },
     1, Unsupported, Table::NotCreated},
    {"NineteenBytes", [](const TempDir& d) { return Archive(d, "header.bin", MakeArchive(24, {}).substr(0, 19)); },
     0, Done, Table::Converted},
    {"KindUpperCaseK",
     [](const TempDir& d) { return WithOldTable(Archive(d, "upper.bin", MakeArchive(24, Readings(3), 'K'))); }, 1,
     Unsupported, Table::Untouched},
    {"KindZero",
     [](const TempDir& d) { return WithOldTable(Archive(d, "zero.bin", MakeArchive(24, Readings(3), '\0'))); }, 1,
     Unsupported, Table::Untouched},
    {"FrameLength0", [](const TempDir& d) { return Archive(d, "l0.bin", MakeArchive(0, Readings(3))); }, 0, Done,
     Table::Converted},
    // Frame i of length 1 sits at offset i + 2: up to 16 frames leave byte 18 alone.
    {"FrameLength1", [](const TempDir& d) { return Archive(d, "l1.bin", MakeArchive(1, Readings(16))); }, 0, Done,
     Table::Converted},
    {"FrameLength19", [](const TempDir& d) { return Archive(d, "l19.bin", MakeArchive(19, Readings(5))); }, 0, Done,
     Table::Converted},
    {"FrameLength256", [](const TempDir& d) { return Archive(d, "l256.bin", MakeArchive(256, Readings(5))); }, 0,
     Done, Table::Converted},
    {"FrameLength65535", [](const TempDir& d) { return Archive(d, "l65535.bin", MakeArchive(65535, Readings(3))); },
     0, Done, Table::Converted},
    {"OverTheLoadLimit", [](const TempDir& d) { return Archive(d, "huge.bin", OverTheLoadLimit()); }, 0, Done,
     Table::Converted},
    {"NameWithSpaces",
     [](const TempDir& d) { return Archive(d, "archive of march 2024.bin", MakeArchive(24, Readings(2))); }, 0, Done,
     Table::Converted},
    {"CyrillicName",
     [](const TempDir& d) { return Archive(d, "Архив расходомера.bin", MakeArchive(24, Readings(2))); }, 0, Done,
     Table::Converted},
    {"Ampersand", [](const TempDir& d) { return Archive(d, "north&south.bin", MakeArchive(24, Readings(2))); }, 0,
     Done, Table::Converted},
    {"DottedFolder",
     [](const TempDir& d) {
         fs::create_directory(d / "logs.2020");
         Prepared p = Archive(d, "logs.2020/arch", MakeArchive(24, Readings(2)));
         EXPECT_EQ(p.table, d / "logs.2020/arch.txt");
         return p;
     },
     0, Done, Table::Converted},
    {"NoExtension",
     [](const TempDir& d) {
         Prepared p = Archive(d, "arch", MakeArchive(24, Readings(2)));
         EXPECT_EQ(p.table, d / "arch.txt");
         return p;
     },
     0, Done, Table::Converted},
    {"NamedTxt", [](const TempDir& d) { return Archive(d, "arch.txt", MakeArchive(24, Readings(2))); }, 1,
     [](const Prepared& p) { return TableIsArchiveText(p.table); }, Table::Untouched},
    {"LinkToItsOwnTable",
     [](const TempDir& d) {
         WriteFileBytes(d / "real.txt", MakeArchive(24, Readings(2)));
         fs::create_symlink(d / "real.txt", d / "real.bin");
         return Prepared{d / "real.bin", d / "real.txt"};
     },
     1, [](const Prepared& p) { return TableIsArchiveText(p.table); }, Table::Untouched},
    {"TablePathIsAFolder",
     [](const TempDir& d) {
         Prepared p = Archive(d, "t.bin", MakeArchive(24, Readings(2)));
         fs::create_directory(p.table);
         return p;
     },
     1, [](const Prepared& p) { return TableWriteFailedText(p.table, "это папка, а не файл"); }, Table::Untouched},
    {"TablePathIsASocket",
     [](const TempDir& d) {
         Prepared p = Archive(d, "s.bin", MakeArchive(24, Readings(2)));
         MakeSocket(p.table);
         return p;
     },
     1, [](const Prepared& p) { return TableWriteFailedText(p.table, NotRegular); }, Table::Untouched},
    // A table cut short is never put in place.
    {"WriteFailsPartWay", [](const TempDir& d) { return Archive(d, "big.bin", MakeArchive(24, Readings(9))); }, 1,
     [](const Prepared& p) { return TableWriteFailedText(p.table, "превышен допустимый размер файла"); },
     Table::NotCreated, 1'000'000},
};

class CliBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(CliBadInput, ReportsAndLeavesTheArchiveAlone) {
    const BadInputCase& c = GetParam();
    TempDir dir;
    const Prepared p = c.prepare(dir);
    const PathState archiveBefore = StateOf(p.archive);
    const PathState tableBefore = StateOf(p.table);

    const CliResult r = RunCli(dir, p.archive, c.sizeLimit);

    ASSERT_FALSE(r.timedOut) << "flowarc-cli did not finish";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, p.archive + ": " + c.message(p) + "\n");
    if (c.status != 0) {
        EXPECT_EQ(r.err.find("готово"), std::string::npos);
    }
    EXPECT_TRUE(StateOf(p.archive) == archiveBefore) << "the archive changed";

    switch (c.table) {
        case Table::NotCreated:
            EXPECT_FALSE(fs::exists(fs::symlink_status(p.table))) << p.table;
            break;
        case Table::Untouched:
            EXPECT_TRUE(StateOf(p.table) == tableBefore) << "the table changed";
            break;
        case Table::Converted: {
            const std::string table = ReadFileBytes(p.table);
            EXPECT_EQ(TableLines(table).size(), 2 + FrameCount);
            EXPECT_TRUE(table == CoreTable(archiveBefore.bytes)) << "not the core's table";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, CliBadInput, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<BadInputCase>& param) { return param.param.name; });

// Past the load limit the frames read zeros, not the file's remaining bytes;
// frames wholly below it are the file's.
TEST(CliBadInput, FramesPastTheLoadLimitReadZero) {
    TempDir dir;
    const Prepared p = Archive(dir, "huge.bin", OverTheLoadLimit());
    ASSERT_EQ(RunCli(dir, p.archive).status, 0);
    const auto lines = TableLines(ReadFileBytes(p.table));
    ASSERT_EQ(lines.size(), 2 + FrameCount);
    // Frame i starts at 257 × (i + 1) + 1; frame 130,560 ends below the limit.
    char zero[FrameLineMaxLength];
    const std::string lastLine(zero, reference::FormatFrameLine(zero, FrameCount - 1, FrameRecord{}));
    EXPECT_EQ(lines.back(), lastLine.substr(0, lastLine.size() - 2) + "\r\n\r");
    EXPECT_EQ(lines[2 + 130'559].find("\t 0\t 0\t 0\t 0\t 0\t 0\t 0.000000"), std::string::npos) << lines[2 + 130'559];
}

// A sysfs attribute says 4096 bytes and holds fewer: a file that ends before
// the size it had when opened, as one cut while it is read does. It is
// refused, and nothing is written for it.
TEST(CliBadInput, ArchiveEndingBeforeItsMeasuredSizeIsRefused) {
    const std::string source = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::error_code error;
    const auto measured = fs::file_size(source, error);
    if (error || !fs::is_regular_file(source) || ReadFileBytes(source).size() >= measured) {
        GTEST_SKIP() << source << " does not end before its size here";
    }
    TempDir dir;
    const std::string archive = dir / "attribute.bin";
    fs::create_symlink(source, archive);
    const CliResult r = RunCli(dir, archive, 0, "--format=table,xlsx,csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, archive + ": Не удалось прочитать архивный файл \"" + archive +
                         "\": файл изменился во время чтения\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".stderr", "attribute.bin"}));
}

// Every output name the system takes, up to 255 bytes, is written: the
// temporary file's name does not grow with it.
TEST(CliBadInput, SpreadsheetOutputsOfTheLongestNamesAreWritten) {
    TempDir dir;
    std::vector<std::string> args = {"--quiet", "-f", "xlsx,csv"};
    std::vector<std::string> expected = {".stderr"};
    const std::string archiveBytes = MakeArchive(32, Readings(3));
    // "…ж.a" and the like: a name's length is in bytes, two of them a Cyrillic letter.
    for (const std::string& tail : {std::string(), std::string("ж")}) {
        for (std::size_t stem = 226 - tail.size(); stem + tail.size() <= 250; ++stem) {
            const std::string name = std::string(stem, 'a') + tail;
            WriteFileBytes(dir / (name + ".a"), archiveBytes);
            args.push_back(dir / (name + ".a"));
            expected.insert(expected.end(), {name + ".a", name + ".csv", name + ".xlsx"});
        }
    }
    const CliResult r = WaitCli(dir, StartCli(dir, args));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("слишком длинное"), std::string::npos) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    std::size_t longest = 0;
    for (const std::string& name : names) longest = std::max(longest, name.size());
    EXPECT_EQ(longest, 255u);
}

// Full-size archives for spreadsheet outputs that take a while: a.arc, b.arc…
// (each name followed by the stem, if one is given).
std::vector<std::string> FullSizeArchives(const TempDir& dir, int count, const std::string& stem = "") {
    std::vector<FrameBytes> frames;
    for (std::uint32_t i = 0; i < FrameCount; ++i) frames.push_back(Reading(static_cast<std::uint8_t>(i % 60)));
    const std::string bytes = MakeArchive(32, frames);
    std::vector<std::string> archives;
    for (int i = 0; i < count; ++i) {
        archives.push_back(dir / (std::string(1, static_cast<char>('a' + i)) + stem + ".arc"));
        WriteFileBytes(archives.back(), bytes);
    }
    return archives;
}

// What may be left in the folder after a run that ended part way: the
// archives, the standard error, and outputs that were completed.
void ExpectOnlyArchivesAndCompletedOutputs(const TempDir& dir, const std::vector<std::string>& archives,
                                           const std::vector<std::string>& extensions = {".xlsx", ".csv"}) {
    std::set<std::string> allowed = {".stderr"};
    for (const std::string& archive : archives) {
        allowed.insert(fs::path(archive).filename());
        for (const std::string& extension : extensions) {
            allowed.insert(fs::path(OutputPathFor(archive, extension)).filename());
        }
    }
    for (const std::string& name : NamesIn(dir)) EXPECT_TRUE(allowed.count(name)) << "left behind: " << name;
}

// Waits until the folder holds an output's temporary entry (a name starting
// with '.', the standard error's and output's aside and the probe of the
// folder's case left out: that is made before any archive begins); false if
// the child ended first.
bool AwaitTemporaryFile(const TempDir& dir, pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : NamesIn(dir)) {
            if (name[0] == '.' && name != ".stderr" && name != ".stdout" && !name.starts_with(".flowarc-case-")) {
                return true;
            }
        }
        if (waitpid(child, nullptr, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Interrupted while its outputs are being written, flowarc-cli removes their
// temporary files, says which archives it cut short and that the rest were
// not converted (not on SIGPIPE: no one may be reading), and ends as the
// signal ends a program.
TEST(CliInterrupted, SignalLeavesNoTemporaryFileSaysWhatItCutShortAndEndsTheProgramAsItWould) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        const std::vector<std::string> archives = FullSizeArchives(dir, 3);
        std::vector<std::string> args = {"--quiet", "-j", "2", "-f", "xlsx,csv"};
        args.insert(args.end(), archives.begin(), archives.end());
        const pid_t child = StartCli(dir, args, [] {
            // As a shell starts it in the foreground: every signal as usual.
            for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, SIG_DFL);
        });
        ASSERT_TRUE(AwaitTemporaryFile(dir, child)) << "no temporary file was seen";
        ASSERT_EQ(kill(child, signal), 0);
        const CliResult r = WaitCli(dir, child);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        if (signal == SIGPIPE) {
            EXPECT_EQ(r.err.find("прерван"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(test::InterruptedBatchFault(r.err, archives), "") << r.err;
        }
        ExpectOnlyArchivesAndCompletedOutputs(dir, archives);
    }
}

// Interrupted while the batch is planned, before any archive has begun (the
// output folders are probed for how they compare names, one file each): it
// says that none was converted, and leaves no probe behind.
TEST(CliInterrupted, SignalWhileTheBatchIsPlannedSaysNoneBegan) {
    TempDir dir;
    const std::string bytes = MakeArchive(32, {Reading(1)});
    constexpr int Folders = 2000;
    std::vector<std::string> args = {"--quiet"};
    for (int i = 0; i < Folders; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "d%04d", i);
        fs::create_directory(dir.path() / name);
        args.push_back(dir / (std::string(name) + "/x.arc"));
        WriteFileBytes(args.back(), bytes);
    }
    // The first folder's probe seen made, the other folders are still to come.
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir / "d0000").c_str(), IN_CREATE), 0);
    const pid_t child = StartCli(dir, args, [] { std::signal(SIGINT, SIG_DFL); });
    alignas(inotify_event) char events[4096];
    ASSERT_GT(read(watch, events, sizeof events), 0);
    close(watch);
    ASSERT_EQ(kill(child, SIGINT), 0);
    const CliResult r = WaitCli(dir, child);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_EQ(r.err, NotBegunArchivesText(Folders) + "\n" + BatchCountText(Folders, 0) + "\n");
    for (int i = 0; i < Folders; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "d%04d", i);
        EXPECT_EQ(NamesIn(dir.path() / name), std::vector<std::string>{"x.arc"}) << name;
    }
}

// `flowarc-cli … 2>&1 | head -1`: the reader of standard error goes once it
// has the first line, and the next message ends the program as SIGPIPE does,
// with the outputs then in progress removed.
TEST(CliInterrupted, StandardErrorClosedPartWayLeavesNoTemporaryFile) {
    TempDir dir;
    // The lines after the first (each names an archive and its two outputs)
    // overfill the smallest pipe, so the program cannot have told them all
    // before the reader goes, however soon it is done.
    const std::vector<std::string> archives = FullSizeArchives(dir, 6, std::string(200, 'x'));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(fcntl(pipeFds[1], F_SETPIPE_SZ, 4096), 4096);
    std::vector<std::string> args = {"--quiet", "-j", "3", "-f", "xlsx,csv"};
    args.insert(args.end(), archives.begin(), archives.end());
    const pid_t child = StartCli(dir, args, [&] {
        std::signal(SIGPIPE, SIG_DFL);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
    });
    close(pipeFds[1]);
    std::string first;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') first += c;
    close(pipeFds[0]);
    EXPECT_EQ(first.rfind(archives[0] + ": готово.", 0), 0u) << first;
    const CliResult r = WaitCli(dir, child);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    ExpectOnlyArchivesAndCompletedOutputs(dir, archives);
}

// Runs flowarc-cli with this address-space limit (MiB) on the archives.
CliResult RunCliWithin(const TempDir& dir, rlim_t mebibytes, const std::vector<std::string>& archives,
                       const char* jobs, const char* formats = "table,csv") {
    std::vector<std::string> args = {"--quiet", "-j", jobs, "-f", formats};
    args.insert(args.end(), archives.begin(), archives.end());
    return WaitCli(dir, StartCli(dir, args, [mebibytes] {
                       const rlimit limit{mebibytes << 20, mebibytes << 20};
                       if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
                   }));
}

// However little memory there is for the images, the number of workers
// never makes the batch abort: fewer start, or an archive with no image is
// reported, and the batch goes on to the end, saying which were converted.
TEST(CliOutOfMemory, TooFewImagesForTheWorkersNeverAbortTheBatch) {
#ifdef FLOWARC_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here allows";
#endif
    TempDir dir;
    std::string bytes(ArchiveLoadLimit, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x21 + i % 5);
    bytes[2] = static_cast<char>(256 & 0xFF);
    bytes[3] = static_cast<char>(256 >> 8);
    bytes[18] = 'k';
    WriteFileBytes(dir / "a.arc", bytes);
    std::vector<std::string> archives = {dir / "a.arc"};
    for (const char* name : {"b.arc", "c.arc", "d.arc"}) {
        fs::create_hard_link(dir.path() / "a.arc", dir.path() / name);
        archives.push_back(dir / name);
    }
    const std::string table = CoreTable(bytes);
    const auto clear = [&] {
        for (const std::string& a : archives) {
            fs::remove(OutputPathFor(a, ".txt"));
            fs::remove(OutputPathFor(a, ".csv"));
        }
    };

    // The least address space in which one archive converts, to the MiB.
    rlim_t low = 4, high = 256;
    ASSERT_EQ(RunCliWithin(dir, high, {archives[0]}, "1").status, 0);
    while (high - low > 1) {
        const rlim_t mid = (low + high) / 2;
        clear();
        (RunCliWithin(dir, mid, {archives[0]}, "1").status == 0 ? high : low) = mid;
    }
    const rlim_t one = high;
    // An image is 32 MiB at least: 8 MiB less leaves room for none.
    ASSERT_GT(one, 8u + 16u) << "the program alone needs next to nothing, and the image more than that";

    const struct {
        rlim_t mebibytes;
        const char* jobs;
        int converted;  // -1: any number
    } cases[] = {
        {one - 8, "8", 0}, {one + 4, "8", 4}, {one + 40, "8", -1}, {one + 150, "8", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mebibytes) + " MiB, -j " + c.jobs);
        clear();
        const CliResult r = RunCliWithin(dir, c.mebibytes, archives, c.jobs);
        ASSERT_FALSE(r.timedOut);
        ASSERT_TRUE(r.status == 0 || r.status == 1) << "ended by signal " << r.status - 128 << "\n" << r.err;
        int converted = 0;
        for (const std::string& a : archives) {
            const std::string done = a + ": готово. " + ExportFileLabel + OutputPathFor(a, ".txt") + "\n" + a +
                                     ": готово. " + CsvFileLabel + OutputPathFor(a, ".csv") + "\n";
            if (r.err.find(done) != std::string::npos) {
                ++converted;
                EXPECT_TRUE(ReadFileBytes(OutputPathFor(a, ".txt")) == table) << a << ": not the core's table";
                continue;
            }
            // Not converted: for want of memory, and said so with its name.
            const std::size_t line = r.err.find(a + ": ");
            ASSERT_NE(line, std::string::npos) << r.err;
            const std::string told = r.err.substr(line, r.err.find('\n', line) - line);
            EXPECT_NE(told.find("недостаточно памяти"), std::string::npos) << told;
            EXPECT_NE(told.find("\"" + a + "\""), std::string::npos) << told;
            if (c.converted == 0) {
                EXPECT_EQ(told, a + ": " + ArchiveReadFailedText(a, "недостаточно памяти"));
            }
        }
        if (c.converted >= 0) {
            EXPECT_EQ(converted, c.converted) << r.err;
        }
        EXPECT_EQ(r.status, converted == 4 ? 0 : 1);
        EXPECT_NE(r.err.find("Архивов: 4, преобразовано: " + std::to_string(converted) +
                             ", не преобразовано: " + std::to_string(4 - converted) + "\n"),
                  std::string::npos)
            << r.err;
        ExpectOnlyArchivesAndCompletedOutputs(dir, archives, {".txt", ".csv"});
    }
}

// Out of file handles (ulimit -n 5 to 7: the workbook's sheets each hold a
// temporary file) is told as that, never as out of memory; the outputs that
// fit are written, nothing else is left.
TEST(CliBadInput, TooFewFileHandlesAreToldAsSuch) {
#ifdef FLOWARC_SANITIZED
    GTEST_SKIP() << "the sanitizers need file handles of their own (UBSan reads memory through a pipe)";
#endif
    std::vector<FrameBytes> frames;
    for (std::uint32_t i = 0; i < 1000; ++i) frames.push_back(Reading(static_cast<std::uint8_t>(i % 60)));
    const std::string archiveBytes = MakeArchive(32, frames);
    for (const rlim_t handles : {5, 6, 7}) {
        SCOPED_TRACE("ulimit -n " + std::to_string(handles));
        TempDir dir;
        const std::string archive = dir / "arch.arc";
        WriteFileBytes(archive, archiveBytes);
        const CliResult r = WaitCli(dir, StartCli(dir, {"--quiet", "-f", "table,csv,xlsx", archive}, [handles] {
                                        // As a shell with that limit starts it: 0, 1 and 2 open, nothing more.
                                        for (int fd = 3; fd < 1024; ++fd) close(fd);
                                        const rlimit limit{handles, handles};
                                        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
                                    }));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string workbook = OutputPathFor(archive, ".xlsx");
        EXPECT_NE(r.err.find(archive + ": Не удалось записать файл Excel \"" + workbook +
                             "\": открыто слишком много файлов\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("недостаточно памяти"), std::string::npos) << r.err;
        std::set<std::string> written;
        for (std::size_t at = 0; at < r.err.size();) {
            const std::size_t end = r.err.find('\n', at);
            const std::string line = r.err.substr(at, end - at);
            at = end == std::string::npos ? r.err.size() : end + 1;
            const std::size_t done = line.find(": готово. ");
            if (done != std::string::npos) {
                written.insert(fs::path(line.substr(line.rfind(": ") + 2)).extension());
            } else {
                EXPECT_TRUE(line.ends_with(": открыто слишком много файлов")) << line;
            }
        }
        EXPECT_EQ(written.count(".xlsx"), 0u);
        std::vector<std::string> expected = {".stderr", "arch.arc"};
        for (const char* e : {".csv", ".txt"}) {
            if (written.count(e)) expected.push_back(std::string("arch") + e);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NamesIn(dir), expected);
    }
}

// The workbook under a memory limit, at one job and at many: wherever the
// memory runs out (the images, the library's sheets, the packing, our own
// texts), every archive is converted, its outputs whole, or told
// "недостаточно памяти" by name; the program ends with its status, never by
// a signal, and leaves no staging folder nor a part of a spreadsheet output.
// scripts/memory-sweep runs the same over every limit, for minutes.
TEST(CliOutOfMemory, WorkbooksUnderAMemoryLimitAreWrittenOrToldOutOfMemory) {
#ifdef FLOWARC_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here allows";
#endif
    TempDir dir;
    // Short archives, for a quick run: what a workbook needs besides its rows is the same.
    std::vector<FrameBytes> frames;
    for (std::uint32_t i = 0; i < 10'000; ++i) frames.push_back(Reading(static_cast<std::uint8_t>(i % 60)));
    const std::string bytes = MakeArchive(32, frames);
    std::vector<std::string> archives;
    for (const char c : std::string("abcdefgh")) {
        archives.push_back(dir / (std::string(1, c) + ".arc"));
        WriteFileBytes(archives.back(), bytes);
    }
    const std::vector<std::string> extensions = {".txt", ".csv", ".xlsx"};
    const auto clear = [&] {
        for (const std::string& a : archives) {
            for (const std::string& e : extensions) fs::remove(OutputPathFor(a, e));
        }
    };
    // What a workbook holds, entry by entry: its bytes carry the time it was made.
    const auto entries = [](const std::string& path) {
        std::optional<FileError> error;
        std::string listed;
        if (const auto read = ReadZipDirectory(path, error)) {
            for (const ZipEntry& e : *read) listed += e.name + " " + std::to_string(e.size) + "\n";
        }
        return listed;
    };
    // The names are of one length: one archive's outputs stand for all.
    ASSERT_EQ(RunCliWithin(dir, 4096, {archives[0]}, "1", "table,csv,xlsx").status, 0);
    const std::string table = ReadFileBytes(OutputPathFor(archives[0], ".txt"));
    const std::string csv = ReadFileBytes(OutputPathFor(archives[0], ".csv"));
    const std::string workbook = entries(OutputPathFor(archives[0], ".xlsx"));
    ASSERT_FALSE(workbook.empty());

    // The least address space in which one archive converts, to 4 MiB.
    rlim_t low = 16, high = 512;
    while (high - low > 4) {
        const rlim_t mid = (low + high) / 2;
        clear();
        (RunCliWithin(dir, mid, {archives[0]}, "1", "table,csv,xlsx").status == 0 ? high : low) = mid;
    }
    const rlim_t one = high;

    // Each many-job limit between none converted and all: at -j 8 on the
    // earlier code about half of these ended by SIGSEGV.
    const struct {
        const char* jobs;
        std::vector<rlim_t> above;  // MiB over `one`
    } cases[] = {
        {"1", {0, 24}},
        {"4", {8, 40, 72, 104, 136}},
        {"8", {8, 40, 72, 104, 136, 168, 200, 232}},
    };
    for (const auto& c : cases) {
        for (const rlim_t above : c.above) {
            const rlim_t limit = one + above;
            SCOPED_TRACE(std::to_string(limit) + " MiB, -j " + c.jobs);
            clear();
            const CliResult r = RunCliWithin(dir, limit, archives, c.jobs, "table,csv,xlsx");
            ASSERT_FALSE(r.timedOut);
            ASSERT_TRUE(r.status == 0 || r.status == 1) << "ended by signal " << r.status - 128 << "\n" << r.err;
            int converted = 0;
            std::set<std::string> told;
            for (const std::string& a : archives) {
                const std::string txt = OutputPathFor(a, ".txt"), csvPath = OutputPathFor(a, ".csv"),
                                  xlsx = OutputPathFor(a, ".xlsx");
                const auto written = [&](const char* label, const std::string& path) {
                    const std::string line = a + ": готово. " + label + path + "\n";
                    if (r.err.find(line) == std::string::npos) return false;
                    told.insert(line);
                    return true;
                };
                const bool tableWritten = written(ExportFileLabel, txt), csvWritten = written(CsvFileLabel, csvPath),
                           workbookWritten = written(XlsxFileLabel, xlsx);
                if (tableWritten) {
                    EXPECT_TRUE(ReadFileBytes(txt) == table) << txt;
                }
                if (csvWritten) {
                    EXPECT_TRUE(ReadFileBytes(csvPath) == csv) << csvPath;
                }
                if (workbookWritten) {
                    EXPECT_EQ(entries(xlsx), workbook) << xlsx;
                }
                if (tableWritten && csvWritten && workbookWritten) {
                    ++converted;
                    continue;
                }
                // Not converted: said so, for want of memory, with its name.
                bool outOfMemory = false;
                for (std::size_t at = r.err.find(a + ": "); at != std::string::npos; at = r.err.find(a + ": ", at + 1)) {
                    const std::string line = r.err.substr(at, r.err.find('\n', at) + 1 - at);
                    if (line.ends_with(": недостаточно памяти\n")) {
                        outOfMemory = true;
                        told.insert(line);
                    }
                }
                EXPECT_TRUE(outOfMemory) << a << "\n" << r.err;
                // Nothing of a spreadsheet output not written; a table, written
                // in place, may be left cut short, but of the table's bytes.
                EXPECT_TRUE(csvWritten || !fs::exists(csvPath)) << csvPath;
                EXPECT_TRUE(workbookWritten || !fs::exists(xlsx)) << xlsx;
                if (!tableWritten && fs::exists(txt)) {
                    const std::string cut = ReadFileBytes(txt);
                    EXPECT_TRUE(table.compare(0, cut.size(), cut) == 0) << txt;
                }
            }
            // No line but those and the batch's count.
            std::string rest = r.err;
            for (const std::string& line : told) rest.erase(rest.find(line), line.size());
            EXPECT_EQ(rest, "Архивов: 8, преобразовано: " + std::to_string(converted) +
                                ", не преобразовано: " + std::to_string(8 - converted) + "\n");
            EXPECT_EQ(r.status, converted == 8 ? 0 : 1);
            ExpectOnlyArchivesAndCompletedOutputs(dir, archives, extensions);
        }
    }
}

// An output that cannot be completed (here the file size limit stops it part
// way) never replaces the previous one and leaves nothing behind.
TEST(CliBadInput, FailedOutputKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    std::vector<FrameBytes> frames;
    for (std::uint32_t i = 0; i < 60'000; ++i) frames.push_back(Reading(static_cast<std::uint8_t>(i % 60)));
    const std::string archiveBytes = MakeArchive(32, frames);
    const struct {
        const char* format;
        const char* extension;
        const char* noun;
    } cases[] = {{"--format=xlsx", ".xlsx", "файл Excel"},
                 {"--format=csv", ".csv", "файл CSV"},
                 {"--format=table", ".txt", "текстовый файл"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TempDir dir;
        const std::string archive = dir / "arch.arc", output = dir / (std::string("arch") + c.extension);
        WriteFileBytes(archive, archiveBytes);
        WriteFileBytes(output, "the previous output");
        const CliResult r = RunCli(dir, archive, 512 * 1024, c.format);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1);
        const std::string expected = std::string("Не удалось записать ") + c.noun + " \"" + output +
                                     "\": превышен допустимый размер файла";
        EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileBytes(output), "the previous output");
        EXPECT_EQ(ReadFileBytes(archive), archiveBytes);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".stderr", "arch.arc", "arch" + std::string(c.extension)}));

        // Without the limit the same run replaces it.
        ASSERT_EQ(RunCli(dir, archive, 0, c.format).status, 0);
        EXPECT_NE(ReadFileBytes(output), "the previous output");
    }
}

// The child has not ended; it is left for WaitCli to collect.
bool Running(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Tables of full-size archives over tables of an earlier run, stopped part
// way through the batch by a signal (SIGKILL among them, which the program
// never sees): each table is the earlier one or the whole new one.
TEST(CliInterrupted, SignalKeepsEachTableWholeOrAsItWas) {
    const std::string previous = "a table from an earlier run\r\n";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        std::vector<std::string> archives;
        for (int n = 0; n < 12; ++n) {
            archives.push_back(dir / ("a" + std::to_string(n) + ".arc"));
            if (n == 0) {
                std::vector<FrameBytes> frames;
                for (std::uint32_t i = 0; i < FrameCount; ++i) frames.push_back(Reading(static_cast<std::uint8_t>(i % 60)));
                WriteFileBytes(archives[0], MakeArchive(32, frames));
            } else {
                fs::create_hard_link(archives[0], archives.back());
            }
            WriteFileBytes(TextPathFor(archives.back()), previous);
        }
        const std::string table = CoreTable(ReadFileBytes(archives[0]));
        std::vector<std::string> args = {"--quiet", "-j", "1"};
        args.insert(args.end(), archives.begin(), archives.end());
        const pid_t child = StartCli(dir, args, [] {
            for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
        });
        // Once the first table is whole the second is on its way.
        const std::string first = TextPathFor(archives[0]);
        std::error_code error;
        while (fs::file_size(first, error) != table.size() && Running(child)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(kill(child, signal), 0);
        const CliResult r = WaitCli(dir, child);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        int written = 0;
        for (const std::string& archive : archives) {
            const std::string bytes = ReadFileBytes(TextPathFor(archive));
            EXPECT_TRUE(bytes == previous || bytes == table) << archive << ": a table cut short, " << bytes.size();
            written += bytes == table;
        }
        EXPECT_LT(written, 12) << "the signal came after the batch";
        if (signal != SIGKILL) ExpectOnlyArchivesAndCompletedOutputs(dir, archives, {".txt"});
    }
}

// Two programs converting x.arc and x.bin at once both write x.txt: it ends
// as one archive's whole table, the other's or the one's, never a mix.
TEST(CliBadInput, TwoProgramsWritingOneTableLeaveOneArchivesWholeTable) {
    TempDir dir;
    std::vector<FrameBytes> first, second;
    for (std::uint32_t i = 0; i < FrameCount; ++i) {
        first.push_back(Reading(static_cast<std::uint8_t>(i % 60)));
        second.push_back(Reading(static_cast<std::uint8_t>(59 - i % 60)));
    }
    WriteFileBytes(dir / "x.arc", MakeArchive(32, first));
    WriteFileBytes(dir / "x.bin", MakeArchive(32, second));
    const std::string tables[] = {CoreTable(ReadFileBytes(dir / "x.arc")), CoreTable(ReadFileBytes(dir / "x.bin"))};
    ASSERT_NE(tables[0], tables[1]);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        TempDir errors;
        const pid_t a = StartCli(dir, {"--quiet", dir / "x.arc"});
        const pid_t b = StartCli(errors, {"--quiet", dir / "x.bin"});
        const CliResult ran = WaitCli(dir, a), beside = WaitCli(errors, b);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(beside.status, 0) << beside.err;
        const std::string table = ReadFileBytes(dir / "x.txt");
        EXPECT_TRUE(table == tables[0] || table == tables[1]) << "a mixed table";
        EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{".stderr", "x.arc", "x.bin", "x.txt"}));
    }
}

// A link put at the table's path, by another user of a shared folder, is
// replaced by the table: the file it names is left as it was, or not made.
TEST(CliBadInput, LinkAtTheTablePathIsReplacedNotFollowed) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a link to no file" : "a link to another's file");
        TempDir dir;
        const Prepared p = Archive(dir, "arch.bin", MakeArchive(24, Readings(3)));
        const std::string theirs = dir / "theirs.dat";
        if (!dangling) WriteFileBytes(theirs, "their file");
        fs::create_symlink(theirs, p.table);
        const CliResult r = RunCli(dir, p.archive);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, p.archive + ": " + Done(p) + "\n");
        EXPECT_EQ(fs::symlink_status(p.table).type(), fs::file_type::regular);
        EXPECT_TRUE(ReadFileBytes(p.table) == CoreTable(ReadFileBytes(p.archive)));
        if (dangling) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(theirs)));
        } else {
            EXPECT_EQ(ReadFileBytes(theirs), "their file");
        }
    }
}

std::vector<std::string> PrivateFoldersIn(const TempDir& dir) {
    std::vector<std::string> folders;
    for (const std::string& name : NamesIn(dir)) {
        if (name.starts_with(".flowarc-")) folders.push_back(name);
    }
    return folders;
}

// A program killed while its workbook is written (as by a power cut) leaves
// its private folder; the next run in that folder removes it, and never the
// folder of a run still writing there.
TEST(CliInterrupted, KilledProgramsFolderIsRemovedByALaterRunNeverOneInUse) {
    TempDir dir;
    const std::vector<std::string> archives = FullSizeArchives(dir, 3);
    const pid_t killed = StartCli(dir, {"--quiet", "-f", "xlsx", archives[0]});
    ASSERT_TRUE(AwaitTemporaryFile(dir, killed)) << "no temporary file was seen";
    ASSERT_EQ(kill(killed, SIGKILL), 0);
    WaitCli(dir, killed);
    const std::vector<std::string> leftover = PrivateFoldersIn(dir);
    ASSERT_EQ(leftover.size(), 1u);

    // A run that writes workbooks for a while: it removes the leftover as it begins.
    const pid_t writing = StartCli(dir, {"--quiet", "-j", "1", "-f", "xlsx,csv", archives[1], archives[2]});
    std::vector<std::string> inUse;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && Running(writing)) {
        // The run makes its own folder and removes the leftover, in either order.
        inUse = PrivateFoldersIn(dir);
        if (inUse.size() == 1 && inUse != leftover) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(inUse.size(), 1u) << "the leftover stays beside the run's own folder";
    ASSERT_NE(inUse, leftover);

    // Another run in the same folder meanwhile leaves the one in use alone.
    TempDir errors;
    const std::string small = dir / "small.arc";
    WriteFileBytes(small, MakeArchive(24, Readings(3)));
    const CliResult other = WaitCli(errors, StartCli(errors, {"--quiet", "-f", "table,csv", small}));
    EXPECT_EQ(other.status, 0) << other.err;
    const std::vector<std::string> now = PrivateFoldersIn(dir);
    const bool stillWriting = Running(writing);
    if (stillWriting) {
        EXPECT_EQ(now, inUse) << "the folder of a run still writing was removed";
    }
    const CliResult r = WaitCli(dir, writing);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(stillWriting) << "the workbooks were done before the other run: nothing was shown";
    EXPECT_TRUE(PrivateFoldersIn(dir).empty());
    for (const std::string& archive : {archives[1], archives[2]}) {
        EXPECT_TRUE(fs::exists(OutputPathFor(archive, ".xlsx"))) << archive;
        EXPECT_TRUE(fs::exists(OutputPathFor(archive, ".csv"))) << archive;
    }
}

// A tmpfs of its own on a folder, with these flags and options, taken away at
// the end: a read-only or a full folder that root cannot write either.
// mounted is false when the system refuses the mount (not root, or a
// container without the right).
struct TmpfsFolder {
    TmpfsFolder(const std::string& where, unsigned long flags, const char* options) : path(where) {
        fs::create_directory(path);
        mounted = mount("tmpfs", path.c_str(), "tmpfs", flags, options) == 0;
    }
    ~TmpfsFolder() {
        if (mounted) umount2(path.c_str(), MNT_DETACH);
    }
    std::string path;
    bool mounted = false;
};

// What a run was asked and what it is to say: the reason's word, of the
// archive ("output" empty) or of that output.
struct ReasonCase {
    std::string name;
    std::vector<std::string> args;
    std::string token;
    std::string archive;
    std::string format;  // of the output that failed; empty: the archive itself
    std::string output;
    std::function<void()> setUp = {};
};

// Each reason a script can meet in --summary=json, made to happen: the
// failure in the JSON by its word, the archive's as "reason" beside its
// "error", an output's in "outputs"; its sentence there is what standard
// error says, and no line is said twice.
TEST(CliReasons, EachFailureIsToldOnceWithItsReasonsWord) {
    TempDir dir;
    const std::string archive = dir / "a.arc";
    WriteFileBytes(archive, MakeArchive(32, Readings(3)));
    const std::string big = FullSizeArchives(dir, 1)[0];
    const std::string other = dir / "k.arc";
    WriteFileBytes(other, MakeArchive(32, Readings(3), 'K'));
    // A name the folder takes, whose table's name is two bytes longer than it can.
    const std::string longName = dir / (std::string(252, 'n') + ".b");
    WriteFileBytes(longName, MakeArchive(32, Readings(3)));
    WriteFileBytes(dir / "a.bin", MakeArchive(32, Readings(2)));

    const bool root = geteuid() == 0;
    // Root writes past a folder's mode: a read-only file system it cannot.
    TmpfsFolder readOnly(dir / "ro", MS_RDONLY, "size=64k");
    if (!root) fs::permissions(test::PathOf(dir / "ro"), fs::perms::owner_read | fs::perms::owner_exec);
    TmpfsFolder full(dir / "full", 0, "size=64k");

    const auto limit = [](int resource, rlim_t value) {
        return [resource, value] {
            for (int fd = 3; fd < 1024; ++fd) close(fd);
            const rlimit l{value, value};
            if (setrlimit(resource, &l) != 0) _exit(126);
        };
    };
    const std::vector<std::string> json = {"--quiet", "--summary=json"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = json;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    std::vector<ReasonCase> cases = {
        {"a missing archive", with({"-f", "table", dir / "missing.arc"}), "not_found", dir / "missing.arc", "", ""},
        {"a read-only folder", with({"-f", "table", "-o", dir / "ro", archive}), "access_denied", archive, "table",
         dir / "ro/a.txt"},
        {"a full disk", with({"-f", "table", "-o", dir / "full", big}), "no_space", big, "table",
         dir / ("full/" + fs::path(OutputPathFor(big, ".txt")).filename().string())},
        {"a file size limit", with({"-f", "table", big}), "file_too_large", big, "table", OutputPathFor(big, ".txt"),
         limit(RLIMIT_FSIZE, 4096)},
        {"a name too long", with({"-f", "table", longName}), "name_too_long", longName, "table",
         OutputPathFor(longName, ".txt")},
        {"an archive of another kind", with({"-f", "table", other}), "unsupported", other, "", ""},
        {"an output another archive writes", with({"-f", "table", dir / "a.bin", archive}), "shared_output", archive,
         "table", dir / "a.txt"},
        {"a range of no frame", with({"-f", "csv", "--from=1999-01-01", "--to=1999-01-02", archive}), "empty_range",
         archive, "", ""},
        {"a range of no frame, a summary alone", with({"--from=1999-01-01", "--to=1999-01-02", archive}),
         "empty_range", archive, "", ""},
    };
#ifndef FLOWARC_SANITIZED
    // The sanitizers need file handles and address space of their own.
    cases.push_back({"too few file handles", with({"-f", "table,csv,xlsx", archive}), "too_many_files", archive,
                     "xlsx", OutputPathFor(archive, ".xlsx"), limit(RLIMIT_NOFILE, 6)});
    cases.push_back({"too little memory", with({"-f", "csv", big}), "out_of_memory", big, "", "",
                     limit(RLIMIT_AS, 40u << 20)});
#endif
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == "a full disk" && !full.mounted) {
            std::printf("[  SKIPPED ] %s: the system refuses to mount a small tmpfs here\n", c.name.c_str());
            continue;
        }
        if (c.name == "a read-only folder" && root && !readOnly.mounted) {
            std::printf("[  SKIPPED ] %s: run as root, and the system refuses a read-only mount\n", c.name.c_str());
            continue;
        }
        const CliResult r = WaitCli(dir, StartCli(dir, c.args, c.setUp, true));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1) << r.err;
        if (c.format.empty()) {
            EXPECT_NE(r.out.find("{\"archive\":" + JsonString(c.archive) + ",\"error\":"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(",\"reason\":\"" + c.token + "\""), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.out.find("{\"format\":\"" + c.format + "\",\"path\":" + JsonString(c.output) +
                                 ",\"written\":false,\"reason\":\"" + c.token + "\",\"message\":"),
                      std::string::npos)
                << r.out;
        }
        std::set<std::string> lines;
        for (std::size_t at = 0; at < r.err.size();) {
            const std::size_t end = r.err.find('\n', at);
            const std::string line = r.err.substr(at, end - at);
            at = end == std::string::npos ? r.err.size() : end + 1;
            EXPECT_TRUE(lines.insert(line).second) << "told twice: " << line;
            const std::string told = c.archive + ": ";
            if (line.starts_with(told) && line.find(": готово. ") == std::string::npos) {
                EXPECT_NE(r.out.find(JsonString(line.substr(told.size()))), std::string::npos) << line << "\n" << r.out;
            }
        }
        EXPECT_FALSE(lines.empty());
    }
}

// Interrupted while its workbooks are written, --summary=json still tells
// each archive: those it cut short by "interrupted", whether their run was
// still going or had failed for it.
TEST(CliReasons, AnInterruptionIsInTheJsonOfEachArchiveItCutShort) {
    TempDir dir;
    const std::vector<std::string> archives = FullSizeArchives(dir, 3);
    std::vector<std::string> args = {"--quiet", "--summary=json", "-j", "2", "-f", "xlsx"};
    args.insert(args.end(), archives.begin(), archives.end());
    const pid_t child = StartCli(dir, args, [] { std::signal(SIGINT, SIG_DFL); }, true);
    ASSERT_TRUE(AwaitTemporaryFile(dir, child)) << "no temporary file was seen";
    ASSERT_EQ(kill(child, SIGINT), 0);
    const CliResult r = WaitCli(dir, child);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    std::size_t interrupted = 0;
    for (const std::string& archive : archives) {
        const std::size_t at = r.out.find("{\"archive\":" + JsonString(archive) + ",");
        if (at == std::string::npos) continue;
        const std::string object = r.out.substr(at, r.out.find('\n', at) - at);
        interrupted += object.find("\"reason\":\"interrupted\"") != std::string::npos;
    }
    // Every archive begun before the signal was cut short by it: its line
    // on standard error says so, and so does its object.
    std::size_t told = 0;
    for (const std::string& archive : archives) {
        told += r.err.find(archive + ": " + InterruptedArchiveText(archive)) != std::string::npos;
    }
    EXPECT_GE(told, 1u) << r.err;
    EXPECT_EQ(interrupted, told) << r.out << "\n" << r.err;
}

}  // namespace
}  // namespace flowarc
