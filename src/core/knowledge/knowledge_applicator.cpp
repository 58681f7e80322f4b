#include "core/knowledge/knowledge_applicator.h"

#include "core/derived/derived_service.h"
#include "core/tags/tag_service.h"
#include "core/tags/tag_style.h"
#include "models/note_model.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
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

// The note's tag ids: its plain list, else the ids its assignments name.
QStringList tagIdsOf(const Json& tags) {
    if (auto t = tags.find("tag_ids"); t != tags.end() && t->is_array()) return json::toStringList(*t);
    QStringList ids;
    if (auto a = tags.find("assignments"); a != tags.end() && a->is_array()) {
        for (const Json& e : *a) {
            const QString id = e.is_object() ? json::str(e, "tag_id") : QString();
            if (!id.isEmpty() && !ids.contains(id)) ids << id;
        }
    }
    return ids;
}

Json assignmentsOf(const Json& tags) {
    auto a = tags.find("assignments");
    return a != tags.end() && a->is_array() ? *a : Json::array();
}

// The blocks in reading order: the root's order where the document has one
// (the block map's own order is only the order of writing), then any others.
QList<Json*> orderedBlocks(Json& document) {
    QList<Json*> out;
    if (!document.is_object() || !document.contains("doc") || !document["doc"].is_object()) return out;
    Json& doc = document["doc"];
    if (!doc.contains("blocks")) return out;
    Json& blocks = doc["blocks"];
    if (blocks.is_array()) {
        for (Json& b : blocks) out << &b;
        return out;
    }
    if (!blocks.is_object()) return out;
    QSet<std::string> taken;
    if (auto root = doc.find("root"); root != doc.end() && root->is_array()) {
        for (const Json& id : *root) {
            if (!id.is_string()) continue;
            const std::string key = id.get<std::string>();
            auto b = blocks.find(key);
            if (b == blocks.end() || taken.contains(key)) continue;
            taken.insert(key);
            out << &*b;
        }
    }
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if (!taken.contains(it.key())) out << &it.value();
    }
    return out;
}

Json* firstHeading(Json& document) {
    const QList<Json*> blocks = orderedBlocks(document);
    if (blocks.isEmpty()) return nullptr;
    Json* first = blocks.first();
    if (!first->is_object() || first->value("type", Json()) != "heading") return nullptr;
    return first;
}

QString contentText(const Json& block) {
    const auto c = block.find("content");
    return c != block.end() && c->is_object() ? json::str(*c, "text") : QString();
}

bool overlaps(const Json& spans, qint64 start, qint64 end) {
    for (const Json& s : spans) {
        if (!s.is_object()) continue;
        const qint64 a = s.value("start", Json(0)).is_number() ? s.value("start", Json(0)).get<qint64>() : 0;
        const qint64 b = s.value("end", Json(0)).is_number() ? s.value("end", Json(0)).get<qint64>() : 0;
        if (a <= end && b >= start) return true;
    }
    return false;
}

struct Found {
    qsizetype start = -1;
    qsizetype length = 0;
};

Found findPlain(const QString& text, const QString& needle) {
    qsizetype at = text.indexOf(needle);
    if (at < 0) at = text.toLower().indexOf(needle.toLower());
    return at < 0 ? Found{} : Found{at, needle.size()};
}

// Runs of white space count as one space; the hit is mapped back onto the text.
Found findNormalised(const QString& text, const QString& anchor) {
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    const QString needle = anchor.trimmed().replace(runs, QStringLiteral(" ")).toLower();
    if (needle.isEmpty()) return {};
    QString normal;
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < text.size();) {
        starts << i;
        if (text[i].isSpace()) {
            normal += QLatin1Char(' ');
            while (i < text.size() && text[i].isSpace()) ++i;
        } else {
            normal += text[i];
            ++i;
        }
    }
    starts << text.size();
    const qsizetype p = normal.toLower().indexOf(needle);
    if (p < 0) return {};
    const qsizetype start = starts[p];
    const qsizetype end = starts[std::min<qsizetype>(p + needle.size(), starts.size() - 1)];
    return Found{start, end - start};
}

