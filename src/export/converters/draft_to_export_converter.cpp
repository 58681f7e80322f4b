#include "export/converters/draft_to_export_converter.h"

#include "core/table/table_formula_evaluator.h"
#include "export/converters/export_text_runs.h"
#include "export/models/export_json_reads.h"
#include "models/resource_urls.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace tessik::detail_draft_to_export {

const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

const Json& objectOrEmpty(const Json& obj, const char* key) {
    const Json* v = export_json::object(obj, key);
    return v ? *v : emptyObject();
}

void copyIfPresent(Json& to, const char* toKey, const Json& from, const char* fromKey) {
    if (const Json* v = export_json::present(from, fromKey)) to[toKey] = *v;
}

Json runJson(const ExportTextRun& run) {
    Json spans = Json::array();
    for (const ExportSpan& s : run.spans) spans.push_back(s.toJson());
    Json out = Json::object();
    out["text"] = json::toStd(run.text);
    out["spans"] = std::move(spans);
    return out;
}

ExportTextRun plainRun(const Json& content, const char* key) {
    ExportTextRun run;
    run.text = export_json::text(content, key).value_or(QString());
    return run;
}

// Ink canvases are sized in whole logical pixels; stored sizes may be fractional.
int wholePixels(const Json& attrs, const char* key, int fallback) {
    const std::optional<double> v = export_json::number(attrs, key);
    return v ? export_json::clampToInt(*v) : fallback;
}

// Column alignments: a list by position, or an object keyed by column numbers.
QHash<int, QString> columnAligns(const Json& attrs) {
    QHash<int, QString> out;
    const Json* v = export_json::present(attrs, "columnAligns");
    if (!v) return out;
    if (v->is_array()) {
        for (size_t i = 0; i < v->size(); ++i) {
            const Json& a = (*v)[i];
            if (a.is_string() && !a.get_ref<const std::string&>().empty()) out.insert(int(i), json::toQ(a.get<std::string>()));
        }
    } else if (v->is_object()) {
        for (auto it = v->begin(); it != v->end(); ++it) {
            bool ok = false;
            const int col = json::toQ(it.key()).toInt(&ok, 10);
            if (ok && it.value().is_string()) out.insert(col, json::toQ(it.value().get<std::string>()));
        }
    }
    return out;
}

QHash<QString, QString> cellAligns(const Json& attrs) {
    QHash<QString, QString> out;
    const Json* v = export_json::present(attrs, "cellAligns");
    if (!v || !v->is_object()) return out;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (it.value().is_string() && !it.value().get_ref<const std::string&>().empty()) {
            out.insert(json::toQ(it.key()), json::toQ(it.value().get<std::string>()));
        }
    }
    return out;
}

}  // namespace tessik::detail_draft_to_export

namespace d_conv = tessik::detail_draft_to_export;

DraftToExportConverter::DraftToExportConverter(std::shared_ptr<ResourceResolver> resolver, bool parseInlineMarkdown,
                                               InkCanvasRasterizer inkRasterizer)
    : resolver_(std::move(resolver)), parseInlineMarkdown_(parseInlineMarkdown), inkRasterizer_(std::move(inkRasterizer)) {}

QString DraftToExportConverter::extractResourceId(const QString& url) {
    if (const std::optional<QString> id = links::resourceIdFromAttachmentUrl(url)) return *id;
    if (url.startsWith(QLatin1String("qv://asset/"))) return url.mid(11);
    return url;
}

