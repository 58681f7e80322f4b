#pragma once
// What the note holds as the outline shows it: its headings and tasks, read
// from each draft (or the source text), the heading the caret is under, and
// the note's word count; jumps to a heading or a task.
#include "utils/json.h"
#include "utils/outline_utils.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantList>

// Heading offsets count characters of the note as Markdown ("## text" plus
// a line break per heading).
struct DerivedOutline {
    QList<OutlineItem> headings;
    QList<OutlineTaskItem> tasks;
    // Per block id: the offset of the last heading at or before the block.
    QHash<QString, int> headingAtBlock;
};

class EditorPaneOutline : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(QVariantList outline READ outlineForView NOTIFY outlineChanged)
    Q_PROPERTY(QVariantList outlineTaskList READ outlineTasksForView NOTIFY outlineChanged)
    Q_PROPERTY(int wordCount READ wordCount NOTIFY wordCountChanged)

public:
    explicit EditorPaneOutline(EditorPaneContext& pane);

    const QList<OutlineItem>& outlineItems() const { return outlineItems_; }
    const QList<OutlineTaskItem>& outlineTasks() const { return outlineTasks_; }
    static DerivedOutline deriveOutlineFromDraftMap(const Json& draftMap);
    // A draft's outline, told only when it differs.
    void applyOutline(const Json& draftMap);
    // An outline read elsewhere (the stored document, the source text).
    void showOutline(const DerivedOutline& outline);
    void showOutline(QList<OutlineItem> headings, QList<OutlineTaskItem> tasks);
    // {level, text, position, index} per heading; {text, checked, indent} per task.
    QVariantList outlineForView() const;
    QVariantList outlineTasksForView() const;
    // The caret's offset as the outline counts it: the last heading at or
    // before the caret's block; -1 before the first heading.
    int caretOutlineOffset() const { return caretOutlineOffset_; }
    // Scrolls to the heading of outline entry `index`; the outline leaves
    // out empty headings, so the block is found by the same count.
    Q_INVOKABLE void jumpToOutlineItem(int index);
    // The entry whose heading starts at `offset`.
    void jumpToHeadingAt(int offset);
    Q_INVOKABLE void jumpToTask(const QString& text);

    int wordCount() const { return wordCount_; }
    void setWordCount(int words);

    // The note is left: its outline goes.
    void forgetNote();

    void buildingEditor(RichDocEditorParams& params) override;

Q_SIGNALS:
    void outlineChanged();
    void caretOffsetChanged();
    void wordCountChanged();

private:
    void onCaretMoved();

    QList<OutlineItem> outlineItems_;
    QList<OutlineTaskItem> outlineTasks_;
    QHash<QString, int> headingAtBlock_;
    int caretOutlineOffset_ = -1;
    int wordCount_ = 0;
};
