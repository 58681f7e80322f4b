#pragma once
// Creates a note in two steps so that the user sees it at once: in memory
// (id, data key, index record, listed entry; nothing on disk), then on disk
// (the first primary document, sealed with the note key, and the record in
// the index). Persists in flight are tracked so that flush barriers can
// wait for them.
#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/index_record.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

class EncryptedRepo;

struct NoteCreationResult {
    std::shared_ptr<NoteEntry> entry;
    IndexRecord record;  // not yet in the index
    SecureBytes dek;
};

struct InitialDoc {
    Json blocks = Json::object();  // block id -> block
    Json root = Json::array();     // block ids in order
};

struct PersistOptions {
    // Leave the record for the repository's next index save (batches).
    bool deferIndexSave = false;
    // Text turned into blocks line by line (headings, lists, tasks, quotes).
    std::optional<QString> initialContent;
    // Blocks used as they are; wins over `initialContent`.
    std::optional<InitialDoc> initialDoc;
    // Merged into the document's "meta" last.
    Json metaOverrides = Json::object();
};

class NoteCreationService {
public:
    NoteCreationService();
    static NoteCreationService& instance();

    // The note in memory: a fresh id and data key wrapped under the vault's
    // master key by `repo` (the open repository when null). The key never
    // leaves the repository in any other form. Writes nothing.
    QCoro::Task<NoteCreationResult> createInMemory(QString kind, QStringList tags, QString title,
                                                   std::shared_ptr<EncryptedRepo> repo = nullptr);
    // Writes the note's first document and enters its record into the index
    // of the repository it was created for. A failure is posted on the
    // status signal and rethrown; nothing is rolled back.
    QCoro::Task<void> persistToStorage(NoteCreationResult result, PersistOptions options);
    QCoro::Task<void> persistToStorage(NoteCreationResult result);
    // Waits for every persist in flight at the call; then fails with the
    // first failure among them, if any.
    QCoro::Task<void> awaitInflightPersists();
    int inflightCount() const { return static_cast<int>(inflight_.size()); }

    // Before a note's first save: waits for its persist when one is running
    // (a save must not race the record into the index nor be overwritten by
    // the first document), and retries a persist that failed. Rethrows when
    // the note is still not on disk; nothing to do for other notes.
    QCoro::Task<void> ensurePersisted(QString noteId);
    // Notes whose persist failed and waits for a retry: the library keeps
    // listing them although the index does not know them.
    bool isUnpersisted(const QString& noteId) const { return failed_.contains(noteId); }
    QList<std::shared_ptr<NoteEntry>> unpersistedEntries() const;

    // The blocks of typed content, one per line ("\r\n" and "\r" count as
    // line ends), with fresh ids.
    static InitialDoc blocksFromContent(const QString& content);
    // The note's first document as stored (compact JSON, UTF-8), before
    // sealing: its content's blocks with fresh ids. Pure: runs on workers too.
    static QByteArray firstDocumentBytes(const IndexRecord& record, const PersistOptions& options);
    // What the first document takes from the record and the options, its
    // blocks left out.
    static primary_note::FirstDocument firstDocumentOf(const IndexRecord& record, const PersistOptions& options);

private:
    struct BatchJob;
    struct BatchQueue;
    // Awaited by a note of a batch: queues it and resumes once a worker has
    // built, sealed and (when the vault allows) written it.
    struct BatchTurn {
        NoteCreationService* service;
        std::shared_ptr<BatchJob> job;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h);
        void await_resume() const noexcept {}
    };
    static void dispatchBatch(const std::shared_ptr<BatchQueue>& queue);

    QCoro::Task<void> doPersist(const NoteCreationResult& result, const PersistOptions& options);

    struct Unpersisted {
        NoteCreationResult result;
        PersistOptions options;
    };

    quint64 nextPersist_ = 0;
    QMap<quint64, QFuture<std::exception_ptr>> inflight_;
    // Note id -> key in inflight_; hashed: a batch holds thousands at once.
    QHash<QString, quint64> inflightByNote_;
    QMap<QString, Unpersisted> failed_;
    std::shared_ptr<BatchQueue> batch_;
};
