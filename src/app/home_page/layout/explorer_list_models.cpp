#include "app/home_page/layout/explorer_list_models.h"

#include "app/home_page/layout/tag_filter_section.h"
#include "core/library/library_entries.h"
#include "models/note_model.h"

namespace tile_roles {

QHash<int, QByteArray> names() {
    return {{TitleRole, "title"},           {TitleHtmlRole, "titleHtml"},     {PinnedRole, "pinned"},
            {FileRole, "file"},             {CurrentRole, "current"},         {ExcerptRole, "excerpt"},
            {ExcerptHtmlRole, "excerptHtml"}, {TagsRole, "tags"},             {TagOverflowRole, "tagOverflow"},
            {IconRole, "icon"},             {IconTintRole, "iconTint"},       {LockedRole, "locked"},
            {HiddenRole, "hidden"},         {PriorityDotRole, "priorityDot"}, {CompletedRole, "completed"},
            {TimeRole, "timeText"},         {ScoreRole, "scoreText"},         {SelectedRole, "selected"},
            {FlashedRole, "flashed"},       {IconColorRole, "iconColor"},     {BadgeColorRole, "badgeColor"},
            {ConflictRole, "conflict"},     {TagChipsRole, "tagChips"}};
}

QVariantList tagChips(const note_tiles::Tile& tile, const NoteEntry& note) {
    QVariantList chips;
    for (const QString& t : tile.tags) chips << tag_filter_section::coloredTagChip(t, false, {.dense = true, .note = &note});
    return chips;
}

QVariant value(const note_tiles::Tile& t, const NoteEntry& note, int role) {
    switch (role) {
    case TitleRole: return t.title;
    case TitleHtmlRole: return t.titleHtml;
    case PinnedRole: return t.pinned;
    case FileRole: return note.file();
    case CurrentRole: return t.current;
    case ExcerptRole: return t.excerpt;
    case ExcerptHtmlRole: return t.excerptHtml;
    case TagsRole: return t.tags;
    case TagOverflowRole: return t.tagOverflow;
    case IconRole: return t.icon;
    case IconTintRole: return t.iconTint;
    case LockedRole: return t.locked;
    case HiddenRole: return t.hidden;
    case PriorityDotRole: return t.priorityDot;
    case CompletedRole: return t.completed;
    case TimeRole: return t.timeText;
    case ScoreRole: return t.scoreText;
    case SelectedRole: return t.selected;
    case FlashedRole: return t.flashed;
    case IconColorRole: return t.iconColor;
    case BadgeColorRole: return t.badgeColor;
    case ConflictRole: return t.conflict;
    case TagChipsRole: return tagChips(t, note);
    }
    return {};
}

QVariant blank(int role) {
    switch (role) {
    case TagsRole: return QStringList();
    case TagChipsRole: return QVariantList();
    case TagOverflowRole: return 0;
    case PinnedRole:
    case CurrentRole:
    case LockedRole:
    case HiddenRole:
    case CompletedRole:
    case SelectedRole:
    case FlashedRole:
    case ConflictRole: return false;
    default: return QString();
    }
}

bool sameNote(const std::shared_ptr<NoteEntry>& a, const std::shared_ptr<NoteEntry>& b) {
    return a == b || (a && b && a->file() == b->file());
}

}  // namespace tile_roles

// ---- Titles ------------------------------------------------------------------------

