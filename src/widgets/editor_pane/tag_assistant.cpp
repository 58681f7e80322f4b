#include "widgets/editor_pane/tag_assistant.h"

#include "core/tags/tag_service.h"
#include "core/tags/tag_style_presets.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QtCore/QDebug>

#include <algorithm>

TagAssistantState::TagAssistantState(EditorPaneState* pane, std::shared_ptr<TimerSource> timers,
                                     std::shared_ptr<const Clock> clock)
    : QObject(pane), pane_(pane), timers_(std::move(timers)), clock_(std::move(clock)) {
    if (pane_->args().note) noteFile_ = pane_->args().note->file();
    recommend_ = [](QString content, QStringList tags, QString noteId, QString title) {
        return TagServiceV2::instance().getRecommendations(std::move(content), std::move(tags), std::move(noteId),
                                                           std::move(title), true);
    };
}

bool TagAssistantState::looksAtNote() const {
    const std::shared_ptr<NoteEntry> note = pane_->args().note;
    if (!note || dismissed_ || !pane_->args().appSettings.tagAssistantEnabled) return false;
    // A note behind its own password never leaves the machine unasked.
    if (note->isMasked() || note->meta().hasNp) return false;
    return note->tags().isEmpty();
}

void TagAssistantState::start() {
    if (!looksAtNote()) return;
    std::weak_ptr<bool> alive = alive_;
    firstTimer_ = timers_->startSingleShot(kFirstCheck, [this, alive] {
        if (alive.expired() || !pane_->isMounted()) return;
        QCoro::connect(check(), this, [] {});
    });
}

void TagAssistantState::maybeRetrigger() {
    if (visible_ || !looksAtNote()) return;
    std::weak_ptr<bool> alive = alive_;
    recheckTimer_ = timers_->startSingleShot(kRecheck, [this, alive] {
        if (alive.expired() || !pane_->isMounted()) return;
        QCoro::connect(check(), this, [] {});
    });
}

void TagAssistantState::resetForNote() {
    firstTimer_.reset();
    recheckTimer_.reset();
    autoHideTimer_.reset();
    ++generation_;
    const bool was = visible_ || dismissed_ || !recs_.isEmpty();
    visible_ = false;
    dismissed_ = false;
    recs_.clear();
    if (was) Q_EMIT changed();
}

bool TagAssistantState::noteShown() {
    const std::shared_ptr<NoteEntry> note = pane_->args().note;
    const QString file = note ? note->file() : QString();
    if (file == noteFile_) return false;
    noteFile_ = file;
    resetForNote();
    return true;
}

QCoro::Task<void> TagAssistantState::check() {
    if (!looksAtNote()) co_return;
    const std::shared_ptr<NoteEntry> note = pane_->args().note;
    const QString content = pane_->currentContent();
    const QString title = pane_->title();
    // Trailing line ends of the export do not count as text.
    if (content.trimmed().size() < 30 && title.size() < 5) co_return;
    const int generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    QList<TagRecommendation> found;
    try {
        auto asking = recommend_(content, note->tags(), pane_->noteId(), title);
        found = co_await std::move(asking);
    } catch (...) {
        // A failing provider counts as one without recommendations.
        qWarning().noquote() << "[TagAssistant] recommendations failed:" << failureMessage(std::current_exception());
        co_return;
    }
    if (alive.expired() || !pane_->isMounted() || generation != generation_ || pane_->args().note != note) co_return;
    if (found.isEmpty() || !looksAtNote()) co_return;
    recs_ = found.mid(0, kMaxShown);
    visible_ = true;
    startAutoHide();
    Q_EMIT changed();
}

void TagAssistantState::startAutoHide() {
    std::weak_ptr<bool> alive = alive_;
    autoHideTimer_ = timers_->startSingleShot(kAutoHide, [this, alive] {
        if (alive.expired() || !pane_->isMounted() || !visible_) return;
        // Hidden, not dismissed: a later edit brings it back.
        visible_ = false;
        Q_EMIT changed();
    });
}

void TagAssistantState::interacted() {
    if (visible_) startAutoHide();
}

void TagAssistantState::remove(const QString& tagId) {
    recs_.erase(std::remove_if(recs_.begin(), recs_.end(), [&](const TagRecommendation& r) { return r.tagId == tagId; }),
                recs_.end());
    if (recs_.isEmpty()) {
        visible_ = false;
        autoHideTimer_.reset();
    }
    interacted();
    Q_EMIT changed();
}

void TagAssistantState::recordDecision(const TagRecommendation& r, bool accepted) {
    TagSuggestion s;
    s.tagId = r.tagId;
    s.suggestedName = r.suggestedName;
    s.confidence = r.confidence;
    s.source = r.source;
    s.state = accepted ? TagSuggestionState::accepted : TagSuggestionState::rejected;
    s.proposedAt = clock_->nowMs();
    s.decidedAt = s.proposedAt;
    const QString noteId = pane_->noteId();
    TagServiceV2& store = TagServiceV2::instance();
    store.processSuggestion(noteId, s);
    // A rejection keeps the tag from being proposed again for a week.
    if (!accepted) store.rejectSuggestion(noteId, r.tagId);
}

