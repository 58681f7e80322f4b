#include "journeys/journey.h"

#include "journeys/x_test_input.h"

#include "support/helpers.h"
#include "utils/color_utils.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QtEndian>
#include <QtCore/QDateTime>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QLockFile>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QTcpServer>

#include <simdjson.h>

#include <algorithm>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace journeys {

namespace detail_journey {

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// CPU time (user + system, in clock ticks) the process has used so far; -1 once it is gone.
qint64 cpuTicksOf(qint64 pid) {
    const QString stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name in parentheses may hold spaces; the fields after it are fixed.
    const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// A wait for the application's own work (its start, an answer to an ask):
// over while the application keeps using the processor, however long a
// loaded machine or an instrumented build makes that, and up when it has
// used none for `idleMs` or the hard limit has passed.
class WorkWait {
public:
    WorkWait(qint64 pid, int idleMs, int limitMs = 180000) : pid_(pid), idleMs_(idleMs), limitMs_(limitMs) {
        total_.start();
        idle_.start();
    }
    bool over() {
        const qint64 ticks = cpuTicksOf(pid_);
        if (ticks != ticks_) {
            ticks_ = ticks;
            idle_.restart();
        }
        return idle_.elapsed() >= idleMs_ || total_.elapsed() >= limitMs_;
    }

private:
    qint64 pid_;
    int idleMs_;
    int limitMs_;
    qint64 ticks_ = -1;
    QElapsedTimer total_;
    QElapsedTimer idle_;
};

// Where a journey's time goes, for its timing file: wall and processor time
// by kind of work. Only the outermost measured part counts (a start's own
// waits are the start's).
struct Spend {
    int count = 0;
    qint64 wallUs = 0;
    qint64 cpuUs = 0;  // of the processes it ran; of this one for the rest
};

qint64 childrenCpuUs() {
    rusage r{};
    ::getrusage(RUSAGE_CHILDREN, &r);
    return qint64(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000 + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
}

qint64 ownCpuUs() {
    rusage r{};
    ::getrusage(RUSAGE_THREAD, &r);
    return qint64(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000 + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
}

struct Ledger {
    QElapsedTimer since;
    qint64 childrenAtStart = childrenCpuUs();
    qint64 ownAtStart = ownCpuUs();
    QMap<QString, Spend> parts;
    QStringList steps;
    int depth = 0;
    qint64 serverCpuUs = 0;
    qint64 managerCpuUs = 0;
    Ledger() { since.start(); }
};
// Journeys running on threads of one test (several users at once) keep
// ledgers of their own.
thread_local Ledger* t_ledger = nullptr;

qint64 cpuUsOf(qint64 pid) {
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    const qint64 t = cpuTicksOf(pid);
    return t < 0 ? 0 : t * 1000000 / ticks;
}

class Spent {
public:
    explicit Spent(QString part, bool children = true) : part_(std::move(part)), children_(children) {
        if (!t_ledger || t_ledger->depth++ > 0) return;
        cpu_ = children_ ? childrenCpuUs() : ownCpuUs();
        wall_.start();
    }
    ~Spent() {
        if (!t_ledger || --t_ledger->depth > 0) return;
        Spend& s = t_ledger->parts[part_];
        ++s.count;
        s.wallUs += wall_.nsecsElapsed() / 1000;
        s.cpuUs += (children_ ? childrenCpuUs() : ownCpuUs()) - cpu_;
    }
    Spent(const Spent&) = delete;
    Spent& operator=(const Spent&) = delete;

private:
    QString part_;
    bool children_;
    qint64 cpu_ = 0;
    QElapsedTimer wall_;
};

void pause(int ms) {
    Spent s(QStringLiteral("pauses"), false);
    QThread::msleep(ms);
}

}  // namespace detail_journey

using detail_journey::pause;
using detail_journey::readAll;
using detail_journey::WorkWait;

// ---- Items ---------------------------------------------------------------------

QString Item::describe() const {
    return QStringLiteral("%1 (%2,%3 %4x%5%6%7%8)%9")
        .arg(name)
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(visible ? QString() : QStringLiteral(" hidden"))
        .arg(enabled ? QString() : QStringLiteral(" disabled"))
        .arg(focus ? QStringLiteral(" focus") : QString())
        .arg(text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text.left(80)));
}

ItemMap ItemMap::fromJson(const Json& map) {
    ItemMap out;
    out.answered_ = map.value("answered", qint64(0));
    const Json passing = map.value("passing", Json::object());
    out.passingCount_ = passing.value("count", qint64(0));
    for (const Json& p : passing.value("texts", Json::array())) {
        out.passing_.append({p.value("number", qint64(0)), json::str(p, "name"), json::str(p, "text")});
    }
    for (const Json& w : map.value("windows", Json::array())) {
        const quint64 id = w.value("id", quint64(0));
        const QRect geometry(w.value("x", 0), w.value("y", 0), w.value("width", 0), w.value("height", 0));
        const bool active = w.value("active", false);
        if (w.value("moving", false)) out.moving_ = true;
        for (const Json& i : w.value("items", Json::array())) {
            Item it;
            it.name = json::str(i, "name");
            it.rect = QRect(i.value("x", 0), i.value("y", 0), i.value("width", 0), i.value("height", 0));
            it.visible = i.value("visible", false);
            it.enabled = i.value("enabled", false);
            it.focus = i.value("focus", false);
            it.text = json::str(i, "text");
            if (i.contains("checked")) it.checked = i["checked"].get<bool>();
            it.kind = json::str(i, "kind");
            it.blockType = json::str(i, "blockType");
            it.within = json::str(i, "within");
            it.window = id;
            it.windowGeometry = geometry;
            it.windowActive = active;
            out.items_.append(std::move(it));
        }
    }
    return out;
}

namespace detail_journey {

QString qText(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A number member as the general reader's value(key, fallback) gives it.
bool readNumber(simdjson::dom::element e, qint64& out) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::INT64: out = e.get_int64().value_unsafe(); return true;
    case T::UINT64: out = qint64(e.get_uint64().value_unsafe()); return true;
    case T::DOUBLE: out = qint64(e.get_double().value_unsafe()); return true;
    default: return false;
    }
}

bool readItem(simdjson::dom::object o, Item& it) {
    qint64 x = 0, y = 0, width = 0, height = 0;
    for (const simdjson::dom::key_value_pair kv : o) {
        const std::string_view key = kv.key;
        const simdjson::dom::element v = kv.value;
        if (key == "name" || key == "text" || key == "kind" || key == "blockType" || key == "within") {
            // A member that is no text reads as none, as json::str gives it.
            const QString text = v.is_string() ? qText(v.get_string().value_unsafe()) : QString();
            (key == "name" ? it.name : key == "text" ? it.text : key == "kind" ? it.kind
                                                      : key == "within" ? it.within : it.blockType) = text;
        } else if (key == "x" || key == "y" || key == "width" || key == "height") {
            qint64& to = key == "x" ? x : key == "y" ? y : key == "width" ? width : height;
            if (!readNumber(v, to)) return false;
        } else if (key == "visible" || key == "enabled" || key == "focus" || key == "checked") {
            if (!v.is_bool()) return false;
            const bool b = v.get_bool().value_unsafe();
            if (key == "visible") it.visible = b;
            else if (key == "enabled") it.enabled = b;
            else if (key == "focus") it.focus = b;
            else it.checked = b;
        }
    }
    it.rect = QRect(int(x), int(y), int(width), int(height));
    return true;
}

}  // namespace detail_journey

std::optional<ItemMap> ItemMap::fromText(const QByteArray& text) {
    using namespace detail_journey;
    // One parser a thread (journeys of several users run on threads), its
    // buffers kept from one map to the next.
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(text.constData(), size_t(text.size()), true).get(root) != simdjson::SUCCESS || !root.is_object()) {
        return std::nullopt;
    }
    ItemMap out;
    const simdjson::dom::object map = root.get_object().value_unsafe();
    if (simdjson::dom::element answered; map["answered"].get(answered) == simdjson::SUCCESS) {
        if (!readNumber(answered, out.answered_)) return std::nullopt;
    }
    if (simdjson::dom::object passing; map["passing"].get(passing) == simdjson::SUCCESS) {
        if (simdjson::dom::element count; passing["count"].get(count) == simdjson::SUCCESS) {
            if (!readNumber(count, out.passingCount_)) return std::nullopt;
        }
        if (simdjson::dom::array texts; passing["texts"].get(texts) == simdjson::SUCCESS) {
            for (const simdjson::dom::element te : texts) {
                simdjson::dom::object t;
                if (te.get(t) != simdjson::SUCCESS) return std::nullopt;
                PassingText p;
                for (const simdjson::dom::key_value_pair kv : t) {
                    if (kv.key == "number") {
                        if (!readNumber(kv.value, p.number)) return std::nullopt;
                    } else if (kv.key == "name" || kv.key == "text") {
                        (kv.key == "name" ? p.name : p.text) =
                            kv.value.is_string() ? qText(kv.value.get_string().value_unsafe()) : QString();
                    }
                }
                out.passing_.append(std::move(p));
            }
        }
    }
    simdjson::dom::array windows;
    if (map["windows"].get(windows) != simdjson::SUCCESS) return out;
    for (const simdjson::dom::element we : windows) {
        simdjson::dom::object w;
        if (we.get(w) != simdjson::SUCCESS) return std::nullopt;
        qint64 id = 0, x = 0, y = 0, width = 0, height = 0;
        bool active = false;
        simdjson::dom::array items;
        bool hasItems = false;
        for (const simdjson::dom::key_value_pair kv : w) {
            const std::string_view key = kv.key;
            if (key == "id" || key == "x" || key == "y" || key == "width" || key == "height") {
                qint64& to = key == "id" ? id : key == "x" ? x : key == "y" ? y : key == "width" ? width : height;
                if (!readNumber(kv.value, to)) return std::nullopt;
            } else if (key == "active") {
                if (!kv.value.is_bool()) return std::nullopt;
                active = kv.value.get_bool().value_unsafe();
            } else if (key == "items") {
                if (kv.value.get(items) != simdjson::SUCCESS) return std::nullopt;
                hasItems = true;
            }
        }
        if (!hasItems) continue;
        const QRect geometry{int(x), int(y), int(width), int(height)};
        for (const simdjson::dom::element ie : items) {
            simdjson::dom::object i;
            if (ie.get(i) != simdjson::SUCCESS) return std::nullopt;
            Item it;
            if (!readItem(i, it)) return std::nullopt;
            it.window = quint64(id);
            it.windowGeometry = geometry;
            it.windowActive = active;
            out.items_.append(std::move(it));
        }
    }
    return out;
}

QList<Item> ItemMap::all(const QString& name) const {
    QList<Item> out;
    for (const Item& it : items_) {
        if (it.name == name) out.append(it);
    }
    return out;
}

std::optional<Item> ItemMap::shown(const QString& name, int nth) const {
    for (const Item& it : items_) {
        if (it.name == name && it.visible && nth-- == 0) return it;
    }
    return std::nullopt;
}

QList<Item> ItemMap::shownWithPrefix(const QString& prefix) const {
    QList<Item> out;
    for (const Item& it : items_) {
        if (it.visible && it.name.startsWith(prefix)) out.append(it);
    }
    return out;
}

std::optional<Item> ItemMap::focused() const {
    // Items come parent first, so the last focused one is the innermost.
    std::optional<Item> found;
    for (const Item& it : items_) {
        if (it.focus && it.visible) found = it;
    }
    return found;
}

