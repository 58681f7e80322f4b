#include "export/renderers/docx_decoration_helpers.h"
#include "export/renderers/docx_document_writer.h"
#include "utils/office_units.h"

QCoro::Task<void> DocxDocumentWriter::prepareDecorations() {
    if (document_.decorations.isEmpty()) co_return;
    const double fontScale = context_.options.decorationFontScale.value_or(1.0);
    const QList<export_decorations::DocxDecoration> placed = co_await export_decorations::prepareDocxDecorations(
        document_.decorations, document_.editorMarginLeftPx, document_.editorMarginTopPx, fontScale, services_.decorations);
    for (const export_decorations::DocxDecoration& d : placed) {
        const QString relId = addMedia(QStringLiteral("decoration_"), QStringLiteral("png"), d.png);
        decorations_.append(DecorationEntry{d, relId, ++drawingCounter_});
    }
}

QCoro::Task<void> DocxDocumentWriter::preparePageInk() {
    if (!document_.hasPageInk()) co_return;
    const auto ink = co_await export_decorations::drawPageInk(document_.pageInkBytes, document_.pageInkAnchors);
    if (!ink) co_return;
    const QString relId = addMedia(QStringLiteral("pageink_"), QStringLiteral("png"), ink->png);
    pageInk_ = PageInkEntry{relId, ++drawingCounter_, ink->width, ink->height, ink->left + document_.editorMarginLeftPx,
                            ink->top + document_.editorMarginTopPx};
}

void DocxDocumentWriter::renderDecorationFloatingAnchors(QString& out) const {
    if (decorations_.isEmpty() && !pageInk_) return;
    using office_units::pxToEmu;
    out += QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"0\" w:lineRule=\"auto\"/></w:pPr>");
    for (const DecorationEntry& e : decorations_) {
        const auto& d = e.decoration;
        out += QStringLiteral("<w:r>") +
               export_decorations::anchorDrawingXml(pxToEmu(d.width), pxToEmu(d.height), e.drawingId, d.label, pxToEmu(d.left),
                                                    pxToEmu(d.top), d.rotation, e.relId) +
               QStringLiteral("</w:r>");
    }
    if (pageInk_) {
        out += QStringLiteral("<w:r>") +
               export_decorations::anchorDrawingXml(pxToEmu(pageInk_->width), pxToEmu(pageInk_->height), pageInk_->drawingId,
                                                    QStringLiteral("Handwriting annotations"), pxToEmu(pageInk_->left),
                                                    pxToEmu(pageInk_->top), 0, pageInk_->relId) +
               QStringLiteral("</w:r>");
    }
    out += QStringLiteral("</w:p>");
}
