#pragma once
// The primary note document, "qvnote.primary" version 2: the JSON object
// that holds one note (a copy of its metadata, its block document, and the
// security, resources, refs and tags sections). Member order is part of the
// format; every writer here keeps it.
#include "models/note_model.h"
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <string_view>

namespace primary_note {

inline constexpr const char* kFormat = "qvnote.primary";
inline constexpr int kSchemaVersion = 2;
inline constexpr const char* kPayloadKind = "blocks_v2_primary";

// The whole document from the editor's block document {"root", "blocks", ...}
// and a note's metadata. "updated_at" is `updatedAt`; "created_at" is the
// note's creation time, or `updatedAt` when it has none.
Json build(const Json& doc, const NoteMeta& meta, const QString& noteId, qint64 updatedAt);
// The same, taking the block document's members instead of copying them.
Json build(Json&& doc, const NoteMeta& meta, const QString& noteId, qint64 updatedAt);

// A block {"id", "type", "content": {"text", "spans": []}, "attrs"}.
Json textBlock(const QString& id, const QString& type, const QString& text, Json attrs = Json::object());

// The first document of a new note: status "active", created and updated at
// `createdMs`, not pinned, one minimal user assignment per tag, and the meta
// overrides merged into "meta" last (same keys replaced in place, new ones
// appended).
struct FirstDocument {
    QString noteId;
    QString title;
    QString kind;  // stored as given
    qint64 createdMs = 0;
    Json root = Json::array();
    Json blocks = Json::object();
    QStringList tags;
    Json metaOverrides = Json::object();
};
// Taken by value: a caller that moves it in gives up its blocks uncopied.
Json firstDocument(FirstDocument first);

// Writes the `count` blocks of a first document in their order: block `i`
// (its object, as its compact JSON text) and its id (as a JSON string; ids
// are unique), each appended to `out`.
struct FirstBlocksText {
    qsizetype count = 0;
    std::function<void(QByteArray& out, qsizetype i)> append;
    std::function<void(QByteArray& out, qsizetype i)> appendId;
};
// The compact JSON text of firstDocument(first), byte for byte, written
// without building the document: a new note's is most of what making it
// costs. "root" and "blocks" come from `blocks` when given, else from
// `first`'s own trees.
void appendFirstDocument(QByteArray& out, const FirstDocument& first, const FirstBlocksText* blocks = nullptr);
// The compact JSON text of textBlock(id, type, text, attrs), with `attrs`
// given as the compact JSON text of an object.
void appendTextBlock(QByteArray& out, const QString& id, const QString& type, const QString& text,
                     std::string_view attrs = "{}");
// What appendTextBlock writes after the block's id: the same for every
// note made from one content, whatever its ids.
void appendTextBlockAfterId(QByteArray& out, const QString& type, const QString& text, std::string_view attrs);

// The metadata the document carries, read back into a NoteMeta: every
// "meta" key the builder writes (plus "taskStatus" and "taskPriority"),
// the note-password flag of "security" and the tags section. Values of the
// wrong type are skipped, as are decorations that do not parse. Fields the
// document does not carry (the older text format's header, reminder times)
// keep their defaults; the index record holds those.
NoteMeta readMeta(const Json& document);

// Whether a document is one this application reads: "format" is
// "qvnote.primary", or "schema" is the older "blocks_v1_primary".
bool isKnownDocument(const Json& document);

}  // namespace primary_note
