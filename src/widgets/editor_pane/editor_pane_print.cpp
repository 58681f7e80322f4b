// Printing the open note: its text laid out for paper and handed to the
// print preview.
#include "widgets/editor_pane/editor_pane_state.h"

#include "core/math/formula_drawing.h"
#include "core/math/math_typesetter.h"
#include "markdown/md_preview.h"
#include "utils/bilingual.h"
#include "widgets/print_preview/print_preview_dialog.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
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

QCoro::Task<PrintContent> EditorPaneState::buildPrintContent(QString markdown, QSizeF pageSize) {
    using namespace tessik::detail_editor_pane_print;
    PrintContent out;
    if (markdown.trimmed().isEmpty()) {
        out.html = QStringLiteral("<p align=\"center\">%1</p>")
                       .arg(bilingual(QStringLiteral("No content"), QStringLiteral("暂无内容")).toHtmlEscaped());
        co_return out;
    }
    std::weak_ptr<bool> alive = alive_;
    mdpreview::Look look;
    look.fontSize = args_.settings.editorFontSize > 0 ? args_.settings.editorFontSize : 14;
    look.lineHeight = args_.settings.editorLineHeight > 0 ? args_.settings.editorLineHeight : 1.5;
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
                auto loading = resolveResourceBytes(id);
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

void EditorPaneState::handlePrint() {
    QString title = this->title();
    if (title.trimmed().isEmpty()) title = bilingual(QStringLiteral("Untitled Note"), QStringLiteral("未命名笔记"));
    const bool rich = isWysiwyg();
    // The rich editor's own document, not the stored body: that is written
    // only when the editor exports, so a note being edited would print empty.
    QString markdown;
    if (!rich) markdown = source_->text();
    else if (controller_) markdown = controller_->markdownSnapshot();
    else if (args_.note) markdown = args_.note->text();
    // An empty paragraph holds a zero-width space for the caret: still nothing to print.
    if (rich && QString(markdown).remove(QChar(0x200B)).trimmed().isEmpty()) {
        if (args_.showSnack) args_.showSnack(bilingual(QStringLiteral("Print failed"), QStringLiteral("打印失败")));
        return;
    }
    QQuickItem* context = rich ? editorItemAsQuick() : (mdPreviewOn_ ? preview_->view() : source_->field());
    if (!context) return;
    const AppSettings& s = args_.settings;
    PrintPreviewRequest request;
    request.margins = PageMargins{s.pageMarginTopMm, s.pageMarginRightMm, s.pageMarginBottomMm, s.pageMarginLeftMm};
    request.orientation = s.pageOrientation;
    request.paperPreset = s.pagePaperPreset;
    request.title = title;
    QPointer<EditorPaneState> self(this);
    request.contentBuilder = [self, markdown](QSizeF size) -> QCoro::Task<PrintContent> {
        if (!self) co_return PrintContent{};
        auto building = self->buildPrintContent(markdown, size);
        PrintContent content = co_await std::move(building);
        co_return content;
    };
    auto showing = PrintPreviewDialog::show(context, std::move(request));
    Q_UNUSED(showing)
}
