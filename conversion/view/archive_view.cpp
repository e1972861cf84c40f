#include "view/archive_view.h"

#include <algorithm>
#include <cmath>

#include "text/digits.h"
#include "text/figures_text.h"
#include "text/flow_text.h"
#include "presenter/messages.h"
#include "output/output.h"
#include "view/summary_text.h"
#include "text/time_text.h"

namespace flowarc {
namespace {

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Hex(std::uint16_t v) {
    char text[4];
    return std::string(text, digits::Hex(text, v));
}

std::string Count(std::size_t n) { return std::to_string(n); }

}  // namespace

std::string DefaultImagePath(const std::string& archivePath) { return OutputPathFor(archivePath, ".png"); }

std::string ImageSaveFailedText(const std::string& path, const std::string& reason) {
    return "Не удалось сохранить изображение \"" + path + "\": " + reason;
}

void ArchiveView::Open(const std::string& archivePath) {
    path_ = archivePath;
    ArchiveImage image;
    if (auto error = image.LoadArchiveFile(archivePath)) {
        timeline_ = {};
        problem_ = ArchiveLoadFailedText(archivePath, *error);
        notes_.clear();
        whole_ = shown_ = {};
        return;
    }
    Read(image);
}

void ArchiveView::OpenBytes(const std::string& archivePath, std::span<const std::uint8_t> bytes) {
    path_ = archivePath;
    ArchiveImage image;
    image.LoadArchiveBytes(bytes);
    Read(image);
}

void ArchiveView::Read(const ArchiveImage& image) {
    const ArchiveHeader header = image.ReadArchiveHeader();
    problem_.reset();
    notes_.clear();
    timeline_ = {};
    if (auto unreadable = FramesUnreadable(header)) {
        problem_ = path_ + ": " + *unreadable;
    } else {
        timeline_ = ArchiveTimeline::Read(image, header.FrameLength);
        Examine();
    }
    whole_ = problem_ ? TimeRange{} : WholeRange(timeline_);
    shown_ = whole_;
}

void ArchiveView::Examine() {
    const ArchiveTimeline& t = timeline_;
    const std::string held = Count(t.FramesHeld());
    if (t.FramesHeld() == 0) {
        problem_ = path_ + ": в архиве нет ни одного целого кадра";
    } else if (t.Empty()) {
        problem_ = path_ + ": ни у одного из " + held +
                   " кадров нет верной даты и времени, и на оси времени их не показать";
    } else if (t.Size() == 1) {
        problem_ = path_ + ": верная дата и время есть только у одного кадра (" + DateTimeText(t.Times().front()) +
                   "), а графику нужны хотя бы два момента времени";
    } else if (t.TypicalStep() == 0) {
        problem_ = path_ + ": все " + Count(t.Size()) + " кадров с верной датой и временем записаны в один момент (" +
                   DateTimeText(t.Times().front()) + "), а графику нужны хотя бы два момента времени";
    } else if (t.FiniteFlows() == 0) {
        problem_ = path_ + ": ни у одного из " + Count(t.Size()) +
                   " кадров нет числового значения расхода (только NaN и бесконечности), и рисовать нечего";
    }
    if (problem_) return;
    if (t.InvalidTimestamps() != 0) {
        notes_.push_back("Без верной даты и времени и не показаны: " + Count(t.InvalidTimestamps()) + " из " + held +
                         " кадров");
    }
    if (t.BackwardSteps() != 0) {
        notes_.push_back("Кадры записаны не по порядку времени (шагов назад: " + Count(t.BackwardSteps()) +
                         "), показаны по времени");
    }
    if (t.FiniteFlows() != t.Size()) {
        notes_.push_back("Без числового значения расхода (NaN, бесконечность): " + Count(t.Size() - t.FiniteFlows()) +
                         " кадров");
    }
    if (!t.Gaps().empty()) {
        notes_.push_back("Пропусков в записи (шаг больше " + Count(GapFactor) + " обычных по " +
                         Count(static_cast<std::size_t>(t.TypicalStep())) + " с): " + Count(t.Gaps().size()));
    }
}

std::string ArchiveView::Title() const { return FileName(path_) + " — " + MenuViewArchive; }

bool ArchiveView::Show(TimeRange range) {
    if (!Plottable() || range == shown_) return false;
    shown_ = range;
    return true;
}

bool ArchiveView::Reset() { return Show(whole_); }

bool ArchiveView::ZoomAt(double x, int width, double notches) {
    if (width <= 0) return false;
    const double anchor = shown_.begin + x / width * shown_.Span();
    return Show(ZoomRange(shown_, whole_, anchor, std::pow(ZoomPerNotch, notches)));
}

bool ArchiveView::PanBy(double dx, int width) {
    if (width <= 0) return false;
    return Show(PanRange(shown_, whole_, -dx / width * shown_.Span()));
}

bool ArchiveView::Select(double x0, double x1, int width) {
    if (width <= 0) return false;
    const auto at = [&](double x) { return shown_.begin + x / width * shown_.Span(); };
    return Show(SelectRange(at(x0), at(x1), whole_));
}

PlotModel ArchiveView::Plot(int width, int height, const LabelMetrics& metrics) const {
    return ModelPlot(timeline_, shown_, width, height, metrics);
}

std::optional<std::size_t> ArchiveView::FrameAt(double x, int width) const {
    if (!Plottable() || width <= 0) return std::nullopt;
    return timeline_.Nearest(shown_.begin + std::clamp(x, 0.0, static_cast<double>(width)) / width * shown_.Span());
}

std::string ArchiveView::FrameText(std::size_t i) const {
    const FrameWords& w = timeline_.Words(i);
    return "Кадр " + Count(w.number) + "   " + DateTimeText(timeline_.Times()[i]) + "   расход " +
           FlowText(timeline_.Flows()[i]) + "   ошибка " + Hex(w.errHi) + " " + Hex(w.errLo) + "   состояние " +
           Hex(w.state) + "   код единицы " + Count(w.unit);
}

std::vector<std::string> ArchiveView::RangeSummary() const {
    std::vector<std::string> lines;
    if (!Plottable()) return lines;
    const std::size_t begin = timeline_.LowerBound(shown_.begin);
    std::size_t end = timeline_.LowerBound(shown_.end);
    while (end < timeline_.Size() && static_cast<double>(timeline_.Times()[end]) <= shown_.end) ++end;
    if (begin == end) {
        lines.push_back("Показано: " + DateTimeText(static_cast<std::int64_t>(std::floor(shown_.begin))) + " – " +
                        DateTimeText(static_cast<std::int64_t>(std::ceil(shown_.end))));
        lines.push_back("Кадров: 0");
        return lines;
    }
    const FrameTally tally = timeline_.Tally(begin, end);
    lines.push_back("Период:");
    lines.push_back("  " + DateTimeText(timeline_.Times()[begin]));
    lines.push_back("  " + DateTimeText(timeline_.Times()[end - 1]));
    lines.push_back("Кадров: " + Count(tally.Frames()));
    lines.push_back("С ошибкой: " + Count(tally.ErrorFrames()));
    for (const UnitFigures& u : tally.Units()) {
        lines.push_back("Код единицы " + Count(u.unit) + ": кадров " + Count(u.flow.frames));
        if (u.flow.finite == 0) {
            lines.push_back("  числовых значений нет");
            continue;
        }
        lines.push_back("  мин  " + FlowText(static_cast<float>(u.flow.min)));
        lines.push_back("  сред " + FixedText(u.flow.Mean(), 6));
        lines.push_back("  макс " + FlowText(static_cast<float>(u.flow.max)));
        if (u.flow.finite != u.flow.frames) lines.push_back("  без значения: " + Count(u.flow.frames - u.flow.finite));
    }
    return lines;
}

}  // namespace flowarc
