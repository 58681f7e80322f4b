#pragma once
// The narrow layout's formatting bar over the on-screen keyboard and its
// three sheets (heading, insert, more), acting on the active editor pane.
// The layout owns it and hands it what it reads of the frame; the views reach
// it as the layout's `keyboard`.
#include "utils/timer_source.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class EditorPaneState;

class KeyboardBars : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home layout")
    // The floating chat panel is open: the bar stands aside for it.
    Q_PROPERTY(bool chatOpen READ chatOpen NOTIFY chatOpenChanged)

public:
    struct Context {
        // The editor pane of the active tab; null without tabs.
        std::function<EditorPaneState*()> activeEditor;
        std::function<bool()> narrowLayout;
        std::function<bool()> focusMode;
        // The page's timers as they are when a sheet's choice waits.
        std::function<TimerSource&()> timers;
        // A whiteboard is being edited: the canvas bar stands in the bar's place.
        std::function<bool()> canvasMode;
    };
    explicit KeyboardBars(Context context, QObject* parent = nullptr);
    ~KeyboardBars() override;

    // The keyboard toolbar for these inputs (the focus item only makes the
    // binding follow the focus): {shown, bottom, compact, buttons}.
    Q_INVOKABLE QVariantMap toolbar(double keyboardInset, double width, double height, QObject* focusItem) const;
    // A toolbar button on the active editor pane; nothing without one.
    Q_INVOKABLE void toolbarTap(const QString& id);
    // The toolbar's three sheets for the active pane, which the sheet then
    // keeps acting on: "more" and "insert" as {columns, items: [{id, icon,
    // label}]}, "heading" as {rows: [{level, label, fontSize, weight}]}.
    Q_INVOKABLE QVariantMap sheet(const QString& kind, double width, double height);
    // A sheet's choice once it closed: a grid item 250 ms later, a heading
    // level at once; nothing when its pane is gone.
    Q_INVOKABLE void sheetChosen(const QString& kind, const QString& id);

    bool chatOpen() const;

Q_SIGNALS:
    void chatOpenChanged();

private:
    Context context_;
    // The pane a sheet was opened for, and its choice on the way.
    QPointer<EditorPaneState> sheetPane_;
    std::unique_ptr<TimerSource::Handle> sheetAction_;
    bool chatOpen_ = false;
};
