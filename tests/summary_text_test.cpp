// The summary command's texts: the Russian lines and the JSON objects.

#include "presenter/summary_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <limits>
#include <set>

#include "presenter/messages.h"
#include "archive/archive_summary.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::FrameBytes;
using test::MakeArchive;

// The flow goes in as raw float bits through bit_cast, so NaN and infinity reach the archive
// unchanged. In Frames only the first entry sets errorLow, which matches the single frame with an
// error that the expected texts count.
FrameBytes Reading(int day, int hour, int min, float flow, std::uint16_t unit, std::uint16_t errorLow = 0) {
    FrameBytes f;
    f.year = 2024;
    f.month = 3;
    f.day = static_cast<std::uint8_t>(day);
    f.hour = static_cast<std::uint8_t>(hour);
    f.min = static_cast<std::uint8_t>(min);
    f.flowBits = std::bit_cast<std::uint32_t>(flow);
    f.unit = unit;
    f.errorLow = errorLow;
    return f;
}

// Writes the frames as an archive of 24-byte frames, then summarizes the loaded image with that
// same frame length.
ArchiveSummary Summary(const std::vector<FrameBytes>& frames) {
    ArchiveImage image;
    const std::string bytes = MakeArchive(24, frames);
    image.LoadArchiveBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return SummarizeArchive(image, 24);
}

// Unit 3 gets two finite values, 12.375 and -0.5, plus a NaN. Unit 4 gets one finite value. Unit 7
// gets only an infinity, on a frame whose day 0 gives it no valid time. File order is not time
// order here: the 09:30 frame comes before the 09:00 one.
const std::vector<FrameBytes> Frames = {
    Reading(14, 9, 30, 12.375f, 3, 0x1a),
    Reading(14, 9, 0, -0.5f, 3),
    Reading(15, 23, 59, std::numeric_limits<float>::quiet_NaN(), 3),
    Reading(15, 0, 0, 0.1f, 4),
    Reading(0, 0, 0, std::numeric_limits<float>::infinity(), 7),  // day 0: no valid timestamp
};

// First and last go by time, so the first is the second frame's 09:00. Unit 3's NaN counts among
// its 3 frames but stays out of the figures, so the mean is (12.375 + -0.5) / 2 = 5.9375. Unit 7's
// infinity leaves it with no numeric value.
TEST(SummaryText, RussianLinesWithTheTablesFlowTexts) {
    EXPECT_EQ(SummaryText("/data/a.arc", Summary(Frames)),
              "Архив: /data/a.arc\n"
              "  длина кадра: 24 байта\n"
              "  кадров в файле: 5\n"
              "  с верной датой и временем: 4\n"
              "  первый по времени: 14.03.2024 09:00:00\n"
              "  последний по времени: 15.03.2024 23:59:00\n"
              "  кадров с ошибкой: 1\n"
              "  код единицы 3: кадров 3, мин -0.500000, сред 5.937500, макс 12.375000, без числового значения 1\n"
              "  код единицы 4: кадров 1, мин 0.100000, сред 0.100000, макс 0.100000\n"
              "  код единицы 7: кадров 1, числовых значений нет\n");
}

// Min and max print in shortest form, 0.1, while unit 4's mean prints 0.10000000149011612, the
// float 0.1f widened to double. Unit 7 has no finite value, so all three of its figures are null.
TEST(SummaryJson, OneObjectALineWithNullForWhatThereIsNone) {
    EXPECT_EQ(SummaryJson("/data/a \"1\".arc", Summary(Frames)),
              "{\"archive\":\"/data/a \\\"1\\\".arc\",\"frame_length\":24,\"frames\":5,\"valid_timestamps\":4,"
              "\"first\":\"2024-03-14T09:00:00\",\"last\":\"2024-03-15T23:59:00\",\"error_frames\":1,\"units\":["
              "{\"unit\":3,\"frames\":3,\"finite\":2,\"min\":-0.5,\"mean\":5.9375,\"max\":12.375},"
              "{\"unit\":4,\"frames\":1,\"finite\":1,\"min\":0.1,\"mean\":0.10000000149011612,\"max\":0.1},"
              "{\"unit\":7,\"frames\":1,\"finite\":0,\"min\":null,\"mean\":null,\"max\":null}]}\n");

    // Year 0 leaves the only frame without a valid time, so first and last both come out null.
    FrameBytes noTime = Reading(14, 9, 0, 1.0f, 3);
    noTime.year = 0;
    const std::string none = SummaryJson("a", Summary({noTime}));
    EXPECT_NE(none.find("\"first\":null,\"last\":null"), std::string::npos) << none;
    EXPECT_EQ(SummaryJsonProblem("a\\b", {"архив\tне тот", Reason::Unsupported}),
              "{\"archive\":\"a\\\\b\",\"error\":\"\\u0430\\u0440\\u0445\\u0438\\u0432\\t\\u043d\\u0435 "
              "\\u0442\\u043e\\u0442\",\"reason\":\"unsupported\"}\n");
}

