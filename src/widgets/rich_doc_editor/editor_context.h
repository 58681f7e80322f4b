#pragma once
// What a feature of the rich editor sees of the editor it belongs to: the
// live document and composer, the way to change them, and the editor's
// services (drafts, history, frames, layout, clock and timers). The state
// implements it; a feature holds a reference and never the state itself, so
// it builds and tests against this header alone and the state's header can
// change under it.
#include "core/doc_editor/document_position.h"
#include "core/doc_editor/editor.h"

#include <QtCore/QString>
#include <Qt>

#include <functional>
#include <optional>

class EditorCaret;
class EditorLayoutPort;
class EditorScrollPort;
class TimerSource;
struct RichDocEditorParams;

class EditorContext {
public:
    virtual ~EditorContext() = default;

    // False once the editor is torn down: late callbacks do nothing then.
    virtual bool mounted() const = 0;
    // What the pane handed the editor last (paper and font colours, ...).
    virtual const RichDocEditorParams& params() const = 0;
    // Null between documents (before the first load, after disposal).
    virtual docedit::Document* document() const = 0;
    virtual docedit::DocumentComposer* composer() const = 0;
    // Runs a request batch on the present editor; nothing without one.
    virtual void execute(const docedit::RequestBatch& batch) = 0;
    void execute(const docedit::RequestPtr& request) { execute(docedit::RequestBatch{request}); }
    // A large note's top gives way to the whole note, for work on all of it.
    virtual void ensureWholeNote() = 0;
    // A feature's edit went in: the next tick drafts and exports it.
    virtual void markEdited() = 0;
    // The draft goes to the owner now; `reason` names the edit in the log
    // and says whether it may pass an input method's composition.
    virtual void emitDraft(const QString& reason) = 0;
    virtual void pushHistorySnapshot(const QString& tag, bool force = false) = 0;
    virtual void setSelection(const std::optional<docedit::DocumentSelection>& selection) = 0;
    // An overlay that takes the user's attention hides the selection toolbar.
    virtual void hideSelectionToolbar() = 0;
    // The view builds its content again.
    virtual void requestRebuild() = 0;
    // Work for after the next frame (tests run it as a frame step).
    virtual void addPostFrameCallback(std::function<void()> fn) = 0;
    // Asks the view for a frame without rebuilding (post-frame work waits for one).
    virtual void requestFrame() = 0;
    // The editor's clock and timers (tests drive both).
    virtual qint64 nowMs() const = 0;
    virtual TimerSource& timers() const = 0;
    // None before the view has laid out.
    virtual EditorLayoutPort* layoutPort() const = 0;
    virtual EditorScrollPort* scrollPort() const = 0;
    // The caret's place and rules (rich_doc_editor_caret.h), shared by
    // typing, paste, links, the pointer and the drafts.
    virtual EditorCaret& caret() = 0;
};

// Control and Command are one key here.
inline bool commandDown(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::ControlModifier; }
// A pinch that scales by less than this is no zoom step.
inline constexpr double kPinchThreshold = 0.005;
