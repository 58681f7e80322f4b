#include "widgets/rich_doc_editor/framework/stylesheet.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

namespace docedit {

bool BlockStyle::operator==(const BlockStyle& o) const {
    return font == o.font && color == o.color && padding == o.padding && maxWidth == o.maxWidth &&
           alignment == o.alignment && lineHeight == o.lineHeight && indentWidth == o.indentWidth &&
           backgroundColor == o.backgroundColor && borderRadius == o.borderRadius;
}

QString Stylesheet::blockTypeOf(const DocumentNode& node) {
    if (auto a = node.metaAttribution(QStringLiteral("blockType"))) return a->id();
    return node.kind();
}

BlockStyle Stylesheet::styleFor(const Document& doc, int index) const {
    BlockStyle style;
    auto node = doc.nodeAt(index);
    if (!node) return style;
    const QString type = blockTypeOf(*node);
    const QString before = index > 0 ? blockTypeOf(*doc.nodeAt(index - 1)) : QString();
    const bool last = index == doc.nodeCount() - 1;
    for (const auto& r : rules) {
        if (r.blockType != QLatin1String("*") && r.blockType != type) continue;
        if (!r.after.isEmpty() && r.after != before) continue;
        if (r.lastOnly && !last) continue;
        if (r.apply) r.apply(doc, *node, style);
    }
    return style;
}

Stylesheet defaultStylesheet() {
    Stylesheet s;
    s.rules << StyleRule{QStringLiteral("*"), {}, false, [](const Document&, const DocumentNode&, BlockStyle& st) {
                             st.font = QFont(QStringLiteral("DejaVu Sans"));
                             st.font.setPixelSize(16);
                             st.lineHeight = 1.4;
                         }};
    static const qreal kHeading[] = {32, 26, 22, 19, 17, 16};
    for (int level = 1; level <= 6; ++level) {
        const qreal size = kHeading[level - 1];
        s.rules << StyleRule{QStringLiteral("header%1").arg(level), {}, false,
                             [size](const Document&, const DocumentNode&, BlockStyle& st) {
                                 st.font.setPixelSize(int(size));
                                 st.font.setWeight(QFont::Bold);
                                 st.padding = QMarginsF(0, 12, 0, 6);
                             }};
    }
    s.rules << StyleRule{QStringLiteral("blockquote"), {}, false,
                         [](const Document&, const DocumentNode&, BlockStyle& st) {
                             st.padding = QMarginsF(20, 6, 0, 6);
                             st.color = QColor(0, 0, 0, 160);
                         }};
    s.rules << StyleRule{QStringLiteral("*"), {}, false, [](const Document&, const DocumentNode& n, BlockStyle& st) {
                             const QString align = n.meta(QStringLiteral("textAlign")).toString();
                             if (align == QLatin1String("center")) st.alignment = Qt::AlignHCenter;
                             if (align == QLatin1String("right")) st.alignment = Qt::AlignRight;
                             if (align == QLatin1String("justify")) st.alignment = Qt::AlignJustify;
                         }};

    s.inlineStyler = [](const AttributionList& attrs, const QTextCharFormat& base) {
        QTextCharFormat f = base;
        for (const auto& a : attrs) {
            const QString id = a->id();
            if (id == attr::kBold) f.setFontWeight(QFont::Bold);
            else if (id == attr::kItalics) f.setFontItalic(true);
            else if (id == attr::kUnderline) f.setFontUnderline(true);
            else if (id == attr::kStrikethrough) f.setFontStrikeOut(true);
            else if (id == attr::kSuperscript) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            else if (id == attr::kSubscript) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
            else if (id == attr::kCode) {
                f.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
                f.setBackground(QColor(0, 0, 0, 18));
            } else if (id == QLatin1String("link") || id == QLatin1String("wiki_link")) {
                f.setForeground(QColor(0x1e, 0x63, 0xc4));
                f.setFontUnderline(true);
            } else if (id == QLatin1String("wiki_syntax")) {
                f.setProperty(kHiddenRunProperty, true);
            } else if (auto c = dynamic_cast<const QvTextColorAttribution*>(a.get())) {
                f.setForeground(QColor(QLatin1Char('#') + c->color()));
            } else if (auto h = dynamic_cast<const QvHighlightAttribution*>(a.get())) {
                QColor bg(QLatin1Char('#') + h->color());
                bg.setAlphaF(0.5);
                f.setBackground(bg);
            } else if (auto z = dynamic_cast<const QvFontSizeAttribution*>(a.get())) {
                const qreal px = base.font().pixelSize() > 0 ? base.font().pixelSize() : 16;
                QFont font = f.font();
                font.setPixelSize(std::max(1, int(px * z->scale())));
                f.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
            }
        }
        return f;
    };

    // Without a typesetter, a placeholder shows its text form in a light box.
    s.placeholders.size = [](const InlinePlaceholder& p, const QTextCharFormat& f) {
        QFontMetricsF fm(f.font());
        const QString label = p.toString();
        return QSizeF(std::min<qreal>(fm.horizontalAdvance(label), 240) + 4, fm.height());
    };
    s.placeholders.paint = [](QPainter* painter, const QRectF& r, const InlinePlaceholder& p,
                              const QTextCharFormat& f) {
        painter->save();
        painter->fillRect(r, QColor(0, 0, 0, 14));
        painter->setFont(f.font());
        painter->setPen(QColor(0, 0, 0, 150));
        painter->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, p.toString());
        painter->restore();
    };
    return s;
}

}  // namespace docedit
