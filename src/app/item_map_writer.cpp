#include "app/item_map_writer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QMetaProperty>
#include <QtCore/QSaveFile>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace tessik::detail_item_map_writer {

int g_writeFd = -1;
ItemMapWriter* g_installed = nullptr;

void onRequest(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
}

// The item's text unless it is hidden input (a password field or a box
// around one).
std::optional<QString> shownText(const QQuickItem& item) {
    auto hidesInput = [](const QObject* o) {
        const QVariant mode = o ? o->property("echoMode") : QVariant();
        return mode.isValid() && mode.toInt() != 0;
    };
    if (hidesInput(&item) || hidesInput(item.property("input").value<QObject*>())) return std::nullopt;
    const int index = item.metaObject()->indexOfProperty("text");
    if (index < 0) return std::nullopt;
    const QVariant text = item.metaObject()->property(index).read(&item);
    if (text.typeId() != QMetaType::QString) return std::nullopt;
    return text.toString();
}

// A popup's object name is on the popup, not on the item it shows.
QString nameOf(const QQuickItem& item) {
    if (!item.objectName().isEmpty()) return item.objectName();
    const QObject* owner = item.parent();
    if (owner && !qobject_cast<const QQuickItem*>(owner) && item.inherits("QQuickPopupItem")) return owner->objectName();
    return {};
}

// Pieces an item paints itself (an editor's blocks, a table's cells), which
// it lists in its own coordinates; they show only inside the item.
void addParts(const QQuickItem& item, qreal opacity, const QRectF& clip, Json& out) {
    QVariantList parts;
    QMetaObject::invokeMethod(const_cast<QQuickItem*>(&item), "itemMapParts", Qt::DirectConnection,
                              Q_RETURN_ARG(QVariantList, parts));
    for (const QVariant& p : parts) {
        const QVariantMap part = p.toMap();
        const QRectF rect = item.mapRectToScene(QRectF(part.value(QStringLiteral("x")).toDouble(),
                                                       part.value(QStringLiteral("y")).toDouble(),
                                                       part.value(QStringLiteral("width")).toDouble(),
                                                       part.value(QStringLiteral("height")).toDouble()));
        const QRectF shown = rect.intersected(clip);
        const bool visible = item.isVisible() && opacity > 0.01 && !shown.isEmpty();
        const QRect at = (visible ? shown : rect).toAlignedRect();
        Json entry = Json::object();
        entry["name"] = json::toStd(part.value(QStringLiteral("name")).toString());
        entry["x"] = at.x();
        entry["y"] = at.y();
        entry["width"] = at.width();
        entry["height"] = at.height();
        entry["visible"] = visible;
        entry["enabled"] = item.isEnabled();
        entry["focus"] = part.value(QStringLiteral("caret")).toBool();
        for (const char* key : {"text", "kind", "blockType"}) {
            const QString k = QString::fromLatin1(key);
            if (part.contains(k)) entry[key] = json::toStd(part.value(k).toString());
        }
        out.push_back(std::move(entry));
    }
}

// What one map's walk keeps: whether a class lists parts, asked once a class
// rather than for every item of it (a search through its methods by name).
struct Walk {
    const QQuickItem* focus = nullptr;
    QHash<const QMetaObject*, bool> listsParts;
    bool hasParts(const QQuickItem& item) {
        const QMetaObject* meta = item.metaObject();
        const auto known = listsParts.constFind(meta);
        if (known != listsParts.cend()) return *known;
        const bool has = meta->indexOfMethod("itemMapParts()") >= 0;
        listsParts.insert(meta, has);
        return has;
    }
};

void walk(const QQuickItem& item, qreal parentOpacity, const QRectF& clip, Walk& w, Json& out) {
    const qreal opacity = parentOpacity * item.opacity();
    const QString name = nameOf(item);
    const bool parts = w.hasParts(item);
    // Only a named item, a clip and a painter of parts need their place on the
    // window; most items are none of these, and each mapping walks up to the root.
    if (name.isEmpty() && !parts && !item.clip()) {
        for (const QQuickItem* child : item.childItems()) walk(*child, opacity, clip, w, out);
        return;
    }
    const QQuickItem* focus = w.focus;
    const QRectF rect = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    const QRectF shown = rect.intersected(clip);
    if (!name.isEmpty()) {
        const bool visible = item.isVisible() && opacity > 0.01 && !shown.isEmpty();
        const QRect at = (visible ? shown : rect).toAlignedRect();
        Json entry = Json::object();
        entry["name"] = json::toStd(name);
        entry["x"] = at.x();
        entry["y"] = at.y();
        entry["width"] = at.width();
        entry["height"] = at.height();
        entry["visible"] = visible;
        entry["enabled"] = item.isEnabled();
        entry["focus"] = focus && (focus == &item || item.isAncestorOf(focus));
        if (const std::optional<QString> text = shownText(item)) entry["text"] = json::toStd(*text);
        if (const QVariant checked = item.property("checked"); checked.typeId() == QMetaType::Bool) {
            entry["checked"] = checked.toBool();
        }
        out.push_back(std::move(entry));
    }
    const QRectF childClip = item.clip() ? clip.intersected(rect) : clip;
    if (parts) addParts(item, opacity, clip.intersected(rect), out);
    for (const QQuickItem* child : item.childItems()) walk(*child, opacity, childClip, w, out);
}

}  // namespace tessik::detail_item_map_writer

