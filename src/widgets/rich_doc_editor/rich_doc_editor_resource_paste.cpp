// The paste handlers for pictures and files: picture data, file lists, the
// canvas block's clipboard text, resource lines copied from this editor, web
// addresses of pictures and text mixed with resource lines. Bytes reach the
// note only through the owner's import callbacks.
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"

#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "core/http/url_download.h"
#include "core/paste/internal_rich_clipboard.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "models/resource_urls.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/uri_component.h"
#include "widgets/editor_pane/snack_bar_host.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

namespace detail_rich_doc_editor_resource_paste {

using namespace docedit;

bool endsWithAny(const QString& lowerName, const QStringList& endings) {
    for (const QString& e : endings)
        if (lowerName.endsWith(e)) return true;
    return false;
}

const QStringList& urlPictureEndings() {
    static const QStringList e = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".heic"};
    return e;
}
const QStringList& resourceTextPictureEndings() {
    static const QStringList e = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".tiff", ".tif"};
    return e;
}
const QStringList& mixedPictureEndings() {
    static const QStringList e = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".tiff", ".tif", ".heic"};
    return e;
}

bool isVaultAddress(const QString& s) { return s.startsWith(u"att://") || s.startsWith(u"attachment://"); }

// "url@@name": the address and the decoded name (none when empty).
std::pair<QString, std::optional<QString>> splitResourceLine(const QString& line) {
    const int at = line.indexOf(QStringLiteral("@@"));
    if (at < 1) return {line.trimmed(), std::nullopt};
    const QString nameText = line.mid(at + 2).trimmed();
    std::optional<QString> name;
    if (!nameText.isEmpty()) name = decodeUriComponent(nameText).value_or(nameText);
    return {line.left(at).trimmed(), name};
}

QString nameFromUrl(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid()) return {};
    const QStringList segments = parsed.path().split(u'/', Qt::SkipEmptyParts);
    if (!segments.isEmpty()) return segments.last();
    return parsed.host();
}

}  // namespace detail_rich_doc_editor_resource_paste

void EditorClipboard::insertPastedAsset(const QString& name, const QString& url, bool asImage) {
    if (!asImage) {
        host_.insertAssetBlockNodeAtCaret(name, links::guessMimeFromName(name), url, std::nullopt);
        return;
    }
    const auto table = host_.activeTableId();
    const auto sel = currentSelection();
    if (table && sel && sel->extent.nodeId == *table) host_.setActiveTableCellImage(url);
    else host_.insertImageNodeAtCaret(url);
}

QCoro::Task<std::optional<QString>> EditorClipboard::importCachedResourceBytes(QByteArray bytes,
                                                                                 QString displayName) {
    const auto import = context_.params().saveImageFromUrl;
    if (!import) co_return std::nullopt;
    // A private file under a safe name: the display name comes from clipboard text.
    const QString name = QStringLiteral("qv_paste_%1_%2")
                             .arg(QDateTime::currentMSecsSinceEpoch() * 1000)
                             .arg(SecureTempManager::sanitizeFileName(displayName));
    QString path;
    std::optional<QString> out;
    try {
        auto writing = SecureTempManager::instance().writeTrackedFile(name, bytes);
        path = co_await std::move(writing);
        auto importing = import(path);
        const std::optional<QString> got = co_await std::move(importing);
        if (got && !got->trimmed().isEmpty()) out = got->trimmed();
    } catch (...) {
        out.reset();
    }
    if (!path.isEmpty()) {
        QFile::remove(path);
        QDir().rmdir(QFileInfo(path).absolutePath());
    }
    co_return out;
}

