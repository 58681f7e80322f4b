#pragma once
// The in-memory form of a note that the rest of the application passes
// around: its metadata (NoteMeta) and a listed note (NoteEntry) that views
// observe.
//
// A note's tags exist twice: as the legacy flat list and as the per-note
// assignments (NoteTags). The tag accessors keep the two in step; the
// assignments are the truth whenever a note has them.
#include "models/decoration.h"
#include "models/ink/page_ink_anchor.h"
#include "models/note_kind.h"
#include "models/note_style_override.h"
#include "models/note_tags.h"
#include "utils/boxed_optional.h"
#include "utils/compact_optional.h"
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <memory>
#include <optional>

struct IndexRecord;

class NoteMeta {
public:
    explicit NoteMeta(QString title = QString(), QStringList legacyTags = {});

    QString title;
    QStringList aliases;
    // The flags side by side: a library holds one of these for every note.
    bool pinned = false;
    bool hidden = false;
    bool hasNp = false;
    bool dropCapEnabled = false;
    bool isDeck = false;
    // Header of the older per-note encrypted text format. Notes of the
    // current format carry enc true and alg "aes-gcm"; their keys live in the
    // index record's wraps, and the rest of the header is unset (boxed, as
    // below: a library lists every note).
    bool enc = false;
    NoteKind kind = NoteKind::note;
    QString alg;
    BoxedOptional<QString> salt;
    BoxedOptional<QString> nonce;
    BoxedOptional<QString> mac;
    CompactOptional<qint64> createdMs;
    CompactOptional<qint64> updatedMs;
    // A library holds one of these for every note of the vault, so the
    // parts most notes never set are boxed: an unset one costs a pointer.
    BoxedOptional<QString> headerPresetId;
    BoxedOptional<QString> subtitle;
    BoxedOptional<QString> authorLine;
    BoxedOptional<QString> abstractText;
    BoxedOptional<QString> coverImageId;
    BoxedOptional<QString> customPresetId;
    BoxedOptional<QString> titleAlign;
    double pageZoom = 1.0;
    CompactOptional<qint64> dueDateMs;
    std::optional<int> reminderMinutesBefore;
    CompactOptional<qint64> remindAtMs;
    CompactOptional<qint64> remindFiredMs;
    BoxedOptional<QString> taskStatus;
    BoxedOptional<QString> taskPriority;
    BoxedOptional<Json> aiTopic;  // an object
    BoxedOptional<NoteStyleOverride> styleOverride;
    BoxedOptional<QList<Decoration>> decorations;
    BoxedOptional<QString> pageInkBlobId;
    BoxedOptional<PageInkAnchors> pageInkAnchors;
    BoxedOptional<NoteTags> tagsV2;

    // The tags to show: the legacy list for a note without assignments,
    // otherwise the names of its public static assignments in stored order
    // (the tag store's name when it knows the id, else the id).
    QStringList tags() const;
    // Replaces the legacy list and brings the assignments in step: tags new
    // to the list become user assignments, shown tags missing from it are
    // removed. Assignments the tag view never shows (private ones) are kept,
    // since a list read from tags() cannot mention them. `nowMs` stamps new
    // assignments.
    void setTags(const QStringList& tags, qint64 nowMs);
    void setTags(const QStringList& tags);
    // Both lists become those of `stored` (a note read back from its
    // document), so a later setTags compares against what is stored.
    void takeTagsOf(const NoteMeta& stored);
    // The legacy list as stored, for writers of the older formats.
    const QStringList& legacyTags() const { return legacyTags_; }
    // A copy whose legacy list is `tags`, as the constructor would set it
    // (the assignments are not touched).
    NoteMeta withLegacyTags(QStringList tags) const {
        NoteMeta copy = *this;
        copy.legacyTags_ = std::move(tags);
        return copy;
    }

    // Adds an alternative title unless it is blank or already the title or
    // an alias (letter case ignored).
    void addAlias(const QString& alias);

    std::optional<QDateTime> dueDate() const;
    void setDueDate(const std::optional<QDateTime>& when);
    std::optional<QDateTime> created() const;
    void setCreated(const QDateTime& when);

    // A task due within the next 24 hours (exactly 24 hours ahead counts).
    bool isDueSoon(qint64 nowMs) const;
    bool isDueSoon() const;
    // A task whose due time has passed.
    bool isOverdue(qint64 nowMs) const;
    bool isOverdue() const;

    // Every field equal (assignments compared field by field).
    bool sameAs(const NoteMeta& other) const;

private:
    // An entry made ahead takes a record's title and tags into its metadata.
    friend class NoteEntry;

    void syncV2FromLegacy(qint64 nowMs);

    QStringList legacyTags_;
};

class NoteEntry;

// Where a listed note says that its title, tags or pinned state changed. A
// vault lists every one of its notes, so the entries are plain values and
// share this one sender; a listener keeps the entries it shows and ignores
// the rest.
class NoteEntryEvents : public QObject {
    Q_OBJECT

public:
    static NoteEntryEvents& instance();

Q_SIGNALS:
    void changed(const NoteEntry* entry);

private:
    NoteEntryEvents() = default;
};

// One listed note: its file, metadata and body text. A change of the title,
// tags or pinned state is told through NoteEntryEvents; a body change marks
// the entry dirty without a notification.
class NoteEntry {
public:
    // Placeholder body of an entry listed from the index without reading
    // the note; such an entry is masked and never saved.
    static QString maskedText() { return QStringLiteral("(Encrypted)"); }

