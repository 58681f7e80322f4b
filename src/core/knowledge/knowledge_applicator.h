#pragma once
// Carries accepted organizer suggestions into the vault and back out again.
// Every write is recorded in the caller's transaction; the undo walks it
// newest first. Notes are changed the way an outside client changes them:
// an open editor first hands over what it holds, then reloads the result,
// so typing in an open note is neither lost nor written over the change.
#include "core/knowledge/knowledge_model.h"
#include "core/knowledge/knowledge_transaction.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class EncryptedRepo;
class NoteEntry;
class TagServiceV2;

class KnowledgeApplicator {
public:
    using FindNote = std::function<std::shared_ptr<NoteEntry>(const QString& noteId)>;
    using RepoSource = std::function<std::shared_ptr<EncryptedRepo>()>;

    KnowledgeApplicator(FindNote findNote, RepoSource repo, TagServiceV2& tags);
    // Told of each note document a tag change wrote, for open copies of the note.
    std::function<void(const QString& noteId, const Json& document)> noteRewritten;

    // Each acts on the accepted and modified suggestions only, one after
    // another; failures of the vault or the tag store reach the caller, with
    // the changes made before them recorded.
    QCoro::Task<void> applyTagSuggestions(QList<knowledge::TagSuggestion> suggestions,
                                          std::shared_ptr<KnowledgeApplyTransaction> transaction);
    QCoro::Task<void> applyTitleSuggestions(QList<knowledge::TitleSuggestion> suggestions,
                                            std::shared_ptr<KnowledgeApplyTransaction> transaction);
    // A link that cannot be placed turns its suggestion rejected.
    QCoro::Task<void> applyWikiLinkSuggestions(QList<knowledge::WikiLinkSuggestion>* suggestions,
                                               std::shared_ptr<KnowledgeApplyTransaction> transaction);
    // Takes tags off one note: each key is a tag id, or the name the tag
    // store shows for one. The record keeps the assignments taken, so the
    // undo gives them back as they were. A note without a document, or with
    // none of the tags, is left alone and gets no record.
    QCoro::Task<void> removeNoteTags(QString noteId, QStringList keys, std::shared_ptr<KnowledgeApplyTransaction> transaction);
    QCoro::Task<void> applyTagStyleSuggestions(QList<knowledge::TagStyleSuggestion> suggestions,
                                               std::shared_ptr<KnowledgeApplyTransaction> transaction);

    // Creates and links the accepted nodes (parents first, a name once) and
    // gives each its notes.
    QCoro::Task<void> applyTaxonomy(knowledge::TaxonomyProposal proposal,
                                    std::shared_ptr<KnowledgeApplyTransaction> transaction);
    // The organizer's Apply: tags, the taxonomy, titles, links, styles, each
    // kind after the one before. Link statuses change in the report.
    QCoro::Task<void> applyReport(knowledge::KnowledgeReport* report, std::shared_ptr<KnowledgeApplyTransaction> transaction);

    struct UndoOutcome {
        bool undone = false;
        // Records that stay as applied: their undo failed or lacked the id it needs.
        int failed = 0;
    };
    // Nothing happens when the transaction cannot be undone (window over,
    // never applied, already undone). A failing record is logged and
    // skipped; the window closes after the walk.
    QCoro::Task<UndoOutcome> undoTransaction(std::shared_ptr<KnowledgeApplyTransaction> transaction);

    // The assignment an organizer tag gets.
    static Json organizerAssignment(const QString& tagId, qint64 nowMs);

private:
    QCoro::Task<void> applyTagChange(QString noteId, QString tagId, KnowledgeApplyTransaction& transaction);
    QCoro::Task<void> applyTitleChange(QString noteId, QString title, KnowledgeApplyTransaction& transaction);
    QCoro::Task<void> applyWikiLink(knowledge::WikiLinkSuggestion& suggestion, KnowledgeApplyTransaction& transaction);
    QCoro::Task<void> undoChange(ChangeRecord change);
    QCoro::Task<void> revertNoteTags(QString noteId, Json oldValue, Json newValue);
    QCoro::Task<void> revertTitle(QString noteId, Json oldValue, Json newValue);
    QCoro::Task<void> removeWikiSpan(QString noteId, Json newValue);
    QCoro::Task<void> recreateTag(QString tagId, Json oldValue);
    std::shared_ptr<EncryptedRepo> openRepo() const;
    void noteWritten(const QString& noteId);

    FindNote findNote_;
    RepoSource repo_;
    TagServiceV2& tags_;
};
