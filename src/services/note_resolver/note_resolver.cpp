#include "services/note_resolver/note_resolver.h"

#include "foundation/io/process_pools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

#include <thread>

namespace {

// Below this a second thread costs more than it saves.
constexpr qsizetype kSplitFrom = 2048;

const QEvent::Type kBuildEvent = QEvent::Type(QEvent::registerEventType());

}  // namespace

NoteResolver& NoteResolver::instance() {
    static NoteResolver resolver;
    return resolver;
}

NoteResolver::NoteResolver(QObject* parent) : QObject(parent) {}

void NoteResolver::indexKeys(const NoteEntry& entry, const QString& noteId) {
    const QString titleKey = keyOf(entry.title());
    if (!titleKey.isEmpty()) byTitle_.insert(titleKey, noteId);
    for (const QString& alias : entry.meta().aliases) {
        const QString k = keyOf(alias);
        if (!k.isEmpty() && k != titleKey) byAlias_.insert(k, noteId);
    }
}

void NoteResolver::rebuild(const QList<std::shared_ptr<NoteEntry>>& entries, const IdOfPath& idOf) {
    // The old tables go at once: a locked vault's notes must not stay
    // readable here, even for one turn of the event loop.
    byId_.clear();
    byTitle_.clear();
    byAlias_.clear();
    pending_.reset();
    if (!entries.isEmpty()) {
        pending_ = Pending{entries, idOf};
        // Low priority: what the list's change queued (its first frame) runs first.
        QCoreApplication::postEvent(this, new QEvent(kBuildEvent), Qt::LowEventPriority);
    }
    Q_EMIT changed();
}

bool NoteResolver::event(QEvent* e) {
    if (e->type() != kBuildEvent) return QObject::event(e);
    ensureBuilt();
    return true;
}

void NoteResolver::buildPending() {
    const Pending taken = std::move(*pending_);
    pending_.reset();
    const QList<std::shared_ptr<NoteEntry>>& entries = taken.entries;
    const IdOfPath& idOf = taken.idOf;
    // Sized once: a vault of many notes would otherwise rehash each table
    // several times.
    byId_.reserve(entries.size());
    byTitle_.reserve(entries.size());
    const auto idFor = [&idOf](const NoteEntry& e) { return idOf ? idOf(e.file()) : e.id(); };
    const auto fillIds = [&] {
        for (const std::shared_ptr<NoteEntry>& e : entries) {
            if (e) byId_.insert(idFor(*e), e);
        }
    };
    const auto fillKeys = [&] {
        for (const std::shared_ptr<NoteEntry>& e : entries) {
            if (e) indexKeys(*e, idFor(*e));
        }
    };
    // The id table is filled beside the key tables, each by one thread and
    // in list order.
    runAlongside(fillKeys, fillIds, entries.size() >= kSplitFrom && std::thread::hardware_concurrency() >= 2);
}

void NoteResolver::updateNote(std::shared_ptr<NoteEntry> entry, const QString& noteId) {
    if (!entry) return;
    // Built first, or the list's build would later undo this note's keys.
    ensureBuilt();
    byTitle_.removeIf([&](const QHash<QString, QString>::iterator it) { return it.value() == noteId; });
    byAlias_.removeIf([&](const QHash<QString, QString>::iterator it) { return it.value() == noteId; });
    byId_.insert(noteId, entry);
    indexKeys(*entry, noteId);
    Q_EMIT changed();
}

std::optional<QString> NoteResolver::resolveToId(const QString& text) const {
    ensureBuilt();
    const QString k = keyOf(text);
    if (k.isEmpty()) return std::nullopt;
    if (auto it = byTitle_.constFind(k); it != byTitle_.constEnd()) return it.value();
    if (auto it = byAlias_.constFind(k); it != byAlias_.constEnd()) return it.value();
    return std::nullopt;
}

std::function<std::optional<QString>(const QString&)> NoteResolver::snapshot() const {
    ensureBuilt();
    // Copies share the hashes; the next change here detaches from them.
    return [byTitle = byTitle_, byAlias = byAlias_](const QString& text) -> std::optional<QString> {
        const QString k = keyOf(text);
        if (k.isEmpty()) return std::nullopt;
        if (auto it = byTitle.constFind(k); it != byTitle.constEnd()) return it.value();
        if (auto it = byAlias.constFind(k); it != byAlias.constEnd()) return it.value();
        return std::nullopt;
    };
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
