// A drag source for the end-to-end runs: a small window titled "drag_file"
// at the screen's top left; a press on it starts a drag of the files named,
// as a file manager's would (text/uri-list), which the X server's drag and
// drop protocol carries to whatever window the pointer is released over.
// Prints the drop action taken ("copy", or "none" when nobody took it).
// Usage: drag_file FILE...

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource final : public QWidget {
public:
    explicit DragSource(QStringList files) : files_(std::move(files)) {
        setWindowTitle("drag_file");
        setGeometry(0, 0, 120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& file : files_) urls << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
        mime->setUrls(urls);
        QDrag drag(this);
        drag.setMimeData(mime);
        const Qt::DropAction action = drag.exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::CopyAction ? "copy" : "none");
        std::fflush(stdout);
    }

private:
    QStringList files_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (application.arguments().size() < 2) {
        std::fprintf(stderr, "usage: drag_file FILE...\n");
        return 2;
    }
    DragSource source(application.arguments().mid(1));
    source.show();
    return application.exec();
}
