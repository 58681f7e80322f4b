#pragma once
// Row models of the explorer's lists. A ListView over them builds only the
// rows in sight, so ten thousand notes cost one pass to order them.
#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class NoteEntry;

// Compact title tiles, in the order given.
class TitlesListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, PinnedRole, FileRole, CurrentRole };
    using QAbstractListModel::QAbstractListModel;

    void setNotes(QList<std::shared_ptr<NoteEntry>> notes, const QString& currentFile);
    const QList<std::shared_ptr<NoteEntry>>& notes() const { return notes_; }
    std::shared_ptr<NoteEntry> noteAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<std::shared_ptr<NoteEntry>> notes_;
    QString currentFile_;
};

// The flat list: an optional pinned block, then one header per day (newest
// first) followed by that day's notes while the day is open.
class FlatListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, KeyRole, CountRole, OpenRole, TitleRole, PinnedRole, FileRole };
    enum class RowKind { pinnedHeader, pinnedNote, day, note };
    struct Group {
        QString key;
        QList<std::shared_ptr<NoteEntry>> notes;
    };
    struct Row {
        RowKind kind;
        int group = -1;  // for day and note rows
        std::shared_ptr<NoteEntry> note;
    };
    using QAbstractListModel::QAbstractListModel;

    // `groups` newest day first; `open` says which days show their notes.
    void setContent(QList<std::shared_ptr<NoteEntry>> pinned, QList<Group> groups, const QHash<QString, bool>& open);
    const QList<Row>& rows() const { return rows_; }
    const QList<Group>& groups() const { return groups_; }
    std::shared_ptr<NoteEntry> noteAt(int row) const;
    QString keyAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<std::shared_ptr<NoteEntry>> pinned_;
    QList<Group> groups_;
    QHash<QString, bool> open_;
    QList<Row> rows_;
};
