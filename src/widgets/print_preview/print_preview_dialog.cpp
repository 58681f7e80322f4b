#include "widgets/print_preview/print_preview_dialog.h"

#include "platform/file_open_dialog.h"
#include "platform/printers.h"
#include "services/print/print_service.h"
#include "core/ink/ink_raster_exporter.h"
#include "export/renderers/docx_decoration_helpers.h"
#include "export/renderers/page_ink_export.h"
#include "export/renderers/pdf_visual_renderer.h"
#include "models/ink/ink_entity_codec.h"
#include "models/ink/page_ink_anchor.h"
#include "utils/bilingual.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>

namespace tessik::detail_print_preview_dialog {

QVariantList marginList(const PageMargins& m) { return {m.top, m.right, m.bottom, m.left}; }

PrintSettings openingSettings(const PrintPreviewRequest& r) {
    return PrintSettings::fromPageLayout(r.margins, r.orientation, r.paperPreset,
                                         PaperSize::getDefaultForLocale(QLocale::system()));
}

}  // namespace tessik::detail_print_preview_dialog

PrintPreviewDialog::PrintPreviewDialog(PrintPreviewRequest request, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      request_(std::move(request)),
      settings_(tessik::detail_print_preview_dialog::openingSettings(request_)) {
    for (const PrinterEntry& p : Printers::instance().available()) printers_ << p.name;
    // Every layout asks for the same pictures: each is loaded once while the
    // preview is open.
    if (request_.imageResolver) {
        auto cache = std::make_shared<QHash<QString, std::optional<QByteArray>>>();
        request_.imageResolver = [load = std::move(request_.imageResolver), cache](QString url) -> QCoro::Task<std::optional<QByteArray>> {
            if (const auto it = cache->constFind(url); it != cache->cend()) co_return *it;
            auto loading = load(url);
            std::optional<QByteArray> bytes = co_await std::move(loading);
            cache->insert(url, bytes);
            co_return bytes;
        };
    }
}

void PrintPreviewDialog::setPrinterIndex(int index) {
    if (index < 0 || index >= printers_.size() || index == printerIndex_) return;
    printerIndex_ = index;
    Q_EMIT pagesChanged();
}

QCoro::Task<> PrintPreviewDialog::show(QQuickItem* context, PrintPreviewRequest request) {
    auto* dialog = new PrintPreviewDialog(std::move(request));
    QPointer<PrintPreviewDialog> self(dialog);
    std::function<bool()> read = [] { return true; };
    QFuture<bool> closing = dialogResult<bool>(dialog, read, false);
    DialogPresentation how;
    if (!presentDialog(context, dialog, QStringLiteral("widgets/print_preview/PrintPreviewDialog.qml"), how)) {
        delete dialog;
        co_return;
    }
    auto building = dialog->build();
    co_await std::move(building);
    co_await closing;
}

QCoro::Task<PrintContent> PrintPreviewDialog::makeContent(PrintPageSetup pageSetup) {
    QPointer<PrintPreviewDialog> self(this);
    PrintContent content;
    if (request_.document) {
        try {
            if (!inkCanvases_) {
                auto preparing = print_render::prepareInkCanvases(request_.document->nodes, request_.imageResolver);
                QHash<QString, QImage> canvases = co_await std::move(preparing);
                if (!self) co_return content;
                inkCanvases_ = std::move(canvases);
            }
            RichPrintDocument doc = *request_.document;
            doc.pageContentHeight = pageSetup.contentSizePx().height();
            doc.inkCanvasImages = *inkCanvases_;
            auto making = print_render::renderDocument(std::move(doc), request_.title, request_.imageResolver,
                                                       pageSetup.contentSizePx().width());
            content = co_await std::move(making);
        } catch (...) {
            qDebug() << "[PrintPreview] document failed";
        }
    } else if (request_.contentBuilder) {
        try {
            auto making = request_.contentBuilder(pageSetup.contentSizePx());
            content = co_await std::move(making);
        } catch (...) {
            qDebug() << "[PrintPreview] content failed";
        }
    }
    co_return content;
}

QCoro::Task<> PrintPreviewDialog::build() {
    QPointer<PrintPreviewDialog> self(this);
    if (generating_) {
        again_ = true;
        co_return;
    }
    generating_ = true;
    ready_ = false;
    Q_EMIT pagesChanged();
    do {
        again_ = false;
        const PrintPageSetup pageSetup = PrintPageSetup::fromSettings(settings_);
        auto making = makeContent(pageSetup);
        PrintContent content = co_await std::move(making);
        if (!self) co_return;
        if (showsDecorations() && !decorationPictures_) {
            auto drawing = loadDecorations();
            co_await std::move(drawing);
            if (!self) co_return;
        }
        if (includeHandwriting_ && !pageInk_) {
            auto loading = loadPageInk();
            co_await std::move(loading);
            if (!self) co_return;
        }
        // Settings changed meanwhile: these pages are already out of date.
        if (again_) continue;
        content_ = std::move(content);
        auto layout = std::make_unique<PrintLayout>(content_, pageSetup);
        layout->setPaper(asEditor_ ? editorPaper() : QColor());
        layout->setOverlays(sheetOverlays(*layout));
        layout_ = std::move(layout);
        pages_ = layout_->pageCount();
    } while (again_);
    generating_ = false;
    ready_ = true;
    showPage(page_);
}

QColor PrintPreviewDialog::editorPaper() const {
    QString hex = request_.document ? request_.document->paperColorHex : QString();
    hex.remove(u'#');
    bool ok = false;
    const uint rgb = hex.trimmed().rightJustified(6, u'0').toUInt(&ok, 16);
    return ok ? QColor::fromRgb(QRgb(0xFF000000u | (rgb & 0xFFFFFFu))) : QColor(Qt::white);
}

bool PrintPreviewDialog::hasPageInk() const {
    return request_.document && request_.document->pageInkBlobId && !request_.document->pageInkBlobId->isEmpty();
}

QCoro::Task<> PrintPreviewDialog::loadPageInk() {
    QPointer<PrintPreviewDialog> self(this);
    QList<InkStroke> strokes;
    if (hasPageInk() && request_.imageResolver) {
        try {
            auto loading = request_.imageResolver(QStringLiteral("att://") + *request_.document->pageInkBlobId);
            const std::optional<QByteArray> bytes = co_await std::move(loading);
            if (bytes && !bytes->isEmpty()) strokes = decodeStrokeBlob(*bytes);
        } catch (const std::exception& e) {
            qDebug() << "[Print][Ink] decode failed:" << e.what();
        }
    }
    if (self) pageInk_ = std::move(strokes);
}

// Each page's strokes on its whole sheet: a stroke anchored to a block goes
// where that block was laid out; one without stays on the print page of its
// editor page.
bool PrintPreviewDialog::showsDecorations() const {
    return request_.document && request_.document->showDecorations && !request_.document->decorations.isEmpty();
}

QCoro::Task<> PrintPreviewDialog::loadDecorations() {
    QPointer<PrintPreviewDialog> self(this);
    QHash<QString, DecorationPicture> out;
    try {
        const RichPrintDocument& doc = *request_.document;
        PdfDecorationImageCache pictures;
        auto drawing = pictures.preRender(doc.decorations, doc.paperColorHex, doc.decorationFontScale);
        co_await std::move(drawing);
        for (const QString& id : pictures.ids()) {
            const export_decorations::DecorationImageEntry* entry = pictures.find(id);
            QImage image;
            if (!image.loadFromData(entry->png, "PNG")) continue;
            out.insert(id, DecorationPicture{image, QSizeF(entry->baseWidth, entry->baseHeight), entry->rotation});
        }
    } catch (const std::exception& e) {
        // The pages print without them.
        qDebug() << "[PrintPreview] decorations not drawn:" << e.what();
    }
    if (self) decorationPictures_ = std::move(out);
}

QHash<int, QImage> PrintPreviewDialog::sheetOverlays(const PrintLayout& layout) const {
    QHash<int, QImage> out;
    if (!request_.document) return out;
    const RichPrintDocument& doc = *request_.document;
    const QHash<int, QList<InkStroke>> ink = includeHandwriting_ ? handwritingByPage(layout) : QHash<int, QList<InkStroke>>();
    const bool decorations = showsDecorations() && decorationPictures_ && !decorationPictures_->isEmpty();
    if (ink.isEmpty() && !decorations) return out;
    const QSizeF content = layout.setup().contentSizePx();
    const PageMargins m = layout.setup().margins;
    const QPointF origin(m.left * 96 / 25.4, m.top * 96 / 25.4);
    const QSizeF sheet = settings_.pageSizePx();
    constexpr double kRatio = 3.0;
    const QHash<QString, QRectF> rects = print_document::blockRects(layout.document());
    // What the image PDF export places by: the editor's page and this sheet.
    ExportDocument editor;
    editor.editorMarginLeftPx = doc.editorMarginLeftPx;
    editor.editorMarginTopPx = doc.editorMarginTopPx;
    editor.editorPageHeightPx = doc.editorPageHeightPx;
    PdfVisualRenderer::Geometry g;
    g.marginsPt = QMarginsF(m.left * 72 / 25.4, m.top * 72 / 25.4, m.right * 72 / 25.4, m.bottom * 72 / 25.4);
    g.contentPx = content;
    for (int page = 0; page < layout.pageCount(); ++page) {
        QImage image;
        auto canvas = [&]() -> QImage& {
            if (image.isNull()) {
                image = QImage((sheet * kRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
            }
            return image;
        };
        if (decorations) {
            // The blocks laid out on this page, in its own coordinates.
            QHash<QString, QRectF> onPage;
            for (auto it = rects.cbegin(); it != rects.cend(); ++it) {
                if (content.height() > 0 && int(std::floor(it->top() / content.height())) == page)
                    onPage.insert(it.key(), it->translated(0, -page * content.height()));
            }
            const QList<DecorationPlacement> placed =
                PdfVisualRenderer::placeDecorations(doc.decorations, doc.decorationDocPositions, onPage, page, editor, g);
            const OffscreenDecorationLayer layer(placed, QStringLiteral("#FFFFFF"), doc.decorationFontScale);
            if (!placed.isEmpty()) {
                QPainter p(&canvas());
                p.setRenderHint(QPainter::Antialiasing);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.scale(kRatio, kRatio);
                p.translate(origin);
                p.setClipRect(QRectF(QPointF(0, 0), content));
                for (const DecorationPlacement& d : placed) {
                    const auto it = decorationPictures_->constFind(d.decoration.id);
                    if (it == decorationPictures_->cend()) continue;
                    const QRectF box = layer.boxOf(d, it->base);
                    p.save();
                    p.translate(box.center());
                    p.rotate(it->rotation * 180 / M_PI);
                    p.drawImage(QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()), it->image);
                    p.restore();
                }
            }
        }
        if (const auto strokes = ink.constFind(page); strokes != ink.cend()) {
            const InkExportResult png = InkRasterExporter::exportPageInkToPng(sheet, *strokes, kRatio);
            QImage drawn;
            if (png.ok() && drawn.loadFromData(png.bytes, "PNG")) {
                QPainter p(&canvas());
                p.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size())), drawn);
            }
        }
        if (!image.isNull()) out.insert(page, image);
    }
    return out;
}

