#include "core/doc_codec/incremental_draft.h"

#include "core/blocks/block_side_data.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/draft_text.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_codec/node_serializer.h"
#include "core/table/qv_table_node.h"

#include <QtCore/QSet>

namespace doc_codec {

namespace detail_incremental_draft {

using docedit::AttributedText;
using docedit::DocumentNode;

struct Hasher {
    quint64 h = 0x84222325CBF29CE4ULL;
    void add(quint64 v) { h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2); }
    void add(const QString& s) { add(quint64(qHash(s))); }
    void add(const QByteArray& s) { add(quint64(qHash(s))); }
    void add(bool b) { add(quint64(b ? 1 : 2)); }
    void add(int v) { add(quint64(qint64(v))); }
    void add(qint64 v) { add(quint64(v)); }
    void add(double v) { add(quint64(qHash(v))); }
    void add(const std::optional<qint64>& v) { add(v ? quint64(*v) * 2 + 1 : quint64(0)); }
};

quint64 hashJson(const Json& value) { return quint64(qHash(json::dump(value))); }

// By kind and value, without building texts.
quint64 hashAttribution(const docedit::Attribution& a) {
    Hasher h;
    h.add(a.id());
    if (auto* v = dynamic_cast<const docedit::ValueAttribution*>(&a)) {
        h.add(v->value());
    } else if (auto* l = dynamic_cast<const docedit::LinkAttribution*>(&a)) {
        h.add(l->url());
    } else if (auto* f = dynamic_cast<const docedit::QvFontSizeAttribution*>(&a)) {
        h.add(f->scale());
    }
    return h.h;
}

// A metadata value by what it holds; absent values hash as 0.
quint64 hashMeta(const docedit::Metadata& meta, const QString& key) {
    auto it = meta.constFind(key);
    if (it == meta.cend()) return 0;
    const QVariant& v = *it;
    if (!v.isValid() || v.isNull()) return 0;
    if (v.metaType() == QMetaType::fromType<docedit::AttributionPtr>()) {
        const auto a = v.value<docedit::AttributionPtr>();
        return a ? hashAttribution(*a) : 0;
    }
    if (v.metaType() == QMetaType::fromType<Json>()) return hashJson(v.value<Json>());
    if (auto object = metaObject(v)) return hashJson(*object);
    Hasher h;
    h.add(int(v.metaType().id()));
    h.add(v.toString());
    return h.h;
}

int placeholderCount(const AttributedText& t) { return int(t.placeholders().size()); }

const QStringList& paragraphKeys() {
    static const QStringList keys = {
        QStringLiteral("blockType"),          QStringLiteral("qvBlockType"),   QStringLiteral("qvHeadingLevel"),
        QStringLiteral("language"),           QStringLiteral("diagramLanguage"), QStringLiteral("diagramWidth"),
        QStringLiteral("diagramRenderWidth"), QStringLiteral("diagramAlign"),  QStringLiteral("diagramOptions"),
        QStringLiteral("resource_id"),        QStringLiteral("embedTarget")};
    return keys;
}

const QStringList& imageKeys() {
    static const QStringList keys = {QStringLiteral("width"), QStringLiteral("align"), QStringLiteral("resource_id")};
    return keys;
}

// The text with its placeholder characters stands for the plain text and
// the count of placeholders together.
quint64 paragraphFingerprint(const docedit::ParagraphNode& n) {
    Hasher h;
    h.add(n.text().text());
    h.add(attrTextSpansHash(n.text()));
    const docedit::Metadata& meta = n.metadata();
    for (const QString& key : paragraphKeys()) h.add(meta.isEmpty() ? quint64(0) : hashMeta(meta, key));
    h.add(placeholderCount(n.text()));
    return h.h;
}

quint64 tableFingerprint(const table::QVTableNode& n) {
    Hasher h;
    h.h = (quint64(n.columnCount()) * 65536) ^ quint64(n.rowCount());
    const int cols = n.columnCount();
    for (const auto& row : n.cells()) {
        for (int c = 0; c < cols && c < row.size(); ++c) {
            h.add(plainTextWithoutPlaceholders(row.at(c)));
            h.add(attrTextSpansHash(row.at(c)));
        }
    }
    const Json& meta = n.tableMetadata();
    for (const char* key : {"columnWidths", "rowHeights", "mergedCells"}) {
        auto it = meta.find(key);
        h.add(it != meta.end() && it->is_array() ? hashJson(*it) : quint64(0));
    }
    for (auto it = meta.begin(); it != meta.end(); ++it) {
        if (it.key() == "blockType" || it.key() == "columnWidths" || it.key() == "rowHeights" || it.key() == "mergedCells") {
            continue;
        }
        h.add(it.value().is_null() ? quint64(0) : hashJson(it.value()));
    }
    return h.h;
}

}  // namespace detail_incremental_draft

