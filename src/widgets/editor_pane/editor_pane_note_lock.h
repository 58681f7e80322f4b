#pragma once
// The note's own password from the pane: set it, or remove it once the
// stored note proves it; the header, the mini header and the toolbar show
// whether the note has one.
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

class EditorPaneNoteLock : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(bool noteLocked READ noteLocked NOTIFY noteLockChanged)
    Q_PROPERTY(QString lockTooltip READ lockTooltip NOTIFY noteLockChanged)

public:
    explicit EditorPaneNoteLock(EditorPaneContext& pane);

    bool noteLocked() const;
    QString lockTooltip() const;
    // Sets a note password on a note without one, removes it from a note
    // with one (after the password was proven). Completes when stored.
    QCoro::Task<void> handleToggleNoteLock();
    Q_INVOKABLE void toggleNoteLock();

Q_SIGNALS:
    // The note has a password now, or none, or the pane shows another note.
    void noteLockChanged();
};
