#include "view/view_screen.h"

#include <algorithm>
#include <cmath>

#include "platform/file_io.h"
#include "platform/staged_file.h"
#include "platform/user_locale.h"
#include "text/calendar.h"
#include "text/plural.h"
#include "text/time_text.h"
#include "view/view_style.h"
#include "view/view_texts.h"

namespace flowarc {
namespace {

// Lines wrapped to the width, each its own line.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines, double width, const TextMeasure& measure) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        for (std::string& part : WrapText(line, width, measure)) out.push_back(std::move(part));
    }
    return out;
}

std::string LeftOutText(std::size_t units) {
    return LeftOutWords + Counted(units, nouns::UnitCode);
}

std::string LeftOutUnitText(const UnitFrames& u, const LocalFigures& figures) {
    return LeftOutUnitWords + std::to_string(u.unit) + ": " + figures.Count(u.frames) + " " +
           PluralForm(u.frames, nouns::Frame);
}

// Why nothing is plotted, centred in the box.
void DrawProblem(Scene& scene, const std::string& problem, Box box, const TextMeasure& measure) {
    const double line = measure.LineHeight(FontRole::Text);
    const std::vector<std::string> lines = WrapText(problem, std::max(box.width - 48, 40.0), measure);
    double top = box.top + std::max((box.height - line * static_cast<double>(lines.size())) / 2, 0.0);
    for (const std::string& l : lines) {
        AddText(scene, box.left + std::max((box.width - measure.Width(l, FontRole::Text)) / 2, 0.0), top, l);
        top += line;
    }
}

}  // namespace

std::optional<ViewCommand> ShortcutCommand(char latinLetter, Modifiers modifiers) {
    if (!modifiers.control || modifiers.shift) return std::nullopt;
    switch (latinLetter) {
        case 'S':
        case 's': return ViewCommand::SaveImage;
        case 'P':
        case 'p': return ViewCommand::Print;
        case 'E':
        case 'e': return ViewCommand::ExportRange;
        default: return std::nullopt;
    }
}

ViewScreen::ViewScreen(const TextMeasure& measure, double scale) : measure_(measure), scale_(scale) {
    leftMargin_ = InitialLeftMargin(measure_, scale_);
}

void ViewScreen::Open(const std::string& archivePath) {
    view_.Open(archivePath);
    mark_.reset();
    NoteCodesMet(view_.Timeline());
    chosenUnits_.clear();
    Changed(true);
}

void ViewScreen::OpenBytes(const std::string& archivePath, std::span<const std::uint8_t> bytes) {
    view_.OpenBytes(archivePath, bytes);
    mark_.reset();
    NoteCodesMet(view_.Timeline());
    chosenUnits_.clear();
    Changed(true);
}

void ViewScreen::SetDecimalSeparator(std::string separator) {
    view_.SetFigures(LocalFigures(std::move(separator)));
    leftMargin_ = InitialLeftMargin(measure_, scale_);
    Changed(true);
}

void ViewScreen::UseUserDecimalSeparator() { SetDecimalSeparator(UserDecimalSeparator()); }

void ViewScreen::SetVolumeSettings(VolumeSettings settings) {
    view_.SetVolumeSettings(std::move(settings));
    // A unit's name may need a wider label than the code's.
    leftMargin_ = InitialLeftMargin(measure_, scale_);
    Changed(true);
}

bool ViewScreen::CommandEnabled(ViewCommand command) const {
    return command == ViewCommand::ExportRange ? view_.ShownHoldsFrames() : view_.Plottable();
}

Reaction ViewScreen::Changed(bool changed) {
    if (!changed) return {};
    layout_.reset();
    scene_.reset();
    notice_.clear();
    UpdateHover();
    return {true};
}

