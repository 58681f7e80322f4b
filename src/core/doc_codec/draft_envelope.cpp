#include "core/doc_codec/draft_envelope.h"

#include "core/doc_codec/node_serializer.h"

namespace doc_codec {

QByteArray encodeBlock(const Json& block) { return json::dump(block); }

QByteArray assembleDraftJson(qint64 updatedAtMs, const QList<EncodedBlock>& blocks) {
    if (blocks.isEmpty()) return {};
    QList<QByteArray> ids;
    ids.reserve(blocks.size());
    qsizetype size = 160;
    for (const EncodedBlock& b : blocks) {
        ids.append(json::dump(Json(json::toStd(b.id))));
        size += 2 * ids.last().size() + b.json.size() + 2;
    }
    QByteArray out;
    out.reserve(size);
    out += R"({"format":"qvnote.draft","schema_version":1,"payload_kind":"blocks_v1_sub","updated_at":)";
    out += QByteArray::number(updatedAtMs);
    out += R"(,"doc":{"root":[)";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        out += ids.at(i);
    }
    out += R"(],"blocks":{)";
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i) out += ',';
        out += ids.at(i);
        out += ':';
        out += blocks.at(i).json;
    }
    out += "}}}";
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
