#include "app/home_page/library/home_page_library.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/library/derived_note_loader.h"
#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/ai/embedding/embedding_store.h"
#include "core/ai/topic/ai_topic_service.h"
#include "core/derived/derived_service.h"
#include "core/derived/stored_note_entries.h"
#include "core/refs/ref_model.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_scan.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/file_service/file_service.h"
#include "services/knowledge_service/knowledge_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/notifications/reminder_store.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace tessik::detail_home_page_library_derived {

std::shared_ptr<EncryptedRepo> openRepo() {
    FileService& files = FileService::instance();
    return files.hasRepo() ? files.repo() : nullptr;
}

// Saves of the note store reach the derived index through this.
class DerivedUpdates : public DerivedIndexUpdates {
public:
    bool isInitialized() const override { return DerivedService::instance().isInitialized(); }
    void updateNoteDebounced(const QString& noteId) override { DerivedService::instance().updateNoteDebounced(noteId); }
};

DerivedUpdates& derivedUpdates() {
    static DerivedUpdates updates;
    return updates;
}

QCoro::Task<void> rebuildLogged() {
    try {
        auto rebuilding = DerivedService::instance().rebuildAll();
        co_await std::move(rebuilding);
    } catch (...) {
        qWarning().noquote() << "[Library] derived index not rebuilt:" << failureMessage(std::current_exception());
    }
}

// A note saved this long before the saved index was written may still be
// missing from it: the index is written from a copy taken before its write.
constexpr qint64 kSavedIndexLagMs = 10'000;

// The index is written a few seconds after a change and not at quit: the
// notes saved since it was written are indexed again, and only those.
QCoro::Task<void> refreshStaleLogged(std::weak_ptr<EncryptedRepo> weak, QString savedIndexPath) {
    try {
        const QDateTime savedAt = QFileInfo(savedIndexPath).lastModified();
        std::shared_ptr<EncryptedRepo> r = weak.lock();
        if (!r || !savedAt.isValid()) co_return;
        const qint64 since = savedAt.toMSecsSinceEpoch() - kSavedIndexLagMs;
        auto listing = r->list();
        const QList<IndexRecord> records = co_await std::move(listing);
        QStringList stale;
        for (const IndexRecord& rec : records) {
            if (!rec.trashed && rec.updated > since) stale << rec.id;
        }
        r.reset();
        auto refreshing = DerivedService::instance().refreshNotes(std::move(stale));
        co_await std::move(refreshing);
    } catch (...) {
        qWarning().noquote() << "[Library] derived index not refreshed:" << failureMessage(std::current_exception());
    }
}

QCoro::Task<void> embedAllLogged(QList<EmbedNote> notes) {
    try {
        auto embedding = EmbeddingService::instance().generateForAll(std::move(notes));
        co_await std::move(embedding);
    } catch (...) {
        qWarning().noquote() << "[Embeddings] batch failed:" << AiService::sanitizeError(failureMessage(std::current_exception()));
    }
}

}  // namespace tessik::detail_home_page_library_derived

namespace dhpld = tessik::detail_home_page_library_derived;

