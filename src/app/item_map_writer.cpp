#include "app/item_map_writer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QMetaProperty>
#include <QtCore/QRect>
#include <QtCore/QSaveFile>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <charconv>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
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

// The map's text is written as the walk goes: built as JSON values and then
// dumped, its 500 entries' objects and their keys were a third of the walk.
struct Text {
    std::string out;
    void raw(std::string_view s) { out.append(s); }
    void number(qint64 n) {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
        out.append(buf, end);
    }
    void boolean(bool b) { out.append(b ? "true" : "false"); }
    void string(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        out.push_back('"');
        for (const char ch : utf8) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                out.push_back('\\');
                out.push_back(ch);
            } else if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out.append("\\u00");
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(ch);
            }
        }
        out.push_back('"');
    }
    // `,"key":` (no comma for an object's first member).
    void key(const char* k, bool first = false) {
        if (!first) out.push_back(',');
        out.push_back('"');
        out.append(k);
        out.append("\":");
    }
    void entryStart() {
        if (out.back() != '[') out.push_back(',');
        out.push_back('{');
    }
    void place(const QString& name, const QRect& at, bool visible, bool enabled, bool focus) {
        entryStart();
        key("name", true);
        string(name);
        key("x");
        number(at.x());
        key("y");
        number(at.y());
        key("width");
        number(at.width());
        key("height");
        number(at.height());
        key("visible");
        boolean(visible);
        key("enabled");
        boolean(enabled);
        key("focus");
        boolean(focus);
    }
};

// Pieces an item paints itself (an editor's blocks, a table's cells), which
// it lists in its own coordinates; they show only inside the item.
void addParts(const QQuickItem& item, qreal opacity, const QRectF& clip, Text& out) {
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
        out.place(part.value(QStringLiteral("name")).toString(), at, visible, item.isEnabled(),
                  part.value(QStringLiteral("caret")).toBool());
        for (const char* key : {"text", "kind", "blockType"}) {
            const auto found = part.constFind(QString::fromLatin1(key));
            if (found == part.cend()) continue;
            out.key(key);
            out.string(found->toString());
        }
        out.raw("}");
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

void walk(const QQuickItem& item, qreal parentOpacity, const QRectF& clip, Walk& w, Text& out) {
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
        out.place(name, at, visible, item.isEnabled(), focus && (focus == &item || item.isAncestorOf(focus)));
        if (const std::optional<QString> text = shownText(item)) {
            out.key("text");
            out.string(*text);
        }
        if (const QVariant checked = item.property("checked"); checked.typeId() == QMetaType::Bool) {
            out.key("checked");
            out.boolean(checked.toBool());
        }
        out.raw("}");
    }
    const QRectF childClip = item.clip() ? clip.intersected(rect) : clip;
    if (parts) addParts(item, opacity, clip.intersected(rect), out);
    for (const QQuickItem* child : item.childItems()) walk(*child, opacity, childClip, w, out);
}

void describeInto(QQuickWindow& window, Text& out) {
    const QRect g = window.geometry();
    out.raw("{");
    out.key("title", true);
    out.string(window.title());
    out.key("id");
    out.number(qint64(window.winId()));
    out.key("x");
    out.number(g.x());
    out.key("y");
    out.number(g.y());
    out.key("width");
    out.number(g.width());
    out.key("height");
    out.number(g.height());
    out.key("active");
    out.boolean(window.isActive());
    out.key("items");
    out.raw("[");
    Walk w;
    w.focus = window.activeFocusItem();
    walk(*window.contentItem(), 1.0, QRectF(0, 0, g.width(), g.height()), w, out);
    out.raw("]}");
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
    namespace d = tessik::detail_item_map_writer;
    fallback_->stop();
    waiting_.clear();
    // The windows come last: a driver that finds them as it read them before
    // need not read them again.
    d::Text text;
    text.out.reserve(lastSize_ + 4096);
    text.raw("{");
    text.key("serial", true);
    text.number(++serial_);
    text.key("answered");
    text.number(roundFor_);
    text.key("pid");
    text.number(QCoreApplication::applicationPid());
    text.key("windows");
    text.raw("[");
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(w);
        if (!quick || !quick->isVisible()) continue;
        if (text.out.back() != '[') text.raw(",");
        d::describeInto(*quick, text);
    }
    text.raw("]}");
    lastSize_ = qsizetype(text.out.size());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.out.data(), qint64(text.out.size())) < 0 || !file.commit()) {
        qWarning().noquote() << "[ItemMap] could not write" << path_ << file.errorString();
    }
    if (requested_ > roundFor_) startRound();
}

Json ItemMapWriter::describe(QQuickWindow& window) {
    namespace d = tessik::detail_item_map_writer;
    d::Text text;
    d::describeInto(window, text);
    return json::parse(QByteArray::fromRawData(text.out.data(), qsizetype(text.out.size()))).value_or(Json());
}
