#pragma once
// Row models of the explorer's lists. A ListView over them builds only the
// rows in sight, so ten thousand notes cost one pass to order them; a row's
// tile is computed when the view first asks for it.
#include "app/home_page/library/note_tiles.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class NoteEntry;

// The roles every note row offers (the tile of note_tiles.h).
namespace tile_roles {
enum Role {
    TitleRole = Qt::UserRole + 100,
    TitleHtmlRole,
    PinnedRole,
    FileRole,
    CurrentRole,
    ExcerptRole,
    ExcerptHtmlRole,
    TagsRole,
    TagOverflowRole,
    IconRole,
    IconTintRole,
    LockedRole,
    HiddenRole,
    PriorityDotRole,
    CompletedRole,
    TimeRole,
    ScoreRole,
    SelectedRole,
    FlashedRole,
    IconColorRole,
    BadgeColorRole,
    ConflictRole,
    TagChipsRole,
};
QHash<int, QByteArray> names();
QVariant value(const note_tiles::Tile& tile, const NoteEntry& note, int role);
// The tile's shown tags as the dense, unselectable chips that know the note.
QVariantList tagChips(const note_tiles::Tile& tile, const NoteEntry& note);
// What a row without a note answers.
QVariant blank(int role);
// Both rows show the same note: the library makes a note's entry anew when
// it reads the note again.
bool sameNote(const std::shared_ptr<NoteEntry>& a, const std::shared_ptr<NoteEntry>& b);
}  // namespace tile_roles

// Compact title tiles, in the order given; with `sectioned`, the keyword
// and semantic sections of a combined search, each under its header row.
class TitlesListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { RowKindRole = Qt::UserRole + 1, SectionRole, SectionCountRole };
    using QAbstractListModel::QAbstractListModel;

    void setNotes(QList<std::shared_ptr<NoteEntry>> notes, note_tiles::Context context);
    // Keyword hits first, then the semantic ones, each section headed.
    void setSections(QList<std::shared_ptr<NoteEntry>> notes, const QSet<QString>& keywordHitIds,
                     note_tiles::Context context);
    const QList<std::shared_ptr<NoteEntry>>& notes() const { return notes_; }
    std::shared_ptr<NoteEntry> noteAt(int row) const;
    // The tile of a note row (a header row gives an empty tile), held until
    // the next call: a row reads it once for each role.
    const note_tiles::Tile& tileAt(int row) const;
    // "note", or "keywordHeader" / "semanticHeader".
    QString rowKindAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        QString kind;  // "note", "keywordHeader", "semanticHeader"
        int note = -1;
        int sectionCount = 0;
    };
    void reset(QList<std::shared_ptr<NoteEntry>> notes, QList<Row> rows, bool sectioned, note_tiles::Context context);
    // A list without sections keeps no rows of its own: row i is note i.
    int rowTotal() const { return sectioned_ ? int(rows_.size()) : int(notes_.size()); }
    QList<std::shared_ptr<NoteEntry>> notes_;
    QList<Row> rows_;
    bool sectioned_ = false;
    note_tiles::Context ctx_;
    mutable QHash<int, note_tiles::Tile> tiles_;
};

// The pinned card's two toggles: folded away, or every pinned note shown
// (otherwise only the first).
struct FlatPinnedCard {
    bool collapsed = false;
    bool expanded = false;
};

// The flat list: an optional pinned block, then one header per day (newest
// first) followed by that day's notes while the day is open.
class FlatListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, KeyRole, CountRole, OpenRole, CardCollapsedRole, CardExpandedRole };
    enum class RowKind { pinnedHeader, pinnedNote, pinnedFooter, day, note };
    using PinnedCard = FlatPinnedCard;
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
    void setContent(QList<std::shared_ptr<NoteEntry>> pinned, QList<Group> groups, const QHash<QString, bool>& open,
                    note_tiles::Context context = {}, PinnedCard card = {});
    const QList<Row>& rows() const { return rows_; }
    const QList<Group>& groups() const { return groups_; }
    std::shared_ptr<NoteEntry> noteAt(int row) const;
    note_tiles::Tile tileAt(int row) const;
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
    PinnedCard card_;
    QList<Row> rows_;
    note_tiles::Context ctx_;
    mutable note_tiles::HeardTiles tiles_{[this](int row) { Q_EMIT dataChanged(index(row), index(row)); }};
};
