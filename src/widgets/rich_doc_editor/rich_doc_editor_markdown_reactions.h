#pragma once
// The editor's Markdown reactions: after a change of the caret's paragraph,
// the typing shortcuts ("---" a rule, "> " a quote, "# " a heading) and the
// marks that stay continuous while typing (a heading's body, a formula, a web
// link), run once per frame or before the next key.
#include "core/doc_editor/attribution.h"
#include "core/doc_editor/nodes.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

class EditorContext;

// What the reactions need of the editor beyond its context.
class EditorMarkdownReactionsHost {
public:
    virtual ~EditorMarkdownReactionsHost() = default;
    // A paragraph rewritten in place or history being put back: no reactions.
    virtual bool reactionsPaused() const = 0;
    // Runs `reaction` after the frame, or before the next key if that comes first.
    virtual void queueChangeReaction(std::function<void()> reaction) = 0;
    // The paragraph's text through the editor's one rewriting path, with history.
    virtual void rewriteParagraph(const docedit::ParagraphNode& paragraph, const QString& text) = 0;
    // The links' own continuations: wiki links cut back, a web link carried on.
    virtual void scheduleWikiLinkRepairIfNeeded(const QString& nodeId) = 0;
    virtual bool applyStickyWebLinkAtCaretIfNeeded(const QString& nodeId) = 0;
    // Old link syntax read as native links; true when it changed the paragraph.
    virtual bool normalizeLegacyLinks(const QString& nodeId) = 0;
};

class EditorMarkdownReactions {
public:
    EditorMarkdownReactions(EditorContext& context, EditorMarkdownReactionsHost& host);
    EditorMarkdownReactions(const EditorMarkdownReactions&) = delete;
    EditorMarkdownReactions& operator=(const EditorMarkdownReactions&) = delete;

    // The document changed: queues the reactions for the caret's paragraph.
    void onDocumentChange();
    // A heading's body mark kept over the whole paragraph while it is typed.
    bool applyStickyHeadingBodyAtCaretIfNeeded(const QString& nodeId);
    // A character typed beside an inline formula joins it.
    bool applyStickyInlineMathAtCaretIfNeeded(const QString& nodeId);
    bool isApplyingMdShortcut() const { return isApplyingMdShortcut_; }

    // The level of a heading: its body mark, else its metadata.
    static std::optional<int> headingLevelOf(const docedit::DocumentNode& node);
    static docedit::AttributionPtr headingBodyAttrForLevel(int level);

private:
    EditorContext& context_;
    EditorMarkdownReactionsHost& host_;
    // Set while a shortcut replaces its paragraph: that change runs no shortcut.
    bool isApplyingMdShortcut_ = false;
};
