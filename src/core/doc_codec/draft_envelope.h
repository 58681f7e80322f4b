#pragma once
// The envelope of the editor draft ("qvnote.draft"): compact JSON whose bytes
// are fixed, so that blocks serialised once can be reused byte for byte.
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>

#include <optional>

namespace doc_codec {

inline const QString kDraftFormat = QStringLiteral("qvnote.draft");
inline const QString kPayloadKindBlocks = QStringLiteral("blocks_v1_sub");
inline constexpr int kDraftSchemaVersion = 1;

// One block ready for the envelope: its id and its record as compact JSON.
struct EncodedBlock {
    QString id;
    QByteArray json;
    // The id as a JSON string, when the caller keeps it already encoded.
    QByteArray idJson = {};
};

// A block record as the envelope writes it.
QByteArray encodeBlock(const Json& block);
// A block id as a JSON string.
QByteArray encodeId(const QString& id);

// {"format":"qvnote.draft","schema_version":1,"payload_kind":"blocks_v1_sub",
// "updated_at":T,"doc":{"root":[ids…],"blocks":{id:record,…}}}. Empty when
// there is no block: a document without blocks has no draft.
QByteArray assembleDraftJson(qint64 updatedAtMs, const QList<EncodedBlock>& blocks);

// A draft exactly as assembleDraftJson writes it, cut into its pieces without
// parsing: the envelope up to the root list, and every block's id (as a JSON
// string) and record. The views point into the text given.
struct DraftLayout {
    struct Block {
        QByteArrayView id;
        QByteArrayView record;
    };
    QByteArrayView head;
    QList<Block> blocks;
};
// Nothing for any other text, or a draft of no block.
std::optional<DraftLayout> splitAssembledDraft(QByteArrayView json);
// Where a text assembled as above holds the members of its "doc" object,
// without the braces: {offset, size}. Nothing for any other text.
std::optional<std::pair<qsizetype, qsizetype>> draftDocMembersSpan(QByteArrayView json);
// The id a block's JSON string stands for.
QString decodeBlockId(QByteArrayView idJson);

// Serialises every node that has a block, in order, and assembles the draft.
QByteArray writeDraftJson(const QList<docedit::NodePtr>& nodes, qint64 updatedAtMs);

// The quick test before a stored text is taken as a draft: an object whose
// "payload_kind" is "blocks_v1_sub". "format" and "schema_version" are not
// checked.
bool isBlocksDraft(const Json& value);

}  // namespace doc_codec
