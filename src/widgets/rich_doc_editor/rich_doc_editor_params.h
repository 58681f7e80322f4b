#pragma once
// What the editor pane hands the rich editor of one note: its content, the
// callbacks through which the editor saves drafts and resources, and the
// settings the editor's state reads. A rebuild of the pane hands a new set.
#include <QtCore/QHash>
#include "core/blocks/embed_content.h"
#include "core/doc_codec/incremental_draft.h"
#include "core/doc_editor/nodes.h"
#include "core/editor/insert_menu.h"
#include "core/links/note_title_set.h"
#include "core/links/wiki_completion.h"
#include "utils/json.h"
#include "widgets/canvas/canvas_mode_handle.h"
#include "widgets/rich_doc_editor/framework/components.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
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

// Formatting at the caret, as the pane's toolbar shows it. headingLevel is
// 1..6 for a heading, 0 for a body paragraph, none in other text nodes.
struct WysActiveFormatting {
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;
    bool isCode = false;
    std::optional<int> headingLevel;
    bool operator==(const WysActiveFormatting&) const = default;
};

struct EmbedNote;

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

    // Builders of the virtual header and footer, placed early in the chain.
    QList<docedit::BuilderPtr> virtualBlockBuilders;

    QString noteTitle;
    QString noteId;
    // A note with its own password never reaches the AI.
    bool noteHasPassword = false;
    bool ghostTextEnabled = false;
    bool ragWritingEnabled = false;
    // All notes of the vault by id, for knowledge-enhanced writing.
    std::function<QHash<QString, EmbedNote>()> notesById;
    // A new note holding the AI template dialog's text; without it the dialog offers none.
    std::function<void(const QString& markdown)> onNewNoteWithContent;

    // Typography and paper, from the note's resolved page style.
    QString fontFamily;
    double fontSize = 16.0;
    double lineHeight = 1.6;
    bool ligature = true;
    QString fontColorHex;
    // "justify", "center", "right"; anything else is left.
    QString textAlign;
    // Paragraph first lines are indented by the page, so leading ideographic
    // spaces of loaded Markdown are dropped.
    bool firstLineIndent = false;
    bool dropCapEnabled = false;
    QString orderedListStyle;
    QString listBreakBehavior;
    bool smartPunctuation = true;
    bool lined = false;
    QString lineColor;
    QString lineStyle;
    QString paperStyle;
    QString paperColorHex;
    QString diagramTheme;
    QStringList latexFavoriteIds;
    std::function<void(const QStringList&)> onLatexFavoritesChanged;

    // Layout: a fixed page has no flow paddings of its own.
    bool fixedPageMode = false;
    double documentTopPadding = 0;
    double documentBottomPadding = 0;
    // The lowest page-ink point, added below the document.
    double pageInkBottomPadding = 0;
    std::function<void(double delta)> onPageZoomStep;
    std::function<void()> onPagePinchStart;
    std::function<void(double scale)> onPagePinchUpdate;
    std::function<void()> onPagePinchEnd;
    std::function<void(double size)> onFontSizeChanged;
    bool showFooterStats = false;

    // A wiki link to none of them is faded.
    links::NoteTitleSet existingNoteTitles;
    std::function<void(const QString& url)> onLinkClick;
    std::function<QStringList(const QString& query)> queryWikiLinks;
    // The headings and blocks of a note, for links into it.
    std::function<QCoro::Task<QList<links::NoteBlockInfo>>(QString title)> fetchNoteBlocks;
    std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes)> savePastedImage;
    std::function<QCoro::Task<std::optional<QByteArray>>(QString url)> resolveResourceBytes;
    std::function<QCoro::Task<>(QString resourceId, QString name, std::optional<QString> mime)> openAttachment;
    // A deck card was clicked: the host shows the note's slides.
    std::function<void()> openDeck;
    std::function<QCoro::Task<std::optional<QString>>(QString title)> queryNoteContentForPreview;
    std::function<QCoro::Task<QStringList>(QString title)> queryNoteTagsForPreview;
    std::function<QCoro::Task<std::optional<QString>>(QString title)> resolveNoteIdByTitle;
    // A whiteboard block's board went live, with the handle the shell keeps,
    // and no block is live any more; either may be absent.
    // A note of the vault for a whiteboard's reference card: (id, title).
    std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>()> onPickNote;
    std::function<void(CanvasModeHandle handle)> onEnterCanvasMode;
    std::function<void()> onExitCanvasMode;
    // Another note's saved text for embed and reference cards (the home
    // page's loader; a separate note window gives none).
    blocks::EmbedContentLoader getEmbedContent;

    // Pane commands reached from the editor's menus and keys.
    InsertMenuActions insertMenuActions;
    std::function<void()> onInsertImage;
    std::function<void()> onInsertTable;
    std::function<void()> onInsertCodeBlock;
    std::function<void()> onInlineCode;
    std::function<void()> onInsertAttachment;
    std::function<void()> onInsertDiagram;
    std::function<void()> onInsertWhiteboard;
    std::function<void()> onInsertDrawing;
    std::function<void()> onOpenStickerPanel;
    std::function<void()> onOpenMathFormulaPanel;
    std::function<void(int level)> onSetHeading;
    std::function<void(const QString& align)> onTitleAlignChanged;
    std::function<void()> onBullet;
    std::function<void()> onOrdered;
    std::function<void()> onTask;
    std::function<void()> onQuote;
    std::function<void()> onInsertFoldMarker;
    std::function<void()> onActivateSearchBar;
    std::function<void()> onPrint;
    std::function<void()> onShowExport;
    std::function<void()> onShowHistory;
    std::function<void()> onFocusTitleAtEnd;
    // Shown by no act of the user (a vault's start reopening its last note):
    // it never asks for the keyboard on its own while a text field holds it;
    // a click in it still gives it the keyboard.
    bool leavesKeyboardToAField = false;
    std::function<void(const QString& nodeId, const QString& text, const QDateTime& due, int remindMinutes)>
        onTaskReminderSchedule;
    // A task's reminder went (task dropped, cleared or converted): its
    // scheduled notification must go too.
    std::function<void(const QString& nodeId)> onTaskReminderCancel;
    std::function<void()> onFormatPainterChanged;
    // The painter was switched off: the pane clears its own painter flags.
    std::function<void()> onFormatPainterDisarmed;
    std::function<void()> onTogglePenMode;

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
