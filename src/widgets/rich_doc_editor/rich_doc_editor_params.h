#pragma once
// What the editor pane hands the rich editor of one note: its content, the
// callbacks through which the editor saves drafts and resources, and the
// settings the editor's state reads. A rebuild of the pane hands a new set.
#include "core/doc_codec/incremental_draft.h"
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class WysController;

// Whether undo and redo are available, as the editor publishes it.
struct WysUndoState {
    bool canUndo = false;
    bool canRedo = false;
    bool operator==(const WysUndoState&) const = default;
};

struct RichDocEditorParams {
    // Content: a draft map wins over a draft text; Markdown when neither
    // gives nodes.
    QString initialMarkdown;
    std::optional<QString> initialDraftJson;
    std::optional<Json> initialDraftMap;
    bool forceInitialDraftEmit = false;
    // The draft map was built from the note's stored blocks: its links are
    // already native, so the load does not rewrite them.
    bool draftFromStoredBlocks = false;

    std::function<void(const doc_codec::DraftPayload&)> onDraftPayloadChanged;
    std::function<void(const QString& markdown)> onMarkdownChanged;
    std::function<void(int words)> onFooterWordCountChanged;

    WysController* controller = nullptr;
    // Virtual note header and footer (modern layout only).
    docedit::NodePtr headerNode;
    docedit::NodePtr footerNode;

    QString noteTitle;
    QString noteId;
    double fontSize = 16.0;
    // Paragraph first lines are indented by the page, so leading ideographic
    // spaces of loaded Markdown are dropped.
    bool firstLineIndent = false;
    QSet<QString> existingNoteTitles;

    // Imports an image file of the note as an attachment; answers its
    // "att://" address (or a text holding one), or nothing.
    std::function<QCoro::Task<std::optional<QString>>(QString path)> saveImageFromUrl;
    // Asked once before images that name local files are copied into the
    // vault; answers whether the user allows it.
    std::function<QCoro::Task<bool>(QStringList paths)> confirmLocalImageImport;

    // Undo and redo go to the host's own layers (page ink, decorations) first.
    std::function<bool()> interceptUndo;
    std::function<bool()> interceptRedo;
    // The host's undo state replaces the editor's own while it gives one.
    std::function<std::optional<WysUndoState>()> externalUndoState;
};