QList<quint64> ItemMap::inactiveWindows() const {
    QList<quint64> out;
    for (const Item& it : items_) {
        if (it.windowActive) return {};
        if (!out.contains(it.window)) out.append(it.window);
    }
    return out;
}

QString ItemMap::summary() const {
    QStringList lines;
    for (const Item& it : items_) {
        if (it.visible) lines << QStringLiteral("  ") + it.describe();
    }
    return lines.join(QLatin1Char('\n'));
}

ItemWait::ItemWait(QString name, std::function<bool(const Item&)> ready)
    : name_(std::move(name)), ready_(std::move(ready)) {}

std::optional<Item> ItemWait::offer(ItemMap map) {
    ++maps_;
    last_ = std::move(map);
    inactiveWindow_.reset();
    const std::optional<Item> now = last_.shown(name_);
    std::optional<Lack> lack;
    if (!now) {
        lack = last_.all(name_).isEmpty() ? Lack::Absent : Lack::Hidden;
    } else if (!now->windowActive) {
        lack = Lack::WindowInactive;
        inactiveWindow_ = now->window;
    } else if (ready_ && !ready_(*now)) {
        lack = Lack::NotReady;
    }
    if (lack) {
        lack_ = *lack;
        before_.reset();
        return std::nullopt;
    }
    ++met_;
    const QString place = QStringLiteral("%1,%2 %3x%4 in a window at %5,%6 %7x%8")
                              .arg(now->rect.x())
                              .arg(now->rect.y())
                              .arg(now->rect.width())
                              .arg(now->rect.height())
                              .arg(now->windowGeometry.x())
                              .arg(now->windowGeometry.y())
                              .arg(now->windowGeometry.width())
                              .arg(now->windowGeometry.height());
    places_.append(place);
    if (places_.size() > 4) places_.removeFirst();
    if (before_ && before_->rect == now->rect && before_->windowGeometry == now->windowGeometry) return now;
    lack_ = before_ ? Lack::Moved : Lack::FirstAlike;
    before_ = now;
    return std::nullopt;
}

std::optional<Item> ItemWait::run(const std::function<ItemMap()>& next, const std::function<bool()>& passed,
                                  const std::function<void()>& rest) {
    while (!passed()) {
        if (std::optional<Item> item = offer(next())) return item;
        if (!placeLeft()) rest();
    }
    if (placeLeft()) return offer(next());
    return std::nullopt;
}

QString ItemWait::unmet() const {
    QString why;
    switch (lack_) {
    case Lack::NoMap: return QStringLiteral("no map came");
    case Lack::Absent: why = QStringLiteral("the last map had no such item"); break;
    case Lack::Hidden: why = QStringLiteral("the last map had it hidden"); break;
    case Lack::WindowInactive: why = QStringLiteral("its window was not active"); break;
    case Lack::NotReady: why = QStringLiteral("it was shown but not yet as the wait asks"); break;
    case Lack::FirstAlike:
        why = QStringLiteral("the last map was the first of a run to have it all; no second map came to agree on its place");
        break;
    case Lack::Moved: why = QStringLiteral("its place kept changing: last places ") + places_.join(QStringLiteral("; ")); break;
    }
    return why + QStringLiteral(" (%1 maps read, %2 of them with it shown, active and ready)").arg(maps_).arg(met_);
}

bool readMapsUntil(ItemMap& last, const std::function<ItemMap()>& next, const std::function<bool(const ItemMap&)>& done,
                   const std::function<bool()>& passed, const std::function<void()>& rest) {
    while (!passed()) {
        last = next();
        if (done(last)) return true;
        rest();
    }
    last = next();
    return done(last);
}

// ---- The programs it starts ----------------------------------------------------

namespace detail_journey {

// The build folder whose programs the journeys start. TESSIK_JOURNEY_PROGRAMS
// is that folder relative to this one, so that the same definition in every
// clone keeps the compiler cache's entry.
QString programsFolder() {
#ifdef TESSIK_JOURNEY_PROGRAMS
    static const QString folder = QDir::cleanPath(helperPath(QStringLiteral("../") + QStringLiteral(TESSIK_JOURNEY_PROGRAMS)));
#else
    static const QString folder = QDir::cleanPath(helperPath(QStringLiteral("..")));
#endif
    return folder;
}

// An instrumented application draws with Mesa's driver loaded from its start
// (TESSIK_GL_PRELOAD); another build's optimised one has no leak check to
// keep it for, and loading it cost every start.
#ifdef TESSIK_JOURNEY_PROGRAMS
constexpr bool kOwnPrograms = false;
#else
constexpr bool kOwnPrograms = true;
#endif

// The processes whose waits for a processor a deadline leaves out.
std::mutex watchedLock;
QList<qint64> watchedPids;

void watch(qint64 pid) {
    if (pid <= 0) return;
    const std::lock_guard<std::mutex> hold(watchedLock);
    watchedPids << pid;
}
void unwatch(qint64 pid) {
    const std::lock_guard<std::mutex> hold(watchedLock);
    watchedPids.removeOne(pid);
}

// Nanoseconds the thread spent ready to run but waiting for a processor
// (the second field of its schedstat); -1 when it is gone.
qint64 runDelayNs(const QString& schedstat) {
    QFile f(schedstat);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : -1;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kInstrumented = true;
#else
constexpr bool kInstrumented = false;
#endif
#else
constexpr bool kInstrumented = false;
#endif
// An application of an instrumented build took three to eight times the
// processor time of an optimised one.
constexpr int kAppFactor = kOwnPrograms && kInstrumented ? 4 : 1;

qint64 nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

}  // namespace detail_journey

namespace detail_journey {

// A process's end, waited for up to a deadline a loaded machine moves out.
bool waitForEnd(QProcess& p, int ms) {
    for (Deadline deadline(ms); !deadline.passed();) {
        if (p.state() == QProcess::NotRunning || p.waitForFinished(100)) return true;
    }
    return p.state() == QProcess::NotRunning;
}

}  // namespace detail_journey

Deadline::Deadline(int ms) : budgetMs_(qint64(ms) * detail_journey::kAppFactor), started_(detail_journey::nowMs()) {
    delays_.insert(0, {detail_journey::runDelayNs(QStringLiteral("/proc/thread-self/schedstat")), 0});
    const std::lock_guard<std::mutex> hold(detail_journey::watchedLock);
    for (qint64 pid : std::as_const(detail_journey::watchedPids)) {
        delays_.insert(pid, {detail_journey::runDelayNs(QStringLiteral("/proc/%1/schedstat").arg(pid)), 0});
    }
}

bool Deadline::passed() {
    const qint64 wall = detail_journey::nowMs() - started_;
    if (wall < budgetMs_) return false;
    if (wall >= budgetMs_ * 10) return true;
    QList<qint64> pids{0};
    {
        const std::lock_guard<std::mutex> hold(detail_journey::watchedLock);
        pids += detail_journey::watchedPids;
    }
    qint64 waitedNs = 0;
    for (qint64 pid : std::as_const(pids)) {
        const qint64 now = detail_journey::runDelayNs(pid == 0 ? QStringLiteral("/proc/thread-self/schedstat")
                                                               : QStringLiteral("/proc/%1/schedstat").arg(pid));
        auto it = delays_.find(pid);
        // Started after the wait began: counted from now.
        if (it == delays_.end()) it = delays_.insert(pid, {now, 0});
        if (now >= 0 && it->first >= 0) it->second = std::max<qint64>(it->second, now - it->first);
        waitedNs += it->second;
    }
    return wall - waitedNs / 1000000 >= budgetMs_;
}

QString applicationPath() { return detail_journey::programsFolder() + QStringLiteral("/tessik-notes"); }

QString programPath(const QString& helper) { return detail_journey::programsFolder() + QStringLiteral("/test-helpers/") + helper; }

// ---- The desktop ---------------------------------------------------------------

// The server's frame buffer lives in memory: in a file on disk every frame
// dirtied pages the kernel then wrote back, and under a busy disk the server
// stalled on them until journeys timed out before their window showed. The
// user's folders, logs and item maps live there too: on disk each map the
// application wrote and each save of the vault waited on the journal.
QString inMemoryFolderTemplate() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return (shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath()) + QStringLiteral("/tessik-journey-XXXXXX");
}

Desktop::Desktop() : dir_(inMemoryFolderTemplate()), frameDir_(inMemoryFolderTemplate()) {
    detail_journey::Spent spent(QStringLiteral("desktop starts"), false);
    check(frameDir_.isValid(), QStringLiteral("no folder for the X server's frame buffer: ") + frameDir_.errorString());
    // Xvfb picks a free display itself and names it on the given descriptor
    // once it takes connections, so journeys in parallel never race for one.
    // Without key repeat: xdotool held back between a key's press and release
    // on a loaded machine made the server repeat the key (a password typed
    // with a letter too many).
    xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb_.setStandardErrorFile(dir_.filePath(QStringLiteral("xvfb.log")));
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight),
                                         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                                         QStringLiteral("-r"), QStringLiteral("-fbdir"), frameDir_.path()});
    check(xvfb_.waitForStarted(10000), QStringLiteral("Xvfb did not start: ") + xvfb_.errorString());
    detail_journey::watch(xvfb_.processId());
    // A loaded machine starts the server late (it tries in turn each display
    // the other journeys hold, and compiles its keymap in a process of its own
    // the wait cannot watch): the wait leaves out the time the server stood
    // ready to run and is patient for the rest; it ends once named.
    QByteArray number;
    for (Deadline named(60000); !number.contains('\n') && !named.passed() && xvfb_.state() == QProcess::Running;) {
        xvfb_.waitForReadyRead(200);
        number += xvfb_.readAllStandardOutput();
    }
    check(number.contains('\n'), QStringLiteral("Xvfb named no display: ") + readAll(dir_.filePath("xvfb.log")));
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    // A window manager as on a desktop: focus and activation come from it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("HOME"), dir_.path());
    wm_.setProcessEnvironment(env);
    wm_.setStandardOutputFile(dir_.filePath(QStringLiteral("openbox.log")));
    wm_.setStandardErrorFile(dir_.filePath(QStringLiteral("openbox.log")), QIODevice::Append);
    wm_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    check(wm_.waitForStarted(10000), QStringLiteral("openbox did not start: ") + wm_.errorString());
    detail_journey::watch(wm_.processId());
    for (Deadline managed(20000); !managed.passed();) {
        // The check window comes early in openbox's start; a window mapped
        // before it has listed its clients and set the work area was at
        // times never managed (unmapped for good, the screen black).
        const ToolResult r = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"),
                                                          QStringLiteral("_NET_CLIENT_LIST"), QStringLiteral("_NET_WORKAREA")});
        if (r.out.contains("window id") && r.out.contains("_NET_CLIENT_LIST(WINDOW)") && r.out.contains("_NET_WORKAREA(CARDINAL)")) return;
        pause(20);
    }
    throw JourneyFailure(QStringLiteral("openbox did not take the display: ") + readAll(dir_.filePath("openbox.log")));
}