std::optional<ExportBlock> DraftToExportConverter::convertBlock(const QString& id, const Json& block,
                                                                ListCounters& counters) const {
    const std::optional<QString> type = export_json::text(block, "type");
    if (!type) return std::nullopt;
    const Json& content = d_conv::objectOrEmpty(block, "content");
    const Json& attrs = d_conv::objectOrEmpty(block, "attrs");
    ExportBlock b;
    b.id = id;
    auto fromContent = [&] { return export_text_runs::parseTextRun(content, parseInlineMarkdown_); };

    if (*type == u"heading") {
        b.type = ExportBlockType::heading;
        b.level = std::clamp(export_json::integer(attrs, "level").value_or(1), 1, 6);
        b.run = fromContent();
        b.attrs["level"] = b.level;
    } else if (*type == u"code_block") {
        b.type = ExportBlockType::codeBlock;
        b.run = d_conv::plainRun(content, "text");
        const Json* lang = export_json::present(attrs, "language");
        if (lang && lang->is_string() && !lang->get_ref<const std::string&>().empty()) b.attrs["language"] = *lang;
    } else if (*type == u"math_block") {
        b.type = ExportBlockType::mathBlock;
        b.run = d_conv::plainRun(content, "text");
        b.attrs["latex"] = json::toStd(b.run.text);
    } else if (*type == u"blockquote") {
        b.type = ExportBlockType::blockquote;
        b.run = fromContent();
    } else if (*type == u"list_item") {
        b.type = ExportBlockType::listItem;
        const QString listType = export_json::text(attrs, "list_type").value_or(QStringLiteral("unordered"));
        const int indent = export_json::integer(attrs, "indent").value_or(0);
        b.level = indent;
        b.run = fromContent();
        b.attrs["listType"] = json::toStd(listType);
        b.attrs["indent"] = indent;
        if (listType == u"ordered") {
            const int number = counters[indent] + 1;
            counters[indent] = number;
            counters.erase(counters.upper_bound(indent), counters.end());
            b.listNumber = number;
        } else {
            counters.erase(counters.lower_bound(indent), counters.end());
        }
    } else if (*type == u"todo_item") {
        b.type = ExportBlockType::todoItem;
        const int indent = export_json::integer(attrs, "indent").value_or(0);
        b.level = indent;
        b.run = fromContent();
        const Json* checked = export_json::present(attrs, "checked");
        b.attrs["checked"] = checked && checked->is_boolean() && checked->get<bool>();
        b.attrs["indent"] = indent;
    } else if (*type == u"table") {
        b.type = ExportBlockType::table;
        b = convertTable(std::move(b), content, attrs);
    } else if (*type == u"image") {
        b.type = ExportBlockType::image;
        b.run = d_conv::plainRun(content, "alt");
        const QString url = export_json::text(content, "url").value_or(QString());
        const std::optional<QString> stored = export_json::text(content, "resource_id");
        b.attrs["resourceId"] = json::toStd(stored ? *stored : extractResourceId(url));
        b.attrs["url"] = json::toStd(url);
        b.attrs["alt"] = json::toStd(b.run.text);
        d_conv::copyIfPresent(b.attrs, "width", attrs, "width");
        d_conv::copyIfPresent(b.attrs, "align", attrs, "align");
    } else if (*type == u"asset") {
        b.type = ExportBlockType::asset;
        b.run = fromContent();
        b.attrs["resourceId"] = json::toStd(export_json::text(attrs, "resource_id").value_or(QString()));
        b.attrs["mime"] = json::toStd(export_json::text(attrs, "mime").value_or(QString()));
        d_conv::copyIfPresent(b.attrs, "sizeBytes", attrs, "size_bytes");
        for (const char* key : {"width", "height", "align", "alt"}) d_conv::copyIfPresent(b.attrs, key, attrs, key);
    } else if (*type == u"hr") {
        b.type = ExportBlockType::hr;
    } else if (*type == u"collapsible") {
        b.type = ExportBlockType::collapsible;
        if (const Json* body = export_json::present(content, "body"); body && body->is_object()) {
            b.run = export_text_runs::parseTextRun(*body, parseInlineMarkdown_);
        }
        const Json* expanded = export_json::present(attrs, "expanded");
        b.attrs["expanded"] = expanded && expanded->is_boolean() && expanded->get<bool>();
        if (const Json* title = export_json::present(content, "title"); title && title->is_object()) {
            ExportTextRun t;
            t.text = export_json::text(*title, "text").value_or(QString());
            if (const Json* spans = export_json::present(*title, "spans")) {
                t.spans = export_text_runs::clampSpans(export_text_runs::convertSpans(*spans), t.text.size());
            }
            b.attrs["title"] = d_conv::runJson(t);
        }
    } else if (*type == u"embed") {
        b.type = ExportBlockType::embed;
        const QString target = export_json::text(attrs, "target").value_or(QString());
        b.run.text = QStringLiteral("![[") + target + QStringLiteral("]]");
        b.attrs["target"] = json::toStd(target);
    } else if (*type == u"ref_block") {
        b.type = ExportBlockType::refBlock;
        b.run = fromContent();
        d_conv::copyIfPresent(b.attrs, "refId", attrs, "ref_id");
        d_conv::copyIfPresent(b.attrs, "refMode", attrs, "ref_mode");
        d_conv::copyIfPresent(b.attrs, "targetNoteId", attrs, "target_note_id");
        d_conv::copyIfPresent(b.attrs, "targetBlockId", attrs, "target_block_id");
        d_conv::copyIfPresent(b.attrs, "refPreview", attrs, "ref_preview");
        d_conv::copyIfPresent(b.attrs, "targetTitle", attrs, "target_title");
    } else if (*type == u"raw") {
        b.type = ExportBlockType::raw;
        b.run = d_conv::plainRun(content, "raw");
        b.attrs["raw"] = json::toStd(b.run.text);
        b.attrs["rawKind"] = json::toStd(export_json::text(content, "raw_kind").value_or(QStringLiteral("markdown")));
    } else if (*type == u"diagram") {
        b.type = ExportBlockType::diagram;
        b.run = d_conv::plainRun(content, "text");
        b.attrs["code"] = json::toStd(b.run.text);
        b.attrs["language"] = json::toStd(export_json::text(attrs, "language").value_or(QStringLiteral("mermaid")));
    } else if (*type == u"canvas") {
        b.type = ExportBlockType::canvas;
        if (const Json* data = export_json::present(content, "canvas_data"); data && data->is_object()) {
            b.attrs["canvasData"] = *data;
        }
    } else if (*type == u"ink_canvas") {
        b.type = ExportBlockType::inkCanvas;
        b.attrs["inkAttrs"] = attrs;
        b.attrs["width"] = d_conv::wholePixels(attrs, "width", 2000);
        b.attrs["height"] = d_conv::wholePixels(attrs, "height", 1500);
        if (const Json* blob = export_json::present(attrs, "stroke_blob_id"); blob && blob->is_string()) {
            b.attrs["strokeBlobId"] = *blob;
        }
    } else {
        // "paragraph", and kinds the export has no place for ("deck",
        // "image_caption"): their text as a paragraph.
        b.type = ExportBlockType::paragraph;
        b.run = fromContent();
    }
    return b;
}

