#pragma once
// The tag center's edits of the tag graph, without a window: a rename that
// re-creates the tag under its new id (the notes rewritten through the
// store's hook), and the replacement of tags' manual parents. Texts are in
// the interface language.
#include "core/tags/tag_graph.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TagServiceV2;

namespace tag_edits {

struct RenameOutcome {
    enum class Kind { renamed, unchanged, exists, missing };
    Kind kind = Kind::unchanged;
    QString newId;
    // False when the store refused to bin the old tag: both tags then stay live.
    bool oldBinned = false;
    int notesChanged = 0;
    // What the user is shown, in order; `errorMessage` on the error colour.
    QString message;
    QString errorMessage;
};

// "Tag "X" already exists".
QString alreadyExistsText(const QString& id);
// "Delete failed: Related notes are encrypted, unlock first".
QString deleteRefusedText();

// Renames `oldId` to the trimmed `newText` by re-creation: a new tag with the
// old one's parents, style, last-used time, aliases and description, the old
// tag's children moved onto it (as their first parent), the notes rewritten
// through `renameTagInNotes` (once), the old tag binned. An id any tag holds,
// a binned one included, is refused, so no stored tag is overwritten.
QCoro::Task<RenameOutcome> renameByRecreation(TagServiceV2& store, QString oldId, QString newText);

// The targets and their effective descendants: never offered as parents.
QStringList membershipExcluded(const TagGraph& graph, const QStringList& targets);
// Live tags in graph order that may be chosen as parents of the targets.
QStringList membershipCandidates(const TagGraph& graph, const QStringList& targets);
// The refusal text when `candidate` as a parent of `target` would close a cycle.
std::optional<QString> membershipRefusal(const TagGraph& graph, const QString& target, const QString& candidate);

struct MembershipOutcome {
    // Targets left as they were because a chosen parent would close a cycle.
    QStringList kept;
    QString message;
};

// Replaces each target's manual parents with `chosen` (added in chosen order,
// so the last chosen ends up first) and saves. A target for which any chosen
// id would close a cycle keeps its parents.
QCoro::Task<MembershipOutcome> applyMemberships(TagServiceV2& store, QStringList targets, QStringList chosen);

}  // namespace tag_edits