void TitlesListModel::reset(QList<std::shared_ptr<NoteEntry>> notes, QList<Row> rows, bool sectioned,
                            note_tiles::Context context) {
    const int before = rowTotal();
    // The same rows change in place: a reset makes every row anew, and a
    // press on one (its tile, its conflict mark) is lost before its release.
    if (sectioned == sectioned_ && (sectioned ? rows.size() : notes.size()) == before) {
        bool same = true;
        for (int i = 0; same && i < before; ++i) {
            if (sectioned) {
                same = rows[i].kind == rows_[i].kind &&
                       tile_roles::sameNote(rows[i].note < 0 ? nullptr : notes[rows[i].note], noteAt(i));
            } else {
                same = tile_roles::sameNote(notes[i], notes_[i]);
            }
        }
        if (same) {
            notes_ = std::move(notes);
            rows_ = std::move(rows);
            ctx_ = std::move(context);
            tiles_.clear();
            if (before > 0) Q_EMIT dataChanged(index(0), index(before - 1));
            return;
        }
    }
    beginResetModel();
    notes_ = std::move(notes);
    rows_ = std::move(rows);
    sectioned_ = sectioned;
    ctx_ = std::move(context);
    tiles_.clear();
    endResetModel();
    if (before != rowTotal()) Q_EMIT countChanged();
}

void TitlesListModel::setNotes(QList<std::shared_ptr<NoteEntry>> notes, note_tiles::Context context) {
    // A row for each of 10,000 notes cost every refresh of a large list a
    // pass and an allocation.
    reset(std::move(notes), {}, false, std::move(context));
}

void TitlesListModel::setSections(QList<std::shared_ptr<NoteEntry>> notes, const QSet<QString>& keywordHitIds,
                                  note_tiles::Context context) {
    QStringList ids;
    for (const auto& n : notes) ids << library::noteIdOf(*n);
    const note_tiles::Sections sections = note_tiles::splitSections(ids, keywordHitIds);
    QList<std::shared_ptr<NoteEntry>> ordered;
    QList<Row> rows;
    const auto add = [&](const QList<int>& section, const QString& header) {
        if (section.isEmpty()) return;
        rows.append({header, -1, int(section.size())});
        for (int i : section) {
            rows.append({QStringLiteral("note"), int(ordered.size()), 0});
            ordered.append(notes[i]);
        }
    };
    add(sections.keyword, QStringLiteral("keywordHeader"));
    add(sections.semantic, QStringLiteral("semanticHeader"));
    reset(std::move(ordered), std::move(rows), true, std::move(context));
}

std::shared_ptr<NoteEntry> TitlesListModel::noteAt(int row) const {
    if (row < 0 || row >= rowTotal()) return nullptr;
    const int note = sectioned_ ? rows_[row].note : row;
    return note < 0 ? nullptr : notes_[note];
}

const note_tiles::Tile& TitlesListModel::tileAt(int row) const {
    static const note_tiles::Tile none;
    const auto note = noteAt(row);
    if (!note) return none;
    auto it = tiles_.find(row);
    if (it == tiles_.end()) it = tiles_.insert(row, note_tiles::build(*note, ctx_, note_tiles::Kind::title));
    return *it;
}

QString TitlesListModel::rowKindAt(int row) const {
    if (row < 0 || row >= rowTotal()) return {};
    return sectioned_ ? rows_[row].kind : QStringLiteral("note");
}

int TitlesListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowTotal(); }

QVariant TitlesListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (row < 0 || row >= rowTotal()) return {};
    switch (role) {
    case RowKindRole: return rowKindAt(row);
    case SectionRole:
        return rowKindAt(row) == QLatin1String("keywordHeader")
                   ? (ctx_.chinese ? QStringLiteral("关键词搜索") : QStringLiteral("Keyword search"))
                   : (ctx_.chinese ? QStringLiteral("语义搜索 (AI)") : QStringLiteral("Semantic search (AI)"));
    case SectionCountRole: return sectioned_ ? rows_[row].sectionCount : 0;
    }
    const auto note = noteAt(row);
    if (!note) return tile_roles::blank(role);
    return tile_roles::value(tileAt(row), *note, role);
}

QHash<int, QByteArray> TitlesListModel::roleNames() const {
    QHash<int, QByteArray> names = tile_roles::names();
    names.insert(RowKindRole, "rowKind");
    names.insert(SectionRole, "sectionLabel");
    names.insert(SectionCountRole, "sectionCount");
    return names;
}

