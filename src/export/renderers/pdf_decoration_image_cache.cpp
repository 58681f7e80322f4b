#include "export/renderers/pdf_decoration_image_cache.h"

#include "core/sticker/material_library_service.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>
#include <QtCore/QSet>

#include <exception>
#include <memory>

namespace tessik::detail_pdf_decoration_image_cache {

struct InstalledRasterizer {
    export_decorations::DecorationRasterizer rasterizer;
};
using RasterizerSlot = InstanceSlot<InstalledRasterizer, std::shared_ptr<InstalledRasterizer>>;

}  // namespace tessik::detail_pdf_decoration_image_cache

namespace d_cache = tessik::detail_pdf_decoration_image_cache;

namespace export_decorations {

void setDefaultDecorationRasterizer(DecorationRasterizer rasterizer) {
    d_cache::RasterizerSlot::exchange(
        rasterizer ? std::make_shared<d_cache::InstalledRasterizer>(d_cache::InstalledRasterizer{std::move(rasterizer)}) : nullptr);
}

DecorationRasterizer defaultDecorationRasterizer() {
    const auto installed = d_cache::RasterizerSlot::current();
    return installed ? installed->rasterizer : DecorationRasterizer{};
}

}  // namespace export_decorations

PdfDecorationImageCache::PdfDecorationImageCache(export_decorations::DecorationRasterizer rasterizer, MaterialLibraryService* library)
    : rasterizer_(rasterizer ? std::move(rasterizer) : export_decorations::defaultDecorationRasterizer()), library_(library) {}

const export_decorations::DecorationImageEntry* PdfDecorationImageCache::find(const QString& id) const {
    const auto it = entries_.constFind(id);
    return it == entries_.constEnd() ? nullptr : &*it;
}

QCoro::Task<void> PdfDecorationImageCache::prewarmUserStickerBytes(QList<Decoration> decorations) {
    QSet<QString> seen;
    for (const Decoration& d : decorations) {
        if (!d.resourceId.startsWith(QLatin1String("user-")) || seen.contains(d.resourceId)) continue;
        seen.insert(d.resourceId);
        try {
            MaterialLibraryService& library = library_ ? *library_ : MaterialLibraryService::instance();
            co_await library.readBytes(d.resourceId);
        } catch (...) {
            // The sticker then draws as the library's missing picture.
        }
    }
}

QCoro::Task<void> PdfDecorationImageCache::preRender(QList<Decoration> decorations, QString paperHex, double fontScale) {
    co_await prewarmUserStickerBytes(decorations);
    for (const Decoration& d : decorations) {
        if (entries_.contains(d.id)) continue;
        try {
            if (std::optional<export_decorations::DecorationImageEntry> entry = renderOne(d, paperHex, fontScale)) {
                entries_.insert(d.id, std::move(*entry));
                ids_.append(d.id);
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "[PdfDecorationImageCache] render error for " + d.id + ": " + QString::fromUtf8(e.what());
        } catch (...) {
            qWarning().noquote() << "[PdfDecorationImageCache] render error for " + d.id + ": unknown";
        }
    }
}

std::optional<export_decorations::DecorationImageEntry> PdfDecorationImageCache::renderOne(const Decoration& decoration,
                                                                                          const QString& paperHex,
                                                                                          double fontScale) const {
    if (!rasterizer_) return std::nullopt;
    return rasterizer_(decoration, paperHex, fontScale);
}
