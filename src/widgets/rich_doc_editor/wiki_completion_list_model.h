#pragma once
// What the wiki link list draws: its box under (or over) the caret, its rows
// and the selected one. The rules stay in the editor state.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QVariantList>
#include <QtGui/QColor>

class RichDocEditorState;

class WikiCompletionListModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QRectF box READ box NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    Q_PROPERTY(double scroll READ scroll NOTIFY changed)
    Q_PROPERTY(QColor paper READ paper NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
public:
    explicit WikiCompletionListModel(RichDocEditorState* state, QObject* parent = nullptr);

    bool visible() const;
    QRectF box() const;
    bool loading() const;
    QVariantList rows() const;
    int selected() const;
    double scroll() const;
    QColor paper() const;
    QColor ink() const;
    // A click on a row inserts it.
    Q_INVOKABLE void choose(int index);
    // The list's own viewport height, for keeping the selection in view.
    Q_INVOKABLE void setViewport(double height);

Q_SIGNALS:
    void changed();

private:
    QPointer<RichDocEditorState> state_;
};
