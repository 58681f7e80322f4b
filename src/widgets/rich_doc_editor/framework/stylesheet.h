#pragma once
// How blocks and runs of text look. A stylesheet is an ordered list of rules;
// each rule picks blocks by their block type (the id of the named attribution
// under "blockType", else the node kind), optionally only after a given type
// or only for the last block, and adjusts the block's style. Later rules win.
// The inline styler turns a run's attributions into a character format.
#include "core/doc_editor/document.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QTextCharFormat>
#include <QtCore/QMarginsF>

#include <functional>

class QPainter;

namespace docedit {

struct BlockStyle {
    QFont font;
    QColor color = QColor(0, 0, 0, 222);
    QMarginsF padding{0, 4, 0, 4};
    qreal maxWidth = 0;  // 0: the full width
    Qt::Alignment alignment = Qt::AlignLeft;
    qreal lineHeight = 1.0;  // factor of the font's line spacing
    qreal indentWidth = 24;  // per indent level of lists and tasks
    // Filled behind the whole block, padding included (quote blocks).
    QColor backgroundColor = Qt::transparent;
    qreal borderRadius = 0;
    bool operator==(const BlockStyle& o) const;
};

struct StyleRule {
    QString blockType;       // "*" for every block
    QString after;           // only when the block before has this type
    bool lastOnly = false;   // only for the last block
    std::function<void(const Document&, const DocumentNode&, BlockStyle&)> apply;
};

// Marks a run that takes no room and is not drawn (wiki brackets, markers).
constexpr int kHiddenRunProperty = QTextFormat::UserProperty + 1;

using InlineStyler = std::function<QTextCharFormat(const AttributionList&, const QTextCharFormat& base)>;

// Lays out and draws inline placeholders (inline formulas) inside a line.
struct PlaceholderPainter {
    std::function<QSizeF(const InlinePlaceholder&, const QTextCharFormat&)> size;
    std::function<void(QPainter*, const QRectF&, const InlinePlaceholder&, const QTextCharFormat&)> paint;
};

class Stylesheet {
public:
    QList<StyleRule> rules;
    InlineStyler inlineStyler;
    PlaceholderPainter placeholders;
    QColor selectionColor = QColor(0, 0, 0, 77);
    QColor caretColor = QColor(0, 0, 0);
    QMarginsF documentPadding{24, 20, 24, 48};

    // The type a rule matches for this node.
    static QString blockTypeOf(const DocumentNode& node);
    BlockStyle styleFor(const Document& doc, int index) const;
};

// Paragraph text, headings "header1".."header6", block quotes, code, links and
// the framework's inline styles.
Stylesheet defaultStylesheet();

}  // namespace docedit
