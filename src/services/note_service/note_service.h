#pragma once
// The note store: one object per process that reads and writes notes for the
// views. This part holds the older note text with a "---" front matter
// (still parsed when a note's text loads, and serialised to fingerprint a
// note for editor drafts), the migration of flat tag lists into
// assignments, the in-memory fingerprint of a note, saveNote (a note's
// listed fields into its index record) and the builder of the primary
// document; the debounced primary-document saves with their read cache and
// flush barrier (primary_json_saves.cpp), the editor's draft files
// (note_drafts_store.cpp) and the whole-note operations of outside callers
// (agent_note_ops.cpp).
#include "markdown/markdown_to_blocks.h"
#include "models/note_model.h"
#include "services/window_channel/window_channel.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QtCore/QFuture>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QPromise>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class EncryptedRepo;
class SaveManager;
struct IndexRecord;

// What the note store needs of the derived-index service: whether it runs
// for the open vault, and a debounced rebuild of one note's entries.
class DerivedIndexUpdates {
public:
    virtual ~DerivedIndexUpdates() = default;
    virtual bool isInitialized() const = 0;
    virtual void updateNoteDebounced(const QString& noteId) = 0;
};

// Optional inputs of a note created by an outside caller.
struct ApiCreateNoteOptions {
    QString content;
    QString kind = QStringLiteral("journal");
    bool pinned = false;
    std::optional<QString> dueDate;
    std::optional<QString> headerPreset;
    std::optional<QString> subtitle;
    std::optional<bool> dropCap;
    std::optional<QString> coverImageId;
    std::optional<QString> taskStatus;
    std::optional<QString> taskPriority;
    std::optional<QString> paperStyle;
    std::optional<Json> styleOverride;
    WikiLinkResolver resolveWikiLink;
    bool deferIndexSave = false;
};

class NoteService : public QObject {
    Q_OBJECT

public:
    static NoteService& instance();
    // Tests put a fresh store in place; null restores the process one.
    static void setInstanceForTests(NoteService* service);

    // `timers` drive the debounce, gap and retry timers; a ManualTimerSource
    // in tests (give it the same clock).
    explicit NoteService(std::shared_ptr<const Clock> clock = Clock::system(),
                         std::shared_ptr<TimerSource> timers = TimerSource::system(), QObject* parent = nullptr);
    ~NoteService() override;

    void setDerivedIndex(DerivedIndexUpdates* derived) { derived_ = derived; }

    // ---- Wiring ------------------------------------------------------------
    // Where the repository comes from (EncryptedRepo::to by default). A
    // provider that throws the "no_repository" state error makes this store
    // a sub-window's.
    using RepoProvider = std::function<std::shared_ptr<EncryptedRepo>()>;
    void setRepoProvider(RepoProvider provider);
    // Sub-window: its line to the main window, which reads and writes for it.
    void setMainWindowChannel(std::shared_ptr<WindowChannel> channel) { mainWindow_ = std::move(channel); }
    // Main window: the lines to every open sub-window (may throw).
    using SubWindowLister = std::function<QList<std::shared_ptr<WindowChannel>>()>;
    void setSubWindowLister(SubWindowLister lister) { subWindows_ = std::move(lister); }
    // Whether primary documents are written: the setting primaryJsonEnabled,
    // read through the reader the application installs at start. Without
    // one, or when it fails, they are.
    using EnabledReader = std::function<QCoro::Task<bool>()>;
    void setPrimaryJsonEnabledReader(EnabledReader reader) { enabledReader_ = std::move(reader); }
    // The repository this store works on; StateError "no_repository" in a
    // sub-window.
    std::shared_ptr<EncryptedRepo> mainWindowRepo() const;
    // Main window: answers a sub-window's "read_primary_json" and
    // "write_primary_json" with this store's repository.
    void servePrimaryJsonRequests(WindowChannel& fromSubWindow);
    // Sub-window: answers the main window's "flush_primary_json".
    void answerFlushRequests(WindowChannel& fromMainWindow);
    // The folder of editor drafts (<support folder>/drafts by default).
    void setDraftRootOverride(const QString& dir) { draftRootOverride_ = dir; }
    // The writer of draft files; process-wide by default.
    void setDraftSaveManager(std::shared_ptr<SaveManager> manager) { draftSave_ = std::move(manager); }