QString Desktop::windowReport(quint64 window) const {
    QStringList lines;
    lines << (wm_.state() == QProcess::Running
                  ? QStringLiteral("openbox runs")
                  : QStringLiteral("openbox ended (code %1): %2").arg(wm_.exitCode()).arg(readAll(dir_.filePath("openbox.log"))));
    const QString id = QStringLiteral("0x%1").arg(window, 0, 16);
    const ToolResult info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, 5000);
    for (const QByteArray& l : info.out.split('\n')) {
        if (l.contains("Map State") || l.contains("Width") || l.contains("Height")) lines << QString::fromUtf8(l.trimmed());
    }
    const ToolResult state = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE"),
                                                          QStringLiteral("_NET_WM_STATE")}, 5000);
    lines << QString::fromUtf8(state.out.trimmed());
    const ToolResult managed = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST"),
                                                            QStringLiteral("_NET_ACTIVE_WINDOW")}, 5000);
    lines << QString::fromUtf8(managed.out.trimmed());
    return QStringLiteral("window %1:\n  ").arg(id) + lines.join(QStringLiteral("\n  "));
}

Desktop::~Desktop() {
    input_.reset();
    detail_journey::unwatch(xvfb_.processId());
    detail_journey::unwatch(wm_.processId());
    if (detail_journey::t_ledger) {
        detail_journey::t_ledger->serverCpuUs += detail_journey::cpuUsOf(xvfb_.processId());
        detail_journey::t_ledger->managerCpuUs += detail_journey::cpuUsOf(wm_.processId());
    }
    for (QProcess* p : {&clipboard_, &wm_, &xvfb_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

void Desktop::killServer() {
    input_.reset();
    xvfb_.kill();
    xvfb_.waitForFinished(5000);
}

void Desktop::holdWindowManager(bool held) const {
    if (wm_.state() == QProcess::Running) ::kill(pid_t(wm_.processId()), held ? SIGSTOP : SIGCONT);
}

ToolResult Desktop::run(const QString& program, const QStringList& args, int timeoutMs) const {
    detail_journey::Spent spent(program);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolResult r;
    if (!p.waitForStarted(10000)) {
        r.err = p.errorString().toUtf8();
        return r;
    }
    if (!detail_journey::waitForEnd(p, timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        r.err = "timed out";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

ToolResult Desktop::xdo(const QStringList& args) const {
    std::vector<std::string> words;
    words.reserve(size_t(args.size()));
    for (const QString& a : args) words.push_back(a.toStdString());
    // TESSIK_JOURNEY_INPUT=xdotool starts the program for every action, as
    // the journeys did before, to compare.
    static const bool spawn = qEnvironmentVariable("TESSIK_JOURNEY_INPUT") == QLatin1String("xdotool");
    if (spawn || !XTestInput::handles(words)) return run(QStringLiteral("xdotool"), args, 60000);
    detail_journey::Spent spent(QStringLiteral("input"), false);
    if (!input_) input_ = std::make_unique<XTestInput>(display_.toStdString());
    ToolResult r;
    if (!input_->ok()) {
        r.err = "no input connection to the X server " + display_.toUtf8();
        return r;
    }
    const std::string failed = input_->run(words);
    r.code = failed.empty() ? 0 : 1;
    r.err = QByteArray::fromStdString(failed);
    return r;
}

void Desktop::keyboardChanged() const {
    if (input_) input_->reopen();
}

namespace detail_journey {

// With -fbdir the server draws into a file it maps, in the X window dump
// format: a big-endian header, the colour map, then the pixel rows. The
// image reads the mapping in place while the file stays open.
QImage mappedFrame(QFile& file) {
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    const uchar* bytes = size > 100 ? file.map(0, size) : nullptr;
    if (!bytes) return {};
    auto field = [bytes](int n) { return qFromBigEndian<quint32>(bytes + 4 * n); };
    const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                  bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const qint64 pixels = qint64(headerSize) + qint64(colours) * 12;
    // 32 bits a pixel, least significant byte first: QImage's RGB32 as it stands.
    if (bitsPerPixel != 32 || byteOrder != 0 || width == 0 || pixels + qint64(bytesPerLine) * height > size) return {};
    return QImage(bytes + pixels, int(width), int(height), qsizetype(bytesPerLine), QImage::Format_RGB32);
}

// The screen is mostly flat colour: runs of one pixel and stretches of
// differing ones, each after a word that gives its length (the top bit set
// for a run). Ten times quicker than zlib's fastest level on a journey's
// screens, at about twice the size.
constexpr quint32 kRun = 0x80000000u;
constexpr qsizetype kLongestPiece = 0x7fffffff;

QByteArray packPixels(const quint32* p, qsizetype n) {
    QByteArray out;
    out.reserve(n / 8);
    auto word = [&out](quint32 w) { out.append(reinterpret_cast<const char*>(&w), sizeof w); };
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i + 1;
        while (j < n && j - i < kLongestPiece && p[j] == p[i]) ++j;
        if (j - i >= 3) {
            word(kRun | quint32(j - i));
            word(p[i]);
            i = j;
            continue;
        }
        // A stretch ends where a run of three begins.
        qsizetype k = i;
        while (k < n && k - i < kLongestPiece && !(k + 2 < n && p[k] == p[k + 1] && p[k] == p[k + 2])) ++k;
        word(quint32(k - i));
        out.append(reinterpret_cast<const char*>(p + i), (k - i) * qsizetype(sizeof(quint32)));
        i = k;
    }
    return out;
}

// The pixels again, or nothing when the bytes do not make exactly n.
std::optional<QByteArray> unpackPixels(const QByteArray& packed, qsizetype n) {
    QByteArray out(n * qsizetype(sizeof(quint32)), Qt::Uninitialized);
    auto* to = reinterpret_cast<quint32*>(out.data());
    const char* at = packed.constData();
    const char* end = at + packed.size();
    qsizetype filled = 0;
    auto read = [&at, end](quint32& w) {
        if (end - at < qsizetype(sizeof w)) return false;
        std::memcpy(&w, at, sizeof w);
        at += sizeof w;
        return true;
    };
    while (at < end) {
        quint32 head = 0;
        if (!read(head)) return std::nullopt;
        const qsizetype count = head & ~kRun;
        if (count > n - filled) return std::nullopt;
        if (head & kRun) {
            quint32 pixel = 0;
            if (!read(pixel)) return std::nullopt;
            std::fill(to + filled, to + filled + count, pixel);
        } else {
            const qsizetype bytes = count * qsizetype(sizeof(quint32));
            if (end - at < bytes) return std::nullopt;
            std::memcpy(to + filled, at, size_t(bytes));
            at += bytes;
        }
        filled += count;
    }
    if (filled != n) return std::nullopt;
    return out;
}

}  // namespace detail_journey

QImage Desktop::frame() const {
    detail_journey::Spent spent(QStringLiteral("screenshots"), false);
    QFile file(frameDir_.filePath(QStringLiteral("Xvfb_screen0")));
    // A copy of the rows is the screenshot, with no tool started and no round trip.
    return detail_journey::mappedFrame(file).copy();
}

bool Desktop::screenshot(const QString& file) const {
    detail_journey::Spent spent(QStringLiteral("screenshots"), false);
    if (heldFolder_.isEmpty() || QFileInfo(file).absolutePath() != QDir(heldFolder_).absolutePath()) {
        const QImage screen = frame();
        return !screen.isNull() && screen.save(file, "PNG");
    }
    QFile buffer(frameDir_.filePath(QStringLiteral("Xvfb_screen0")));
    const QImage screen = detail_journey::mappedFrame(buffer);
    if (screen.isNull()) return false;
    // Packed from the server's own rows, with no copy of the screen first.
    const qsizetype pixels = screen.bytesPerLine() / qsizetype(sizeof(quint32)) * screen.height();
    held_.append({file, screen.size(), screen.bytesPerLine(),
                  detail_journey::packPixels(reinterpret_cast<const quint32*>(screen.constBits()), pixels)});
    return true;
}

void Desktop::writeHeldShots() const {
    for (const HeldShot& shot : std::as_const(held_)) {
        const qsizetype pixels = shot.bytesPerLine / qsizetype(sizeof(quint32)) * shot.size.height();
        const std::optional<QByteArray> rows = detail_journey::unpackPixels(shot.packed, pixels);
        if (!rows) continue;
        QImage(reinterpret_cast<const uchar*>(rows->constData()), shot.size.width(), shot.size.height(),
               shot.bytesPerLine, QImage::Format_RGB32)
            .save(shot.file, "PNG");
    }
    held_.clear();
}

QImage Desktop::grabWindow(quint64 window) const {
    const QString file = dir_.filePath(QStringLiteral("window.png"));
    QFile::remove(file);
    if (run(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(window), file}).code != 0) return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

void Desktop::offerClipboard(const QByteArray& utf8, const QString& type) {
    if (clipboard_.state() != QProcess::NotRunning) {
        clipboard_.kill();
        clipboard_.waitForFinished(5000);
    }
    // In the foreground (-quiet), so that it ends with the journey.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    clipboard_.setProcessEnvironment(env);
    const QString file = dir_.filePath(QStringLiteral("clipboard.txt"));
    QFile out(file);
    check(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(utf8) == utf8.size(),
          QStringLiteral("the clipboard's text could not be written"));
    out.close();
    clipboard_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                               QStringLiteral("clipboard"), QStringLiteral("-t"),
                                               type, QStringLiteral("-i"), file});
    check(clipboard_.waitForStarted(10000), QStringLiteral("xclip did not start"));
    // Served once xclip owns the selection: reading it back tells.
    for (Deadline offered(10000); !offered.passed();) {
        const ToolResult r = run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                           QStringLiteral("-t"), type, QStringLiteral("-o")});
        if (r.code == 0 && r.out.size() == utf8.size()) return;
        pause(20);
    }
    throw JourneyFailure(QStringLiteral("the clipboard does not offer the text"));
}

// ---- The user's folders --------------------------------------------------------

void writeAppSettings(const UserFolders& folders, const Json& app) {
    QDir().mkpath(folders.support);
    QFile f(folders.support + QStringLiteral("/app_settings.json"));
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(json::dump(Json{{"app", app}})) > 0,
          QStringLiteral("the settings file could not be written"));
}

