#pragma once
// One note as one self-contained HTML page: its own style sheet, pictures
// and attachments as data URIs (in folder mode large pictures as
// "assets/..."), formulas and diagrams as SVG drawn here, so that the page
// loads nothing from elsewhere and runs no script. Everything taken from the
// note is escaped; links whose scheme would run code are written as their
// text and colours enter styles only as hex values.
#include "core/math/typeset_formula.h"
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "export/renderers/export_renderer.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <utility>

// Draws one formula; none when it cannot be drawn (the page then shows the TeX).
using HtmlMathDrawer = std::function<QCoro::Task<std::optional<TypesetFormula>>(QString tex, MathMode mode)>;
// Draws a diagram's source as SVG; none when it cannot (the page then shows
// the source in <pre class="mermaid">).
using HtmlDiagramDrawer = std::function<QCoro::Task<std::optional<QByteArray>>(QString code, QString language)>;
// The markup laid over the article for the note's decorations or its page
// ink; empty when there is nothing to lay.
using HtmlOverlayBuilder = std::function<QCoro::Task<QString>(const ExportDocument& document, double fontScale)>;

class HtmlRenderer : public TextExportRenderer {
public:
    ExportFormat format() const override { return ExportFormat::html; }
    QCoro::Task<QString> renderToString(const ExportDocument& document, const ExportContext& context) override;

    void setMathDrawer(HtmlMathDrawer drawer) { mathDrawer_ = std::move(drawer); }
    void setDiagramDrawer(HtmlDiagramDrawer drawer) { diagramDrawer_ = std::move(drawer); }
    void setDecorationOverlay(HtmlOverlayBuilder builder) { decorationOverlay_ = std::move(builder); }
    void setPageInkOverlay(HtmlOverlayBuilder builder) { pageInkOverlay_ = std::move(builder); }

    // The application's formula typesetter as a drawer.
    static HtmlMathDrawer typesetterDrawer();

    static QString escapeHtml(const QString& text);
    // 2024.03.07.
    static QString formatDate(const QDateTime& time);
    // Under 0.5 luminance; a text shorter than six digits is light.
    static bool isHexColorDark(const QString& color);
    static QString generateStyles(const ExportOptions& options);

protected:
    struct Drawn {
        QHash<QString, QString> inlineMath;   // TeX -> markup
        QHash<QString, QString> displayMath;  // TeX -> markup
        QHash<QString, QString> diagrams;     // block id -> markup
    };
    QCoro::Task<Drawn> drawFormulasAndDiagrams(const ExportDocument& document) const;
    void renderBlocks(QString& out, const ExportDocument& document, const ExportContext& context, const Drawn& drawn) const;
    QString renderBlock(const ExportBlock& block, const ExportDocument& document, const ExportContext& context,
                        const Drawn& drawn, bool dropCap) const;
    QString renderTextRun(const ExportTextRun& run, const Drawn& drawn) const;
    QString renderTable(const ExportBlock& block, const Drawn& drawn) const;
    QString renderImage(const ExportBlock& block, const ExportDocument& document, const ExportContext& context) const;
    QString renderAsset(const ExportBlock& block, const ExportDocument& document) const;

    // The paged page's variant of the blocks: headings carry their block id,
    // no drop cap, pictures sized by their own width only.
    bool paged_ = false;
    HtmlMathDrawer mathDrawer_;
    HtmlDiagramDrawer diagramDrawer_;
    HtmlOverlayBuilder decorationOverlay_;
    HtmlOverlayBuilder pageInkOverlay_;
};
