#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "view/view_screen.h"

class QPainter;
class QPrinter;
class QPushButton;

// The view's two fonts, measured as the core lays out its texts.
class ViewFonts final : public flowarc::TextMeasure {
public:
    ViewFonts();
    const QFont& Font(flowarc::FontRole role) const { return role == flowarc::FontRole::Title ? title_ : text_; }
    double Width(std::string_view utf8, flowarc::FontRole role) const override;
    double LineHeight(flowarc::FontRole role) const override;

private:
    QFont text_, title_;
};

// Paints the core's scene: the screen, a PNG, a PDF page and a printed page alike.
void PaintScene(QPainter& painter, const flowarc::Scene& scene, const ViewFonts& fonts);

// The canvas: paints what the screen composes and hands it every input.
class ArchiveCanvas : public QWidget {
    Q_OBJECT

public:
    ArchiveCanvas(flowarc::ViewScreen& screen, const ViewFonts& fonts, QWidget* parent = nullptr);

signals:
    // A key the core makes a command of.
    void CommandAsked(flowarc::ViewCommand command);
    // The screen changed what it shows: the commands it allows may have too.
    void ScreenChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void React(const flowarc::Reaction& reaction);
    // The canvas no longer holds the pointer: a drag ends where it was.
    void LoseDrag();

    flowarc::ViewScreen& screen_;
    const ViewFonts& fonts_;
};

// A window of its own for one archive: the commands, and the canvas with
// the plot, the readout and the summary.
class ArchiveViewWindow : public QWidget {
    Q_OBJECT

public:
    explicit ArchiveViewWindow(const std::string& archivePath, QWidget* parent = nullptr);

    flowarc::ViewScreen& Screen() { return screen_; }
    const flowarc::ArchiveView& View() const { return screen_.View(); }
    ArchiveCanvas* Canvas() const { return canvas_; }
    QPushButton* Button(flowarc::ViewCommand command) const { return buttons_.at(command); }
    const ViewFonts& Fonts() const { return fonts_; }

    // PNG, or PDF for a name ending ".pdf"; the file appears only once
    // complete. Nothing when saved, else why not.
    std::optional<QString> SaveImage(const QString& path);
    // The page on a printer the user has chosen.
    std::optional<QString> Print(QPrinter& printer);
    // The frames of the range shown into a workbook or CSV file; the warnings, if any.
    std::vector<std::string> ExportRange(const QString& path, flowarc::OutputFormat format);

private:
    void Run(flowarc::ViewCommand command);
    void EnableCommands();
    void ChooseAndSaveImage();
    void ChooseAndPrint();
    void ChooseAndExportRange();
    void Warn(const QString& caption, const QString& text);

    ViewFonts fonts_;
    flowarc::ViewScreen screen_;
    ArchiveCanvas* canvas_ = nullptr;
    std::map<flowarc::ViewCommand, QPushButton*> buttons_;
};
