#include "widgets/thumbnails/thumbnail_generator.h"

#include "core/app_settings/note_style_resolver.h"
#include "core/app_settings/settings_service.h"
#include "core/diagram/diagram_render_service.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/ink_stroke_store/ink_stroke_store.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtCore/QSet>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <utility>
#include <vector>

namespace tessik::detail_thumbnail_generator {

QString text(const Json& o, const char* key) {
    if (!o.is_object()) return {};
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::optional<QString> trimmedOrNone(const Json& meta, const char* key) {
    const QString t = text(meta, key).trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// "doc"."blocks" when both are objects.
const Json* docBlocks(const Json& primary) {
    if (!primary.is_object()) return nullptr;
    const auto doc = primary.find("doc");
    if (doc == primary.end() || !doc->is_object()) return nullptr;
    const auto blocks = doc->find("blocks");
    return blocks != doc->end() && blocks->is_object() ? &*blocks : nullptr;
}

}  // namespace tessik::detail_thumbnail_generator

namespace thumbnail_generator {

QColor parseColor(const QString& hex) {
    QString t = hex.trimmed();
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    if (t.size() == 6) t.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, 16);
    if (!ok || t.isEmpty()) return QColor::fromRgba(0xFFEFF3E8u);
    return QColor::fromRgba(QRgb(v & 0xFFFFFFFFu));
}

QStringList extractTags(const Json& primary, const TagName& tagName) {
    using namespace tessik::detail_thumbnail_generator;
    QStringList out;
    const auto tags = primary.find("tags");
    if (tags != primary.end() && tags->is_object()) {
        const auto assignments = tags->find("assignments");
        if (assignments != tags->end() && assignments->is_array()) {
            for (const Json& a : *assignments) {
                const QString id = text(a, "tag_id");
                if (id.isEmpty()) continue;
                QString name;
                try {
                    name = tagName ? tagName(id) : QString();
                } catch (...) {
                    name.clear();
                }
                if (name.isEmpty()) name = id;
                if (!out.contains(name)) out << name;
            }
        }
    }
    if (!out.isEmpty()) return out;
    const auto meta = primary.find("meta");
    if (meta != primary.end() && meta->is_object()) {
        const auto legacy = meta->find("tags");
        if (legacy != meta->end() && legacy->is_array()) {
            for (const Json& t : *legacy) {
                if (!t.is_string()) continue;
                const QString name = QString::fromStdString(t.get<std::string>());
                if (!name.isEmpty() && !out.contains(name)) out << name;
            }
        }
    }
    return out;
}

QStringList collectImageIds(const QStringList& rootIds, const Json& blocks) {
    using namespace tessik::detail_thumbnail_generator;
    QStringList out;
    int seen = 0;
    for (const QString& id : rootIds) {
        const auto it = blocks.find(id.toStdString());
        if (it == blocks.end() || !it->is_object()) continue;
        if (++seen > 30) break;
        if (text(*it, "type") != u"asset") continue;
        const auto content = it->find("content");
        const QString rid = content != it->end() ? text(*content, "resource_id") : QString();
        if (!rid.isEmpty()) out << rid;
    }
    return out;
}

std::optional<ThumbnailPage> pageFor(const Json& primary, const Style& style, const TagName& tagName) {
    using namespace tessik::detail_thumbnail_generator;
    if (!primary.is_object()) return std::nullopt;
    const auto doc = primary.find("doc");
    if (doc == primary.end() || !doc->is_object()) return std::nullopt;
    const auto root = doc->find("root");
    const auto blocks = doc->find("blocks");
    if (root == doc->end() || !root->is_array() || blocks == doc->end() || !blocks->is_object()) return std::nullopt;
    ThumbnailPage page;
    for (const Json& id : *root) {
        if (id.is_string()) page.rootIds << QString::fromStdString(id.get<std::string>());
    }
    page.blocks = *blocks;
    const auto metaIt = primary.find("meta");
    const Json meta = metaIt != primary.end() && metaIt->is_object() ? *metaIt : Json::object();
    if (meta.contains("title") && !meta["title"].is_string() && !meta["title"].is_null()) return std::nullopt;
    page.title = text(meta, "title");
    page.subtitle = trimmedOrNone(meta, "subtitle");
    page.authorLine = trimmedOrNone(meta, "author_line");
    page.abstractText = trimmedOrNone(meta, "abstract_text");
    page.headerPresetId = trimmedOrNone(meta, "header_preset_id");
    page.tags = extractTags(primary, tagName);

    // The note's own style over the one given.
    const Json over = meta.contains("style_override") && meta["style_override"].is_object() ? meta["style_override"]
                                                                                              : Json::object();
    auto pick = [&over](const char* key, const QString& fallback) {
        const QString v = text(over, key);
        return v.isEmpty() ? fallback : v;
    };
    page.paperColor = parseColor(pick("paper_color", style.paperColor));
    page.fontColor = parseColor(pick("font_color", style.fontColor));
    const QString family = text(over, "font_family");
    if (!family.isEmpty()) {
        page.fontFamily = family;
    } else if (style.fontFamily && !style.fontFamily->isEmpty() && *style.fontFamily != QStringLiteral("系统默认")) {
        page.fontFamily = style.fontFamily;
    }
    page.paperStyle = pick("paper_style", style.paperStyle);
    page.lined = over.contains("lined") && over["lined"].is_boolean() ? over["lined"].get<bool>() : style.lined;
    page.lineColor = pick("line_color", style.lineColor);
    page.lineStyle = pick("line_style", style.lineStyle);
    page.lineHeight = over.contains("line_height") && over["line_height"].is_number() ? over["line_height"].get<double>()
                                                                                      : style.lineHeight;
    return page;
}

QByteArray capture(const ThumbnailPage& page) {
    QImage image(int(page.width * 2), int(page.height * 2), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        ThumbnailDocumentRenderer(page).paint(painter);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return png;
}

QCoro::Task<QHash<QString, InkLoadResult>> loadInkResults(Json primary, InkLoader load) {
    using namespace tessik::detail_thumbnail_generator;
    QHash<QString, InkLoadResult> out;
    const Json* blocks = docBlocks(primary);
    if (!blocks || !load) co_return out;
    std::vector<std::pair<QString, QCoro::Task<InkLoadResult>>> started;
    for (auto it = blocks->begin(); it != blocks->end(); ++it) {
        if (!it->is_object() || text(*it, "type") != u"ink_canvas") continue;
        const auto attrs = it->find("attrs");
        const QString blobId = attrs != it->end() ? text(*attrs, "stroke_blob_id") : QString();
        if (blobId.isEmpty()) continue;
        const QString blockId = QString::fromStdString(it.key());
        try {
            started.emplace_back(blockId, load(blobId));
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Thumb] ink_canvas load failed blockId=" + blockId + " " + QString::fromUtf8(e.what());
        }
    }
    // All are under way; each is awaited in turn.
    for (auto& [blockId, loading] : started) {
        try {
            InkLoadResult result = co_await std::move(loading);
            out.insert(blockId, std::move(result));
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Thumb] ink_canvas load failed blockId=" + blockId + " " + QString::fromUtf8(e.what());
        }
    }
    co_return out;
}

QHash<QString, QImage> loadDiagramImages(const Json& primary, const DiagramPeek& peek) {
    using namespace tessik::detail_thumbnail_generator;
    QHash<QString, QImage> out;
    const Json* blocks = docBlocks(primary);
    if (!blocks || !peek) return out;
    for (auto it = blocks->begin(); it != blocks->end(); ++it) {
        if (!it->is_object() || text(*it, "type") != u"diagram") continue;
        const auto content = it->find("content");
        if (content == it->end() || !content->is_object()) continue;
        const auto source = content->find("text");
        if (source == content->end() || !source->is_string()) continue;
        const QString code = QString::fromStdString(source->get<std::string>());
        if (code.trimmed().isEmpty()) continue;
        const auto language = content->find("language");
        const QString lang = language != content->end() && language->is_string()
                                 ? QString::fromStdString(language->get<std::string>())
                                 : QStringLiteral("mermaid");
        const auto options = content->find("options");
        const Json opts = options != content->end() && options->is_object() ? *options : Json();
        const QString blockId = QString::fromStdString(it.key());
        try {
            const std::optional<QByteArray> png = peek(code, lang, opts);
            if (!png || png->isEmpty()) continue;
            const QImage image = decode(*png);
            if (image.isNull()) throw std::runtime_error("not a picture");
            out.insert(blockId, image);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Thumb] diagram decode failed blockId=" + blockId + " " + QString::fromUtf8(e.what());
        }
    }
    return out;
}

