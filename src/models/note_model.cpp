#include "models/note_model.h"

#include "models/tag_lookup.h"
#include "services/enc_store/index_record.h"
#include "utils/block_allocator.h"

#include <QtCore/QDir>
#include <QtCore/QSet>
#include <QtCore/QStringBuilder>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <new>
#include <vector>

namespace {

constexpr qint64 kDayMs = 86'400'000;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The entries a listing makes by the thousand come from blocks of many, each
// freed with the last of its entries: one allocation each cost the launch's
// library a malloc and a free per note in a heap the index had just broken
// up. A block is filled by one thread; its entries may be let go anywhere.
class EntryBlock {
public:
    static constexpr std::size_t kSlots = 64;
    static constexpr std::size_t kSlotBytes = (sizeof(NoteEntry) + 32 + alignof(std::max_align_t) - 1) /
                                              alignof(std::max_align_t) * alignof(std::max_align_t);

    static EntryBlock* make() { return new (::operator new(sizeof(EntryBlock) + kSlots * kSlotBytes)) EntryBlock; }

    bool full() const { return used_ == kSlots; }
    // One slot: the allocator asks only for what fits one.
    void* take(std::size_t /*bytes*/) {
        users_.fetch_add(1, std::memory_order_relaxed);
        return slotArea() + kSlotBytes * used_++;
    }
    void release() {
        if (users_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        this->~EntryBlock();
        ::operator delete(this);
    }

private:
    EntryBlock() = default;
    unsigned char* slotArea() { return reinterpret_cast<unsigned char*>(this) + sizeof(EntryBlock); }

    // The live entries, and one more while a thread is filling the block.
    std::atomic<std::size_t> users_{1};
    std::size_t used_ = 0;
};
static_assert(sizeof(EntryBlock) % alignof(std::max_align_t) == 0);

// The block the calling thread fills, given up when full or at the thread's end.
class BlockInFill {
public:
    ~BlockInFill() {
        if (block_) block_->release();
    }
    EntryBlock* withRoom() {
        if (block_ && block_->full()) {
            block_->release();
            block_ = nullptr;
        }
        if (!block_) block_ = EntryBlock::make();
        return block_;
    }

private:
    EntryBlock* block_ = nullptr;
};

BlockInFill& blockInFillHere() {
    thread_local BlockInFill filling;
    return filling;
}

// The calling thread's entries made ahead, taken from the back.
std::vector<std::shared_ptr<NoteEntry>>& sparesHere() {
    thread_local std::vector<std::shared_ptr<NoteEntry>> spares;
    return spares;
}

std::shared_ptr<NoteEntry> takeSpare() {
    std::vector<std::shared_ptr<NoteEntry>>& spares = sparesHere();
    if (spares.empty()) return nullptr;
    std::shared_ptr<NoteEntry> e = std::move(spares.back());
    spares.pop_back();
    return e;
}

// A control block larger than a slot (another library's layout) is
// allocated on its own.
template <class T>
using EntryBlockAllocator = BlockAllocator<T, EntryBlock, EntryBlock::kSlotBytes>;

}  // namespace

// ---- NoteMeta --------------------------------------------------------------

NoteMeta::NoteMeta(QString title, QStringList legacyTags)
    : title(std::move(title)), legacyTags_(std::move(legacyTags)) {}

QStringList NoteMeta::tags() const {
    if (!tagsV2) return legacyTags_;
    const TagLookup* lookup = TagLookup::current();
    QStringList out;
    for (const TagAssignment& a : tagsV2->publicStaticTags()) {
        std::optional<QString> name = lookup ? lookup->tagName(a.tagId) : std::nullopt;
        out << name.value_or(a.tagId);
    }
    return out;
}

void NoteMeta::setTags(const QStringList& tags, qint64 now) {
    if (legacyTags_ == tags) return;
    legacyTags_ = tags;
    if (!tagsV2) return;
    syncV2FromLegacy(now);
}

void NoteMeta::setTags(const QStringList& tags) { setTags(tags, nowMs()); }

void NoteMeta::takeTagsOf(const NoteMeta& stored) {
    tagsV2 = stored.tagsV2;
    if (!tagsV2) {
        legacyTags_ = stored.legacyTags_;
        return;
    }
    // What the tag view shows, as a list written from it would read.
    legacyTags_.clear();
    for (const TagAssignment& a : tagsV2->publicStaticTags()) legacyTags_ << a.tagId;
}

void NoteMeta::syncV2FromLegacy(qint64 now) {
    NoteTags& v2 = *tagsV2;
    const QStringList staticBefore = v2.staticTagIds();
    const QSet<QString> staticIds(staticBefore.begin(), staticBefore.end());
    // Only what the tag view showed can have been taken out of the list.
    QStringList shown;
    for (const TagAssignment& a : v2.publicStaticTags()) shown << a.tagId;

    TagLookup* lookup = TagLookup::current();
    QSet<QString> written;
    for (const QString& t : legacyTags_) {
        const QString id = lookup ? lookup->ensureTagSync(t) : t;
        written.insert(id);
        if (!staticIds.contains(id)) {
            v2.removeTag(id);
            v2.assignments << TagAssignment::userStatic(id, now);
        }
    }
    for (const QString& id : shown) {
        if (!written.contains(id)) v2.removeTag(id);
    }
}

void NoteMeta::addAlias(const QString& alias) {
    const QString a = alias.trimmed();
    if (a.isEmpty()) return;
    if (a.compare(title, Qt::CaseInsensitive) == 0) return;
    for (const QString& existing : aliases) {
        if (existing.compare(a, Qt::CaseInsensitive) == 0) return;
    }
    aliases << a;
}

std::optional<QDateTime> NoteMeta::dueDate() const {
    if (!dueDateMs) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*dueDateMs);
}

