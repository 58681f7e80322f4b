#include "platform/displays.h"

#include "utils/errors.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace {

DisplayInfo infoOf(const QScreen* screen) {
    DisplayInfo out;
    out.id = screen->name();
    out.name = screen->model().isEmpty() ? screen->name() : screen->model();
    out.size = screen->size();
    out.visiblePosition = screen->availableGeometry().topLeft();
    out.visibleSize = screen->availableGeometry().size();
    out.scaleFactor = screen->devicePixelRatio();
    return out;
}

StateError displaysFailed() {
    return StateError(QStringLiteral("The displays cannot be read"), QStringLiteral("无法读取显示器"),
                      QStringLiteral("displays_failed"));
}

}  // namespace

QList<DisplayInfo> QtDisplayList::displays() const {
    QList<DisplayInfo> out;
    for (const QScreen* screen : QGuiApplication::screens()) out << infoOf(screen);
    return out;
}

std::optional<DisplayInfo> QtDisplayList::primary() const {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return infoOf(screen);
    return std::nullopt;
}

QtDisplayList& QtDisplayList::instance() {
    static QtDisplayList list;
    return list;
}

QList<DisplayInfo> MemoryDisplayList::displays() const {
    if (failing) throw displaysFailed();
    return list;
}

std::optional<DisplayInfo> MemoryDisplayList::primary() const {
    if (failing) throw displaysFailed();
    for (const DisplayInfo& d : list) {
        if (d.id == primaryId) return d;
    }
    if (!list.isEmpty()) return list.first();
    return std::nullopt;
}
