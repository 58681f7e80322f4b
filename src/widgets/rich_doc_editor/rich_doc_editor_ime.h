#pragma once
// The editor's input method: the delta filter every batch passes, the input
// client over the present editor (a new one with each load), whether a
// composition is in progress, the break that ends one before undo, redo and
// some keys, and the counted overlays of other layers that take the keyboard.
#include "widgets/rich_doc_editor/tessik_ime_delta_interceptor.h"

#include <functional>
#include <memory>

class EditorContext;

// What the input method reads and asks of the editor beyond its context.
class EditorImeHost {
public:
    virtual ~EditorImeHost() = default;
    virtual bool editorFocused() const = 0;
    // The editor's caret hides while another layer takes the input.
    virtual bool editorCaretSuppressed() const = 0;
    virtual void setEditorCaretSuppressed(bool suppressed) = 0;
    // The editor gives up the keyboard, or asks for it back.
    virtual void releaseFocus() = 0;
    virtual void requestFocus() = 0;
    // The platform's input method should commit what it composes.
    virtual void requestPlatformCommit() = 0;
};

class EditorIme {
public:
    EditorIme(EditorContext& context, EditorImeHost& host);
    ~EditorIme();
    EditorIme(const EditorIme&) = delete;
    EditorIme& operator=(const EditorIme&) = delete;

    // The filter of every delta batch, the headless client's and the view's.
    TessikImeDeltaInterceptor& imeInterceptor() { return imeInterceptor_; }
    const TessikImeDeltaInterceptor& imeInterceptor() const { return imeInterceptor_; }
    // Follows the setting: with smart punctuation off the filter undoes it.
    void setSmartPunctuation(bool on) { imeInterceptor_.stripSmartPunctuation = !on; }

    // A new client over a new editor, its deltas through the filter; none
    // drops the client (before the editor it reads goes).
    void attachEditor(docedit::Editor* editor);
    docedit::ImeInputClient* imeClient() const { return client_.get(); }

    // A non-empty composing range is in progress.
    bool isMacOSImeComposingActive() const;
    // Ends a composition in progress: the platform commits what it holds,
    // and what is already in the text stays there.
    void breakImeCompositionSoft();
    // Before the document goes: the composing range is dropped, the text kept.
    void finishComposing();

    // Counted overlays that take the keyboard: nested ones give it back only
    // when the last one closes.
    void suspendImeForOverlay();
    void resumeImeAfterOverlay();
    int imeOverlaySuspendCount() const { return imeOverlaySuspendCount_; }
    // Answers whether the keyboard focus now rests on an item outside the
    // editor (a field the user went to): the end of an overlay leaves it there.
    void setFocusHeldElsewhere(std::function<bool()> query) { focusHeldElsewhere_ = std::move(query); }

private:
    EditorContext& context_;
    EditorImeHost& host_;
    TessikImeDeltaInterceptor imeInterceptor_;
    std::unique_ptr<docedit::ImeInputClient> client_;
    int imeOverlaySuspendCount_ = 0;
    std::function<bool()> focusHeldElsewhere_;
};
