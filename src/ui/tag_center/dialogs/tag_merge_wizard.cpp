#include "ui/tag_center/dialogs/tag_merge_wizard.h"

#include "core/library/library_entries.h"
#include "core/tags/tag_merge.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/views/tag_center_views.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QTimer>

#include <algorithm>

namespace tessik::detail_tag_merge_wizard {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace tessik::detail_tag_merge_wizard

namespace dtmw = tessik::detail_tag_merge_wizard;

TagMergeWizardState::TagMergeWizardState(QList<TaggedNote> notes, std::optional<QStringList> preselected,
                                         TagServiceV2* store, QObject* parent)
    : DialogController(DialogTheme::current(), parent), notes_(std::move(notes)), store_(store) {
    for (const QString& id : preselected.value_or(QStringList())) {
        if (!sources_.contains(id)) sources_ << id;
    }
    updateAffectedNotes();
}

TagMergeWizardState::~TagMergeWizardState() { *alive_ = false; }

TagServiceV2& TagMergeWizardState::store() const { return store_ ? *store_ : TagServiceV2::instance(); }

bool TagMergeWizardState::chinese() const { return interfaceIsChinese(); }

QStringList TagMergeWizardState::liveIdsSorted() const {
    const QSet<QString> ids = store().graph().tagIds();
    QStringList out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

bool TagMergeWizardState::canProceed() const {
    if (step_ == 0) return !sources_.isEmpty();
    if (step_ == 1) return target_.has_value();
    return true;
}

void TagMergeWizardState::updateAffectedNotes() {
    affected_.clear();
    sourceCounts_.clear();
    for (const QString& s : sources_) sourceCounts_.insert(s, 0);
    for (const TaggedNote& n : notes_) {
        const QStringList tags = n.tagsOrNone();
        bool carries = false;
        for (const QString& s : sources_) {
            if (!tags.contains(s)) continue;
            carries = true;
            sourceCounts_[s] += 1;
        }
        if (carries) affected_ << n.path;
    }
    Q_EMIT changed();
}

QVariantMap TagMergeWizardState::chipRow(const QString& id, bool selected, double tint) const {
    const QColor primary =
        store().getStyle(id).getPrimaryColor(theme()->dark() ? Brightness::dark : Brightness::light);
    QColor fill = primary;
    fill.setAlphaF(tint);
    return QVariantMap{{QStringLiteral("id"), id},
                       {QStringLiteral("selected"), selected},
                       {QStringLiteral("primary"), primary},
                       {QStringLiteral("fill"), fill}};
}

QVariantList TagMergeWizardState::tagRows() const {
    QHash<QString, int> counts;
    for (const TaggedNote& n : notes_) {
        for (const QString& t : n.tagsOrNone()) counts[t] += 1;
    }
    QVariantList out;
    for (const QString& id : liveIdsSorted()) {
        QVariantMap m = chipRow(id, sources_.contains(id), 0.2);
        m.insert(QStringLiteral("count"), counts.value(id, 0));
        out << m;
    }
    return out;
}

QVariantList TagMergeWizardState::targetSourceRows() const {
    QStringList ids = sources_;
    std::sort(ids.begin(), ids.end());
    QVariantList out;
    for (const QString& id : ids) out << chipRow(id, target_ == id, 0.3);
    return out;
}

QVariantList TagMergeWizardState::targetOtherRows() const {
    QVariantList out;
    for (const QString& id : liveIdsSorted()) {
        if (!sources_.contains(id)) out << chipRow(id, target_ == id, 0.3);
    }
    return out;
}

QVariantList TagMergeWizardState::confirmSources() const {
    QVariantList out;
    for (const QString& id : sources_) {
        out << QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("count"), sourceCounts_.value(id, 0)},
                           {QStringLiteral("style"), tag_center_views::styleMap(store(), id)}};
    }
    return out;
}

QVariantMap TagMergeWizardState::targetStyle() const {
    return target_ ? tag_center_views::styleMap(store(), *target_) : QVariantMap();
}

QString TagMergeWizardState::summary() const {
    if (sources_.isEmpty()) return {};
    // English in both languages, as the wizard has always shown it.
    return QStringLiteral("%1 tag(s) selected, affecting %2 note(s)").arg(sources_.size()).arg(affected_.size());
}

QString TagMergeWizardState::duplicatesHeader() const {
    if (!duplicates_ || duplicates_->isEmpty()) return {};
    qsizetype total = 0;
    for (const QStringList& g : *duplicates_) total += g.size();
    return chinese() ? QStringLiteral("发现 %1 组重复标签（共 %2 个）").arg(duplicates_->size()).arg(total)
                     : QStringLiteral("Found %1 duplicate groups (%2 tags)").arg(duplicates_->size()).arg(total);
}

