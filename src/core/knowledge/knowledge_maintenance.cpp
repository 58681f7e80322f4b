#include "core/knowledge/knowledge_maintenance.h"

#include "core/derived/derived_service.h"
#include "core/library/tag_lists.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

namespace knowledge {

QString duplicateKey(const QString& tagName) {
    static const QRegularExpression separators(QStringLiteral("[\\s_\\-./]+"));
    static const QRegularExpression brackets(QString::fromUtf8("[（(）)]"));
    QString key = tagName.toLower();
    key.remove(separators);
    key.remove(brackets);
    return key;
}

DuplicateGroups duplicateGroups(const TagServiceV2& tags) {
    DuplicateGroups all;
    for (const TagNodePtr& node : tags.graph().nodes()) {
        const QString key = duplicateKey(node->name);
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& g) { return g.first == key; });
        if (it == all.end()) {
            all.append({key, {node->tagId}});
        } else {
            it->second << node->tagId;
        }
    }
    DuplicateGroups out;
    for (const auto& g : all) {
        if (g.second.size() >= 2) out << g;
    }
    return out;
}

QStringList preselectedDuplicates(const DuplicateGroups& groups) {
    QStringList out;
    for (const auto& g : groups) out << g.second.mid(1);
    return out;
}

TagMaintenance::TagMaintenance(RepoSource repo, TagServiceV2& tags, FindNote findNote)
    : repo_(std::move(repo)), tags_(tags), findNote_(std::move(findNote)) {}

QCoro::Task<void> TagMaintenance::rewriteNotes(QString from, QString to, bool clearAll) {
    std::shared_ptr<EncryptedRepo> repo = repo_ ? repo_() : nullptr;
    if (!repo) throw enc_errors::vaultNotUnlocked();
    NoteService& notes = NoteService::instance();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString fromName = from.isEmpty() ? QString() : tags_.displayNameFor(from);
    const QString toName = to.isEmpty() ? QString() : tags_.displayNameFor(to);
    auto editList = [&](QStringList ids) {
        if (clearAll) return QStringList();
        return to.isEmpty() ? library::withoutTag(ids, from) : library::withTagRenamed(ids, from, to);
    };
    for (const IndexRecord& record : repo->allRecords()) {
        const QString id = record.id;
        const bool recordNames = clearAll ? !record.tags.isEmpty() : record.tags.contains(from);
        std::optional<QStringList> newIds;
        try {
            std::optional<Json> document;
            // A note behind its own password cannot be opened here; its
            // record still drops the tag below.
            if (!record.isProtected()) {
                auto beginning = notes.beginOutsideEdit(id);
                document = co_await std::move(beginning);
            }
            bool changed = false;
            if (document && document->contains("tags") && (*document)["tags"].is_object()) {
                Json& tags = (*document)["tags"];
                if (clearAll) {
                    const bool any = (tags.contains("assignments") && tags["assignments"].is_array() && !tags["assignments"].empty()) ||
                                     (tags.contains("tag_ids") && tags["tag_ids"].is_array() && !tags["tag_ids"].empty());
                    if (any) {
                        tags["assignments"] = Json::array();
                        tags["tag_ids"] = Json::array();
                        changed = true;
                    }
                } else if (to.isEmpty()) {
                    changed = library::removeTagFromDocument(*document, from);
                } else {
                    changed = library::renameTagInDocument(*document, from, to, now);
                }
            }
            if (changed) {
                newIds = editList(record.tags);
                const QStringList ids = *newIds;
                auto finishing = notes.finishOutsideEdit(id, std::move(*document), [ids](IndexRecord& r) { r.tags = ids; });
                co_await std::move(finishing);
            } else if (recordNames) {
                newIds = editList(record.tags);
                const QStringList ids = *newIds;
                QList<QPair<QString, EncryptedRepo::Updater>> updates{{id, [ids](IndexRecord& r) { r.tags = ids; }}};
                auto updating = repo->batchUpdateMeta(updates);
                co_await std::move(updating);
            }
        } catch (...) {
            failedNotes_ << id;
            qWarning().noquote() << "[KnowledgeOrganizer] Failed to rewrite tags of " + id + ": " +
                                        failureMessage(std::current_exception());
            continue;
        }
        if (!newIds) continue;
        if (std::shared_ptr<NoteEntry> entry = findNote_ ? findNote_(id) : nullptr) {
            // A listed note shows names, or the ids of its record.
            QStringList shown = entry->tags();
            if (clearAll) {
                shown.clear();
            } else {
                for (const QString& name : {from, fromName}) {
                    shown = to.isEmpty() ? library::withoutTag(shown, name)
                                         : library::withTagRenamed(shown, name, shown.contains(toName) ? toName
                                                                                                   : name == from ? to : toName);
                }
            }
            entry->setTags(shown);
        }
        DerivedService& derived = DerivedService::instance();
        if (derived.isInitialized()) derived.updateNoteDebounced(id);
    }
}

QCoro::Task<int> TagMaintenance::cleanDuplicates(DuplicateGroups groups, QStringList selected) {
    failedNotes_.clear();
    int count = 0;
    for (const QString& id : selected) {
        // The tag its notes move to: the first of its group the user keeps.
        QString kept;
        for (const auto& g : groups) {
            if (!g.second.contains(id)) continue;
            for (const QString& candidate : g.second) {
                if (!selected.contains(candidate)) {
                    kept = candidate;
                    break;
                }
            }
            break;
        }
        if (!kept.isEmpty() && !tags_.getTag(kept)) kept.clear();
        auto rewriting = rewriteNotes(id, kept, false);
        co_await std::move(rewriting);
        auto deleting = tags_.deleteTag(id, true);
        co_await std::move(deleting);
        auto removing = tags_.permanentlyDeleteTag(id);
        co_await std::move(removing);
        ++count;
    }
    co_return count;
}

QCoro::Task<int> TagMaintenance::deleteAllTags() {
    failedNotes_.clear();
    auto rewriting = rewriteNotes(QString(), QString(), true);
    co_await std::move(rewriting);
    QStringList ids;
    for (const TagNodePtr& node : tags_.graph().nodes()) ids << node->tagId;
    for (const QString& id : ids) {
        auto deleting = tags_.deleteTag(id, true);
        co_await std::move(deleting);
        auto removing = tags_.permanentlyDeleteTag(id);
        co_await std::move(removing);
    }
    co_return int(ids.size());
}

}  // namespace knowledge