    // ---- Older note text -------------------------------------------------
    struct FrontMatter {
        std::optional<QString> meta;  // the lines between the markers, trimmed
        QString body;
    };
    // The front matter and the body. The body starts after the closing
    // marker's line and the one blank line serialize() puts after it, so
    // that parsing what serialize() wrote gives back the same body.
    static FrontMatter splitFrontMatter(const QString& text);
    // Never fails: unknown keys and unreadable values fall back to defaults.
    std::shared_ptr<NoteEntry> parseNote(const QString& file, const QString& text) const;
    // Values go on one line each: line breaks inside a value become blanks,
    // since a line break would end the value (or the front matter).
    static QString serialize(const NoteMeta& meta, const QString& body);

    // ---- Saving to the index ---------------------------------------------
    // A hash of the listed fields (and the body of notes whose file is not
    // ".md.enc"), compared only within one run.
    static quint64 computeFingerprint(const NoteEntry& entry);
    // Copies the entry's listed fields into its index record; stamps the
    // change time when the fingerprint moved. False for a masked entry.
    QCoro::Task<bool> saveNote(std::shared_ptr<NoteEntry> entry);
    // Forgets what was saved (a vault was opened).
    void clearAllDebounceMetadata();

    // ---- Primary document ------------------------------------------------
    // The whole "qvnote.primary" document from the editor's block document
    // and the entry's metadata; "updated_at" is `overrideUpdatedAt` or now.
    Json buildV2PrimaryJson(const Json& doc, const NoteEntry& entry, const QString& noteId,
                            std::optional<qint64> overrideUpdatedAt = std::nullopt) const;

    // ---- Primary-document saves (primary_json_saves.cpp) ------------------
    static constexpr qint64 kDebounceMs = 800;
    static constexpr qint64 kMinGapMs = 2000;
    static constexpr qint64 kCacheTtlMs = 5000;
    static constexpr qint64 kSubWindowFlushTimeoutMs = 2000;
    // A failed write is retried after this, doubling up to the maximum.
    static constexpr qint64 kFirstRetryMs = 2000;
    static constexpr qint64 kMaxRetryMs = 60000;

    // What the editor pane knew when it asked; kept with the pending save
    // and cleared by an explicit flush. No step of the write reads it.
    struct SaveContext {
        std::optional<QString> requestNoteId;
        std::optional<qint64> requestGeneration;
        std::function<QString()> readCurrentNoteId;
        std::function<qint64()> readCurrentGeneration;
    };
    // Bytes of a text that are the compact JSON of a document's members,
    // without its braces, exactly as encoding the document writes them.
    struct EncodedMembers {
        QByteArray text;
        qsizetype from = 0;
        qsizetype size = 0;
    };
    struct PrimaryJsonPending {
        QString noteId;
        std::shared_ptr<NoteEntry> entry;  // its meta is read when the document is built
        Json doc;                          // {"root", "blocks"}
        // Or, while doc is null, the editor's own document: it is copied by
        // the worker that writes it, not on every keystroke.
        std::shared_ptr<const Json> sharedDoc;
        std::optional<EncodedMembers> sharedDocText;  // sharedDoc's, when known
        SaveContext context;
        // The vault that was open when the edit was recorded: the write and
        // every retry go there or nowhere. Empty in a sub-window.
        std::weak_ptr<EncryptedRepo> vault{};
        bool hasVault = false;
        // Counts the saves handed in, across notes: a higher one is newer.
        quint64 serial = 0;
    };

