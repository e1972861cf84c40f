#include "archive_view_window.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

#include "exception_box.h"
#include "presenter/messages.h"
#include "platform/staged_file.h"

namespace {

constexpr const char* ViewFontFamily = "Liberation Sans";
constexpr int ViewFontPixels = 12;

const QColor Ground(255, 255, 255);
const QColor Frame(160, 160, 160);
const QColor Grid(232, 232, 232);
const QColor FlowLine(0, 84, 166);
// Opaque, under the grid and the line: an opaque fill is one memory fill,
// where a translucent one goes through the raster engine's span blending,
// which Qt hands to its thread pool for tall areas, slow on a busy machine.
const QColor ErrorShade(248, 196, 196);
const QColor GapShade(242, 242, 242);
const QColor UnitMarkColour(200, 110, 0);
const QColor SelectionShade(0, 120, 215, 50);
const QColor HoverMark(90, 90, 90);
const QColor Text(0, 0, 0);

// Room beside the plot area, in pixels.
constexpr int PadRight = 18;
constexpr int TickLength = 4;
// A drag shorter than this is a click, not a selection.
constexpr double SmallestSelection = 3;

QFont ViewFont() {
    QFont font(ViewFontFamily);
    font.setPixelSize(ViewFontPixels);
    return font;
}

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

QString Lines(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& line : lines) list << Q(line);
    return list.join('\n');
}

}  // namespace

ArchivePlot::ArchivePlot(flowarc::ArchiveView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setFont(ViewFont());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    leftMargin_ = QFontMetrics(font()).horizontalAdvance("-00000.000") + 2 * TickLength + 4;
}

QRect ArchivePlot::PlotArea(QSize size) {
    const QFontMetrics metrics(font());
    const int top = metrics.height() + 10;
    const int bottom = metrics.height() + TickLength + 8;
    return QRect(leftMargin_, top, std::max(1, size.width() - leftMargin_ - PadRight),
                 std::max(2, size.height() - top - bottom));
}

void ArchivePlot::Invalidate() { model_.reset(); }

const flowarc::PlotModel& ArchivePlot::Model(QRect area) {
    if (model_ && modelArea_ == area && modelRange_ == view_.Shown()) return *model_;
    const QFontMetrics metrics(font());
    const flowarc::LabelMetrics labels{static_cast<double>(metrics.horizontalAdvance('0')),
                                       static_cast<double>(metrics.height())};
    model_ = view_.Plot(area.width(), area.height(), labels);
    modelArea_ = area;
    modelRange_ = view_.Shown();
    return *model_;
}

void ArchivePlot::DrawProblem(QPainter& painter, QSize size, const QString& text) {
    painter.setPen(Text);
    painter.drawText(QRect(QPoint(24, 24), size - QSize(48, 48)), Qt::AlignCenter | Qt::TextWordWrap, text);
}