const Json& LazyBlock::json() const {
    std::call_once(built_, [this] {
        json_ = record_->toJson();
        record_.reset();
    });
    return json_;
}

std::optional<DraftPayload> DraftPayload::fromJsonText(const QByteArray& json) {
    std::optional<Json> parsed = json::parseObject(json);
    if (!parsed) return std::nullopt;
    DraftPayload p;
    p.json_ = json;
    p.map_ = std::make_shared<const Json>(std::move(*parsed));
    return p;
}

const Json& DraftPayload::map() const {
    if (!map_) {
        Json root = Json::array();
        Json blocks = Json::object();
        root.get_ref<Json::array_t&>().reserve(ids_.size());
        // The members are appended into room made first: the object's own
        // insert looks through every member before it, and each growth of
        // its vector copies every block (its pairs cannot move). A repeated
        // id still replaces the block it names, in that block's place.
        Json::object_t& members = blocks.get_ref<Json::object_t&>();
        members.reserve(ids_.size());
        QSet<QString> seen;
        seen.reserve(ids_.size());
        for (qsizetype i = 0; i < ids_.size(); ++i) {
            const std::string id = json::toStd(ids_.at(i));
            root.push_back(id);
            if (seen.contains(ids_.at(i))) {
                repeatedId_ = true;
                blocks[id] = blocks_.at(i)->json();
            } else {
                seen.insert(ids_.at(i));
                members.emplace_back(id, blocks_.at(i)->json());
            }
        }
        Json doc = Json::object();
        doc["root"] = std::move(root);
        doc["blocks"] = std::move(blocks);
        Json m = Json::object();
        m["format"] = json::toStd(kDraftFormat);
        m["schema_version"] = kDraftSchemaVersion;
        m["payload_kind"] = json::toStd(kPayloadKindBlocks);
        m["updated_at"] = updatedAt_;
        m["doc"] = std::move(doc);
        map_ = std::make_shared<const Json>(std::move(m));
    }
    return *map_;
}

std::shared_ptr<const Json> DraftPayload::sharedMap() const {
    map();
    return map_;
}

std::optional<std::pair<qsizetype, qsizetype>> DraftPayload::docMembersSpan() const {
    if (!assembled_ || json_.isEmpty()) return std::nullopt;
    map();
    if (repeatedId_) return std::nullopt;
    return draftDocMembersSpan(json_);
}

quint64 attrTextSpansHash(const docedit::AttributedText& text) {
    using namespace detail_incremental_draft;
    if (text.isEmpty()) return 0;
    Hasher h;
    h.h = 0;
    for (const auto& s : text.spans()) {
        if (s.end < 0 || s.start > text.length() - 1) continue;
        h.add(s.start);
        h.add(s.end);
        h.add(hashAttribution(*s.attribution));
    }
    return h.h;
}

