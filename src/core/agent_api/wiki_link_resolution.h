#pragma once
// Wiki links of a stored note's block document pointed at the notes they
// name: each unresolved wiki span gets the id of the note whose title matches.
#include "markdown/markdown_to_blocks.h"
#include "utils/json.h"

#include <QtCore/QStringList>

struct ResolveDocOutcome {
    // {"target", "targetNoteId", "status"} in document order.
    Json links = Json::array();
    bool changed = false;
    int resolvedCount = 0;
    int unresolvedCount = 0;
};

// Changes `doc` in place. Throws TypeError when a block, its content, its
// spans or a link's data has the wrong type.
ResolveDocOutcome resolveWikiLinksInDoc(Json& doc, const WikiLinkResolver& resolve);

struct ResolveTarget {
    bool hasNp = false;
    QString id;
};
struct ResolveTargetPartition {
    QStringList targets;
    int skippedNpProtected = 0;
};
// Notes with a note password are never opened: counted, not listed.
ResolveTargetPartition partitionResolveTargets(const QList<ResolveTarget>& records);
