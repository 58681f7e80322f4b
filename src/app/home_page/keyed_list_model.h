#pragma once
// A list model of rows keyed by a text: a row whose key stays keeps its
// place in the views (its delegate is moved, never made again) while others
// come, go or move; only its changed fields are announced.
#include <QtCore/QAbstractListModel>
#include <QtCore/QByteArrayList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the tabs of the home page")

public:
    struct Row {
        QString key;
        QVariantMap fields;
    };

    // The field names, each a role of the same name.
    explicit KeyedListModel(QByteArrayList fieldNames, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int roleOf(const QByteArray& field) const;

    // Brings the rows to `next` by removals, moves and insertions (keys unique).
    void sync(const QList<Row>& next);
    const QList<Row>& rows() const { return rows_; }

private:
    QByteArrayList fields_;
    QList<Row> rows_;
};
