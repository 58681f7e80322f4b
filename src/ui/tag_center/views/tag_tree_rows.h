#pragma once
// The rows of the tag center's tree as a list model. A new build is applied
// as the difference from the rows shown (rows gone, rows added, runs moved,
// rows whose values changed), so an edit redraws the rows it touched and the
// view keeps every other row as it is.
#include "core/tags/tag_style.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QVariantList>
#include <QtGui/QColor>

// A tag's row as plain values: a tree builds one for each of its shown tags
// on every change, and only the rows the view makes are turned into maps.
struct TagTreeRow {
    QString tagId;
    QString name;
    TagStyle style;
    QColor tint;
    int depth = 0;
    bool hasChildren = false;
    bool expanded = false;
    QString treeParentId;
    // "manual", "inferred" or empty.
    QString relation;
    bool selected = false;
    QString evidence;
    bool reviewButtons = false;
    int childCount = 0;
    // Empty for a tag of one parent.
    QString membershipBadge;
    QString membershipTooltip;

    bool operator==(const TagTreeRow&) const = default;
    // As the view reads it, kind "tag"; the badge's keys only when there is one.
    QVariantMap toMap() const;
};
Q_DECLARE_METATYPE(TagTreeRow)

class TagTreeRows : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TagTreeRows(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows are told apart by kind and tag: each tag stands once in a build.
    // A row is a map or a TagTreeRow.
    void apply(const QVariantList& rows);
    const QVariantList& rows() const { return rows_; }

    static QString keyOf(const QVariant& row);
    // The row as a map, whichever form it came in.
    static QVariant mapOf(const QVariant& row);

private:
    QVariantList rows_;
    QStringList keys_;
    bool unique_ = true;
};
