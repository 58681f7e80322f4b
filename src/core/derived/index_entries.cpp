#include "core/derived/index_entries.h"

#include "core/derived/json_read.h"
#include "utils/json_fast_write.h"

#include <limits>

using namespace derived::jsonread;

namespace {

void writeBase(Json& out, const IndexEntry& e) {
    appendNew(out, "note_id", jstr(e.noteId));
    appendNew(out, "updated_at", e.updatedAt);
}

void writeBaseText(json_fast::Writer& out, const IndexEntry& e) {
    out.literal("{\"note_id\":");
    out.text(e.noteId);
    out.literal(",\"updated_at\":");
    out.integer(e.updatedAt);
}

// `key` is the member's name with its comma, quotes and colon.
template <size_t N>
void writeField(json_fast::Writer& out, const char (&key)[N], const QString& value) {
    out.literal(key);
    out.text(value);
}

}  // namespace

// ---------------------------------------------------------------- search

template <class List>
bool SearchHeadings::placeIn(const CompactText& text, const List& headings) {
    if (headings.isEmpty()) return false;
    QList<Run> runs;
    runs.reserve(headings.size());
    qsizetype from = 0;
    for (const auto& h : headings) {
        const std::optional<CompactText::ByteRun> run = text.find(h, from);
        if (!run || run->at + run->size > std::numeric_limits<quint32>::max()) return false;
        runs.append(Run{quint32(run->at), quint32(run->size)});
        from = run->at + run->size;
    }
    if (runs.size() == 1) {
        held_ = runs.first();
    } else {
        held_ = std::move(runs);
    }
    return true;
}

SearchHeadings::SearchHeadings(const CompactText& text, std::optional<QStringList> headings) {
    // An empty list read from a saved index stays one.
    if (headings && !placeIn(text, *headings)) held_ = std::move(*headings);
}

SearchHeadings::SearchHeadings(const CompactText& text, const QList<QStringView>& headings) {
    if (headings.isEmpty() || placeIn(text, headings)) return;
    QStringList owned;
    owned.reserve(headings.size());
    for (QStringView h : headings) owned << h.toString();
    held_ = std::move(owned);
}

std::optional<QStringList> SearchHeadings::list(const CompactText& text) const {
    if (const auto* run = std::get_if<Run>(&held_)) return QStringList{textOf(text, *run)};
    if (const auto* runs = std::get_if<QList<Run>>(&held_)) {
        QStringList out;
        out.reserve(runs->size());
        for (const Run& r : *runs) out << textOf(text, r);
        return out;
    }
    if (const auto* owned = std::get_if<QStringList>(&held_)) return *owned;
    return std::nullopt;
}

void SearchHeadings::appendJsonText(json_fast::Writer& out, const CompactText& text) const {
    if (std::holds_alternative<std::monostate>(held_)) return;
    const auto* owned = std::get_if<QStringList>(&held_);
    if (owned && owned->isEmpty()) return;
    out.literal(",\"headings\":[");
    if (owned) {
        for (qsizetype i = 0; i < owned->size(); ++i) {
            if (i) out.put(',');
            out.text(owned->at(i));
        }
    } else if (const auto* run = std::get_if<Run>(&held_)) {
        text.appendJsonText(out, {run->at, run->size});
    } else {
        const QList<Run>& runs = std::get<QList<Run>>(held_);
        for (qsizetype i = 0; i < runs.size(); ++i) {
            if (i) out.put(',');
            text.appendJsonText(out, {runs[i].at, runs[i].size});
        }
    }
    out.put(']');
}

bool SearchHeadings::sameAs(const CompactText& text, const SearchHeadings& other, const CompactText& otherText) const {
    // The same places in equal texts are the same headings.
    if (!std::holds_alternative<QStringList>(held_) && held_ == other.held_ && text == otherText) return true;
    return list(text) == other.list(otherText);
}

