#include "view/archive_view.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "output/output.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "presenter/messages.h"
#include "run/conversion_run.h"
#include "text/plural.h"
#include "text/spreadsheet_text.h"
#include "text/time_text.h"

namespace flowarc {
namespace {

std::string Word(std::uint16_t v) {
    char text[WordTextLength];
    return std::string(text, WordText(text, v));
}

std::string Count(std::size_t n) { return std::to_string(n); }

std::string TwoDigits(std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

std::string DefaultImagePath(const std::string& archivePath) { return OutputPathFor(archivePath, ".png"); }

std::string DurationText(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    const std::int64_t days = seconds / 86'400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60,
                       rest = seconds % 60;
    if (days != 0) {
        return std::to_string(days) + DaysWord + TwoDigits(hours) + HoursWord + TwoDigits(minutes) + MinutesWord +
               TwoDigits(rest) + SecondsWord;
    }
    if (hours != 0) return std::to_string(hours) + HoursWord + TwoDigits(minutes) + MinutesWord + TwoDigits(rest) + SecondsWord;
    if (minutes != 0) return std::to_string(minutes) + MinutesWord + TwoDigits(rest) + SecondsWord;
    return std::to_string(rest) + SecondsWord;
}

namespace {

// The name ends with the lower-case ASCII suffix, in any case.
bool EndsWith(const std::string& name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t k = 0; k < suffix.size(); ++k) {
        const char c = name[name.size() - suffix.size() + k];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != suffix[k]) return false;
    }
    return true;
}

}  // namespace

ImageTarget ImageSaveTarget(const std::string& chosen, bool pdfChosen, bool pdfWritable) {
    if (EndsWith(chosen, ".png")) return {chosen, false};
    if (pdfWritable && EndsWith(chosen, ".pdf")) return {chosen, true};
    // Where no PDF is written, "v.pdf" becomes "v.png", not "v.pdf.png",
    // which Explorer shows as "v.pdf" while extensions are hidden.
    if (EndsWith(chosen, ".pdf")) return {chosen.substr(0, chosen.size() - 4) + ".png", false};
    const bool pdf = pdfWritable && pdfChosen;
    return {chosen + (pdf ? ".pdf" : ".png"), pdf};
}

std::optional<std::string> ImageReplaceQuestion(const std::string& chosen, const ImageTarget& target) {
    // A dialog that adds its default extension has asked about that name too.
    if (target.path == chosen || target.path == chosen + ".png" || !SameExistingFile(target.path, target.path)) {
        return std::nullopt;
    }
    return ImageReplaceQuestionText(target.path);
}

ExportTarget RangeExportTarget(const std::string& chosen, OutputFormat chosenFormat) {
    for (const OutputFormat format : RangeExportFormats) {
        if (EndsWith(chosen, OutputExtension(format))) return {chosen, format};
    }
    const auto offered = std::find(std::begin(RangeExportFormats), std::end(RangeExportFormats), chosenFormat);
    const OutputFormat format = offered != std::end(RangeExportFormats) ? chosenFormat : RangeExportFormats[0];
    return {chosen + std::string(OutputExtension(format)), format};
}

namespace {

// What a run says, as the warnings of the full exports word it.
class CollectedWarnings final : public ConversionView {
public:
    void ReportUnsupportedArchive() override { warnings.push_back(UnsupportedArchiveText); }
    void ReportUnreadableArchive(const std::string& archivePath, const ArchiveLoadError& error) override {
        warnings.push_back(ArchiveLoadFailedText(archivePath, error));
    }
    void ReportEmptyRange(const std::string& archivePath, TimeWindow window) override {
        warnings.push_back(EmptyRangeText(archivePath, window));
    }
    void BeginExport(const std::string&, OutputFormat) override {}
    void ReportProgress(float) override {}
    bool FollowsProgress() const override { return false; }
    void EndExport() override {}
    void ReportOutcome(const OutputOutcome& outcome) override {
        if (std::string text = OutputFailureText(outcome); !text.empty()) warnings.push_back(std::move(text));
    }
    std::vector<std::string> warnings;
};

}  // namespace

void ArchiveView::Open(const std::string& archivePath) {
    path_ = archivePath;
    ArchiveImage image;
    if (auto error = image.LoadArchiveFile(archivePath)) {
        timeline_ = {};
        bytes_.clear();
        problem_ = ArchiveLoadFailedText(archivePath, *error);
        notes_.clear();
        whole_ = shown_ = {};
        return;
    }
    Read(image);
    const std::string unitsPath = UserUnitsPath();
    if (unitsPath.empty()) return;
    const UnitsFileRead units = ReadUnitsFile(unitsPath);
    if (units.error) notes_.push_back(UnitsFileFailedText(unitsPath, ReasonText(*units.error)));
    if (!units.file) return;
    settings_.units = units.file->units;
    settings_.dayStartHour = units.file->dayStartHour.value_or(0);
    for (const auto& [line, text] : units.file->broken) notes_.push_back(BrokenUnitsLineText(unitsPath, line, text));
}

Volumes ArchiveView::ShownVolumes() const {
    if (!Plottable()) return {};
    const FrameSpan in = FramesIn(timeline_, shown_);
    return ComputeVolumes(timeline_, settings_, std::nullopt, in.first, in.last);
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
    if (image.LoadedSize() == 0) {
        problem_ = path_ + ": " + EmptyArchiveReason;
    } else if (auto unreadable = FramesUnreadable(header)) {
        problem_ = path_ + ": " + ReasonText(*unreadable);
    } else {
        timeline_ = ArchiveTimeline::Read(image, header.FrameLength);
        Examine();
    }
    const std::span<const std::uint8_t> read = problem_ ? std::span<const std::uint8_t>{} : image.LoadedBytes();
    bytes_.assign(read.begin(), read.end());
    whole_ = problem_ ? TimeRange{} : WholeRange(timeline_);
    shown_ = whole_;
}

void ArchiveView::Examine() {
    const ArchiveTimeline& t = timeline_;
    if (t.FramesHeld() == 0) {
        problem_ = NoWholeFrameText(path_);
    } else if (t.Empty()) {
        problem_ = NoValidTimeText(path_, t.FramesHeld());
    } else if (t.Size() == 1) {
        problem_ = OneTimedFrameText(path_, DateTimeText(t.Times().front()));
    } else if (t.TypicalStep() == 0) {
        problem_ = OneMomentText(path_, t.Size(), DateTimeText(t.Times().front()));
    } else if (t.FiniteFlows() == 0) {
        problem_ = NoFlowValueText(path_, t.Size());
    }
    if (problem_) return;
    if (t.InvalidTimestamps() != 0) {
        notes_.push_back(InvalidTimesNote + Count(t.InvalidTimestamps()) + OfWord +
                         Counted(t.FramesHeld(), nouns::FrameOf));
    }
    if (t.BackwardSteps() != 0) {
        notes_.push_back(BackwardStepsNote + Count(t.BackwardSteps()) + BackwardStepsNoteEnd);
    }
    if (t.FiniteFlows() != t.Size()) {
        notes_.push_back(NoValuesNote +
                         Counted(t.Size() - t.FiniteFlows(), nouns::Frame));
    }
    if (!t.Gaps().empty()) {
        notes_.push_back(GapsNote + Count(GapFactor) + GapsNoteSteps + Count(static_cast<std::size_t>(t.TypicalStep())) +
                         GapsNoteEnd + Count(t.Gaps().size()));
    }
}

std::string ArchiveView::FileName() const { return NamePart(path_); }

std::string ArchiveView::Title() const { return FileName() + " — " + MenuViewArchive; }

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

std::optional<HoverTarget> ArchiveView::TargetAt(double time, double near) const {
    if (!Plottable()) return std::nullopt;
    const std::vector<TimeSpan>& gaps = timeline_.Gaps();
    const auto gap = std::lower_bound(gaps.begin(), gaps.end(), time,
                                      [](const TimeSpan& s, double t) { return static_cast<double>(s.last) < t; });
    if (gap != gaps.end() && time - static_cast<double>(gap->first) > near &&
        static_cast<double>(gap->last) - time > near) {
        return HoverTarget{HoverTarget::Kind::Gap, static_cast<std::size_t>(gap - gaps.begin())};
    }
    return HoverTarget{HoverTarget::Kind::Frame, timeline_.Nearest(time)};
}

std::optional<std::size_t> ArchiveView::FrameAt(double x, int width) const {
    if (!Plottable() || width <= 0) return std::nullopt;
    return timeline_.Nearest(shown_.begin + std::clamp(x, 0.0, static_cast<double>(width)) / width * shown_.Span());
}

std::string ArchiveView::FrameText(std::size_t i) const {
    const FrameWords& w = timeline_.Words(i);
    const float flow = timeline_.Flows()[i];
    std::string flowText = figures_.Flow(flow);
    if (const auto unit = settings_.units.find(w.unit); unit != settings_.units.end()) {
        flowText += " " + unit->second.Name();
    }
    if (!std::isfinite(flow)) flowText += NoValueWords;
    return FrameWord + Count(w.number) + "   " + DateTimeText(timeline_.Times()[i]) + FlowWord + flowText + ErrorWord +
           Word(w.errorHigh) + " " + Word(w.errorLow) + StateWord + Word(w.state) + UnitCodeWords + Count(w.unit);
}

std::string ArchiveView::GapText(std::size_t gap) const {
    const TimeSpan& g = timeline_.Gaps()[gap];
    return GapWords + DateTimeText(g.first) + " – " + DateTimeText(g.last) + ", " +
           DurationText(g.last - g.first);
}

std::string ArchiveView::TargetText(const HoverTarget& target) const {
    return target.kind == HoverTarget::Kind::Gap ? GapText(target.index) : FrameText(target.index);
}

std::string ArchiveView::ShownText() const {
    const TimeWindow w = ExportWindow();
    return DateTimeText(w.from) + " – " + DateTimeText(w.to - 1);
}

bool ArchiveView::ShownHoldsFrames() const { return Plottable() && FramesIn(timeline_, shown_).Size() != 0; }

// A frame's time is a whole second: those in [begin, end] are the seconds
// from begin's ceiling to end's floor, as FramesIn counts them.
TimeWindow ArchiveView::ExportWindow() const {
    return {static_cast<std::int64_t>(std::ceil(shown_.begin)), static_cast<std::int64_t>(std::floor(shown_.end)) + 1};
}

std::string ArchiveView::DefaultRangeExportPath(OutputFormat format) const {
    return RangeOutputPath(path_, ExportWindow(), OutputExtension(format));
}

std::vector<std::string> ArchiveView::ExportShownRange(const ExportTarget& target) const {
    CollectedWarnings warnings;
    // Out of memory part way, the staged output is gone with its writer: the
    // user is told, as the full exports tell it, and the view stays.
    try {
        ArchiveConverter converter;
        converter.ExportRange(path_, bytes_, ExportWindow(), target.format, target.path, warnings);
    } catch (const std::bad_alloc&) {
        warnings.warnings.push_back(ArchiveOutOfMemoryText(path_));
    }
    return std::move(warnings.warnings);
}

std::vector<std::string> ArchiveView::RangeSummary() const {
    std::vector<std::string> lines;
    if (!Plottable()) return lines;
    const FrameSpan in = FramesIn(timeline_, shown_);
    if (in.Size() == 0) {
        lines.push_back(ShownWords + ShownText());
        lines.push_back(FramesWords + std::string("0"));
        return lines;
    }
    const FrameTally tally = timeline_.Tally(in.first, in.last);
    lines.push_back(PeriodWords);
    lines.push_back("  " + DateTimeText(timeline_.Times()[in.first]));
    lines.push_back("  " + DateTimeText(timeline_.Times()[in.last - 1]));
    lines.push_back(FramesWords + figures_.Count(tally.Frames()));
    lines.push_back(ErrorFramesWords + figures_.Count(tally.ErrorFrames()));
    const std::vector<TimeSpan>& gaps = timeline_.Gaps();
    const auto gapsIn = std::count_if(gaps.begin(), gaps.end(), [&](const TimeSpan& g) {
        return g.first >= timeline_.Times()[in.first] && g.last <= timeline_.Times()[in.last - 1];
    });
    if (gapsIn != 0) lines.push_back(GapsWords + figures_.Count(static_cast<std::size_t>(gapsIn)));
    const Volumes volumes = ComputeVolumes(timeline_, settings_, std::nullopt, in.first, in.last);
    for (const UnitFigures& u : tally.Units()) {
        const CodeVolume* volume = volumes.Code(u.unit);
        lines.push_back((volume ? FlowNameText(u.unit, &volume->flowUnit) : UnitCodeTitle + Count(u.unit)) +
                        UnitFramesWords + figures_.Count(u.flow.frames));
        if (u.flow.finite == 0) {
            lines.push_back(NoNumbersWords);
        } else {
            lines.push_back(MinimumWords + figures_.Flow(static_cast<float>(u.flow.min)));
            lines.push_back(MeanWords + figures_.Fixed(u.flow.Mean(), 6));
            lines.push_back(MaximumWords + figures_.Flow(static_cast<float>(u.flow.max)));
            if (u.flow.finite != u.flow.frames) {
                lines.push_back(WithoutValueWords + figures_.Count(u.flow.frames - u.flow.finite));
            }
        }
        if (volume) {
            lines.push_back(VolumeWords + figures_.Fixed(volume->figures.Net(), 3) + " " + volume->flowUnit.volume);
            lines.push_back(WithDataWords + DurationText(volume->figures.secondsWithData));
        }
    }
    return lines;
}

}  // namespace flowarc
