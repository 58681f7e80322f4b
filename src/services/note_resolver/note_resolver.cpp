#include "services/note_resolver/note_resolver.h"

#include "foundation/io/process_pools.h"
#include "utils/text_block.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Below this a second thread costs more than it saves.
constexpr qsizetype kSplitFrom = 2048;

const QEvent::Type kBuildEvent = QEvent::Type(QEvent::registerEventType());

// The key of `text`, side by side with the others in `block` when it is
// a string of its own: a vault's keys were an allocation each.
QString keyIn(TextBlock* block, const QString& text) {
    QString key = NoteResolver::keyOf(text);
    if (!block || key.isEmpty() || key.isSharedWith(text)) return key;
    return block->make(key.size(), [&key](char16_t* to) {
        std::copy_n(reinterpret_cast<const char16_t*>(key.constData()), key.size(), to);
    });
}

void indexKeys(FlatKeyTable<QString>& byTitle, FlatKeyTable<QString>& byAlias, const QString& title,
               const QStringList& aliases, const QString& noteId, TextBlock* block = nullptr) {
    const QString titleKey = keyIn(block, title);
    if (!titleKey.isEmpty()) byTitle.insert(titleKey, noteId);
    for (const QString& alias : aliases) {
        const QString k = keyIn(block, alias);
        if (!k.isEmpty() && k != titleKey) byAlias.insert(k, noteId);
    }
}

}  // namespace

// The tables of one list, built from copies of its texts: a worker never
// touches the entries themselves, which live on the UI thread.
struct NoteResolver::Build {
    struct Row {
        qsizetype at;  // in the resolver's entries_
        // Its file is made where the id is (a worker's): the entry's file
        // and id never change.
        std::shared_ptr<const NoteEntry> entry;
        QString entryId;
        QString title;
        QStringList aliases;
    };
    std::vector<Row> rows;
    IdOfPath idOf;

    FlatKeyTable<qsizetype> byId;
    std::shared_ptr<Keys> keys = std::make_shared<Keys>();
    std::exception_ptr failure;

    std::mutex mutex;
    std::condition_variable finished;
    bool taken = false;
    bool done = false;

    void run() {
        try {
            fill();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    void fill() {
        // Sized once: a vault of many notes would otherwise rehash each table
        // several times.
        byId.reserve(static_cast<qsizetype>(rows.size()));
        keys->byTitle.reserve(static_cast<qsizetype>(rows.size()));
        const bool split = static_cast<qsizetype>(rows.size()) >= kSplitFrom && std::thread::hardware_concurrency() >= 2;
        // Each id shared by the tables, and with the entry when they agree:
        // made apart, a vault's ids were held once more for as long as it
        // was open.
        std::vector<QString> ids(rows.size());
        const auto makeIds = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                const QString file = rows[i].entry->file();
                QString id = idOf ? idOf(file) : NoteEntry::idFromFile(file);
                ids[i] = id == rows[i].entryId ? rows[i].entryId : std::move(id);
            }
        };
        const size_t half = rows.size() / 2;
        runAlongside([&] { makeIds(0, half); }, [&] { makeIds(half, rows.size()); }, split);
        const auto fillIds = [&] {
            for (size_t i = 0; i < rows.size(); ++i) byId.insert(ids[i], rows[i].at);
        };
        const auto fillKeys = [&] {
            TextBlock block;
            for (size_t i = 0; i < rows.size(); ++i) {
                indexKeys(keys->byTitle, keys->byAlias, rows[i].title, rows[i].aliases, ids[i], &block);
            }
        };
        // The id table is filled beside the key tables, each by one thread and
        // in list order.
        runAlongside(fillKeys, fillIds, split);
    }
};

NoteResolver& NoteResolver::instance() {
    static NoteResolver resolver;
    return resolver;
}

NoteResolver::NoteResolver(QObject* parent) : QObject(parent) {}

NoteResolver::~NoteResolver() = default;

void NoteResolver::rebuild(const QList<std::shared_ptr<NoteEntry>>& entries, const IdOfPath& idOf) {
    // The old tables go at once: a locked vault's notes must not stay
    // readable here, even for one turn of the event loop. A build still
    // running on a worker ends unseen.
    byId_.clear();
    keys_ = std::make_shared<Keys>();
    build_.reset();
    pendingIdOf_.reset();
    entries_ = entries;
    if (!entries.isEmpty()) {
        pendingIdOf_ = idOf;
        // Low priority: what the list's change queued (its first frame) runs first.
        QCoreApplication::postEvent(this, new QEvent(kBuildEvent), Qt::LowEventPriority);
    }
    Q_EMIT changed();
}