void NoteMeta::setDueDate(const std::optional<QDateTime>& when) {
    dueDateMs = when ? std::optional<qint64>(when->toMSecsSinceEpoch()) : std::nullopt;
}

std::optional<QDateTime> NoteMeta::created() const {
    if (!createdMs) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*createdMs);
}

void NoteMeta::setCreated(const QDateTime& when) { createdMs = when.toMSecsSinceEpoch(); }

bool NoteMeta::isDueSoon(qint64 now) const {
    if (kind != NoteKind::task || !dueDateMs) return false;
    const qint64 left = *dueDateMs - now;
    return left > 0 && left <= kDayMs;
}

bool NoteMeta::isDueSoon() const { return isDueSoon(nowMs()); }

bool NoteMeta::isOverdue(qint64 now) const { return kind == NoteKind::task && dueDateMs && *dueDateMs < now; }

bool NoteMeta::isOverdue() const { return isOverdue(nowMs()); }

bool NoteMeta::sameAs(const NoteMeta& o) const {
    const bool tagsSame = tagsV2.has_value() == o.tagsV2.has_value() && (!tagsV2 || tagsV2->sameAs(*o.tagsV2));
    return tagsSame && legacyTags_ == o.legacyTags_ && title == o.title && aliases == o.aliases &&
           pinned == o.pinned && kind == o.kind && hidden == o.hidden && enc == o.enc && alg == o.alg &&
           salt == o.salt && nonce == o.nonce && mac == o.mac && hasNp == o.hasNp && createdMs == o.createdMs &&
           updatedMs == o.updatedMs && headerPresetId == o.headerPresetId && subtitle == o.subtitle &&
           authorLine == o.authorLine && abstractText == o.abstractText && coverImageId == o.coverImageId &&
           customPresetId == o.customPresetId && dropCapEnabled == o.dropCapEnabled && titleAlign == o.titleAlign &&
           pageZoom == o.pageZoom && dueDateMs == o.dueDateMs && reminderMinutesBefore == o.reminderMinutesBefore &&
           remindAtMs == o.remindAtMs && remindFiredMs == o.remindFiredMs && taskStatus == o.taskStatus &&
           taskPriority == o.taskPriority && aiTopic == o.aiTopic && isDeck == o.isDeck &&
           styleOverride == o.styleOverride && decorations == o.decorations && pageInkBlobId == o.pageInkBlobId &&
           pageInkAnchors == o.pageInkAnchors;
}

// ---- NoteEntry -------------------------------------------------------------

NoteEntryEvents& NoteEntryEvents::instance() {
    // Left to the end of the process: entries may change after the
    // application object went.
    static NoteEntryEvents* events = new NoteEntryEvents;
    return *events;
}

NoteEntry::NoteEntry(QString file, NoteMeta meta, QString text, std::optional<QDateTime> updated, bool masked)
    : file_(std::move(file)), id_(idFromFile(file_)), meta_(std::move(meta)), text_(std::move(text)), masked_(masked) {
    if (updated) meta_.updatedMs = updated->toMSecsSinceEpoch();
}

