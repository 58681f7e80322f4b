#pragma once
// The rows of the tag center's tree as a list model. A new build is applied
// as the difference from the rows shown (rows gone, rows added, runs moved,
// rows whose values changed), so an edit redraws the rows it touched and the
// view keeps every other row as it is.
#include <QtCore/QAbstractListModel>
#include <QtCore/QVariantList>

class TagTreeRows : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TagTreeRows(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows are told apart by kind and tag: each tag stands once in a build.
    void apply(const QVariantList& rows);
    const QVariantList& rows() const { return rows_; }

    static QString keyOf(const QVariant& row);

private:
    QVariantList rows_;
    QStringList keys_;
    bool unique_ = true;
};
