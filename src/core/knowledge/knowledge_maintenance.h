#pragma once
// The organizer's two vault-wide tag chores: folding tags whose names differ
// only in case, spacing, separators or brackets into one, and removing every
// tag. Both rewrite every note of the vault, the trashed ones and those the
// library does not list included, so that no note is left naming a tag that
// is gone.
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class EncryptedRepo;
class NoteEntry;
class TagServiceV2;

namespace knowledge {

// The name lower-cased without white space, "_", "-", ".", "/" and round brackets.
QString duplicateKey(const QString& tagName);
// Key to the ids of the live tags sharing it, in graph order; keys of one tag left out.
using DuplicateGroups = QList<QPair<QString, QStringList>>;
DuplicateGroups duplicateGroups(const TagServiceV2& tags);
// Every id of a group but its first.
QStringList preselectedDuplicates(const DuplicateGroups& groups);

class TagMaintenance {
public:
    using FindNote = std::function<std::shared_ptr<NoteEntry>(const QString& noteId)>;
    using RepoSource = std::function<std::shared_ptr<EncryptedRepo>()>;
    TagMaintenance(RepoSource repo, TagServiceV2& tags, FindNote findNote);

    // Each selected tag's notes get the tag kept in its group (its first
    // unselected one), then the tag is deleted. Answers how many tags went.
    // A note that cannot be rewritten is logged and passed; a failing tag
    // store call ends the run.
    QCoro::Task<int> cleanDuplicates(DuplicateGroups groups, QStringList selected);
    // Every note loses its tags, then every live tag is deleted; answers how many.
    QCoro::Task<int> deleteAllTags();

    // Notes that could not be rewritten in the last run.
    const QStringList& failedNotes() const { return failedNotes_; }

private:
    // Over every record of the vault: `from` becomes `to` (removed when `to`
    // is empty), or with `clearAll` every tag goes. A record without a
    // readable document is changed in the index alone.
    QCoro::Task<void> rewriteNotes(QString from, QString to, bool clearAll);

    RepoSource repo_;
    TagServiceV2& tags_;
    FindNote findNote_;
    QStringList failedNotes_;
};

}  // namespace knowledge
