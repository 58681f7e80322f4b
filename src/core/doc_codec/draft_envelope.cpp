#include "core/doc_codec/draft_envelope.h"

#include "core/doc_codec/node_serializer.h"

#include <cstring>

namespace doc_codec {

QByteArray encodeBlock(const Json& block) { return json::dump(block); }

QByteArray encodeId(const QString& id) { return json::dump(Json(json::toStd(id))); }

QByteArray assembleDraftJson(qint64 updatedAtMs, const QList<EncodedBlock>& blocks) {
    if (blocks.isEmpty()) return {};
    static const QByteArray head = R"({"format":"qvnote.draft","schema_version":1,"payload_kind":"blocks_v1_sub","updated_at":)";
    static const QByteArray rootOpen = R"(,"doc":{"root":[)";
    static const QByteArray blocksOpen = R"(],"blocks":{)";
    static const QByteArray tail = "}}}";
    const QByteArray time = QByteArray::number(updatedAtMs);
    QList<QByteArray> ids;
    ids.reserve(blocks.size());
    qsizetype size = head.size() + time.size() + rootOpen.size() + blocksOpen.size() + tail.size();
    for (const EncodedBlock& b : blocks) {
        ids.append(b.idJson.isEmpty() ? encodeId(b.id) : b.idJson);
        size += 2 * ids.last().size() + b.json.size() + 3;  // two commas and a colon
    }
    // One buffer of the exact size, filled in place: the draft of a long note
    // is megabytes and is assembled several times a second.
    QByteArray out(size, Qt::Uninitialized);
    char* at = out.data();
    auto put = [&at](const QByteArray& piece) {
        memcpy(at, piece.constData(), size_t(piece.size()));
        at += piece.size();
    };
    put(head);
    put(time);
    put(rootOpen);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i) *at++ = ',';
        put(ids.at(i));
    }
    put(blocksOpen);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i) *at++ = ',';
        put(ids.at(i));
        *at++ = ':';
        put(blocks.at(i).json);
    }
    put(tail);
    out.truncate(at - out.constData());
    return out;
}

QByteArray writeDraftJson(const QList<docedit::NodePtr>& nodes, qint64 updatedAtMs) {
    QList<EncodedBlock> blocks;
    blocks.reserve(nodes.size());
    for (const docedit::NodePtr& node : nodes) {
        if (auto block = serializeNodeToBlock(node)) blocks.append({node->id(), encodeBlock(*block)});
    }
    return assembleDraftJson(updatedAtMs, blocks);
}

bool isBlocksDraft(const Json& value) {
    if (!value.is_object()) return false;
    auto it = value.find("payload_kind");
    return it != value.end() && it->is_string() && it->get_ref<const std::string&>() == "blocks_v1_sub";
}

}  // namespace doc_codec
