#pragma once
// GitHub Flavored Markdown (tables, task items, strikethrough, autolinks,
// footnotes) read by cmark-gfm, with the app's own syntaxes tried before the
// parser's: colour, highlight, size and underline markers, wiki links,
// "\(…\)" and "$…$" formulas, and, when blockSyntaxes is set, display
// formulas ("$$…$$", "\[…\]" on one line or between delimiter lines) and
// "<details>" sections.
#include "markdown/markdown_tree.h"

#include <QtCore/QString>

#include <vector>

namespace gfm {

std::vector<MdNode> parse(const QString& markdown, bool blockSyntaxes);

}  // namespace gfm