NoteEntry::NoteEntry(FromRecord, QString file, QString id, const QString& title, const QStringList& tags)
    : file_(std::move(file)), id_(std::move(id)), meta_(title, tags), text_(maskedText()), masked_(true) {}

NoteEntry::NoteEntry(FromFields, QString file, NoteMeta&& meta, QString id, bool fileFromId)
    : file_(std::move(file)), id_(id.isNull() ? idFromFile(file_) : std::move(id)), meta_(std::move(meta)),
      text_(maskedText()), masked_(true), fileFromId_(fileFromId && !id_.isNull()) {}

namespace {

constexpr char16_t kRecordTail[] = u".md.enc";
constexpr qsizetype kRecordTailSize = std::size(kRecordTail) - 1;

}  // namespace

QString NoteEntry::file() const {
    if (!fileFromId_) return file_;
    const qsizetype prefix = file_.size();
    const qsizetype id = id_.size();
    QString out(prefix + id + kRecordTailSize, Qt::Uninitialized);
    char16_t* const to = reinterpret_cast<char16_t*>(out.data());
    std::copy_n(reinterpret_cast<const char16_t*>(file_.constData()), prefix, to);
    std::copy_n(reinterpret_cast<const char16_t*>(id_.constData()), id, to + prefix);
    std::copy_n(kRecordTail, kRecordTailSize, to + prefix + id);
    return out;
}

bool NoteEntry::isFile(QStringView path) const {
    if (!fileFromId_) return path == file_;
    const qsizetype prefix = file_.size();
    const qsizetype id = id_.size();
    return path.size() == prefix + id + kRecordTailSize && path.startsWith(file_) &&
           path.sliced(prefix, id) == id_ && path.sliced(prefix + id) == QStringView(kRecordTail, kRecordTailSize);
}

bool NoteEntry::sameFile(const NoteEntry& o) const {
    if (fileFromId_ && o.fileFromId_) return id_ == o.id_ && file_ == o.file_;
    return fileFromId_ ? isFile(o.file_) : o.isFile(file_);
}

QString NoteEntry::notesPrefix(const QString& vaultRoot) {
    // The folder's part is the same for every note of a listing; a QDir per
    // record cost about as much as the rest of the entry.
    thread_local QString lastRoot;
    thread_local QString prefix;
    if (prefix.isEmpty() || (!lastRoot.isSharedWith(vaultRoot) && lastRoot != vaultRoot)) {
        prefix = QDir(vaultRoot).filePath(QStringLiteral("notes/"));
        lastRoot = vaultRoot;
    }
    return prefix;
}

NoteEntry::RecordFile NoteEntry::fileForRecord(const IndexRecord& r, const QString& vaultRoot) {
    QString prefix = notesPrefix(vaultRoot);
    // A file names the record's id unless the id holds a separator: then
    // the id is the file's last part, as for any other file.
    if (!r.id.isNull() && !r.id.contains(u'/') && !r.id.contains(u'\\')) return RecordFile{std::move(prefix), r.id, true};
    QString file = prefix + r.id + QLatin1StringView(".md.enc");
    QString id = idFromFile(file);
    return RecordFile{std::move(file), std::move(id), false};
}

void NoteEntry::fillFromRecord(NoteMeta& m, const IndexRecord& r) {
    m.aliases = r.aliases;
    m.pinned = r.pinned;
    m.hidden = r.hidden;
    m.kind = migrateKind(r.kind);
    m.hasNp = r.isProtected();
    m.createdMs = r.created;
    m.updatedMs = r.updated;
    m.dueDateMs = r.dueDateMs;
    if (r.reminderMinutesBefore) m.reminderMinutesBefore = static_cast<int>(*r.reminderMinutesBefore);
    m.remindAtMs = r.remindAtMs;
    m.remindFiredMs = r.remindFiredMs;
    m.isDeck = r.isDeck;
    m.enc = true;
    m.alg = QStringLiteral("aes-gcm");
}

