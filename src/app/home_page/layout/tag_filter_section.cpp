#include "app/home_page/layout/tag_filter_section.h"

#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "utils/json_variant.h"

#include <algorithm>

namespace tag_filter_section {

QStringList cardTags(const QStringList& allTags, const QHash<QString, int>& freq) {
    QStringList sorted = allTags;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
        const int ca = freq.value(a, 0);
        const int cb = freq.value(b, 0);
        if (ca != cb) return ca > cb;
        return a < b;  // QString's operator< compares UTF-16 code units
    });
    return sorted.mid(0, kCardChips);
}

QStringList sheetCandidates(const QStringList& allTags, const QHash<QString, int>& freq) {
    if (allTags.size() <= kCardChips) return {};
    const QStringList shown = cardTags(allTags, freq);
    const QSet<QString> onCard(shown.begin(), shown.end());
    QStringList out;
    for (const QString& t : allTags) {
        if (!onCard.contains(t)) out << t;
    }
    return out;
}

QStringList matching(const QStringList& candidates, const QString& search) {
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty()) return candidates;
    QStringList out;
    for (const QString& t : candidates) {
        if (t.toLower().contains(needle)) out << t;
    }
    return out;
}

QVariantMap coloredTagChip(const QString& name, bool selectable, const ChipOptions& options) {
    const TagStyle style = TagServiceV2::instance().getStyle(name);
    QVariantMap chip{{QStringLiteral("label"), name},
                     {QStringLiteral("tagStyle"),
                      json::toVariant(style.toJson()).toMap()},
                     {QStringLiteral("selected"), options.selected},
                     {QStringLiteral("selectable"), selectable},
                     {QStringLiteral("dense"), options.dense},
                     {QStringLiteral("isCompleted"), false}};
    if (options.note) {
        const NoteMeta& meta = options.note->meta();
        chip[QStringLiteral("isCompleted")] = meta.taskStatus.value_or(QString()) == QLatin1String("completed");
        if (const std::optional<QDateTime> due = meta.dueDate()) chip[QStringLiteral("deadline")] = *due;
    }
    return chip;
}

}  // namespace tag_filter_section

namespace tfs = tag_filter_section;

AllTagsSheetState::AllTagsSheetState(QStringList candidates, QStringList selection, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      candidates_(std::move(candidates)),
      selection_(std::move(selection)) {}

bool AllTagsSheetState::chinese() const { return interfaceIsChinese(); }

void AllTagsSheetState::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    Q_EMIT changed();
}

QVariantList AllTagsSheetState::chips() const {
    QVariantList out;
    for (const QString& t : tfs::matching(candidates_, search_)) {
        out << tfs::coloredTagChip(t, true, {.selected = selection_.contains(t)});
    }
    return out;
}

double AllTagsSheetState::panelHeight() const { return std::clamp(windowHeight() * 0.7, 360.0, 640.0); }

void AllTagsSheetState::toggle(const QString& name) {
    if (!isOpen()) return;
    if (!selection_.removeAll(name)) selection_ << name;
    Q_EMIT changed();
}

void AllTagsSheetState::clearSelection() {
    if (!isOpen()) return;
    selection_.clear();
    Q_EMIT changed();
}

void AllTagsSheetState::reset() {
    if (!isOpen()) return;
    search_.clear();
    selection_.clear();
    Q_EMIT changed();
}

void AllTagsSheetState::apply() {
    if (!isOpen()) return;
    result_ = selection_;
    finish();
}

void AllTagsSheetState::close() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

QCoro::Task<std::optional<QStringList>> showAllTagsSheet(QQuickItem* context, QStringList candidates,
                                                          QStringList selection) {
    auto* state = new AllTagsSheetState(std::move(candidates), std::move(selection));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<std::optional<QStringList>>(
        context, state, QStringLiteral("app/home_page/layout/AllTagsSheet.qml"), how, std::nullopt);
    co_return co_await std::move(showing);
}