void ArchivePlot::Render(QPainter& painter, QSize size) {
    painter.save();
    painter.setFont(font());
    painter.fillRect(QRect(QPoint(0, 0), size), Ground);
    if (!view_.Plottable()) {
        DrawProblem(painter, size, Q(*view_.Problem()));
        painter.restore();
        return;
    }
    const QFontMetrics metrics(font());
    QRect area = PlotArea(size);
    const flowarc::PlotModel* model = &Model(area);
    // The flow labels decide the left margin; it only ever grows, so the
    // plot does not jump about as one pans.
    int widest = 0;
    for (const flowarc::AxisTick& tick : model->flowTicks) {
        widest = std::max(widest, metrics.horizontalAdvance(Q(tick.label)));
    }
    if (widest + 2 * TickLength + 4 > leftMargin_) {
        leftMargin_ = widest + 2 * TickLength + 4;
        area = PlotArea(size);
        model = &Model(area);
    }
    const flowarc::PlotModel& m = *model;
    const double left = area.left(), top = area.top(), height = area.height();
    const auto X = [&](double x) { return left + x; };
    const auto Y = [&](double flow) { return top + m.Y(flow); };

    painter.setClipRect(area);
    for (const flowarc::PixelSpan& gap : m.gaps) painter.fillRect(QRectF(X(gap.from), top, gap.to - gap.from, height), GapShade);
    for (const flowarc::PixelSpan& error : m.errors) {
        painter.fillRect(QRectF(X(error.from), top, error.to - error.from, height), ErrorShade);
    }
    if (drag_ == Drag::Select) {
        const double from = std::min(dragFrom_, dragAt_), to = std::max(dragFrom_, dragAt_);
        painter.fillRect(QRectF(X(from), top, to - from, height), SelectionShade);
    }
    // Grid and line are opaque rectangles of whole pixels for the same reason.
    const int areaTop = area.top(), areaHeight = area.height();
    for (const flowarc::AxisTick& tick : m.timeTicks) {
        painter.fillRect(QRect(static_cast<int>(X(tick.at)), areaTop, 1, areaHeight), Grid);
    }
    for (const flowarc::AxisTick& tick : m.flowTicks) {
        painter.fillRect(QRect(area.left(), static_cast<int>(top + tick.at), area.width(), 1), Grid);
    }

    // The line: each column a run of pixels from its minimum to its maximum,
    // and the join from the column before, from its last flow to this one's
    // first: in the run when the columns are neighbours, else a line.
    std::vector<QRect> runs;
    std::vector<QLineF> joins;
    runs.reserve(m.columns.size());
    const auto Row = [&](float flow) { return static_cast<int>(std::floor(Y(flow))); };
    int lastColumn = -2, lastRow = 0;
    for (std::size_t c = 0; c < m.columns.size(); ++c) {
        const flowarc::PlotColumn& column = m.columns[c];
        if (!column.has) continue;
        const int x = area.left() + static_cast<int>(c);
        int high = Row(column.max), low = Row(column.min);
        if (column.joins && lastColumn == static_cast<int>(c) - 1) {
            high = std::min(high, lastRow);
            low = std::max(low, lastRow);
        } else if (column.joins) {
            joins.emplace_back(area.left() + lastColumn + 0.5, lastRow + 0.5, x + 0.5, Row(column.first) + 0.5);
        }
        runs.emplace_back(x, high, 1, low - high + 1);
        lastColumn = static_cast<int>(c);
        lastRow = Row(column.last);
    }
    for (const QRect& run : runs) painter.fillRect(run, FlowLine);
    painter.setPen(QPen(FlowLine, 1));
    painter.drawLines(joins.data(), static_cast<int>(joins.size()));

    QPen unitPen(UnitMarkColour, 1, Qt::DashLine);
    for (const flowarc::UnitMark& mark : m.unitMarks) {
        painter.setPen(unitPen);
        painter.drawLine(QPointF(X(mark.x), top), QPointF(X(mark.x), top + height));
        painter.setPen(UnitMarkColour);
        painter.drawText(QPointF(X(mark.x) + 4, top + metrics.ascent() + 2),
                         Q("код единицы " + std::to_string(mark.unit)));
    }

    if (hovered_) {
        const flowarc::ArchiveTimeline& timeline = view_.Timeline();
        const double x = X(m.X(static_cast<double>(timeline.Times()[*hovered_])));
        painter.setPen(QPen(HoverMark, 1, Qt::DotLine));
        painter.drawLine(QPointF(x, top), QPointF(x, top + height));
        const float flow = timeline.Flows()[*hovered_];
        if (std::isfinite(flow)) {
            painter.setPen(QPen(HoverMark, 1));
            painter.drawEllipse(QPointF(x, Y(flow)), 3, 3);
        }
    }
    painter.setClipping(false);

    painter.setPen(Frame);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.setPen(Text);
    const double labelTop = top + height + TickLength + 2;
    for (const flowarc::AxisTick& tick : m.timeTicks) {
        const QString label = Q(tick.label);
        const double width = metrics.horizontalAdvance(label);
        const double x = std::clamp(X(tick.at) - width / 2, 0.0, size.width() - width);
        painter.drawLine(QPointF(X(tick.at), top + height), QPointF(X(tick.at), top + height + TickLength));
        painter.drawText(QPointF(x, labelTop + metrics.ascent()), label);
    }
    for (const flowarc::AxisTick& tick : m.flowTicks) {
        const QString label = Q(tick.label);
        const double y = top + tick.at;
        painter.drawLine(QPointF(left - TickLength, y), QPointF(left, y));
        painter.drawText(QPointF(left - TickLength - 3 - metrics.horizontalAdvance(label),
                                 y + metrics.ascent() / 2.0 - 1),
                         label);
    }
    painter.drawText(QPointF(left, 4 + metrics.ascent()), Q(m.flowLabel));
    painter.restore();
}

void ArchivePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Render(painter, size());
}

void ArchivePlot::resizeEvent(QResizeEvent* event) {
    Invalidate();
    QWidget::resizeEvent(event);
}