void SearchIndexEntry::prepareFold() { prepareFold(plainText.toString()); }

void SearchIndexEntry::prepareFold(QStringView plain) {
    // Only the pairs are kept: the lower-cased texts go into buffers of the
    // thread, which a rebuild's worker uses again for each of its notes.
    thread_local QString lowerTitle;
    thread_local QString lowerText;
    derived::lowerForSearchInto(title, lowerTitle);
    derived::lowerForSearchInto(plain, lowerText);
    pairs = derived::PairSketch({QStringView(lowerTitle), QStringView(lowerText)});
    signature = derived::PairSignature({QStringView(lowerTitle), QStringView(lowerText)});
    // A long note's text is not held by the thread after it.
    for (QString* held : {&lowerTitle, &lowerText}) {
        if (held->capacity() > 64 * 1024) *held = QString();
    }
}

Json SearchIndexEntry::toJson() const {
    Json out = Json::object();
    writeBase(out, *this);
    appendNew(out, "title", jstr(title));
    appendNew(out, "plain_text", jstr(plainText.toString()));
    if (const std::optional<QStringList> list = headingList(); list && !list->isEmpty()) {
        appendNew(out, "headings", json::fromStringList(*list));
    }
    return out;
}

void SearchIndexEntry::appendJsonText(json_fast::Writer& out) const {
    writeBaseText(out, *this);
    writeField(out, ",\"title\":", title);
    out.literal(",\"plain_text\":");
    plainText.appendJsonText(out);
    headings.appendJsonText(out, plainText);
    out.put('}');
}


// ---------------------------------------------------------------- tag

Json TagIndexEntry::toJson() const {
    Json out = Json::object();
    writeBase(out, *this);
    appendNew(out, "tag_id", jstr(tagId));
    appendNew(out, "is_static", isStatic);
    if (confidence) appendNew(out, "confidence", *confidence);
    return out;
}

void TagIndexEntry::appendJsonText(json_fast::Writer& out) const {
    writeBaseText(out, *this);
    writeField(out, ",\"tag_id\":", tagId);
    if (isStatic) {
        out.literal(",\"is_static\":true");
    } else {
        out.literal(",\"is_static\":false");
    }
    if (confidence) {
        out.literal(",\"confidence\":");
        out.json(Json(*confidence));
    }
    out.put('}');
}


// ---------------------------------------------------------------- resource

Json ResourceIndexEntry::toJson() const {
    Json out = Json::object();
    writeBase(out, *this);
    appendNew(out, "resource_id", jstr(resourceId));
    appendNew(out, "resource_type", jstr(resourceType));
    if (blockId) appendNew(out, "block_id", jstr(*blockId));
    return out;
}

void ResourceIndexEntry::appendJsonText(json_fast::Writer& out) const {
    writeBaseText(out, *this);
    writeField(out, ",\"resource_id\":", resourceId);
    writeField(out, ",\"resource_type\":", resourceType);
    if (blockId) writeField(out, ",\"block_id\":", *blockId);
    out.put('}');
}


// ---------------------------------------------------------------- backlink

Json BacklinkIndexEntry::toJson() const {
    Json out = Json::object();
    writeBase(out, *this);
    appendNew(out, "target_note_id", jstr(targetNoteId));
    if (targetBlockId) appendNew(out, "target_block_id", jstr(*targetBlockId));
    appendNew(out, "ref_id", jstr(refId));
    if (context) appendNew(out, "context", jstr(*context));
    return out;
}

void BacklinkIndexEntry::appendJsonText(json_fast::Writer& out) const {
    writeBaseText(out, *this);
    writeField(out, ",\"target_note_id\":", targetNoteId);
    if (targetBlockId) writeField(out, ",\"target_block_id\":", *targetBlockId);
    writeField(out, ",\"ref_id\":", refId);
    if (context) writeField(out, ",\"context\":", *context);
    out.put('}');
}

