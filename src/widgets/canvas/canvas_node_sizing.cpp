#include "widgets/canvas/canvas_node_sizing.h"

#include "utils/bilingual.h"

#include <QtGui/QFont>
#include <QtGui/QTextLayout>

#include <algorithm>

namespace tessik::detail_canvas_node_sizing {

QFont fontOf(const QString& family, double size, int weight) {
    QFont f(family);
    f.setPixelSize(std::max(1, qRound(size)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// The natural width of the text on one line.
double lineWidth(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0;
}

double wrappedHeight(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace tessik::detail_canvas_node_sizing

std::optional<QSizeF> estimateCanvasNodeContentSize(const CanvasNode& node, const QString& fontFamily,
                                                    std::optional<double> maxWidth, double fontSize) {
    using namespace tessik::detail_canvas_node_sizing;
    const double most = maxWidth.value_or(320);
    if (node.type == u"note_ref") {
        QString title = node.targetTitle ? *node.targetTitle
                        : node.targetNoteId ? *node.targetNoteId
                                            : bilingual(QStringLiteral("Untitled"), QStringLiteral("未命名"));
        if (node.emojiBadge && !node.emojiBadge->isEmpty()) title = *node.emojiBadge + u' ' + title;
        const double width = std::clamp(lineWidth(title, fontOf(fontFamily, 13, 600)) + 46, 100.0, std::max(100.0, most));
        return QSizeF(width, 48);
    }
    if (node.type == u"text" && node.text && !node.text->trimmed().isEmpty()) {
        const QFont font = fontOf(fontFamily, fontSize, 400);
        const double width = std::clamp(lineWidth(*node.text, font) + 16, 100.0, std::max(100.0, most));
        const double height = std::clamp(wrappedHeight(*node.text, font, width - 16) + 12, 48.0, 120.0);
        return QSizeF(width, height);
    }
    return std::nullopt;
}