UserFolders::UserFolders() : root(inMemoryFolderTemplate()) {
    const QDir dir(root.path());
    home = dir.filePath(QStringLiteral("home"));
    support = dir.filePath(QStringLiteral("support"));
    runtime = dir.filePath(QStringLiteral("run"));
    for (const QString& f : {home, support, runtime}) QDir().mkpath(f);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ---- One start of the application -----------------------------------------------

AppRun::AppRun(Desktop& desktop, const UserFolders& folders, QString logFile,
               const QMap<QString, QString>& environment)
    : WindowDriver(desktop, logFile + QStringLiteral(".map.json")), logFile_(std::move(logFile)) {
    QFile::remove(mapFile_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The software scene graph redraws only what changed, where Mesa's
    // rasteriser (Xvfb has no GPU) draws the whole window for every frame.
    // A journey that checks what only OpenGL draws (frosted blur, shader
    // effects) asks for it with onOpenGl(); TESSIK_JOURNEY_SCENE_GRAPH=opengl
    // runs every journey on it, and =auto on what the application picks
    // itself (the software one on Xvfb, with no OpenGL loaded at all).
    // OpenGL is asked for by name: left to itself, the application takes the
    // software scene graph on a display whose OpenGL runs on the CPU.
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.remove(QStringLiteral("QSG_RHI_BACKEND"));
    const QString sceneGraph = qEnvironmentVariable("TESSIK_JOURNEY_SCENE_GRAPH");
    if (sceneGraph == QLatin1String("opengl")) {
        env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    } else if (sceneGraph != QLatin1String("auto")) {
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    }
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), desktop.display());
    env.insert(QStringLiteral("HOME"), folders.home);
    env.insert(QStringLiteral("TESSIK_SUPPORT_DIR"), folders.support);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders.runtime);
    // No session bus: without one D-Bus starts its own over X and activates
    // whatever keyring the machine has, whose password prompt then covers
    // the window. A user without a keyring is what every journey expects.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + folders.runtime +
                                                               QStringLiteral("/no-session-bus"));
    env.insert(QStringLiteral("TESSIK_ITEM_MAP"), mapFile_);
    // Xvfb has no GPU: Mesa rasterises every frame on the processor, by
    // default on a thread per core. Journeys run side by side on every core,
    // where those threads cost about a tenth more processor time than one
    // rasteriser in the render thread (the pixels are the same).
    if (!env.contains(QStringLiteral("LP_NUM_THREADS"))) env.insert(QStringLiteral("LP_NUM_THREADS"), QStringLiteral("0"));
    // The message type and category on every line, to tell our warnings apart.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type} %{category}: %{message}"));
    // Under the sanitisers: the GL driver kept loaded, so that the leak check
    // at exit still sees the memory it refers to (scripts/sanitize.sh).
    const QString glPreload = detail_journey::kOwnPrograms ? qEnvironmentVariable("TESSIK_GL_PRELOAD") : QString();
    if (!glPreload.isEmpty()) env.insert(QStringLiteral("LD_PRELOAD"), glPreload);
    // An empty value takes the variable away.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (it.value().isEmpty()) {
            env.remove(it.key());
        } else {
            env.insert(it.key(), it.value());
        }
    }
    // A journey's own preload (the moved clock) comes first and keeps the GL driver's.
    if (environment.contains(QStringLiteral("LD_PRELOAD")) && !glPreload.isEmpty()) {
        env.insert(QStringLiteral("LD_PRELOAD"), environment.value(QStringLiteral("LD_PRELOAD")) + QLatin1Char(':') + glPreload);
    }
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(logFile_);
    // A crash prints nothing: its core, where the machine writes one into the
    // working folder, lands beside the log and is kept with the screenshots.
    process_.setWorkingDirectory(QFileInfo(logFile_).absolutePath());
    process_.setChildProcessModifier([] {
        rlimit core{};
        if (::getrlimit(RLIMIT_CORE, &core) == 0) {
            core.rlim_cur = core.rlim_max;
            ::setrlimit(RLIMIT_CORE, &core);
        }
    });
    detail_journey::Spent spent(QStringLiteral("app starts"), false);
    process_.start(applicationPath(), {});
    check(process_.waitForStarted(10000), QStringLiteral("the application did not start: ") + process_.errorString());
    watched_ = process_.processId();
    detail_journey::watch(watched_);
    // The first map comes unasked once the application listens for asks.
    WorkWait starting(process_.processId(), 30000);
    while (!QFile::exists(mapFile_)) {
        if (!running()) throw JourneyFailure(goneReport(QStringLiteral("the application ended at start")));
        check(!starting.over(), QStringLiteral("the application wrote no item map"));
        pause(10);
    }
}

AppRun::~AppRun() {
    detail_journey::unwatch(watched_);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::unique_ptr<SubWindowRun> AppRun::subWindow(const QString& process, int timeoutMs) {
    const QString file = mapFile_ + QLatin1Char('.') + process;
    for (Deadline written(timeoutMs); !written.passed();) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            if (const std::optional<Json> json = json::parse(f.readAll())) {
                const qint64 pid = json->value("pid", qint64(0));
                if (pid > 0 && ::kill(pid_t(pid), 0) == 0) return std::make_unique<SubWindowRun>(desktop_, *this, file, pid);
            }
        }
        if (!running()) throw JourneyFailure(goneReport(QStringLiteral("the application ended")));
        pause(20);
    }
    throw JourneyFailure(QStringLiteral("the %1 window's process wrote no item map").arg(process));
}

SubWindowRun::SubWindowRun(Desktop& desktop, const AppRun& owner, QString mapFile, qint64 pid)
    : WindowDriver(desktop, std::move(mapFile)), owner_(owner), pid_(pid) {
    detail_journey::watch(pid_);
}

SubWindowRun::~SubWindowRun() { detail_journey::unwatch(pid_); }

namespace detail_journey {
QString howItEnded(QProcess& process) {
    // QProcess hears of the end in a wait or an event loop, and the driver
    // polls the process with neither.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(2000)) return {};
    if (process.exitStatus() == QProcess::NormalExit) return QStringLiteral("it exited with code %1").arg(process.exitCode());
    // A crashed process's code is the signal that ended it.
    const int signal = process.exitCode();
    return QStringLiteral("it was killed by signal %1 (%2)").arg(signal).arg(QString::fromLocal8Bit(::strsignal(signal)));
}

// Ended but not yet reaped, a process still takes signals as a zombie.
bool endedUnreaped(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && (line.at(close + 2) == 'Z' || line.at(close + 2) == 'X');
}
}  // namespace detail_journey

QString AppRun::endedHow() {
    QString how = detail_journey::howItEnded(process_);
    const QDir folder(QFileInfo(logFile_).absolutePath());
    if (!how.isEmpty() && !folder.entryList({QStringLiteral("core*")}, QDir::Files).isEmpty()) {
        how += QStringLiteral("; its core is kept with the logs");
    }
    return how;
}

QString WindowDriver::goneReport(const QString& what) {
    const QString how = endedHow();
    return what + (how.isEmpty() ? QString() : QStringLiteral(" (") + how + QLatin1Char(')')) + QStringLiteral(":\n") +
           log().right(3000);
}

bool SubWindowRun::running() const {
    // The window's process is the app's child, not ours.
    return ::kill(pid_t(pid_), 0) == 0 && !detail_journey::endedUnreaped(pid_);
}

void WindowDriver::request() {
    if (!running()) throw JourneyFailure(goneReport(QStringLiteral("the application is not running")));
    ++asked_;
    ::kill(pid_t(pid()), SIGUSR1);
}

WindowDriver::~WindowDriver() {
    if (watch_ >= 0) ::close(watch_);
}

ItemMap WindowDriver::map() {
    detail_journey::Spent spent(QStringLiteral("item maps"), false);
    if (watch_ < 0) {
        // The application replaces the file (a rename) with each answer.
        watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch_ >= 0) ::inotify_add_watch(watch_, QFile::encodeName(QFileInfo(mapFile_).absolutePath()).constData(),
                                             IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    request();
    // A busy application (a large paste on a loaded machine) answers after its work.
    WorkWait work(pid(), 30000);
    while (!work.over()) {
        struct stat st {};
        const Seen now = ::stat(QFile::encodeName(mapFile_).constData(), &st) == 0
                             ? Seen{quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec}
                             : Seen{};
        if (now.modifiedNs >= 0 && !(now == seen_)) {
            QFile f(mapFile_);
            if (f.open(QIODevice::ReadOnly)) {
                if (std::optional<ItemMap> m = readMap(f.readAll())) {
                    seen_ = now;
                    if (m->answered() >= asked_) {
                        passingSeen_ = m->passingCount();
                        return *m;
                    }
                }
            }
        }
        if (!running()) throw JourneyFailure(goneReport(QStringLiteral("the application ended")));
        if (watch_ < 0) {
            pause(5);
            continue;
        }
        // Up to 50 ms: the application's processor use, which bounds the
        // wait, is read again that often.
        pollfd ready{watch_, POLLIN, 0};
        if (::poll(&ready, 1, 50) > 0) {
            char events[4096];
            while (::read(watch_, events, sizeof events) > 0) {
            }
        }
    }
    throw JourneyFailure(QStringLiteral("the application did not answer for its item map"));
}

std::optional<ItemMap> WindowDriver::readMap(const QByteArray& text) {
    // The application writes the windows last; when they are byte for byte
    // those read before, only what comes ahead of them is parsed.
    static const QByteArray windowsKey = QByteArrayLiteral("\"windows\":");
    const qsizetype at = text.indexOf(windowsKey);
    if (at > 0 && !lastWindows_.isEmpty() && text.size() - at == lastWindows_.size() &&
        std::memcmp(text.constData() + at, lastWindows_.constData(), size_t(lastWindows_.size())) == 0) {
        const std::optional<ItemMap> head = ItemMap::fromText(text.left(at) + windowsKey + QByteArrayLiteral("[]}"));
        if (!head) return std::nullopt;
        ItemMap m = lastMap_;
        m.answered_ = head->answered();
        m.passingCount_ = head->passingCount_;
        m.passing_ = head->passing_;
        return m;
    }
    std::optional<ItemMap> read = ItemMap::fromText(text);
    if (!read) return std::nullopt;
    ItemMap m = std::move(*read);
    if (at > 0) {
        lastWindows_ = text.mid(at);
        lastMap_ = m;
    }
    return m;
}

QString WindowDriver::inactiveReport(const ItemMap& last) const {
    QString out;
    for (quint64 w : last.inactiveWindows()) out += QLatin1Char('\n') + desktop_.windowReport(w);
    return out;
}

Item WindowDriver::waitFor(const QString& name, const std::function<bool(const Item&)>& ready, int timeoutMs) {
    Deadline deadline(timeoutMs);
    QElapsedTimer took;
    took.start();
    ItemWait wait(name, ready);
    if (const std::optional<Item> item =
            wait.run([this] { return map(); }, [&deadline] { return deadline.passed(); }, [] { pause(20); })) {
        return *item;
    }
    const ItemMap& last = wait.last();
    const QList<Item> any = last.all(name);
    QString window;
    if (const std::optional<quint64> w = wait.inactiveWindow(); w && last.inactiveWindows().isEmpty()) {
        window = QLatin1Char('\n') + desktop_.windowReport(*w);
    }
    throw JourneyFailure(QStringLiteral("timed out waiting for %1%2 after %3 ms: %4; the window shows:\n%5%6%7")
                             .arg(name,
                                  any.isEmpty() ? QStringLiteral(" (no such item)")
                                                : QStringLiteral(" (now ") + any.front().describe() + ")",
                                  QString::number(took.elapsed()), wait.unmet(), last.summary(), inactiveReport(last),
                                  window));
}

ItemMap WindowDriver::settledMap() {
    // At rest: no pane still scrolling, and two maps in a row alike.
    ItemMap before = map();
    Deadline deadline(5000);
    while (!deadline.passed()) {
        ItemMap now = map();
        if (!now.moving() && now.summary() == before.summary()) return now;
        before = std::move(now);
    }
    return before;
}

ItemMap WindowDriver::waitUntil(const std::function<bool(const ItemMap&)>& done, const QString& what, int timeoutMs) {
    Deadline deadline(timeoutMs);
    ItemMap last;
    if (readMapsUntil(
            last, [this] { return map(); }, done, [&deadline] { return deadline.passed(); }, [] { pause(20); })) {
        return last;
    }
    throw JourneyFailure(QStringLiteral("timed out waiting for %1; the window shows:\n%2%3").arg(what, last.summary(), inactiveReport(last)));
}

void WindowDriver::waitGone(const QString& name, int timeoutMs) {
    waitUntil([&name](const ItemMap& m) { return !m.shown(name); }, name + QStringLiteral(" to go"), timeoutMs);
}

void WindowDriver::waitForPassing(const QString& name, const QString& text, qint64 mark, int timeoutMs) {
    QStringList since;
    try {
        waitUntil(
            [&](const ItemMap& m) {
                since.clear();
                for (const PassingText& p : m.passing()) {
                    if (p.number <= mark) continue;
                    if (p.name == name && p.text == text) return true;
                    since << p.name + QStringLiteral(": ") + p.text;
                }
                return false;
            },
            QStringLiteral("%1 to show \"%2\"").arg(name, text), timeoutMs);
    } catch (const JourneyFailure& f) {
        throw JourneyFailure(QString::fromStdString(f.what()) + QStringLiteral("\npassing texts shown since: ") +
                             (since.isEmpty() ? QStringLiteral("none") : since.join(QStringLiteral("; "))));
    }
}

void WindowDriver::clickAt(const Item& item, QPoint offset, int button) {
    const QPoint at = item.rect.topLeft() + offset;
    const ToolResult r = desktop_.xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(item.window),
                                       QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                       QString::number(button)});
    check(r.code == 0, QStringLiteral("xdotool could not click %1: %2").arg(item.name, QString::fromUtf8(r.err)));
}

