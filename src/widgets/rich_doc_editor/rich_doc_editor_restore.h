#pragma once
// Putting a snapshot of the history back into the live document, the
// cheapest way that holds: only the blocks whose text differs, every body
// node replaced in place, every body node deleted and read again, or a
// document built anew. Then the caches, the caret and the scroll follow.
#include "core/blocks/block_side_data.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_editor/nodes.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <optional>

class EditorContext;
class EditorDrafts;
class EditorHistory;
struct DocSnapshot;

namespace docedit {
class Editor;
}

// What restoring needs of the editor beyond its context.
class EditorRestoreHost {
public:
    virtual ~EditorRestoreHost() = default;
    // Null between documents.
    virtual docedit::Editor* editor() const = 0;
    virtual EditorDrafts& drafts() = 0;
    virtual EditorHistory& history() = 0;
    virtual blocks::BlockSideTables& sideTables() const = 0;
    // The document's nodes without the virtual header and footer.
    virtual QList<docedit::NodePtr> bodyNodes() const = 0;
    // Where the body starts: past the virtual header, when there is one.
    virtual int virtualHeaderOffset() const = 0;
    virtual doc_codec::BlockReadContext blockReadContext() = 0;
    // The old document goes, and the read nodes come in as a new one.
    virtual void teardownDoc() = 0;
    virtual void installRestored(const QList<docedit::NodePtr>& nodes) = 0;
    virtual void ensureTrailingCaretParagraph() = 0;
    virtual void clearSelection() = 0;
    virtual void ensureFocus() = 0;
    // The content is hidden while a document is built anew.
    virtual double contentOpacity() const = 0;
    virtual void setContentOpacity(double opacity) = 0;
    // The view builds its content again, mounted or not.
    virtual void rebuild() = 0;
};

class EditorRestore {
public:
    EditorRestore(EditorContext& context, EditorRestoreHost& host);
    EditorRestore(const EditorRestore&) = delete;
    EditorRestore& operator=(const EditorRestore&) = delete;

    // `present` is the snapshot text of the live document, when known.
    void restoreSnapshot(const DocSnapshot& snapshot, const QByteArray& present = {});
    bool restoreTier1Replace(const QList<docedit::NodePtr>& currentBody, const QList<docedit::NodePtr>& nodes);
    bool restoreTier2Incremental(const QList<docedit::NodePtr>& nodes);
    void restoreSnapshotFull(const DocSnapshot& snapshot);
    // Reads and puts in only the blocks whose text differs between the two
    // snapshot texts; nothing when either is not a plain assembled draft or
    // the live body does not match `present`. Gives the ids it changed.
    std::optional<QStringList> restoreChangedBlocks(const QByteArray& present, const QByteArray& target);
    bool nodeContentDiffers(const docedit::NodePtr& a, const docedit::NodePtr& b) const;
    // How the last restore went: 1 node replacement, 2 all body nodes, 3 rebuild.
    int lastRestoreTier() const { return lastRestoreTier_; }

private:
    // `changedIds`: only these nodes' cached blocks are stale (all when null).
    void postRestoreCleanup(const DocSnapshot& snapshot, double offset, bool fullRebuild,
                            const QStringList* changedIds = nullptr);

    EditorContext& context_;
    EditorRestoreHost& host_;
    int lastRestoreTier_ = 0;
};