SemanticColor semanticFor(const QString& archetype, bool* known) {
    static const QHash<QString, SemanticColor> table{
        {QStringLiteral("neutral"), SemanticColor::neutral},  {QStringLiteral("topic"), SemanticColor::primary},
        {QStringLiteral("project"), SemanticColor::success},  {QStringLiteral("reference"), SemanticColor::secondary},
        {QStringLiteral("urgent"), SemanticColor::danger},    {QStringLiteral("archive"), SemanticColor::neutral},
        {QStringLiteral("person"), SemanticColor::warning},   {QStringLiteral("place"), SemanticColor::info},
    };
    *known = table.contains(archetype);
    return table.value(archetype, SemanticColor::neutral);
}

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

// Static and public: a note shows and counts only such tags, and one the
// organizer gave that the note then did not show would read as never given.
Json KnowledgeApplicator::organizerAssignment(const QString& tagId, qint64 nowMs) {
    return Json{{"tag_id", json::toStd(tagId)}, {"kind", "static"},  {"source", "ai"},        {"visibility", "public"},
                {"confidence", 0.9},             {"confirmed", false}, {"created_at", nowMs}};
}

// ---- Apply ---------------------------------------------------------------------

QCoro::Task<void> KnowledgeApplicator::applyTagSuggestions(QList<knowledge::TagSuggestion> suggestions,
                                                           std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    for (const knowledge::TagSuggestion& s : suggestions) {
        if (!knowledge::isTaken(s.status)) continue;
        QString tagId;
        if (s.type == knowledge::TagSuggestionType::addTag) {
            tagId = tags_.ensureTagSync(s.tagName);
        } else {
            const TagNodePtr existing = tags_.getTag(s.tagName);
            if (!existing) {
                auto creating = tags_.createTag(s.tagName, s.tagName);
                co_await std::move(creating);
                transaction->addChange(ChangeRecord::forTag(
                    s.tagName, ChangeField::tagCreate, Json::object(),
                    Json{{"tagId", json::toStd(s.tagName)}, {"name", json::toStd(s.tagName)}}));
            } else if (existing->isDeleted()) {
                // A binned tag given again comes back; its undo bins it again.
                auto restoring = tags_.restoreTag(s.tagName);
                co_await std::move(restoring);
                transaction->addChange(ChangeRecord::forTag(
                    s.tagName, ChangeField::tagCreate, Json::object(),
                    Json{{"tagId", json::toStd(s.tagName)}, {"name", json::toStd(existing->name)}}));
            }
            tagId = s.tagName;
        }
        auto changing = applyTagChange(s.noteId, tagId, *transaction);
        co_await std::move(changing);
    }
}

QCoro::Task<void> KnowledgeApplicator::applyTagChange(QString noteId, QString tagId, KnowledgeApplyTransaction& transaction) {
    NoteService& notes = NoteService::instance();
    auto beginning = notes.beginOutsideEdit(noteId);
    std::optional<Json> document = co_await std::move(beginning);
    if (!document) co_return;
    Json tags = document->contains("tags") && (*document)["tags"].is_object() ? (*document)["tags"] : Json::object();
    const Json assignmentsBefore = dka::assignmentsOf(tags);
    const QStringList idsBefore = dka::tagIdsOf(tags);
    if (idsBefore.contains(tagId)) co_return;
    Json assignments = assignmentsBefore;
    assignments.push_back(organizerAssignment(tagId, QDateTime::currentMSecsSinceEpoch()));
    QStringList ids = idsBefore;
    ids << tagId;
    tags["assignments"] = assignments;
    tags["tag_ids"] = json::fromStringList(ids);
    (*document)["tags"] = tags;
    const Json written = *document;
    auto finishing = notes.finishOutsideEdit(noteId, std::move(*document), [ids](IndexRecord& r) { r.tags = ids; });
    co_await std::move(finishing);
    transaction.addChange(ChangeRecord::forNote(
        noteId, ChangeField::noteTags, Json{{"assignments", assignmentsBefore}, {"tag_ids", json::fromStringList(idsBefore)}},
        Json{{"assignments", assignments}, {"tag_ids", json::fromStringList(ids)}}));
    if (std::shared_ptr<NoteEntry> entry = findNote_ ? findNote_(noteId) : nullptr) {
        QStringList shown;
        for (const QString& id : ids) shown << tags_.displayNameFor(id);
        entry->setTags(shown);
    }
    noteWritten(noteId);
    if (noteRewritten) noteRewritten(noteId, written);
}

