#pragma once
// What the Word writer's tests share: a document rendered to its package
// entries, a part read as text, and drawers that stand in for the typesetter,
// the diagram service and the decoration pictures.
#include "export/renderers/docx_decoration_helpers.h"
#include "export/renderers/docx_renderer.h"
#include "export/renderers/renderer_fixture.h"
#include "support/coro.h"
#include "support/image_bytes.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QImage>

#include <memory>
#include <optional>

namespace docx_fixture {

inline QByteArray png(int width, int height, QColor color = QColor(0xE0, 0x40, 0x40)) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return test_images::encode(image, "PNG");
}

struct Rendered {
    QList<zip_archive::MemoryEntry> parts;

    QStringList names() const {
        QStringList n;
        for (const auto& p : parts) n.append(p.name);
        return n;
    }
    QString part(const QString& name) const {
        for (const auto& p : parts) {
            if (p.name == name) return QString::fromUtf8(p.data);
        }
        return {};
    }
    QString document() const { return part(QStringLiteral("word/document.xml")); }
    QString rels() const { return part(QStringLiteral("word/_rels/document.xml.rels")); }
    QString types() const { return part(QStringLiteral("[Content_Types].xml")); }
    // The body between its opening and the section properties.
    QString body() const {
        const QString d = document();
        const qsizetype from = d.indexOf(QStringLiteral("<w:body>")) + 8;
        return d.mid(from, d.indexOf(QStringLiteral("<w:sectPr>")) - from);
    }
};

// The formulas asked for, and a picture of 10 × 5 logical pixels per unit of
// font size for each.
struct FakeMath {
    struct Call {
        QString source;
        double size = 0;
        bool display = false;
        QColor background;
        QColor text;
    };
    std::shared_ptr<QList<Call>> calls = std::make_shared<QList<Call>>();
    DocxMathRenderer renderer() const {
        auto log = calls;
        return [log](QString source, QColor bg, QColor text, double size, bool display) -> QCoro::Task<std::optional<DocxMathPicture>> {
            log->append({source, size, display, bg, text});
            co_return DocxMathPicture{png(20, 10), size * 10, size * 5};
        };
    }
};

inline DocxDiagramRenderer fakeDiagram(double width = 800, double height = 300) {
    return [width, height](QString, QString) -> QCoro::Task<DocxDiagramPicture> {
        co_return DocxDiagramPicture{png(8, 3), width, height};
    };
}

inline DocxDiagramRenderer noDiagram() {
    return [](QString, QString) -> QCoro::Task<DocxDiagramPicture> { co_return DocxDiagramPicture{}; };
}

// Every decoration drawn at 36 × 36 × its scale × the font scale, except
// those whose id starts with "broken".
inline export_decorations::DecorationRasterizer fakeRasterizer() {
    return [](const Decoration& d, const QString&, double fontScale) -> std::optional<export_decorations::DecorationImageEntry> {
        if (d.id.startsWith(QLatin1String("broken"))) return std::nullopt;
        const double side = 36 * d.transform.scale * fontScale;
        return export_decorations::DecorationImageEntry{png(int(side * 2), int(side * 2), QColor(0xFF, 0xC1, 0x07)), side, side,
                                                        d.transform.rotation, d.transform.opacity, 36, 36};
    };
}

inline Rendered render(DocxRenderer& renderer, const ExportDocument& document, const ExportContext& context) {
    return Rendered{coro::waitFor(renderer.renderParts(document, context))};
}

inline Rendered render(const ExportDocument& document, const ExportContext& context = renderer_fixture::context(ExportFormat::doc)) {
    DocxRenderer r;
    r.setDiagramRenderer(noDiagram());
    return render(r, document, context);
}

// The parser's message, or empty when the text is well-formed XML.
inline QString xmlError(const QString& xml) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) reader.readNext();
    return reader.hasError() ? reader.errorString() + QStringLiteral(" at line %1").arg(reader.lineNumber()) : QString();
}

inline int count(const QString& text, const QString& what) { return int(text.count(what)); }

}  // namespace docx_fixture