std::shared_ptr<NoteEntry> NoteEntry::fromIndexRecord(const IndexRecord& r, const QString& vaultRoot) {
    // Made for every note of a vault while its library waits: the metadata is
    // filled in place in the entry (a NoteMeta moved in and destroyed cost as
    // much as its fields) and the file is one allocation.
    std::shared_ptr<NoteEntry> e = takeSpare();
    RecordFile file = fileForRecord(r, vaultRoot);
    if (e) {
        e->file_ = std::move(file.file);
        e->id_ = std::move(file.id);
        e->meta_.title = r.title;
        e->meta_.legacyTags_ = r.tags;
    } else {
        e = std::allocate_shared<NoteEntry>(EntryBlockAllocator<NoteEntry>(blockInFillHere().withRoom()), FromRecord{},
                                            std::move(file.file), std::move(file.id), r.title, r.tags);
    }
    e->fileFromId_ = file.fileFromId;
    fillFromRecord(e->meta_, r);
    return e;
}

NoteEntry::RecordFields NoteEntry::fieldsFromIndexRecord(const IndexRecord& r, const QString& vaultRoot) {
    RecordFile file = fileForRecord(r, vaultRoot);
    RecordFields fields{std::move(file.file), NoteMeta(r.title, r.tags), std::move(file.id), file.fileFromId};
    fillFromRecord(fields.meta, r);
    return fields;
}

std::shared_ptr<NoteEntry> NoteEntry::fromFields(RecordFields&& fields) {
    if (std::shared_ptr<NoteEntry> e = takeSpare()) {
        e->file_ = std::move(fields.file);
        e->id_ = fields.id.isNull() ? idFromFile(e->file_) : std::move(fields.id);
        e->fileFromId_ = fields.fileFromId && !e->id_.isNull();
        e->meta_ = std::move(fields.meta);
        return e;
    }
    return std::allocate_shared<NoteEntry>(EntryBlockAllocator<NoteEntry>(blockInFillHere().withRoom()), FromFields{},
                                           std::move(fields.file), std::move(fields.meta), std::move(fields.id),
                                           fields.fileFromId);
}

void NoteEntry::makeSpares(std::size_t count) {
    std::vector<std::shared_ptr<NoteEntry>>& spares = sparesHere();
    if (spares.size() >= count) return;
    spares.reserve(count);
    // Made last to first, so that the listing, which takes from the back,
    // fills each block in order.
    const std::size_t from = spares.size();
    spares.resize(count);
    for (std::size_t i = count; i-- > from;) {
        spares[i] = std::allocate_shared<NoteEntry>(EntryBlockAllocator<NoteEntry>(blockInFillHere().withRoom()),
                                                    FromFields{}, QString(), NoteMeta());
    }
}

std::size_t NoteEntry::spareCount() { return sparesHere().size(); }

void NoteEntry::dropSpares() { std::vector<std::shared_ptr<NoteEntry>>().swap(sparesHere()); }

QString NoteEntry::idFromFile(const QString& file) {
    // Asked for every listed note at a launch: one walk back to the last
    // separator of either kind, and one copy.
    qsizetype start = file.size();
    while (start > 0 && file[start - 1] != u'/' && file[start - 1] != u'\\') --start;
    const QStringView name = QStringView(file).mid(start);
    for (const QStringView suffix : {QStringView(u".md.enc"), QStringView(u".enc"), QStringView(u".md")}) {
        if (name.endsWith(suffix)) return name.chopped(suffix.size()).toString();
    }
    return name.toString();
}

void NoteEntry::setTitle(const QString& title) {
    if (title == meta_.title) return;
    meta_.title = title;
    dirty_ = true;
    changed();
}

void NoteEntry::setPinned(bool pinned) {
    if (pinned == meta_.pinned) return;
    meta_.pinned = pinned;
    dirty_ = true;
    changed();
}

void NoteEntry::setTags(const QStringList& tags) {
    if (!meta_.tagsV2 && tags == meta_.legacyTags()) return;
    meta_.setTags(tags);
    dirty_ = true;
    changed();
}

void NoteEntry::setBody(const QString& text, qint64 now) {
    if (text == text_) return;
    text_ = text;
    dirty_ = true;
    meta_.updatedMs = now;
}

void NoteEntry::setBody(const QString& text) { setBody(text, nowMs()); }

QDateTime NoteEntry::updated() const { return QDateTime::fromMSecsSinceEpoch(meta_.updatedMs.value_or(0)); }

void NoteEntry::setUpdated(const QDateTime& when) { meta_.updatedMs = when.toMSecsSinceEpoch(); }

void NoteEntry::mask() {
    masked_ = true;
    text_ = maskedText();
    dirty_ = false;
}