quint64 nodeFingerprint(const docedit::NodePtr& node) {
    using namespace detail_incremental_draft;
    Hasher h;
    if (auto* task = docedit::nodeAs<docedit::TaskNode>(node)) {
        h.add(plainTextWithoutPlaceholders(task->text()));
        h.add(attrTextSpansHash(task->text()));
        h.add(task->isComplete());
        h.add(task->indent());
        const auto reminder = blocks::qvGetTaskReminder(task->id());
        h.add(reminder ? reminder->dueDateMs : std::nullopt);
        h.add(reminder ? reminder->reminderMinutesBefore : std::nullopt);
        return h.h;
    }
    if (auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) return paragraphFingerprint(*p);
    if (auto* item = docedit::nodeAs<docedit::ListItemNode>(node)) {
        h.add(plainTextWithoutPlaceholders(item->text()));
        h.add(attrTextSpansHash(item->text()));
        h.add(int(item->type()));
        h.add(item->indent());
        h.add(blocks::qvGetListStartNumber(item->id()));
        return h.h;
    }
    if (auto* image = docedit::nodeAs<docedit::ImageNode>(node)) {
        h.add(image->imageUrl());
        h.add(image->altText());
        for (const QString& key : imageKeys()) h.add(hashMeta(image->metadata(), key));
        return h.h;
    }
    if (auto* t = docedit::nodeAs<table::QVTableNode>(node)) return tableFingerprint(*t);
    if (auto* c = docedit::nodeAs<blocks::QVCollapsibleBlockNode>(node)) {
        h.add(plainTextWithoutPlaceholders(c->titleText()));
        h.add(attrTextSpansHash(c->titleText()));
        h.add(plainTextWithoutPlaceholders(c->contentText()));
        h.add(attrTextSpansHash(c->contentText()));
        h.add(c->isExpanded());
        return h.h;
    }
    return quint64(reinterpret_cast<quintptr>(node.get()));
}

void DraftBlockCache::forgetBlocks(const QStringList& ids) {
    for (const QString& id : ids) entries_.remove(id);
    lastDraftHash_ = 0;
}

bool incrementalListEquals(const QStringList& a, const QStringList& b) { return a == b; }

std::optional<DraftPayload> DraftBlockCache::assemble(const QList<docedit::NodePtr>& nodes, bool force,
                                                      qint64 updatedAtMs) {
    QStringList ids;
    ids.reserve(nodes.size());
    for (const auto& n : nodes) ids.append(n->id());
    const bool structureChanged = !incrementalListEquals(ids, lastRootIds_);
    // A block's text does not depend on its place, so the same blocks in
    // another order (a block moved) keep their cached texts.
    bool reordered = false;
    if (structureChanged && !force && ids.size() == lastRootIds_.size()) {
        const QSet<QString> now(ids.cbegin(), ids.cend());
        reordered = now.size() == ids.size() && now == QSet<QString>(lastRootIds_.cbegin(), lastRootIds_.cend());
    }
    if (structureChanged && !reordered) force = true;

    bool changed = force || reordered;
    serializedInLast_ = 0;
    QList<EncodedBlock> encoded;
    DraftPayload payload;
    encoded.reserve(nodes.size());
    for (const auto& node : nodes) {
        const QString& id = node->id();
        if (blocks::isVirtualNodeId(id)) continue;
        const quint64 fingerprint = nodeFingerprint(node);
        const Entry* use = nullptr;
        if (!force) {
            auto it = entries_.constFind(id);
            if (it != entries_.cend() && it->fingerprint == fingerprint) use = &*it;
        }
        if (!use) {
            ++serializedInLast_;
            std::optional<BlockRecord> record = serializeNodeToRecord(node);
            if (!record) continue;
            Entry e;
            e.idJson = encodeId(id);
            e.json = record->json(e.idJson);
            e.block = std::make_shared<const LazyBlock>(std::move(*record));
            e.fingerprint = fingerprint;
            use = &*entries_.insert(id, std::move(e));
            changed = true;
        }
        encoded.append({id, use->json, use->idJson});
        payload.ids_.append(id);
        payload.blocks_.append(use->block);
    }
    lastRootIds_ = ids;
    if (structureChanged && !reordered) {
        const QSet<QString> present(ids.cbegin(), ids.cend());
        for (auto it = entries_.begin(); it != entries_.end();) {
            it = present.contains(it.key()) ? std::next(it) : entries_.erase(it);
        }
    }
    if (!changed && lastDraftHash_ != 0) return std::nullopt;
    if (encoded.isEmpty()) return std::nullopt;

    payload.updatedAt_ = updatedAtMs;
    payload.json_ = assembleDraftJson(updatedAtMs, encoded);
    payload.assembled_ = true;
    lastDraftHash_ = quint64(qHash(payload.json_));
    if (lastDraftHash_ == 0) lastDraftHash_ = 1;
    return payload;
}

void DraftBlockCache::reset() {
    entries_.clear();
    lastRootIds_.clear();
    lastDraftHash_ = 0;
}

}  // namespace doc_codec
