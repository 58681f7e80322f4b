#pragma once
// Rows of the library's date tree for a lazy ListView: the pinned card, then
// the years, months and days that are open, each day's notes under it.
#include "app/home_page/layout/explorer_list_models.h"
#include "core/library/date_tree.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtQml/qqmlregistration.h>

class DateTreeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, RowKeyRole, LabelRole, BadgeRole, CountTextRole, OpenRole,
                PinnedCountRole, CardCollapsedRole, CardExpandedRole, MonthEndRole };
    using QAbstractListModel::QAbstractListModel;

    // `pinned` empty: no card.
    void setContent(QList<std::shared_ptr<NoteEntry>> pinned, QList<library::date_tree::Row> rows,
                    note_tiles::Context context = {}, FlatPinnedCard card = {});
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    std::shared_ptr<NoteEntry> noteAt(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    struct Item {
        QString kind;
        int tree = -1;  // index into rows_
        std::shared_ptr<NoteEntry> note;
    };
    QList<std::shared_ptr<NoteEntry>> pinned_;
    QList<library::date_tree::Row> rows_;
    QList<Item> items_;
    FlatPinnedCard card_;
    note_tiles::Context ctx_;
    mutable QHash<int, note_tiles::Tile> tiles_;
};
