#pragma once
// One note's primary note JSON (its stored block document) to the export
// document: the stored block kinds mapped onto the export's, ordered lists
// numbered by indent, table formulas evaluated, the resources the blocks
// name loaded, and the note's decorations, editor geometry and page ink
// carried along. A converter serves one run; its resolver's cache spans the
// notes of that run.
#include "export/converters/resource_resolver.h"
#include "export/models/export_document.h"
#include "models/ink/ink_canvas_attrs.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// Draws an ink canvas for the export: its settings and its stroke blob (none
// when it has none or it could not be loaded) to a PNG at the canvas'
// logical size on white paper; none, or an error, when drawing failed.
using InkCanvasRasterizer =
    std::function<QCoro::Task<std::optional<QByteArray>>(InkCanvasAttrs attrs, std::optional<QByteArray> strokeBlob)>;

class DraftToExportConverter {
public:
    // Without a rasteriser ink canvases stay as they are stored.
    DraftToExportConverter(std::shared_ptr<ResourceResolver> resolver, bool parseInlineMarkdown,
                           InkCanvasRasterizer inkRasterizer = {});

    // `primaryJson` must outlive the task. With `resolveResources` off it
    // loads nothing but the page-ink blob (with `includePageInk`) and draws
    // no ink canvas. TypeError for a stored value of the wrong kind.
    QCoro::Task<ExportDocument> convert(const Json& primaryJson, bool includePageInk, ExportMetadata metadata,
                                        QString noteId, bool resolveResources);

    // "att://" and "attachment://" decoded, "qv://asset/" as it is, any other
    // URL whole.
    static QString extractResourceId(const QString& url);

    // Ink pictures are named so, by block id.
    static QString inkResourceId(const QString& blockId) { return QStringLiteral("__ink__/") + blockId + QStringLiteral(".png"); }

private:
    using ListCounters = std::map<int, int>;  // indent -> last number given there

    std::optional<ExportBlock> convertBlock(const QString& id, const Json& block, ListCounters& counters) const;
    ExportBlock convertTable(ExportBlock block, const Json& content, const Json& attrs) const;
    QCoro::Task<ExportBlock> rasterizeInkCanvas(QString noteId, OrderedMap<QString, ResolvedResource>& resources,
                                                ExportBlock block);

    std::shared_ptr<ResourceResolver> resolver_;
    bool parseInlineMarkdown_ = false;
    InkCanvasRasterizer inkRasterizer_;
};
