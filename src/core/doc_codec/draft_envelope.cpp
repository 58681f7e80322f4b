#include "core/doc_codec/draft_envelope.h"

#include "core/doc_codec/node_serializer.h"
#include "utils/json_fast_write.h"

#include <cstring>
#include <vector>

namespace doc_codec {

namespace detail_draft_envelope {

const QByteArray kHead = R"({"format":"qvnote.draft","schema_version":1,"payload_kind":"blocks_v1_sub","updated_at":)";
const QByteArray kRootOpen = R"(,"doc":{"root":[)";
const QByteArray kBlocksOpen = R"(],"blocks":{)";
const QByteArray kTail = "}}}";

// Just past the closing quote of the JSON string that opens at `at`; -1 when
// there is none.
qsizetype stringEnd(QByteArrayView s, qsizetype at) {
    if (at >= s.size() || s[at] != '"') return -1;
    const char* data = s.data();
    for (qsizetype from = at + 1; from < s.size();) {
        const void* q = memchr(data + from, '"', size_t(s.size() - from));
        if (!q) return -1;
        const qsizetype quote = static_cast<const char*>(q) - data;
        qsizetype escapes = 0;
        while (data[quote - 1 - escapes] == '\\') ++escapes;
        if (escapes % 2 == 0) return quote + 1;
        from = quote + 1;
    }
    return -1;
}

// Just past the object that opens at `at`; -1 when it is not closed.
qsizetype objectEnd(QByteArrayView s, qsizetype at) {
    if (at >= s.size() || s[at] != '{') return -1;
    int depth = 0;
    for (qsizetype i = at; i < s.size();) {
        const char c = s[i];
        if (c == '"') {
            i = stringEnd(s, i);
            if (i < 0) return -1;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
        ++i;
    }
    return -1;
}

}  // namespace detail_draft_envelope

std::optional<std::pair<qsizetype, qsizetype>> draftDocMembersSpan(QByteArrayView json) {
    using namespace detail_draft_envelope;
    if (!json.startsWith(QByteArrayView(kHead)) || !json.endsWith(QByteArrayView(kTail))) return std::nullopt;
    qsizetype i = kHead.size();
    if (i < json.size() && json[i] == '-') ++i;
    while (i < json.size() && json[i] >= '0' && json[i] <= '9') ++i;
    if (!json.sliced(i).startsWith(QByteArrayView(kRootOpen))) return std::nullopt;
    // Past `,"doc":{`; the last two bytes close the doc and the draft.
    const qsizetype from = i + kRootOpen.size() - qsizetype(sizeof(R"("root":[)") - 1);
    const qsizetype size = json.size() - from - 2;
    if (size <= 0) return std::nullopt;
    return std::pair{from, size};
}

std::optional<DraftLayout> splitAssembledDraft(QByteArrayView json) {
    using namespace detail_draft_envelope;
    if (!json.startsWith(QByteArrayView(kHead))) return std::nullopt;
    qsizetype i = kHead.size();
    if (i < json.size() && json[i] == '-') ++i;
    while (i < json.size() && json[i] >= '0' && json[i] <= '9') ++i;
    if (!json.sliced(i).startsWith(QByteArrayView(kRootOpen))) return std::nullopt;
    i += kRootOpen.size();
    DraftLayout layout;
    layout.head = json.first(i);
    QList<QByteArrayView> ids;
    while (i < json.size() && json[i] != ']') {
        if (!ids.isEmpty()) {
            if (json[i] != ',') return std::nullopt;
            ++i;
        }
        const qsizetype end = stringEnd(json, i);
        if (end < 0) return std::nullopt;
        ids.append(json.sliced(i, end - i));
        i = end;
    }
    if (ids.isEmpty() || !json.sliced(i).startsWith(QByteArrayView(kBlocksOpen))) return std::nullopt;
    i += kBlocksOpen.size();
    layout.blocks.reserve(ids.size());
    for (const QByteArrayView id : std::as_const(ids)) {
        if (!layout.blocks.isEmpty()) {
            if (i >= json.size() || json[i] != ',') return std::nullopt;
            ++i;
        }
        // Blocks come in the order of the root, each once.
        if (!json.sliced(i).startsWith(id) || i + id.size() >= json.size() || json[i + id.size()] != ':') {
            return std::nullopt;
        }
        i += id.size() + 1;
        const qsizetype end = objectEnd(json, i);
        if (end < 0) return std::nullopt;
        layout.blocks.append({id, json.sliced(i, end - i)});
        i = end;
    }
    if (json.sliced(i) != QByteArrayView(kTail)) return std::nullopt;
    return layout;
}

QString decodeBlockId(QByteArrayView idJson) {
    if (idJson.size() >= 2 && !idJson.contains('\\')) return QString::fromUtf8(idJson.sliced(1, idJson.size() - 2));
    const std::optional<Json> parsed = json::parse(idJson.toByteArray());
    return parsed && parsed->is_string() ? json::toQ(parsed->get_ref<const std::string&>()) : QString();
}

QByteArray encodeBlock(const Json& block) {
    QByteArray out;
    out.reserve(256);
    json_fast::appendJson(out, block);
    return out;
}

QByteArray encodeId(const QString& id) {
    QByteArray out;
    json_fast::appendText(out, id);
    return out;
}

namespace detail_draft_envelope {

// The envelope around `count` blocks: the root lists each id, then the blocks
// follow keyed by it, in the same order. `id(i)` and `block(i)` write the i-th
// id as a JSON string and its record.
template <class Id, class Block>
void writeEnvelope(json_fast::Writer& w, qint64 updatedAtMs, qsizetype count, Id&& id, Block&& block) {
    w.bytes(kHead);
    w.integer(updatedAtMs);
    w.bytes(kRootOpen);
    for (qsizetype i = 0; i < count; ++i) {
        if (i) w.put(',');
        id(i);
    }
    w.bytes(kBlocksOpen);
    for (qsizetype i = 0; i < count; ++i) {
        if (i) w.put(',');
        id(i);
        w.put(':');
        block(i);
    }
    w.bytes(kTail);
}

}  // namespace detail_draft_envelope

QByteArray assembleDraftJson(qint64 updatedAtMs, const QList<EncodedBlock>& blocks) {
    using namespace detail_draft_envelope;
    if (blocks.isEmpty()) return {};
    QList<QByteArray> ids;
    ids.reserve(blocks.size());
    qsizetype size = kHead.size() + QByteArray::number(updatedAtMs).size() + kRootOpen.size() + kBlocksOpen.size() +
                     kTail.size();
    for (const EncodedBlock& b : blocks) {
        ids.append(b.idJson.isEmpty() ? encodeId(b.id) : b.idJson);
        size += 2 * ids.last().size() + b.json.size() + 3;  // two commas and a colon
    }
    // One buffer of the exact size: the draft of a long note is megabytes
    // and is assembled several times a second.
    QByteArray out;
    out.reserve(size);
    {
        json_fast::Writer w(out);
        writeEnvelope(
            w, updatedAtMs, blocks.size(), [&](qsizetype i) { w.bytes(ids.at(i)); },
            [&](qsizetype i) { w.bytes(blocks.at(i).json); });
    }
    return out;
}

QByteArray writeDraftJson(const QList<docedit::NodePtr>& nodes, qint64 updatedAtMs) {
    using namespace detail_draft_envelope;
    std::vector<BlockRecord> records;
    records.reserve(size_t(nodes.size()));
    for (const docedit::NodePtr& node : nodes) {
        if (std::optional<BlockRecord> record = serializeNodeToRecord(node)) records.push_back(std::move(*record));
    }
    if (records.empty()) return {};
    // Written straight into one buffer: a block of its own each, assembled
    // after, cost an allocation and a copy of every block.
    QByteArray out;
    out.reserve(qsizetype(records.size()) * 320 + 256);
    {
        json_fast::Writer w(out);
        writeEnvelope(
            w, updatedAtMs, qsizetype(records.size()), [&](qsizetype i) { w.text(records[size_t(i)].id()); },
            [&](qsizetype i) { records[size_t(i)].write(w); });
    }
    return out;
}

bool isBlocksDraft(const Json& value) {
    if (!value.is_object()) return false;
    auto it = value.find("payload_kind");
    return it != value.end() && it->is_string() && it->get_ref<const std::string&>() == "blocks_v1_sub";
}

}  // namespace doc_codec
