#include "widgets/canvas/canvas_pre_renderer.h"

#include "utils/json.h"
#include "widgets/canvas/canvas_export.h"
#include "widgets/canvas/infinite_canvas_painter.h"

#include <QtCore/QDebug>
#include <QtGui/QImage>

namespace canvas_pre_renderer {

namespace {
constexpr QSizeF kViewSize(1600, 1000);
constexpr double kPixelRatio = 3;
}  // namespace

Appearance appearanceFor(const ExportOptions& options) {
    Appearance a;
    if (options.colorMode != ExportColorMode::asEditor) return a;
    a.paperColorHex = options.paperColorHex.value_or(QStringLiteral("#FFFFFF"));
    a.fontFamily = options.editorFontFamily;
    a.fontSize = options.editorFontSize.value_or(13);
    return a;
}

std::optional<CanvasData> safeParseCanvas(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    try {
        return CanvasData::fromJson(value);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Export] a board that does not read is left out:" << e.what();
        return std::nullopt;
    }
}

std::optional<QByteArray> renderCanvasOffscreen(CanvasData& data, const Appearance& appearance,
                                                const QHash<QString, QByteArray>& pictures) {
    if (data.nodes.isEmpty()) return std::nullopt;
    const auto loader = [&pictures](const QString& id, std::function<void(std::optional<QByteArray>)> answer) {
        auto it = pictures.constFind(id);
        answer(it == pictures.constEnd() ? std::nullopt : std::optional<QByteArray>(*it));
    };
    InfiniteCanvasImageOptions look;
    look.paperColorHex = appearance.paperColorHex;
    look.fontFamily = appearance.fontFamily;
    look.fontSize = appearance.fontSize;
    look.loadResource = loader;
    // The whole board in view, 40 of padding, as a board saved as a picture.
    return canvas_export::png(data, kViewSize, kPixelRatio, look);
}

QCoro::Task<void> preRenderAll(QList<ExportDocument>& documents, const ExportContext& context) {
    const Appearance appearance = appearanceFor(context.options);
    for (ExportDocument& doc : documents) {
        for (ExportBlock& block : doc.blocks) {
            if (block.type != ExportBlockType::canvas) continue;
            auto stored = block.attrs.find("canvasData");
            if (stored == block.attrs.end() || !stored->is_object()) continue;
            std::optional<CanvasData> data = safeParseCanvas(Json(*stored));
            if (!data || data->nodes.isEmpty()) continue;
            context.cancelToken->throwIfCancelled();
            // The cards' pictures first, so that one drawing shows them all.
            QHash<QString, QByteArray> pictures;
            if (context.resolveResource) {
                QStringList ids;
                for (const CanvasNode& node : data->nodes)
                    for (const std::optional<QString>& id : {node.resourceId, node.embedThumbnailResourceId})
                        if (id && !id->isEmpty() && !ids.contains(*id)) ids.append(*id);
                for (const QString& id : ids) {
                    std::optional<QByteArray> bytes;
                    try {
                        auto loading = context.resolveResource(doc.noteId, id);
                        bytes = co_await std::move(loading);
                    } catch (const std::exception&) {
                    }
                    if (bytes && !bytes->isEmpty()) pictures.insert(id, *bytes);
                }
            }
            std::optional<QByteArray> png;
            try {
                png = renderCanvasOffscreen(*data, appearance, pictures);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[Export] a board that did not draw is left out:" << e.what();
            }
            if (!png) continue;
            const QString id = QStringLiteral("canvas_") + doc.noteId + u'_' + block.id;
            doc.resources.insert(id, ResolvedResource(id, *png, QStringLiteral("image/png"), 1600, 1000, id + QStringLiteral(".png")));
            block.attrs["resourceId"] = json::toStd(id);
            block.attrs["mime"] = "image/png";
            block.attrs["align"] = "center";
        }
    }
}

}  // namespace canvas_pre_renderer