QHash<int, QList<InkStroke>> PrintPreviewDialog::handwritingByPage(const PrintLayout& layout) const {
    QHash<int, QList<InkStroke>> out;
    if (!pageInk_ || pageInk_->isEmpty() || !request_.document) return out;
    const RichPrintDocument& doc = *request_.document;
    const QSizeF content = layout.setup().contentSizePx();
    const PageMargins m = layout.setup().margins;
    const double left = m.left * 96 / 25.4, top = m.top * 96 / 25.4;
    const QHash<QString, QRectF> rects = print_document::blockRects(layout.document());
    // Where it sat on its editor page, margins included.
    const PageInkGeometry editor{doc.editorMarginLeftPx, doc.editorMarginTopPx, doc.editorPageHeightPx};
    for (const InkStroke& s : *pageInk_) {
        const std::optional<double> y0 = pageInkStrokeRefY(s);
        if (!y0 || !std::isfinite(*y0)) continue;
        const PageInkAnchor* anchor = doc.pageInkAnchors.find(s.id);
        int page = -1;
        InkStroke moved;
        if (anchor && rects.contains(anchor->block)) {
            const double y = rects.value(anchor->block).top() + anchor->dy;
            page = content.height() > 0 ? int(std::floor(y / content.height())) : 0;
            moved = translatePageInkStroke(s, left, y - *y0 - page * content.height() + top);
        } else if (const std::optional<int> k = pageInkPageIndex(*y0, doc.editorMarginTopPx, doc.editorPageHeightPx)) {
            page = *k;
            moved = movePageInkStrokeOntoPage(s, page, editor);
        }
        if (page < 0 || page >= layout.pageCount()) continue;
        out[page] << moved;
    }
    return out;
}

