#pragma once
// The narrow layout's canvas mode: the holder of the handle a live
// whiteboard gave the shell, the compact mode bar bound to that board, and
// its two sheets (further commands, and the default line style). Every
// action asks the handle for the board when it runs and does nothing once
// the board is gone.
#include "widgets/canvas/canvas_mode_bar.h"
#include "widgets/canvas/canvas_mode_handle.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class EditorPaneState;

class MobileCanvasBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home layout")
    // A whiteboard is being edited (the holder has a handle).
    Q_PROPERTY(bool held READ held NOTIFY changed)
    // The handle still gives a board; without one the bar is an empty strip.
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(CanvasModeBarController* bar READ bar CONSTANT)
    Q_PROPERTY(QColor paper READ paper NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)

public:
    explicit MobileCanvasBar(std::function<EditorPaneState*()> activeEditor, QObject* parent = nullptr);

    void enter(CanvasModeHandle handle);
    void leave();
    const std::optional<CanvasModeHandle>& handle() const { return handle_; }

    bool held() const { return handle_.has_value(); }
    bool present() const;
    CanvasModeBarController* bar() { return &bar_; }
    // The paper of the note shown, and the ink that reads on it.
    QColor paper() const;
    QColor ink() const;

    // The more sheet's tiles as the board is now: [{id, icon, label,
    // enabled}], a divider with an empty id.
    Q_INVOKABLE QVariantList moreTiles() const;
    // A tile chosen once its sheet closed; a disabled one does nothing.
    // "lineStyle" opens the next sheet, which the view does.
    Q_INVOKABLE void moreChosen(const QString& id);
    // The line style sheet: [{id, icon, label, checked}] for the four
    // styles, then a divider and "applyAll".
    Q_INVOKABLE QVariantList lineStyleRows() const;
    Q_INVOKABLE void lineStyleChosen(const QString& id);
    // A sheet of the bar opened or closed: the board stays live under it
    // (its lost keyboard is no tap outside) and takes the keys again after.
    Q_INVOKABLE void sheetShown(bool open);

Q_SIGNALS:
    void changed();
    void moreSheetRequested();

private:
    void attach();

    std::function<EditorPaneState*()> activeEditor_;
    std::optional<CanvasModeHandle> handle_;
    CanvasModeBarController bar_;
    QMetaObject::Connection gone_;
};
