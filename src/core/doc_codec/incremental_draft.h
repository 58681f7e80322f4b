#pragma once
// The live document turned into editor drafts many times a minute without
// serialising it whole: each node's block and its JSON bytes are kept while a
// fingerprint of the node stays the same, and the draft text is put together
// from the kept bytes.
#include "core/doc_codec/node_serializer.h"
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace doc_codec {

// A block's JSON tree, built from its record on first use: most assemblies
// (the undo snapshots) only want the bytes, and a big table's tree costs
// more to build and to free than its bytes cost to write.
class LazyBlock {
public:
    explicit LazyBlock(BlockRecord record) : record_(std::move(record)) {}
    const Json& json() const;

private:
    mutable std::once_flag built_;
    mutable std::optional<BlockRecord> record_;
    mutable Json json_;
};

// What the editor hands its owner on every emission: the draft text and the
// same draft as a JSON object. The object is built on first use; its block
// records are those the cache holds.
class DraftPayload {
public:
    DraftPayload() = default;
    // A payload over a draft text; nothing when it does not decode to an object.
    static std::optional<DraftPayload> fromJsonText(const QByteArray& json);

    const QByteArray& json() const { return json_; }
    const Json& map() const;
    // The same object, for holders that keep it past the payload.
    std::shared_ptr<const Json> sharedMap() const;
    // Where the text holds the members of the object's "doc" (without its
    // braces), byte for byte as encoding that object would write them:
    // {offset, size}. Nothing for a text not assembled here, or when an id
    // repeats (the text keeps both blocks, the object the last).
    std::optional<std::pair<qsizetype, qsizetype>> docMembersSpan() const;

private:
    friend class DraftBlockCache;
    QByteArray json_;
    qint64 updatedAt_ = 0;
    QStringList ids_;
    QList<std::shared_ptr<const LazyBlock>> blocks_;
    mutable std::shared_ptr<const Json> map_;
    bool assembled_ = false;
    mutable bool repeatedId_ = false;
};

// Hash of every attribution span over the text (0 for empty text).
quint64 attrTextSpansHash(const docedit::AttributedText& text);
// Hash of exactly the state a node's block is written from, bar a few values
// that only the periodic full assembly picks up (alignment, formulas of inline
// placeholders, cell images, embedded data).
quint64 nodeFingerprint(const docedit::NodePtr& node);
bool incrementalListEquals(const QStringList& a, const QStringList& b);

class DraftBlockCache {
public:
    struct Entry {
        std::shared_ptr<const LazyBlock> block;
        quint64 fingerprint = 0;
        QByteArray json;
        QByteArray idJson;
    };

    // The draft of the nodes (virtual header and footer are never written),
    // or nothing when it would equal the last one or there is no block. Nodes
    // added or removed force every node to be serialised anew; the same nodes
    // in another order serialise only those whose fingerprint changed.
    std::optional<DraftPayload> assemble(const QList<docedit::NodePtr>& nodes, bool force, qint64 updatedAtMs);
    // Forget everything: the next assembly writes a draft even unchanged.
    void reset();
    // The next assembly writes a draft even unchanged, yet serialises only
    // the nodes that changed.
    void forgetLastDraft() { lastDraftHash_ = 0; }
    // Like forgetLastDraft, and these nodes are serialised anew even when
    // their fingerprint matches (it leaves out some values).
    void forgetBlocks(const QStringList& ids);

    const QHash<QString, Entry>& entries() const { return entries_; }
    const QStringList& lastRootIds() const { return lastRootIds_; }
    quint64 lastDraftHash() const { return lastDraftHash_; }
    // Nodes serialised by the last assembly (the rest came from the cache).
    int serializedInLastAssembly() const { return serializedInLast_; }

private:
    QHash<QString, Entry> entries_;
    QStringList lastRootIds_;
    quint64 lastDraftHash_ = 0;
    int serializedInLast_ = 0;
};

}  // namespace doc_codec
