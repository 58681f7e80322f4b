#pragma once
// Versions of the note for its history: when one is worth keeping (typing
// since the last one, every few minutes, Ctrl+S, leaving the note), the
// history dialog, and a version loaded back into the editor as an edit.
#include "utils/json.h"
#include "utils/timer_source.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EditorPaneHistory : public EditorPanePart {
    Q_OBJECT

public:
    static constexpr qint64 kHistoryRestoreRetryMs = 200;

    explicit EditorPaneHistory(EditorPaneContext& pane);
    ~EditorPaneHistory() override;

    // Something was typed since the last version.
    bool dirtySinceSnapshot() const { return dirtySinceSnapshot_; }
    void markDirty() { dirtySinceSnapshot_ = true; }
    // The note is left: nothing typed yet in the next one.
    void forgetNote() { dirtySinceSnapshot_ = false; }
    // Hands the last draft to the note history when history is on; a write
    // clears the dirty mark, a failure keeps it for the next trigger.
    QCoro::Task<void> saveHistorySnapshot(QString trigger, bool isManualSave = false,
                                          std::optional<QString> overrideNotePath = std::nullopt);
    // Loads a version into a fresh editor, from where it is saved as an edit.
    QCoro::Task<void> restoreFromHistorySnapshot(Json draftMap);
    // The note's versions over the window, compared with its stored content.
    Q_INVOKABLE void showHistoryDialog();
    QCoro::Task<void> openHistoryDialog();
    // The note is left for another: a version of it when something was typed.
    void leavingNote(const QString& notePath);

    void buildingEditor(RichDocEditorParams& params) override;
    void disposing() override;

    // The vault folder a note's file lies in.
    static QString vaultRootOf(const QString& notePath);

private:
    void armCheckpointTimer();

    bool dirtySinceSnapshot_ = false;
    std::unique_ptr<TimerSource::Handle> checkpointTimer_;
    std::unique_ptr<TimerSource::Handle> historyRetry_;
};