    // Records the newest document of a note and (re)starts its timer (800 ms
    // unless the caller waits longer, as for large documents).
    void savePrimaryJsonDebounced(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId,
                                  SaveContext context = {}, qint64 debounceMs = kDebounceMs);
    // The same, keeping the caller's document (never written through) and,
    // when given, its text: the save writes those bytes instead of
    // encoding the document again.
    void savePrimaryJsonDebounced(std::shared_ptr<const Json> doc, std::optional<EncodedMembers> docText,
                                  std::shared_ptr<NoteEntry> entry, QString noteId, SaveContext context = {},
                                  qint64 debounceMs = kDebounceMs);
    // Records it without a timer (a running timer still writes it).
    void cachePrimaryJsonPending(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId,
                                 SaveContext context = {});
    bool hasPendingPrimaryJson(const QString& noteId) const;
    // Any note's; after a flush, a write that failed (its save is kept).
    bool hasAnyPendingPrimaryJson() const { return !pendingPrimaryJson_.isEmpty(); }
    // Whether a write of the note took its save and is still under way.
    bool isWritingPrimaryJson(const QString& noteId) const { return writingNow_.contains(noteId); }
    const PrimaryJsonPending* pendingPrimaryJson(const QString& noteId) const;
    // Writes the note's pending save now. A failed write keeps the pending
    // save (retried later) and is raised.
    QCoro::Task<void> flushPrimaryJson(QString noteId);
    // Writes every pending save and waits for the writes already running,
    // then for the open vault's index saves they left under way.
    QCoro::Task<void> flushAllPrimaryJson();
    // Notes being created, then every pending save, then (main window)
    // every sub-window, each given at most 2 s.
    QCoro::Task<void> flushAllPrimaryJsonBarrier();
    // Writes at once, keeping the note's change time; false when the
    // content was unchanged. Failures reach the caller.
    QCoro::Task<bool> writePrimaryJsonSilent(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId);
    void eagerCachePendingPrimaryJson(const QString& noteId);
    bool refreshPrimaryJsonCacheTtl(const QString& noteId);
    // The note's document, from the cache when read or written within 5 s;
    // nullopt on any failure.
    QCoro::Task<std::optional<Json>> tryReadPrimaryJson(QString noteId,
                                                        std::optional<QString> npPassword = std::nullopt);
    // The cached document while it is fresh; never reads nor fills the cache,
    // so a reader of every note leaves it as it was.
    std::optional<Json> freshCachedPrimaryJson(const QString& noteId) const;
    // The notes freshCachedPrimaryJson has a document for now.
    QSet<QString> freshCachedPrimaryJsonIds() const;
    bool primaryJsonExists(const QString& noteId);
    void clearPrimaryJsonCache(const QString& noteId);
    void clearAllPrimaryJsonCache();
    bool isPrimaryJsonCached(const QString& noteId) const { return primaryJsonCache_.contains(noteId); }
    // Forgets the note's last write time and content hash, and what a read
    // showed of its stored document.
    void cleanupDebounceState(const QString& noteId);
    // A read's digest of the stored document is made on a worker after the
    // read has returned. Tests: while held, none is started (a save of the
    // note waits for it); released, the held ones start.
    void holdReadDigestsForTests(bool hold);
    // Tests and benches: blocks until every digest started is made (none may be held).
    void waitForReadDigests() const;
    QCoro::Task<std::optional<QByteArray>> readAttachmentSmart(QString noteId, QString resourceId);
    // Whether the last write of the note failed and is waiting for a retry.
    bool hasFailedPrimaryJsonWrite(const QString& noteId) const { return retryDelayMs_.contains(noteId); }
    // The hash that decides whether a document is written: the block
    // document and every field the written document and index record get
    // from the metadata (the change time aside).
    static QString primaryJsonContentHash(const Json& doc, const NoteEntry& entry, const QString& noteId);
    static QString contentHashOf(const Json& doc, const NoteMeta& meta, const QString& noteId);

    // ---- Editor drafts (note_drafts_store.cpp) -----------------------------
    QCoro::Task<void> saveDraftPayloadJson(std::shared_ptr<NoteEntry> entry, QString draftJson, bool seal);
    QCoro::Task<std::optional<QString>> tryReadDraftPayloadJson(std::shared_ptr<NoteEntry> entry, bool open,
                                                                std::optional<QString> npPassword = std::nullopt);
    bool isDraftMatchingBase(const QString& draftJson, const NoteEntry& entry) const;
    QCoro::Task<void> deleteDraft(std::shared_ptr<NoteEntry> entry);
    // The draft copy of a note whose stored document another writer just
    // replaced: what it held is in the vault (or a conflict copy) now, and
    // its newer stamp would have a later opening write it back. Removed
    // once the copies already on their way have landed; one still being
    // sealed is dropped.
    QCoro::Task<void> discardDraftCopy(std::shared_ptr<NoteEntry> entry);
    static QString computeBaseMarkdownHash(const NoteEntry& entry);
    static QString draftKeyForNote(const NoteEntry& entry);
    QString draftFileForNote(const NoteEntry& entry) const;
    // The draft folder, created when missing.
    QString draftRootDir() const;