QCoro::Task<void> KnowledgeApplicator::removeNoteTags(QString noteId, QStringList keys,
                                                      std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    if (keys.isEmpty()) co_return;
    NoteService& notes = NoteService::instance();
    auto beginning = notes.beginOutsideEdit(noteId);
    std::optional<Json> document = co_await std::move(beginning);
    if (!document) co_return;
    Json tags = document->contains("tags") && (*document)["tags"].is_object() ? (*document)["tags"] : Json::object();
    const Json assignmentsBefore = dka::assignmentsOf(tags);
    const QStringList idsBefore = dka::tagIdsOf(tags);
    QStringList ids = idsBefore;
    QStringList taken;
    for (const QString& key : keys) {
        // A renamed tag is listed by its name; its id is what the note holds.
        qsizetype at = ids.indexOf(key);
        if (at < 0) {
            for (qsizetype i = 0; i < ids.size() && at < 0; ++i) {
                if (tags_.displayNameFor(ids[i]) == key) at = i;
            }
        }
        if (at < 0) continue;
        taken << ids[at];
        ids.removeAt(at);
    }
    if (taken.isEmpty()) co_return;
    Json assignments = Json::array();
    for (const Json& a : assignmentsBefore) {
        if (a.is_object() && taken.contains(json::str(a, "tag_id")) && !ids.contains(json::str(a, "tag_id"))) continue;
        assignments.push_back(a);
    }
    tags["assignments"] = assignments;
    tags["tag_ids"] = json::fromStringList(ids);
    (*document)["tags"] = tags;
    const Json written = *document;
    auto finishing = notes.finishOutsideEdit(noteId, std::move(*document), [ids](IndexRecord& r) { r.tags = ids; });
    co_await std::move(finishing);
    transaction->addChange(ChangeRecord::forNote(
        noteId, ChangeField::noteTags, Json{{"assignments", assignmentsBefore}, {"tag_ids", json::fromStringList(idsBefore)}},
        Json{{"assignments", assignments}, {"tag_ids", json::fromStringList(ids)}}));
    if (std::shared_ptr<NoteEntry> entry = findNote_ ? findNote_(noteId) : nullptr) {
        QStringList shown;
        for (const QString& id : ids) shown << tags_.displayNameFor(id);
        entry->setTags(shown);
    }
    noteWritten(noteId);
    if (noteRewritten) noteRewritten(noteId, written);
}

QCoro::Task<void> KnowledgeApplicator::applyTitleSuggestions(QList<knowledge::TitleSuggestion> suggestions,
                                                             std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    for (const knowledge::TitleSuggestion& s : suggestions) {
        if (!knowledge::isTaken(s.status)) continue;
        auto changing = applyTitleChange(s.noteId, s.suggestedTitle, *transaction);
        co_await std::move(changing);
    }
}

QCoro::Task<void> KnowledgeApplicator::applyTitleChange(QString noteId, QString title, KnowledgeApplyTransaction& transaction) {
    std::shared_ptr<EncryptedRepo> repo = openRepo();
    NoteService& notes = NoteService::instance();
    std::shared_ptr<NoteEntry> entry = findNote_ ? findNote_(noteId) : nullptr;
    auto beginning = notes.beginOutsideEdit(noteId);
    std::optional<Json> document = co_await std::move(beginning);
    QString old = entry ? entry->title() : QString();
    if (!entry && document && (*document).contains("meta") && (*document)["meta"].is_object()) {
        old = json::str((*document)["meta"], "title");
    }
    Json oldValue{{"title", json::toStd(old)}};
    Json* heading = document ? dka::firstHeading(*document) : nullptr;
    // The heading's own text goes back on undo; it need not equal the title.
    if (heading) oldValue["heading"] = json::toStd(dka::contentText(*heading));
    transaction.addChange(ChangeRecord::forNote(noteId, ChangeField::noteTitle, oldValue, Json{{"title", json::toStd(title)}}));
    if (entry) entry->setTitle(title);
    if (!document) {
        QList<QPair<QString, EncryptedRepo::Updater>> updates{{noteId, [title](IndexRecord& r) { r.title = title; }}};
        auto updating = repo->batchUpdateMeta(updates);
        co_await std::move(updating);
        noteWritten(noteId);
        co_return;
    }
    if (heading) {
        Json& content = (*heading)["content"];
        if (!content.is_object()) content = Json::object();
        content["text"] = json::toStd(title);
    }
    Json& meta = (*document)["meta"];
    if (!meta.is_object()) meta = Json::object();
    meta["title"] = json::toStd(title);
    auto finishing = notes.finishOutsideEdit(noteId, std::move(*document), [title](IndexRecord& r) { r.title = title; });
    co_await std::move(finishing);
    noteWritten(noteId);
}

