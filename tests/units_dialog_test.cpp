// The units dialog's behaviour both windows draw: its rows, what it says is
// wrong (in flowarc-cli's words) and what it saves, read back as flowarc-cli
// reads a units file.

#include "presenter/units_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "presenter/messages.h"
#include "test_support.h"
#include "timeline_fixture.h"

namespace flowarc {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// Builds the settings a dialog opens on: a code-to-unit table and the hour the day starts at,
// midnight by default.
VolumeSettings Saved(UnitTable units, int dayStart = 0) { return {std::move(units), dayStart}; }
// The third field is the time unit's length in seconds, 3600 for an hour. LitreSecond below has 1
// for a second.
const FlowUnit CubicHour{"м3", "ч", 3600};
const FlowUnit LitreSecond{"л", "с", 1};

// The rows are the met codes {7, 3} joined with the saved codes {3, 5}, in ascending order: 3, 5,
// 7. Each row shows its saved unit as volume/time, and code 7 shows an empty unit because it has
// none saved. Only codes 3 and 7 are marked met.
TEST(UnitsDialog, ARowPerCodeMetOrSavedAscendingWithItsSavedUnit) {
    const std::vector<std::uint16_t> met = {7, 3};
    const UnitsDialog dialog(met, Saved({{3, CubicHour}, {5, LitreSecond}}, 10));
    ASSERT_EQ(dialog.Rows().size(), 3u);
    const std::vector<std::tuple<std::uint16_t, std::string, bool>> expected = {
        {3, "м3/ч", true}, {5, "л/с", false}, {7, "", true}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const auto& [code, unit, wasMet] = expected[k];
        EXPECT_EQ(dialog.Rows()[k].code, code) << k;
        EXPECT_EQ(dialog.Rows()[k].unit, unit) << k;
        EXPECT_EQ(dialog.Rows()[k].met, wasMet) << k;
    }
    // The day start is handed to the window as text, ready for its field.
    EXPECT_EQ(dialog.DayStart(), "10");
    // Nothing has been typed yet, so there is no problem to report.
    EXPECT_FALSE(dialog.Problem());
    // Nothing met and nothing saved: no rows, the day from midnight.
    const UnitsDialog empty({}, {});
    EXPECT_TRUE(empty.Rows().empty());
    EXPECT_EQ(empty.DayStart(), "0");
}

// Each case types into rows 0 and 1 and a day start. It then expects either the command line's
// message for the first wrong field, or the settings that would be saved.
TEST(UnitsDialog, WhatIsTypedIsCheckedAsTheCommandLineChecksIt) {
    const struct {
        const char* name;
        std::string unit3, unit4, dayStart;
        std::optional<std::string> problem;
        UnitTable units;
        int dayStartHour;
    } cases[] = {
        {"both named", "м3/ч", "л/с", "0", std::nullopt, {{3, CubicHour}, {4, LitreSecond}}, 0},
        {"blanks around", "  м3 / ч ", "", " 10 ", std::nullopt, {{3, CubicHour}}, 10},
        {"a cleared unit is none", "", "   ", "23", std::nullopt, {}, 23},
        {"Latin time", "m3/h", "", "0", std::nullopt, {{3, {"m3", "h", 3600}}}, 0},
        {"no time", "м3", "", "0", BadUnitText("3=м3"), {}, 0},
        {"unknown time", "м3/час", "", "0", BadUnitText("3=м3/час"), {}, 0},
        {"a second row wrong", "м3/ч", "л/неделя", "0", BadUnitText("4=л/неделя"), {}, 0},
        {"too long a volume", "кубических метров/ч", "", "0", BadUnitText("3=кубических метров/ч"), {}, 0},
        {"a comment sign", "м3#/ч", "", "0", BadUnitText("3=м3#/ч"), {}, 0},
        {"the first wrong told first", "м3", "л", "0", BadUnitText("3=м3"), {}, 0},
        {"day start 24", "м3/ч", "", "24", BadDayStartText("24"), {}, 0},
        {"day start -1", "м3/ч", "", "-1", BadDayStartText("-1"), {}, 0},
        {"day start empty", "м3/ч", "", "", BadDayStartText(""), {}, 0},
        {"day start not a number", "м3/ч", "", "10ч", BadDayStartText("10ч"), {}, 0},
        {"a unit before the day start", "м3", "", "99", BadUnitText("3=м3"), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint16_t> met = {3, 4};
        // With nothing saved, the rows are just the met codes, so row 0 is code 3 and row 1 is
        // code 4.
        UnitsDialog dialog(met, {});
        dialog.SetUnit(0, c.unit3);
        dialog.SetUnit(1, c.unit4);
        dialog.SetDayStart(c.dayStart);
        // The units are checked before the day start, and row 0 before row 1. So the 99 case
        // reports the unit, and "м3" with "л" reports code 3. Blanks around a unit or an hour are
        // trimmed, and a blank unit leaves its code out of the table.
        EXPECT_EQ(dialog.Problem(), c.problem);
        const std::optional<VolumeSettings> settings = dialog.Settings();
        // Settings exist exactly when Problem is empty, so a window can offer saving only then.
        ASSERT_EQ(settings.has_value(), !c.problem);
        if (settings) {
            EXPECT_EQ(settings->units, c.units);
            EXPECT_EQ(settings->dayStartHour, c.dayStartHour);
        }
    }
    // The messages are flowarc-cli's.
    EXPECT_EQ(BadDayStartText("24"), "час начала суток должен быть от 0 до 23: \"24\"");
}

TEST(UnitsDialog, SavesAFileTheParserReadsBackAndNothingWhileWrong) {
    const TempDir dir;
    // The folders config/flowarc do not exist yet, so a successful save has to make them.
    const std::string path = dir / "config/flowarc/units.conf";
    const std::vector<std::uint16_t> met = {3, 4};
    UnitsDialog dialog(met, Saved({{9, LitreSecond}}));
    dialog.SetUnit(0, "м3");
    dialog.SetDayStart("6");
    // A save while a field is wrong returns that field's message and writes nothing, not even the
    // folders.
    EXPECT_EQ(dialog.Save(path), BadUnitText("3=м3"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "config"));

    dialog.SetUnit(0, "м3/ч");
    ASSERT_EQ(dialog.Save(path), std::nullopt);
    const std::string text = ReadFileBytes(path);
    // Each unit is written as "code = volume/time", and the day start as "начало суток = hour".
    EXPECT_NE(text.find("3 = м3/ч\n"), std::string::npos) << text;
    // Code 9 was saved but never met, and it is still written back.
    EXPECT_NE(text.find("9 = л/с\n"), std::string::npos) << text;
    EXPECT_NE(text.find("начало суток = 6\n"), std::string::npos) << text;
    // The text is read back by the command line's parser. An empty broken list means every line
    // was understood.
    const UnitsFile back = ParseUnitsText(text);
    EXPECT_TRUE(back.broken.empty());
    EXPECT_EQ(back.units, (UnitTable{{3, CubicHour}, {9, LitreSecond}}));
    EXPECT_EQ(back.dayStartHour, 6);
    // Opened again on that file: the same rows.
    const UnitsDialog again(met, Saved(back.units, *back.dayStartHour));
    // Reopened on the saved file, the rows are 3, 4 and 9: code 4 is met but has no unit.
    EXPECT_EQ(again.Rows().size(), 3u);
    EXPECT_EQ(again.Rows()[0].unit, "м3/ч");
    EXPECT_EQ(again.DayStart(), "6");
    // A folder the file cannot be made in: said, naming the file.
    test::WriteFileBytes(dir / "plain", "x");
    const auto refused = dialog.Save(dir / "plain/flowarc/units.conf");
    ASSERT_TRUE(refused);
    // The refusal names the path it could not write and says the file was not saved.
    EXPECT_NE(refused->find("plain"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("не сохранен"), std::string::npos) << *refused;
}

// Codes typed into the row of a new code, one after another into one dialog
// of codes 3 (met) and 9 (saved).
TEST(UnitsDialog, ACodeTypedInGetsItsRowInCodeOrder) {
    const std::vector<std::uint16_t> met = {3};
    // The dialog starts with rows for codes 3 and 9.
    UnitsDialog dialog(met, Saved({{9, LitreSecond}}));
    const struct {
        const char* typed;
        std::optional<std::size_t> row;  // nothing: refused
        std::vector<std::uint16_t> codes;  // the rows after it
    } cases[] = {
        {"5", 1, {3, 5, 9}},
        {" 12 ", 3, {3, 5, 9, 12}},
        {"0", 0, {0, 3, 5, 9, 12}},
        {"9", 3, {0, 3, 5, 9, 12}},  // a code with a row: that row, no second
        {"65535", 5, {0, 3, 5, 9, 12, 65535}},
        {"65536", std::nullopt, {0, 3, 5, 9, 12, 65535}},
        {"-1", std::nullopt, {0, 3, 5, 9, 12, 65535}},
        {"3a", std::nullopt, {0, 3, 5, 9, 12, 65535}},
        {"м3", std::nullopt, {0, 3, 5, 9, 12, 65535}},
        {"", std::nullopt, {0, 3, 5, 9, 12, 65535}},
    };
    // All cases run in order on the same dialog, so each builds on the rows left by the one
    // before. "5" goes between 3 and 9 at index 1, and "0" goes first. Typing "9" again returns
    // its existing row, index 3. 65535 is the largest code accepted, and 65536 is refused.
    for (const auto& c : cases) {
        const UnitsDialog::AddedRow added = dialog.AddCode(c.typed);
        if (c.row) {
            EXPECT_EQ(added.problem, std::nullopt) << c.typed;
            EXPECT_EQ(added.row, *c.row) << c.typed;
        } else {
            // A refused code's message quotes the text exactly as typed, and the rows stay as they
            // were.
            EXPECT_EQ(added.problem, BadUnitCodeText(c.typed)) << c.typed;
        }
        std::vector<std::uint16_t> codes;
        for (const UnitsRow& r : dialog.Rows()) codes.push_back(r.code);
        EXPECT_EQ(codes, c.codes) << c.typed;
    }
    // The saved unit stays on its row, and a unit typed on a new row is saved.
    EXPECT_EQ(dialog.Rows()[3].unit, "л/с");
    // Row 2 is code 5, added by typing, so it is not met.
    EXPECT_FALSE(dialog.Rows()[2].met);
    // Code 12 already has a row, so AddCode returns that row and SetUnit writes to it.
    dialog.SetUnit(dialog.AddCode("12").row, "м3/ч");
    ASSERT_TRUE(dialog.Settings());
    // Only rows with a unit reach the table: 9 as saved and 12 as typed. Code 3 has no unit and is
    // left out.
    EXPECT_EQ(dialog.Settings()->units, (UnitTable{{9, LitreSecond}, {12, CubicHour}}));
}

// Every view window open hears what a dialog saved, from whichever window;
// nothing is heard of a save refused, nor by a listener gone.
TEST(UnitsDialog, WhatIsSavedIsHeardByEveryListener) {
    const TempDir dir;
    const std::string path = dir / "flowarc/units.conf";
    std::vector<std::string> heard;
    // The callback reads units.at(3), which works here because every accepted save in this test
    // sets code 3.
    const UnitsListener first([&](const VolumeSettings& s) { heard.push_back("first " + s.units.at(3).Name()); });
    auto gone = std::make_unique<UnitsListener>([&](const VolumeSettings&) { heard.push_back("gone"); });
    const UnitsListener second([&](const VolumeSettings& s) {
        heard.push_back("second " + std::to_string(s.dayStartHour));
    });
    // The listener is destroyed before any save, so "gone" must never appear in what was heard.
    gone.reset();
    const std::vector<std::uint16_t> met = {3};
    UnitsDialog dialog(met, Saved({}));
    dialog.SetUnit(0, "м3");
    // The result is a message because "м3" has no time unit, and no listener hears a refused save.
    EXPECT_TRUE(dialog.Save(path));
    EXPECT_TRUE(heard.empty());
    dialog.SetUnit(0, "м3/ч");
    dialog.SetDayStart("8");
    EXPECT_EQ(dialog.Save(path), std::nullopt);
    // Both remaining listeners hear the one accepted save, in the order they were made.
    EXPECT_EQ(heard, (std::vector<std::string>{"first м3/ч", "second 8"}));
}

TEST(UnitsFileDayStart, ALineOfTheDayStartReadsAndABrokenOneIsTold) {
    const struct {
        const char* text;
        std::optional<int> hour;
        std::size_t broken;
    } cases[] = {
        {"начало суток = 10\n", 10, 0},
        {"начало суток=0 # с полуночи\n", 0, 0},
        {"начало суток = 7\nначало суток = 8\n", 8, 0},
        {"начало суток = 24\n", std::nullopt, 1},
        {"начало суток 10\n", std::nullopt, 1},
        {"начало суток = \n", std::nullopt, 1},
        {"3 = м3/ч\n", std::nullopt, 0},
    };
    // A day start of 24, one with no "=", or one with no value each make a broken line and no
    // hour. When the line appears twice, the later one wins. A file with no such line has no hour
    // and nothing broken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const UnitsFile file = ParseUnitsText(c.text);
        EXPECT_EQ(file.dayStartHour, c.hour);
        EXPECT_EQ(file.broken.size(), c.broken);
    }
    // Written without a day start, the file has no such line.
    EXPECT_EQ(UnitsText({{3, CubicHour}}).find("начало суток"), std::string::npos);
}

// NoteCodesMet adds to one record kept across calls. The check counts each expected code rather
// than comparing the whole list, so other codes in the list do not matter.
TEST(CodesMet, TheCodesOfEveryTimelineNotedOnceAscending) {
    // Code 12 appears twice in this timeline but must be listed once.
    NoteCodesMet(test::TimelineOf({{0, 1.0f, 12}, {1, 1.0f, 11}, {2, 1.0f, 12}}));
    NoteCodesMet(test::TimelineOf({{0, 1.0f, 10}}));
    const std::vector<std::uint16_t> met = CodesMet();
    for (const std::uint16_t code : {std::uint16_t{10}, std::uint16_t{11}, std::uint16_t{12}}) {
        EXPECT_EQ(std::count(met.begin(), met.end(), code), 1) << code;
    }
    EXPECT_TRUE(std::is_sorted(met.begin(), met.end()));
}

}  // namespace
}  // namespace flowarc