const CanvasLayout& ViewScreen::Layout() {
    if (layout_) return *layout_;
    const double pad = style::Pad * scale_, line = measure_.LineHeight(FontRole::Text);
    CanvasLayout l;
    const double panelWidth = std::round(std::min(36 * measure_.Width("0", FontRole::Text), width_ * 0.3));
    const double readoutHeight = std::round(line + pad);
    const Box block{pad, std::round(pad / 2), std::max(width_ - panelWidth - 3 * pad, 1.0),
                    std::max(height_ - readoutHeight - std::round(pad / 2), 1.0)};
    l.panel = {width_ - panelWidth - pad, block.top + 2, panelWidth,
               std::max(height_ - readoutHeight - block.top - 2, 0.0)};
    // Under the panel too: a frame's readout is wider than the plot of a narrow window.
    l.readout = {pad, height_ - readoutHeight, std::max(width_ - 2 * pad, 1.0), readoutHeight};
    if (view_.Plottable()) {
        l.plot = LayOutPlot(view_.Timeline(), view_.Shown(), block, measure_, view_.Figures(), scale_, leftMargin_,
                            chosenUnits_, &view_.Settings().units);
        // The codes without a pane come first, so that they are always seen
        // and can be chosen, then the range's summary and the archive's notes.
        std::vector<PanelLine> lines;
        const auto add = [&](const std::string& text, std::optional<std::uint16_t> unit = std::nullopt) {
            for (std::string& part : WrapText(text, l.panel.width, measure_)) {
                lines.push_back({std::move(part), 0, unit});
            }
        };
        const PlotModel& m = l.plot.model;
        if (m.unitsLeftOut != 0) {
            add(LeftOutText(m.unitsLeftOut));
            add(ChooseUnitText);
            for (const UnitFrames& u : m.leftOutUnits) add(LeftOutUnitText(u, view_.Figures()), u.unit);
            add("");
        }
        for (const std::string& text : PanelLines()) add(text);
        double top = l.panel.top;
        for (PanelLine& p : lines) {
            if (top + line > l.panel.Bottom()) break;
            p.top = top;
            top += line;
            l.panelLines.push_back(std::move(p));
        }
    } else {
        l.plot.block = block;
    }
    layout_ = std::move(l);
    return *layout_;
}

ViewScreen::PlotPlace ViewScreen::PlaceOf(double x, double y) {
    const Box area = Layout().plot.Area();
    return {area.left, area.width, view_.Plottable() && area.Contains(x, y)};
}

bool ViewScreen::UpdateHover() {
    std::optional<HoverTarget> hover;
    std::optional<double> time;
    if (drag_ == Drag::None && pointer_ && view_.Plottable()) {
        const PlotPlace place = PlaceOf(pointer_->first, pointer_->second);
        if (place.inside) {
            const PlotModel& m = Layout().plot.model;
            const double x = std::clamp(pointer_->first - place.left, 0.0, place.width);
            time = m.TimeAt(x);
            hover = view_.TargetAt(*time, style::NearFrame * scale_ * m.range.Span() / place.width);
        }
    }
    const bool timeChanged = mark_ && time != pointerTime_;
    pointerTime_ = time;
    if (hover == hover_ && !timeChanged) return false;
    hover_ = hover;
    scene_.reset();
    return true;
}

Reaction ViewScreen::Resize(double width, double height) {
    if (width == width_ && height == height_) return {};
    width_ = width;
    height_ = height;
    return Changed(true);
}

Reaction ViewScreen::Press(double x, double y, Modifiers modifiers) {
    pointer_ = {x, y};
    const PlotPlace place = PlaceOf(x, y);
    if (!place.inside) {
        const CanvasLayout& l = Layout();
        const double line = measure_.LineHeight(FontRole::Text);
        for (const PanelLine& p : l.panelLines) {
            if (!p.unit || x < l.panel.left || x >= l.panel.Right() || y < p.top || y >= p.top + line) continue;
            const std::uint16_t unit = *p.unit;
            std::erase(chosenUnits_, unit);
            chosenUnits_.push_back(unit);
            return Changed(true);
        }
        return {};
    }
    drag_ = modifiers.shift || modifiers.control ? Drag::Select : Drag::Pan;
    dragFrom_ = dragAt_ = x - place.left;
    UpdateHover();
    scene_.reset();
    return {true, true, false};
}

