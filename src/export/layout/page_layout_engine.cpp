#include "export/layout/page_layout_engine.h"

#include <algorithm>

namespace MarginCalculator {

MarginSpec ensureMinimumContent(QSizeF page, const MarginSpec& m) {
    MarginSpec out = m;
    // Between 18 and the given value; a given value under 18 stays as it is.
    auto shrink = [](double value, double by) { return std::min(value, std::max(18.0, value - by)); };
    const double contentWidth = page.width() - m.inner - m.outer;
    if (contentWidth < 300) {
        const double e = (300 - contentWidth) / 2;
        out.inner = shrink(m.inner, e);
        out.outer = shrink(m.outer, e);
    }
    const double contentHeight = page.height() - m.top - m.bottom;
    if (contentHeight < 400) {
        const double e = (400 - contentHeight) / 2;
        out.top = shrink(m.top, e);
        out.bottom = shrink(m.bottom, e);
    }
    return out;
}

}  // namespace MarginCalculator

namespace PageLayoutEngine {

ResolvedLayout resolve(const LayoutSpec& spec, const ExportTheme&) {
    const QSizeF page = spec.pageSize();
    const MarginSpec m = MarginCalculator::ensureMinimumContent(page, spec.margins);
    ResolvedLayout r;
    r.contentSize = {page.width() - m.inner - m.outer, page.height() - m.top - m.bottom};
    r.pageFormat = {page.width(), page.height(), m.top, m.bottom, m.inner, m.outer};
    return r;
}

}  // namespace PageLayoutEngine

QString PageDecorator::fillTemplate(const QString& text, const PageContext& page) {
    QString out = text;
    out.replace(QStringLiteral("{page}"), QString::number(page.pageNumber));
    out.replace(QStringLiteral("{total}"), QString::number(page.totalPages));
    out.replace(QStringLiteral("{title}"), page.title);
    out.replace(QStringLiteral("{date}"), page.dateText);
    out.replace(QStringLiteral("{section}"), QString());
    out.replace(QStringLiteral("{author}"), QString());
    return out;
}

QString PageDecorator::pageNumberText(const PageContext& page) const {
    QString text = QString::number(page.pageNumber);
    if (spec_.footer.showTotal) return text + QStringLiteral(" of ") + QString::number(page.totalPages);
    if (spec_.footer.suffixTemplate) text += fillTemplate(*spec_.footer.suffixTemplate, page);
    return text;
}

std::optional<pdf_layout::NodePtr> PageDecorator::buildPdfHeader(const PageContext& page) const {
    using namespace pdf_layout;
    if (!spec_.header) return std::nullopt;
    if (page.isFirstPage && !spec_.header->showOnFirstPage) return std::make_shared<SpacerNode>(0);
    RichText title;
    TextStyle style = textStyle(fonts_.qfont(fonts_.bodyBold, 0.8 * baseSize_), QColor(0x2C, 0x2C, 0x2C));
    title.pieces.append(textPiece(fillTemplate(spec_.header->templateText, page), style));
    title.maxLines = 1;
    return std::make_shared<VGroupNode>(QList<NodePtr>{std::make_shared<TextNode>(title), std::make_shared<SpacerNode>(5),
                                                       std::make_shared<RuleNode>(0.4, QColor(0xDD, 0xDD, 0xDD)),
                                                       std::make_shared<SpacerNode>(12)});
}

pdf_layout::NodePtr PageDecorator::buildPdfFooter(const PageContext& page) const {
    using namespace pdf_layout;
    QList<NodePtr> items{std::make_shared<SpacerNode>(8)};
    if (spec_.footer.showSeparator) {
        items.append(std::make_shared<RuleNode>(0.4, QColor(0xDD, 0xDD, 0xDD)));
        items.append(std::make_shared<SpacerNode>(10));
    }
    RichText number;
    TextStyle style = textStyle(fonts_.qfont(fonts_.bodyRegular, 0.8 * baseSize_), QColor(0x77, 0x77, 0x77));
    style.letterSpacing = 0.5;
    number.pieces.append(textPiece(pageNumberText(page), style));
    number.align = Qt::AlignHCenter;
    items.append(std::make_shared<TextNode>(number));
    return std::make_shared<VGroupNode>(items, Qt::AlignHCenter);
}
