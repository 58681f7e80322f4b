#pragma once
// Creates a note in two steps so that the user sees it at once: in memory
// (id, data key, index record, listed entry; nothing on disk), then on disk
// (the first primary document, sealed with the note key, and the record in
// the index). Persists in flight are tracked so that flush barriers can
// wait for them.
#include "models/note_model.h"
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/index_record.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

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

    // The blocks of typed content, one per line ("\r\n" and "\r" count as
    // line ends), with fresh ids.
    static InitialDoc blocksFromContent(const QString& content);

private:
    QCoro::Task<void> doPersist(const NoteCreationResult& result, const PersistOptions& options);

    quint64 nextPersist_ = 0;
    QMap<quint64, QFuture<std::exception_ptr>> inflight_;
};