    // ---- Whole-note operations for outside callers (agent_note_ops.cpp) ---
    using ApiCreateOptions = ApiCreateNoteOptions;
    // {"id", "title", "tags", "kind", "createdMs"}
    QCoro::Task<Json> apiCreateNote(std::optional<QStringList> tagNames, std::optional<QString> title,
                                    ApiCreateOptions options = {});
    // {"results", "successCount"}; TypeError when a "title" or "tags" has the wrong type.
    QCoro::Task<Json> apiCreateNoteBatch(Json notes, WikiLinkResolver resolveWikiLink = {});
    QCoro::Task<void> apiAppendToNote(QString markdown, QString noteId, WikiLinkResolver resolveWikiLink = {});
    QCoro::Task<void> apiPrependToNote(QString markdown, QString noteId, WikiLinkResolver resolveWikiLink = {});
    QCoro::Task<void> apiReplaceContent(QString markdown, QString noteId, WikiLinkResolver resolveWikiLink = {});
    QCoro::Task<void> apiDeleteNote(QString noteId);
    QCoro::Task<QString> apiCreateDeckNote(Json deckData, QString title);
    QCoro::Task<QString> apiCreateCanvasNote(Json canvasData, QString title);
    QCoro::Task<bool> updateDeckData(Json deckData, QString noteId);
    // The deck screen's write: into the deck block it read (by its key in
    // "doc"."blocks"). `expected` is the deck data the writer last saw there;
    // when the stored one differs, the write still happens and the stored
    // deck comes back as `replaced`, so the caller can keep it.
    struct DeckBlockWrite {
        bool written = false;
        std::optional<Json> replaced;
        QString failure;  // bilingual, when not written
    };
    QCoro::Task<DeckBlockWrite> writeDeckBlock(Json deckData, QString noteId, QString blockKey,
                                               std::optional<Json> expected);
    QCoro::Task<std::optional<QString>> saveDeckAttachment(QByteArray bytes, QString fileName, QString noteId);
    QCoro::Task<QStringList> listDeckAttachments(QString noteId);

    // A change of a note's stored document by someone other than its editor
    // (an action, an outside client): begin writes what the editor has
    // pending and reads the document (none when the note has none); finish
    // writes the changed one, forgets the store's view of the note and
    // announces primaryJsonReplaced so an open editor reloads it.
    // An open editor's half of an outside edit: it writes what it shows of
    // the note (typing not yet handed to this store included) when asked.
    // The token removes it again.
    // Its reload shows the changed note; the outside edit completes only
    // after it, so nothing the user types next lands on the older document.
    using OpenEditorFlush = std::function<QCoro::Task<void>(QString noteId)>;
    using OpenEditorReload = std::function<QCoro::Task<void>(QString noteId)>;
    int addOpenEditor(OpenEditorFlush flush, OpenEditorReload reload = {});
    void removeOpenEditor(int token) {
        openEditors_.remove(token);
        openEditorReloads_.remove(token);
    }
    QCoro::Task<std::optional<Json>> beginOutsideEdit(QString noteId);
    QCoro::Task<void> finishOutsideEdit(QString noteId, Json document,
                                        std::function<void(IndexRecord&)> mutateRecord = {});
    // The same two halves for a writer that replaces the note's file itself
    // (a sync round): yield before it reads the file, adopt once it is replaced.
    QCoro::Task<void> yieldNoteToOutsideWriter(QString noteId) { return yieldNoteToOutsideEdit(std::move(noteId)); }
    // A change made here outside this store (a note moved to the trash or
    // back): announced as localEdit.
    void noteChangedHere(const QString& noteId) { Q_EMIT localEdit(noteId); }
    QCoro::Task<void> adoptOutsideWrite(QString noteId);