void PrintPreviewDialog::updateSettings(const PrintSettings& settings) {
    if (settings == settings_) return;
    settings_ = settings;
    Q_EMIT settingsChanged();
    build();
}

void PrintPreviewDialog::choosePaper(int index) {
    const auto& papers = PaperSize::values();
    if (index < 0 || index >= int(papers.size())) return;
    updateSettings(settings_.copyWith(papers[size_t(index)]));
}

void PrintPreviewDialog::chooseOrientation(int index) {
    if (index != 0 && index != 1) return;
    updateSettings(settings_.copyWith(std::nullopt, index == 1 ? PrintOrientation::landscape : PrintOrientation::portrait));
}

void PrintPreviewDialog::chooseMargins(const QVariantList& list) {
    if (list.size() != 4) return;
    const PageMargins m{list[0].toDouble(), list[1].toDouble(), list[2].toDouble(), list[3].toDouble()};
    const std::optional<PrintMargin> preset = matchPrintMargin(m);
    if (preset) {
        updateSettings(settings_.copyWith(std::nullopt, std::nullopt, *preset, true));
    } else {
        // Only the opening margins can be other than a preset: back to them.
        updateSettings(PrintSettings(settings_.paperSize(), settings_.orientation(), PrintMargin::standard, m));
    }
}

