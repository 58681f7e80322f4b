#pragma once
// The block document of an editor draft to the ordered nodes of the editor's
// document. Lenient: a block or span that cannot be read is left out alone;
// a draft that cannot be read at all gives nothing, and the caller falls back
// to Markdown or an empty page. The readers never touch a live document.
#include "core/doc_editor/document.h"
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <QtCore/QSet>

#include <functional>
#include <optional>
#include <utility>

namespace doc_codec {

struct BlockReadContext {
    // New node ids (the editor's "n_<µs>_<seq>"), for captions made from an
    // image's alternative text.
    std::function<QString()> nid;
    // The nodes of a whole note written as Markdown (raw blocks). Without a
    // parser raw blocks add nothing.
    std::function<QList<docedit::NodePtr>(const QString& markdown)> markdownToNodes;
};

// What a read leaves out of the document: root entries that give no node (a
// raw HTML block, a kind this version does not know, an entry that is not an
// id or names no block) and blocks no root entry names. Kept, so that the
// note written back from the editor still holds them where they stood.
struct UnreadEntries {
    struct Entry {
        Json rootEntry;
        // Its block's key in "blocks", when the map holds one.
        std::optional<std::string> key;
        Json block;
        // How many of `readIds` came before it in the root.
        qsizetype after = 0;
    };
    QList<Entry> entries;
    // The ids of the entries that were read, in root order: the places the
    // kept entries go back to.
    QList<std::string> readIds;
    QList<std::pair<std::string, Json>> unlisted;
    bool isEmpty() const { return entries.isEmpty() && unlisted.isEmpty(); }
};

// Puts the kept entries back into a block document ({"root", "blocks"}) made
// from the read, in their stored order, between the neighbours they had
// where those are still there, and their blocks into the map unless the
// document took their key.
void restoreUnreadEntries(Json& doc, const UnreadEntries& unread);

// Decodes the text and reads it; nothing on any failure.
std::optional<QList<docedit::NodePtr>> tryBuildParagraphNodesFromBlocksV1Sub(const QString& draftJson,
                                                                             const BlockReadContext& context,
                                                                             bool clearReminders = true);
// With clearReminders the task reminder map is emptied first, whether or not
// the draft is accepted: callers reading a whole note pass true, callers
// adding nodes to an open note (restore, paste) false.
// With `unread` the entries the read leaves out are listed there.
std::optional<QList<docedit::NodePtr>> tryBuildParagraphNodesFromBlocksV1SubFromMap(
    const Json& draft, const BlockReadContext& context, bool clearReminders = true, UnreadEntries* unread = nullptr);

// The text (one U+200B when empty) marked "code_block" over its length.
docedit::AttributedText buildCodeBlockText(const QString& text);
// A caption that does not directly follow an image becomes a paragraph.
void sanitizeCaptionOrphanage(QList<docedit::NodePtr>& nodes);

// Drafts of the older format, written before the envelope named its version
// (no "schema_version"), kept inline formulas as "$…$" in the text; the
// reader turns them into "math_inline" spans there, and only there.
bool isOlderDraftFormat(const Json& draft);
// The "$…$" formulas of such a text as (opening, closing) positions: each
// sign hugs the formula (no white space inside either), no digit follows the
// closing one and nothing between is another "$", so "$5 and $10" is none.
QList<std::pair<int, int>> legacyDollarFormulaPairs(const QString& text);
// The pairs become "math_inline" spans when the text has no "$$" and no such
// span yet.
std::pair<QString, Json> normalizeLegacyInlineMathDollarInBlocks(const QString& text, const Json& spans);

// An id from `nid` that no node of `document` has and that was not handed out
// since the document was installed (`usedNodeIds`, which it joins).
QString uniqueNid(const std::function<QString()>& nid, QSet<QString>& usedNodeIds,
                  const docedit::Document* document);
// A fresh node of the same kind and id over the same text, so the editor sees
// a replaced node: paragraphs keep a copy of their metadata, list items their
// type and indent, tasks their state and indent. Other nodes come back as
// they are.
docedit::NodePtr rebuildTextNode(const docedit::NodePtr& node);
// The same with another text; any other text node becomes a plain paragraph.
docedit::NodePtr cloneTextNodeWithText(const docedit::NodePtr& node, const docedit::AttributedText& text);

}  // namespace doc_codec
