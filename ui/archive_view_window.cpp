/*
 * Draws and drives the archive viewer in Qt around a flowarc::ViewScreen, which lays out the
 * pages. ViewFonts measures text for that layout, and PaintScene draws the resulting Scene on any
 * QPainter: the widget, a PNG image or a printer. ArchiveCanvas passes mouse, wheel, key and focus
 * events to the screen it shares with the window. After each one it sets the cursor and repaints
 * as the returned Reaction says, and it signals a change so the window can re-enable its buttons.
 * ArchiveViewWindow opens the archive, builds the command row, places itself on the screen, and
 * runs the save, print, range export and units commands.
 */
#include "archive_view_window.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHideEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <span>
#include <variant>
#include <vector>

#include "exception_box.h"
#include "units_dialog.h"
#include "presenter/messages.h"
#include "report/report.h"
#include "view/view_style.h"

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

QColor Colour(flowarc::Rgb c) { return QColor(c.r, c.g, c.b); }

// Solid breaks to the shared return, so any value not listed also draws a solid line.
Qt::PenStyle PenStyle(flowarc::Stroke stroke) {
    switch (stroke) {
        case flowarc::Stroke::Solid: break;
        case flowarc::Stroke::Dashed: return Qt::DashLine;
        case flowarc::Stroke::Dotted: return Qt::DotLine;
    }
    return Qt::SolidLine;
}

// A page of the logical size the core lays out, on a device of any resolution.
void PaintPage(QPainter& painter, const flowarc::ViewScreen& screen, const ViewFonts& fonts, QSizeF device,
               double devicePerPixel) {
    // The core lays out in 96-dpi pixels. For example, a 600-dpi page gives devicePerPixel 6.25,
    // so a page 6,250 device pixels wide is laid out 1,000 pixels wide and then scaled back up.
    const flowarc::Scene page = screen.PageNow(device.width() / devicePerPixel, device.height() / devicePerPixel);
    // Save and restore keep the scale from staying on the caller's painter.
    painter.save();
    painter.scale(devicePerPixel, devicePerPixel);
    PaintScene(painter, page, fonts);
    painter.restore();
}

}  // namespace

ViewFonts::ViewFonts() : text_(flowarc::style::LinuxFont), title_(flowarc::style::LinuxFont) {
    text_.setPixelSize(static_cast<int>(flowarc::style::TextPixels));
    title_.setPixelSize(static_cast<int>(flowarc::style::TitlePixels));
    title_.setBold(true);
}

// The size is passed along with the data, so the view does not have to end in a null.
double ViewFonts::Width(std::string_view utf8, flowarc::FontRole role) const {
    return QFontMetricsF(Font(role)).horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

double ViewFonts::LineHeight(flowarc::FontRole role) const { return QFontMetricsF(Font(role)).height(); }

// The ground is filled first and the items follow in scene order, so a later item covers an
// earlier one. The one line vector is cleared and reused for every LineItem.
void PaintScene(QPainter& painter, const flowarc::Scene& scene, const ViewFonts& fonts) {
    painter.fillRect(QRectF(0, 0, scene.width, scene.height), Colour(scene.ground));
    std::vector<QLineF> lines;
    for (const flowarc::SceneItem& item : scene.items) {
        if (const auto* fill = std::get_if<flowarc::FillItem>(&item)) {
            const QColor colour = Colour(fill->colour);
            for (const flowarc::Box& b : fill->boxes) painter.fillRect(QRectF(b.left, b.top, b.width, b.height), colour);
        } else if (const auto* line = std::get_if<flowarc::LineItem>(&item)) {
            painter.setPen(QPen(Colour(line->colour), line->width, PenStyle(line->stroke)));
            lines.clear();
            for (const flowarc::Segment& s : line->segments) lines.emplace_back(s.x0, s.y0, s.x1, s.y1);
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        } else if (const auto* ring = std::get_if<flowarc::RingItem>(&item)) {
            painter.setPen(QPen(Colour(ring->colour), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(ring->x, ring->y), ring->radius, ring->radius);
        } else if (const auto* text = std::get_if<flowarc::TextItem>(&item)) {
            const QFont& font = fonts.Font(text->font);
            painter.setFont(font);
            painter.setPen(Colour(text->colour));
            // A TextItem gives the top of its text, while drawText wants the baseline, so the
            // font's ascent is added.
            painter.drawText(QPointF(text->x, text->top + QFontMetricsF(font).ascent()), Q(text->text));
        }
    }
}

ArchiveCanvas::ArchiveCanvas(flowarc::ViewScreen& screen, const ViewFonts& fonts, QWidget* parent)
    : QWidget(parent), screen_(screen), fonts_(fonts) {
    // Tracking gives the screen moves with no button held, for hovering; strong focus lets the
    // canvas take keys.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(480, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The cursor follows the screen's state after every event, even one that needs no repaint.
// ScreenChanged is what makes the window re-check its buttons.
void ArchiveCanvas::React(const flowarc::Reaction& reaction) {
    switch (screen_.Cursor()) {
        case flowarc::ViewCursor::Arrow: unsetCursor(); break;
        case flowarc::ViewCursor::Grabbing: setCursor(Qt::ClosedHandCursor); break;
        case flowarc::ViewCursor::Selecting: setCursor(Qt::SizeHorCursor); break;
    }
    if (reaction.repaint) {
        update();
        emit ScreenChanged();
    }
}

void ArchiveCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintScene(painter, screen_.Canvas(), fonts_);
}

void ArchiveCanvas::resizeEvent(QResizeEvent* event) {
    React(screen_.Resize(width(), height()));
    QWidget::resizeEvent(event);
}

void ArchiveCanvas::wheelEvent(QWheelEvent* event) {
    // A standard wheel notch is 120 units and becomes 1.0; a touchpad step of 30 gives 0.25.
    // Horizontal scrolling is ignored.
    React(screen_.Wheel(event->position().x(), event->position().y(), event->angleDelta().y() / 120.0));
    event->accept();
}

void ArchiveCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Only Shift and Control reach the screen; other modifiers are dropped.
    const flowarc::Modifiers modifiers{(event->modifiers() & Qt::ShiftModifier) != 0,
                                       (event->modifiers() & Qt::ControlModifier) != 0};
    React(screen_.Press(event->position().x(), event->position().y(), modifiers));
}

void ArchiveCanvas::mouseMoveEvent(QMouseEvent* event) {
    // The button came up where the canvas did not hear it (over another
    // window, or while a box was open): the drag ended there.
    if (!(event->buttons() & Qt::LeftButton)) LoseDrag();
    // The move is still sent after a lost drag, so the screen sees where the pointer is now.
    React(screen_.Move(event->position().x(), event->position().y()));
}

void ArchiveCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    React(screen_.Release(event->position().x(), event->position().y()));
}

void ArchiveCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // Any button's double click is passed on, unlike press and release.
    React(screen_.DoubleClick(event->position().x(), event->position().y()));
}

void ArchiveCanvas::keyPressEvent(QKeyEvent* event) {
    // The Latin letter of the key whatever the layout: Qt's key codes are those of the US layout.
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        const flowarc::Modifiers modifiers{(event->modifiers() & Qt::ShiftModifier) != 0,
                                           (event->modifiers() & Qt::ControlModifier) != 0};
        // The key code's offset from Key_A gives a lower-case letter: Key_C gives 'c'. A letter
        // with no shortcut falls through to the keys below.
        if (const auto command = flowarc::ShortcutCommand(static_cast<char>('a' + (event->key() - Qt::Key_A)), modifiers)) {
            emit CommandAsked(*command);
            return;
        }
    }
    std::optional<flowarc::ViewKey> key;
    switch (event->key()) {
        case Qt::Key_Home: key = flowarc::ViewKey::Home; break;
        case Qt::Key_Escape: key = flowarc::ViewKey::Escape; break;
        case Qt::Key_Plus:
        // Plus and Equal both zoom in; on the US layout they are the same key.
        case Qt::Key_Equal: key = flowarc::ViewKey::Plus; break;
        case Qt::Key_Minus: key = flowarc::ViewKey::Minus; break;
        case Qt::Key_Left: key = flowarc::ViewKey::Left; break;
        case Qt::Key_Right: key = flowarc::ViewKey::Right; break;
        // Other keys go to QWidget, so the parent window can still see them.
        default: QWidget::keyPressEvent(event); return;
    }
    React(screen_.Key(*key));
}

void ArchiveCanvas::leaveEvent(QEvent*) { React(screen_.Leave()); }

// Another window took the input (a box, a menu, the desktop's window
// switch): Qt sends the canvas no release of the button it held.
void ArchiveCanvas::focusOutEvent(QFocusEvent* event) {
    // Other focus losses, such as a Tab move, leave a drag as it is.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) LoseDrag();
    QWidget::focusOutEvent(event);
}

void ArchiveCanvas::hideEvent(QHideEvent* event) {
    LoseDrag();
    QWidget::hideEvent(event);
}

// CaptureLost goes through React like any event, so the cursor goes back to the arrow.
void ArchiveCanvas::LoseDrag() { React(screen_.CaptureLost()); }