// ---- Flat --------------------------------------------------------------------------

void FlatListModel::setContent(QList<std::shared_ptr<NoteEntry>> pinned, QList<Group> groups,
                               const QHash<QString, bool>& open, note_tiles::Context context, PinnedCard card) {
    const int before = int(rows_.size());
    QList<Row> rows;
    if (!pinned.isEmpty()) {
        rows.append({RowKind::pinnedHeader, -1, nullptr});
        // Folded: none; expanded or a single pin: all; otherwise the first.
        const qsizetype shown = card.collapsed ? 0 : (card.expanded || pinned.size() <= 1) ? pinned.size() : 1;
        for (qsizetype i = 0; i < shown; ++i) rows.append({RowKind::pinnedNote, -1, pinned[i]});
        if (pinned.size() > 1 && !card.collapsed) rows.append({RowKind::pinnedFooter, -1, nullptr});
    }
    for (int g = 0; g < groups.size(); ++g) {
        rows.append({RowKind::day, g, nullptr});
        if (!open.value(groups[g].key, false)) continue;
        for (const auto& n : groups[g].notes) rows.append({RowKind::note, g, n});
    }
    // The same rows change in place, as the titles list's do.
    bool same = rows.size() == before;
    for (int i = 0; same && i < before; ++i) {
        const Row& a = rows[i];
        const Row& b = rows_[i];
        same = a.kind == b.kind && tile_roles::sameNote(a.note, b.note) &&
               (a.group < 0 ? b.group < 0 : b.group >= 0 && groups[a.group].key == groups_[b.group].key);
    }
    if (!same) beginResetModel();
    pinned_ = std::move(pinned);
    groups_ = std::move(groups);
    open_ = open;
    card_ = card;
    ctx_ = std::move(context);
    tiles_.clear();
    rows_ = std::move(rows);
    if (!same) {
        endResetModel();
        if (before != int(rows_.size())) Q_EMIT countChanged();
    } else if (before > 0) {
        Q_EMIT dataChanged(index(0), index(before - 1));
    }
}

std::shared_ptr<NoteEntry> FlatListModel::noteAt(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].note : nullptr;
}

note_tiles::Tile FlatListModel::tileAt(int row) const {
    const auto note = noteAt(row);
    if (!note) return {};
    return tiles_.at(row, *note, ctx_, note_tiles::Kind::note);
}

QString FlatListModel::keyAt(int row) const {
    if (row < 0 || row >= rows_.size() || rows_[row].group < 0) return {};
    return groups_[rows_[row].group].key;
}

int FlatListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant FlatListModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case KindRole: {
        static const char* kinds[] = {"pinnedHeader", "pinnedNote", "pinnedFooter", "day", "note"};
        return QString::fromLatin1(kinds[int(row.kind)]);
    }
    case KeyRole: return row.group >= 0 ? groups_[row.group].key : QString();
    case CountRole:
        if (row.kind != RowKind::day && row.kind != RowKind::note) return int(pinned_.size());
        return row.group >= 0 ? int(groups_[row.group].notes.size()) : 0;
    case OpenRole: return row.group >= 0 && open_.value(groups_[row.group].key, false);
    case CardCollapsedRole: return card_.collapsed;
    case CardExpandedRole: return card_.expanded;
    }
    // Header rows still answer every role the delegate requires.
    if (!row.note) return tile_roles::blank(role);
    return tile_roles::value(tileAt(index.row()), *row.note, role);
}

QHash<int, QByteArray> FlatListModel::roleNames() const {
    QHash<int, QByteArray> names = tile_roles::names();
    names.insert(KindRole, "kind");
    names.insert(KeyRole, "dayKey");
    names.insert(CountRole, "noteCount");
    names.insert(OpenRole, "open");
    names.insert(CardCollapsedRole, "cardCollapsed");
    names.insert(CardExpandedRole, "cardExpanded");
    return names;
}
