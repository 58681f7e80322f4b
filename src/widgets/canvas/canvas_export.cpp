#include "widgets/canvas/canvas_export.h"

#include "models/canvas/json_canvas_adapter.h"
#include "utils/errors.h"
#include "utils/json.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <QtCore/QBuffer>
#include <QtCore/QHash>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>

namespace tessik::detail_canvas_export {

constexpr double kFitPadding = 40;
constexpr double kFitMaxZoom = 5;

// The viewport that fits every node into the view, as the view's own fit does.
std::optional<CanvasViewport> fittedViewport(const CanvasData& data, QSizeF view) {
    if (data.nodes.isEmpty()) return std::nullopt;
    QRectF box;
    for (const CanvasNode& n : data.nodes) box = box.isNull() ? QRectF(n.x, n.y, n.width, n.height) : box.united(QRectF(n.x, n.y, n.width, n.height));
    if (!(box.width() > 0) || !(box.height() > 0)) return data.viewport;
    const double z = std::clamp(std::min((view.width() - 2 * kFitPadding) / box.width(), (view.height() - 2 * kFitPadding) / box.height()),
                                InfiniteCanvasWidgetState::kMinZoom, kFitMaxZoom);
    return data.viewport.copyWith(view.width() / 2 - box.center().x() * z, view.height() / 2 - box.center().y() * z, z,
                                  data.viewport.embedHeight);
}

std::optional<QByteArray> encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format, quality) || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

QString freshId(const QString& prefix, qint64& counter, const QSet<QString>& taken) {
    QString id;
    do id = prefix + QString::number(counter++);
    while (taken.contains(id));
    return id;
}

}  // namespace tessik::detail_canvas_export

namespace canvas_export {

std::optional<QByteArray> png(CanvasData& data, QSizeF viewSize, double pixelRatio, const InfiniteCanvasImageOptions& look) {
    namespace d = tessik::detail_canvas_export;
    const std::optional<CanvasViewport> fit = d::fittedViewport(data, viewSize);
    if (!fit || viewSize.isEmpty() || !(pixelRatio > 0)) return std::nullopt;
    InfiniteCanvasImageOptions options = look;
    options.viewport = fit;
    return d::encode(renderInfiniteCanvasImage(data, viewSize, pixelRatio, options), "PNG", -1);
}

std::optional<QByteArray> jpeg(CanvasData& data, QSizeF viewSize, const InfiniteCanvasImageOptions& look) {
    const std::optional<QByteArray> picture = png(data, viewSize, 2, look);
    if (!picture) return std::nullopt;
    const QImage decoded = QImage::fromData(*picture, "PNG");
    if (decoded.isNull()) return std::nullopt;
    QImage white(decoded.size(), QImage::Format_RGB888);
    white.fill(Qt::white);
    {
        QPainter p(&white);
        p.drawImage(QPoint(0, 0), decoded);
    }
    return tessik::detail_canvas_export::encode(white, "JPEG", 92);
}

std::pair<QString, PictureKind> picturePath(const QString& chosen) {
    const QString lower = chosen.toLower();
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))) return {chosen, PictureKind::jpeg};
    if (lower.endsWith(QLatin1String(".png"))) return {chosen, PictureKind::png};
    return {chosen + QStringLiteral(".png"), PictureKind::png};
}

QByteArray jsonCanvasText(const CanvasData& data) { return json::dumpPretty(JsonCanvasAdapter::toJsonCanvas(data), 2); }

Imported importJsonCanvas(const QString& path, CanvasData& data, qint64 nowUs) {
    namespace d = tessik::detail_canvas_export;
    const CanvasData file = JsonCanvasAdapter::readFile(path, nowUs);
    const int room = std::max(0, InfiniteCanvasWidgetState::kNodeLimit - int(data.nodes.size()));
    QSet<QString> nodeIds, edgeIds;
    for (const CanvasNode& n : data.nodes) nodeIds.insert(n.id);
    for (const CanvasEdge& e : data.edges) edgeIds.insert(e.id);
    for (const CanvasNode& n : file.nodes) nodeIds.insert(n.id);
    for (const CanvasEdge& e : file.edges) edgeIds.insert(e.id);
    // A second import of one file, or a file whose ids the board uses,
    // would otherwise bind its edges to the board's older nodes.
    QSet<QString> onBoard;
    for (const CanvasNode& n : data.nodes) onBoard.insert(n.id);
    QSet<QString> edgesOnBoard;
    for (const CanvasEdge& e : data.edges) edgesOnBoard.insert(e.id);
    qint64 counter = nowUs;
    QHash<QString, QString> renamed;
    Imported out;
    QList<CanvasNode> nodes;
    for (const CanvasNode& n : file.nodes) {
        if (nodes.size() >= room) break;
        CanvasNode taken = n;
        if (onBoard.contains(n.id)) {
            taken.id = d::freshId(QStringLiteral("n_"), counter, nodeIds);
            nodeIds.insert(taken.id);
            renamed.insert(n.id, taken.id);
        }
        onBoard.insert(taken.id);
        out.nodeIds << taken.id;
        nodes << taken;
    }
    QSet<QString> takenFileIds;
    for (const CanvasNode& n : file.nodes.mid(0, nodes.size())) takenFileIds.insert(n.id);
    QList<CanvasEdge> edges;
    for (const CanvasEdge& e : file.edges) {
        if (!takenFileIds.contains(e.fromNode) || !takenFileIds.contains(e.toNode)) continue;
        CanvasEdge taken = e;
        taken.fromNode = renamed.value(e.fromNode, e.fromNode);
        taken.toNode = renamed.value(e.toNode, e.toNode);
        if (edgesOnBoard.contains(e.id)) {
            taken.id = d::freshId(QStringLiteral("e_"), counter, edgeIds);
            edgeIds.insert(taken.id);
        }
        edgesOnBoard.insert(taken.id);
        edges << taken;
    }
    data.nodes << nodes;
    data.edges << edges;
    out.edges = int(edges.size());
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        const QString reason = out.errorString();
        throw AppError(QStringLiteral("The file could not be written (%1).").arg(reason),
                       QStringLiteral("文件无法写入（%1）。").arg(reason), QStringLiteral("canvas_export_write"));
    }
}

}  // namespace canvas_export
