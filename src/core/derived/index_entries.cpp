#include "core/derived/index_entries.h"

#include "core/derived/json_read.h"
#include "utils/json_fast_write.h"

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
    if (headings && !headings->isEmpty()) appendNew(out, "headings", json::fromStringList(*headings));
    return out;
}

void SearchIndexEntry::appendJsonText(json_fast::Writer& out) const {
    writeBaseText(out, *this);
    writeField(out, ",\"title\":", title);
    out.literal(",\"plain_text\":");
    plainText.appendJsonText(out);
    if (headings && !headings->isEmpty()) {
        out.literal(",\"headings\":[");
        for (qsizetype i = 0; i < headings->size(); ++i) {
            if (i) out.put(',');
            out.text(headings->at(i));
        }
        out.put(']');
    }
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

