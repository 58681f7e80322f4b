#pragma once
// One picture or attachment of an export, loaded: its bytes, type, pixel
// size when the header tells it, and the file name it is saved under.
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

class ResolvedResource {
public:
    ResolvedResource() = default;
    // Without a file name, one is made from the id and the type
    // (suggestFileName).
    ResolvedResource(QString id, QByteArray data, QString mimeType, std::optional<int> width,
                     std::optional<int> height, std::optional<QString> suggestedFileName = std::nullopt);

    const QString& id() const { return id_; }
    const QByteArray& data() const { return data_; }
    const QString& mimeType() const { return mimeType_; }
    std::optional<int> width() const { return width_; }
    std::optional<int> height() const { return height_; }
    const QString& suggestedFileName() const { return suggestedFileName_; }

    bool isImage() const { return mimeType_.startsWith(QLatin1String("image/")); }
    double sizeKb() const { return double(data_.size()) / 1024; }
    double sizeMb() const { return double(data_.size()) / 1048576; }
    // "1023 B", "1.5 KB", "1.00 MB".
    QString formattedSize() const;
    QString base64() const { return QString::fromLatin1(data_.toBase64()); }
    QString dataUri() const { return QStringLiteral("data:") + mimeType_ + QStringLiteral(";base64,") + base64(); }
    QString toString() const;

    // ".png" for "image/png"...; empty for an unlisted type.
    static QString mimeTypeToExtension(const QString& mimeType);
    // By the extension with its dot, case ignored; "application/octet-stream"
    // for an unlisted one.
    static QString extensionToMimeType(const QString& extension);
    // By everything from the name's last "."; a name without one is
    // "application/octet-stream".
    static QString guessMimeType(const QString& name);
    // A name to save the resource under that stays inside the folder it is
    // saved to: no folders, no unsafe or control characters, no leading dot,
    // never empty; an id without an extension gets the type's.
    static QString suggestFileName(const QString& id, const QString& mimeType);

    bool operator==(const ResolvedResource&) const = default;

private:
    QString id_;
    QByteArray data_;
    QString mimeType_;
    std::optional<int> width_;
    std::optional<int> height_;
    QString suggestedFileName_;
};
