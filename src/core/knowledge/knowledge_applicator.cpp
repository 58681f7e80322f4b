#include "core/knowledge/knowledge_applicator.h"

#include "core/derived/derived_service.h"
#include "core/library/tag_lists.h"
#include "core/tags/tag_service.h"
#include "core/tags/tag_style.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/primary_json_write.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>

namespace tessik::detail_knowledge_applicator {

QStringList strings(const Json& obj, const char* key) {
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    return it != obj.end() && it->is_array() ? json::toStringList(*it) : QStringList();
}

struct ChangeLacksId : AppError {
    ChangeLacksId() : AppError(QStringLiteral("The change names no note or tag"), QStringLiteral("变更未指明笔记或标签")) {}
};

struct NotRevertible : AppError {
    NotRevertible()
        : AppError(QStringLiteral("This kind of change cannot be reverted"), QStringLiteral("此类变更无法撤销")) {}
};

}  // namespace tessik::detail_knowledge_applicator

namespace dka = tessik::detail_knowledge_applicator;

KnowledgeApplicator::KnowledgeApplicator(FindNote findNote, RepoSource repo, TagServiceV2& tags)
    : findNote_(std::move(findNote)), repo_(std::move(repo)), tags_(tags) {}

std::shared_ptr<EncryptedRepo> KnowledgeApplicator::openRepo() const {
    std::shared_ptr<EncryptedRepo> r = repo_ ? repo_() : nullptr;
    if (!r) throw enc_errors::vaultNotUnlocked();
    return r;
}

void KnowledgeApplicator::noteWritten(const QString& noteId) {
    // The page's cached copy would hand the old lists back for five seconds.
    NoteService::instance().clearPrimaryJsonCache(noteId);
    DerivedService& derived = DerivedService::instance();
    if (derived.isInitialized()) derived.updateNoteDebounced(noteId);
}

QCoro::Task<KnowledgeApplicator::UndoOutcome> KnowledgeApplicator::undoTransaction(
    std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    UndoOutcome outcome;
    if (!transaction || !transaction->canUndo()) {
        qInfo() << "[KnowledgeApplicator] Cannot undo: timer expired or not applied";
        co_return outcome;
    }
    const QList<ChangeRecord> changes = transaction->changes();
    for (qsizetype i = changes.size() - 1; i >= 0; --i) {
        try {
            auto undoing = undoChange(changes[i]);
            co_await std::move(undoing);
        } catch (...) {
            ++outcome.failed;
            qWarning().noquote() << "[KnowledgeApplicator] Undo failed for " + changeFieldName(changes[i].field) + ": " +
                                        failureMessage(std::current_exception());
        }
    }
    transaction->cancelTimer();
    outcome.undone = true;
    co_return outcome;
}

QCoro::Task<void> KnowledgeApplicator::undoChange(ChangeRecord change) {
    const bool noteChange = change.field == ChangeField::noteTags || change.field == ChangeField::noteTitle ||
                            change.field == ChangeField::noteWikilink;
    const std::optional<QString> key = noteChange ? change.noteId : change.tagId;
    if (!key || key->isEmpty()) throw dka::ChangeLacksId();
    switch (change.field) {
        case ChangeField::noteTags: {
            auto restoring = restoreNoteTags(*key, change.oldValue);
            co_await std::move(restoring);
            break;
        }
        case ChangeField::noteWikilink: {
            auto removing = removeWikiSpan(*key, change.newValue);
            co_await std::move(removing);
            break;
        }
        case ChangeField::tagCreate: {
            auto deleting = tags_.deleteTag(*key, true);
            co_await std::move(deleting);
            break;
        }
        case ChangeField::tagDelete: {
            auto creating = recreateTag(*key, change.oldValue);
            co_await std::move(creating);
            break;
        }
        case ChangeField::tagParent: {
            const QStringList before = dka::strings(change.oldValue, "parents");
            for (const QString& parent : dka::strings(change.newValue, "parents")) {
                if (before.contains(parent)) continue;
                auto removing = tags_.removeParent(*key, parent);
                co_await std::move(removing);
            }
            break;
        }
        case ChangeField::tagStyle: {
            const auto style = change.oldValue.is_object() ? change.oldValue.find("style") : change.oldValue.end();
            if (style != change.oldValue.end() && style->is_object()) {
                auto setting = tags_.setStyle(*key, TagStyle::fromJson(*style));
                co_await std::move(setting);
            }
            break;
        }
        case ChangeField::noteTitle:
            // Taking a title back rewrites the note's heading and record the
            // way a title is applied; nothing records such a change yet.
            throw dka::NotRevertible();
    }
}