QCoro::Task<void> KnowledgeApplicator::applyWikiLinkSuggestions(QList<knowledge::WikiLinkSuggestion>* suggestions,
                                                                std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    if (!suggestions) co_return;
    for (qsizetype i = 0; i < suggestions->size(); ++i) {
        if (!knowledge::isTaken((*suggestions)[i].status)) continue;
        knowledge::WikiLinkSuggestion s = (*suggestions)[i];
        auto placing = applyWikiLink(s, *transaction);
        co_await std::move(placing);
        if (i < suggestions->size()) (*suggestions)[i].status = s.status;
    }
}

QCoro::Task<void> KnowledgeApplicator::applyWikiLink(knowledge::WikiLinkSuggestion& s, KnowledgeApplyTransaction& transaction) {
    if (!s.anchor || s.anchor->isEmpty()) {
        qDebug() << "[KnowledgeApplicator] Skipped wikilink: no anchor text";
        s.status = knowledge::SuggestionStatus::rejected;
        co_return;
    }
    const QString anchor = *s.anchor;
    NoteService& notes = NoteService::instance();
    auto beginning = notes.beginOutsideEdit(s.sourceNoteId);
    std::optional<Json> document = co_await std::move(beginning);
    if (!document) {
        s.status = knowledge::SuggestionStatus::rejected;
        co_return;
    }
    if (!document->contains("doc") || !(*document)["doc"].is_object() || !(*document)["doc"].contains("blocks")) co_return;
    const QList<Json*> blocks = dka::orderedBlocks(*document);
    auto place = [&](Json& block, dka::Found hit, const QString& recordedAnchor) {
        const qint64 start = hit.start;
        const qint64 end = hit.start + hit.length - 1;
        Json& content = block["content"];
        Json spans = content.contains("spans") && content["spans"].is_array() ? content["spans"] : Json::array();
        if (dka::overlaps(spans, start, end)) {
            qDebug() << "[KnowledgeApplicator] WikiLink: overlapping span at " << start << ", skipping";
            return false;
        }
        spans.push_back(Json{{"kind", "wiki"}, {"start", start}, {"end", end},
                             {"data", Json{{"target", json::toStd(s.targetNoteTitle)}}}});
        content["spans"] = std::move(spans);
        transaction.addChange(ChangeRecord::forNote(
            s.sourceNoteId, ChangeField::noteWikilink, Json::object(),
            Json{{"targetNoteId", json::toStd(s.targetNoteId)},
                 {"targetNoteTitle", json::toStd(s.targetNoteTitle)},
                 {"anchor", json::toStd(recordedAnchor)},
                 {"blockId", block.value("id", Json(""))},
                 {"spanRange", Json::array({start, end})}}));
        return true;
    };
    auto textOf = [](const Json* block) -> std::optional<QString> {
        if (!block->is_object()) return std::nullopt;
        const auto c = block->find("content");
        if (c == block->end() || !c->is_object()) return std::nullopt;
        const auto t = c->find("text");
        if (t == c->end() || !t->is_string() || t->get<std::string>().empty()) return std::nullopt;
        return json::toQ(t->get<std::string>());
    };
    bool placed = false;
    for (Json* block : blocks) {
        const std::optional<QString> text = textOf(block);
        if (!text) continue;
        dka::Found hit = dka::findPlain(*text, anchor);
        if (hit.start < 0) hit = dka::findNormalised(*text, anchor);
        if (hit.start < 0 || hit.length <= 0) continue;
        if (place(*block, hit, anchor)) {
            placed = true;
            break;
        }
    }
    if (!placed && !s.targetNoteTitle.isEmpty() && s.targetNoteTitle != anchor) {
        for (Json* block : blocks) {
            const std::optional<QString> text = textOf(block);
            if (!text) continue;
            const dka::Found hit = dka::findPlain(*text, s.targetNoteTitle);
            if (hit.start < 0) continue;
            if (place(*block, hit, s.targetNoteTitle)) {
                placed = true;
                break;
            }
        }
        if (!placed) qDebug().noquote() << "[KnowledgeApplicator] No anchor match found for wikilink in " + s.sourceNoteId;
    }
    if (!placed) {
        s.status = knowledge::SuggestionStatus::rejected;
        co_return;
    }
    auto finishing = notes.finishOutsideEdit(s.sourceNoteId, std::move(*document));
    co_await std::move(finishing);
    noteWritten(s.sourceNoteId);
}