ArchiveViewWindow::ArchiveViewWindow(const std::string& archivePath, QWidget* parent)
    : QWidget(parent), screen_(fonts_) {
    // The flag makes a child widget a window of its own while it keeps its parent.
    setWindowFlag(Qt::Window);
    setFont(fonts_.Font(flowarc::FontRole::Text));
    // The screen is given the default locale's decimal point for the numbers it formats.
    screen_.SetDecimalSeparator(QLocale().decimalPoint().toStdString());
    // Open comes before the title, because the title is read from the opened view.
    screen_.Open(archivePath);
    setWindowTitle(Q(screen_.View().Title()));

    auto* commands = new QHBoxLayout;
    for (const flowarc::CommandButton& c : flowarc::ViewCommands) {
        auto* button = new QPushButton(QString::fromUtf8(c.text), this);
        const flowarc::ViewCommand command = c.command;
        // The command is captured by value, since the loop's element ends with the loop.
        connect(button, &QPushButton::clicked, this, [this, command] { RunHandler(this, [this, command] { Run(command); }); });
        commands->addWidget(button);
        buttons_[c.command] = button;
    }
    commands->addStretch(1);
    canvas_ = new ArchiveCanvas(screen_, fonts_, this);
    // A shortcut is checked here because, unlike a disabled button, a key can still be pressed.
    connect(canvas_, &ArchiveCanvas::CommandAsked, this, [this](flowarc::ViewCommand command) {
        if (screen_.CommandEnabled(command)) RunHandler(this, [this, command] { Run(command); });
    });
    connect(canvas_, &ArchiveCanvas::ScreenChanged, this, &ArchiveViewWindow::EnableCommands);
    // The first call sets the buttons for the newly opened archive, before any event has been
    // handled.
    EnableCommands();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(commands);
    layout->addWidget(canvas_, 1);
    // The frame a desktop's window manager adds, before it has added it.
    constexpr int FrameWidth = 16, FrameHeight = 48;
    // With no screen to go by, the window takes the view's fixed default size.
    QScreen* shown = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (shown) {
        const QRect area = shown->availableGeometry();
        const flowarc::Box box = flowarc::ViewWindowBox({static_cast<double>(area.x()), static_cast<double>(area.y()),
                                                         static_cast<double>(area.width()),
                                                         static_cast<double>(area.height())},
                                                        FrameWidth, FrameHeight);
        // The box includes the frame, so the client area is moved inside it. For a box (0, 0,
        // 1280, 1000) the window gets (8, 40, 1264, 952): 8 pixels at each side and the bottom,
        // and 40 for the title bar.
        setGeometry(static_cast<int>(box.left) + FrameWidth / 2, static_cast<int>(box.top) + FrameHeight - FrameWidth / 2,
                    static_cast<int>(box.width) - FrameWidth, static_cast<int>(box.height) - FrameHeight);
    } else {
        resize(static_cast<int>(flowarc::ViewWindowWidth), static_cast<int>(flowarc::ViewWindowHeight));
    }
    // Focus starts on the canvas, so keys work at once.
    canvas_->setFocus();
}

void ArchiveViewWindow::Run(flowarc::ViewCommand command) {
    switch (command) {
        case flowarc::ViewCommand::Reset:
            // Reset does not go through React, so the buttons are re-checked here by hand.
            if (screen_.ResetRange().repaint) canvas_->update();
            EnableCommands();
            break;
        case flowarc::ViewCommand::SaveImage: ChooseAndSaveImage(); break;
        case flowarc::ViewCommand::Print: ChooseAndPrint(); break;
        case flowarc::ViewCommand::ExportRange: ChooseAndExportRange(); break;
        case flowarc::ViewCommand::Units:
            // A cancelled dialog changes nothing.
            if (const auto saved = RunUnitsDialog(this)) {
                screen_.SetVolumeSettings(*saved);
                canvas_->update();
            }
            break;
    }
    // A clicked button takes the focus; it is handed back so keys reach the canvas again.
    canvas_->setFocus();
}

void ArchiveViewWindow::EnableCommands() {
    for (const auto& [command, button] : buttons_) button->setEnabled(screen_.CommandEnabled(command));
}