QCoro::Task<bool> EditorClipboard::handleImagePaste() {
    Clipboard& clipboard = Clipboard::instance();
    const QStringList offered = clipboard.formats();
    QString format;
    for (const char* f : {"image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp"}) {
        if (offered.contains(QLatin1String(f))) {
            format = QLatin1String(f);
            break;
        }
    }
    if (format.isEmpty()) co_return false;
    const QString text = clipboard.text();
    // A spreadsheet range comes with a picture of its cells: the table wins.
    if (text.contains(u'\t') && text.contains(u'\n')) co_return false;
    QPointer<EditorClipboard> self(this);
    try {
        const QByteArray bytes = clipboard.data(format);
        if (bytes.isEmpty()) co_return false;
        const auto save = context_.params().savePastedImage;
        std::optional<QString> markdown;
        if (save) {
            auto saving = save(bytes);
            markdown = co_await std::move(saving);
        }
        if (!self || !context_.mounted()) co_return true;
        static const QRegularExpression image(QStringLiteral("!\\[(.*?)\\]\\((.+?)\\)"));
        const auto m = markdown ? image.match(*markdown) : QRegularExpressionMatch();
        if (!m.hasMatch()) {
            host_.showToast(bilingual(QStringLiteral("Could not save the pasted image"),
                                      QStringLiteral("无法保存粘贴的图片")),
                            QStringLiteral("error"));
            co_return true;
        }
        insertPastedAsset(QString(), m.captured(2), true);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> EditorClipboard::handleFileUriPaste() {
    Clipboard& clipboard = Clipboard::instance();
    QList<QUrl> urls;
    try {
        urls = clipboard.uriList();
    } catch (...) {
    }
    if (urls.isEmpty()) {
        const QString text = clipboard.text();
        if (text.trimmed().isEmpty()) co_return false;
        static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
        static const QRegularExpression drive(QStringLiteral("^[a-zA-Z]:[\\\\/]"));
        for (QString line : text.split(breaks)) {
            line = line.trimmed();
            if (line.isEmpty()) continue;
            if (line.size() >= 2 && ((line.startsWith(u'"') && line.endsWith(u'"')) ||
                                     (line.startsWith(u'\'') && line.endsWith(u'\'')))) {
                line = line.mid(1, line.size() - 2).trimmed();
                if (line.isEmpty()) continue;
            }
            if (line.startsWith(u"file://")) {
                const QUrl u(line);
                if (u.isValid() && u.scheme() == u"file") urls << u;
            } else if (drive.match(line).hasMatch() || line.startsWith(QStringLiteral("\\\\")) || line.startsWith(u'/')) {
                urls << QUrl::fromLocalFile(line);
            }
        }
    }
    if (urls.isEmpty()) co_return false;
    QPointer<EditorClipboard> self(this);
    const auto import = context_.params().saveImageFromUrl;
    bool inserted = false;
    for (const QUrl& url : urls) {
        try {
            if (url.scheme() != u"file") continue;
            const QString path = url.toLocalFile();
            if (!QFileInfo(path).isFile() || !import) continue;
            const QString name = QFileInfo(path).fileName();
            auto importing = import(path);
            const std::optional<QString> got = co_await std::move(importing);
            if (!self) co_return inserted;
            if (!got || got->trimmed().isEmpty()) continue;
            const QString ext = name.contains(u'.') ? name.mid(name.lastIndexOf(u'.')).toLower() : QString();
            const QString resource = links::coerceToAttachmentUrl(*got).value_or(got->trimmed());
            insertPastedAsset(name, resource, detail_rich_doc_editor_resource_paste::urlPictureEndings().contains(ext));
            inserted = true;
        } catch (...) {
            // One file that fails leaves the others to go in.
        }
    }
    co_return inserted;
}

QCoro::Task<bool> EditorClipboard::handleCanvasBlockPaste() {
    const QString text = Clipboard::instance().text().trimmed();
    if (text.size() < 20 || !text.startsWith(u'{') || !text.contains(QStringLiteral("\"qv_block\"")) ||
        !text.contains(QStringLiteral("\"canvas\"")))
        co_return false;
    const auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) co_return false;
    const Json& obj = *parsed;
    if (!obj.contains("v") || obj["v"] != 1 || !obj.contains("qv_block") || obj["qv_block"] != "canvas" ||
        !obj.contains("data") || !obj["data"].is_object())
        co_return false;
    auto canvas = std::make_shared<docedit::ParagraphNode>(
        docedit::newNodeId(), docedit::AttributedText(QString(QChar(0x200B))),
        docedit::Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("canvas")},
                          {QStringLiteral("canvasData"), doc_codec::jsonVariant(obj["data"])}});
    auto trailing =
        std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText(QString(QChar(0x200B))));
    insertParsedNodesAtCaret({canvas, trailing});
    co_return true;
}