    // Default title of a note made at `when`: 2025-03-07 09:05.
    static QString defaultTitle(const QDateTime& when);

Q_SIGNALS:
    // The note's document was changed on disk by someone other than its
    // editor (an outside client); an open editor should reload it.
    void primaryJsonReplaced(const QString& noteId);
    // An edit of the note reached its document and record, stamped with this
    // change time; a list showing the note sorts and dates it by that time.
    void primaryJsonWritten(const QString& noteId, qint64 updatedMs);
    // A note was changed here (by its editor, an action or an outside
    // client), not by a sync round: the round pushes it soon.
    void localEdit(const QString& noteId);

private:
    qint64 nowMs() const { return clock_->nowMs(); }
    void notifyDerived(const QString& noteId);

    // Primary-document saves
    struct FlushOutcome {
        std::exception_ptr failure;
    };
    // The note's listed fields (title, aliases, tags, pinned, hidden, kind,
    // due date, deck) into its index record.
    static void copyListedFields(const NoteMeta& meta, IndexRecord& r);
    std::shared_ptr<EncryptedRepo> repo() const;
    // A new plain note and its document, read back so that a block can be added.
    QCoro::Task<std::pair<QString, Json>> createNoteForBlock(QString title);
    bool isChildWindow() const;
    void recordPending(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId, SaveContext context, qint64 debounceMs,
                       bool restartTimer, std::shared_ptr<const Json> sharedDoc = {},
                       std::optional<EncodedMembers> sharedDocText = std::nullopt);
    void armTimer(const QString& noteId, qint64 delayMs, bool tracked);
    // Runs flushNote as a tracked or untracked background operation.
    QFuture<FlushOutcome> startFlush(const QString& noteId, bool bypassMinGap, std::optional<bool> enabledOverride,
                                     bool tracked);
    QCoro::Task<void> flushAllPendingDocuments();
    QCoro::Task<FlushOutcome> flushNote(QString noteId, bool bypassMinGap, std::optional<bool> enabledOverride);
    // `vault` (when set) is the one the edit belongs to; a closed one fails
    // with code "vault_closed". `unwritten` (when set) receives the edit back
    // when the write fails, so that the caller can keep it without copying
    // it first. A `sharedDoc` stands for a null `doc`; it is copied off the
    // UI thread and, when the write fails before it is built, `unwritten`
    // stays null (the caller still holds it).
    QCoro::Task<bool> writePrimaryJsonNow(Json doc, std::shared_ptr<NoteEntry> entry, QString noteId, bool silent,
                                          std::optional<std::weak_ptr<EncryptedRepo>> vault = std::nullopt,
                                          Json* unwritten = nullptr, std::shared_ptr<const Json> sharedDoc = {},
                                          std::optional<EncodedMembers> sharedDocText = std::nullopt);
    // The open vault's repository, none in a sub-window.
    std::optional<std::weak_ptr<EncryptedRepo>> openVaultOrNone() const;
    QCoro::Task<bool> readPrimaryJsonEnabled();
    void cachePut(const QString& noteId, Json document);
    void cachePut(const QString& noteId, std::shared_ptr<const Json> document);
    void forgetStoredForm(const QString& noteId);
    bool storedFormForgottenSince(const QString& noteId, quint64 mark) const;
    // Starts the digest of `document`, a read's copy that no one changes.
    void digestReadDocument(const QString& noteId, quint64 mark, qint64 updatedAt, std::shared_ptr<const Json> document);
    // The note's read digest into storedForms_ once made, unless forgotten since its read.
    void adoptReadDigest(const QString& noteId);
    void storage(const QString& action, const QString& result, const QString& noteId,
                 const std::optional<QString>& caller = std::nullopt,
                 const std::optional<QString>& detail = std::nullopt) const;
    QFuture<void> flushSubWindow(std::shared_ptr<WindowChannel> channel);

    // Agent operations
    enum class ContentEdit { append, prepend, replace };
    QCoro::Task<void> editContent(ContentEdit edit, QString markdown, QString noteId,
                                  WikiLinkResolver resolveWikiLink);
    // Writes what the editor has pending for the note and forgets the
    // store's view of it, so an outside edit is neither overwritten by an
    // older pending save nor hidden by the read cache.
    QCoro::Task<void> yieldNoteToOutsideEdit(QString noteId);
    void forgetNoteAfterOutsideEdit(const QString& noteId);
    QCoro::Task<void> reloadOpenEditors(QString noteId);
    SaveManager& draftSaver();
    void deleteDraftFilesOfNote(const QString& noteId, const QString& notesDir);

