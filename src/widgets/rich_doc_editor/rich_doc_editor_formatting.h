#pragma once
// Formatting and block commands: the character styles of the selection
// (named styles, superscript and subscript, colour, highlight and size,
// clearing), what kind of block the selected blocks are (code, task, list,
// quote, heading, alignment, list start numbers, the task skeleton), moving
// blocks up and down, the format at the caret the painter copies and paints,
// and what the selection toolbar and the context menu reflect of the
// selection, with the colours they last used. The controller, the keys, the
// menus and the toolbar run these; the part sees the editor through its
// context and the host below.
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/nodes.h"
#include "core/editor/format_painter_manager.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <utility>

class EditorContext;
namespace blocks {
class BlockSideTables;
}

// What the formatting commands need of the editor beyond its context.
class EditorFormattingHost {
public:
    virtual ~EditorFormattingHost() = default;
    // The controller's toolbar state follows the styles at the caret.
    virtual void syncFormattingToController() = 0;
    // The Markdown is stale: the next tick exports it.
    virtual void markMdDirty() = 0;
    // The export is stale as a whole (a code block made or split): the next
    // draft writes everything again.
    virtual void forgetExportedMarkdown() = 0;
    // A formatting toggle went in: typing after it starts a new undo step.
    virtual void noteFormatToggle() = 0;
    virtual void showToast(const QString& message, const QString& icon) = 0;
    // The typing styles drop what a cleared selection dropped.
    virtual void clearInlineFormattingFromPreferences() = 0;
    virtual std::optional<int> headingLevelOf(const docedit::DocumentNode& node) const = 0;
    virtual docedit::AttributionPtr headingBodyAttrForLevel(int level) const = 0;
    virtual double headingSizeForLevel(int level) const = 0;
    virtual double runtimeFontSize() const = 0;
    // This note's task reminders and list start numbers.
    virtual blocks::BlockSideTables& sideTables() const = 0;
    virtual bool focused() const = 0;
    virtual void releaseFocus() = 0;
    virtual void requestFocus() = 0;
    // The document's nodes without the virtual header and footer.
    virtual QList<docedit::NodePtr> bodyNodes() const = 0;
    virtual int virtualHeaderOffset() const = 0;
    virtual QString newNodeId() = 0;
    virtual void ensureTrailingCaretParagraph() = 0;
    // Moves the blocks by `delta` places with the block-move engine the drag shares.
    virtual void moveBlocks(const QStringList& ids, int delta) = 0;
    // A size chosen from the menu does not bring the toolbar back at once.
    virtual void skipNextSelectionToolbar() = 0;
};

class EditorFormatting {
public:
    EditorFormatting(EditorContext& context, EditorFormattingHost& host);
    EditorFormatting(const EditorFormatting&) = delete;
    EditorFormatting& operator=(const EditorFormatting&) = delete;

    // ---- Character formatting (an expanded selection changes the text with
    // one snapshot and one batch; a caret changes only the typing styles)
    void toggleInlineAttribution(const QString& name);
    // Superscript and subscript exclude each other.
    void toggleSuperSubscript(bool isSuper);
    // One value of the attribution's kind per selected character.
    void toggleColorAttribution(const docedit::AttributionPtr& attribution);
    // kind: "text_color", "highlight" or "font_size".
    void removeAttributionOfType(const QString& kind);
    void toggleTextColorLastUsed();
    void toggleHighlightLastUsed();
    void clearInlineFormatting();
    // The Format submenu's and the toolbar's colour choices; none clears.
    void applyHighlightFromMenu(const std::optional<QString>& hex);
    void applyTextColorFromMenu(const std::optional<QString>& hex);

    // ---- The format at the caret and the format painter's paint
    using BlockFormat = ::BlockFormat;
    struct FormatAtCursor {
        std::optional<BlockFormat> block;
        docedit::AttributionList inlineAttributions;
    };
    FormatAtCursor getFormatAtCursor() const;
    // The kind and the styles put on the selection's text with one history
    // snapshot; false when it holds no text to paint.
    bool paintSelectionWithFormat(const docedit::DocumentSelection& selection, const std::optional<BlockFormat>& block,
                                  const docedit::AttributionList& attributions);
    void applyBlockFormat(const docedit::NodePtr& node, const BlockFormat& format);
    // The inline styles of [start, end) replaced by the painted ones.
    void applyInlineAttributions(const docedit::NodePtr& node, int start, int end,
                                 const docedit::AttributionList& attributions);
    static void stripHeadingBodyAttrs(docedit::AttributedText& text);

    // ---- Block kinds (a converted block keeps its id; a task that stops
    // being one loses its reminder and its scheduled notification)
    void safeHeading(int level);
    void setHeadingLevel(int level, const docedit::NodePtr& node);
    void toggleUnorderedListNode();
    void toggleOrderedListNode();
    void toggleTaskNode();
    void toggleBlockquoteNode();
    void toggleCodeBlockNode();
    void splitOneCodeBlockToParagraphs(const docedit::NodePtr& node, int index);
    // "left", "center", "right" or "justify" for the blocks of the selection;
    // on the title (or with no selection) the title's own alignment.
    void setBlockAlign(const QString& align);
    // Ordered item start number; none continues the list before it.
    void setListStartNumber(const docedit::NodePtr& item, std::optional<qint64> number);
    // Three empty tasks at the end of a note that has none.
    void appendTodoSkeleton();
    // The selected blocks one place up or down; a toast at the body's edge.
    void handleMoveBlockUp();
    void handleMoveBlockDown();
    // Drops a task's reminder and cancels its scheduled notification.
    void dropTaskReminder(const QString& nodeId);
    // First and last node index of a selection; a selection ending at offset 0
    // of a later block leaves that block out. (-1, -1) when a node is missing.
    std::pair<int, int> selectionNodeRange(const docedit::DocumentSelection& selection) const;
    // The composer's selection, else the one the controller last knew (put back).
    std::optional<docedit::DocumentSelection> restoreSelectionIfNeeded();
    // Plain text of a paragraph, list item or task; inline formulas as "$latex$".
    static QString plainTextOfConvertibleNode(const docedit::NodePtr& node);
    // Releases the focus around a change and asks for it back after the frame.
    void rebuildWithTemporaryFocusBreak(const std::function<void()>& change);

    // ---- What the selection toolbar and the context menu reflect
    struct ActiveStyles {
        std::optional<double> fontScale;
        std::optional<QString> highlightHex;
        std::optional<QString> textColorHex;
    };
    ActiveStyles getActiveStylesAtSelection() const;
    std::optional<QString> getActiveAlignAtSelection() const;
    // The heading factor of the node at the selection's end and the size shown.
    double fontSizeHeadingFactor() const;
    double shownFontSize() const;
    QString fontSizeLabel() const;
    // A size from the menu or the dialog: its scale goes to the controller.
    void chooseFontSize(double size);

    // The colours last chosen (the bars' swatches, the shortcuts' colour)
    // and the recent ones the colour panels offer first.
    std::optional<QString> lastHighlightColorHex_;
    std::optional<QString> lastTextColorHex_;
    QStringList recentHighlightColors_;
    QStringList recentTextColors_;

private:
    void toggleList(docedit::ListItemType kind);

    EditorContext& context_;
    EditorFormattingHost& host_;
};