ItemMapWriter* ItemMapWriter::installFromEnvironment(QObject* parent, const QString& process) {
    namespace d = tessik::detail_item_map_writer;
    QString path = qEnvironmentVariable(kVariable);
    if (d::g_installed || path.isEmpty()) return d::g_installed;
    if (!process.isEmpty()) path += QLatin1Char('.') + process;
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        qWarning().noquote() << "[ItemMap] no request channel; no map is written";
        return nullptr;
    }
    d::g_writeFd = fds[0];
    auto* installed = new ItemMapWriter(path, parent);
    d::g_installed = installed;
    installed->readFd_ = fds[1];
    installed->notifier_ = new QSocketNotifier(fds[1], QSocketNotifier::Read, installed);
    connect(installed->notifier_, &QSocketNotifier::activated, installed, &ItemMapWriter::readRequest);
    struct sigaction action {};
    action.sa_handler = d::onRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
    installed->write();
    return installed;
}

ItemMapWriter::ItemMapWriter(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {
    fallback_ = new QTimer(this);
    fallback_->setSingleShot(true);
    // A window that draws no frame (hidden behind another, unmapped) does
    // not hold the answer back.
    fallback_->setInterval(1000);
    connect(fallback_, &QTimer::timeout, this, &ItemMapWriter::write);
}

ItemMapWriter::~ItemMapWriter() {
    namespace d = tessik::detail_item_map_writer;
    ::signal(SIGUSR1, SIG_IGN);
    d::g_installed = nullptr;
    ::close(d::g_writeFd);
    ::close(readFd_);
    d::g_writeFd = -1;
}

void ItemMapWriter::readRequest() {
    char bytes[64];
    const ssize_t n = ::read(readFd_, bytes, sizeof bytes);
    if (n <= 0) return;
    requested_ += n;
    // A request that comes while one waits for its frame gets a round of its own.
    if (!fallback_->isActive()) startRound();
}

void ItemMapWriter::startRound() {
    roundFor_ = requested_;
    // Layouts settle while a frame is prepared: the map is taken once every
    // shown window has drawn one after the request.
    waiting_.clear();
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(w);
        if (!quick || !quick->isVisible() || !quick->isExposed()) continue;
        waiting_.append(quick);
        connect(quick, &QQuickWindow::frameSwapped, this, [this, quick] { frameShown(quick); },
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        quick->update();
    }
    if (waiting_.isEmpty()) {
        write();
        return;
    }
    fallback_->start();
}

void ItemMapWriter::frameShown(QQuickWindow* window) {
    waiting_.removeAll(window);
    waiting_.removeAll(nullptr);
    if (waiting_.isEmpty() && fallback_->isActive()) write();
}

void ItemMapWriter::write() {
    fallback_->stop();
    waiting_.clear();
    Json windows = Json::array();
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(w);
        if (quick && quick->isVisible()) windows.push_back(describe(*quick));
    }
    Json map = Json::object();
    map["serial"] = ++serial_;
    map["answered"] = roundFor_;
    map["pid"] = qint64(QCoreApplication::applicationPid());
    map["windows"] = std::move(windows);
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(json::dump(map)) < 0 || !file.commit()) {
        qWarning().noquote() << "[ItemMap] could not write" << path_ << file.errorString();
    }
    if (requested_ > roundFor_) startRound();
}

Json ItemMapWriter::describe(QQuickWindow& window) {
    namespace d = tessik::detail_item_map_writer;
    Json out = Json::object();
    out["title"] = json::toStd(window.title());
    out["id"] = qulonglong(window.winId());
    const QRect g = window.geometry();
    out["x"] = g.x();
    out["y"] = g.y();
    out["width"] = g.width();
    out["height"] = g.height();
    out["active"] = window.isActive();
    Json items = Json::array();
    d::Walk w;
    w.focus = window.activeFocusItem();
    d::walk(*window.contentItem(), 1.0, QRectF(0, 0, g.width(), g.height()), w, items);
    out["items"] = std::move(items);
    return out;
}
