#pragma once
// The Word writer's work on one document: the package's counters and lists
// (relationships from rId5, one media counter, one drawing id counter) and
// the writers of the body, each appending WordprocessingML to one buffer.
// A writer lives for one document, so two documents never share a count.
#include "core/backup/zip_archive.h"
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "export/models/resolved_resource.h"
#include "export/renderers/docx_decoration_helpers.h"
#include "export/renderers/docx_renderer.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

// Run properties, written in the order the schema fixes; a later value of
// the same property replaces an earlier one.
struct DocxRunProps {
    std::optional<QString> fontAscii;
    std::optional<QString> fontHAnsi;
    std::optional<QString> fontCs;
    bool bold = false;
    bool italic = false;
    bool caps = false;
    bool strike = false;
    std::optional<QString> color;
    std::optional<int> sz;
    std::optional<int> szCs;
    bool underline = false;
    std::optional<QString> shadeFill;
    std::optional<QString> vertAlign;

    void setFont(const QString& family, bool complex = true);
    void setSize(int halfPoints);
    QString xml() const;
};

struct DocxParagraphOptions {
    std::optional<QString> style;
    std::optional<QString> alignment;
    std::optional<int> spaceBefore;
    std::optional<int> spaceAfter;
    std::optional<QString> color;
    std::optional<QString> fontFamily;
    bool italic = false;
    bool caps = false;
};

class DocxDocumentWriter {
public:
    struct Services {
        DocxMathRenderer math;
        DocxDiagramRenderer diagram;
        CodeHighlighter highlighter;
        export_decorations::DecorationRasterizer decorations;
    };

    DocxDocumentWriter(const ExportDocument& document, const ExportContext& context, Services services);
    QCoro::Task<QList<zip_archive::MemoryEntry>> run();

private:
    struct Rel {
        QString id;
        QString type;
        QString target;
        std::optional<QString> targetMode;
    };
    struct MathEntry {
        QString relId;
        qint64 cx = 0;
        qint64 cy = 0;
    };
    struct DecorationEntry {
        export_decorations::DocxDecoration decoration;
        QString relId;
        int drawingId = 0;
    };
    struct PageInkEntry {
        QString relId;
        int drawingId = 0;
        double width = 0;
        double height = 0;
        double left = 0;
        double top = 0;
    };

    // Package (docx_package.cpp).
    QString nextRId();
    // Stores a media file under prefix + counter + "." + ext and relates it; gives the id.
    QString addMedia(const QString& prefix, const QString& ext, const QByteArray& bytes);
    QCoro::Task<QString> buildDocumentXml();
    QString buildStylesXml() const;
    QString buildNumberingXml() const;
    QString buildSettingsXml() const;
    QString buildWebSettingsXml() const;
    QString buildDocumentRels() const;
    QString buildContentTypes() const;
    QString buildCoreProps() const;
    QString buildAppProps() const;
    QString buildPackageRels() const;
    void renderSectPr(QString& out) const;
    bool paintsAsEditor() const;

    // Decorations and page ink (docx_anchors.cpp).
    QCoro::Task<void> prepareDecorations();
    QCoro::Task<void> preparePageInk();
    void renderDecorationFloatingAnchors(QString& out) const;

    // Runs and the blocks that are neither text, tables nor pictures (docx_runs.cpp).
    QCoro::Task<void> renderBlocks(QString& out);
    QCoro::Task<void> renderBlock(QString& out, const ExportBlock& block, bool dropCap);
    QString renderTextRun(const ExportTextRun& run, const DocxRunProps& base = {});
    void writeParagraph(QString& out, const QString& escapedText, int size, const DocxParagraphOptions& o = {}) const;
    QString drawingXml(const QString& relId, qint64 cx, qint64 cy, const QString& description);
    void writeBoxParagraph(QString& out, const QString& escapedText, const QString& border, const QString& fill,
                           bool bold = false, const std::optional<QString>& textColor = std::nullopt) const;
    void writeHr(QString& out, const QString& color = QStringLiteral("CCCCCC"), int spaceAfter = 240,
                 int spaceBefore = 240, int sz = 6) const;
    void renderAssetBlock(QString& out, const ExportBlock& block);
    void renderRawBlock(QString& out, const ExportBlock& block) const;
    void renderRefBlock(QString& out, const ExportBlock& block) const;
    void renderEmbedBlock(QString& out, const ExportBlock& block) const;
    void renderCollapsibleBlock(QString& out, const ExportBlock& block);
    QCoro::Task<void> renderDiagramBlock(QString& out, const ExportBlock& block);

    // The note header (docx_headers.cpp).
    void renderHeader(QString& out);
    void writeTitle(QString& out, int size, DocxParagraphOptions o) const;
    void writeMetaLine(QString& out, bool centered) const;
    void writeCover(QString& out, int bandHeight);

    // Tables, lists, code, formulas and pictures (docx_blocks.cpp).
    QCoro::Task<void> preRenderMath();
    void renderImageBlock(QString& out, const ExportBlock& block);
    void writeImageParagraph(QString& out, const ResolvedResource& resource, int width, std::optional<int> height,
                             const QString& alignment = QStringLiteral("center"));
    QString embedImage(const ResolvedResource& resource);
    void renderTableBlock(QString& out, const ExportBlock& block);
    void renderTodoItemBlock(QString& out, const ExportBlock& block);
    void renderListItemBlock(QString& out, const ExportBlock& block);
    void renderBlockquoteBlock(QString& out, const ExportBlock& block);
    void renderMathBlock(QString& out, const ExportBlock& block);
    void renderCodeBlock(QString& out, const ExportBlock& block, const QString& code, const QString& language);
    QString highlightCodeToRuns(const QString& code, const QString& language) const;
    void renderHlNodes(const QList<CodeHighlightNode>& nodes, QString& out) const;
    void renderHeadingBlock(QString& out, const ExportBlock& block);
    void renderParagraphBlock(QString& out, const ExportBlock& block, bool firstLineIndent);
    void renderDropCapParagraph(QString& out, const ExportBlock& block) const;

    const ExportDocument& document_;
    const ExportContext& context_;
    Services services_;

    int relCounter_ = 4;
    QList<Rel> rels_;
    QList<zip_archive::MemoryEntry> media_;
    QSet<QString> usedExtensions_;
    int mediaCounter_ = 0;
    int drawingCounter_ = 0;
    QHash<QString, MathEntry> math_;
    QList<DecorationEntry> decorations_;
    std::optional<PageInkEntry> pageInk_;
};

namespace docx_xml {
// Plain code text: a break run before every line but the first, a Consolas
// run for each non-empty one, coloured when a colour is given.
void writeCodeText(QString& out, const QString& text, const std::optional<QString>& color);
}  // namespace docx_xml
