#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "view/archive_view.h"

class QLabel;
class QPainter;
class QPushButton;

// The plot of an archive view, with its axes, drawn with QPainter from the
// core's PlotModel; the wheel, drags and keys go to the core as pixels of
// the plot area.
class ArchivePlot : public QWidget {
    Q_OBJECT

public:
    explicit ArchivePlot(flowarc::ArchiveView& view, QWidget* parent = nullptr);

    // Draws the whole widget's picture at this size: the screen, a PNG and a PDF page share it.
    void Render(QPainter& painter, QSize size);
    // The plot area inside a picture of this size, after the axes' room.
    QRect PlotArea(QSize size);
    // The model is made again at the next paint, as after a change of range or size.
    void Invalidate();

    std::optional<std::size_t> Hovered() const { return hovered_; }
    // The user's pointer at a position of the widget, as when it moves there.
    void HoverAt(QPointF position);

signals:
    void RangeChanged();
    void HoverChanged();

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

private:
    const flowarc::PlotModel& Model(QRect area);
    void Changed(bool changed);
    void DrawProblem(QPainter& painter, QSize size, const QString& text);

    flowarc::ArchiveView& view_;
    std::optional<flowarc::PlotModel> model_;
    QRect modelArea_;
    flowarc::TimeRange modelRange_;
    int leftMargin_ = 0;
    std::optional<std::size_t> hovered_;
    enum class Drag { None, Pan, Select } drag_ = Drag::None;
    double dragFrom_ = 0, dragAt_ = 0;
};

// A window of its own for one archive: the plot, the frame under the
// pointer, the summary of the range shown, and saving the picture.
class ArchiveViewWindow : public QWidget {
    Q_OBJECT

public:
    explicit ArchiveViewWindow(const std::string& archivePath, QWidget* parent = nullptr);

    flowarc::ArchiveView& View() { return view_; }
    ArchivePlot* Plot() const { return plot_; }
    QLabel* HoverLabel() const { return hover_; }
    QLabel* SummaryPanel() const { return summary_; }
    QPushButton* ResetButton() const { return reset_; }
    QPushButton* SaveButton() const { return save_; }

    // PNG, or PDF for a name ending ".pdf"; the file appears only once
    // complete. Nothing when saved, else why not.
    std::optional<QString> SaveImage(const QString& path);

private:
    void ShowSummary();
    void ShowHover();
    void ChooseAndSaveImage();

    flowarc::ArchiveView view_;
    ArchivePlot* plot_ = nullptr;
    QLabel* hover_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* save_ = nullptr;
};
