#include "platform/motion_preference.h"

#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace motion_preference {
namespace {

QMutex preferenceMutex;
std::optional<bool> overridden;
std::optional<bool> asked;

// No desktop settings (no gsettings, no schema, a hung session bus) means
// nobody asked for stillness.
bool askDesktop() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty()) return false;
    QProcess p;
    p.start(tool, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                   QStringLiteral("enable-animations")});
    if (!p.waitForFinished(1000)) {
        p.kill();
        p.waitForFinished(200);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() == QLatin1String("false");
}

}  // namespace

bool reducedMotion() {
    QMutexLocker lock(&preferenceMutex);
    if (overridden) return *overridden;
    if (!asked) asked = askDesktop();
    return *asked;
}

void setOverride(std::optional<bool> reduced) {
    QMutexLocker lock(&preferenceMutex);
    overridden = reduced;
}

}  // namespace motion_preference