Reaction ViewScreen::Move(double x, double y) {
    pointer_ = {x, y};
    Reaction r;
    if (drag_ == Drag::Pan) {
        const PlotPlace place = PlaceOf(x, y);
        const double at = x - place.left, dx = at - dragAt_;
        dragAt_ = at;
        r = Changed(view_.PanBy(dx, static_cast<int>(place.width)));
    } else if (drag_ == Drag::Select) {
        const PlotPlace place = PlaceOf(x, y);
        const double at = std::clamp(x - place.left, 0.0, place.width);
        if (at != dragAt_) {
            dragAt_ = at;
            scene_.reset();
            r.repaint = true;
        }
    }
    if (UpdateHover()) r.repaint = true;
    return r;
}

Reaction ViewScreen::Release(double x, double y) {
    pointer_ = {x, y};
    if (drag_ == Drag::None) return {};
    const Drag drag = drag_;
    drag_ = Drag::None;
    scene_.reset();
    Reaction r{true, false, true};
    if (drag == Drag::Select && std::abs(dragAt_ - dragFrom_) >= style::SmallestSelection) {
        const double width = Layout().plot.Area().width;
        Changed(view_.Select(dragFrom_, dragAt_, static_cast<int>(width)));
    } else if (drag == Drag::Select) {
        // A click, not a drag: the mark the volume is read from.
        mark_ = Layout().plot.model.TimeAt(dragFrom_);
    }
    UpdateHover();
    return r;
}

Reaction ViewScreen::DoubleClick(double x, double y) {
    pointer_ = {x, y};
    const bool marked = mark_.has_value();
    mark_.reset();
    return Changed(view_.Reset() || marked);
}

Reaction ViewScreen::Wheel(double x, double y, double notches) {
    pointer_ = {x, y};
    if (notches == 0 || !view_.Plottable()) return {};
    const Box area = Layout().plot.Area();
    return Changed(view_.ZoomAt(x - area.left, static_cast<int>(area.width), notches));
}

Reaction ViewScreen::Key(ViewKey key) {
    if (!view_.Plottable()) return {};
    const int width = static_cast<int>(Layout().plot.Area().width);
    switch (key) {
        case ViewKey::Home:
        case ViewKey::Escape: {
            const bool marked = mark_.has_value();
            mark_.reset();
            return Changed(view_.Reset() || marked);
        }
        case ViewKey::Plus: return Changed(view_.ZoomAt(width / 2.0, width, 1));
        case ViewKey::Minus: return Changed(view_.ZoomAt(width / 2.0, width, -1));
        case ViewKey::Left: return Changed(view_.PanBy(width / 10.0, width));
        case ViewKey::Right: return Changed(view_.PanBy(-width / 10.0, width));
    }
    return {};
}

Reaction ViewScreen::Leave() {
    pointer_.reset();
    return {UpdateHover()};
}

Reaction ViewScreen::CaptureLost() {
    if (drag_ == Drag::None) return {};
    drag_ = Drag::None;
    scene_.reset();
    UpdateHover();
    return {true};
}

Reaction ViewScreen::ResetRange() {
    const bool marked = mark_.has_value();
    mark_.reset();
    return Changed(view_.Reset() || marked);
}

std::vector<std::string> ViewScreen::ExportShownRange(const ExportTarget& target) {
    std::vector<std::string> warnings = view_.ExportShownRange(target);
    if (warnings.empty()) {
        notice_ = OutputWrittenText(target.format, target.path);
        // Said even with the pointer still on the plot, until it moves.
        hover_.reset();
        scene_.reset();
    }
    return warnings;
}

std::pair<int, int> ViewScreen::PictureSize() const {
    return {std::max(static_cast<int>(width_), 1000), std::max(static_cast<int>(height_), 600)};
}

ViewCursor ViewScreen::Cursor() const {
    switch (drag_) {
        case Drag::None: break;
        case Drag::Pan: return ViewCursor::Grabbing;
        case Drag::Select: return ViewCursor::Selecting;
    }
    return ViewCursor::Arrow;
}

std::string ViewScreen::MarkText() const {
    const double from = std::min(*mark_, *pointerTime_), to = std::max(*mark_, *pointerTime_);
    const FrameSpan in = FramesIn(view_.Timeline(), {from, to});
    std::string text = FromMarkWords + DateTimeText(std::llround(from)) + " – " + DateTimeText(std::llround(to));
    const Volumes volumes = ComputeVolumes(view_.Timeline(), view_.Settings(), std::nullopt, in.first, in.last);
    if (volumes.codes.empty()) return text + NoUnitsWords + MenuUnits + ")";
    for (const CodeVolume& code : volumes.codes) {
        text += "   " + FlowNameText(code.unit, &code.flowUnit) + MarkVolumeWords +
                view_.Figures().Fixed(code.figures.Net(), 3) + " " + code.flowUnit.volume;
    }
    return text;
}

