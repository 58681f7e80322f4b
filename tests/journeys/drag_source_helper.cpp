// A window of another program that files are dragged from, as from a file
// manager: a press on it starts a drag of the files named on the command
// line (text/uri-list); it prints the drop's outcome and stays open.
//
//   drag_source_helper <title> <file>...
#include <QtCore/QMimeData>
#include <QtCore/QTextStream>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>

#include <cstdio>

namespace drag_source {

class SourceWindow : public QRasterWindow {
public:
    explicit SourceWindow(QList<QUrl> files) : files_(std::move(files)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect area(QPoint(0, 0), size());
        p.fillRect(area, QColor(0xE8, 0xF0, 0xFE));
        p.drawText(area, Qt::AlignCenter, QStringLiteral("%1 files").arg(files_.size()));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(files_);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", int(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> files_;
};

}  // namespace drag_source

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: drag_source_helper <title> <file>...\n");
        return 2;
    }
    QList<QUrl> files;
    for (qsizetype i = 2; i < args.size(); ++i) files << QUrl::fromLocalFile(args[i]);
    drag_source::SourceWindow window(files);
    window.setTitle(args[1]);
    // Beside the application's window, which leaves the screen's right edge free.
    window.resize(140, 140);
    window.setPosition(1290, 300);
    window.show();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}
