#include "widgets/diagram/mermaid_syntax_highlighter.h"

#include <QtGui/QTextDocument>

#include <algorithm>

MermaidSyntaxHighlighter::MermaidSyntaxHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void MermaidSyntaxHighlighter::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    rehighlight();
}

const QList<mermaid_highlight::Span>& MermaidSyntaxHighlighter::spansNow() {
    const QString text = document() ? document()->toPlainText() : QString();
    if (text != spansFor_ || spansDark_ != dark_) {
        spansFor_ = text;
        spansDark_ = dark_;
        spans_ = mermaid_highlight::spans(text, dark_);
    }
    return spans_;
}

void MermaidSyntaxHighlighter::highlightBlock(const QString& text) {
    const int start = currentBlock().position();
    const int end = start + int(text.size());
    // The span reaching past this line's end: when it changes, the next line is coloured again.
    int crossing = -1;
    for (const auto& s : spansNow()) {
        if (s.end <= start) continue;
        if (s.start >= end) break;
        const int from = std::max(s.start, start) - start;
        const int to = std::min(s.end, end) - start;
        if (to > from) {
            QTextCharFormat format;
            format.setForeground(s.color);
            setFormat(from, to - from, format);
        }
        if (s.end > end) crossing = s.start;
    }
    setCurrentBlockState(crossing);
}

void MermaidHighlight::setDocument(QQuickTextDocument* document) {
    if (document_ == document) return;
    document_ = document;
    delete highlighter_.data();
    if (document_ && document_->textDocument()) {
        highlighter_ = new MermaidSyntaxHighlighter(document_->textDocument());
        highlighter_->setDark(dark_);
    }
    Q_EMIT changed();
}

void MermaidHighlight::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    if (highlighter_) highlighter_->setDark(dark);
    Q_EMIT changed();
}