void WindowDriver::multiClickAt(const Item& item, QPoint offset, int clicks) {
    const QPoint at = item.rect.topLeft() + offset;
    // 80 ms apart: well inside any double-click interval.
    const ToolResult r = desktop_.xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(item.window),
                                       QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                       QStringLiteral("--repeat"), QString::number(clicks), QStringLiteral("--delay"),
                                       QStringLiteral("80"), QStringLiteral("1")});
    check(r.code == 0, QStringLiteral("xdotool could not click %1: %2").arg(item.name, QString::fromUtf8(r.err)));
}

void WindowDriver::click(const Item& item) { clickAt(item, item.centre() - item.rect.topLeft()); }

void WindowDriver::type(const QString& text, int delayMs) {
    // xdotool gives a character the keyboard lacks a key of its own for the
    // moment it is typed, and the application reads the changed keyboard
    // after the key at times: such characters get keys first, as a keyboard
    // layout for them would have, a few dozen at a time.
    constexpr int kSpareKeys = 40;
    const QList<uint> chars = text.toUcs4();
    int from = 0;
    while (from < chars.size()) {
        QList<uint> mapped;
        int to = from;
        for (; to < chars.size(); ++to) {
            if (chars[to] < 0x80 || mapped.contains(chars[to])) continue;
            if (mapped.size() == kSpareKeys) break;
            mapped.append(chars[to]);
        }
        if (!mapped.isEmpty()) {
            QStringList args;
            for (int k = 0; k < mapped.size(); ++k) {
                args << QStringLiteral("-e")
                     << QStringLiteral("keycode %1 = U%2").arg(255 - k).arg(mapped[k], 4, 16, QLatin1Char('0'));
            }
            const ToolResult r = desktop_.run(QStringLiteral("xmodmap"), args);
            check(r.code == 0, QStringLiteral("xmodmap could not add keys: ") + QString::fromUtf8(r.err));
            desktop_.keyboardChanged();
            // The application has read the new keyboard once it answers.
            map();
        }
        const QString part = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + from), to - from);
        const ToolResult r = desktop_.xdo({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs),
                                           QStringLiteral("--"), part});
        check(r.code == 0, QStringLiteral("xdotool could not type: ") + QString::fromUtf8(r.err));
        from = to;
    }
}

void WindowDriver::key(const QString& keys) {
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    args += keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const ToolResult r = desktop_.xdo(args);
    check(r.code == 0, QStringLiteral("xdotool could not press %1: %2").arg(keys, QString::fromUtf8(r.err)));
}

bool AppRun::running() const {
    // The process's end reaches QProcess through an event loop the driver
    // does not run while it waits: a crash would read as an app that stopped
    // answering.
    return process_.state() == QProcess::Running && !detail_journey::endedUnreaped(process_.processId());
}

int AppRun::waitForExit(int timeoutMs) {
    detail_journey::Spent spent(QStringLiteral("app exits"), false);
    if (process_.state() != QProcess::NotRunning && !detail_journey::waitForEnd(process_, timeoutMs)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString AppRun::log() const { return readAll(logFile_); }

QStringList AppRun::ownWarnings(const QStringList& expected) const {
    // "warning default: ..." is ours; Qt's own categories ("qt.qpa.xcb") are
    // not, but QML's are: they come from our views.
    static const QRegularExpression line(QStringLiteral("^(warning|critical|fatal) ([A-Za-z0-9_.]+): "));
    QStringList out;
    for (const QString& l : log().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch()) continue;
        const QString category = m.captured(2);
        if (category.startsWith(QLatin1String("qt.")) && !category.startsWith(QLatin1String("qt.qml"))) continue;
        if (std::any_of(expected.begin(), expected.end(), [&l](const QString& e) { return l.contains(e); })) continue;
        out << l;
    }
    return out;
}

// ---- Reading the outcome --------------------------------------------------------

QList<Json> VaultDump::notes() const {
    QList<Json> out;
    for (const Json& n : json.value("notes", Json::array())) {
        if (!n.value("trashed", false)) out.append(n);
    }
    return out;
}

QList<Json> VaultDump::trashed() const {
    QList<Json> out;
    for (const Json& n : json.value("notes", Json::array())) {
        if (n.value("trashed", false)) out.append(n);
    }
    return out;
}

QStringList VaultDump::blockLines(const Json& note) {
    QStringList lines;
    for (const Json& b : note.value("blocks", Json::array())) {
        const Json content = b.value("content", Json::object());
        QString text;
        if (content.contains("cells")) {
            QStringList rows;
            for (const Json& row : content["cells"]) {
                QStringList cells;
                for (const Json& cell : row) cells << json::str(cell, "text");
                rows << cells.join(QStringLiteral(" | "));
            }
            text = rows.join(QStringLiteral(" / "));
        } else {
            text = json::str(content, "text");
        }
        text.remove(QChar(0x200B));
        lines << json::str(b, "type") + QStringLiteral(": ") + text;
    }
    return lines;
}

VaultDump readVault(const QString& folder, const QString& password) {
    detail_journey::Spent spent(QStringLiteral("vault reader"));
    QProcess p;
    p.start(programPath(QStringLiteral("vault_dump_helper")), {folder});
    check(p.waitForStarted(10000), QStringLiteral("the vault reader did not start"));
    p.write(password.toUtf8() + '\n');
    p.closeWriteChannel();
    check(detail_journey::waitForEnd(p, 60000), QStringLiteral("the vault reader did not end"));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    check(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
          QStringLiteral("the vault reader failed on %1: %2").arg(folder, err));
    const std::optional<Json> json = json::parse(p.readAllStandardOutput());
    check(json && json->is_object(), QStringLiteral("the vault reader printed no JSON"));
    return VaultDump{*json};
}

VaultDump waitForVault(const QString& folder, const QString& password, const std::function<bool(const VaultDump&)>& done,
                       const QString& what, int timeoutMs) {
    Deadline deadline(timeoutMs);
    VaultDump last;
    do {
        last = readVault(folder, password);
        if (done(last)) return last;
        pause(200);
    } while (!deadline.passed());
    QStringList notes;
    for (const Json& n : last.notes()) notes << json::str(n, "title") + QStringLiteral(": ") + VaultDump::blockLines(n).join(QStringLiteral(" / "));
    throw JourneyFailure(QStringLiteral("timed out waiting for %1; the vault holds:\n%2").arg(what, notes.join(u'\n')));
}

QStringList changedFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after) {
    QStringList out;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key())) out << QStringLiteral("removed ") + it.key();
        else if (after.value(it.key()) != it.value()) out << QStringLiteral("changed ") + it.key();
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key())) out << QStringLiteral("added ") + it.key();
    }
    return out;
}

