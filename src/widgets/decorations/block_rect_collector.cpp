#include "widgets/decorations/block_rect_collector.h"

#include <QtCore/QUrl>
#include <QtGui/QTextDocument>

QHash<QString, QRectF> collectBlockRects(const QTextDocument& doc) { return print_document::blockRects(doc); }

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