QCoro::Task<void> HomePageLibrary::initDerivedServices() {
    std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> root = context().vaultFolder();
    std::shared_ptr<EncryptedRepo> repo = dhpld::openRepo();
    if (!root || !repo || derivedRoot_ == *root) co_return;
    derivedRoot_ = *root;
    std::weak_ptr<EncryptedRepo> weak = repo;
    DerivedService::ReadPersisted read = [weak](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        std::shared_ptr<EncryptedRepo> r = weak.lock();
        if (!r) co_return std::nullopt;
        auto reading = r->blobs().readVaultBlob(key);
        std::optional<QByteArray> bytes = co_await std::move(reading);
        co_return bytes;
    };
    DerivedService::ListNoteIds list = [weak]() -> QCoro::Task<QStringList> {
        QStringList ids;
        std::shared_ptr<EncryptedRepo> r = weak.lock();
        if (!r) co_return ids;
        auto listing = r->list();
        const QList<IndexRecord> records = co_await std::move(listing);
        for (const IndexRecord& rec : records) {
            if (!rec.trashed) ids << rec.id;
        }
        co_return ids;
    };
    derived_note_loader::Sources sources;
    sources.repo = weak;
    // Only a copy already cached: a rebuild reading every note through the
    // cache would keep each decrypted document there.
    sources.cached = [](const QString& id) { return NoteService::instance().freshCachedPrimaryJson(id); };
    // The stored note declares no links; its wiki links become them here,
    // or no note would ever list a link.
    sources.resolve = [](const QString& key) { return NoteResolver::instance().resolveToId(key); };
    sources.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    DerivedService::NoteLoader load = [sources](QString id) { return derived_note_loader::load(sources, std::move(id)); };
    // A rebuild's workers read the plain stored documents; every other note
    // (a fresh copy in the note service, a note password, a legacy or
    // unreadable file) is left to the loader above.
    DerivedService::WorkerLoaderSource workerLoaders = [weak]() -> DerivedService::WorkerLoader {
        std::shared_ptr<EncryptedRepo> r = weak.lock();
        if (!r) return [](const QString&) { return WorkerNoteRead{}; };
        return [read = r->scan().primaryTextReaderForWorkers(), exists = r->scan().noteFileProbeForWorkers(),
                cached = NoteService::instance().freshCachedPrimaryJsonIds(),
                resolve = NoteResolver::instance().snapshot()](const QString& id) -> WorkerNoteRead {
            if (cached.contains(id)) return {std::nullopt, true};
            std::optional<QByteArray> text;
            try {
                text = read(id);
            } catch (...) {
            }
            // A listed note without any file (its index record synced before
            // the file) reads as nothing on the UI thread too: it is skipped
            // here rather than read there again, one note at a time.
            if (!text && !exists(id)) return {std::nullopt, false};
            if (!text) return {std::nullopt, true};
            return stored_note_entries::workerRead(id, std::move(*text), resolve, QDateTime::currentMSecsSinceEpoch());
        };
    };
    DerivedService::WritePersisted writeParts = [weak](QString key, DerivedService::PartSource parts) -> QCoro::Task<void> {
        std::shared_ptr<EncryptedRepo> r = weak.lock();
        if (!r) co_return;
        auto writing = r->blobs().writeVaultBlobStreamed(key, std::move(parts));
        co_await std::move(writing);
    };
    auto write = [weak](QString key, QByteArray bytes) -> QCoro::Task<void> {
        std::shared_ptr<EncryptedRepo> r = weak.lock();
        if (!r) co_return;
        auto writing = r->blobs().writeVaultBlob(key, std::move(bytes));
        co_await std::move(writing);
    };
    // The topic roles the model gave before, in the same sealed blobs.
    TopicCacheStore topicCache;
    topicCache.read = [weak](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        std::shared_ptr<EncryptedRepo> r = weak.lock();
        if (!r) co_return std::nullopt;
        auto reading = r->blobs().readVaultBlob(key);
        std::optional<QByteArray> bytes = co_await std::move(reading);
        co_return bytes;
    };
    topicCache.write = write;
    DerivedService& derived = DerivedService::instance();
    NoteService::instance().setDerivedIndex(&dhpld::derivedUpdates());
    RefService::Lookups refLookups;
    // The service outlives the page; a lookup after it answers nothing.
    refLookups.listedNote = [this, alive](const QString& noteId) -> std::shared_ptr<NoteEntry> {
        if (alive.expired()) return nullptr;
        for (const auto& n : context().listedNotes()) {
            if (n->id() == noteId) return n;
        }
        return nullptr;
    };
    refLookups.hasLoadedText = [this, alive](const QString& noteId) {
        if (alive.expired()) return false;
        for (const auto& n : context().listedNotes()) {
            if (n->id() == noteId) return !n->isMasked();
        }
        return false;
    };
    refLookups.primaryJson = [weak](QString id) -> QCoro::Task<std::optional<Json>> {
        std::shared_ptr<EncryptedRepo> r = weak.lock();
        if (!r) co_return std::nullopt;
        auto reading = r->readPrimaryJson(id);
        std::optional<Json> doc = co_await std::move(reading);
        co_return doc;
    };
    RefService::instance().init(std::move(refLookups));
    bool started = false;
    try {
        auto starting = derived.init(std::move(read), std::move(list), std::move(load), std::move(writeParts),
                                     std::move(workerLoaders));
        co_await std::move(starting);
        started = derived.isInitialized();
    } catch (...) {
        qWarning().noquote() << "[Library] derived index not started:" << failureMessage(std::current_exception());
    }
    if (alive.expired()) co_return;
    if (started) {
        disconnect(derivedEvents_);
        derivedEvents_ = connect(&derived, &DerivedService::updates, this, &HomePageLibrary::derivedIndexChanged);
        disconnect(tagEvents_);
        tagEvents_ = connect(&TagServiceV2::instance(), &TagServiceV2::updates, this, &HomePageLibrary::tagsUpdated);
    }
    context().requestRebuild();
    // A vault without a saved index, or whose index holds no link at all, gets
    // one now, in the background: the index is saved a few seconds after a
    // change and not at quit, so links typed last may be missing from it.
    // Otherwise the notes saved after it was written are indexed again. The
    // embeddings need not wait for either.
    if (started && derived.stats().value("backlink_targets", 0) == 0 && !context().listedNotes().isEmpty()) {
        tessik::detail_home_page_library_derived::rebuildLogged();
    } else if (started) {
        tessik::detail_home_page_library_derived::refreshStaleLogged(
            weak, repo->blobs().vaultBlobPath(DerivedService::persistKey()));
    }
    // Standalone reminders are sealed exactly when the vault is encrypted.
    ReminderStore& reminders = ReminderStore::instance();
    if (!reminders.loadedForVault() || reminders.folder() != QDir(*root).filePath(QStringLiteral("reminders"))) {
        try {
            auto binding = reminders.init(*root, FileService::instance().hasRepo());
            co_await std::move(binding);
        } catch (...) {
            qWarning().noquote() << "[Library] reminders not loaded:" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
    }
    // Not awaited.
    QCoro::connect(AiTopicService::instance().init(*root, std::move(topicCache)), this, [] {});
    auto embedding = initEmbeddingService(*root, weak);
    co_await std::move(embedding);
}

QCoro::Task<void> HomePageLibrary::initEmbeddingService(QString root, std::weak_ptr<EncryptedRepo> repo) {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<EncryptedRepo> r = repo.lock();
    if (!r) co_return;
    EmbeddingService& embeddings = EmbeddingService::instance();
    try {
        EmbeddingService::PrimaryReader read = [repo](QString id) -> QCoro::Task<std::optional<Json>> {
            std::shared_ptr<EncryptedRepo> current = repo.lock();
            if (!current) co_return std::nullopt;
            auto reading = current->readPrimaryJson(id);
            std::optional<Json> doc = co_await std::move(reading);
            co_return doc;
        };
        auto starting = embeddings.init(std::move(root), std::move(read), EmbeddingSeal::ofRepo(r));
        co_await std::move(starting);
    } catch (...) {
        qWarning().noquote() << "[Embeddings] not started:" << AiService::sanitizeError(failureMessage(std::current_exception()));
        co_return;
    }
    if (alive.expired() || !embeddings.isAvailable()) co_return;
    QList<EmbedNote> notes;
    for (const auto& n : context().listedNotes()) notes << EmbedNote::of(*n);
    tessik::detail_home_page_library_derived::embedAllLogged(std::move(notes));
}

void HomePageLibrary::derivedIndexChanged(const DerivedIndexEvent& event) {
    using T = DerivedIndexEventType;
    if (event.type != T::noteUpdated && event.type != T::noteRemoved && event.type != T::rebuildCompleted) return;
    KnowledgeService::instance().notifyChanged();
    peers_->forgetSearchHits();
    if (!context().isMounted()) return;
    if (event.type == T::rebuildCompleted) context().requestRebuild();
    if (event.type == T::noteUpdated && !event.noteId.isEmpty()) {
        for (const auto& n : context().listedNotes()) {
            if (library::noteIdOf(*n) == event.noteId) {
                Q_EMIT n->changed();
                break;
            }
        }
    }
}

void HomePageLibrary::tagsUpdated() {
    tagTimer_ = context().services().timers->startSingleShot(kTagRedrawDelay, [this] {
        tagTimer_.reset();
        if (!context().isMounted()) return;
        rebuildTagLists();
        context().requestRebuild();
    });
}

QCoro::Task<void> HomePageLibrary::closeDerivedIndex() {
    derivedRoot_.clear();
    disconnect(derivedEvents_);
    disconnect(tagEvents_);
    tagTimer_.reset();
    auto closing = DerivedService::instance().close();
    co_await std::move(closing);
}

QCoro::Task<void> HomePageLibrary::closeDerivedServices() {
    auto closing = closeDerivedIndex();
    co_await std::move(closing);
    // The next vault's vectors are never answered from this one's store.
    auto disposing = EmbeddingService::instance().dispose();
    co_await std::move(disposing);
    ReminderStore::instance().dispose();
}
