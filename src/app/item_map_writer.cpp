#include "app/item_map_writer.h"

#include "widgets/common/passing_texts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QMetaProperty>
#include <QtCore/QRect>
#include <QtCore/QSaveFile>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtCore/QVarLengthArray>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace tessik::detail_item_map_writer {

int g_writeFd = -1;
ItemMapWriter* g_installed = nullptr;

void onRequest(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
}

// What a walk needs of a class, looked up once a walk rather than by name for
// every item: a QML class is searched level by level, its names compared.
struct ClassFacts {
    int text = -1;
    int echoMode = -1;
    int input = -1;
    int checked = -1;
    int truncated = -1;
    int moving = -1;  // a scrolling pane's: still moving after a flick or wheel turn
    bool parts = false;
    bool popupItem = false;
};

class Classes {
public:
    // By value: a later look-up may grow the table under a reference.
    ClassFacts of(const QObject& o) {
        const QMetaObject* meta = o.metaObject();
        // A QML object has a meta-object of its own, made from its type's:
        // the text of the class name and the super class are the type's.
        const auto key = std::make_pair(static_cast<const void*>(meta->className()), meta->superClass());
        const auto found = known_.constFind(key);
        if (found != known_.cend()) return *found;
        ClassFacts f;
        f.text = meta->indexOfProperty("text");
        f.echoMode = meta->indexOfProperty("echoMode");
        f.input = meta->indexOfProperty("input");
        f.checked = meta->indexOfProperty("checked");
        f.truncated = meta->indexOfProperty("truncated");
        if (o.inherits("QQuickFlickable")) f.moving = meta->indexOfProperty("moving");
        f.parts = meta->indexOfMethod("itemMapParts()") >= 0;
        f.popupItem = o.inherits("QQuickPopupItem");
        return *known_.insert(key, f);
    }

private:
    QHash<std::pair<const void*, const QMetaObject*>, ClassFacts> known_;
};

// One object's properties as QObject::property reads them: a declared one,
// else a dynamic one of that name.
class Properties {
public:
    Properties(const QObject& o, const ClassFacts& facts) : o_(o), facts_(facts) {}
    const ClassFacts& facts() const { return facts_; }
    QVariant read(int index, const char* name) {
        if (index >= 0) return o_.metaObject()->property(index).read(&o_);
        if (dynamic_ < 0) dynamic_ = o_.dynamicPropertyNames().isEmpty() ? 0 : 1;
        return dynamic_ ? o_.property(name) : QVariant();
    }

private:
    const QObject& o_;
    const ClassFacts facts_;
    int dynamic_ = -1;
};

// Whether the object is hidden input (a password field).
bool hidesInput(Properties& p) {
    const QVariant mode = p.read(p.facts().echoMode, "echoMode");
    return mode.isValid() && mode.toInt() != 0;
}

// The item's text unless it is hidden input (a password field or a box
// around one).
std::optional<QString> shownText(const QQuickItem& item, Properties& props, Classes& classes) {
    if (hidesInput(props)) return std::nullopt;
    if (const QObject* input = props.read(props.facts().input, "input").value<QObject*>()) {
        Properties inputProps(*input, classes.of(*input));
        if (hidesInput(inputProps)) return std::nullopt;
    }
    if (props.facts().text < 0) return std::nullopt;
    const QVariant text = props.read(props.facts().text, "text");
    if (text.typeId() != QMetaType::QString) return std::nullopt;
    return text.toString();
}