QCoro::Task<void> KnowledgeApplicator::applyTagStyleSuggestions(QList<knowledge::TagStyleSuggestion> suggestions,
                                                                std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    for (const knowledge::TagStyleSuggestion& s : suggestions) {
        if (!knowledge::isTaken(s.status)) continue;
        if (!tags_.graph().getNode(s.tagId)) continue;
        const TagStyle old = tags_.getStyle(s.tagId);
        bool known = false;
        const SemanticColor color = dka::semanticFor(s.archetype, &known);
        if (!known) {
            qDebug().noquote() << "[KnowledgeApplicator] Unknown archetype: " + s.archetype;
            continue;
        }
        const TagStyle style = TagStyle::fromSemantic(color);
        transaction->addChange(ChangeRecord::forTag(s.tagId, ChangeField::tagStyle, Json{{"style", old.toJson()}},
                                                    Json{{"style", style.toJson()}, {"archetype", json::toStd(s.archetype)}}));
        auto setting = tags_.setStyle(s.tagId, style);
        co_await std::move(setting);
    }
}

QCoro::Task<void> KnowledgeApplicator::applyTaxonomy(knowledge::TaxonomyProposal proposal,
                                                     std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    QList<const knowledge::TaxonomyNode*> accepted;
    for (const knowledge::TaxonomyNode& n : proposal.nodes) {
        if (n.accepted) accepted << &n;
    }
    QList<const knowledge::TaxonomyNode*> order;
    QSet<QString> visited;
    std::function<void(const knowledge::TaxonomyNode*)> visit = [&](const knowledge::TaxonomyNode* node) {
        if (visited.contains(node->name)) return;
        visited.insert(node->name);
        if (node->parent) {
            for (const knowledge::TaxonomyNode* p : accepted) {
                if (p->name == *node->parent) {
                    visit(p);
                    break;
                }
            }
        }
        order << node;
    };
    for (const knowledge::TaxonomyNode* n : accepted) visit(n);
    QHash<QString, QString> idByName;
    for (const knowledge::TaxonomyNode* node : order) {
        const TagNodePtr existing = tags_.graph().getNode(node->name);
        QString tagId;
        if (existing) {
            tagId = existing->tagId;
            if (existing->isDeleted()) {
                // A binned tag chosen again comes back; its undo bins it again.
                auto restoring = tags_.restoreTag(tagId);
                co_await std::move(restoring);
                transaction->addChange(ChangeRecord::forTag(tagId, ChangeField::tagCreate, Json::object(),
                                                            Json{{"name", json::toStd(node->name)}}));
            }
        } else {
            bool live = false;
            for (const TagNodePtr& t : tags_.graph().nodes()) live = live || t->name == node->name;
            tagId = tags_.ensureTagSync(node->name);
            if (!live) {
                transaction->addChange(ChangeRecord::forTag(tagId, ChangeField::tagCreate, Json::object(),
                                                            Json{{"name", json::toStd(node->name)}}));
            }
        }
        idByName.insert(node->name, tagId);
        if (node->parent) {
            QString parentId = idByName.value(*node->parent);
            if (parentId.isEmpty()) {
                if (const TagNodePtr p = tags_.graph().getNode(*node->parent)) parentId = p->tagId;
            }
            const TagNodePtr child = tags_.graph().getNode(tagId);
            if (!parentId.isEmpty() && child && !child->parents.contains(parentId)) {
                auto linking = tags_.addParent(tagId, parentId);
                co_await std::move(linking);
                transaction->addChange(ChangeRecord::forTag(tagId, ChangeField::tagParent, Json{{"parents", Json::array()}},
                                                            Json{{"parents", Json::array({json::toStd(parentId)})}}));
            }
        }
        for (int index : node->noteIndices) {
            const QString noteId = proposal.noteIdByIndex.value(index);
            if (noteId.isEmpty()) continue;
            knowledge::TagSuggestion s;
            s.id = knowledge::KnowledgeSuggestion::freshId();
            s.type = knowledge::TagSuggestionType::addTag;
            s.noteId = noteId;
            s.tagName = node->name;
            s.tagId = tagId;
            s.reason = QStringLiteral("Taxonomy: ") + node->name;
            s.confidence = 0.8;
            s.status = knowledge::SuggestionStatus::accepted;
            auto applying = applyTagSuggestions({s}, transaction);
            co_await std::move(applying);
        }
    }
}

