#pragma once
// The rendered, read-only form of the source text shown in place of the
// source field: its blocks, the pictures of the note's attachments as they
// arrive, what a tap on a link does and the picture viewer. The view lays
// the blocks out; formulas come from the "mdtex" image provider.
#include "markdown/md_preview.h"
#include "utils/coro.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariant>
#include <QtGui/QImage>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace tessik::detail_markdown_preview {
// Formula pictures asked for by a view and not yet freed.
int liveTexImageResponses();
}


struct MarkdownPreviewHost {
    // The bytes of one of the note's attachments, or none.
    std::function<QCoro::Task<std::optional<QByteArray>>(QString resourceId)> resolveImage;
    // Wiki targets, attachments, relative paths: the pane opens them.
    std::function<void(const QString& target)> openLink;
    std::function<void(const QString& message)> showSnack;
    // Asks before a local file opens; absent or false: not opened.
    std::function<QCoro::Task<bool>(QString path)> confirmOpenFile;
};

class MarkdownPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editor pane")
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY blocksChanged)
    Q_PROPERTY(int imageRevision READ imageRevision NOTIFY imagesChanged)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit MarkdownPreview(MarkdownPreviewHost host, QObject* parent = nullptr);
    ~MarkdownPreview() override;

    // Renders the text again; the find query's matches are marked.
    void rebuild(const QString& source, const QString& findQuery, const mdpreview::Look& look);
    QVariantList blocks() const { return blocks_; }
    const std::vector<mdpreview::Block>& rendered() const { return rendered_; }
    int imageRevision() const { return imageRevision_; }
    QVariantMap texts() const;

    // A loaded picture, or a null image while it loads or when it failed.
    Q_INVOKABLE QImage image(const QString& resourceId) const { return images_.value(resourceId); }
    // A link of a rich run or a wiki link was tapped.
    Q_INVOKABLE void linkActivated(const QString& href);
    // The picture viewer for a shown picture (nothing while it loads).
    Q_INVOKABLE void openViewer(const QString& resourceId, QQuickItem* context);
    // Installs the formula pictures' provider on the view's engine once.
    Q_INVOKABLE void attachView(QQuickItem* view);
    QQuickItem* view() const { return view_; }

    // What a link is: the pane's, a web page, a local file, or nothing.
    enum class LinkKind { none, pane, web, localFile };
    static LinkKind classifyLink(const QString& href);
    // "file:" URIs stay, other local paths become one.
    static QString localFileUri(const QString& href);
    QCoro::Task<bool> handleLinkClick(QString href);

    static void installTexProvider(QQmlEngine* engine);

Q_SIGNALS:
    void blocksChanged();
    void imagesChanged();

private:
    QCoro::Task<> loadImage(QString resourceId, quint64 generation);

    MarkdownPreviewHost host_;
    std::vector<mdpreview::Block> rendered_;
    QVariantList blocks_;
    mdpreview::TexNumbering numbering_;
    QHash<QString, QImage> images_;
    QSet<QString> loading_;
    quint64 generation_ = 0;
    int imageRevision_ = 0;
    QPointer<QQuickItem> view_;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A picture fitted into its box without cropping, corners rounded.
class PreviewImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(double naturalWidth READ naturalWidth NOTIFY imageChanged)
    Q_PROPERTY(double naturalHeight READ naturalHeight NOTIFY imageChanged)
public:
    explicit PreviewImageItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    double naturalWidth() const { return image_.isNull() ? 0 : image_.width() / image_.devicePixelRatio(); }
    double naturalHeight() const { return image_.isNull() ? 0 : image_.height() / image_.devicePixelRatio(); }

Q_SIGNALS:
    void imageChanged();

private:
    QImage image_;
};