bool NoteResolver::event(QEvent* e) {
    if (e->type() != kBuildEvent) return QObject::event(e);
    if (!pendingIdOf_) return true;
    const bool onWorker = entries_.size() >= kSplitFrom && std::thread::hardware_concurrency() >= 2;
    startBuild(onWorker);
    if (!onWorker) finishBuild();
    return true;
}

void NoteResolver::startBuild(bool onWorker) {
    auto build = std::make_shared<Build>();
    build->idOf = std::move(*pendingIdOf_);
    pendingIdOf_.reset();
    // Copies share the texts: a few counts per note on this thread.
    build->rows.reserve(static_cast<size_t>(entries_.size()));
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (const std::shared_ptr<NoteEntry>& e = entries_[i]) {
            build->rows.push_back({i, e, e->id(), e->title(), e->meta().aliases});
        }
    }
    build_ = build;
    if (!onWorker) return;
    static QThreadPool* const pool = newProcessPool(1);
    // Marked as a hand-over: the worker reads the rows this thread wrote
    // through the pool's own lock.
    pool->start(thread_hand_over::job([build] {
        {
            std::lock_guard lock(build->mutex);
            if (build->taken) return;
            build->taken = true;
        }
        build->run();
        {
            std::lock_guard lock(build->mutex);
            build->done = true;
        }
        build->finished.notify_all();
    }));
}

void NoteResolver::finishBuild() {
    if (pendingIdOf_) startBuild(false);
    const std::shared_ptr<Build> build = std::move(build_);
    build_.reset();
    if (!build) return;
    bool here = false;
    {
        std::unique_lock lock(build->mutex);
        if (!build->taken) {
            // Not begun on the worker: built here rather than waited for.
            build->taken = true;
            here = true;
        } else {
            build->finished.wait(lock, [&] { return build->done; });
        }
    }
    if (here) build->run();
    if (build->failure) std::rethrow_exception(build->failure);
    byId_ = std::move(build->byId);
    keys_ = std::move(build->keys);
}

void NoteResolver::updateNote(std::shared_ptr<NoteEntry> entry, const QString& noteId) {
    if (!entry) return;
    // Built first, or the list's build would later undo this note's keys.
    ensureBuilt();
    // A snapshot handed out keeps the keys as they were.
    if (keys_.use_count() > 1) keys_ = std::make_shared<Keys>(*keys_);
    const auto ofNote = [&](const QString&, const QString& id) { return id == noteId; };
    keys_->byTitle.removeIf(ofNote);
    keys_->byAlias.removeIf(ofNote);
    // A listed note takes its own place again: a title edited many times
    // would otherwise add a place (and keep an old entry) on every change.
    qsizetype at = 0;
    if (const qsizetype* listed = byId_.find(noteId)) {
        at = *listed;
        entries_[at] = std::move(entry);
    } else {
        entries_.push_back(std::move(entry));
        at = entries_.size() - 1;
        byId_.insert(noteId, at);
    }
    const std::shared_ptr<NoteEntry>& kept = entries_[at];
    indexKeys(keys_->byTitle, keys_->byAlias, kept->title(), kept->meta().aliases, noteId);
    Q_EMIT changed();
}

std::optional<QString> NoteResolver::Keys::resolve(const QString& text) const {
    const QString k = keyOf(text);
    if (k.isEmpty()) return std::nullopt;
    if (const QString* id = byTitle.find(k)) return *id;
    if (const QString* id = byAlias.find(k)) return *id;
    return std::nullopt;
}

std::optional<QString> NoteResolver::resolveToId(const QString& text) const {
    ensureBuilt();
    return keys_->resolve(text);
}

std::function<std::optional<QString>(const QString&)> NoteResolver::snapshot() const {
    ensureBuilt();
    // Shares the keys; the next change here copies them first.
    return [keys = std::shared_ptr<const Keys>(keys_)](const QString& text) { return keys->resolve(text); };
}

bool NoteResolver::handleTitleChange(const QString& noteId, const QString& oldTitle, const QString& newTitle) {
    if (oldTitle.trimmed() == newTitle.trimmed()) return false;
    std::shared_ptr<NoteEntry> e = entry(noteId);
    if (!e) return false;
    // The title first, so that the alias check compares against the new one
    // whether or not the caller has set it already.
    e->meta().title = newTitle;
    if (!oldTitle.trimmed().isEmpty()) e->meta().addAlias(oldTitle);
    updateNote(e, noteId);
    return true;
}
