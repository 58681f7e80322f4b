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

struct ParseOptions {
    bool blockSyntaxes = false;
    // The note preview's dialect: "==marks==" and "![alt](src)" pictures are
    // its own ("tessiknotes-img", so every form reaches the pane's image
    // view), a "<details>" section stays a "pre" holding its lines, display
    // formulas only open on a line of their own, no colour or size markers.
    bool preview = false;
    // None of the app's inline forms but formulas (printing), or none at all
    // (a section's body in the preview).
    bool formulasOnly = false;
    bool noOwnInline = false;
};

std::vector<MdNode> parse(const QString& markdown, const ParseOptions& options);

}  // namespace gfm
