#pragma once
// The editor's caret: where it is and what holds it, the body's first and
// last places it may rest, the guard that keeps it out of the virtual header
// and footer and off hidden characters, and the clamp that brings a saved
// selection back into a changed document. Typing, paste, links, the pointer
// and the drafts reach it through the context; the drawn caret is the view's.
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/nodes.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EditorContext;

// What the caret needs of the editor beyond its context.
class EditorCaretHost {
public:
    virtual ~EditorCaretHost() = default;
    // Another layer (decorations, page ink) takes the input: no caret.
    virtual bool suppressEditorCaret() const = 0;
    // The document's nodes without the virtual header and footer.
    virtual QList<docedit::NodePtr> bodyNodes() const = 0;
};

class EditorCaret {
public:
    EditorCaret(EditorContext& context, EditorCaretHost& host);
    EditorCaret(const EditorCaret&) = delete;
    EditorCaret& operator=(const EditorCaret&) = delete;

    // The paragraph holding the caret, with the selection's offsets in it.
    struct ParagraphCtx {
        std::shared_ptr<const docedit::ParagraphNode> node;
        int start = 0;
        int end = 0;
        bool collapsed = true;
    };
    // None when the selection's end is not in a paragraph's text; a
    // selection over several nodes counts as collapsed at its end.
    std::optional<ParagraphCtx> paragraphCtx() const;
    // Code, maths, diagrams and quotes: pasted text goes in as text only.
    bool isCaretInStructuralBlock() const;
    // The paragraph nearest to the index that can take the caret.
    std::shared_ptr<const docedit::ParagraphNode> nearestCaretParagraph(int index) const;
    // The text of the node holding the selection's end; empty without one.
    QString caretParagraphText() const;
    // The first and last places of the body (past the virtual header, before the footer).
    std::optional<docedit::DocumentPosition> getFirstBodyPosition() const;
    std::optional<docedit::DocumentPosition> getLastBodyPosition() const;

    // Keeps the caret out of the virtual header and footer and off hidden
    // characters (wiki brackets, prefixes, markers); runs on every selection change.
    void guardCursorAgainstHiddenZones();
    static bool isHiddenCharacterAt(const docedit::AttributedText& text, int offset);
    // Whether a pointer at this global point is over the note body rather
    // than the virtual header.
    bool isPositionInEditableContent(const QPointF& globalPosition) const;

    // A saved selection brought into the live document: offsets clamped to
    // their node's text, a gone node replaced by the fallback position.
    std::optional<docedit::DocumentSelection> clampSelectionToDoc(
        const std::optional<docedit::DocumentSelection>& selection) const;
    // The start of the first text node of the body.
    std::optional<docedit::DocumentPosition> fallbackPosition() const;
    std::optional<docedit::DocumentSelection> fallbackSelection() const;
    // The node of that id, also one the id index has not caught up with.
    docedit::NodePtr tryGetNodeById(const QString& id) const;
    // No selection and no caret (nothing without a document).
    void clearSelection();

private:
    // Rules and blocks the caret cannot rest in after a cut.
    bool refusesCaret(const docedit::ParagraphNode& paragraph) const;

    EditorContext& context_;
    EditorCaretHost& host_;
    // Set while the guard moves the caret: its own move is not guarded again.
    bool guardingSelection_ = false;
    // Where the guard last let the caret be: the side it came from decides
    // which edge of a hidden run it lands on.
    std::optional<docedit::DocumentSelection> lastGuardedSelection_;
};