QCoro::Task<bool> EditorClipboard::handleInternalResourceTextPaste() {
    using namespace detail_rich_doc_editor_resource_paste;
    const QString text = Clipboard::instance().text().trimmed();
    if (text.isEmpty() || text.contains(u'\n') || text.contains(u'\r')) co_return false;
    auto [url, nameText] = splitResourceLine(text);
    if (!isVaultAddress(url)) co_return false;
    QString name = nameFromUrl(url);
    if (name.isEmpty()) name = QStringLiteral("attachment");
    if (nameText && !nameText->trimmed().isEmpty()) name = nameText->trimmed();
    const bool asImage = endsWithAny(name.toLower(), resourceTextPictureEndings());
    QPointer<EditorClipboard> self(this);
    if (const auto bytes = InternalRichClipboard::getResourceBytes(text); bytes && !bytes->value(url).isEmpty()) {
        auto importing = importCachedResourceBytes(bytes->value(url), name);
        const std::optional<QString> fresh = co_await std::move(importing);
        if (!self) co_return true;
        if (fresh) url = *fresh;
    }
    insertPastedAsset(name, url, asImage);
    co_return true;
}

QCoro::Task<bool> EditorClipboard::handleImageUrlPaste() {
    using namespace detail_rich_doc_editor_resource_paste;
    const QString text = Clipboard::instance().text().trimmed();
    if (text.isEmpty()) co_return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) co_return false;
    if (!endsWithAny(url.path().toLower(), urlPictureEndings())) co_return false;
    const auto sel = currentSelection();
    const std::optional<QString> anchorId = sel ? std::optional(sel->extent.nodeId) : std::nullopt;
    QPointer<EditorClipboard> self(this);
    SnackBarHost* host = snackBarHost_;
    std::optional<int> snack;
    if (host)
        snack = host->showSnackBar(bilingual(QStringLiteral("Downloading image…"), QStringLiteral("正在下载图片…")),
                                   std::chrono::seconds(30));
    auto failed = [&] {
        if (host && snack) host->closeSnackBar(*snack);
        if (host)
            host->showSnackBar(bilingual(QStringLiteral("Image download failed"), QStringLiteral("图片下载失败")),
                               std::chrono::seconds(2));
    };
    std::optional<QByteArray> bytes;
    try {
        auto fetch = urlDownloader ? urlDownloader(url) : downloadUrlBytes(url);
        bytes = co_await std::move(fetch);
    } catch (...) {
        if (self) failed();
        co_return false;
    }
    if (host && snack && self) host->closeSnackBar(*snack);
    if (!self || !context_.mounted()) co_return false;
    if (!bytes || bytes->isEmpty()) {
        host_.showToast(bilingual(QStringLiteral("Image download failed"), QStringLiteral("图片下载失败")),
                        QStringLiteral("error"));
        co_return false;
    }
    if (anchorId && (!context_.document() || !context_.document()->contains(*anchorId))) co_return false;
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    const QString fileName = segments.isEmpty() || segments.last().isEmpty()
                                 ? QStringLiteral("image_%1.png").arg(QDateTime::currentMSecsSinceEpoch())
                                 : SecureTempManager::sanitizeFileName(segments.last());
    const auto import = context_.params().saveImageFromUrl;
    QString path;
    std::optional<QString> resource;
    try {
        auto writing = SecureTempManager::instance().writeTrackedFile(fileName, *bytes);
        path = co_await std::move(writing);
        if (import) {
            auto importing = import(path);
            resource = co_await std::move(importing);
        }
    } catch (...) {
        if (!path.isEmpty()) {
            QFile::remove(path);
            QDir().rmdir(QFileInfo(path).absolutePath());
        }
        if (self) failed();
        co_return false;
    }
    if (!path.isEmpty()) {
        QFile::remove(path);
        QDir().rmdir(QFileInfo(path).absolutePath());
    }
    if (!self || !resource || resource->trimmed().isEmpty()) co_return false;
    insertPastedAsset(fileName, links::coerceToAttachmentUrl(*resource).value_or(resource->trimmed()), true);
    co_return true;
}

