#include "widgets/editor_pane/editor_pane_print.h"

#include "core/app_settings/app_settings.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"

#include "config/qv_config.h"
#include "core/app_settings/note_style_resolver.h"
#include "core/math/formula_drawing.h"
#include "core/math/math_typesetter.h"
#include "markdown/md_preview.h"
#include "models/note_model.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "utils/bilingual.h"
#include "widgets/decorations/decoration_anchor_resolver.h"
#include "widgets/editor_pane/markdown_source_mode.h"
#include "widgets/print_preview/print_preview_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtQuick/QQuickItem>

namespace tessik::detail_editor_pane_print {

// Pictures of formulas are drawn at twice their size and shown at half of
// it, so that they stay sharp on paper.
constexpr double kFormulaScale = 2.0;

QCoro::Task<QImage> formulaPicture(mdpreview::TexImageRequest request) {
    auto typesetting = MathTypesetter::instance().typeset(
        request.tex, request.display ? MathMode::Display : MathMode::Inline);
    const TypesetFormula formula = co_await typesetting;
    if (!formula.hasDrawing()) co_return QImage();
    co_return FormulaDrawing(formula, request.color).toImage(request.fontPx, kFormulaScale);
}

}  // namespace tessik::detail_editor_pane_print

EditorPanePrint::EditorPanePrint(EditorPaneContext& pane, std::function<QQuickItem*()> sourceSurface)
    : EditorPanePart(pane, QStringLiteral("print")), sourceSurface_(std::move(sourceSurface)) {}

void EditorPanePrint::buildingEditor(RichDocEditorParams& p) {
    std::weak_ptr<bool> alive = pane().aliveToken();
    const qint64 generation = pane().editorGeneration();
    const QString path = pane().args().note ? pane().args().note->file() : QString();
    // The editor of a note the pane has left prints nothing.
    p.onPrint = [this, alive, generation, path] {
        if (alive.expired() || !pane().isMounted() || generation != pane().editorGeneration()) return;
        if (!pane().args().note || !pane().args().note->isFile(path)) return;
        handlePrint();
    };
}

QCoro::Task<PrintContent> EditorPanePrint::buildPrintContent(QString markdown, QSizeF pageSize) {
    using namespace tessik::detail_editor_pane_print;
    PrintContent out;
    if (markdown.trimmed().isEmpty()) {
        out.html = QStringLiteral("<p align=\"center\">%1</p>")
                       .arg(bilingual(QStringLiteral("No content"), QStringLiteral("暂无内容")).toHtmlEscaped());
        co_return out;
    }
    std::weak_ptr<bool> alive = pane().aliveToken();
    mdpreview::Look look;
    look.fontSize = pane().args().settings.editorFontSize > 0 ? pane().args().settings.editorFontSize : 14;
    look.lineHeight = pane().args().settings.editorLineHeight > 0 ? pane().args().settings.editorLineHeight : 1.5;
    look.color = QColor(0, 0, 0, 222);
    // Printed equations count from 1 on a counter of their own.
    mdpreview::TexNumbering numbering;
    for (const mdpreview::Block& b : mdpreview::render(markdown, look, numbering, mdpreview::Dialect::print))
        out.html += b.html;

    static const QRegularExpression pictures(QStringLiteral("src=\"((?:image://mdtex/|printatt:)[^\"]+)\""));
    QSet<QString> seen;
    QStringList urls;
    for (auto it = pictures.globalMatch(out.html); it.hasNext();) {
        const QString url = it.next().captured(1);
        if (!seen.contains(url)) {
            seen.insert(url);
            urls << url;
        }
    }
    for (const QString& url : urls) {
        const QString address = QString(url).replace(QLatin1String("&amp;"), QLatin1String("&"));
        QImage image;
        double shownWidth = 0;
        if (address.startsWith(QLatin1String("printatt:"))) {
            const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(address.mid(9).toUtf8()));
            std::optional<QByteArray> bytes;
            if (!alive.expired()) {
                auto loading = pane().resolveResourceBytes(id);
                bytes = co_await std::move(loading);
            }
            if (bytes) image = QImage::fromData(*bytes);
            // A picture that cannot be read is left out; the rest prints.
            shownWidth = std::min<double>(image.width(), pageSize.width());
        } else if (const auto request = mdpreview::parseTexImageId(address.mid(14))) {
            auto drawing = formulaPicture(*request);
            image = co_await std::move(drawing);
            shownWidth = image.width() / kFormulaScale;
        }
        if (image.isNull()) {
            out.html.replace(QStringLiteral("<img src=\"%1\"/>").arg(url), QString());
            continue;
        }
        image.setDevicePixelRatio(1);
        out.images.insert(address, image);
        out.html.replace(QStringLiteral("src=\"%1\"").arg(url),
                         QStringLiteral("src=\"%1\" width=\"%2\"").arg(url, QString::number(qRound(shownWidth))));
    }
    co_return out;
}