std::string ViewScreen::Readout() const {
    if (!view_.Plottable()) return {};
    if (mark_ && pointerTime_) return MarkText();
    if (hover_) return view_.TargetText(*hover_);
    return notice_.empty() ? HintText : notice_;
}

std::vector<std::string> ViewScreen::PanelLines() const {
    std::vector<std::string> lines = view_.RangeSummary();
    if (lines.empty()) return lines;
    // Counted over the whole archive, whatever the range: said so.
    const std::vector<std::string>& notes = view_.Notes();
    if (!notes.empty()) {
        lines.emplace_back();
        lines.emplace_back(ArchiveNotesText);
        for (const std::string& note : notes) lines.push_back("  " + note);
    }
    return lines;
}

const Scene& ViewScreen::Canvas() {
    if (scene_) return *scene_;
    const CanvasLayout& l = Layout();
    Scene scene;
    scene.width = width_;
    scene.height = height_;
    scene.ground = style::Ground;
    if (!view_.Plottable()) {
        DrawProblem(scene, *view_.Problem(), {0, 0, width_, height_}, measure_);
        scene_ = std::move(scene);
        return *scene_;
    }
    PlotOverlay overlay;
    if (drag_ == Drag::Select) overlay.selection = {dragFrom_, dragAt_};
    overlay.hover = hover_;
    overlay.mark = mark_;
    DrawPlot(scene, l.plot, view_.Timeline(), overlay, measure_);

    const double line = measure_.LineHeight(FontRole::Text);
    AddText(scene, l.readout.left, l.readout.top + std::round((l.readout.height - line) / 2),
            ElideText(Readout(), l.readout.width, measure_),
            hover_ || (mark_ && pointerTime_) || !notice_.empty() ? style::Text : style::Hint);
    for (const PanelLine& p : l.panelLines) {
        AddText(scene, l.panel.left, p.top, p.text, p.unit ? style::FlowLine : style::Text);
    }
    scene_ = std::move(scene);
    return *scene_;
}

PageLayout ViewScreen::LayOutPage(double width, double height, std::int64_t printedAt,
                                  const TextMeasure* pageMeasure, PageStamp stamp) const {
    const TextMeasure& measure = pageMeasure ? *pageMeasure : measure_;
    const double margin = 16, pad = style::Pad;
    const double line = measure.LineHeight(FontRole::Text), titleLine = measure.LineHeight(FontRole::Title);
    PageLayout page;
    page.page = {0, 0, width, height};
    const double inner = std::max(width - 2 * margin, 1.0);
    const std::string printed =
        (stamp == PageStamp::Created ? CreatedWords : PrintedWords) + DateTimeText(printedAt, ClockDetail::Minute);
    const double printedWidth = measure.Width(printed, FontRole::Text);
    page.title.push_back(MakeText(margin, margin,
                              ElideText(view_.FileName(), inner - printedWidth - 2 * pad, measure, FontRole::Title),
                              style::Text, FontRole::Title));
    page.title.push_back(MakeText(width - margin - printedWidth, margin + titleLine - line, printed));
    double top = margin + titleLine + 2;
    if (view_.Plottable()) {
        page.title.push_back(MakeText(margin, top, ShownWords + view_.ShownText()));
        top += line;
    }
    page.title.push_back(MakeText(margin, top, ElideText(view_.ArchivePath(), inner, measure), style::Hint));
    top = std::round(top + line + pad);
    page.body = {margin, top, inner, std::max(height - margin - top, 1.0)};
    if (!view_.Plottable()) return page;

    // The summary in as many columns beside the plot as it needs to fit.
    const std::vector<std::string> lines = PanelLines();
    double widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, measure.Width(l, FontRole::Text));
    const double columnWidth = std::ceil(std::min(widest, inner * 0.3));
    const std::size_t rows = std::max<std::size_t>(1, static_cast<std::size_t>(page.body.height / line));
    std::vector<std::string> wrapped = Wrapped(lines, columnWidth, measure);
    // Room for the line that names the units left without a pane.
    const std::size_t needed = wrapped.size() + 2;
    const std::size_t columns = std::clamp<std::size_t>(
        (needed + rows - 1) / rows, 1, static_cast<std::size_t>(inner * 0.5 / (columnWidth + pad)) + 1);
    const double summaryWidth = static_cast<double>(columns) * (columnWidth + pad);
    page.summary = {page.body.Right() - summaryWidth + pad, page.body.top, summaryWidth - pad, page.body.height};

    double leftMargin = InitialLeftMargin(measure, 1);
    const Box block{page.body.left, page.body.top, std::max(page.body.width - summaryWidth - pad, 1.0),
                    page.body.height};
    page.plot = LayOutPlot(view_.Timeline(), view_.Shown(), block, measure, view_.Figures(), 1, leftMargin, {},
                           &view_.Settings().units);
    if (page.plot.model.unitsLeftOut != 0) {
        for (std::string& l : WrapText(LeftOutText(page.plot.model.unitsLeftOut), columnWidth, measure)) {
            wrapped.push_back(std::move(l));
        }
    }
    for (std::size_t k = 0; k < wrapped.size(); ++k) {
        if (k == rows * columns) {
            page.summaryLeftOut = wrapped.size() - k;
            break;
        }
        page.summaryLines.push_back(MakeText(page.summary.left + static_cast<double>(k / rows) * (columnWidth + pad),
                                         page.summary.top + static_cast<double>(k % rows) * line, wrapped[k]));
    }
    return page;
}

