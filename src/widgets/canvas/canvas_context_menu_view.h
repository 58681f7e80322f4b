#pragma once
// One open whiteboard context menu: its rows and the one submenu open
// beside it, where both stand in the window, and the action it ends with.
// The overlay view draws what this holds and reports taps. And the small
// label editor its Edit (a group) and Label (an edge) open.
#include "widgets/canvas/canvas_context_menu.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <optional>

class CanvasContextMenuController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showCanvasContextMenu")
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(QVariantList subRows READ subRows NOTIFY submenuChanged)
    Q_PROPERTY(QPointF origin READ origin CONSTANT)
    Q_PROPERTY(QPointF subOrigin READ subOrigin NOTIFY submenuChanged)
    Q_PROPERTY(int openRow READ openRow NOTIFY submenuChanged)
    Q_PROPERTY(double menuHeight READ menuHeight CONSTANT)
    Q_PROPERTY(double subHeight READ subHeight NOTIFY submenuChanged)
    Q_PROPERTY(QColor ink MEMBER ink_ CONSTANT)
    Q_PROPERTY(QColor paper MEMBER paper_ CONSTANT)
    Q_PROPERTY(bool closed READ closed NOTIFY finished)

public:
    using Done = std::function<void(std::optional<CanvasMenuAction>)>;
    // `at` and `overlay` in the overlay's coordinates.
    CanvasContextMenuController(QList<CanvasMenuItem> rows, QPointF at, QSizeF overlay, QColor ink, QColor paper, Done done,
                                QObject* parent = nullptr);
    ~CanvasContextMenuController() override;

    QVariantList rows() const;
    QVariantList subRows() const;
    QPointF origin() const { return origin_; }
    QPointF subOrigin() const { return subOrigin_; }
    int openRow() const { return openRow_; }
    double menuHeight() const { return canvas_context_menu::panelHeight(rows_); }
    double subHeight() const;
    bool closed() const { return closed_; }

    // A tap on a row of the menu or of the open submenu: a submenu row opens
    // its rows beside it, a callback row closes with none and then runs, a
    // dimmed row or a divider does nothing, any other closes with its action.
    Q_INVOKABLE void tapRow(int index);
    Q_INVOKABLE void tapSubRow(int index);
    // Outside the panels, or Escape.
    Q_INVOKABLE void dismiss() { closeAll(std::nullopt); }

    // The menu that is open now, if any.
    static CanvasContextMenuController* openMenu();

Q_SIGNALS:
    void submenuChanged();
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tap(const CanvasMenuItem& item);
    void closeAll(std::optional<CanvasMenuAction> result);
    static QVariantList toRows(const QList<CanvasMenuItem>& rows);

    QList<CanvasMenuItem> rows_;
    QPointF origin_;
    QSizeF overlay_;
    QColor ink_;
    QColor paper_;
    Done done_;
    int openRow_ = -1;
    QPointF subOrigin_;
    bool closed_ = false;

    friend CanvasContextMenuController* showCanvasContextMenu(QQuickItem*, QList<CanvasMenuItem>, QColor, QColor, QPointF, Done);
    QPointer<QObject> window_;
    QPointer<QQuickItem> view_;
};

// Shows the rows at the global position over the context's whole window
// and completes `done` once: with the chosen action, or none when closed
// otherwise (also when there is no window to show it in).
CanvasContextMenuController* showCanvasContextMenu(QQuickItem* context, QList<CanvasMenuItem> rows, QColor ink,
                                                   QColor paper, QPointF globalPosition,
                                                   CanvasContextMenuController::Done done);

// The one-line label editor at a point: Enter or a press outside gives the
// text, Escape gives none.
class CanvasLabelEditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showCanvasLabelEditor")
    Q_PROPERTY(QString text MEMBER text_ CONSTANT)
    Q_PROPERTY(QString hint MEMBER hint_ CONSTANT)
    Q_PROPERTY(QPointF origin MEMBER origin_ CONSTANT)
    Q_PROPERTY(QColor ink MEMBER ink_ CONSTANT)
    Q_PROPERTY(QColor paper MEMBER paper_ CONSTANT)
    Q_PROPERTY(bool closed READ closed NOTIFY finished)

public:
    using Done = std::function<void(std::optional<QString>)>;
    CanvasLabelEditorController(QString text, QString hint, QPointF origin, QColor ink, QColor paper, Done done,
                                QObject* parent = nullptr);
    ~CanvasLabelEditorController() override;
    bool closed() const { return closed_; }
    Q_INVOKABLE void commit(const QString& text) { close(text); }
    Q_INVOKABLE void cancel() { close(std::nullopt); }
    void setView(QQuickItem* view) { view_ = view; }

Q_SIGNALS:
    void finished();

private:
    void close(std::optional<QString> text);

    QString text_;
    QString hint_;
    QPointF origin_;
    QColor ink_;
    QColor paper_;
    Done done_;
    bool closed_ = false;
    QPointer<QQuickItem> view_;
};

// Shows the editor 200 wide with its top-left at the global position.
CanvasLabelEditorController* showCanvasLabelEditor(QQuickItem* context, const QString& text, const QString& hint,
                                                   QPointF globalPosition, QColor ink, QColor paper,
                                                   CanvasLabelEditorController::Done done);

// The emoji badge picker at a point: a badge from the grid, one typed into
// its field (trimmed; an empty one keeps it open), "__clear__" from its clear
// row, or none for a press beside it.
class CanvasEmojiPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showCanvasEmojiPicker")
    Q_PROPERTY(QStringList emojis MEMBER emojis_ CONSTANT)
    Q_PROPERTY(QString current MEMBER current_ CONSTANT)
    Q_PROPERTY(QPointF origin MEMBER origin_ CONSTANT)
    Q_PROPERTY(QColor ink MEMBER ink_ CONSTANT)
    Q_PROPERTY(QColor paper MEMBER paper_ CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool closed READ closed NOTIFY finished)

public:
    using Done = std::function<void(std::optional<QString>)>;
    CanvasEmojiPickerController(QStringList emojis, QString current, QPointF origin, QColor ink, QColor paper, Done done,
                                QObject* parent = nullptr);
    ~CanvasEmojiPickerController() override;
    bool closed() const { return closed_; }
    QVariantMap texts() const;
    // A cell, the clear row ("__clear__") or the field's text.
    Q_INVOKABLE void choose(const QString& value);
    Q_INVOKABLE void cancel();
    void setView(QQuickItem* view) { view_ = view; }

Q_SIGNALS:
    void finished();

private:
    void close(std::optional<QString> value);

    QStringList emojis_;
    QString current_;
    QPointF origin_;
    QColor ink_;
    QColor paper_;
    Done done_;
    bool closed_ = false;
    QPointer<QQuickItem> view_;
};

CanvasEmojiPickerController* showCanvasEmojiPicker(QQuickItem* context, const QString& current, QPointF globalPosition,
                                                   QColor ink, QColor paper, CanvasEmojiPickerController::Done done);