ExportBlock DraftToExportConverter::convertTable(ExportBlock b, const Json& content, const Json& attrs) const {
    const int rows = export_json::integer(content, "rows").value_or(2);
    const int cols = export_json::integer(content, "cols").value_or(2);
    const QHash<int, QString> byColumn = d_conv::columnAligns(attrs);
    const QHash<QString, QString> byCell = d_conv::cellAligns(attrs);

    struct Cell {
        ExportTextRun run;
        std::optional<QString> align;
        QString resourceId;
    };
    QList<QList<Cell>> built;
    if (const Json* cells = export_json::array(content, "cells")) {
        for (size_t r = 0; r < cells->size(); ++r) {
            const Json& row = (*cells)[r];
            if (!row.is_array()) continue;
            QList<Cell> out;
            out.reserve(qsizetype(row.size()));
            for (size_t c = 0; c < row.size(); ++c) {
                const Json& stored = row[c];
                Cell cell;
                QString inherited = byCell.value(QStringLiteral("%1,%2").arg(r).arg(c));
                if (inherited.isEmpty()) inherited = byColumn.value(int(c));
                std::optional<QString> align;
                if (!inherited.isEmpty()) align = inherited;
                if (stored.is_object()) {
                    if (const Json* own = export_json::present(stored, "align"); own && own->is_string()) {
                        align = json::toQ(own->get<std::string>());
                    }
                    cell.run.text = export_json::text(stored, "text").value_or(QString());
                    if (const Json* spans = export_json::present(stored, "spans")) {
                        cell.run.spans = export_text_runs::convertSpans(*spans);
                    }
                    if (parseInlineMarkdown_ && cell.run.spans.isEmpty() && !cell.run.text.isEmpty()) {
                        if (auto parsed = export_text_runs::parseInlineMarkdown(cell.run.text)) {
                            cell.run.text = std::move(parsed->first);
                            cell.run.spans = std::move(parsed->second);
                        }
                    }
                    cell.run.spans = export_text_runs::clampSpans(std::move(cell.run.spans), cell.run.text.size());
                    if (const std::optional<QString> res = export_json::text(stored, "resource_id")) {
                        cell.resourceId = extractResourceId(*res);
                    }
                }
                cell.align = align;
                out.append(std::move(cell));
            }
            built.append(std::move(out));
        }
    }

    qsizetype widest = 0;
    for (const QList<Cell>& row : built) widest = std::max(widest, row.size());
    if (!built.isEmpty() && widest > 0) {
        const int rowCount = int(built.size());
        auto cellText = [&built](int r, int c) -> QString {
            if (r < 0 || r >= built.size() || c < 0 || c >= built.at(r).size()) return {};
            return built.at(r).at(c).run.text;
        };
        for (int r = 0; r < rowCount; ++r) {
            for (int c = 0; c < built.at(r).size(); ++c) {
                const QString text = built.at(r).at(c).run.text;
                if (!text.startsWith(u'=')) continue;
                if (std::optional<QString> value =
                        table::TableFormulaEvaluator::evaluate(text, cellText, int(widest), c, r, rowCount)) {
                    Cell& cell = built[r][c];
                    cell.run.text = *value;
                    cell.run.spans.clear();
                }
            }
        }
    }

    Json cellsJson = Json::array();
    for (const QList<Cell>& row : built) {
        Json rowJson = Json::array();
        for (const Cell& cell : row) {
            Json one = d_conv::runJson(cell.run);
            if (cell.align) one["align"] = json::toStd(*cell.align);
            if (!cell.resourceId.isEmpty()) one["resource_id"] = json::toStd(cell.resourceId);
            rowJson.push_back(std::move(one));
        }
        cellsJson.push_back(std::move(rowJson));
    }
    b.attrs["rows"] = rows;
    b.attrs["cols"] = cols;
    b.attrs["cells"] = std::move(cellsJson);
    d_conv::copyIfPresent(b.attrs, "columnWidths", attrs, "columnWidths");
    d_conv::copyIfPresent(b.attrs, "rowHeights", attrs, "rowHeights");
    d_conv::copyIfPresent(b.attrs, "mergedCells", attrs, "mergedCells");
    return b;
}

