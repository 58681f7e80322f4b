#pragma once
// HTML from outside (the clipboard, an Agent API client) parsed by gumbo
// within bounds. Elements nested deeper than a limit lose their tags before
// the parser sees them, so their content joins the element at the limit:
// the parser checks its scopes through every open element on each tag, and
// 100,000 nested elements took minutes. No parse errors are recorded (each
// kept a copy of the open elements, gigabytes at that depth), and the tree
// is freed in one sweep, not by the parser's recursive walk.
#include <QtCore/QByteArray>

#include <gumbo.h>

#include <memory>

class HtmlTree {
public:
    // Deeper than anything a browser or an office program copies: the
    // browser itself stops nesting at 512.
    static constexpr int kMaxDepth = 256;

    explicit HtmlTree(const QByteArray& html, int maxDepth = kMaxDepth);
    ~HtmlTree();
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    // Never null.
    const GumboOutput* output() const { return output_; }
    const GumboNode* root() const { return output_->root; }

    // The same markup with the start and end tags of elements opened deeper
    // than `maxDepth` left out (their content kept). Depth is counted as the
    // parser would for ordinary markup: void elements, self-closed foreign
    // ones and the items, rows, cells and paragraphs an HTML parser closes by
    // itself do not pile up.
    static QByteArray limitNesting(const QByteArray& html, int maxDepth);

private:
    struct Arena;
    std::unique_ptr<Arena> arena_;
    // The parser's positions point into it.
    QByteArray source_;
    GumboOutput* output_ = nullptr;
};
