#include "ui/tag_center/dialogs/batch_ai_tag_dialog.h"

#include "core/ai/ai_service.h"
#include "core/library/library_entries.h"
#include "core/tags/tag_service.h"
#include "core/tags/tag_style_presets.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>

namespace tessik::detail_batch_ai_tag_dialog {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QString idOf(const TaggedNote& n) { return library::noteIdFromPath(n.path); }

}  // namespace tessik::detail_batch_ai_tag_dialog

namespace dbat = tessik::detail_batch_ai_tag_dialog;

BatchAiTagRecommendDialogState::BatchAiTagRecommendDialogState(QList<TaggedNote> notes, TagServiceV2* store,
                                                               AiService* ai, std::shared_ptr<TimerSource> timers,
                                                               QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      notes_(std::move(notes)),
      store_(store),
      ai_(ai),
      timers_(std::move(timers)) {
    auto fetching = fetchRecommendations();
    Q_UNUSED(fetching)
}

BatchAiTagRecommendDialogState::~BatchAiTagRecommendDialogState() { *alive_ = false; }

TagServiceV2& BatchAiTagRecommendDialogState::store() const { return store_ ? *store_ : TagServiceV2::instance(); }

bool BatchAiTagRecommendDialogState::chinese() const { return interfaceIsChinese(); }

int BatchAiTagRecommendDialogState::askedCount() const { return std::min<int>(kMaxNotes, int(notes_.size())); }

QString BatchAiTagRecommendDialogState::progressText() const {
    return QString::number(processedCount_) + QStringLiteral(" / ") + QString::number(askedCount());
}

QString BatchAiTagRecommendDialogState::emptyText() const {
    return dbat::tr2("No suitable tag suggestions found", "未找到合适的标签建议");
}

const TaggedNote* BatchAiTagRecommendDialogState::noteById(const QString& noteId) const {
    for (const TaggedNote& n : notes_) {
        if (dbat::idOf(n) == noteId) return &n;
    }
    return nullptr;
}

QVariantList BatchAiTagRecommendDialogState::rows() const {
    QVariantList out;
    for (const auto& [noteId, recs] : recommendations_) {
        const TaggedNote* note = noteById(noteId);
        QString title = note && note->title ? note->title() : QString();
        if (title.trimmed().isEmpty()) title = QStringLiteral("Untitled");
        const QStringList ticked = selected_.value(noteId);
        QVariantList chips;
        for (const TagRecommendation& r : recs) {
            chips << QVariantMap{{QStringLiteral("tagId"), r.tagId},
                                 {QStringLiteral("label"), r.suggestedName.value_or(r.tagId)},
                                 {QStringLiteral("selected"), ticked.contains(r.tagId)}};
        }
        out << QVariantMap{{QStringLiteral("noteId"), noteId}, {QStringLiteral("title"), title}, {QStringLiteral("chips"), chips}};
    }
    return out;
}

bool BatchAiTagRecommendDialogState::canApply() const {
    if (applying_) return false;
    for (const auto& [id, set] : selected_) {
        if (!set.isEmpty()) return true;
    }
    return false;
}

QString BatchAiTagRecommendDialogState::applyProgress() const {
    if (!applying_ || writing_ == 0) return {};
    return dbat::tr2("Saving ", "正在保存 ") + QString::number(written_) + QStringLiteral(" / ") + QString::number(writing_);
}

QCoro::Task<void> BatchAiTagRecommendDialogState::fetchRecommendations() {
    std::weak_ptr<bool> alive = alive_;
    AiService& ai = ai_ ? *ai_ : AiService::instance();
    if (!ai.provider()) {
        loading_ = false;
        error_ = dbat::tr2("AI service not available. Please configure in Settings.", "AI 服务不可用，请在设置中配置。");
        Q_EMIT changed();
        Q_EMIT loadingEnded();
        co_return;
    }
    // Copies: the dialog may close, and go, while the notes are still asked.
    const QList<TaggedNote> asked = notes_.mid(0, kMaxNotes);
    TagServiceV2* tags = &store();
    for (const TaggedNote& note : asked) {
        const QString id = dbat::idOf(note);
        try {
            std::optional<QString> body;
            if (note.body) {
                auto reading = note.body();
                body = co_await std::move(reading);
            }
            // A note with a password of its own never goes to the provider.
            if (body || !note.body) {
                const QString content = body.value_or(QString()).left(kMaxContent);
                const QString title = note.title ? note.title() : QString();
                auto asking = tags->getRecommendations(content, note.tagsOrNone(), id, title);
                QList<TagRecommendation> recs = co_await std::move(asking);
                if (!alive.expired() && !recs.isEmpty()) recommendations_.insert(id, std::move(recs));
            }
        } catch (...) {
            qDebug().noquote() << "[BatchAiTags] no recommendations for" << id << ":" << failureMessage(std::current_exception());
        }
        if (alive.expired()) continue;
        ++processedCount_;
        if (isOpen()) Q_EMIT changed();
    }
    if (alive.expired()) co_return;
    loading_ = false;
    if (isOpen()) Q_EMIT changed();
    Q_EMIT loadingEnded();
}

QCoro::Task<void> BatchAiTagRecommendDialogState::settled() {
    if (!loading_) co_return;
    co_await qCoro(this, &BatchAiTagRecommendDialogState::loadingEnded);
}

void BatchAiTagRecommendDialogState::acceptTag(const QString& noteId, const QString& tagId) {
    QStringList& set = selected_[noteId];
    if (!set.contains(tagId)) set << tagId;
    Q_EMIT changed();
}

void BatchAiTagRecommendDialogState::rejectTag(const QString& noteId, const QString& tagId) {
    if (QStringList* set = selected_.find(noteId)) set->removeAll(tagId);
    Q_EMIT changed();
}

void BatchAiTagRecommendDialogState::setTicked(const QString& noteId, const QString& tagId, bool on) {
    if (on) {
        acceptTag(noteId, tagId);
    } else {
        rejectTag(noteId, tagId);
    }
}

void BatchAiTagRecommendDialogState::selectAll() {
    for (const auto& [noteId, recs] : recommendations_) {
        QStringList ids;
        for (const TagRecommendation& r : recs) {
            if (!ids.contains(r.tagId)) ids << r.tagId;
        }
        selected_.insert(noteId, ids);
    }
    Q_EMIT changed();
}

void BatchAiTagRecommendDialogState::apply() {
    auto applying = applyAll();
    Q_UNUSED(applying)
}

QCoro::Task<void> BatchAiTagRecommendDialogState::applyAll() {
    if (applying_ || !isOpen()) co_return;
    std::weak_ptr<bool> alive = alive_;
    TagServiceV2& tags = store();
    int count = 0;
    QList<QPair<QString, QStringList>> additions;
    QList<ChangeRecord> noteRecords;
    QStringList created;
    for (const auto& [noteId, ticked] : selected_) {
        if (ticked.isEmpty()) continue;
        const TaggedNote* note = noteById(noteId);
        if (!note) continue;
        const QStringList before = note->tagsOrNone();
        QStringList after = before;
        QStringList added;
        for (const QString& tagId : ticked) {
            if (after.contains(tagId)) continue;
            after << tagId;
            added << tagId;
            ++count;
            // A binned tag is present: it is added to the note, not made again.
            if (!tags.graph().getNode(tagId) && !created.contains(tagId)) created << tagId;
        }
        if (added.isEmpty()) continue;
        additions.append({noteId, added});
        noteRecords << ChangeRecord::forNote(noteId, ChangeField::noteTags, Json{{"tag_ids", json::fromStringList(before)}},
                                             Json{{"tag_ids", json::fromStringList(after)}});
    }
    applying_ = true;
    Q_EMIT changed();
    auto transaction = std::make_shared<KnowledgeApplyTransaction>(timers_);
    std::optional<QString> why;
    try {
        if (!additions.isEmpty() && !tags.addTagsToNotes) {
            throw StateError(QStringLiteral("No vault is open"), QStringLiteral("没有打开的仓库"));
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const QString& id : created) {
            TagNode node(id, id);
            node.createdAt = now;
            tags.graph().addTag(node);
            transaction->addChange(ChangeRecord::forTag(id, ChangeField::tagCreate, Json::object(),
                                                        Json{{"name", id.toStdString()}}));
            auto styling = tags.setStyle(id, SmartPresets::suggestForName(id));
            co_await std::move(styling);
        }
        if (!additions.isEmpty()) {
            QPointer<BatchAiTagRecommendDialogState> self = this;
            auto writing = tags.addTagsToNotes(additions, [self](int done, int total) {
                if (!self) return;
                self->written_ = done;
                self->writing_ = total;
                Q_EMIT self->changed();
            });
            co_await std::move(writing);
        }
    } catch (...) {
        why = failureMessage(std::current_exception());
    }
    if (why) {
        qWarning().noquote() << "[BatchAiTags] apply failed:" << *why;
        // Nothing was written to the notes: the tags made for them go again.
        for (const QString& id : created) {
            try {
                tags.graph().softDeleteTag(id);
                auto removing = tags.permanentlyDeleteTag(id);
                co_await std::move(removing);
            } catch (...) {
            }
        }
        if (alive.expired()) co_return;
        applying_ = false;
        Q_EMIT changed();
        Q_EMIT failed(dbat::tr2("Apply failed: ", "应用失败：") + *why);
        co_return;
    }
    if (count > 0) {
        try {
            auto saving = tags.saveStyles();
            co_await std::move(saving);
        } catch (...) {
            qWarning().noquote() << "[BatchAiTags] tag files not saved:" << failureMessage(std::current_exception());
        }
    }
    for (ChangeRecord& r : noteRecords) transaction->addChange(std::move(r));
    if (alive.expired()) co_return;
    applying_ = false;
    result_.applied = count > 0;
    result_.count = count;
    if (!transaction->changes().isEmpty()) {
        transaction->markApplied();
        result_.transaction = transaction;
    }
    result_.closedByApply = true;
    finish();
}

namespace BatchAiTagRecommendDialog {

QCoro::Task<BatchAiTagResult> show(QQuickItem* context, QList<TaggedNote> notes, std::shared_ptr<TimerSource> timers) {
    auto* state = new BatchAiTagRecommendDialogState(std::move(notes), nullptr, nullptr, std::move(timers));
    auto showing = runDialog<BatchAiTagResult>(context, state, QStringLiteral("ui/tag_center/dialogs/BatchAiTagDialog.qml"),
                                               DialogPresentation{}, BatchAiTagResult{});
    co_return co_await std::move(showing);
}

}  // namespace BatchAiTagRecommendDialog