    std::shared_ptr<const Clock> clock_;
    DerivedIndexUpdates* derived_ = nullptr;
    // Note file path -> fingerprint (decimal text) at its last saveNote.
    QHash<QString, QString> legacyFingerprints_;
    // Draft file -> how many times its copy was discarded.
    QHash<QString, quint64> draftDiscards_;

    std::shared_ptr<TimerSource> timers_;
    RepoProvider repoProvider_;
    std::shared_ptr<WindowChannel> mainWindow_;
    SubWindowLister subWindows_;
    EnabledReader enabledReader_;
    QString draftRootOverride_;
    std::shared_ptr<SaveManager> draftSave_;

    std::unordered_map<QString, std::unique_ptr<TimerSource::Handle>> saveTimers_;
    QHash<QString, PrimaryJsonPending> pendingPrimaryJson_;
    quint64 nextPendingSerial_ = 0;
    // Note id -> the newest save of it a flush has taken. A flush that waited
    // after taking its save writes nothing older than that, nor gives it back:
    // it would land over the newer document.
    QHash<QString, quint64> takenSerial_;
    QHash<QString, qint64> lastPrimaryJsonWrite_;
    QHash<QString, QString> lastPrimaryJsonHash_;
    // What a read from the vault showed of a note's stored document, for a
    // note this store has not written since: a save of the same content is
    // then skipped as one of its own last write would be.
    struct StoredForm {
        qint64 updatedAt = 0;
        QString hash;
    };
    QHash<QString, StoredForm> storedForms_;
    // A read's digest on its way, taken into storedForms_ by the next save of
    // the note, which waits for it: a read returns without waiting.
    struct ReadDigest {
        quint64 mark = 0;  // storedFormForgets_ when the read began
        qint64 updatedAt = 0;
        std::shared_ptr<QString> hash;  // written by the worker before `made` finishes
        QFuture<void> made;
    };
    QHash<QString, ReadDigest> readDigests_;
    bool holdReadDigests_ = false;
    std::vector<std::function<void()>> heldReadDigests_;
    // A count of forgets, and per note the count at its last one: a read
    // that a write or a forget overtook keeps nothing of what it read.
    quint64 storedFormForgets_ = 0;
    quint64 allStoredFormsForgotten_ = 0;
    QHash<QString, quint64> storedFormForgotten_;
    // Shared with a read's digest still on a worker; never changed in place.
    QHash<QString, std::shared_ptr<const Json>> primaryJsonCache_;
    QHash<QString, qint64> primaryJsonCacheTime_;
    QSet<QString> protectedCacheIds_;
    QMap<quint64, QFuture<FlushOutcome>> inflightWrites_;
    // The write of each note that has taken its save and not ended: a flush
    // of the note waits for it, so that what was handed in before is on disk.
    struct NoteWrite {
        quint64 serial = 0;
        QFuture<void> done;
    };
    QHash<QString, NoteWrite> writingNow_;
    quint64 nextWriteSerial_ = 0;
    quint64 nextFlush_ = 0;
    // Note id -> delay of its next retry after a failed write.
    QHash<QString, qint64> retryDelayMs_;
    // Note id -> the turn of its last write; the next write of the note waits for it.
    QHash<QString, std::shared_ptr<QPromise<void>>> noteWrites_;
    QHash<int, OpenEditorFlush> openEditors_;
    QHash<int, OpenEditorReload> openEditorReloads_;
    int nextEditorToken_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Puts deck data into the first deck block (in stored order) of a primary
// document and stamps "meta"."updated_at"; false when there is none.
bool patchDeckDataInPrimaryJson(Json& document, const Json& deckData, qint64 nowMs);
// The same into the deck block of that key; false when there is no such
// deck block.
bool patchDeckDataInPrimaryJson(Json& document, const Json& deckData, qint64 nowMs, const QString& blockKey);
// (extension, MIME type) of a deck image's file name.
QPair<QString, QString> deckImageExtAndMime(const QString& fileName, bool forceJpeg);