bool ensureTagInGraph(const QString& tagId, qint64 nowMs, QObject* context) {
    TagServiceV2& store = TagServiceV2::instance();
    if (store.getTag(tagId)) return false;
    TagNode node(tagId, tagId);
    node.createdAt = nowMs;
    store.graph().addTag(node);
    QCoro::connect(store.setStyle(tagId, SmartPresets::suggestForName(tagId)), context, [] {});
    return true;
}

void TagAssistantState::accept(const QString& tagId) {
    const auto it = std::find_if(recs_.cbegin(), recs_.cend(), [&](const TagRecommendation& r) { return r.tagId == tagId; });
    const std::shared_ptr<NoteEntry> note = pane_->args().note;
    if (it == recs_.cend() || !note) return;
    const TagRecommendation r = *it;
    if (!note->tags().contains(tagId)) {
        if (ensureTagInGraph(tagId, clock_->nowMs(), this)) QCoro::connect(TagServiceV2::instance().saveStyles(), this, [] {});
        recordDecision(r, true);
        pane_->setNoteTags(note->tags() + QStringList{tagId});
    }
    remove(tagId);
}

void TagAssistantState::acceptAll() {
    const std::shared_ptr<NoteEntry> note = pane_->args().note;
    if (!note || recs_.isEmpty()) return;
    QStringList tags = note->tags();
    bool created = false;
    for (const TagRecommendation& r : recs_) {
        if (tags.contains(r.tagId)) continue;
        tags << r.tagId;
        created = ensureTagInGraph(r.tagId, clock_->nowMs(), this) || created;
        recordDecision(r, true);
    }
    if (created) QCoro::connect(TagServiceV2::instance().saveStyles(), this, [] {});
    if (tags != note->tags()) pane_->setNoteTags(tags);
    recs_.clear();
    visible_ = false;
    autoHideTimer_.reset();
    Q_EMIT changed();
}

void TagAssistantState::reject(const QString& tagId) {
    const auto it = std::find_if(recs_.cbegin(), recs_.cend(), [&](const TagRecommendation& r) { return r.tagId == tagId; });
    if (it == recs_.cend()) return;
    recordDecision(*it, false);
    remove(tagId);
}

void TagAssistantState::dismiss() {
    visible_ = false;
    dismissed_ = true;
    firstTimer_.reset();
    recheckTimer_.reset();
    autoHideTimer_.reset();
    Q_EMIT changed();
}

void TagAssistantState::disableForGood() {
    dismiss();
    AppSettings next = pane_->args().appSettings;
    next.tagAssistantEnabled = false;
    QCoro::connect(pane_->handleSettingsChanged(std::move(next)), this, [] {});
    if (pane_->isMounted() && pane_->args().showSnack) {
        pane_->args().showSnack(bilingual(QStringLiteral("Tag suggestions disabled. Re-enable in Settings → AI Assistant."),
                                          QStringLiteral("标签推荐已关闭。可在 设置 → AI 助手 中重新开启。")));
    }
}

double TagAssistantState::clampLoose(double value, double min, double max) {
    if (max < min) return min;
    return std::clamp(value, min, max);
}

QString TagAssistantState::displayName(const TagRecommendation& r) const {
    if (r.suggestedName && !r.suggestedName->isEmpty()) return *r.suggestedName;
    if (const TagNodePtr tag = TagServiceV2::instance().getTag(r.tagId)) return tag->name;
    return r.tagId;
}

QVariantList TagAssistantState::chips() const {
    QVariantList out;
    for (const TagRecommendation& r : recs_) {
        out << QVariantMap{{QStringLiteral("tagId"), r.tagId},
                           {QStringLiteral("name"), displayName(r)},
                           {QStringLiteral("reasons"), r.reasons.join(u'\n')}};
    }
    return out;
}

bool TagAssistantState::aiPill() const {
    return std::any_of(recs_.cbegin(), recs_.cend(), [](const TagRecommendation& r) { return r.source == u"ai"; });
}

bool TagAssistantState::rulePill() const {
    return std::any_of(recs_.cbegin(), recs_.cend(), [](const TagRecommendation& r) { return r.source != u"ai"; });
}

QVariantMap TagAssistantState::texts() const {
    return {{QStringLiteral("title"), bilingual(QStringLiteral("Tags found for you"), QStringLiteral("为你找到了几个标签"))},
            {QStringLiteral("rule"), bilingual(QStringLiteral("Rule"), QStringLiteral("规则"))},
            {QStringLiteral("dontShow"), bilingual(QStringLiteral("Don't show again"), QStringLiteral("不再提示"))},
            {QStringLiteral("acceptAll"), bilingual(QStringLiteral("Accept all"), QStringLiteral("全部接受"))}};
}
