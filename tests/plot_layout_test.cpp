// The plot laid out in a box: the panes, their labels and the legend where
// they belong, the margin for the widest flow label, and what the scene
// draws there: no line across frames without a value, a pane per unit.

#include "view/plot_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "test_support.h"
#include "timeline_fixture.h"
#include "view/view_style.h"

namespace flowarc {
namespace {

using test::Filled;
using test::NaN;
using test::Reading;
using test::T0;
using test::TimelineOf;

// 200 s of one frame a second, a run of unit codes in equal shares.
ArchiveTimeline Units(std::initializer_list<std::uint16_t> units, float scale = 1) {
    std::vector<Reading> readings;
    const std::int64_t share = 200 / static_cast<std::int64_t>(units.size());
    std::int64_t s = 0;
    for (const std::uint16_t u : units) {
        for (std::int64_t k = 0; k < share; ++k, ++s) readings.push_back({s, scale * static_cast<float>(u * 10 + k % 7), u});
    }
    return TimelineOf(readings);
}

bool Inside(const Box& inner, const Box& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.Right() <= outer.Right() &&
           inner.Bottom() <= outer.Bottom();
}

std::vector<Segment> Lines(const Scene& scene, Rgb colour) {
    std::vector<Segment> segments;
    for (const SceneItem& item : scene.items) {
        if (const auto* l = std::get_if<LineItem>(&item); l && l->colour == colour) {
            segments.insert(segments.end(), l->segments.begin(), l->segments.end());
        }
    }
    return segments;
}

std::vector<std::string> Texts(const Scene& scene) {
    std::vector<std::string> texts;
    for (const SceneItem& item : scene.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) texts.push_back(t->text);
    }
    return texts;
}

TEST(LayOutPlot, APaneAUnitStackedInTheBlockSharingTheTimeAxis) {
    const test::FixedMeasure measure;
    const Box block{10, 20, 1000, 600};
    const struct {
        std::initializer_list<std::uint16_t> units;
        double blockHeight;
        std::size_t panes, leftOut;
    } cases[] = {
        {{3}, 600, 1, 0},
        {{3, 4}, 600, 2, 0},
        {{3, 4, 5}, 600, 3, 0},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 600, 7, 1},
        // Room for two panes of 48 px: the third unit has none.
        {{3, 4, 5}, 200, 2, 1},
        {{3, 4, 5}, 60, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.units.size() << " units in " << c.blockHeight << " px");
        const ArchiveTimeline t = Units(c.units);
        double margin = InitialLeftMargin(measure, 1);
        const Box box{block.left, block.top, block.width, c.blockHeight};
        const PlotFrame f = LayOutPlot(t, WholeRange(t), box, measure, LocalFigures(), 1, margin);
        ASSERT_EQ(f.panes.size(), c.panes);
        ASSERT_EQ(f.model.panes.size(), c.panes);
        EXPECT_EQ(f.model.unitsLeftOut, c.leftOut);
        // The legend in one row above the panes, its entries apart: the flow,
        // and the change of unit where there is one.
        ASSERT_EQ(f.legend.size(), c.units.size() > 1 ? 2u : 1u);
        for (std::size_t k = 1; k < f.legend.size(); ++k) {
            EXPECT_GT(f.legend[k].swatch.left, f.legend[k - 1].textX + measure.Width(f.legend[k - 1].text, FontRole::Text));
        }
        for (std::size_t k = 0; k < f.panes.size(); ++k) {
            const Box& p = f.panes[k];
            EXPECT_TRUE(Inside(p, box)) << k;
            EXPECT_EQ(p.left, box.left + margin);
            EXPECT_EQ(p.width, f.panes[0].width);
            EXPECT_EQ(p.height, f.panes[0].height);
            EXPECT_EQ(p.width, f.model.width);
            EXPECT_EQ(p.height, f.model.panes[k].height);
            EXPECT_GE(p.top, f.legend.front().swatch.Bottom());
            // The label above its pane, below the one before.
            EXPECT_LE(f.labelTops[k] + measure.LineHeight(FontRole::Text), p.top);
            if (k > 0) {
                EXPECT_GE(f.labelTops[k], f.panes[k - 1].Bottom());
            }
            if (c.panes > 1) {
                EXPECT_GE(p.height, style::SmallestPane);
            }
        }
        // The time labels fit below the last pane.
        EXPECT_LE(f.axisTop + measure.LineHeight(FontRole::Text), box.Bottom());
        // One unit fills the block as the single plot always did.
        if (c.panes == 1 && c.blockHeight == 600) {
            EXPECT_GT(f.panes[0].height, 0.85 * c.blockHeight);
        }
    }
}

