#pragma once
// Typing in the rich editor: the global key handler with the editor's own
// shortcuts, the ordered chain of keyboard actions, text put in at the caret
// without the input method, and the one path that rewrites a paragraph's text
// (with the Markdown shortcuts a rewrite may turn into a block). The caret is
// the caret's (rich_doc_editor_caret.h), the input method its own
// (rich_doc_editor_ime.h).
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/keyboard.h"
#include "core/doc_editor/nodes.h"

#include <QtCore/QString>
#include <Qt>

#include <functional>
#include <optional>
#include <utility>

class EditorAi;
class EditorClipboard;
class EditorCommandPort;
class EditorContext;
class EditorDrafts;
class EditorFind;
class EditorFormatting;
class EditorHistory;
class EditorIme;
class EditorLatexPreview;
class EditorLayersPort;
class EditorLinkTyping;
class EditorLinks;
class EditorMath;
class EditorMenus;
class EditorPointer;
class EditorSelectionReport;
class EditorSlashMenu;
class EditorStyles;

// What typing needs of the editor beyond its context: the parts a key may
// reach and the few rules of the core it reads.
class EditorTypingHost {
public:
    virtual ~EditorTypingHost() = default;
    // The editor a key's context acts on; null between documents.
    virtual docedit::Editor* editor() const = 0;
    virtual bool focused() const = 0;
    // Another layer (decorations, page ink) takes the input.
    virtual bool suppressEditorCaret() const = 0;
    // Before a key that acts on the whole note, the whole note goes in.
    virtual void prepareWholeNoteForKey(int key, Qt::KeyboardModifiers modifiers) = 0;
    // Runs `fn` as a queued task, after the key's own edits.
    virtual void postTask(std::function<void()> fn) = 0;
    virtual void requestFocus() = 0;
    virtual QString newNodeId() = 0;
    // A fresh empty paragraph for the caret to go to.
    virtual docedit::NodePtr caretParagraph() = 0;

    // What the controller and the key handler run and close.
    virtual EditorCommandPort& commands() = 0;
    virtual EditorLayersPort& layers() = 0;
    // The parts a key reaches.
    virtual EditorAi& ai() = 0;
    virtual EditorClipboard& clipboard() = 0;
    virtual EditorDrafts& drafts() = 0;
    virtual EditorFind& find() = 0;
    virtual EditorFormatting& formatting() = 0;
    virtual EditorHistory& history() = 0;
    virtual EditorIme& ime() = 0;
    virtual EditorLatexPreview& latexPreview() = 0;
    virtual EditorLinkTyping& linkTyping() = 0;
    virtual EditorLinks& links() = 0;
    virtual EditorMath& math() = 0;
    virtual EditorMenus& menus() = 0;
    virtual EditorPointer& pointer() = 0;
    virtual EditorSelectionReport& selectionReport() = 0;
    virtual EditorSlashMenu& slashMenu() = 0;
    virtual EditorStyles& styles() = 0;
};

class EditorTyping {
public:
    EditorTyping(EditorContext& context, EditorTypingHost& host);
    EditorTyping(const EditorTyping&) = delete;
    EditorTyping& operator=(const EditorTyping&) = delete;

    // The global key handler: the editor's own shortcuts; true when it used
    // the key. Runs before the action chain, which runs whatever it answers.
    bool onKeyEvent(const docedit::KeyEventInfo& event);
    // The app's actions, the combination block and the framework defaults.
    const docedit::KeyboardActionChain& keyboardActions();
    // Handler and chain together: Handled when either used the key, Blocked
    // or NotHandled when it goes on to text input.
    docedit::ExecutionInstruction runKeyHandlers(docedit::KeyContext& ctx, const docedit::KeyEventInfo& event);
    // The whole path of a key without a view: handler, chain, text input.
    bool processKey(const docedit::KeyEventInfo& event, const docedit::DocumentLayoutQuery* layout = nullptr);
    bool smartListEnter();
    static int lineStartOf(const QString& text, int offset);
    void clearInlineFormattingOnEmptyNewParagraph();
    void selectWholeBlock(const QString& nodeId, int start, int end);

    // Text put in at the caret without the input method.
    void insertCharacter(const QString& text);
    void insertPlainTextAtCaret(const QString& text);
    void insertTextInParagraphPreservingAttributions(const docedit::ParagraphNode& paragraph, int caretAfter, int end,
                                                     const QString& text, int start);
    void insertCharacterInNonParagraphTextNode(const docedit::NodePtr& node,
                                               const docedit::DocumentSelection& selection, const QString& text);

    struct SetParagraphTextOptions {
        bool allowBlockAutoConvert = true;
        bool allowMdPrefixAutoConvert = true;
        std::optional<docedit::DocumentSelection> explicitSelectionAfterEdit;
        bool recordHistory = false;
        bool suppressCaretRestoreOnce = false;
    };
    void setParagraphText(const docedit::ParagraphNode& paragraph, const QString& text,
                          const SetParagraphTextOptions& options);
    void setParagraphText(const docedit::ParagraphNode& paragraph, const QString& text) {
        setParagraphText(paragraph, text, SetParagraphTextOptions());
    }
    // Set while a paragraph is rewritten in place: its own change runs no
    // reactions.
    bool rewritingParagraph() const { return rewritingParagraph_; }
    // The typing styles read from the text before the caret.
    void syncComposerStylesAtCaret();
    void clearInlineFormattingFromPreferences();
    void dropHeadingBodyStylesFromComposerPreferences();

    // A Tab that accepted ghost text is not typed as well.
    bool tabSwallowPending_ = false;
    bool ctrlHeld_ = false;
    bool metaHeld_ = false;
    bool suppressMdPrefixOnce_ = false;
    bool suppressBlockAutoConvertOnce_ = false;

private:
    void buildKeyboardActions();
    void scheduleTypingSnapshot(const QString& tag);

    EditorContext& context_;
    EditorTypingHost& host_;
    std::optional<docedit::KeyboardActionChain> keyActions_;
    bool rewritingParagraph_ = false;
};
