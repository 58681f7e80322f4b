#include "export/models/resolved_resource.h"

#include "export/models/export_file_names.h"

#include <array>
#include <utility>

namespace tessik::detail_resolved_resource {

struct MimeExtension {
    const char* mime;
    const char* extension;
};

// The type's own extension first where it has several.
constexpr std::array<MimeExtension, 16> kTable = {{
    {"image/png", ".png"},
    {"image/jpeg", ".jpg"},
    {"image/jpeg", ".jpeg"},
    {"image/gif", ".gif"},
    {"image/webp", ".webp"},
    {"image/svg+xml", ".svg"},
    {"application/pdf", ".pdf"},
    {"video/mp4", ".mp4"},
    {"video/webm", ".webm"},
    {"audio/mpeg", ".mp3"},
    {"audio/wav", ".wav"},
    {"application/zip", ".zip"},
    {"text/plain", ".txt"},
    {"text/html", ".html"},
    {"text/html", ".htm"},
    {"application/json", ".json"},
}};

}  // namespace tessik::detail_resolved_resource

ResolvedResource::ResolvedResource(QString id, QByteArray data, QString mimeType, std::optional<int> width,
                                   std::optional<int> height, std::optional<QString> suggestedFileName)
    : id_(std::move(id)), data_(std::move(data)), mimeType_(std::move(mimeType)), width_(width), height_(height) {
    suggestedFileName_ = suggestedFileName ? std::move(*suggestedFileName) : suggestFileName(id_, mimeType_);
}

QString ResolvedResource::formattedSize() const {
    const qsizetype n = data_.size();
    if (n < 1024) return QString::number(n) + QStringLiteral(" B");
    if (n < 1048576) return QString::number(sizeKb(), 'f', 1) + QStringLiteral(" KB");
    return QString::number(sizeMb(), 'f', 2) + QStringLiteral(" MB");
}

QString ResolvedResource::toString() const {
    return QStringLiteral("ResolvedResource(id=%1, mime=%2, size=%3)").arg(id_, mimeType_, formattedSize());
}

QString ResolvedResource::mimeTypeToExtension(const QString& mimeType) {
    for (const auto& e : tessik::detail_resolved_resource::kTable) {
        if (mimeType == QLatin1String(e.mime)) return QString::fromLatin1(e.extension);
    }
    return {};
}

QString ResolvedResource::extensionToMimeType(const QString& extension) {
    const QString lower = extension.toLower();
    for (const auto& e : tessik::detail_resolved_resource::kTable) {
        if (lower == QLatin1String(e.extension)) return QString::fromLatin1(e.mime);
    }
    return QStringLiteral("application/octet-stream");
}

QString ResolvedResource::guessMimeType(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return QStringLiteral("application/octet-stream");
    return extensionToMimeType(name.mid(dot));
}

QString ResolvedResource::suggestFileName(const QString& id, const QString& mimeType) {
    // Ids come from note data: "att://..%2F.." names "../", so the id is
    // only a base for the name, never a path.
    QString name = export_file_names::safeName(id, QStringLiteral("resource"));
    if (!name.contains(u'.')) name += mimeTypeToExtension(mimeType);
    return name;
}