QCoro::Task<std::optional<QByteArray>> EditorPanePrint::resolveImageForPrint(QString url) {
    QString rest;
    if (url.startsWith(QLatin1String("att://"))) rest = url.mid(6);
    else if (url.startsWith(QLatin1String("attachment://"))) rest = url.mid(13);
    else co_return std::nullopt;
    // Decoded as a whole: a name may hold "@@" of its own.
    const QString id = QUrl::fromPercentEncoding(rest.toUtf8());
    if (id.isEmpty() || !pane().args().note) co_return std::nullopt;
    std::weak_ptr<bool> alive = pane().aliveToken();
    // A drawing's newest strokes wait in the ink store for its debounce: a
    // print right after writing would read the blob as it was before them.
    InkStrokeStore& ink = InkStrokeStore::instance();
    const QString noteId = pane().args().note->id();
    if (ink.isPending(noteId, id) || ink.isWriting(noteId, id)) {
        try {
            auto flushing = ink.flush(noteId, id);
            co_await std::move(flushing);
        } catch (...) {
            // The store keeps the state to try again; the page prints what is stored.
            qDebug().noquote() << "[Print] ink not written before printing:" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return std::nullopt;
    }
    try {
        auto loading = pane().resolveResourceBytes(id);
        std::optional<QByteArray> bytes = co_await std::move(loading);
        if (alive.expired()) co_return std::nullopt;
        co_return bytes;
    } catch (...) {
        // A locked note, a missing file: the page prints without the picture.
        co_return std::nullopt;
    }
}

QHash<QString, QPointF> EditorPanePrint::measureAllDecorationPositionsInDocCoords() const {
    QHash<QString, QPointF> out;
    if (!pane().controller() || !pane().controller()->attachedState() || !pane().args().note) return out;
    const DecorationAnchorResolver resolver = DecorationAnchorResolver::forController(*pane().controller());
    for (const Decoration& d : pane().args().note->meta().decorations.value_or(QList<Decoration>())) {
        if (const std::optional<QPointF> p = resolver.measureVisualPositionInDocCoords(d)) out.insert(d.id, *p);
    }
    return out;
}

std::optional<RichPrintDocument> EditorPanePrint::richPrintDocument() const {
    if (!pane().controller()) return std::nullopt;
    std::optional<QList<docedit::NodePtr>> nodes = pane().controller()->getDocumentNodes();
    if (!nodes) return std::nullopt;
    // An empty paragraph holds a zero-width space for the caret: still nothing to print.
    const bool empty = std::all_of(nodes->cbegin(), nodes->cend(), [](const docedit::NodePtr& n) {
        const auto* t = docedit::asText(n);
        return t && QString(t->text().text()).remove(QChar(0x200B)).trimmed().isEmpty() && t->text().placeholders().isEmpty();
    });
    if (nodes->isEmpty() || empty) return std::nullopt;

    const AppSettings& s = pane().args().settings;
    RichPrintDocument doc;
    doc.nodes = *nodes;
    if (s.editorFontFamily && !QVConfig::isDefaultFont(*s.editorFontFamily)) doc.baseTextStyle.family = *s.editorFontFamily;
    doc.baseTextStyle.fontSize = s.editorFontSize;
    doc.baseTextStyle.lineHeight = s.editorLineHeight;
    doc.baseTextStyle.color = QColor(0, 0, 0, 222);
    std::optional<NoteStyleOverride> noteOverride;
    std::optional<NoteStyleOverride> kindTheme;
    if (pane().args().note) {
        const NoteMeta& m = pane().args().note->meta();
        noteOverride = m.styleOverride;
        if (const NoteStyleOverride* k = pane().args().appSettings.kindThemes.find(m.kind)) kindTheme = *k;
        doc.headerPresetId = m.headerPresetId;
        doc.coverImageId = m.coverImageId;
        doc.subtitle = m.subtitle;
        doc.authorLine = m.authorLine;
        doc.abstractText = m.abstractText;
        doc.tags = m.tags();
        doc.updatedAt = m.updatedMs ? QDateTime::fromMSecsSinceEpoch(*m.updatedMs) : QDateTime::currentDateTime();
        doc.decorations = m.decorations.value_or(QList<Decoration>());
    } else {
        doc.updatedAt = QDateTime::currentDateTime();
    }
    // The note's own choice, then its kind's (as the pane's settings carry
    // them), then the effective settings'.
    std::optional<bool> indent = noteOverride ? noteOverride->firstLineIndent : std::nullopt;
    if (!indent && pane().args().note) {
        if (const NoteStyleOverride* k = pane().args().settings.kindThemes.find(pane().args().note->meta().kind)) indent = k->firstLineIndent;
    }
    doc.firstLineIndentEnabled = indent.value_or(s.editorFirstLineIndent);
    const ResolvedEditorStyle style = resolveNoteStyle(pane().args().appSettings, kindTheme, noteOverride);
    doc.showDecorations = style.showDecorations;
    if (doc.showDecorations) doc.decorationDocPositions = measureAllDecorationPositionsInDocCoords();
    doc.decorationFontScale = style.fontSize / 16.5;
    const EditorPanePage& sheet = *pane().part<EditorPanePage>();
    doc.editorMarginLeftPx = sheet.getEditorMarginLeftPx();
    doc.editorMarginTopPx = sheet.getEditorMarginTopPx();
    const std::optional<QSizeF> page = sheet.getEditorPageSizePx();
    doc.editorPageHeightPx = page ? page->height() : 0;
    doc.paperColorHex = s.editorPaperColorHex;
    const EditorPanePen& ink = *pane().part<EditorPanePen>();
    doc.pageInkBlobId = ink.pageInkBlobId();
    doc.pageInkAnchors = ink.pageInkAnchors();
    return doc;
}

void EditorPanePrint::handlePrint() {
    QString title = pane().title();
    if (title.trimmed().isEmpty()) title = bilingual(QStringLiteral("Untitled Note"), QStringLiteral("未命名笔记"));
    const bool rich = pane().isWysiwyg();
    const AppSettings& s = pane().args().settings;
    PrintPreviewRequest request;
    request.margins = PageMargins{s.pageMarginTopMm, s.pageMarginRightMm, s.pageMarginBottomMm, s.pageMarginLeftMm};
    request.orientation = s.pageOrientation;
    request.paperPreset = s.pagePaperPreset;
    request.title = title;
    QPointer<EditorPanePrint> self(this);
    // The pane goes before its parts: what the preview asks after that gets nothing.
    std::weak_ptr<bool> alive = pane().aliveToken();
    if (rich) {
        // The rich editor's own document, not the stored body: that is
        // written only when the editor exports.
        request.document = richPrintDocument();
        if (!request.document) {
            if (pane().args().showSnack) pane().args().showSnack(bilingual(QStringLiteral("Print failed"), QStringLiteral("打印失败")));
            return;
        }
        request.imageResolver = [self, alive](QString url) -> QCoro::Task<std::optional<QByteArray>> {
            if (!self || alive.expired()) co_return std::nullopt;
            auto loading = self->resolveImageForPrint(url);
            std::optional<QByteArray> bytes = co_await std::move(loading);
            co_return bytes;
        };
    } else {
        const QString markdown = pane().source()->text();
        request.contentBuilder = [self, alive, markdown](QSizeF size) -> QCoro::Task<PrintContent> {
            if (!self || alive.expired()) co_return PrintContent{};
            auto building = self->buildPrintContent(markdown, size);
            PrintContent content = co_await std::move(building);
            co_return content;
        };
    }
    QQuickItem* context = rich ? static_cast<QQuickItem*>(pane().editorItem()) : sourceSurface_();
    if (!context) return;
    auto showing = PrintPreviewDialog::show(context, std::move(request));
    Q_UNUSED(showing)
}