QMap<QString, QByteArray> fileHashes(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        out.insert(QDir(folder).relativeFilePath(path), QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

// ---- The journey ---------------------------------------------------------------

namespace detail_journey {

Ledger* openLedger(std::unique_ptr<Ledger>& own) {
    Ledger* outer = t_ledger;
    own = std::make_unique<Ledger>();
    t_ledger = own.get();
    return outer;
}

QString seconds(qint64 us) { return QString::number(double(us) / 1e6, 'f', 2); }

}  // namespace detail_journey

Journey::Journey()
    : outerLedger_(detail_journey::openLedger(ledger_)), desktop_(std::make_unique<Desktop>()),
      shots_(inMemoryFolderTemplate()) {
    desktop_->holdShotsIn(shots_.path());
}

void Journey::closeLedger() {
    using namespace detail_journey;
    Ledger& l = *ledger_;
    const qint64 wall = l.since.nsecsElapsed() / 1000;
    const qint64 children = childrenCpuUs() - l.childrenAtStart;
    const qint64 own = ownCpuUs() - l.ownAtStart;
    // What the tools and helpers used is theirs; the rest of the children's
    // time is the application's (and its sub-windows').
    static const QStringList ownParts{QStringLiteral("screenshots"), QStringLiteral("item maps"), QStringLiteral("pauses"),
                                      QStringLiteral("app starts"), QStringLiteral("app exits"),
                                      QStringLiteral("desktop starts")};
    qint64 tools = 0, measured = 0;
    QStringList lines;
    for (auto it = l.parts.cbegin(); it != l.parts.cend(); ++it) {
        measured += it->wallUs;
        if (!ownParts.contains(it.key())) tools += it->cpuUs;
        lines << QStringLiteral("%1: %2 x, %3 s wall, %4 s CPU%5")
                     .arg(it.key())
                     .arg(it->count)
                     .arg(seconds(it->wallUs), seconds(it->cpuUs),
                          ownParts.contains(it.key()) ? QStringLiteral(" (the driver's)") : QString());
    }
    const qint64 app = children - tools - l.serverCpuUs - l.managerCpuUs;
    const QString summary = QStringLiteral("journey time: %1 s wall, %2 steps; CPU s: application %3, X server %4, "
                                           "window manager %5, tools and helpers %6, driver %7")
                                .arg(seconds(wall))
                                .arg(steps_)
                                .arg(seconds(app), seconds(l.serverCpuUs), seconds(l.managerCpuUs), seconds(tools),
                                     seconds(own));
    lines.prepend(summary);
    lines << QStringLiteral("rest (the test's own work and waits): %1 s wall").arg(seconds(wall - measured));
    lines << QString() << QStringLiteral("steps (wall s, with the screenshot after it):") << l.steps;
    for (const QString& folder : {shots_.path(), kept_}) {
        QFile file(QDir(folder).filePath(QStringLiteral("timing.txt")));
        if (!folder.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(lines.join(u'\n').toUtf8() + '\n');
        }
    }
    if (qEnvironmentVariableIsSet("TESSIK_JOURNEY_TIMING")) {
        // The figures without the steps: what a run's logs add up.
        std::fprintf(stderr, "%s\n", qPrintable(lines.mid(0, lines.indexOf(QString())).join(QStringLiteral("\n  "))));
    }
    t_ledger = outerLedger_;
}

Journey::~Journey() {
    app_.reset();
    // An expectation that failed outside a step keeps the journey's pictures
    // too; TESSIK_JOURNEY_KEEP=1 keeps them for a journey that passed, to look at.
    if (kept_.isEmpty() && (::testing::Test::HasFailure() || qEnvironmentVariableIsSet("TESSIK_JOURNEY_KEEP"))) {
        std::fprintf(stderr, "journey screenshots and logs: %s\n", qPrintable(keepShots()));
    }
    desktop_.reset();
    closeLedger();
}

AppRun& Journey::start(const QMap<QString, QString>& environment) {
    app_.reset();
    ++starts_;
    app_ = std::make_unique<AppRun>(*desktop_, folders_,
                                    QDir(shots_.path()).filePath(QStringLiteral("app-%1.log").arg(starts_)), environment);
    return *app_;
}

namespace detail_journey {

// libfaketime's relative form: a sign, a number and an optional unit.
std::optional<qint64> offsetSeconds(const QString& offset) {
    static const QRegularExpression form(QStringLiteral("^([+-]\\d+)([smhdy]?)$"));
    const QRegularExpressionMatch m = form.match(offset.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    static const QMap<QString, qint64> unit{{QString(), 1},           {QStringLiteral("s"), 1},
                                            {QStringLiteral("m"), 60}, {QStringLiteral("h"), 3600},
                                            {QStringLiteral("d"), 86400}, {QStringLiteral("y"), 365 * 86400}};
    return m.captured(1).toLongLong() * unit.value(m.captured(2));
}

// libfaketime moves the times stat() gives too, so a process on a moved
// clock finds every folder of fonts changed since fontconfig's caches were
// written, reads all the fonts again and writes the machine's caches anew;
// the next process on the real clock (the window manager, the next start,
// any other program on the machine) then finds them stale and does the same,
// about a fifth of a processor second each. The moved processes keep caches
// of their own instead: the system's configuration as it is, with a cache
// folder of this test process's ahead of the system's (the first writable one
// takes what is written). Empty when there is no configuration file to wrap.
QString movedClockFontconfig() {
    static const QString file = [] {
        const QString system = qEnvironmentVariable("FONTCONFIG_FILE", QStringLiteral("/etc/fonts/fonts.conf"));
        static QTemporaryDir dir(inMemoryFolderTemplate());
        if (!QFileInfo(system).isFile() || !dir.isValid()) return QString();
        const QString path = dir.filePath(QStringLiteral("fonts.conf"));
        QFile out(path);
        const QByteArray text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                               "<fontconfig>\n  <cachedir>%1</cachedir>\n  <include ignore_missing=\"no\">%2</include>\n"
                                               "</fontconfig>\n")
                                    .arg(dir.filePath(QStringLiteral("cache")).toHtmlEscaped(),
                                         QFileInfo(system).absoluteFilePath().toHtmlEscaped())
                                    .toUtf8();
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) return QString();
        return path;
    }();
    return file;
}

}  // namespace detail_journey

QMap<QString, QString> clockMovedBy(const QString& offset) {
    QString library;
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu")}, QDir::Dirs)) {
        const QString candidate = QStringLiteral("/usr/lib/%1/faketime/libfaketimeMT.so.1").arg(arch);
        if (QFileInfo::exists(candidate)) library = candidate;
    }
    check(!library.isEmpty(), QStringLiteral("libfaketime is missing (scripts/install-deps.sh installs faketime)"));
    // A run whose own clock is already moved (to try the journeys at a
    // midnight) moves the application's from there, so that both still agree
    // on the day before the move.
    QString moved = offset;
    if (const auto outer = detail_journey::offsetSeconds(qEnvironmentVariable("FAKETIME"))) {
        const auto own = detail_journey::offsetSeconds(offset);
        check(own.has_value(), QStringLiteral("a clock offset such as \"-1h\" or \"+2d\", got ") + offset);
        moved = QStringLiteral("%1%2").arg(*outer + *own >= 0 ? QStringLiteral("+") : QString()).arg(*outer + *own);
    }
    // Timers run on the monotonic clock, which stays as it is.
    QMap<QString, QString> environment{{QStringLiteral("LD_PRELOAD"), library},
                                       {QStringLiteral("FAKETIME"), moved},
                                       {QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1")}};
    if (const QString fonts = detail_journey::movedClockFontconfig(); !fonts.isEmpty()) {
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), fonts);
    }
    // Under AddressSanitizer the allocator stamps each new region with the
    // monotonic time while it holds the region's lock. That call reaches
    // libfaketime before it has set itself up, and its set-up allocates
    // (dlsym's error text for a symbol this libc lacks): the process waits on
    // itself at start. Without release to the system there is no stamp; an
    // uninstrumented application ignores the variable.
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    if (!asan.isEmpty()) asan += QLatin1Char(':');
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("allocator_release_to_os_interval_ms=-1"));
    return environment;
}

QMap<QString, QString> clockAtNoonOf(const QDate& day) {
    const qint64 seconds = QDateTime::currentDateTime().secsTo(QDateTime(day, QTime(12, 0)));
    return clockMovedBy(QStringLiteral("%1%2s").arg(seconds >= 0 ? QStringLiteral("+") : QString()).arg(seconds));
}

AppRun& Journey::app() {
    check(app_ != nullptr, QStringLiteral("no start of the application yet"));
    return *app_;
}

void Journey::shoot(const QString& name) {
    desktop_->screenshot(QDir(shots_.path()).filePath(QStringLiteral("%1-%2.png").arg(steps_, 2, 10, QLatin1Char('0')).arg(name)));
}

void Journey::step(const QString& what, const std::function<void()>& body) {
    ++steps_;
    QElapsedTimer took;
    took.start();
    struct Record {
        detail_journey::Ledger* ledger;
        QElapsedTimer& took;
        QString what;
        int n;
        ~Record() {
            if (ledger) ledger->steps << QStringLiteral("%1 %2: %3").arg(n, 2, 10, QLatin1Char('0')).arg(what, detail_journey::seconds(took.nsecsElapsed() / 1000));
        }
    } record{ledger_.get(), took, what, steps_};
    current_ = what;
    QString name = what;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    try {
        body();
    } catch (const JourneyFailure& e) {
        shoot(name + QStringLiteral("-failed"));
        // A step of another journey nested in this one names itself: the
        // outer journey reports only its own step.
        const QString why = QString::fromUtf8(e.what());
        if (why.startsWith(QLatin1String("in step \""))) throw;
        throw JourneyFailure(QStringLiteral("in step \"%1\": %2").arg(what, why));
    } catch (...) {
        shoot(name + QStringLiteral("-failed"));
        throw;
    }
    shoot(name);
}

QString Journey::keepShots() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString test = info ? QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                    QString::fromUtf8(info->name()))
                        : QStringLiteral("journey");
    test.replace(QLatin1Char('/'), QLatin1Char('_'));
    QString target = QDir(helperPath(QStringLiteral("../test-logs/journeys"))).absoluteFilePath(test);
    for (int n = 2; QFileInfo::exists(target); ++n) target = QDir(helperPath(QStringLiteral("../test-logs/journeys"))).absoluteFilePath(test + QStringLiteral("-%1").arg(n));
    QDir().mkpath(target);
    if (desktop_) desktop_->writeHeldShots();
    for (const QFileInfo& f : QDir(shots_.path()).entryInfoList(QDir::Files)) QFile::copy(f.filePath(), QDir(target).filePath(f.fileName()));
    kept_ = target;
    return target;
}

void Journey::run(const std::function<void()>& steps) {
    try {
        steps();
        return;
    } catch (const std::exception& e) {
        const QString kept = keepShots();
        ADD_FAILURE() << "journey failed at step \"" << current_.toStdString() << "\": " << e.what()
                      << "\nscreenshots and logs: " << kept.toStdString()
                      << "\napplication log (end):\n" << (app_ ? app_->log().right(4000).toStdString() : std::string());
    }
}

// ---- Common roads ----------------------------------------------------------------

Item scrollSettingsTo(AppRun& app, Desktop& desktop, const QString& name) {
    return scrollWithin(app, desktop, QStringLiteral("settingsDialog"), name, 80, 40);
}