TEST(LayOutPlot, TheMarginHoldsTheWidestFlowLabelAndNeverShrinks) {
    const test::FixedMeasure measure;
    const Box block{0, 0, 1000, 400};
    double margin = InitialLeftMargin(measure, 1);
    EXPECT_EQ(margin, 10 * 7 + 12);
    const ArchiveTimeline narrow = Units({3});
    LayOutPlot(narrow, WholeRange(narrow), block, measure, LocalFigures(), 1, margin);
    EXPECT_EQ(margin, 82);
    // Labels such as "-3000000000" need 11 characters.
    const ArchiveTimeline wide = Units({3}, -1e8f);
    const PlotFrame f = LayOutPlot(wide, WholeRange(wide), block, measure, LocalFigures(), 1, margin);
    double widest = 0;
    for (const AxisTick& t : f.model.panes[0].flowTicks) widest = std::max(widest, measure.Width(t.label, FontRole::Text));
    EXPECT_GT(widest, 70);
    EXPECT_EQ(margin, widest + 12);
    EXPECT_EQ(f.panes[0].left, margin);
    const double grown = margin;
    LayOutPlot(narrow, WholeRange(narrow), block, measure, LocalFigures(), 1, margin);
    EXPECT_EQ(margin, grown);
}

TEST(DrawPlot, NoLineAcrossFramesWithoutAValueAndTheirShadingInstead) {
    // 1 s steps, 100 frames without a value from 40 s on, then values again.
    std::vector<Reading> readings;
    for (std::int64_t s = 0; s < 300; ++s) readings.push_back({s, s >= 40 && s < 140 ? NaN : 5.0f + static_cast<float>(s % 3)});
    const ArchiveTimeline t = TimelineOf(readings);
    const test::FixedMeasure measure;
    double margin = InitialLeftMargin(measure, 1);
    const PlotFrame f = LayOutPlot(t, WholeRange(t), {0, 0, 900, 400}, measure, LocalFigures(","), 1, margin);
    Scene scene;
    DrawPlot(scene, f, t, {}, measure);
    const Box& pane = f.panes.at(0);
    const double from = pane.left + f.model.X(static_cast<double>(T0) + 40);
    const double to = pane.left + f.model.X(static_cast<double>(T0) + 139);
    // The flow's pixels stop before the run and start again after it.
    for (const Box& b : Filled(scene, style::FlowLine)) {
        if (!Inside(b, pane)) continue;  // the legend's swatch
        EXPECT_FALSE(b.left >= from + 1 && b.left < to) << b.left;
    }
    for (const Segment& s : Lines(scene, style::FlowLine)) {
        EXPECT_FALSE(std::min(s.x0, s.x1) < from && std::max(s.x0, s.x1) > to) << s.x0 << " to " << s.x1;
    }
    // The run is shaded from top to bottom, and the legend names the shade.
    const std::vector<Box> shade = Filled(scene, style::NoValueShade);
    ASSERT_FALSE(shade.empty());
    EXPECT_TRUE(std::any_of(shade.begin(), shade.end(), [&](const Box& b) {
        return b.top == pane.top && b.height == pane.height && std::abs(b.left - from) < 1 && std::abs(b.Right() - to) < 1;
    }));
    const std::vector<std::string> texts = Texts(scene);
    // The flow axis's labels as the user writes decimals.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "5,5"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "нет значения"), texts.end());
    // Only what the plot shows: no error frames, gap or change of unit here.
    for (const char* named : {"кадры с ошибкой", "пропуск в записи", "смена кода единицы"}) {
        EXPECT_EQ(std::find(texts.begin(), texts.end(), named), texts.end()) << named;
    }
}

