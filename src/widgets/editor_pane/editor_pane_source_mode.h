#pragma once
// The pane's Markdown source mode: the source field and its rendered
// preview, loading the note into the field, writing the field back into the
// note's stored document after typing pauses, the outline and the title it
// follows. The field is there in both modes (find, links and inserts use it).
#include "utils/timer_source.h"
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/editor_pane/markdown_preview.h"
#include "widgets/editor_pane/markdown_source_mode.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QQuickItem;

class EditorPaneSourceMode : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(MarkdownSourceMode* source READ source CONSTANT)
    // The source text rendered; shown in place of the field while previewOn.
    Q_PROPERTY(MarkdownPreview* preview READ preview CONSTANT)
    Q_PROPERTY(bool previewOn READ previewOn NOTIFY previewChanged)

public:
    // What the pane does of the field's changes that no part owns.
    struct Actions {
        // The body was typed (the tag assistant looks again).
        std::function<void()> bodyTyped;
        // The field scrolled to `offset` of `maxExtent`.
        std::function<void(double offset, double maxExtent)> scrolled;
    };
    EditorPaneSourceMode(EditorPaneContext& pane, Actions actions);

    MarkdownSourceMode* source() const { return source_; }
    MarkdownPreview* preview() const { return preview_; }
    bool previewOn() const { return previewOn_; }
    // Between the source field and its rendering (source mode only).
    Q_INVOKABLE void togglePreview();
    // The preview while it shows, else the field.
    QQuickItem* shownItem() const;

    // The note as Markdown into the field (its stored document read); true
    // once the field shows it, false when the pane or the note changed first.
    QCoro::Task<bool> loadText();
    // Another note comes: what the field holds is not its text, and the old
    // heading's rename is not asked any more.
    void leaveNote();
    // The field takes the pane's look again; refreshPreview renders anew.
    void applyLook();
    void refreshPreview();
    // The field's text is written into the note's stored document now.
    void persistNow();
    void placeCaret(int offset);
    // The field's selection replaced by the text, the caret after it.
    void insertTextAtCursor(const QString& text);
    // The note's body becomes the text; the field shows it too.
    void rewriteBody(const QString& text);

Q_SIGNALS:
    void previewChanged();

private:
    MarkdownSourceHost sourceHost();
    MarkdownSourceLook sourceLook() const;
    MarkdownPreviewHost previewHost();
    void onSourceBody(const QString& text);
    // The outline follows the source 500 ms after its last change.
    void scheduleOutline();
    void refreshOutline();
    void syncTitleFromSource(const QString& text);

    Actions actions_;
    MarkdownSourceMode* source_ = nullptr;
    MarkdownPreview* preview_ = nullptr;
    bool previewOn_ = false;
    // The source text waits for typing to pause before it becomes blocks.
    std::unique_ptr<TimerSource::Handle> saveTimer_;
    std::unique_ptr<TimerSource::Handle> outlineTimer_;
    std::unique_ptr<TimerSource::Handle> titleTimer_;
    bool savePending_ = false;
    int loadSeq_ = 0;
    // A note's text is being read into the field.
    bool loading_ = false;
};