Item scrollWithin(WindowDriver& app, Desktop& desktop, const QString& paneName, const QString& name, int topMargin,
                  int bottomMargin) {
    const Item pane = app.waitFor(paneName);
    auto whole = [&](const Item& item) {
        return item.rect.height() >= 20 && item.rect.top() > pane.rect.top() + topMargin &&
               item.rect.bottom() < pane.rect.bottom() - bottomMargin;
    };
    // A pane still moving (a row above growing in, a turn of the wheel taken
    // late) puts the item elsewhere by the time of the click: read it at rest.
    if (const std::optional<Item> item = app.settledMap().shown(name); item && whole(*item)) return *item;
    const QPoint over = pane.windowGeometry.topLeft() + QPoint(pane.rect.center().x() + 60, pane.rect.center().y());
    desktop.xdo({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    for (int i = 0; i < 80; ++i) {
        // A loaded application takes the wheel turns late, and a map read too
        // soon led to more turns that carried the item past the top of the
        // pane, out of sight.
        const ItemMap m = app.settledMap();
        const std::optional<Item> item = m.shown(name);
        if (item && whole(*item)) {
            // A stalled application moved the pane on after two maps had
            // agreed, out of sight at times: then the scroll goes on from
            // where it is.
            try {
                return app.waitFor(name, whole, 5000);
            } catch (const JourneyFailure&) {
                continue;
            }
        }
        // Past the top (the pane had scrolled on, the item clipped from
        // sight): back up a turn at a time.
        const QList<Item> any = m.all(name);
        const bool above = !any.isEmpty() && any.front().rect.height() > 0 &&
                           any.front().rect.top() <= pane.rect.top() + topMargin;
        desktop.xdo({QStringLiteral("click"), QStringLiteral("--repeat"),
                                                above ? QStringLiteral("1") : QStringLiteral("3"),
                                                above ? QStringLiteral("4") : QStringLiteral("5")});
        // Read again once the application has taken the turns: a loaded
        // machine hands them over late, two maps before that agreed, and the
        // pane moved on under the click that followed (a swatch, a copy
        // button missed by a turn). At the pane's end the turns move nothing
        // and the wait ends at its deadline.
        const QString before = m.summary();
        Deadline taken(3000);
        while (!taken.passed() && app.map().summary() == before) {
        }
    }
    throw JourneyFailure(QStringLiteral("scrolled without finding ") + name);
}

Item clickOpening(WindowDriver& app, const Item& item, const QString& opens, int timeoutMs) {
    Item at = item;
    for (int attempt = 0; attempt < 3; ++attempt) {
        app.click(at);
        std::optional<Item> moved;
        try {
            // Read as soon as either shows: what opened, or the item elsewhere.
            const ItemMap m = app.waitUntil(
                [&](const ItemMap& now) {
                    if (now.shown(opens)) return true;
                    const std::optional<Item> there = now.shown(at.name);
                    moved = there && there->rect != at.rect ? there : std::nullopt;
                    return moved.has_value();
                },
                QStringLiteral("%1 to open").arg(opens), timeoutMs);
            if (m.shown(opens)) return app.waitFor(opens, {}, timeoutMs);
        } catch (const JourneyFailure& f) {
            throw JourneyFailure(QStringLiteral("clicked %1 at %2, %3 attempt(s): %4")
                                     .arg(item.name).arg(at.describe()).arg(attempt + 1).arg(QString::fromUtf8(f.what())));
        }
        // A click that hit opens what it opens wherever the item then went.
        try {
            return app.waitFor(opens, {}, 3000);
        } catch (const JourneyFailure&) {
        }
        at = app.waitFor(at.name, [](const Item& i) { return i.rect.height() >= 20; }, timeoutMs);
    }
    return app.waitFor(opens, {}, timeoutMs);
}

void openVaultCenterAt(AppRun& app, const QString& section) {
    app.click(QStringLiteral("activityVaultCenter"));
    app.waitFor(QStringLiteral("maintenancePanel"));
    app.click(QStringLiteral("maintenanceNav_") + section);
}

void closeVaultCenter(AppRun& app) {
    app.click(QStringLiteral("maintenanceClose"));
    app.waitGone(QStringLiteral("maintenancePanel"));
}

Item syncNowButton(AppRun& app, const char* locale) {
    const QString idle = QLatin1String(locale) == QLatin1String("zh") ? QStringLiteral("立即同步") : QStringLiteral("Sync Now");
    return app.waitFor(QStringLiteral("maintenanceSyncNow"), [&](const Item& i) { return i.enabled && i.text == idle; }, 30000);
}

Item scrollVaultCenterTo(AppRun& app, Desktop& desktop, const QString& name) {
    return scrollWithin(app, desktop, QStringLiteral("maintenanceContent"), name);
}

void typeInto(AppRun& app, const QString& field, const QString& text) {
    app.click(app.waitFor(field));
    app.waitFor(field, [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(text);
}

bool editorShows(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.contains(text)) return true;
    }
    return false;
}

void keepScreen(Journey& j, const QString& name, int settleMs) {
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    if (dir.isEmpty()) return;
    if (settleMs > 0) QThread::msleep(settleMs);
    j.desktop().screenshot(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void waitForSnackSince(AppRun& app, const QString& start, qint64 mark, int timeoutMs) {
    app.waitUntil([&](const ItemMap& m) {
        for (const PassingText& p : m.passing()) {
            if (p.number > mark && p.text.startsWith(start)) return true;
        }
        for (const Item& i : m.all(QStringLiteral("snackBar"))) {
            if (i.text.startsWith(start)) return true;
        }
        return false;
    }, QStringLiteral("a message starting ") + start, timeoutMs);
}

QString createVault(AppRun& app, const QString& name, const QString& password, const QString& hint) {
    app.click(QStringLiteral("getStartedButton"));
    return fillCreateDialog(app, name, password, hint);
}

QString fillCreateDialog(AppRun& app, const QString& name, const QString& password, const QString& hint) {
    app.click(QStringLiteral("nameFieldInput"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(name);
    app.waitFor(QStringLiteral("pathField"), [&name](const Item& i) { return i.text.endsWith(QLatin1Char('/') + name); });
    app.click(QStringLiteral("createButton"));

    app.click(QStringLiteral("passwordFieldInput"));
    app.type(password);
    app.click(QStringLiteral("confirmFieldInput"));
    app.type(password);
    if (!hint.isEmpty()) {
        app.click(QStringLiteral("hintFieldInput"));
        app.type(hint);
        app.waitFor(QStringLiteral("hintField"), [&hint](const Item& i) { return i.text == hint; });
    }
    app.click(QStringLiteral("confirmButton"));

    const Item key = app.waitFor(QStringLiteral("recoveryKeyText"), [](const Item& i) { return !i.text.isEmpty(); }, 60000);
    app.click(QStringLiteral("confirmRow"));
    app.click(app.waitFor(QStringLiteral("okButton"), [](const Item& i) { return i.enabled; }));
    app.waitGone(QStringLiteral("recoveryKeySetupDialog"));
    app.waitFor(QStringLiteral("newNoteButton"));
    return key.text;
}

void unlockAtLaunch(AppRun& app, const QString& password) {
    app.waitFor(QStringLiteral("passwordField"), [](const Item& i) { return i.focus; });
    app.type(password);
    app.key(QStringLiteral("Return"));
    app.waitFor(QStringLiteral("newNoteButton"), {}, 30000);
}

void lockOpenNote(AppRun& app, Desktop& desktop, const QString& password) {
    for (int attempt = 0;; ++attempt) {
        // The header's actions show while the pointer is over them: the date
        // first, then beside it the lock.
        const Item header = app.waitFor(QStringLiteral("noteHeader"));
        const QPoint at = header.windowGeometry.topLeft() + header.centre();
        desktop.xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        const Item date = app.waitFor(QStringLiteral("action_date"));
        const QPoint over = date.windowGeometry.topLeft() + date.centre();
        desktop.xdo({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
        app.click(app.waitFor(QStringLiteral("action_lockNote")));
        try {
            app.waitFor(QStringLiteral("masterPasswordDialog"), {}, 5000);
            break;
        } catch (const JourneyFailure&) {
            if (attempt == 2) throw;
        }
    }
    typeInto(app, QStringLiteral("passwordFieldInput"), password);
    typeInto(app, QStringLiteral("confirmFieldInput"), password);
    app.click(QStringLiteral("confirmButton"));
    app.waitGone(QStringLiteral("masterPasswordDialog"), 30000);
}

namespace {

bool caretInAnEmptyParagraph(const ItemMap& m) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.focus && b.kind == QLatin1String("paragraph") && QString(b.text).remove(QChar(0x200B)).isEmpty()) return true;
    }
    return false;
}

// Every tab of the strip, shown or scrolled out of it.
int tabsListed(const ItemMap& m) {
    int n = 0;
    while (!m.all(QStringLiteral("tab") + QString::number(n)).isEmpty()) ++n;
    return n;
}

}  // namespace

bool caretInTheNewNotesBody(const ItemMap& before, const ItemMap& now) {
    if (!caretInAnEmptyParagraph(now)) return false;
    if (!caretInAnEmptyParagraph(before)) return true;
    // The caret sat in an empty body already, the last new note's: a map
    // written before a busy application took the click shows just that, and
    // typing would go there. The new note opens in a tab of its own, added
    // and made active at once.
    const int tabs = tabsListed(before);
    if (tabs > 0 || tabsListed(now) > 0) return tabsListed(now) > tabs;
    // Without tabs it replaces the open note; its card is the only sign.
    const QList<Item> cards = now.shownWithPrefix(QStringLiteral("card_"));
    return std::any_of(cards.begin(), cards.end(), [&before](const Item& c) { return !before.shown(c.name); });
}

void waitForTheCaretInANewNotesBody(AppRun& app) {
    // An empty paragraph: a map written before a busy application took the
    // click still shows the caret in the last note's text, where typing would go.
    app.waitUntil(caretInAnEmptyParagraph, QStringLiteral("the caret in the new note's body"));
}

void waitForTheCaretInANewNotesBody(AppRun& app, const ItemMap& before) {
    app.waitUntil([&before](const ItemMap& m) { return caretInTheNewNotesBody(before, m); },
                  QStringLiteral("the caret in the new note's body"));
}

void newNoteWithTheCaretInItsBody(AppRun& app) {
    const ItemMap before = app.map();
    app.click(QStringLiteral("newNoteButton"));
    waitForTheCaretInANewNotesBody(app, before);
}

void waitForOneScreen(AppRun& app) {
    app.waitUntil(
        [](const ItemMap& m) {
            int shown = 0;
            for (const char* name : {"unlockScreenLoader", "screenLoader", "mainScreenLoader"}) {
                const std::optional<Item> screen = m.shown(QString::fromLatin1(name));
                if (screen && !screen->enabled) return false;  // fading out
                shown += screen ? 1 : 0;
            }
            return shown == 1;
        },
        QStringLiteral("one screen shown, the one it replaced faded out"));
}

int quit(AppRun& app) {
    app.waitFor(QStringLiteral("homePage"));
    // A vault opened from the switcher ends on its main screen fading in
    // over the splash: until then the field is listed but not shown, while
    // the note the start reopened may already hold the keyboard.
    waitForOneScreen(app);
    const QString search = QStringLiteral("explorerSearchField");
    // In the editor Ctrl+Q makes a quote: the key goes from the search field,
    // once the field holds the keyboard (an editor finishing its frame may
    // take it back after the click), and again when a loaded machine lost it.
    // A dialog that came after the wait for it ran out takes the next click
    // and the keyboard: it is what the retry was for.
    const QString confirm = QStringLiteral("quitConfirm");
    for (int attempt = 0;; ++attempt) {
        if (app.map().shown(confirm)) break;
        if (app.map().shown(search)) {
            app.click(search);
            const ItemMap focused = app.waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> field = m.shown(search);
                    return m.shown(confirm).has_value() || (field && field->focus);
                },
                QStringLiteral("the keyboard in ") + search);
            if (focused.shown(confirm)) break;
        }
        app.key(QStringLiteral("ctrl+q"));
        try {
            app.waitFor(confirm, {}, 30000);
            break;
        } catch (const JourneyFailure&) {
            if (attempt == 2) throw;
        }
    }
    app.click(app.waitFor(QStringLiteral("quitConfirm")));
    // The flush before the exit writes everything a run left, slower under load.
    return app.waitForExit(90000);
}

void fillVaultWith(const QString& helper, const QString& folder, const QString& password, const QStringList& args,
                   const QMap<QString, QString>& environment) {
    detail_journey::Spent spent(QStringLiteral("fixture helpers"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it) env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(programPath(helper), QStringList{folder} + args);
    check(p.waitForStarted(10000), QStringLiteral("the fixture helper did not start"));
    p.write((password + QLatin1Char('\n')).toUtf8());
    p.closeWriteChannel();
    check(p.waitForFinished(60000) && p.exitCode() == 0,
          QStringLiteral("the fixture helper failed: ") + QString::fromUtf8(p.readAllStandardError()));
}

double textContrast(const QImage& image, const QRect& rect) {
    const QRect r = rect.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) std::tie(ground, most) = std::pair(it.key(), it.value());
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        best = std::max(best, QVcontrastRatio(QColor(it.key()), QColor(ground)));
    }
    return best;
}

int inkPixels(const QImage& image, const QRect& rect) {
    const QRect r = rect.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) std::tie(ground, most) = std::pair(it.key(), it.value());
    }
    int ink = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (QVcontrastRatio(QColor(it.key()), QColor(ground)) >= 2) ink += it.value();
    }
    return ink;
}

std::optional<int> cardPictureInk(Journey& j, const ItemMap& m, const QString& noteId) {
    const std::optional<Item> card = m.shown(QStringLiteral("card_") + noteId);
    if (!card) return std::nullopt;
    const auto inCard = [&](const QString& name) -> std::optional<Item> {
        for (const Item& i : m.shownWithPrefix(name)) {
            if (i.name == name && card->rect.contains(i.rect.center())) return i;
        }
        return std::nullopt;
    };
    const std::optional<Item> image = inCard(QStringLiteral("cardImage"));
    const std::optional<Item> strip = inCard(QStringLiteral("cardStrip"));
    if (!image || !strip || strip->rect.top() - image->rect.top() < 40) return std::nullopt;
    QRect above = image->rect;
    above.setBottom(strip->rect.top() - 1);
    return inkPixels(j.desktop().grabWindow(image->window), above);
}

int waitForCardPictureInk(Journey& j, WindowDriver& app, const QString& noteId, const std::function<bool(int)>& enough,
                          const QString& what, int timeoutMs) {
    std::optional<int> last;
    app.waitUntil([&](const ItemMap& m) {
        const std::optional<int> now = cardPictureInk(j, m, noteId);
        const bool again = now && now == last;
        last = now;
        return again && enough(*now);
    }, what, timeoutMs);
    return *last;
}

QString noteIdOf(const VaultDump& vault, const QString& title) {
    for (const Json& n : vault.notes()) {
        if (json::toQ(n.value("title", std::string())) == title) return json::toQ(n.value("id", std::string()));
    }
    check(false, QStringLiteral("no note is titled ") + title);
    return {};
}

void switchToChinese(AppRun& app) {
    app.key(QStringLiteral("ctrl+comma"));
    app.click(QStringLiteral("settingsNav_appearance"));
    app.click(QStringLiteral("settingsLanguageBox"));
    app.click(QStringLiteral("settingsLanguageBox_zh"));
    app.waitFor(QStringLiteral("settingsTitle"), [](const Item& i) { return i.text == QStringLiteral("设置中心"); });
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
}