TEST(LayOutPlot, APaneOfACodeWithAUnitIsLabelledWithTheUnit) {
    const ArchiveTimeline t = Units({3, 5});
    const test::FixedMeasure measure;
    const UnitTable cubic{{3, {"м3", "ч", 3600}}};
    const UnitTable both{{3, {"м3", "ч", 3600}}, {5, {"л", "s", 1}}, {9, {"т", "сут", 86'400}}};
    const struct {
        const char* name;
        const UnitTable* names;
        const char* upper;
        const char* lower;
        const char* change;  // the mark where code 5 follows 3
    } cases[] = {
        {"no units", nullptr, "Расход, код единицы 3", "Расход, код единицы 5", "код единицы 5"},
        {"another code's unit", &both, "Расход, м3/ч", "Расход, л/s", "Расход, л/s"},
        {"one code's unit", &cubic, "Расход, м3/ч", "Расход, код единицы 5", "код единицы 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double margin = InitialLeftMargin(measure, 1);
        const PlotFrame f = LayOutPlot(t, WholeRange(t), {0, 0, 900, 500}, measure, LocalFigures(), 1, margin, {},
                                       c.names);
        ASSERT_EQ(f.model.panes.size(), 2u);
        EXPECT_EQ(f.model.panes[0].label, c.upper);
        EXPECT_EQ(f.model.panes[1].label, c.lower);
        Scene scene;
        DrawPlot(scene, f, t, {}, measure);
        const std::vector<std::string> texts = Texts(scene);
        for (const char* label : {c.upper, c.lower}) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
        }
        ASSERT_EQ(f.model.unitMarks.size(), 1u);
        EXPECT_EQ(f.model.unitMarks[0].label, c.change);
        // The mark's own text, beside the pane's label when they read alike.
        const double change = f.panes[1].left + f.model.unitMarks[0].x;
        EXPECT_EQ(std::count_if(scene.items.begin(), scene.items.end(), [&](const SceneItem& item) {
                      const auto* text = std::get_if<TextItem>(&item);
                      return text && text->text == c.change && std::abs(text->x - change) < 200;
                  }),
                  1);
    }
}

TEST(DrawPlot, EachUnitsLineInItsOwnPaneAndTheChangeMarkedInAll) {
    const ArchiveTimeline t = Units({3, 5}, 1);
    const test::FixedMeasure measure;
    double margin = InitialLeftMargin(measure, 1);
    const PlotFrame f = LayOutPlot(t, WholeRange(t), {0, 0, 900, 500}, measure, LocalFigures(), 1, margin);
    ASSERT_EQ(f.panes.size(), 2u);
    Scene scene;
    DrawPlot(scene, f, t, {}, measure);
    const double change = f.panes[0].left + f.model.unitMarks.at(0).x;
    std::size_t before[2] = {}, after[2] = {};
    for (const Box& b : Filled(scene, style::FlowLine)) {
        for (std::size_t k = 0; k < 2; ++k) {
            if (!Inside(b, f.panes[k])) continue;
            (b.left < change ? before : after)[k]++;
        }
    }
    // Unit 3 before the change in the upper pane, unit 5 after it in the lower.
    // A frame a column: a run each.
    EXPECT_EQ(before[0], 100u);
    EXPECT_EQ(after[0], 0u);
    EXPECT_EQ(before[1], 0u);
    EXPECT_EQ(after[1], 100u);
    // Each pane's line spans its height: its own scale.
    for (std::size_t k = 0; k < 2; ++k) {
        double top = 1e9, bottom = -1e9;
        for (const Box& b : Filled(scene, style::FlowLine)) {
            if (!Inside(b, f.panes[k])) continue;
            top = std::min(top, b.top);
            bottom = std::max(bottom, b.Bottom());
        }
        EXPECT_GT(bottom - top, 0.8 * f.panes[k].height) << k;
    }
    // The dashed mark through both panes, named in the pane of the new unit.
    const std::vector<Segment> marks = Lines(scene, style::UnitMark);
    EXPECT_EQ(std::count_if(marks.begin(), marks.end(), [&](const Segment& s) { return std::abs(s.x0 - change) < 1; }), 2);
    const std::vector<std::string> texts = Texts(scene);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Расход, код единицы 3"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Расход, код единицы 5"), texts.end());
    for (const SceneItem& item : scene.items) {
        const auto* text = std::get_if<TextItem>(&item);
        if (text && text->text == "код единицы 5") {
            EXPECT_TRUE(f.panes[1].Contains(text->x, text->top));
        }
    }
}

TEST(WrapText, BetweenWordsKeepingTheIndent) {
    const test::FixedMeasure measure;
    EXPECT_EQ(WrapText("Без верной даты и времени", 70, measure),
              (std::vector<std::string>{"Без верной", "даты и", "времени"}));
    EXPECT_EQ(WrapText("  мин  40.000000", 70, measure), (std::vector<std::string>{"  мин", "  40.000000"}));
    EXPECT_EQ(WrapText("слишкомдлинноеслово да", 35, measure),
              (std::vector<std::string>{"слишкомдлинноеслово", "да"}));
    EXPECT_EQ(WrapText("", 35, measure), (std::vector<std::string>{""}));
    EXPECT_EQ(ElideText("Кадр 120   расход", 56, measure), "Кадр 12…");
    EXPECT_EQ(ElideText("Кадр", 56, measure), "Кадр");
}

}  // namespace
}  // namespace flowarc