std::optional<QString> ArchiveViewWindow::SaveImage(const QString& path) {
    // PDF is chosen only by a ".pdf" ending, in any case.
    const flowarc::ImageTarget target{QFile::encodeName(path).toStdString(), path.endsWith(".pdf", Qt::CaseInsensitive)};
    std::optional<std::string> error;
    if (!target.pdf) {
        // Whatever the name, PNG bytes: the dialog gives every other name its extension.
        const QSize size(screen_.PictureSize().first, screen_.PictureSize().second);
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        PaintPage(painter, screen_, fonts_, QSizeF(size), 1);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The image is encoded in memory first. Encoding and writing fail with separate messages,
        // and the writing is left to SavePicture.
        if (!image.save(&buffer, "PNG")) return Q(flowarc::ImageSaveFailedText(target.path, flowarc::PictureNotEncodedReason));
        error = flowarc::ViewScreen::SavePicture(target, std::span<const char>(png.constData(), static_cast<std::size_t>(png.size())));
    } else if (auto failure = flowarc::SaveViewPage(screen_, target.path)) {
        // The report's own page, the same from both windows and the command line.
        error = flowarc::ImageSaveFailedText(target.path, failure->reason);
    }
    // A returned text is a message for the user; nullopt means the image was saved.
    if (error) return Q(*error);
    return std::nullopt;
}

std::optional<QString> ArchiveViewWindow::Print(QPrinter& printer) {
    printer.setDocName(Q(screen_.View().Title()));
    QPainter painter;
    if (!painter.begin(&printer)) return Q(flowarc::PrintFailedText(flowarc::PrinterRefusedDocumentReason));
    // The printable area in printer pixels is divided by resolution/96. For example, 1200 dpi
    // gives 12.5, so the page is laid out at the same scale as on screen.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    PaintPage(painter, screen_, fonts_, page.size(), printer.resolution() / 96.0);
    // end() also reports a failure to finish the document, after the page is drawn.
    if (!painter.end()) return Q(flowarc::PrintFailedText(flowarc::DocumentNotPrintedReason));
    return std::nullopt;
}

void ArchiveViewWindow::Warn(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    // Plain text makes an "&" or a "<" in a path show as it is.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ArchiveViewWindow::ChooseAndSaveImage() {
    const QString png = QString::fromUtf8(flowarc::PngFilter.text);
    const QString pdf = QString::fromUtf8(flowarc::PdfFilter.text);
    QFileDialog dialog(this, QString::fromUtf8(flowarc::SaveImageCommand));
    dialog.setObjectName("SaveImageDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({png, pdf});
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(flowarc::DefaultImagePath(View().ArchivePath()))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // SaveImage then picks the format again from the ending of the path that ImageSaveTarget
    // returns.
    const flowarc::ImageTarget target = flowarc::ImageSaveTarget(
        QFile::encodeName(dialog.selectedFiles().first()).toStdString(), dialog.selectedNameFilter() == pdf, true);
    if (const auto error = SaveImage(QFile::decodeName(QByteArray::fromStdString(target.path)))) Warn(QString::fromUtf8(flowarc::SaveImageCommand), *error);
}

void ArchiveViewWindow::ChooseAndPrint() {
    QPrinter printer(QPrinter::HighResolution);
    // Pages are set to landscape before the dialog, which the user may still change.
    printer.setPageOrientation(QPageLayout::Landscape);
    // With no printer the dialog offers a PDF file, named after the archive beside it.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFileName(
            QFile::decodeName(QByteArray::fromStdString(flowarc::OutputPathFor(View().ArchivePath(), ".pdf"))));
    }
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("PrintDialog");
    // A cancelled print dialog prints nothing and shows no message.
    if (dialog.exec() != QDialog::Accepted) return;
    if (const auto error = Print(printer)) Warn(QString::fromUtf8(flowarc::PrintCommand), *error);
}

std::vector<std::string> ArchiveViewWindow::ExportRange(const QString& path, flowarc::OutputFormat format) {
    const flowarc::ExportTarget target =
        flowarc::RangeExportTarget(QFile::encodeName(path).toStdString(), format);
    // The wait cursor is set only around the export and undone right after it, as the override
    // cursors stack.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> warnings = screen_.ExportShownRange(target);
    // The canvas is repainted after the export.
    canvas_->update();
    QApplication::restoreOverrideCursor();
    return warnings;
}

void ArchiveViewWindow::ChooseAndExportRange() {
    QStringList filters;
    // The filters are listed in the order of RangeExportChoices, so a filter's index is also its
    // choice's index.
    for (const flowarc::ExportChoice& choice : flowarc::RangeExportChoices) filters << QString::fromUtf8(choice.filter.text);
    QFileDialog dialog(this, QString::fromUtf8(flowarc::ExportRangeCommand));
    dialog.setObjectName("ExportRangeDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    dialog.selectFile(QFile::decodeName(
        QByteArray::fromStdString(View().DefaultRangeExportPath(flowarc::OutputFormat::Xlsx))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const flowarc::OutputFormat format =
        flowarc::RangeExportChoices[std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0)].format;
    // Each warning gets its own box, in the order the export returned them.
    for (const std::string& warning : ExportRange(dialog.selectedFiles().first(), format)) {
        Warn(QString::fromUtf8(flowarc::WarningCaption), Q(warning));
    }
}