void PrintPreviewDialog::setAsEditor(bool on) {
    if (on == asEditor_ || generating_) return;
    asEditor_ = on;
    Q_EMIT settingsChanged();
    build();
}

void PrintPreviewDialog::setIncludeHandwriting(bool on) {
    if (on == includeHandwriting_ || generating_ || !hasPageInk()) return;
    includeHandwriting_ = on;
    Q_EMIT settingsChanged();
    build();
}

void PrintPreviewDialog::dragBy(double dx, double dy) {
    const double w = 0.4 * windowWidth(), h = 0.4 * windowHeight();
    drag_ = QPointF(std::clamp(drag_.x() + dx, -w, w), std::clamp(drag_.y() + dy, -h, h));
    Q_EMIT dragChanged();
}

double PrintPreviewDialog::sheetAspect() const {
    const QSizeF s = settings_.pageSize();
    return s.height() > 0 ? s.width() / s.height() : 0.7;
}

QVariantList PrintPreviewDialog::paperRows() const {
    QVariantList out;
    for (PaperSize p : PaperSize::values()) {
        out << QVariantMap{{QStringLiteral("label"), p.label()},
                           {QStringLiteral("dims"), p.dimensionText()},
                           {QStringLiteral("selected"), p == settings_.paperSize()}};
    }
    return out;
}

QVariantList PrintPreviewDialog::orientationTiles() const {
    QVariantList out;
    for (PrintOrientation o : {PrintOrientation::portrait, PrintOrientation::landscape}) {
        out << QVariantMap{{QStringLiteral("label"), o.localizedLabel()},
                           {QStringLiteral("selected"), o == settings_.orientation()}};
    }
    return out;
}

QVariantList PrintPreviewDialog::marginsList() const {
    return tessik::detail_print_preview_dialog::marginList(settings_.effectiveMargins());
}

QVariantList PrintPreviewDialog::openingMarginsList() const {
    return tessik::detail_print_preview_dialog::marginList(request_.margins);
}

void PrintPreviewDialog::showPage(int page) {
    page_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    image_ = layout_ ? print_document::renderPage(*layout_, page_, 520) : QImage();
    Q_EMIT pagesChanged();
}

QString PrintPreviewDialog::pageText() const {
    if (!ready_) return bilingual(QStringLiteral("Laying out pages…"), QStringLiteral("正在排版…"));
    return bilingual(QStringLiteral("Page %1 of %2"), QStringLiteral("第 %1 页，共 %2 页")).arg(page_ + 1).arg(pages_);
}

