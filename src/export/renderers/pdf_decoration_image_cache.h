#pragma once
// Every decoration of a document drawn once as a picture before the writers
// place it: the vector and image PDF, Word, HTML and print preview take the
// pictures from here. Drawing needs the views, so the application installs
// the rasterizer; a user's own sticker is read from the material library
// first, since the views draw only what that library already holds.
#include "models/decoration.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

class MaterialLibraryService;

namespace export_decorations {

// One decoration drawn for export: unrotated, at twice the display size,
// with its opacity applied. Sizes in logical pixels.
struct DecorationImageEntry {
    QByteArray png;
    double displayWidth = 0;
    double displayHeight = 0;
    double rotation = 0;  // radians
    double opacity = 1;
    double baseWidth = 0;
    double baseHeight = 0;
};

// One decoration, the paper colour ("#RRGGBB") and the font scale in; none
// when the decoration draws nothing. May throw.
using DecorationRasterizer =
    std::function<std::optional<DecorationImageEntry>(const Decoration& decoration, const QString& paperHex, double fontScale)>;

// The application's rasterizer; until one is installed nothing can be drawn
// and every decoration is left out.
void setDefaultDecorationRasterizer(DecorationRasterizer rasterizer);
DecorationRasterizer defaultDecorationRasterizer();

}  // namespace export_decorations

// One per document; nothing is shared between exports.
class PdfDecorationImageCache {
public:
    // `rasterizer` none: the installed one; `library` none: this machine's.
    explicit PdfDecorationImageCache(export_decorations::DecorationRasterizer rasterizer = {},
                                     MaterialLibraryService* library = nullptr);

    // Draws each decoration not drawn yet, in list order; one that fails is
    // logged and has no entry.
    QCoro::Task<void> preRender(QList<Decoration> decorations, QString paperHex, double fontScale = 1);
    // Reads each distinct user sticker once so its bytes are in the
    // library's memory when the drawing asks; failures are ignored.
    QCoro::Task<void> prewarmUserStickerBytes(QList<Decoration> decorations);

    // In the order they were drawn.
    const QList<QString>& ids() const { return ids_; }
    const export_decorations::DecorationImageEntry* find(const QString& id) const;
    bool isEmpty() const { return ids_.isEmpty(); }

private:
    std::optional<export_decorations::DecorationImageEntry> renderOne(const Decoration& decoration, const QString& paperHex,
                                                                     double fontScale) const;

    export_decorations::DecorationRasterizer rasterizer_;
    MaterialLibraryService* library_;
    QHash<QString, export_decorations::DecorationImageEntry> entries_;
    QList<QString> ids_;
};
