#pragma once
// A note's thumbnail: its primary document read into a 300 × 400 page
// (pictures of the first 30 blocks and the cover loaded, the note's own
// style over the one given), painted off screen into an image at pixel
// ratio 2 and encoded as a 600 × 800 PNG. No window is needed.
#include "utils/json.h"
#include "widgets/thumbnails/thumbnail_document_renderer.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

namespace thumbnail_generator {

using ImageLoader = std::function<QCoro::Task<std::optional<QByteArray>>(QString resourceId)>;
// A tag's name by its id; empty when there is no such tag.
using TagName = std::function<QString(const QString& tagId)>;

// The page style before the note's own override.
struct Style {
    std::optional<QString> fontFamily;
    QString fontColor = QStringLiteral("#2A3420");
    QString paperColor = QStringLiteral("#EFF3E8");
    QString paperStyle = QStringLiteral("blank");
    bool lined = false;
    QString lineColor = QStringLiteral("#E6E6E6");
    QString lineStyle = QStringLiteral("solid");
    double lineHeight = 24;
};

// Trimmed, one "#" dropped, six digits opaque; hex read as AARRGGBB;
// anything else the paper default #EFF3E8.
QColor parseColor(const QString& hex);
// Tag texts: the assignments' tag names (the id when unnamed), each text
// once; without any, the legacy "meta"."tags".
QStringList extractTags(const Json& primary, const TagName& tagName);
// Resource ids of the image blocks among the first 30 blocks that exist.
QStringList collectImageIds(const QStringList& rootIds, const Json& blocks);
// The page without its pictures; none for a document without "doc" with a
// "root" list and a "blocks" object, or with a title that is not a text.
std::optional<ThumbnailPage> pageFor(const Json& primary, const Style& style, const TagName& tagName);
// The page painted at pixel ratio 2, as PNG bytes.
QByteArray capture(const ThumbnailPage& page);

// A drawing of the note by its blob id (the ink store's answer).
using InkLoader = std::function<QCoro::Task<InkLoadResult>(QString blobId)>;
// The diagram cache's PNG of exactly this source, language and options
// (null when none); nothing is rendered for a thumbnail.
using DiagramPeek = std::function<std::optional<QByteArray>(const QString& source, const QString& language,
                                                            const Json& options)>;

// The drawings of the document's ink blocks that name a blob, by block id;
// a load that throws leaves its block out.
QCoro::Task<QHash<QString, InkLoadResult>> loadInkResults(Json primary, InkLoader load);
// The cached pictures of the document's diagram blocks with a source, by
// block id; one that does not decode is left out.
QHash<QString, QImage> loadDiagramImages(const Json& primary, const DiagramPeek& peek);

// The whole render; none when the document cannot be drawn.
QCoro::Task<std::optional<QByteArray>> render(Json primary, Style style, ImageLoader loadImage,
                                              QHash<QString, InkLoadResult> inkResults = {},
                                              QHash<QString, QImage> diagramImages = {});

// The thumbnail service's renderer: the note read from the open vault, the
// style of the settings and the note's kind (defaults when they fail).
QCoro::Task<std::optional<QByteArray>> renderNote(std::shared_ptr<NoteEntry> note);

}  // namespace thumbnail_generator