QVariantMap PrintPreviewDialog::texts() const {
    return {{QStringLiteral("heading"), bilingual(QStringLiteral("Print Preview"), QStringLiteral("打印预览"))},
            {QStringLiteral("savePdf"), bilingual(QStringLiteral("Save as PDF"), QStringLiteral("保存为 PDF"))},
            {QStringLiteral("close"), bilingual(QStringLiteral("Close"), QStringLiteral("关闭"))},
            {QStringLiteral("print"), bilingual(QStringLiteral("Print"), QStringLiteral("打印"))},
            {QStringLiteral("printer"), bilingual(QStringLiteral("Printer"), QStringLiteral("打印机"))},
            {QStringLiteral("previous"), bilingual(QStringLiteral("Previous Page"), QStringLiteral("上一页"))},
            {QStringLiteral("next"), bilingual(QStringLiteral("Next Page"), QStringLiteral("下一页"))},
            {QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
            {QStringLiteral("previewTab"), bilingual(QStringLiteral("Print Preview"), QStringLiteral("打印预览"))},
            {QStringLiteral("settingsTab"), bilingual(QStringLiteral("Settings"), QStringLiteral("设置"))},
            {QStringLiteral("paperSize"), bilingual(QStringLiteral("Paper Size"), QStringLiteral("纸张尺寸"))},
            {QStringLiteral("orientation"), bilingual(QStringLiteral("Orientation"), QStringLiteral("打印方向"))},
            {QStringLiteral("margins"), bilingual(QStringLiteral("Margins"), QStringLiteral("页边距"))},
            {QStringLiteral("asEditor"), bilingual(QStringLiteral("As Editor"), QStringLiteral("原样"))},
            {QStringLiteral("includeHandwriting"), bilingual(QStringLiteral("Include handwriting"), QStringLiteral("包含手写"))}};
}

void PrintPreviewDialog::nextPage() {
    if (ready_ && page_ + 1 < pages_) showPage(page_ + 1);
}

void PrintPreviewDialog::previousPage() {
    if (ready_ && page_ > 0) showPage(page_ - 1);
}

void PrintPreviewDialog::close() { finish(); }

void PrintPreviewDialog::saveAsPdf() {
    if (!ready_ || generating_ || saving_) return;
    pickAndSave();
}

QCoro::Task<> PrintPreviewDialog::pickAndSave() {
    QPointer<PrintPreviewDialog> self(this);
    if (!FileOpenDialog::hasInstance()) co_return;
    // A title is no safe file name as it stands.
    QString name = request_.title;
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith(u'.')) name.prepend(QStringLiteral("note"));
    std::optional<QString> path;
    try {
        auto picking = FileOpenDialog::instance().pickSaveFile(texts().value(QStringLiteral("savePdf")).toString(),
                                                               name + QStringLiteral(".pdf"));
        path = co_await std::move(picking);
    } catch (...) {
        path.reset();
    }
    if (!self || !path) co_return;
    auto saving = saveTo(*path);
    co_await std::move(saving);
}

QCoro::Task<bool> PrintPreviewDialog::saveTo(QString path) {
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    saving_ = true;
    Q_EMIT pagesChanged();
    const bool ok = layout_ && print_document::writePdf(*layout_, path, request_.title);
    saving_ = false;
    Q_EMIT pagesChanged();
    Q_EMIT saved(ok, path);
    co_return ok;
}

void PrintPreviewDialog::print() {
    if (!ready_ || generating_ || saving_ || printers_.isEmpty()) return;
    if (printTo(printers_.value(printerIndex_))) finish();
}

bool PrintPreviewDialog::printTo(const QString& printerName) {
    if (!layout_) return false;
    const PrintResult result = PrintService::instance().printLayout(*layout_, printerName, request_.title);
    const bool ok = result.status == PrintStatus::printed;
    // A cancel is the user's own choice: nothing to say.
    status_ = result.status == PrintStatus::failed ? PrintService::failureText(result) : QString();
    Q_EMIT pagesChanged();
    Q_EMIT printed(ok, printerName);
    return ok;
}
