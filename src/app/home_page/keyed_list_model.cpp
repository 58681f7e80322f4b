#include "app/home_page/keyed_list_model.h"

#include <QtCore/QSet>

KeyedListModel::KeyedListModel(QByteArrayList fieldNames, QObject* parent)
    : QAbstractListModel(parent), fields_(std::move(fieldNames)) {}

int KeyedListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    const int field = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= rows_.size() || field < 0 || field >= fields_.size()) return {};
    return rows_[index.row()].fields.value(QString::fromLatin1(fields_[field]));
}

QHash<int, QByteArray> KeyedListModel::roleNames() const {
    QHash<int, QByteArray> out;
    for (int i = 0; i < fields_.size(); ++i) out.insert(Qt::UserRole + 1 + i, fields_[i]);
    return out;
}

int KeyedListModel::roleOf(const QByteArray& field) const {
    const int i = int(fields_.indexOf(field));
    return i < 0 ? -1 : Qt::UserRole + 1 + i;
}

void KeyedListModel::sync(const QList<Row>& next) {
    QSet<QString> wanted;
    for (const Row& r : next) wanted.insert(r.key);
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (wanted.contains(rows_[i].key)) continue;
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
    }
    for (int i = 0; i < next.size(); ++i) {
        const Row& want = next[i];
        if (i >= rows_.size() || rows_[i].key != want.key) {
            int from = -1;
            for (int j = i + 1; j < rows_.size(); ++j) {
                if (rows_[j].key == want.key) {
                    from = j;
                    break;
                }
            }
            if (from < 0) {
                beginInsertRows({}, i, i);
                rows_.insert(i, want);
                endInsertRows();
                continue;
            }
            beginMoveRows({}, from, from, {}, i);
            rows_.move(from, i);
            endMoveRows();
        }
        Row& have = rows_[i];
        QList<int> changed;
        for (int f = 0; f < fields_.size(); ++f) {
            const QString name = QString::fromLatin1(fields_[f]);
            if (have.fields.value(name) != want.fields.value(name)) changed << Qt::UserRole + 1 + f;
        }
        if (changed.isEmpty()) continue;
        have.fields = want.fields;
        Q_EMIT dataChanged(index(i), index(i), changed);
    }
}
