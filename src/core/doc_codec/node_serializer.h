#pragma once
// One node of the editor document to one block record of the editor draft.
// Most of the app's block kinds are paragraphs told apart by metadata and
// line marks; the paragraph checks run in a fixed order and the first that
// applies decides the block type.
#include "core/doc_codec/draft_text.h"
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <optional>
#include <variant>
#include <vector>

namespace doc_codec {

// A table's "content" before it is written: its size and its cells row by
// row, a cell holding a picture naming it.
struct DraftTableContent {
    struct Cell {
        DraftTextContent text;
        std::optional<QString> imageResource;
    };
    int rows = 0;
    int cols = 0;
    QList<Cell> cells;

    Json toJson() const;
    void appendJson(QByteArray& out) const;
    void write(json_fast::Writer& w) const;
};

// A block record before it is written: "id", "type", then its members in
// order. Text contents stay as they are, so the draft writer writes a long
// note without building a JSON tree of it first.
class BlockRecord {
public:
    BlockRecord(const QString& id, const char* type) : id_(id), type_(type) { members_.reserve(2); }
    // A null value is left out.
    void add(const char* key, Json value);
    void add(const char* key, DraftTextContent content);
    void add(const char* key, DraftTableContent content);

    const QString& id() const { return id_; }
    Json toJson() const;
    // The same bytes as json::dump(toJson()); the id as a JSON string when
    // the caller has it encoded already.
    void appendJson(QByteArray& out, QByteArrayView idJson = {}) const;
    void write(json_fast::Writer& w, QByteArrayView idJson = {}) const;
    // The same as a buffer of its own, of just its size.
    QByteArray json(QByteArrayView idJson = {}) const;

private:
    struct Member {
        const char* key;
        std::variant<Json, DraftTextContent, DraftTableContent> value;
    };
    QString id_;
    const char* type_;
    std::vector<Member> members_;
};

// As serializeNodeToBlock, before it is written.
std::optional<BlockRecord> serializeNodeToRecord(const docedit::NodePtr& node);

// The block record, members in the order of its type, or nothing for nodes
// that are not written (the virtual header and footer, unknown kinds). Reads
// task reminders and list start numbers from their side maps. Never changes
// the node.
std::optional<Json> serializeNodeToBlock(const docedit::NodePtr& node);

}  // namespace doc_codec