    NoteEntry(QString file, NoteMeta meta, QString text, std::optional<QDateTime> updated = std::nullopt,
              bool masked = false);
    NoteEntry(const NoteEntry&) = delete;
    NoteEntry& operator=(const NoteEntry&) = delete;

    // A masked entry built from an index record: the listed fields of the
    // record, enc true and alg "aes-gcm", file <vault>/notes/<id>.md.enc.
    static std::shared_ptr<NoteEntry> fromIndexRecord(const IndexRecord& record, const QString& vaultRoot);

    // The same in two steps: the file and the metadata, made on any thread,
    // then the entry, on the thread it is to belong to (where its object
    // lives); a large listing makes the first step beside the second.
    struct RecordFields {
        // The whole path, or with fileFromId the notes folder's part of it.
        QString file;
        NoteMeta meta;
        QString id;
        bool fileFromId = false;
    };
    static RecordFields fieldsFromIndexRecord(const IndexRecord& record, const QString& vaultRoot);
    static std::shared_ptr<NoteEntry> fromFields(RecordFields&& fields);

    // Empty entries made ahead on the calling thread (a vault's library
    // while its key derives), which the two above take on that thread before
    // they make one: the objects of a large listing are then made while the
    // thread would wait anyway. Up to `count` held; what is taken no longer
    // counts. `dropSpares` lets go of the ones left.
    static void makeSpares(std::size_t count);
    static std::size_t spareCount();
    static void dropSpares();

private:
    struct FromRecord {};
    struct FromFields {};

    // The notes folder of `vaultRoot` with its closing separator, shared by
    // the entries of a listing.
    static QString notesPrefix(const QString& vaultRoot);
    // A record's file, kept as the notes folder's part alone when the file
    // names the record's own id (fileFromId): the whole path is made from
    // the two when asked for.
    struct RecordFile {
        QString file;
        QString id;
        bool fileFromId = false;
    };
    static RecordFile fileForRecord(const IndexRecord& record, const QString& vaultRoot);
    static void fillFromRecord(NoteMeta& meta, const IndexRecord& record);

public:
    // fromIndexRecord's: the metadata made in its place from the record's title and tags.
    NoteEntry(FromRecord, QString file, QString id, const QString& title, const QStringList& tags);
    // fromFields': both moved in.
    NoteEntry(FromFields, QString file, NoteMeta&& meta, QString id = QString(), bool fileFromId = false);

    // The last path segment without the first of ".md.enc", ".enc", ".md"
    // that ends it (a.md.enc, a.enc and a.md give a; a.json stays a.json).
    static QString idFromFile(const QString& file);

    // Made on each call for an entry listed from the index, from its notes
    // folder and id (a path kept for every note was 16 MB at 100,000 notes).
    QString file() const;
    // file() == path, without making the path.
    bool isFile(QStringView path) const;
    // file() == other.file(), the same way.
    bool sameFile(const NoteEntry& other) const;
    // Whether the file is <notes folder>/<id>.md.enc: its name then says
    // nothing id() does not.
    bool fileNamedById() const { return fileFromId_; }
    // Made once with the entry: the link resolver keeps it for every note.
    QString id() const { return id_; }
    NoteMeta& meta() { return meta_; }
    const NoteMeta& meta() const { return meta_; }
    const QString& text() const { return text_; }
    bool isDirty() const { return dirty_; }
    // Metadata changed in place (fields without a setter of their own).
    void markDirty() { dirty_ = true; }
    void clearDirty() { dirty_ = false; }
    bool isMasked() const { return masked_; }
    // Hides the body again until the note is unlocked anew; the listed
    // fields stay.
    void mask();
    // The body was read: the entry is no longer masked (the body itself is
    // set through setBody).
    void unmask() { masked_ = false; }

    const QString& title() const { return meta_.title; }
    void setTitle(const QString& title);
    bool pinned() const { return meta_.pinned; }
    void setPinned(bool pinned);
    QStringList tags() const { return meta_.tags(); }
    // With assignments the list always goes through (and notifies), since
    // the view is rebuilt on every read; without, an unchanged list is a
    // no-op.
    void setTags(const QStringList& tags);
    // A new body marks the entry dirty and stamps the change time.
    void setBody(const QString& text, qint64 nowMs);
    void setBody(const QString& text);
    // The body as read from the vault: reading is no change, so the entry
    // stays clean and keeps its change time (the library sorts by it).
    void setLoadedBody(const QString& text) { text_ = text; }
    // The change time, the epoch when unset.
    QDateTime updated() const;
    // The same in milliseconds: sorting and filtering thousands of notes by
    // it must not turn each into a local time.
    qint64 updatedMs() const { return meta_.updatedMs.value_or(0); }
    void setUpdated(const QDateTime& when);

    // Tells the listeners of NoteEntryEvents, for a change made through
    // meta() (the setters above tell them themselves).
    void changed() const { Q_EMIT NoteEntryEvents::instance().changed(this); }

private:
    // The whole path, or with fileFromId_ the notes folder's part of it.
    QString file_;
    QString id_;
    NoteMeta meta_;
    QString text_;
    bool dirty_ = false;
    bool masked_ = false;
    bool fileFromId_ = false;
};
