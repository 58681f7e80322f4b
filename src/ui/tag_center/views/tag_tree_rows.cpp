#include "ui/tag_center/views/tag_tree_rows.h"

#include <QtCore/QSet>

namespace tessik::detail_tag_tree_rows {
constexpr int kRowRole = Qt::UserRole + 1;
}  // namespace tessik::detail_tag_tree_rows

QVariantMap TagTreeRow::toMap() const {
    QVariantMap row{{QStringLiteral("kind"), QStringLiteral("tag")},
                    {QStringLiteral("tagId"), tagId},
                    {QStringLiteral("name"), name},
                    // As a value: a row's chip reads it as is, with no map built and read back.
                    {QStringLiteral("style"), QVariant::fromValue(style)},
                    {QStringLiteral("tint"), tint},
                    {QStringLiteral("depth"), depth},
                    {QStringLiteral("hasChildren"), hasChildren},
                    {QStringLiteral("expanded"), expanded},
                    {QStringLiteral("treeParentId"), treeParentId},
                    {QStringLiteral("relation"), relation},
                    {QStringLiteral("selected"), selected},
                    {QStringLiteral("evidence"), evidence},
                    {QStringLiteral("reviewButtons"), reviewButtons},
                    {QStringLiteral("childCount"), childCount}};
    if (!membershipBadge.isEmpty()) {
        row.insert(QStringLiteral("membershipBadge"), membershipBadge);
        row.insert(QStringLiteral("membershipTooltip"), membershipTooltip);
    }
    return row;
}

TagTreeRows::TagTreeRows(QObject* parent) : QAbstractListModel(parent) {}

int TagTreeRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant TagTreeRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == tessik::detail_tag_tree_rows::kRowRole) return mapOf(rows_.at(index.row()));
    return {};
}

QHash<int, QByteArray> TagTreeRows::roleNames() const { return {{tessik::detail_tag_tree_rows::kRowRole, "row"}}; }

QVariant TagTreeRows::mapOf(const QVariant& row) {
    if (row.metaType() == QMetaType::fromType<TagTreeRow>()) return (*static_cast<const TagTreeRow*>(row.constData())).toMap();
    return row;
}

QString TagTreeRows::keyOf(const QVariant& row) {
    if (row.metaType() == QMetaType::fromType<TagTreeRow>()) return QStringLiteral("tag\x1f") + (*static_cast<const TagTreeRow*>(row.constData())).tagId;
    const QVariantMap m = row.toMap();
    return m.value(QStringLiteral("kind")).toString() + QLatin1Char('\x1f') + m.value(QStringLiteral("tagId")).toString();
}

void TagTreeRows::apply(const QVariantList& rows) {
    QStringList keys;
    keys.reserve(rows.size());
    for (const QVariant& r : rows) keys << keyOf(r);
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    if (wanted.size() != keys.size() || !unique_) {
        // A key twice leaves no one place to compare with: start afresh.
        beginResetModel();
        rows_ = rows;
        keys_ = keys;
        unique_ = wanted.size() == keys.size();
        endResetModel();
        return;
    }

    // Rows that left, a run at a time from the end.
    for (qsizetype i = keys_.size() - 1; i >= 0;) {
        if (wanted.contains(keys_.at(i))) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first > 0 && !wanted.contains(keys_.at(first - 1))) --first;
        beginRemoveRows(QModelIndex(), int(first), int(i));
        keys_.remove(first, i - first + 1);
        rows_.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Every row still here is wanted; walk the new order, moving runs into
    // place, inserting runs of new rows and refreshing changed values.
    QSet<QString> present(keys_.cbegin(), keys_.cend());
    qsizetype i = 0;
    while (i < keys.size()) {
        if (i < keys_.size() && keys_.at(i) == keys.at(i)) {
            if (rows_.at(i) != rows.at(i)) {
                rows_[i] = rows.at(i);
                const QModelIndex at = index(int(i));
                Q_EMIT dataChanged(at, at);
            }
            ++i;
            continue;
        }
        if (!present.contains(keys.at(i))) {
            qsizetype end = i;
            while (end < keys.size() && !present.contains(keys.at(end))) ++end;
            beginInsertRows(QModelIndex(), int(i), int(end - 1));
            for (qsizetype k = i; k < end; ++k) {
                keys_.insert(k, keys.at(k));
                rows_.insert(k, rows.at(k));
            }
            endInsertRows();
            i = end;
            continue;
        }
        const qsizetype from = keys_.indexOf(keys.at(i), i + 1);
        qsizetype run = 1;
        while (from + run < keys_.size() && i + run < keys.size() && keys_.at(from + run) == keys.at(i + run)) ++run;
        beginMoveRows(QModelIndex(), int(from), int(from + run - 1), QModelIndex(), int(i));
        for (qsizetype k = 0; k < run; ++k) {
            keys_.move(from + k, i + k);
            rows_.move(from + k, i + k);
        }
        endMoveRows();
        // The values of the moved rows are compared on the next turns.
    }
}