void ArchivePlot::Changed(bool changed) {
    if (!changed) return;
    Invalidate();
    emit RangeChanged();
    HoverAt(mapFromGlobal(QCursor::pos()));
    update();
}

void ArchivePlot::HoverAt(QPointF position) {
    std::optional<std::size_t> hovered;
    const QRect area = PlotArea(size());
    if (drag_ == Drag::None && QRectF(area).contains(position)) {
        hovered = view_.FrameAt(position.x() - area.left(), area.width());
    }
    if (hovered == hovered_) return;
    hovered_ = hovered;
    emit HoverChanged();
    update();
}

void ArchivePlot::wheelEvent(QWheelEvent* event) {
    const QRect area = PlotArea(size());
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) Changed(view_.ZoomAt(event->position().x() - area.left(), area.width(), notches));
    event->accept();
}

void ArchivePlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !view_.Plottable()) return;
    const double x = event->position().x() - PlotArea(size()).left();
    drag_ = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier) ? Drag::Select : Drag::Pan;
    dragFrom_ = dragAt_ = x;
    if (drag_ == Drag::Pan) setCursor(Qt::ClosedHandCursor);
    HoverAt(event->position());
}

void ArchivePlot::mouseMoveEvent(QMouseEvent* event) {
    const QRect area = PlotArea(size());
    const double x = event->position().x() - area.left();
    if (drag_ == Drag::Pan) {
        const double dx = x - dragAt_;
        dragAt_ = x;
        Changed(view_.PanBy(dx, area.width()));
    } else if (drag_ == Drag::Select) {
        dragAt_ = std::clamp(x, 0.0, static_cast<double>(area.width()));
        update();
    }
    HoverAt(event->position());
}

void ArchivePlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || drag_ == Drag::None) return;
    const Drag drag = drag_;
    drag_ = Drag::None;
    unsetCursor();
    if (drag == Drag::Select && std::abs(dragAt_ - dragFrom_) >= SmallestSelection) {
        Changed(view_.Select(dragFrom_, dragAt_, PlotArea(size()).width()));
    }
    update();
    HoverAt(event->position());
}

void ArchivePlot::mouseDoubleClickEvent(QMouseEvent*) { Changed(view_.Reset()); }

void ArchivePlot::keyPressEvent(QKeyEvent* event) {
    const int width = PlotArea(size()).width();
    switch (event->key()) {
        case Qt::Key_Home:
        case Qt::Key_Escape: Changed(view_.Reset()); break;
        case Qt::Key_Plus:
        case Qt::Key_Equal: Changed(view_.ZoomAt(width / 2.0, width, 1)); break;
        case Qt::Key_Minus: Changed(view_.ZoomAt(width / 2.0, width, -1)); break;
        case Qt::Key_Left: Changed(view_.PanBy(width / 10.0, width)); break;
        case Qt::Key_Right: Changed(view_.PanBy(-width / 10.0, width)); break;
        default: QWidget::keyPressEvent(event);
    }
}

void ArchivePlot::leaveEvent(QEvent*) {
    if (!hovered_) return;
    hovered_.reset();
    emit HoverChanged();
    update();
}

ArchiveViewWindow::ArchiveViewWindow(const std::string& archivePath, QWidget* parent) : QWidget(parent) {
    setWindowFlag(Qt::Window);
    setFont(ViewFont());
    view_.Open(archivePath);
    setWindowTitle(Q(view_.Title()));

    reset_ = new QPushButton(QString::fromUtf8(flowarc::ResetViewCommand), this);
    save_ = new QPushButton(QString::fromUtf8(flowarc::SaveImageCommand), this);
    plot_ = new ArchivePlot(view_, this);
    hover_ = new QLabel(this);
    hover_->setTextFormat(Qt::PlainText);
    hover_->setMinimumHeight(QFontMetrics(font()).height() + 4);
    hover_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary_->setWordWrap(true);
    summary_->setFixedWidth(QFontMetrics(font()).horizontalAdvance('0') * 34);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* commands = new QHBoxLayout;
    commands->addWidget(reset_);
    commands->addWidget(save_);
    commands->addStretch(1);
    auto* main = new QVBoxLayout;
    main->addLayout(commands);
    main->addWidget(plot_, 1);
    main->addWidget(hover_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(main, 1);
    layout->addWidget(summary_);

    reset_->setEnabled(view_.Plottable());
    save_->setEnabled(view_.Plottable());
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (view_.Reset()) {
            plot_->update();
            ShowSummary();
        }
    });
    connect(save_, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { ChooseAndSaveImage(); }); });
    connect(plot_, &ArchivePlot::RangeChanged, this, &ArchiveViewWindow::ShowSummary);
    connect(plot_, &ArchivePlot::HoverChanged, this, &ArchiveViewWindow::ShowHover);

    ShowSummary();
    resize(1280, 640);
    plot_->setFocus();
}

