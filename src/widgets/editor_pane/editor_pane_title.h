#pragma once
// The note's title as the pane edits it: the field's text while typed, the
// rename reported to the host once typing pauses or the field is left, and a
// rename made elsewhere shown without counting as typing.
#include "utils/timer_source.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

class EditorPaneTitle : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(QString titleText READ titleText WRITE setTitleText NOTIFY titleTextChanged)
    Q_PROPERTY(bool editingTitle READ isEditingTitle NOTIFY editingTitleChanged)

public:
    static constexpr qint64 kTitleDebounceMs = 1500;

    explicit EditorPaneTitle(EditorPaneContext& pane);
    ~EditorPaneTitle() override;

    QString titleText() const { return titleText_; }
    // A keystroke in the title field.
    void setTitleText(const QString& text);
    // Enter or leaving the field: reports the rename once.
    Q_INVOKABLE void commitTitle(bool focusEditorAfter);
    bool isEditingTitle() const { return isEditingTitle_; }
    // A tap on the header's title: its field shows and takes the focus.
    Q_INVOKABLE void beginTitleEdit();
    // The note was renamed elsewhere (the library's list): the header shows
    // the new title without the change counting as typing.
    void showRenamedTitle(const QString& title);
    // A title committed in the Properties tab or by the chat: nothing when
    // it is the current one; otherwise the rename goes to the owner.
    void handleTitleChangedFromProperties(const QString& text);
    // The field shows the note's title again unless the user is typing one.
    void followTitle();
    // The field shows a title the source text's heading gives.
    void showHeadingTitle(const QString& text);
    // Set while the field's text is set by the pane, not typed.
    bool settingTextProgrammatically() const { return settingTextProgrammatically_; }

    // ---- The pane's switch -------------------------------------------------
    // A rename typed just before the switch, still waiting for its pause:
    // the title typed, which belongs to the note left. The wait ends.
    std::optional<QString> takePendingRename();
    // The field shows the new note's title, not being edited.
    void resetForNote();

    void disposing() override;

Q_SIGNALS:
    void titleTextChanged();
    void editingTitleChanged();

private:
    // The open editor's word count holds the title.
    void passTitleToEditor();
    void setTextQuietly(const QString& text);

    QString titleText_;
    std::optional<QString> titleAtEditStart_;
    bool isEditingTitle_ = false;
    bool settingTextProgrammatically_ = false;
    std::unique_ptr<TimerSource::Handle> titleDebounce_;
};