// A popup's object name is on the popup, not on the item it shows.
QString nameOf(const QQuickItem& item, const ClassFacts& facts) {
    QString name = item.objectName();
    if (!name.isEmpty() || !facts.popupItem) return name;
    const QObject* owner = item.parent();
    if (owner && !qobject_cast<const QQuickItem*>(owner)) return owner->objectName();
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

// What one map's walk keeps: the classes it has looked at, and the item with
// the keyboard focus and those it is inside.
struct Walk {
    Classes classes;
    QVarLengthArray<const QQuickItem*, 32> focusChain;
    // Whether a pane of the window is still scrolling: what shows in it is
    // not yet where a click will find it.
    bool moving = false;
    bool holdsFocus(const QQuickItem& item) const {
        return std::find(focusChain.cbegin(), focusChain.cend(), &item) != focusChain.cend();
    }
};

// A shown text cut short (elided, or past its line count), listed as an entry
// "cutText" with the nearest named item it lies in: what a user cannot read.
void noteCut(const QQuickItem& item, const ClassFacts& facts, qreal opacity, const QRectF& clip, const QString& within,
             Text& out) {
    if (!item.isVisible() || opacity <= 0.01) return;
    Properties props(item, facts);
    if (!props.read(facts.truncated, "truncated").toBool()) return;
    const QRectF shown = item.mapRectToScene(QRectF(0, 0, item.width(), item.height())).intersected(clip);
    if (shown.isEmpty()) return;
    out.place(QStringLiteral("cutText"), shown.toAlignedRect(), true, item.isEnabled(), false);
    out.key("text");
    out.string(props.read(facts.text, "text").toString());
    out.key("within");
    out.string(within);
    out.raw("}");
}

// `opacity` is the item's own times its parents'; `within` the nearest named
// item above it.
void walk(const QQuickItem& item, qreal opacity, const QRectF& clip, const QString& within, Walk& w, Text& out) {
    const ClassFacts facts = w.classes.of(item);
    const QString name = nameOf(item, facts);
    const QList<QQuickItem*> children = item.childItems();
    // An item's first touch waits on memory, much of the walk: asked of all
    // the children before any is walked, those waits overlap.
    QVarLengthArray<qreal, 16> opacities(children.size());
    for (qsizetype i = 0; i < children.size(); ++i) opacities[i] = opacity * children[i]->opacity();
    if (facts.truncated >= 0) noteCut(item, facts, opacity, clip, name.isEmpty() ? within : name, out);
    if (facts.moving >= 0 && !w.moving && item.isVisible()) w.moving = item.metaObject()->property(facts.moving).read(&item).toBool();
    // Only a named item, a clip and a painter of parts need their place on the
    // window; most items are none of these, and each mapping walks up to the root.
    if (name.isEmpty() && !facts.parts && !item.clip()) {
        for (qsizetype i = 0; i < children.size(); ++i) walk(*children[i], opacities[i], clip, within, w, out);
        return;
    }
    const QRectF rect = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    const QRectF shown = rect.intersected(clip);
    if (!name.isEmpty()) {
        const bool visible = item.isVisible() && opacity > 0.01 && !shown.isEmpty();
        const QRect at = (visible ? shown : rect).toAlignedRect();
        out.place(name, at, visible, item.isEnabled(), w.holdsFocus(item));
        Properties props(item, facts);
        if (const std::optional<QString> text = shownText(item, props, w.classes)) {
            out.key("text");
            out.string(*text);
        }
        if (const QVariant checked = props.read(facts.checked, "checked"); checked.typeId() == QMetaType::Bool) {
            out.key("checked");
            out.boolean(checked.toBool());
        }
        out.raw("}");
    }
    const QRectF childClip = item.clip() ? clip.intersected(rect) : clip;
    if (facts.parts) addParts(item, opacity, clip.intersected(rect), out);
    const QString& inside = name.isEmpty() ? within : name;
    for (qsizetype i = 0; i < children.size(); ++i) walk(*children[i], opacities[i], childClip, inside, w, out);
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
    for (const QQuickItem* i = window.activeFocusItem(); i; i = i->parentItem()) w.focusChain.append(i);
    const QQuickItem& root = *window.contentItem();
    walk(root, root.opacity(), QRectF(0, 0, g.width(), g.height()), QString(), w, out);
    out.raw("]");
    out.key("moving");
    out.boolean(w.moving);
    out.raw("}");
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
    passing_texts::listen([](const QString& item, const QString& text) {
        if (d::g_installed) d::g_installed->passed(item, text);
    });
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
    passing_texts::listen(nullptr);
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
    // Layouts settle while a frame is prepared: each shown window's part is
    // read as its first frame after the request is prepared (its items
    // polished, not yet synchronised), and the map is written once each has
    // drawn that frame. Read after the swap instead, it could hold a model's
    // change that came in between with the layouts not yet redone: a list's
    // rows made at once under a panel that had not grown yet, never drawn.
    dropFrameHooks();
    prepared_.clear();
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(w);
        if (!quick || !quick->isVisible() || !quick->isExposed()) continue;
        waiting_.append(quick);
        frameHooks_.append(connect(quick, &QQuickWindow::afterAnimating, this, [this, quick] { framePrepared(quick); },
                                   Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection)));
        quick->update();
    }
    if (waiting_.isEmpty()) {
        write();
        return;
    }
    fallback_->start();
}

void ItemMapWriter::framePrepared(QQuickWindow* window) {
    namespace d = tessik::detail_item_map_writer;
    d::Text part;
    d::describeInto(*window, part);
    prepared_.insert(window, std::move(part.out));
    frameHooks_.append(connect(window, &QQuickWindow::frameSwapped, this, [this, window] { frameShown(window); },
                               Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection)));
}

// A round the fallback ended leaves no hook to answer the next one with an
// earlier frame.
void ItemMapWriter::dropFrameHooks() {
    for (const QMetaObject::Connection& c : std::as_const(frameHooks_)) disconnect(c);
    frameHooks_.clear();
    waiting_.clear();
}

void ItemMapWriter::frameShown(QQuickWindow* window) {
    waiting_.removeAll(window);
    waiting_.removeAll(nullptr);
    if (waiting_.isEmpty() && fallback_->isActive()) write();
}

void ItemMapWriter::write() {
    namespace d = tessik::detail_item_map_writer;
    fallback_->stop();
    dropFrameHooks();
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
    text.key("passing");
    text.raw("{");
    text.key("count", true);
    text.number(passingCount_);
    text.key("texts");
    text.raw("[");
    for (const Passing& p : passing_) {
        text.entryStart();
        text.key("number", true);
        text.number(p.number);
        text.key("name");
        text.string(p.item);
        text.key("text");
        text.string(p.text);
        text.raw("}");
    }
    text.raw("]}");
    text.key("windows");
    text.raw("[");
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(w);
        if (!quick || !quick->isVisible()) continue;
        if (text.out.back() != '[') text.raw(",");
        // A window that drew no frame in time (the fallback) is read as it is.
        if (const auto it = prepared_.constFind(quick); it != prepared_.constEnd())
            text.raw(*it);
        else
            d::describeInto(*quick, text);
    }
    text.raw("]}");
    prepared_.clear();
    lastSize_ = qsizetype(text.out.size());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.out.data(), qint64(text.out.size())) < 0 || !file.commit()) {
        qWarning().noquote() << "[ItemMap] could not write" << path_ << file.errorString();
    }
    if (requested_ > roundFor_) startRound();
}

void ItemMapWriter::passed(const QString& item, const QString& text) {
    if (passing_.size() == kPassingKept) passing_.removeFirst();
    passing_.append({++passingCount_, item, text});
}

Json ItemMapWriter::describe(QQuickWindow& window) {
    namespace d = tessik::detail_item_map_writer;
    d::Text text;
    d::describeInto(window, text);
    return json::parse(QByteArray::fromRawData(text.out.data(), qsizetype(text.out.size()))).value_or(Json());
}
