#pragma once
// Markdown from outside clients into note blocks: cleaned, styled HTML turned
// into style markers, HTML tables set aside, read as GitHub Flavored Markdown
// with the app's syntaxes, walked into top-level blocks (at most 5,000, at
// least one). Keeps no state and never throws.
#include "markdown/markdown_to_blocks.h"
#include "markdown/markdown_tree.h"

#include <QtCore/QString>

#include <optional>

class MarkdownConverter {
public:
    static constexpr int kMaxBlocks = 5000;
    static constexpr int kMaxSpan = 50;

    static MarkdownBlocksResult convert(const QString& markdown, const WikiLinkResolver& resolver = {});
    // What convert runs, with nothing caught, so the fuzz target sees a throw.
    static MarkdownBlocksResult convertUnguarded(const QString& markdown, const WikiLinkResolver& resolver = {});

    // The steps, open for their own tests.
    static QString preProcessStyledHtml(const QString& markdown);
    static std::optional<QString> cssColor(const QString& style, bool background);
    static std::optional<QString> cssFontSize(const QString& style);
    static std::optional<QString> cssTextAlign(const QString& style);
    static std::optional<double> fontSizeScale(const QString& value);
    static QString colorValue(const QString& value);
    static QString mergeAlignIntoStyle(const QString& style, const std::optional<QString>& align);
    // Text and spans of inline nodes.
    static Json textContent(const std::vector<MdNode>& nodes, const WikiLinkResolver& resolver = {});
};
