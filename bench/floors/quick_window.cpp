// The floor of the process start-up benchmark: a minimal Qt Quick window
// process, as small as a Qt Quick program gets. On its first frame it writes
// "1" to the file TESSIK_FRAME_COUNT_FILE names, as the app does.
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window { visible: true; width: 1000; height: 700; color: "#F9FAF3"
    Text { anchors.centerIn: parent; text: "Tessik Notes"; font.pixelSize: 24 } }
)");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) return 1;
    const QString path = qEnvironmentVariable("TESSIK_FRAME_COUNT_FILE");
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [path] {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("1\n");
    }, Qt::SingleShotConnection);
    return app.exec();
}
