#include "app/home_page/library/note_picker_dialog.h"

#include "models/note_model.h"

#include <algorithm>

NotePickerDialogState::NotePickerDialogState(Notes notes, QObject* parent)
    : DialogController(DialogTheme::current(), parent), notes_(std::move(notes)), shown_(notes_) {
    texts_[QStringLiteral("title")] = dialogText("Select Note", "选择笔记");
    texts_[QStringLiteral("search")] = dialogText("Search", "搜索");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
}

NotePickerDialogState::Notes NotePickerDialogState::filtered(const Notes& notes, const QString& query) {
    if (query.isEmpty()) return notes;
    const QString needle = query.toLower();
    Notes out;
    for (const auto& n : notes) {
        if (n->title().toLower().contains(needle)) out << n;
    }
    return out;
}

double NotePickerDialogState::listHeightFor(double windowHeight) { return std::clamp(windowHeight / 2, 200.0, 400.0); }

void NotePickerDialogState::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    shown_ = filtered(notes_, query_);
    Q_EMIT queryChanged();
}

QVariantList NotePickerDialogState::rows() const {
    QVariantList out;
    out.reserve(shown_.size());
    for (int i = 0; i < shown_.size(); ++i) {
        out << QVariantMap{{QStringLiteral("title"), shown_[i]->title()}, {QStringLiteral("row"), i}};
    }
    return out;
}

void NotePickerDialogState::choose(int row) {
    if (!isOpen() || row < 0 || row >= shown_.size()) return;
    result_ = shown_[row];
    finish();
}

void NotePickerDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

QCoro::Task<std::shared_ptr<NoteEntry>> showNotePickerDialog(QQuickItem* context, QList<std::shared_ptr<NoteEntry>> notes) {
    auto* dialog = new NotePickerDialogState(std::move(notes));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::shared_ptr<NoteEntry>>(
        context, dialog, QStringLiteral("app/home_page/library/NotePickerDialog.qml"), how, nullptr);
}
