#pragma once
// Paints the source field's document from the source styling, one line at a
// time: a line's state is whether a code fence is open after it, so a
// keystroke restyles its own line and only the lines a fence change reaches.
#include "markdown/markdown_styled_controller.h"

#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCharFormat>

class MarkdownSourceHighlighter : public QSyntaxHighlighter {
public:
    MarkdownSourceHighlighter(QTextDocument* document, const QColor& base);
    void setBaseColor(const QColor& base);
    static QTextCharFormat formatFor(const mdsource::MdTextStyle& style);

protected:
    void highlightBlock(const QString& text) override;

private:
    mdsource::MdPalette palette_;
};