QCoro::Task<std::optional<QByteArray>> render(Json primary, Style style, ImageLoader loadImage,
                                              QHash<QString, InkLoadResult> inkResults,
                                              QHash<QString, QImage> diagramImages) {
    using namespace tessik::detail_thumbnail_generator;
    try {
        const TagName tagName = [](const QString& id) {
            const TagNodePtr node = TagServiceV2::instance().graph().getNode(id);
            return node ? node->name : QString();
        };
        std::optional<ThumbnailPage> page = pageFor(primary, style, tagName);
        if (!page) co_return std::nullopt;
        const QStringList ids = collectImageIds(page->rootIds, page->blocks);
        const QString coverId = primary.contains("meta") ? text(primary["meta"], "cover_image_id") : QString();
        if (loadImage) {
            QHash<QString, QByteArray> loaded;
            for (const QString& id : ids) {
                if (loaded.contains(id)) continue;
                try {
                    std::optional<QByteArray> bytes = co_await loadImage(id);
                    if (bytes) loaded.insert(id, *bytes);
                } catch (...) {
                }
            }
            for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
                const QImage image = decode(it.value());
                if (!image.isNull()) page->images.insert(it.key(), image);
            }
            if (!coverId.isEmpty()) {
                try {
                    std::optional<QByteArray> bytes = co_await loadImage(coverId);
                    if (bytes) page->coverImage = decode(*bytes);
                } catch (const std::exception& e) {
                    qDebug().noquote() << "[Thumb] cover load THREW rid=" + coverId + " " + QString::fromUtf8(e.what());
                }
            }
        }
        page->inkResults = std::move(inkResults);
        page->diagramImages = std::move(diagramImages);
        QByteArray png = capture(*page);
        if (png.isEmpty()) co_return std::nullopt;
        co_return png;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Thumb] generate failed: " + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> renderNote(std::shared_ptr<NoteEntry> note) {
    if (!note || !FileService::instance().hasRepo()) co_return std::nullopt;
    const QString id = note->id();
    std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
    std::optional<Json> primary = co_await repo->readPrimaryJson(id);
    if (!primary) co_return std::nullopt;
    Style style;
    try {
        const AppSettings settings = co_await SettingsService::instance().loadApp();
        const ResolvedEditorStyle resolved = resolveNoteStyleFor(settings, note->meta().kind, note->meta().styleOverride);
        style.fontFamily = resolved.fontFamily;
        style.fontColor = resolved.fontColorHex;
        style.paperColor = resolved.paperColorHex;
        style.paperStyle = resolved.paperStyle;
        style.lined = resolved.lined;
        style.lineColor = resolved.lineColorHex;
        style.lineStyle = resolved.lineStyle;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Thumb] settings load failed, using defaults: " + QString::fromUtf8(e.what());
        style = Style();
    }
    ImageLoader load = [id](QString resourceId) -> QCoro::Task<std::optional<QByteArray>> {
        std::optional<file_service::ResolvedResource> r = co_await FileService::instance().resolveResource(id, resourceId);
        if (!r) co_return std::nullopt;
        co_return r->bytes;
    };
    // Drawings through the ink store (its unsaved state first); diagrams
    // only from the diagram cache, after the drawings.
    InkLoader ink = [id](QString blobId) { return InkStrokeStore::instance().load(id, std::move(blobId)); };
    QHash<QString, InkLoadResult> inkResults = co_await loadInkResults(*primary, std::move(ink));
    const QHash<QString, QImage> diagrams = loadDiagramImages(
        *primary, [](const QString& source, const QString& language, const Json& options) -> std::optional<QByteArray> {
            const std::optional<DiagramRenderResult> cached =
                DiagramRenderService::instance().peekCacheAny(source, language, options);
            if (!cached || !cached->pngBytes) return std::nullopt;
            return cached->pngBytes;
        });
    std::optional<QByteArray> png =
        co_await render(std::move(*primary), std::move(style), std::move(load), std::move(inkResults), diagrams);
    co_return png;
}

}  // namespace thumbnail_generator