// Each output's fate after the archive's figures, "reason" and "message"
// null for one written; and after an archive's own failure.
TEST(SummaryJson, OutputsTellEachOnesFate) {
    // For the written output, both its reason and its empty message print as null, whatever reason
    // the fate carries.
    const std::vector<OutputFate> outputs = {
        {OutputFormat::Table, "a.txt", true, Reason::UnknownSystem, ""},
        {OutputFormat::Xlsx, "a.xlsx", false, Reason::NoSpace, "нет"},
        {OutputFormat::Csv, "a.csv", false, Reason::SharedOutput, "x"},
    };
    // The outputs array closes the object, so only the tail of the line is compared.
    const std::string json = SummaryJson("a", Summary({Reading(14, 9, 0, 1.0f, 3)}), nullptr, nullptr, &outputs);
    const std::string expected =
        ",\"outputs\":[{\"format\":\"table\",\"path\":\"a.txt\",\"written\":true,\"reason\":null,\"message\":null},"
        "{\"format\":\"xlsx\",\"path\":\"a.xlsx\",\"written\":false,\"reason\":\"no_space\","
        "\"message\":\"\\u043d\\u0435\\u0442\"},"
        "{\"format\":\"csv\",\"path\":\"a.csv\",\"written\":false,\"reason\":\"shared_output\",\"message\":\"x\"}]}\n";
    ASSERT_GE(json.size(), expected.size());
    EXPECT_EQ(json.substr(json.size() - expected.size()), expected) << json;
    // A pointer to an empty list still prints an empty outputs array.
    const std::vector<OutputFate> none;
    EXPECT_EQ(SummaryJsonProblem("a", {"x", Reason::NotFound}, &none),
              "{\"archive\":\"a\",\"error\":\"x\",\"reason\":\"not_found\",\"outputs\":[]}\n");
}

// The window keeps frames 0 and 1, both on the 14th. The two frames of the 15th fall outside, and
// the day-0 frame is counted as without time. Whole-file counts stay as they were, while first,
// last, errors and unit figures come from the two frames alone.
TEST(SummaryOfARange, TheWindowWhatItLeavesOutAndTheFiguresOfItsFramesAlone) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.arc", MakeArchive(24, Frames));
    // 14.03.2024 09:00 to 15.03.2024 00:00: the first two frames.
    const TimeWindow window{*FrameTime(FrameRecord{9, 0, 0, 14, 3, 2024}), *FrameTime(FrameRecord{0, 0, 0, 15, 3, 2024})};
    const SummaryOutcome outcome = SummarizeArchiveFile(dir / "a.arc", window);
    ASSERT_TRUE(outcome.summary);
    ASSERT_TRUE(outcome.range);
    EXPECT_EQ(outcome.range->numbers, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(SummaryText("a.arc", *outcome.summary, &*outcome.range),
              "Архив: a.arc\n"
              "  диапазон: с 14.03.2024 09:00:00 до 15.03.2024 00:00:00 (не включая)\n"
              "  длина кадра: 24 байта\n"
              "  кадров в файле: 5\n"
              "  в диапазоне: 2\n"
              "  без верной даты и времени, не вошли: 1\n"
              "  первый по времени: 14.03.2024 09:00:00\n"
              "  последний по времени: 14.03.2024 09:30:00\n"
              "  кадров с ошибкой: 1\n"
              "  код единицы 3: кадров 2, мин -0.500000, сред 5.937500, макс 12.375000\n");
    EXPECT_EQ(SummaryJson("a.arc", *outcome.summary, &*outcome.range),
              "{\"archive\":\"a.arc\",\"from\":\"2024-03-14T09:00:00\",\"to\":\"2024-03-15T00:00:00\","
              "\"frame_length\":24,\"frames\":5,\"valid_timestamps\":4,\"frames_in_range\":2,\"without_time\":1,"
              "\"first\":\"2024-03-14T09:00:00\",\"last\":\"2024-03-14T09:30:00\",\"error_frames\":1,\"units\":["
              "{\"unit\":3,\"frames\":2,\"finite\":2,\"min\":-0.5,\"mean\":5.9375,\"max\":12.375}]}\n");
    // A window that holds nothing is no summary, as it is no range's file.
    const SummaryOutcome empty = SummarizeArchiveFile(dir / "a.arc", TimeWindow{0, 1});
    EXPECT_FALSE(empty.summary);
    ASSERT_TRUE(empty.refused);
    EXPECT_EQ(empty.refused->reason, Reason::EmptyRange);
}

TEST(JsonString, AsciiAloneWithEveryOtherCharacterEscaped) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\n\r\t", "\"\\n\\r\\t\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"журнал №2", "\"\\u0436\\u0443\\u0440\\u043d\\u0430\\u043b \\u21162\""},
        {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", "\"\\u0080\\u07ff\\u0800\\uffff\""},  // each length's ends
        {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},                       // U+1F600 as a pair
        {"\xF4\x8F\xBF\xBF", "\"\\udbff\\udfff\""},                       // U+10FFFF
        {"\xFF", "\"\\ufffd\""},                 // not a lead byte
        {"a\xD0", "\"a\\ufffd\""},               // cut short
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},      // overlong
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
        {"\xCB\xFA" "x", "\"\\ufffd\\ufffdx\""},  // Windows-1251 bytes
    };
    // The Windows-1251 literal is split before x so that x is not read into the hex escape.
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