QCoro::Task<void> KnowledgeApplicator::applyReport(knowledge::KnowledgeReport* report,
                                                   std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    if (!report) co_return;
    if (!report->tagSuggestions.isEmpty()) {
        auto applying = applyTagSuggestions(report->tagSuggestions, transaction);
        co_await std::move(applying);
    }
    if (report->taxonomy) {
        auto applying = applyTaxonomy(*report->taxonomy, transaction);
        co_await std::move(applying);
    }
    auto titles = applyTitleSuggestions(report->titleSuggestions, transaction);
    co_await std::move(titles);
    auto links = applyWikiLinkSuggestions(&report->wikiLinkSuggestions, transaction);
    co_await std::move(links);
    auto styles = applyTagStyleSuggestions(report->tagStyleSuggestions, transaction);
    co_await std::move(styles);
}

// ---- Undo ----------------------------------------------------------------------

QCoro::Task<KnowledgeApplicator::UndoOutcome> KnowledgeApplicator::undoTransaction(
    std::shared_ptr<KnowledgeApplyTransaction> transaction) {
    UndoOutcome outcome;
    if (!transaction || !transaction->canUndo()) {
        qInfo() << "[KnowledgeApplicator] Cannot undo: timer expired or not applied";
        co_return outcome;
    }
    // Closed first: a second press while this walk runs must not walk it again.
    transaction->cancelTimer();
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
            auto restoring = revertNoteTags(*key, change.oldValue, change.newValue);
            co_await std::move(restoring);
            break;
        }
        case ChangeField::noteTitle: {
            auto reverting = revertTitle(*key, change.oldValue, change.newValue);
            co_await std::move(reverting);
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
    }
}

// Only what the change did is taken back: ids it added go, ids it removed
// return; tags the user gave or took since stay as they are now.
QCoro::Task<void> KnowledgeApplicator::revertNoteTags(QString noteId, Json oldValue, Json newValue) {
    std::shared_ptr<EncryptedRepo> repo = openRepo();
    const QStringList before = dka::strings(oldValue, "tag_ids");
    const QStringList after = dka::strings(newValue, "tag_ids");
    QStringList added;
    QStringList removed;
    for (const QString& id : after) {
        if (!before.contains(id)) added << id;
    }
    for (const QString& id : before) {
        if (!after.contains(id)) removed << id;
    }
    auto revert = [&](QStringList ids) {
        for (const QString& id : added) ids.removeAll(id);
        for (const QString& id : removed) {
            if (!ids.contains(id)) ids << id;
        }
        return ids;
    };
    NoteService& notes = NoteService::instance();
    auto beginning = notes.beginOutsideEdit(noteId);
    std::optional<Json> document = co_await std::move(beginning);
    if (!document) {
        // A legacy note keeps its tags in the index alone.
        std::optional<IndexRecord> record = repo->recordCopy(noteId);
        const QStringList ids = revert(record ? record->tags : QStringList());
        QList<QPair<QString, EncryptedRepo::Updater>> updates{{noteId, [ids](IndexRecord& r) { r.tags = ids; }}};
        auto updating = repo->batchUpdateMeta(updates);
        co_await std::move(updating);
        noteWritten(noteId);
        co_return;
    }
    Json tags = document->contains("tags") && (*document)["tags"].is_object() ? (*document)["tags"] : Json::object();
    const bool hadList = tags.contains("tag_ids") && tags["tag_ids"].is_array();
    QStringList ids = revert(dka::tagIdsOf(tags));
    const Json oldAssignments = oldValue.is_object() && oldValue.contains("assignments") ? oldValue["assignments"] : Json::array();
    // Untouched since the change: the lists go back exactly as they were, in their order.
    const bool untouched = oldValue.is_object() && oldValue.contains("assignments") && newValue.is_object() &&
                           newValue.contains("assignments") && dka::tagIdsOf(tags) == after &&
                           dka::assignmentsOf(tags) == newValue["assignments"];
    if (untouched) ids = before;
    Json assignments = Json::array();
    QSet<QString> present;
    for (const Json& a : dka::assignmentsOf(tags)) {
        const QString id = a.is_object() ? json::str(a, "tag_id") : QString();
        if (added.contains(id)) continue;
        present.insert(id);
        assignments.push_back(a);
    }
    for (const QString& id : removed) {
        if (present.contains(id)) continue;
        for (const Json& a : oldAssignments) {
            if (a.is_object() && json::str(a, "tag_id") == id) {
                assignments.push_back(a);
                break;
            }
        }
    }
    if (untouched) assignments = oldAssignments;
    tags["assignments"] = std::move(assignments);
    if (hadList || !ids.isEmpty()) tags["tag_ids"] = json::fromStringList(ids);
    (*document)["tags"] = tags;
    const Json written = *document;
    auto finishing = notes.finishOutsideEdit(noteId, std::move(*document), [ids](IndexRecord& r) { r.tags = ids; });
    co_await std::move(finishing);
    noteWritten(noteId);
    // An open editor's entry goes into its next save: it would undo the undo.
    if (noteRewritten) noteRewritten(noteId, written);
}

