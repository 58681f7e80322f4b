#pragma once
// The note store: one object per process that reads and writes notes for the
// views. This part holds the older note text with a "---" front matter
// (still parsed when a note's text loads, and serialised to fingerprint a
// note for editor drafts), the migration of flat tag lists into
// assignments, the in-memory fingerprint of a note, saveNote (a note's
// listed fields into its index record) and the builder of the primary
// document. The debounced primary-document saves with their flush barrier
// build on the same object.
#include "models/note_model.h"
#include "utils/clock.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

// What the note store needs of the derived-index service: whether it runs
// for the open vault, and a debounced rebuild of one note's entries.
class DerivedIndexUpdates {
public:
    virtual ~DerivedIndexUpdates() = default;
    virtual bool isInitialized() const = 0;
    virtual void updateNoteDebounced(const QString& noteId) = 0;
};

class NoteService : public QObject {
    Q_OBJECT

public:
    static NoteService& instance();
    // Tests put a fresh store in place; null restores the process one.
    static void setInstanceForTests(NoteService* service);

    explicit NoteService(std::shared_ptr<const Clock> clock = Clock::system(), QObject* parent = nullptr);

    void setDerivedIndex(DerivedIndexUpdates* derived) { derived_ = derived; }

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
    // Flat tag names as imported assignments, ids resolved through the tag
    // store when it is loaded; repeated ids are skipped.
    NoteTags migrateFromV1Tags(const QStringList& names, qint64 createdMs) const;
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

private:
    qint64 nowMs() const { return clock_->nowMs(); }
    void notifyDerived(const QString& noteId);

    std::shared_ptr<const Clock> clock_;
    DerivedIndexUpdates* derived_ = nullptr;
    // Note file path -> fingerprint (decimal text) at its last saveNote.
    QHash<QString, QString> legacyFingerprints_;
};