void ArchiveViewWindow::ShowSummary() {
    std::vector<std::string> lines = view_.RangeSummary();
    if (!view_.Notes().empty()) {
        lines.emplace_back();
        lines.insert(lines.end(), view_.Notes().begin(), view_.Notes().end());
    }
    summary_->setText(Lines(lines));
}

void ArchiveViewWindow::ShowHover() {
    const auto frame = plot_->Hovered();
    hover_->setText(frame ? Q(view_.FrameText(*frame)) : QString());
}

std::optional<QString> ArchiveViewWindow::SaveImage(const QString& path) {
    const std::string target = QFile::encodeName(path).toStdString();
    const auto failed = [&](const std::string& reason) { return Q(flowarc::ImageSaveFailedText(target, reason)); };
    if (!path.endsWith(".pdf", Qt::CaseInsensitive)) {
        QImage image(plot_->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        plot_->Render(painter, image.size());
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return failed("изображение не удалось закодировать в PNG");
        flowarc::StagedFile file;
        std::optional<flowarc::FileError> error = file.Create(target);
        if (!error) error = file.Write(png.constData(), static_cast<std::size_t>(png.size()));
        if (!error) error = file.Close();
        if (error) return failed(error->reason);
        return std::nullopt;
    }

    // The page: the archive's name, the plot as on the screen, the summary.
    // The printer writes the staged file by its name.
    flowarc::StagedFile file;
    std::optional<flowarc::FileError> error = file.Create(target);
    if (!error) error = file.CloseHandle();
    if (error) return failed(error->reason);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QFile::decodeName(QByteArray::fromStdString(file.OpenPath())));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName(Q(view_.Title()));
        QPainter painter;
        if (!painter.begin(&printer)) return failed("документ PDF не создаётся в этой папке");
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        const QFontMetrics metrics(font());
        const QString summary = summary_->text();
        const int summaryLines = static_cast<int>(summary.count('\n')) + 1;
        const QSize plotSize = plot_->size();
        const int titleHeight = metrics.height() * 2;
        const QSize canvas(plotSize.width(), titleHeight + plotSize.height() + metrics.height() * (summaryLines + 1));
        const double scale = std::min(page.width() / static_cast<double>(canvas.width()),
                                      page.height() / static_cast<double>(canvas.height()));
        painter.scale(scale, scale);
        painter.setFont(font());
        painter.drawText(QPointF(0, metrics.ascent()), windowTitle());
        painter.translate(0, titleHeight);
        plot_->Render(painter, plotSize);
        painter.translate(0, plotSize.height() + metrics.height());
        painter.setPen(Text);
        painter.drawText(QRect(QPoint(0, 0), QSize(canvas.width(), metrics.height() * summaryLines)),
                         Qt::AlignLeft | Qt::AlignTop, summary);
        if (!painter.end()) return failed("документ PDF не удалось записать");
    }
    if (QFileInfo(QFile::decodeName(QByteArray::fromStdString(file.OpenPath()))).size() == 0) {
        return failed("документ PDF не удалось записать");
    }
    if (auto closed = file.Close()) return failed(closed->reason);
    return std::nullopt;
}

void ArchiveViewWindow::ChooseAndSaveImage() {
    const QString png = QString::fromUtf8("Изображение PNG (*.png)");
    const QString pdf = QString::fromUtf8("Документ PDF (*.pdf)");
    QFileDialog dialog(this, QString::fromUtf8(flowarc::SaveImageCommand));
    dialog.setObjectName("SaveImageDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({png, pdf});
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(flowarc::DefaultImagePath(view_.ArchivePath()))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString path = dialog.selectedFiles().first();
    if (QFileInfo(path).suffix().isEmpty()) path += dialog.selectedNameFilter() == pdf ? ".pdf" : ".png";
    if (const auto error = SaveImage(path)) {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(flowarc::SaveImageCommand), *error, QMessageBox::Ok,
                        this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}