// The title goes back only where it still reads as applied: a title or a
// heading the user wrote since is theirs.
QCoro::Task<void> KnowledgeApplicator::revertTitle(QString noteId, Json oldValue, Json newValue) {
    std::shared_ptr<EncryptedRepo> repo = openRepo();
    const QString old = json::str(oldValue, "title");
    const QString applied = json::str(newValue, "title");
    // An old title nobody knew would blank the note's name.
    const bool restoreTitle = !old.isEmpty();
    std::shared_ptr<NoteEntry> entry = findNote_ ? findNote_(noteId) : nullptr;
    if (entry && restoreTitle && entry->title() == applied) entry->setTitle(old);
    NoteService& notes = NoteService::instance();
    auto beginning = notes.beginOutsideEdit(noteId);
    std::optional<Json> document = co_await std::move(beginning);
    if (!document) {
        std::optional<IndexRecord> record = repo->recordCopy(noteId);
        if (restoreTitle && record && record->title == applied) {
            QList<QPair<QString, EncryptedRepo::Updater>> updates{{noteId, [old](IndexRecord& r) { r.title = old; }}};
            auto updating = repo->batchUpdateMeta(updates);
            co_await std::move(updating);
        }
        noteWritten(noteId);
        co_return;
    }
    bool titleBack = false;
    Json& meta = (*document)["meta"];
    if (!meta.is_object()) meta = Json::object();
    if (restoreTitle && json::str(meta, "title") == applied) {
        meta["title"] = json::toStd(old);
        titleBack = true;
    }
    if (oldValue.is_object() && oldValue.contains("heading") && oldValue["heading"].is_string()) {
        if (Json* heading = dka::firstHeading(*document); heading && dka::contentText(*heading) == applied) {
            (*heading)["content"]["text"] = oldValue["heading"];
        }
    }
    std::function<void(IndexRecord&)> record;
    if (titleBack) record = [old](IndexRecord& r) { r.title = old; };
    auto finishing = notes.finishOutsideEdit(noteId, std::move(*document), std::move(record));
    co_await std::move(finishing);
    noteWritten(noteId);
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
    const Json wantedId = *blockId;
    NoteService& notes = NoteService::instance();
    auto beginning = notes.beginOutsideEdit(noteId);
    std::optional<Json> doc = co_await std::move(beginning);
    if (!doc || !doc->contains("doc") || !(*doc)["doc"].is_object() || !(*doc)["doc"].contains("blocks")) co_return;
    for (Json* block : dka::orderedBlocks(*doc)) {
        if (!block->is_object() || !block->contains("id") || (*block)["id"] != wantedId) continue;
        Json& content = (*block)["content"];
        if (!content.is_object()) content = Json::object();
        Json spans = content.contains("spans") && content["spans"].is_array() ? content["spans"] : Json::array();
        Json kept = Json::array();
        for (const Json& s : spans) {
            const bool match = s.is_object() && s.value("kind", Json()) == "wiki" && s.contains("start") &&
                               s.contains("end") && s["start"].is_number_integer() && s["end"].is_number_integer() &&
                               s["start"].get<qint64>() == start && s["end"].get<qint64>() == end;
            if (!match) kept.push_back(s);
        }
        // No spans left reads as none: the note goes back to what it was.
        if (kept.empty()) {
            content.erase("spans");
        } else {
            content["spans"] = std::move(kept);
        }
        break;
    }
    auto finishing = notes.finishOutsideEdit(noteId, std::move(*doc));
    co_await std::move(finishing);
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