QCoro::Task<bool> EditorClipboard::handleMixedTextResourcePaste() {
    using namespace detail_rich_doc_editor_resource_paste;
    const QString text = Clipboard::instance().text();
    if (text.isEmpty() || (!text.contains(QStringLiteral("att://")) && !text.contains(QStringLiteral("attachment://"))))
        co_return false;
    const QStringList lines = text.split(u'\n');
    if (lines.size() < 2) co_return false;
    if (std::none_of(lines.cbegin(), lines.cend(), [](const QString& l) { return isVaultAddress(l.trimmed()); }))
        co_return false;
    const auto bytes = InternalRichClipboard::getResourceBytes(text);
    QPointer<EditorClipboard> self(this);
    QList<docedit::NodePtr> nodes;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (!isVaultAddress(line)) {
            nodes << std::make_shared<docedit::ParagraphNode>(
                host_.uniqueNodeId(), docedit::AttributedText(line),
                docedit::Metadata{{QStringLiteral("blockType"), QVariant::fromValue(docedit::named(QStringLiteral("paragraph")))}});
            continue;
        }
        auto [url, nameText] = splitResourceLine(line);
        QString name = nameFromUrl(url);
        if (nameText && !nameText->trimmed().isEmpty()) name = nameText->trimmed();
        if (bytes && !bytes->value(url).isEmpty()) {
            auto importing = importCachedResourceBytes(bytes->value(url), name);
            const std::optional<QString> fresh = co_await std::move(importing);
            if (!self) co_return true;
            if (fresh) url = *fresh;
        }
        if (endsWithAny(name.toLower(), mixedPictureEndings())) {
            const QString imageId = host_.uniqueNodeId();
            nodes << std::make_shared<docedit::ImageNode>(
                imageId, url, QString(),
                docedit::Metadata{{QStringLiteral("width"), 400.0},
                                  {QStringLiteral("align"), QStringLiteral("left")},
                                  {QStringLiteral("blockType"), QVariant::fromValue(docedit::named(QStringLiteral("image")))}});
            nodes << std::make_shared<docedit::ParagraphNode>(
                host_.uniqueNodeId(), docedit::AttributedText(),
                docedit::Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")},
                                  {QStringLiteral("_captionFor"), imageId}});
        } else {
            nodes << std::make_shared<docedit::ParagraphNode>(
                host_.uniqueNodeId(), docedit::AttributedText(name.isEmpty() ? QString(QChar(0x200B)) : name),
                docedit::Metadata{{QStringLiteral("blockType"), QVariant::fromValue(docedit::named(QStringLiteral("asset_block")))},
                                  {QStringLiteral("qvBlockType"), QStringLiteral("asset")},
                                  {QStringLiteral("resource_id"), url},
                                  {QStringLiteral("mime"), links::guessMimeFromName(name)}});
        }
    }
    if (nodes.isEmpty()) co_return false;
    insertParsedNodesAtCaret(nodes);
    co_return true;
}
