#include "widgets/dialogs/batch_tags/batch_tag_dialog.h"

#include "core/knowledge/knowledge_model.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tessik::detail_batch_tag_dialog {

QString tr2(const QString& en, const QString& zh) { return bilingual(en, zh); }

}  // namespace tessik::detail_batch_tag_dialog

namespace dbtd = tessik::detail_batch_tag_dialog;

BatchTagDialogState::BatchTagDialogState(Notes notes, FindNote findNote, BatchTagServices services, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      notes_(std::move(notes)),
      findNote_(std::move(findNote)),
      services_(std::move(services)) {
    if (!services_.timers) services_.timers = TimerSource::system();
    for (const auto& note : notes_) {
        if (!note) continue;
        for (const QString& key : note->tags()) {
            auto at = std::find_if(counts_.begin(), counts_.end(), [&](const auto& c) { return c.first == key; });
            if (at == counts_.end()) counts_.append({key, 1});
            else at->second += 1;
        }
    }
    std::stable_sort(counts_.begin(), counts_.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

BatchTagDialogState::~BatchTagDialogState() = default;

TagServiceV2& BatchTagDialogState::tags() const { return services_.tags ? *services_.tags : TagServiceV2::instance(); }

KnowledgeApplicator BatchTagDialogState::makeApplicator() const {
    KnowledgeApplicator::RepoSource repo = services_.repo;
    if (!repo) {
        repo = [] {
            FileService& files = FileService::instance();
            return files.hasRepo() ? files.repo() : nullptr;
        };
    }
    return KnowledgeApplicator(findNote_, repo, tags());
}

double BatchTagDialogState::contentHeightFor(double windowHeight) {
    return std::clamp(windowHeight * 0.75, 300.0, 520.0);
}

QVariantMap BatchTagDialogState::texts() const {
    using dbtd::tr2;
    QVariantMap m;
    const QString n = QString::number(notes_.size());
    m["title"] = tr2(QStringLiteral("Batch Edit Tags (%1)").arg(n), QStringLiteral("批量编辑标签 (%1)").arg(n));
    m["addHeading"] = tr2(QStringLiteral("Add Tags"), QStringLiteral("添加标签"));
    m["hint"] = tr2(QStringLiteral("Search tags…"), QStringLiteral("搜索标签…"));
    m["removeHeading"] = tr2(QStringLiteral("Remove Tags"), QStringLiteral("移除标签"));
    m["noTagged"] = tr2(QStringLiteral("No tagged notes"), QStringLiteral("暂无标签笔记"));
    m["cancel"] = tr2(QStringLiteral("Cancel"), QStringLiteral("取消"));
    m["apply"] = tr2(QStringLiteral("Apply"), QStringLiteral("应用"));
    m["undoWritten"] = tr2(QStringLiteral("Undo"), QStringLiteral("撤销"));
    m["remove"] = tr2(QStringLiteral("Remove"), QStringLiteral("移除"));
    return m;
}

QStringList BatchTagDialogState::options() const {
    const QString q = query_.trimmed().toLower();
    QStringList out;
    if (q.isEmpty()) return out;
    for (const TagNodePtr& node : tags().graph().nodes()) {
        if (!node || add_.contains(node->name) || out.contains(node->name)) continue;
        if (node->name.toLower().contains(q)) out << node->name;
    }
    return out;
}

QVariantList BatchTagDialogState::removeRows() const {
    QVariantList out;
    const QString total = QString::number(notes_.size());
    for (const auto& [key, count] : counts_) {
        const TagNodePtr node = tags().getTag(key);
        const QString n = QString::number(count);
        out << QVariantMap{{"key", key},
                           {"title", node ? node->name : key},
                           {"subtitle", dbtd::tr2(QStringLiteral("In %1/%2 notes").arg(n, total),
                                                  QStringLiteral("出现在 %1/%2 篇").arg(n, total))},
                           {"checked", remove_.contains(key)}};
    }
    return out;
}

void BatchTagDialogState::setQuery(const QString& text) {
    if (query_ == text) return;
    query_ = text;
    Q_EMIT changed();
}

void BatchTagDialogState::pick(const QString& name) {
    if (busy_ || name.isEmpty()) return;
    if (!add_.contains(name)) add_ << name;
    query_.clear();
    Q_EMIT queryCleared();
    Q_EMIT changed();
}

void BatchTagDialogState::submit(const QString& text) { pick(text.trimmed()); }

void BatchTagDialogState::unadd(const QString& name) {
    if (busy_ || !add_.removeOne(name)) return;
    Q_EMIT changed();
}

void BatchTagDialogState::toggleRemove(const QString& key) {
    if (busy_) return;
    if (!remove_.removeOne(key)) remove_ << key;
    Q_EMIT changed();
}

void BatchTagDialogState::apply() {
    if (!canApply()) return;
    auto running = runApply();
    Q_UNUSED(running)
}

QCoro::Task<void> BatchTagDialogState::runApply() {
    if (!canApply() || !isOpen()) co_return;
    busy_ = true;
    error_.clear();
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    auto transaction = std::make_shared<KnowledgeApplyTransaction>(services_.timers);
    KnowledgeApplicator applicator = makeApplicator();
    const Notes notes = notes_;
    const QStringList add = add_;
    const QStringList remove = remove_;
    std::optional<QString> failure;
    try {
        QList<knowledge::TagSuggestion> additions;
        for (const auto& note : notes) {
            if (!note) continue;
            for (const QString& name : add) {
                knowledge::TagSuggestion s;
                s.id = knowledge::KnowledgeSuggestion::freshId();
                s.type = knowledge::TagSuggestionType::addTag;
                s.noteId = note->id();
                s.tagName = name;
                s.reason = QStringLiteral("Batch add");
                s.confidence = 1;
                s.status = knowledge::SuggestionStatus::accepted;
                additions << s;
            }
        }
        if (!additions.isEmpty()) {
            auto adding = applicator.applyTagSuggestions(additions, transaction);
            co_await std::move(adding);
        }
        if (!remove.isEmpty()) {
            for (const auto& note : notes) {
                if (!note) continue;
                auto removing = applicator.removeNoteTags(note->id(), remove, transaction);
                co_await std::move(removing);
            }
        }
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    if (alive.expired()) co_return;
    busy_ = false;
    if (failure) {
        qDebug().noquote() << "[BatchTagDialog] apply failed: " + *failure;
        error_ = dbtd::tr2(QStringLiteral("Error: "), QStringLiteral("错误：")) + *failure;
        // What was written before the error can still be taken back.
        if (!transaction->changes().isEmpty()) {
            transaction->markApplied();
            written_ = transaction;
        }
        Q_EMIT changed();
        co_return;
    }
    transaction->markApplied();
    result_ = transaction;
    Q_EMIT changed();
    finish();
}

void BatchTagDialogState::undoWritten() {
    if (!canUndoWritten()) return;
    auto running = runUndoWritten();
    Q_UNUSED(running)
}

QCoro::Task<void> BatchTagDialogState::runUndoWritten() {
    if (!canUndoWritten()) co_return;
    busy_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<KnowledgeApplyTransaction> transaction = written_;
    KnowledgeApplicator applicator = makeApplicator();
    std::optional<QString> failure;
    KnowledgeApplicator::UndoOutcome outcome;
    try {
        auto undoing = applicator.undoTransaction(transaction);
        outcome = co_await std::move(undoing);
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    if (alive.expired()) co_return;
    busy_ = false;
    // The notes read again show their tags as they were.
    for (const ChangeRecord& c : transaction->changes()) {
        if (!c.noteId || c.field != ChangeField::noteTags) continue;
        std::shared_ptr<NoteEntry> entry = findNote_ ? findNote_(*c.noteId) : nullptr;
        if (!entry) continue;
        QStringList shown;
        const auto ids = c.oldValue.find("tag_ids");
        if (ids == c.oldValue.end()) continue;
        for (const QString& id : json::toStringList(*ids)) shown << tags().displayNameFor(id);
        entry->setTags(shown);
    }
    if (failure || outcome.failed > 0) {
        error_ = dbtd::tr2(QStringLiteral("Error: "), QStringLiteral("错误：")) +
                 failure.value_or(dbtd::tr2(QStringLiteral("%1 changes could not be reverted").arg(outcome.failed),
                                            QStringLiteral("%1 项变更未能撤销").arg(outcome.failed)));
    } else {
        error_.clear();
        written_.reset();
    }
    Q_EMIT changed();
}

void BatchTagDialogState::cancel() {
    if (busy_ || !isOpen()) return;
    // Changes an error left written go back to the page, which then offers their undo.
    result_ = written_ && written_->canUndo() ? written_ : nullptr;
    finish();
}

QCoro::Task<std::shared_ptr<KnowledgeApplyTransaction>> showBatchTagDialog(QQuickItem* context,
                                                                           BatchTagDialogState::FindNote findNote,
                                                                           QList<std::shared_ptr<NoteEntry>> notes) {
    auto* state = new BatchTagDialogState(std::move(notes), std::move(findNote));
    auto showing = runDialog<std::shared_ptr<KnowledgeApplyTransaction>>(
        context, state, QStringLiteral("widgets/dialogs/batch_tags/BatchTagDialog.qml"), DialogPresentation{},
        std::shared_ptr<KnowledgeApplyTransaction>());
    co_return co_await std::move(showing);
}