QCoro::Task<ExportBlock> DraftToExportConverter::rasterizeInkCanvas(QString noteId,
                                                                    OrderedMap<QString, ResolvedResource>& resources,
                                                                    ExportBlock block) {
    const Json* stored = export_json::present(block.attrs, "inkAttrs");
    if (!inkRasterizer_ || !stored || !stored->is_object()) co_return block;
    const InkCanvasAttrs inkAttrs = InkCanvasAttrs::fromJson(*stored);
    std::optional<QByteArray> strokes;
    if (inkAttrs.strokeBlobId && !inkAttrs.strokeBlobId->isEmpty()) {
        const QString blobId = *inkAttrs.strokeBlobId;
        auto loading = resolver_->resolve(noteId, blobId);
        if (std::optional<ResolvedResource> blob = co_await std::move(loading)) strokes = blob->data();
    }
    std::optional<QByteArray> png;
    try {
        auto drawing = inkRasterizer_(inkAttrs, strokes);
        png = co_await std::move(drawing);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Export] ink canvas" << block.id << "kept unrasterised:" << e.what();
    }
    if (!png || png->isEmpty()) co_return block;
    const QString id = inkResourceId(block.id);
    const QString mime = QStringLiteral("image/png");
    resources.insert(id, ResolvedResource(id, *png, mime, export_json::clampToInt(inkAttrs.width),
                                          export_json::clampToInt(inkAttrs.height),
                                          resolver_->fileNameFor(noteId, id, mime)));
    ExportBlock drawn = block;
    drawn.attrs["resourceId"] = json::toStd(id);
    drawn.attrs["mime"] = json::toStd(mime);
    co_return drawn;
}

