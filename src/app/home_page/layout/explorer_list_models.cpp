#include "app/home_page/layout/explorer_list_models.h"

#include "models/note_model.h"
#include "utils/bilingual.h"

void TitlesListModel::setNotes(QList<std::shared_ptr<NoteEntry>> notes, const QString& currentFile) {
    const int before = int(notes_.size());
    beginResetModel();
    notes_ = std::move(notes);
    currentFile_ = currentFile;
    endResetModel();
    if (before != int(notes_.size())) Q_EMIT countChanged();
}

std::shared_ptr<NoteEntry> TitlesListModel::noteAt(int row) const {
    return row >= 0 && row < notes_.size() ? notes_[row] : nullptr;
}

int TitlesListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(notes_.size()); }

QVariant TitlesListModel::data(const QModelIndex& index, int role) const {
    const auto note = noteAt(index.row());
    if (!note) return {};
    switch (role) {
    case TitleRole:
        return note->title().isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")) : note->title();
    case PinnedRole: return note->pinned();
    case FileRole: return note->file();
    case CurrentRole: return !currentFile_.isEmpty() && note->file() == currentFile_;
    }
    return {};
}

QHash<int, QByteArray> TitlesListModel::roleNames() const {
    return {{TitleRole, "title"}, {PinnedRole, "pinned"}, {FileRole, "file"}, {CurrentRole, "current"}};
}

void FlatListModel::setContent(QList<std::shared_ptr<NoteEntry>> pinned, QList<Group> groups,
                               const QHash<QString, bool>& open) {
    const int before = int(rows_.size());
    beginResetModel();
    pinned_ = std::move(pinned);
    groups_ = std::move(groups);
    open_ = open;
    rows_.clear();
    if (!pinned_.isEmpty()) {
        rows_.append({RowKind::pinnedHeader, -1, nullptr});
        for (const auto& n : pinned_) rows_.append({RowKind::pinnedNote, -1, n});
    }
    for (int g = 0; g < groups_.size(); ++g) {
        rows_.append({RowKind::day, g, nullptr});
        if (!open_.value(groups_[g].key, false)) continue;
        for (const auto& n : groups_[g].notes) rows_.append({RowKind::note, g, n});
    }
    endResetModel();
    if (before != int(rows_.size())) Q_EMIT countChanged();
}

std::shared_ptr<NoteEntry> FlatListModel::noteAt(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].note : nullptr;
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
        static const char* kinds[] = {"pinnedHeader", "pinnedNote", "day", "note"};
        return QString::fromLatin1(kinds[int(row.kind)]);
    }
    case KeyRole: return row.group >= 0 ? groups_[row.group].key : QString();
    case CountRole:
        if (row.kind == RowKind::pinnedHeader) return int(pinned_.size());
        return row.group >= 0 ? int(groups_[row.group].notes.size()) : 0;
    case OpenRole: return row.group >= 0 && open_.value(groups_[row.group].key, false);
    case TitleRole:
        if (!row.note) return QString();
        return row.note->title().isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题"))
                                           : row.note->title();
    case PinnedRole: return row.note && row.note->pinned();
    case FileRole: return row.note ? row.note->file() : QString();
    }
    return {};
}

QHash<int, QByteArray> FlatListModel::roleNames() const {
    return {{KindRole, "kind"},   {KeyRole, "dayKey"}, {CountRole, "noteCount"}, {OpenRole, "open"},
            {TitleRole, "title"}, {PinnedRole, "pinned"}, {FileRole, "file"}};
}
