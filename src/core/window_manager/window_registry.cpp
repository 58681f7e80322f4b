#include "core/window_manager/window_registry.h"

#include "core/window_manager/window_store.h"
#include "platform/app_paths.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>

#include <limits>

WindowRegistry& WindowRegistry::instance() {
    static WindowRegistry registry;
    // The writes still queued when the application ends go through the
    // process's file writer, a static that may be gone by the time this one
    // is destroyed: they finish while the application object still lives.
    static const bool drained = [] {
        if (QCoreApplication::instance()) qAddPostRoutine([] { registry.pool_.waitForDone(); });
        return true;
    }();
    Q_UNUSED(drained);
    return registry;
}

WindowRegistry::WindowRegistry(QString supportDir) : supportDir_(std::move(supportDir)) {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(5000);
}

WindowRegistry::~WindowRegistry() { pool_.waitForDone(); }

QString WindowRegistry::filePath() {
    QMutexLocker lock(&fileMutex_);
    if (file_.isEmpty()) {
        const QString support = supportDir_.isEmpty() ? AppPaths::supportDir() : supportDir_;
        file_ = QDir(window_store::ensureFolder(support)).filePath(QLatin1String(kFileName));
    }
    window_store::ensureFile(file_, QByteArrayLiteral("{}"));
    return file_;
}

WindowRegistry::Entries WindowRegistry::parse(const QByteArray& text) {
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return {};
    Entries out;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        if (!it.value().is_number_integer()) return {};
        const qint64 v = it.value().get<qint64>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return {};
        out.append({json::toQ(it.key()), static_cast<int>(v)});
    }
    return out;
}

QByteArray WindowRegistry::serialize(const Entries& entries) {
    Json obj = Json::object();
    for (const auto& [id, window] : entries) obj[json::toStd(id)] = window;
    return json::dump(obj);
}

QCoro::Task<WindowRegistry::Entries> WindowRegistry::read() {
    try {
        auto job = [this] { return parse(window_store::read(filePath()).value_or(QByteArray())); };
        Entries entries = co_await coro::inBackground(&pool_, job);
        co_return entries;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[WindowRegistry] read failed:" << e.what();
        co_return Entries{};
    }
}

QCoro::Task<void> WindowRegistry::change(std::function<void(Entries&)> edit) {
    try {
        auto job = [this, edit = std::move(edit)] {
            window_store::changeLocked(filePath(), [&edit](const QByteArray& current) -> std::optional<QByteArray> {
                Entries entries = parse(current);
                edit(entries);
                QByteArray next = serialize(entries);
                // Every start and quit cleans the registry, which mostly
                // changes nothing: no write, and none of its syncs.
                if (next == current) return std::nullopt;
                return next;
            });
        };
        co_await coro::inBackground(&pool_, std::move(job));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[WindowRegistry] change failed:" << e.what();
    }
}

QCoro::Task<void> WindowRegistry::registerNote(QString noteId, int windowId) {
    auto edit = [noteId, windowId](Entries& entries) {
        for (auto& entry : entries) {
            if (entry.first == noteId) {
                entry.second = windowId;
                return;
            }
        }
        entries.append({noteId, windowId});
    };
    co_await change(std::move(edit));
}

QCoro::Task<void> WindowRegistry::unregisterNote(QString noteId) {
    auto edit = [noteId](Entries& entries) {
        entries.removeIf([&](const auto& e) { return e.first == noteId; });
    };
    co_await change(std::move(edit));
}

QCoro::Task<std::optional<int>> WindowRegistry::findNoteWindow(QString noteId) {
    const Entries entries = co_await read();
    for (const auto& [id, window] : entries) {
        if (id == noteId) co_return window;
    }
    co_return std::nullopt;
}

QCoro::Task<QStringList> WindowRegistry::getWindowNotes(int windowId) {
    const Entries entries = co_await read();
    QStringList out;
    for (const auto& [id, window] : entries) {
        if (window == windowId) out << id;
    }
    co_return out;
}

QCoro::Task<void> WindowRegistry::cleanupStaleEntries(QList<int> liveIds) {
    auto edit = [liveIds](Entries& entries) {
        entries.removeIf([&](const auto& e) { return e.second != 0 && !liveIds.contains(e.second); });
    };
    co_await change(std::move(edit));
}

QCoro::Task<void> WindowRegistry::cleanupWindow(int windowId) {
    auto edit = [windowId](Entries& entries) {
        entries.removeIf([&](const auto& e) { return e.second == windowId; });
    };
    co_await change(std::move(edit));
}
