#include "widgets/decorations/block_rect_collector.h"

#include <QtCore/QUrl>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>

#include <vector>

namespace tessik::detail_block_rects {

struct Mark {
    QString id;
    double top = 0;
};

}  // namespace tessik::detail_block_rects

QHash<QString, QRectF> collectBlockRects(const QTextDocument& doc) {
    using tessik::detail_block_rects::Mark;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    std::vector<Mark> marks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QRectF blockRect = layout->blockBoundingRect(b);
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            for (const QString& name : f.charFormat().anchorNames()) {
                if (!name.startsWith(QLatin1String("block:"))) continue;
                double top = blockRect.top();
                if (const QTextLayout* tl = b.layout(); tl && tl->lineCount() > 0) {
                    const QTextLine line = tl->lineForTextPosition(f.position() - b.position());
                    if (line.isValid()) top = blockRect.top() + line.y();
                }
                marks.push_back({name.mid(6), top});
            }
        }
    }
    const double end = layout->documentSize().height();
    const double width = doc.textWidth() > 0 ? doc.textWidth() : layout->documentSize().width();
    QHash<QString, QRectF> out;
    for (size_t i = 0; i < marks.size(); ++i) {
        double bottom = end;
        for (size_t j = i + 1; j < marks.size(); ++j) {
            if (marks[j].top > marks[i].top) {
                bottom = marks[j].top;
                break;
            }
        }
        out.insert(marks[i].id, QRectF(0, marks[i].top, width, std::max(0.0, bottom - marks[i].top)));
    }
    return out;
}

QHash<QString, QRectF> measureBlockRectsOffscreen(const PrintContent& content, const QSizeF& size) {
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setHtml(content.html);
    for (auto it = content.images.constBegin(); it != content.images.constEnd(); ++it) {
        doc.addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    }
    doc.setPageSize(size);
    return collectBlockRects(doc);
}