void setUpLocalAi(AppRun& app, Desktop& desktop, const QString& base, const std::function<void(const QString&)>& shot) {
    app.key(QStringLiteral("ctrl+comma"));
    app.click(QStringLiteral("settingsNav_aiSettings"));
    app.click(QStringLiteral("settingsAiEnabled"));
    app.waitFor(QStringLiteral("settingsAiEnabled"), [](const Item& i) { return i.checked == true; });
    app.click(QStringLiteral("settingsAiPresetBox"));
    app.click(QStringLiteral("settingsAiPresetBox_custom"));
    app.click(QStringLiteral("settingsAiBaseUrlInput"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(base);
    app.click(QStringLiteral("settingsAiApiKeyInput"));
    app.type(QStringLiteral("key-local"));
    app.click(QStringLiteral("settingsAiDetect"));
    app.click(QStringLiteral("settingsAiModelBox"));
    app.click(QStringLiteral("settingsAiModelBox_test-chat"));
    app.waitGone(QStringLiteral("settingsAiModelBox_test-chat"));
    if (shot) shot(QStringLiteral("provider"));
    app.click(clickOpening(app, scrollSettingsTo(app, desktop, QStringLiteral("settingsAiEmbeddingPicker")),
                           QStringLiteral("settingsAiEmbeddingModel_test-embed")));
    app.waitGone(QStringLiteral("settingsAiEmbeddingModel_test-embed"));
    if (shot) shot(QStringLiteral("embedding"));
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
}

void fillTagVault(const QString& folder, const QString& password, bool inferred) {
    fillVaultWith(QStringLiteral("tag_vault_fixture_helper"), folder, password,
                  inferred ? QStringList{QStringLiteral("--inferred")} : QStringList());
}

QStringList cutTextsIn(const ItemMap& map, const QString& name) {
    const std::optional<Item> container = map.shown(name);
    if (!container) return {};
    QStringList out;
    for (const Item& i : map.all(QStringLiteral("cutText"))) {
        if (i.window == container->window && container->rect.intersects(i.rect)) out << i.within + QLatin1String(": ") + i.text;
    }
    return out;
}

std::optional<Item> shownWithText(const ItemMap& map, const QString& name, const QString& text) {
    for (const Item& i : map.all(name)) {
        if (i.visible && i.text == text) return i;
    }
    return std::nullopt;
}

QString exportAndSave(AppRun& app, const std::function<bool(const QString&)>& proposed, const QString& saveLabel,
                      const QString& completed, int timeoutMs) {
    app.click(QStringLiteral("exportStart"));
    const Item field =
        app.waitFor(QStringLiteral("fileNameTextField"), [&](const Item& i) { return proposed(i.text); }, 60000);
    std::optional<Item> save;
    app.waitUntil([&](const ItemMap& m) { return (save = shownWithText(m, QStringLiteral("label"), saveLabel)).has_value(); },
                  QStringLiteral("the save dialog's Save button"));
    app.click(*save);
    app.waitFor(QStringLiteral("exportProgressTitle"), [&](const Item& i) { return i.text == completed; }, timeoutMs);
    return field.text;
}

QString exportAndSaveToDocuments(Journey& j, AppRun& app, const QString& name, const QString& saveLabel,
                                 const QString& completed, const std::function<void()>& picture, int timeoutMs) {
    const QString path = j.folders().home + QStringLiteral("/Documents/") + name;
    QFile::remove(path);
    exportAndSave(app, [&](const QString& text) { return text == name; }, saveLabel, completed, timeoutMs);
    app.waitFor(QStringLiteral("exportDone"), [](const Item& i) { return i.visible && i.enabled; });
    picture();
    // The saver's worker writes the file after the dialog reads completed.
    for (Deadline written(60000); !QFile::exists(path) && !written.passed();) QThread::msleep(100);
    check(QFile::exists(path), QStringLiteral("nothing saved at ") + path);
    return path;
}

Item waitForTitleRow(AppRun& app, const QString& title) {
    // Where it stays, in two maps running: the rows still move while the
    // window is placed or a bar comes over the list (the selection's
    // toolbar), and a click on a moving row lands on the one above.
    std::optional<Item> hit, before;
    app.waitUntil(
        [&](const ItemMap& m) {
            before = std::exchange(hit, shownWithText(m, QStringLiteral("tileTitle"), title));
            return hit && before && hit->rect == before->rect && hit->windowGeometry == before->windowGeometry;
        },
        QStringLiteral("the row of ") + title + QStringLiteral(" at rest"));
    return *hit;
}

Item waitForToolboxOpen(AppRun& app, int timeoutMs) {
    std::optional<Item> drawer;
    app.waitUntil(
        [&](const ItemMap& m) {
            const std::optional<Item> overlay = m.shown(QStringLiteral("toolboxOverlay"));
            drawer = m.shown(QStringLiteral("toolboxDrawer"));
            return overlay && drawer && drawer->rect.right() <= overlay->rect.right();
        },
        QStringLiteral("the toolbox slid in whole"), timeoutMs);
    return *drawer;
}

void chooseMenuRow(AppRun& app, const QString& label) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("rowLabel"), label)).has_value(); },
                  QStringLiteral("the menu row ") + label);
    app.click(*hit);
    app.waitUntil([&](const ItemMap& m) { return !shownWithText(m, QStringLiteral("rowLabel"), label); },
                  QStringLiteral("the menu closed after ") + label);
}

void newNoteWithBodyAndTitle(AppRun& app, const QString& title, const QString& body) {
    newNoteWithTheCaretInItsBody(app);
    app.type(body);
    app.click(app.waitFor(QStringLiteral("titleField")));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    for (const Item& b : app.map().shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == QLatin1String("paragraph")) {
            app.click(b);
            break;
        }
    }
    waitForTitleRow(app, title);
}

QString jqCompact(const QString& file, const QString& filter) {
    detail_journey::Spent spent(QStringLiteral("jq"));
    QProcess p;
    p.start(QStringLiteral("jq"), {QStringLiteral("-c"), filter, file});
    check(p.waitForFinished(10000) && p.exitCode() == 0, QStringLiteral("jq failed on ") + file);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString copyAgentApiToken(AppRun& app, Journey& j) {
    static const QRegularExpression token(QStringLiteral("^[0-9a-f]{64}$"));
    QString text;
    for (int attempt = 0; attempt < 3; ++attempt) {
        app.click(scrollSettingsTo(app, j.desktop(), QStringLiteral("settingsAgentApi_copy")));
        for (Deadline copied(5000); !copied.passed();) {
            text = QString::fromUtf8(
                       j.desktop().run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}).out)
                       .trimmed();
            if (token.match(text).hasMatch()) return text;
            QThread::msleep(100);
        }
    }
    check(false, QStringLiteral("the clipboard holds ") + text);
    return {};
}

QString revealAgentApiToken(AppRun& app, Journey& j) {
    static const QRegularExpression token(QStringLiteral("^[0-9a-f]{64}$"));
    QString shown;
    const auto tokenShown = [&](const ItemMap& m) {
        // Read whether or not the pane has moved the field out of sight since.
        for (const Item& i : m.all(QStringLiteral("settingsAgentApiTokenInput"))) {
            if (token.match(i.text).hasMatch()) shown = i.text;
        }
        return !shown.isEmpty();
    };
    for (int attempt = 0; attempt < 3 && shown.isEmpty(); ++attempt) {
        app.click(scrollSettingsTo(app, j.desktop(), QStringLiteral("settingsAgentApi_eye")));
        try {
            app.waitUntil(tokenShown, QStringLiteral("the token in its field"), 5000);
        } catch (const JourneyFailure&) {
            if (attempt == 2) throw;
        }
    }
    return shown;
}

quint16 freePort() {
    // Below the range the system hands out for port 0, so no other program
    // gets it meanwhile, and held by a lock file for this process's life, so
    // no journey running beside this one picks it too: a server of another
    // journey on the port answered this one's client with its own token.
    static std::vector<std::unique_ptr<QLockFile>> held;
    const QString folder = QDir::tempPath() + QStringLiteral("/tessik-journey-ports");
    QDir().mkpath(folder);
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const auto port = static_cast<quint16>(20000 + QRandomGenerator::global()->bounded(12000));
        auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/%1.lock").arg(port));
        lock->setStaleLockTime(0);
        if (!lock->tryLock()) continue;
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, port)) continue;
        held.push_back(std::move(lock));
        return port;
    }
    check(false, QStringLiteral("no free port to reserve"));
    return 0;
}

SessionBus::SessionBus(const UserFolders& folders) {
    QFile base(QStringLiteral("/usr/share/dbus-1/session.conf"));
    check(base.open(QIODevice::ReadOnly), QStringLiteral("no D-Bus session configuration"));
    QByteArray conf = base.readAll();
    conf.replace("<standard_session_servicedirs />", "");
    conf.replace("<standard_session_servicedirs/>", "");
    const QString confPath = folders.runtime + QStringLiteral("/session.conf");
    QFile out(confPath);
    check(out.open(QIODevice::WriteOnly) && out.write(conf) == conf.size(), QStringLiteral("cannot write the bus configuration"));
    out.close();
    address_ = QStringLiteral("unix:path=") + folders.runtime + QStringLiteral("/bus");
    bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + confPath,
                                                QStringLiteral("--address=") + address_});
    check(bus_.waitForStarted(5000), QStringLiteral("dbus-daemon did not start"));
    for (int i = 0; i < 200 && !QFile::exists(folders.runtime + QStringLiteral("/bus")); ++i) QThread::msleep(25);
}

SessionBus::~SessionBus() {
    bus_.terminate();
    if (!bus_.waitForFinished(3000)) bus_.kill(), bus_.waitForFinished(3000);
}

QStringList jsonTexts(const Json& array) {
    QStringList out;
    if (!array.is_array()) return out;
    for (const Json& t : array) {
        if (t.is_string()) out << QString::fromStdString(t.get<std::string>());
    }
    return out;
}

void xdo(Journey& j, const QStringList& args) {
    const ToolResult r = j.desktop().xdo(args);
    check(r.code == 0, QStringLiteral("xdotool %1: %2").arg(args.join(QLatin1Char(' ')), QString::fromUtf8(r.err)));
}

void pointerTo(Journey& j, const Item& in, QPoint at) {
    xdo(j, {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(in.window), QString::number(at.x()),
            QString::number(at.y())});
}

void turnOnDeveloperMode(AppRun& app, Desktop& desktop) {
    app.click(QStringLiteral("activityHelp"));
    app.click(QStringLiteral("frostedMenuRow4"));
    const Item version = app.waitFor(QStringLiteral("aboutVersion"));
    desktop.xdo({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("alt")});
    for (int i = 0; i < 5; ++i) app.click(version);
    desktop.xdo({QStringLiteral("keyup"), QStringLiteral("ctrl"), QStringLiteral("alt")});
    app.click(QStringLiteral("aboutClose"));
    app.waitGone(QStringLiteral("aboutDialog"));
}

void chooseMarkdownEditing(AppRun& app, Desktop& desktop) {
    app.click(QStringLiteral("activitySettings"));
    app.click(QStringLiteral("settingsNav_editor"));
    app.click(scrollSettingsTo(app, desktop, QStringLiteral("settingsEditorMarkdown")));
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
}

}  // namespace journeys
