#pragma once
// The editor area's slots as a list model keyed by note: a slot that stays
// keeps its row (and so its view) while others come, go or move; only its
// changed fields are announced.
#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class EditorSlotsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the tabs of the home page")

public:
    struct Row {
        QString key;   // the note's file; one fixed key for the single pane
        QString kind;  // "pane", "loading", "empty", "placeholder"
        QPointer<QObject> pane;
        QString title;
    };
    enum Roles { KindRole = Qt::UserRole + 1, PaneRole, TitleRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows to `next` by removals, moves and insertions.
    void sync(const QList<Row>& next);
    const QList<Row>& rows() const { return rows_; }

private:
    QList<Row> rows_;
};