// Frames can be read whole for kind 'k' with a frame length from 20 to 255. Lengths 19, 256 and 0
// fail, as do uppercase 'K' and kind 0.
TEST(FramesUnreadable, TheKindAndTheFrameLengthsThatCanBeReadWhole) {
    const struct {
        std::uint16_t length;
        std::uint8_t kind;
        bool readable;
    } cases[] = {{20, 'k', true}, {255, 'k', true}, {64, 'k', true}, {19, 'k', false}, {256, 'k', false},
                 {0, 'k', false}, {64, 'K', false}, {64, 0, false}};
    for (const auto& c : cases) {
        const auto problem = FramesUnreadable({c.length, c.kind});
        EXPECT_EQ(!problem, c.readable) << c.length << " " << int{c.kind};
    }
    EXPECT_EQ(ReasonText(FramesUnreadable({64, 'K'}).value()), UnsupportedArchiveText);
    EXPECT_EQ(ReasonText(FramesUnreadable({300, 'k'}).value()),
              "длина кадра в заголовке архива 300 байт, а прочитать кадр целиком можно при длине от 20 до 255 байт");
    // For 2 the noun takes the form байта; only the start of the sentence is checked.
    EXPECT_EQ(ReasonText(FramesUnreadable({2, 'k'}).value()).rfind("длина кадра в заголовке архива 2 байта, а ", 0), 0u);
}

// An archive cut while it is read: no summary, its sentence the load's and
// its word "changed_while_read", as a script reading --summary=json meets it.
TEST(SummaryFailure, AnArchiveCutWhileReadIsToldSoByItsWord) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.arc", MakeArchive(24, Frames));
    // The hook cuts the file to 30 bytes during the summary's read of it, which the load reports
    // as a file changed while read.
    SetArchiveSizedHookForTesting(
        [](const std::string& path) { std::filesystem::resize_file(test::PathOf(path), 30); });
    const SummaryOutcome outcome = SummarizeArchiveFile(dir / "a.arc");
    // The hook is cleared at once so that later tests read without it.
    SetArchiveSizedHookForTesting(nullptr);
    EXPECT_FALSE(outcome.summary);
    const ArchiveFailureReason failure = SummaryFailure(dir / "a.arc", outcome, std::nullopt);
    EXPECT_EQ(failure.message, ArchiveReadFailedText(dir / "a.arc", "файл изменился во время чтения"));
    EXPECT_STREQ(ReasonToken(failure.reason), "changed_while_read");
}

// Every reason has one of the fourteen words scripts are promised, and the
// manual page lists each.
TEST(ReasonToken, EveryReasonHasAPromisedWordThatTheManualPageLists) {
    const std::set<std::string> promised = {
        "not_found",      "access_denied",      "no_space",    "file_too_large", "file_in_use",
        "name_too_long",  "out_of_memory",      "too_many_files", "changed_while_read", "unsupported",
        "shared_output",  "empty_range",        "interrupted", "other"};
    // UnitsFileTooLarge is the last of the reasons.
    for (int r = 0; r <= static_cast<int>(Reason::UnitsFileTooLarge); ++r) {
        // Walks every value from 0 to UnitsFileTooLarge, which assumes the enum is numbered from 0
        // without gaps.
        EXPECT_TRUE(promised.count(ReasonToken(static_cast<Reason>(r)))) << r;
    }
    const struct {
        Reason reason;
        const char* token;
    } cases[] = {
        {Reason::NotFound, "not_found"},         {Reason::ReadOnlyFileSystem, "access_denied"},
        {Reason::NoSpace, "no_space"},           {Reason::FileTooLarge, "file_too_large"},
        {Reason::HeldByAnotherProgram, "file_in_use"}, {Reason::NameTooLong, "name_too_long"},
        {Reason::OutOfMemory, "out_of_memory"},  {Reason::TooManyFiles, "too_many_files"},
        {Reason::ChangedWhileRead, "changed_while_read"}, {Reason::EmptyFile, "unsupported"},
        {Reason::OutputIsArchive, "shared_output"}, {Reason::EmptyRange, "empty_range"},
        {Reason::Interrupted, "interrupted"},    {Reason::CrossDevice, "other"},
    };
    // Several reasons share a token: a read-only file system reads as access_denied, an empty file
    // as unsupported, and an output that is the archive as shared_output.
    for (const auto& c : cases) EXPECT_STREQ(ReasonToken(c.reason), c.token);
#ifdef _WIN32
    GTEST_SKIP() << "the manual page's source is a path of the Linux build's tree";
#else
    // Each token must stand on a roff .B line of its own in the page.
    const std::string page = test::ReadFileBytes(FLOWARC_CLI_MANUAL_ADDITIONS);
    for (const std::string& token : promised) {
        EXPECT_NE(page.find(".B " + token + "\n"), std::string::npos) << token;
    }
#endif
}

}  // namespace
}  // namespace flowarc