QCoro::Task<void> KnowledgeApplicator::restoreNoteTags(QString noteId, Json oldValue) {
    std::shared_ptr<EncryptedRepo> repo = openRepo();
    co_await NoteService::instance().yieldNoteToOutsideWriter(noteId);
    auto reading = repo->readPrimaryJson(noteId);
    std::optional<Json> doc = co_await std::move(reading);
    const QStringList ids = dka::strings(oldValue, "tag_ids");
    if (!doc) {
        // A legacy note keeps its tags in the index alone.
        QList<QPair<QString, EncryptedRepo::Updater>> updates{{noteId, [ids](IndexRecord& r) { r.tags = ids; }}};
        auto updating = repo->batchUpdateMeta(updates);
        co_await std::move(updating);
        noteWritten(noteId);
        co_return;
    }
    Json& tags = (*doc)["tags"];
    if (!tags.is_object()) tags = Json::object();
    if (oldValue.is_object() && oldValue.contains("assignments")) {
        tags["assignments"] = oldValue["assignments"];
        tags["tag_ids"] = json::fromStringList(ids);
    } else {
        // A record of the id list alone: the shown assignments follow the
        // list (an added tag's assignment would bring the tag back), hidden
        // ones stay.
        tags["tag_ids"] = json::fromStringList(ids);
        library::setTagsInDocument(*doc, ids, QDateTime::currentMSecsSinceEpoch());
    }
    EncryptedRepo::PrimaryWrite options;
    options.mutateMeta = [ids](IndexRecord& r) { r.tags = ids; };
    const Json written = *doc;
    auto writing = repo->writePrimaryJson(noteId, std::move(*doc), std::move(options));
    co_await std::move(writing);
    noteWritten(noteId);
    // An open editor's entry goes into its next save: it would undo the undo.
    if (noteRewritten) noteRewritten(noteId, written);
}

QCoro::Task<void> KnowledgeApplicator::removeWikiSpan(QString noteId, Json newValue) {
    if (!newValue.is_object()) co_return;
    const auto blockId = newValue.find("blockId");
    const auto range = newValue.find("spanRange");
    if (blockId == newValue.end() || !blockId->is_string() || range == newValue.end() || !range->is_array() ||
        range->size() != 2 || !(*range)[0].is_number_integer() || !(*range)[1].is_number_integer()) {
        co_return;
    }
    const qint64 start = (*range)[0].get<qint64>();
    const qint64 end = (*range)[1].get<qint64>();
    std::shared_ptr<EncryptedRepo> repo = openRepo();
    auto reading = repo->readPrimaryJson(noteId);
    std::optional<Json> doc = co_await std::move(reading);
    if (!doc || !doc->contains("doc") || !(*doc)["doc"].is_object() || !(*doc)["doc"].contains("blocks")) co_return;
    Json& blocks = (*doc)["doc"]["blocks"];
    auto strip = [&](Json& block) {
        if (!block.is_object() || !block.contains("id") || block["id"] != *blockId) return false;
        Json& content = block["content"];
        if (!content.is_object()) content = Json::object();
        Json spans = content.contains("spans") && content["spans"].is_array() ? content["spans"] : Json::array();
        Json kept = Json::array();
        for (const Json& s : spans) {
            const bool match = s.is_object() && s.value("kind", Json()) == "wiki" && s.contains("start") &&
                               s.contains("end") && s["start"].is_number_integer() && s["end"].is_number_integer() &&
                               s["start"].get<qint64>() == start && s["end"].get<qint64>() == end;
            if (!match) kept.push_back(s);
        }
        content["spans"] = std::move(kept);
        return true;
    };
    if (blocks.is_object() || blocks.is_array()) {
        for (Json& block : blocks) {
            if (strip(block)) break;
        }
    }
    auto writing = repo->writePrimaryJson(noteId, std::move(*doc));
    co_await std::move(writing);
    noteWritten(noteId);
}

QCoro::Task<void> KnowledgeApplicator::recreateTag(QString tagId, Json oldValue) {
    const auto name = oldValue.is_object() ? oldValue.find("name") : oldValue.end();
    const QString tagName = name != oldValue.end() && name->is_string() ? json::toQ(name->get<std::string>()) : tagId;
    const QStringList parents = dka::strings(oldValue, "parents");
    auto creating = tags_.createTag(tagName, tagId, parents);
    co_await std::move(creating);
    const auto style = oldValue.is_object() ? oldValue.find("style") : oldValue.end();
    if (style != oldValue.end() && style->is_object()) {
        auto setting = tags_.setStyle(tagId, TagStyle::fromJson(*style));
        co_await std::move(setting);
    }
}