QStringList TagMergeWizardState::duplicateLines() const {
    QStringList out;
    for (const QStringList& g : duplicates_.value_or(QList<QStringList>())) out << g.join(QStringLiteral("  \u2248  "));
    return out;
}

void TagMergeWizardState::setDeleteSources(bool on) {
    if (deleteSources_ == on) return;
    deleteSources_ = on;
    Q_EMIT changed();
}

void TagMergeWizardState::toggleSource(const QString& tagId) {
    if (sources_.contains(tagId)) {
        sources_.removeAll(tagId);
    } else {
        sources_ << tagId;
        if (target_ == tagId) target_.reset();
    }
    updateAffectedNotes();
}

void TagMergeWizardState::toggleTarget(const QString& tagId) {
    if (target_ == tagId) {
        target_.reset();
    } else {
        target_ = tagId;
    }
    Q_EMIT changed();
}

void TagMergeWizardState::detectDuplicates() {
    QStringList ids;
    for (const TagNodePtr& n : store().graph().nodes()) ids << n->tagId;
    const QList<QStringList> groups = tag_merge::duplicateGroups(ids);
    if (groups.isEmpty()) {
        duplicates_.reset();
        showSnack(dtmw::tr2("No duplicate tags found", "未发现重复标签"), false);
        Q_EMIT changed();
        return;
    }
    sources_.clear();
    for (const QStringList& g : groups) {
        for (const QString& id : g) {
            if (!sources_.contains(id)) sources_ << id;
        }
    }
    duplicates_ = groups;
    updateAffectedNotes();
}

void TagMergeWizardState::next() {
    if (step_ >= 2 || !canProceed()) return;
    ++step_;
    Q_EMIT changed();
}

void TagMergeWizardState::back() {
    if (step_ <= 0) return;
    --step_;
    Q_EMIT changed();
}

void TagMergeWizardState::showSnack(const QString& text, bool error) {
    snack_ = text;
    snackError_ = error;
    const quint64 serial = ++snackSerial_;
    Q_EMIT snackChanged();
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(error ? 4000 : 2500, this, [this, alive, serial] {
        if (alive.expired() || serial != snackSerial_) return;
        snack_.clear();
        Q_EMIT snackChanged();
    });
}

void TagMergeWizardState::execute() {
    auto running = executeMerge();
    Q_UNUSED(running)
}

QCoro::Task<void> TagMergeWizardState::executeMerge() {
    if (!target_ || sources_.isEmpty() || merging_) co_return;
    std::weak_ptr<bool> alive = alive_;
    merging_ = true;
    Q_EMIT changed();
    const QString target = *target_;
    const QStringList sources = sources_;
    const bool deleting = deleteSources_;
    QStringList ids;
    for (const TaggedNote& n : notes_) ids << library::noteIdFromPath(n.path);
    TagServiceV2& tags = store();
    try {
        if (!tags.mergeTagsInNotes) {
            throw StateError(QStringLiteral("No vault is open"), QStringLiteral("没有打开的仓库"));
        }
        auto merging = tags.mergeTagsInNotes(ids, sources, target);
        const int updated = co_await std::move(merging);
        QStringList refused;
        if (deleting) {
            for (const QString& s : sources) {
                if (s == target) continue;
                auto deletingOne = tags.deleteTag(s);
                if (!co_await std::move(deletingOne)) refused << s;
            }
        }
        if (alive.expired() || !isOpen()) co_return;
        result_ = TagMergeResult{updated, target, refused};
        merging_ = false;
        finish();
    } catch (...) {
        const QString why = failureMessage(std::current_exception());
        if (alive.expired() || !isOpen()) co_return;
        merging_ = false;
        Q_EMIT changed();
        showSnack(dtmw::tr2("Merge failed: ", "合并失败: ") + why, true);
    }
}

namespace TagMergeWizard {

QCoro::Task<std::optional<TagMergeResult>> show(QQuickItem* context, std::optional<QStringList> preselected,
                                                QList<TaggedNote> notes) {
    auto* state = new TagMergeWizardState(std::move(notes), std::move(preselected));
    auto showing = runDialog<std::optional<TagMergeResult>>(context, state, QStringLiteral("ui/tag_center/dialogs/TagMergeWizard.qml"),
                                                            DialogPresentation{}, std::nullopt);
    co_return co_await std::move(showing);
}

}  // namespace TagMergeWizard