QCoro::Task<ExportDocument> DraftToExportConverter::convert(const Json& primaryJson, bool includePageInk,
                                                            ExportMetadata metadata, QString noteId,
                                                            bool resolveResources) {
    const Json* doc = export_json::object(primaryJson, "doc");
    const Json& meta = d_conv::objectOrEmpty(primaryJson, "meta");

    ExportDocument out;
    out.noteId = noteId;
    out.metadata = std::move(metadata);
    if (const Json* decorations = export_json::present(meta, "decorations"); decorations && decorations->is_array()) {
        for (const Json& d : *decorations) {
            if (d.is_object()) out.decorations.append(d);
        }
    }
    out.editorMarginLeftPx = export_json::number(meta, "_export_editor_margin_left_px").value_or(0);
    out.editorMarginTopPx = export_json::number(meta, "_export_editor_margin_top_px").value_or(0);
    out.editorPageHeightPx = export_json::number(meta, "_export_editor_page_h_px").value_or(0);
    out.editorPageWidthPx = export_json::number(meta, "_export_editor_page_w_px").value_or(0);
    if (!doc) co_return out;

    const Json* root = export_json::array(*doc, "root");
    const Json& blocks = d_conv::objectOrEmpty(*doc, "blocks");
    // The stored object keeps its keys in order and finds one by going
    // through them all: a long note took the square of its blocks here.
    std::unordered_map<std::string_view, const Json*> byId;
    byId.reserve(blocks.size());
    for (auto it = blocks.begin(); it != blocks.end(); ++it) byId.emplace(it.key(), &it.value());
    ListCounters counters;
    auto resolveInto = [this, &out, &noteId](const QString& resourceId) -> QCoro::Task<void> {
        if (out.resources.contains(resourceId)) co_return;
        auto loading = resolver_->resolve(noteId, resourceId);
        if (std::optional<ResolvedResource> found = co_await std::move(loading)) out.resources.insert(resourceId, *found);
    };
    if (root) {
        for (const Json& entry : *root) {
            if (!entry.is_string()) continue;
            const QString id = json::toQ(entry.get<std::string>());
            if (id == u"_raw_md") continue;
            const auto found = byId.find(entry.get_ref<const std::string&>());
            const Json* stored = found == byId.end() ? nullptr : found->second;
            if (!stored || !stored->is_object()) continue;
            std::optional<ExportBlock> converted = convertBlock(id, *stored, counters);
            if (!converted) continue;
            ExportBlock block = std::move(*converted);
            if (block.isInkCanvas() && resolveResources) {
                auto drawing = rasterizeInkCanvas(noteId, out.resources, std::move(block));
                block = co_await std::move(drawing);
            }
            out.blocks.append(std::move(block));
            if (!resolveResources) continue;
            // Resolving adds resources only, so the block stays where it is.
            const ExportBlock& added = out.blocks.last();
            if (const Json* res = export_json::present(added.attrs, "resourceId"); res && res->is_string()) {
                const QString resourceId = json::toQ(res->get<std::string>());
                auto resolving = resolveInto(resourceId);
                co_await std::move(resolving);
            }
            if (added.type == ExportBlockType::table) {
                const auto rows = added.tableCells();
                for (const QList<ExportTableCell>& row : rows.value_or(QList<QList<ExportTableCell>>())) {
                    for (const ExportTableCell& cell : row) {
                        if (!cell.resourceId || cell.resourceId->isEmpty()) continue;
                        const QString resourceId = *cell.resourceId;
                        auto resolving = resolveInto(resourceId);
                        co_await std::move(resolving);
                    }
                }
            }
        }
    }

    if (includePageInk) {
        const std::optional<QString> blobId = export_json::text(meta, "page_ink_blob_id");
        if (blobId && !blobId->isEmpty()) {
            auto loading = resolver_->resolve(noteId, *blobId);
            std::optional<ResolvedResource> blob = co_await std::move(loading);
            if (blob && !blob->data().isEmpty()) {
                out.pageInkBytes = blob->data();
                if (const Json* anchors = export_json::present(meta, "page_ink_anchors"); anchors && anchors->is_array()) {
                    for (const Json& a : *anchors) {
                        if (a.is_object()) out.pageInkAnchors.append(a);
                    }
                }
            }
        }
    }

    if (resolveResources && out.metadata.coverImageId && !out.metadata.coverImageId->isEmpty()) {
        const QString coverId = *out.metadata.coverImageId;
        auto resolving = resolveInto(coverId);
        co_await std::move(resolving);
    }
    co_return out;
}
