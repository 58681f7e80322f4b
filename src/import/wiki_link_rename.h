#pragma once
// Rewriting wiki links when a note is renamed: a link names its note by
// title, optionally followed by "#" and a heading. A target matches the old
// title when, letter case aside, it is the old title or starts with it
// followed by "#"; the heading part is kept as written.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

namespace wiki_rename {

// The target with the old title replaced, or none when it does not match.
std::optional<QString> renamedTarget(const QString& target, const QString& oldTitle, const QString& newTitle);

// Rewrites the targets of the "wiki" spans in the document's blocks
// ("doc"."blocks", an object or a list); the number of targets changed.
int updatePrimaryJsonWikiTargets(Json& primary, const QString& oldTitle, const QString& newTitle);

// "[[old]]", "[[old#heading]]" and "[[old|label]]" in Markdown become the new
// title with their own heading and label; none when no link matched.
std::optional<QString> replaceMarkdownWikiLinks(const QString& markdown, const QString& oldTitle,
                                                const QString& newTitle);

}  // namespace wiki_rename
