#pragma once
// What embedded blocks (collapsible blocks, tables, images, canvases,
// drawings, diagrams, references, attachments, task reminders) get from the
// editor and write back into it: their own menus, edits still open in them,
// the scroll pin, deletion, image replacement and imports, attachments and
// the paper settings; canvas, ink canvas and diagram changes and a task's
// due date; and the caret's hand-over to a block that takes the input.
#include "core/blocks/block_side_data.h"
#include "core/doc_editor/nodes.h"
#include "models/ink/ink_canvas_attrs.h"
#include "utils/coro.h"
#include "utils/json.h"
#include "widgets/dialogs/due_date_result.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <optional>

class EditorContext;
class EditorDrafts;
class EditorHistory;

namespace docedit {
class Editor;
}

// What the embedded blocks need of the editor beyond its context.
class EditorEmbeddedBlocksHost {
public:
    virtual ~EditorEmbeddedBlocksHost() = default;
    // Null between documents.
    virtual docedit::Editor* editor() const = 0;
    virtual EditorDrafts& drafts() = 0;
    virtual EditorHistory& history() = 0;
    // This note's task reminders and list start numbers.
    virtual blocks::BlockSideTables& sideTables() const = 0;
    // A fresh empty paragraph for the caret.
    virtual docedit::NodePtr caretParagraph() = 0;
    virtual void ensureFocus() = 0;
    // The document changed under the view's blocks.
    virtual void bumpDocumentRevision() = 0;
    // The editor's caret hidden while another layer takes the input; every
    // layer reads it, so the editor keeps it and tells the view.
    virtual bool editorCaretSuppressed() const = 0;
    virtual void setEditorCaretSuppressed(bool suppressed) = 0;
    virtual bool focused() const = 0;
    virtual void releaseFocus() = 0;
    virtual void clearSelection() = 0;
};

// A QObject only so that a coroutine can tell it went while it waited.
class EditorEmbeddedBlocks : public QObject {
public:
    EditorEmbeddedBlocks(EditorContext& context, EditorEmbeddedBlocksHost& host);
    EditorEmbeddedBlocks(const EditorEmbeddedBlocks&) = delete;
    EditorEmbeddedBlocks& operator=(const EditorEmbeddedBlocks&) = delete;

    // ---- Menus, open edits and the scroll pin (rich_doc_editor_embedded_blocks.cpp)
    using EmbeddedMenuCallback = std::function<QCoro::Task<>(QPointF globalPosition)>;
    void registerEmbeddedBlockMenu(const QString& blockId, EmbeddedMenuCallback callback);
    const QHash<QString, EmbeddedMenuCallback>& embeddedBlockMenus() const { return embeddedBlockMenus_; }
    // A block with an edit of its own still open (a table's cell editor)
    // leaves how to commit it, by node id; an empty function takes it back.
    void setOpenBlockEdit(const QString& blockId, std::function<void()> commit);
    // Commits every such edit into the document: before a draft is taken for
    // saving, closing, switching or locking, so nothing typed is left behind.
    void commitOpenBlockEdits();
    // A block (a table's cell) holds typed text the document does not have yet.
    bool hasOpenBlockEdits() const { return !openBlockEdits_.isEmpty(); }
    // Runs the menu a block registered under its id; false when none is.
    bool openEmbeddedBlockMenu(const QString& blockId, QPointF globalPosition);
    void cancelEmbeddedScrollPin();
    void pinFromEmbeddedPointerDown() {}
    int embeddedScrollPinSeq() const { return embeddedScrollPinSeq_; }

    // ---- The caret's hand-over to a block
    // Another layer (decorations, page ink) takes the input: the caret goes.
    void setSuppressEditorCaret(bool value);
    void anchorSelectionToNode(const QString& nodeId, bool after);
    // A block took the keyboard for an edit of its own, and gave it back.
    void embeddedFocusTaken();
    void handleEmbeddedFocusReturn();
    bool embeddedEditingActive() const { return embeddedEditingActive_; }

    // ---- What a block asks of the note
    void deleteBlockFromEmbedded(const QString& blockId);
    QCoro::Task<std::optional<QString>> replaceEmbeddedImage(QString source, QString nodeId);
    QCoro::Task<std::optional<QString>> importEmbeddedImage(QString source);
    QCoro::Task<std::optional<QByteArray>> embeddedAttachmentBytes(QString resourceId);
    void openEmbeddedAttachment(const QString& resourceId);
    void openReferenceLink(const std::optional<QString>& target);
    // The pictures of the note that are attachments: (MIME type, resource id).
    QList<QPair<QString, QString>> getImageResources() const;
    // Drawings read these whenever they need them: always the present values.
    struct DrawingSettingsGetters {
        std::function<QString()> noteId, lineColor, lineStyle, paperStyle, paperColorHex, none;
    };
    DrawingSettingsGetters drawingSettingsGetters();

    // ---- Changes blocks write back (rich_doc_editor_block_callbacks.cpp)
    void onCanvasDataChanged(const QString& blockId, const Json& canvasData);
    // `live`: a later step of one gesture, kept in the undo entry its first
    // step made.
    void onInkCanvasAttrsChanged(const QString& blockId, const InkCanvasAttrs& attrs, bool live = false);
    void onInkCanvasDeleteBlock(const QString& blockId);
    void onDiagramCodeChanged(const QString& blockId, const QString& source);
    void onDiagramWidthChanged(const QString& blockId, std::optional<double> width);
    void onDiagramThemeChanged(const QString& blockId, const QString& theme,
                               const std::optional<QString>& accentColor = std::nullopt,
                               const std::optional<Json>& layout = std::nullopt);
    void onDiagramMetadataChanged(const QString& blockId, const QString& key, const std::optional<QVariant>& value);
    void onDiagramDuplicate(const QString& blockId);
    // Opens the due date dialog for a task; a dismissed dialog changes nothing.
    QCoro::Task<> handleSetTaskReminder(QString blockId, std::optional<blocks::TaskReminderData> current);
    using DueDatePicker =
        std::function<QCoro::Task<std::optional<DueDateResult>>(std::optional<QDateTime>, std::optional<int>)>;
    // The view shows the dialog; tests answer for it.
    void setDueDatePicker(DueDatePicker picker) { dueDatePicker_ = std::move(picker); }

private:
    // A paragraph block replaced by one with changed metadata (and text);
    // false when the block is not a paragraph of the document.
    bool replaceBlockMetadata(const QString& blockId, const std::optional<QString>& snapshotTag,
                              const std::function<void(docedit::Metadata&)>& change,
                              const std::optional<QString>& newText = std::nullopt);
    // The draft and its Markdown export are due.
    void markDirty();

    EditorContext& context_;
    EditorEmbeddedBlocksHost& host_;
    QHash<QString, EmbeddedMenuCallback> embeddedBlockMenus_;
    QHash<QString, std::function<void()>> openBlockEdits_;
    int embeddedScrollPinSeq_ = 0;
    DueDatePicker dueDatePicker_;
    bool embeddedEditingActive_ = false;
};