Scene ViewScreen::Page(double width, double height, std::int64_t printedAt, const TextMeasure* pageMeasure,
                       PageStamp stamp) const {
    const TextMeasure& measure = pageMeasure ? *pageMeasure : measure_;
    const PageLayout page = LayOutPage(width, height, printedAt, &measure, stamp);
    Scene scene;
    scene.width = width;
    scene.height = height;
    scene.ground = style::Ground;
    for (const TextItem& t : page.title) scene.items.emplace_back(t);
    if (!view_.Plottable()) {
        DrawProblem(scene, *view_.Problem(), page.body, measure);
        return scene;
    }
    DrawPlot(scene, page.plot, view_.Timeline(), {}, measure);
    for (const TextItem& t : page.summaryLines) scene.items.emplace_back(t);
    return scene;
}

Scene ViewScreen::PageNow(double width, double height, const TextMeasure* measure) const {
    return Page(width, height, LocalClockNow(), measure);
}

std::optional<std::string> ViewScreen::SavePicture(const ImageTarget& target, std::span<const char> bytes) {
    StagedFile file;
    std::optional<FileError> error = file.Create(target.path);
    if (!error) error = file.Write(bytes.data(), bytes.size());
    if (!error) error = file.Close();
    if (error) return ImageSaveFailedText(target.path, error->reason);
    return std::nullopt;
}

std::optional<std::string> ViewScreen::SavePicture(const ImageTarget& target, const PictureWriter& write) {
    const auto failed = [&](const std::string& reason) { return ImageSaveFailedText(target.path, reason); };
    StagedFile file;
    std::optional<FileError> error = file.Create(target.path);
    if (!error) error = file.CloseHandle();
    if (error) return failed(error->reason);
    if (const std::optional<std::string> reason = write(file.OpenPath())) return failed(*reason);
    {
        // A printer driver may say it wrote and leave nothing.
        ArchiveFileReader written;
        if (written.Open(file.OpenPath()) || written.Size() == 0) {
            return failed(target.pdf ? PdfNotWrittenReason : PictureNotWrittenReason);
        }
    }
    if (const auto closed = file.Close()) return failed(closed->reason);
    return std::nullopt;
}

Box ViewWindowBox(Box workArea, double frameWidth, double frameHeight) {
    const double width = std::min(ViewWindowWidth + frameWidth, workArea.width);
    const double height = std::min(ViewWindowHeight + frameHeight, workArea.height);
    return {std::floor(workArea.left + (workArea.width - width) / 2), std::floor(workArea.top + (workArea.height - height) / 2),
            width, height};
}

}  // namespace flowarc
