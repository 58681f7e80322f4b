#include "widgets/editor_pane/markdown_preview.h"

#include "core/links/link_opening.h"
#include "core/math/formula_drawing.h"
#include "core/math/math_typesetter.h"
#include "utils/bilingual.h"
#include "widgets/blocks/image_lightbox_view.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QCoreApplication>

#include <QtCore/QFutureWatcher>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickImageProvider>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <atomic>

namespace tessik::detail_markdown_preview {

static std::atomic<int> liveResponses{0};

// One formula picture: typeset on the typesetter's workers, drawn here.
//
// Qt's picture reader frees a response only once it has emitted finished(),
// and only while the reader is there: one given up with its engine, whose
// formula was still being typeset, was never freed.
class TexImageResponse : public QQuickImageResponse {
public:
    explicit TexImageResponse(const QString& id) : ownListeners_(receivers(SIGNAL(finished()))) {
        ++liveResponses;
        const std::optional<mdpreview::TexImageRequest> r = mdpreview::parseTexImageId(id);
        if (!r) {
            QMetaObject::invokeMethod(this, [this] { end(); }, Qt::QueuedConnection);
            return;
        }
        request_ = *r;
        // The typesetter lives on the UI thread; ask it there.
        QMetaObject::invokeMethod(
            &MathTypesetter::instance(),
            [self = QPointer<TexImageResponse>(this), req = *r] {
                if (!self || self->ended_) return;
                self->watcher_ = new QFutureWatcher<TypesetFormula>(self.data());
                QObject::connect(self->watcher_, &QFutureWatcherBase::finished, self.data(), [self, req] {
                    if (!self || self->ended_) return;
                    const TypesetFormula f = self->watcher_->result();
                    if (f.hasDrawing()) {
                        const FormulaDrawing drawing(f, req.color);
                        self->image_ = drawing.toImage(req.fontPx);
                    }
                    self->end();
                });
                self->watcher_->setFuture(MathTypesetter::instance().typeset(
                    req.tex, req.display ? MathMode::Display : MathMode::Inline, MathTypesetter::Priority::Interactive));
            },
            Qt::QueuedConnection);
    }
    ~TexImageResponse() override { --liveResponses; }

    // Called on the reader's thread: the picture's item went, or its engine.
    void cancel() override { QMetaObject::invokeMethod(this, [this] { giveUp(); }, Qt::QueuedConnection); }

    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(image_); }

private:
    void end() {
        ended_ = true;
        Q_EMIT finished();
    }

    void giveUp() {
        if (ended_) return;
        delete watcher_;
        watcher_ = nullptr;
        // A reader that still listens frees the response once it has ended; one
        // whose engine went has let go of it, and it goes now. The base class
        // listens to its own signal, from before the reader connected.
        if (receivers(SIGNAL(finished())) > ownListeners_) {
            end();
        } else {
            ended_ = true;
            deleteLater();
        }
    }

    const int ownListeners_;
    mdpreview::TexImageRequest request_;
    QImage image_;
    QFutureWatcher<TypesetFormula>* watcher_ = nullptr;
    // Set on this object's thread only.
    bool ended_ = false;
};

class TexImageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize&) override {
        auto* response = new TexImageResponse(id);
        response->moveToThread(QCoreApplication::instance()->thread());
        return response;
    }
};

QVariantMap blockMap(const mdpreview::Block& b) {
    using K = mdpreview::Block::Kind;
    static const char* kinds[] = {"rich", "texBlock", "code", "details", "image", "placeholder", "rule"};
    QVariantMap m;
    m.insert(QStringLiteral("kind"), QString::fromLatin1(kinds[int(b.kind)]));
    m.insert(QStringLiteral("html"), b.html);
    m.insert(QStringLiteral("text"), b.text);
    m.insert(QStringLiteral("label"), b.label);
    if (b.kind == K::image) {
        m.insert(QStringLiteral("resourceId"), b.image.resourceId);
        m.insert(QStringLiteral("caption"), b.image.caption);
        m.insert(QStringLiteral("width"), b.image.width ? *b.image.width : -1.0);
        m.insert(QStringLiteral("align"), b.image.align == mdpreview::ImageAlign::center ? QStringLiteral("center")
                                          : b.image.align == mdpreview::ImageAlign::end  ? QStringLiteral("end")
                                                                                         : QStringLiteral("start"));
    }
    return m;
}

int liveTexImageResponses() {
    return liveResponses.load();
}

}  // namespace tessik::detail_markdown_preview

MarkdownPreview::MarkdownPreview(MarkdownPreviewHost host, QObject* parent) : QObject(parent), host_(std::move(host)) {}

MarkdownPreview::~MarkdownPreview() = default;

void MarkdownPreview::rebuild(const QString& source, const QString& findQuery, const mdpreview::Look& look) {
    using namespace tessik::detail_markdown_preview;
    const QString query = findQuery.trimmed();
    QString text = query.isEmpty() ? source : mdpreview::wrapMarkOutsideCode(source, query);
    text += QStringLiteral("\n\u200B");
    // Equation numbers start at 1 on every rendering.
    numbering_.reset();
    rendered_ = mdpreview::render(text, look, numbering_);
    ++generation_;
    QVariantList list;
    list.reserve(qsizetype(rendered_.size()));
    QSet<QString> wanted;
    for (const mdpreview::Block& b : rendered_) {
        list.append(blockMap(b));
        if (b.kind == mdpreview::Block::Kind::image) wanted.insert(b.image.resourceId);
    }
    blocks_ = list;
    // Pictures no block shows any more are let go; new ones are asked for.
    for (auto it = images_.begin(); it != images_.end();) it = wanted.contains(it.key()) ? std::next(it) : images_.erase(it);
    for (const QString& id : wanted)
        if (!images_.contains(id) && !loading_.contains(id)) loadImage(id, generation_);
    Q_EMIT blocksChanged();
}

QCoro::Task<> MarkdownPreview::loadImage(QString resourceId, quint64 generation) {
    Q_UNUSED(generation);
    if (!host_.resolveImage) co_return;
    loading_.insert(resourceId);
    std::weak_ptr<bool> alive = alive_;
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await host_.resolveImage(resourceId);
    } catch (...) {
        bytes.reset();
    }
    if (alive.expired()) co_return;
    loading_.remove(resourceId);
    if (!bytes || bytes->isEmpty()) co_return;
    QImage image = QImage::fromData(*bytes);
    if (image.isNull()) co_return;
    images_.insert(resourceId, image);
    ++imageRevision_;
    Q_EMIT imagesChanged();
}

QVariantMap MarkdownPreview::texts() const {
    return {{QStringLiteral("preview"), bilingual(QStringLiteral("Preview"), QStringLiteral("预览"))},
            {QStringLiteral("editSource"), bilingual(QStringLiteral("Edit Source"), QStringLiteral("编辑源码"))},
            {QStringLiteral("rotateLeft"), bilingual(QStringLiteral("Rotate Left"), QStringLiteral("向左旋转"))},
            {QStringLiteral("rotateRight"), bilingual(QStringLiteral("Rotate Right"), QStringLiteral("向右旋转"))}};
}

MarkdownPreview::LinkKind MarkdownPreview::classifyLink(const QString& href) {
    const QString t = href.trimmed();
    if (t.isEmpty()) return LinkKind::none;
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://")) ||
        t.startsWith(QLatin1String("mailto:")))
        return LinkKind::web;
    if (t.startsWith(QLatin1String("file:/")) || (t.size() > 1 && t[1] == u':') || t.startsWith(u'/'))
        return LinkKind::localFile;
    return LinkKind::pane;
}

QString MarkdownPreview::localFileUri(const QString& href) {
    const QString t = href.trimmed();
    if (t.startsWith(QLatin1String("file:/"))) return t;
    if (t.size() > 1 && t[1] == u':') return QStringLiteral("file:///") + QString(t).replace(u'\\', u'/');
    return QUrl::fromLocalFile(t).toString();
}

void MarkdownPreview::linkActivated(const QString& href) {
    const QString wiki = mdpreview::wikiTargetOf(href);
    if (href.startsWith(QLatin1String("wiki:"))) {
        if (host_.openLink) host_.openLink(wiki);
        return;
    }
    handleLinkClick(href);
}

QCoro::Task<bool> MarkdownPreview::handleLinkClick(QString href) {
    const QString t = href.trimmed();
    std::weak_ptr<bool> alive = alive_;
    switch (classifyLink(t)) {
    case LinkKind::none: co_return false;
    case LinkKind::pane:
        if (host_.openLink) host_.openLink(t);
        co_return true;
    case LinkKind::web: {
        // Through the safe launcher: web pages and mail only.
        auto opening = links::openLinkTarget(t, links::LocalFileOpening::refuse, links::LinkOpenHooks());
        const bool opened = co_await std::move(opening);
        co_return opened;
    }
    case LinkKind::localFile: {
        // A synced or pasted note must not start a program: the user is asked
        // first, naming the file, and programs and launchers are refused.
        auto declined = std::make_shared<bool>(false);
        links::LinkOpenHooks hooks;
        auto confirm = host_.confirmOpenFile;
        if (!confirm) {
            confirm = [view = view_](QString path) -> QCoro::Task<bool> {
                if (!view) co_return false;
                const QString chosen = co_await showConfirmDialog(view, openLocalFileQuestion(path));
                co_return chosen == QLatin1String("open");
            };
        }
        hooks.confirmOpenFile = [confirm, declined](QString path) -> QCoro::Task<bool> {
            const bool ok = confirm ? co_await confirm(path) : false;
            *declined = !ok;
            co_return ok;
        };
        auto opening =
            links::openLinkTarget(localFileUri(t), links::LocalFileOpening::afterConfirmation, std::move(hooks));
        const bool opened = co_await std::move(opening);
        if (alive.expired()) co_return opened;
        if (!opened && !*declined && host_.showSnack)
            host_.showSnack(bilingual(QStringLiteral("Cannot open local file, please check path: "),
                                      QStringLiteral("无法打开本地文件，请检查路径: ")) +
                            t);
        co_return opened;
    }
    }
    co_return false;
}

void MarkdownPreview::openViewer(const QString& resourceId, QQuickItem* context) {
    const QImage shown = images_.value(resourceId);
    if (shown.isNull() || !context || !host_.resolveImage) return;
    QPointer<QQuickItem> over(context);
    std::weak_ptr<bool> alive = alive_;
    auto open = [](MarkdownPreviewHost host, QString id, QPointer<QQuickItem> item,
                   std::weak_ptr<bool> alive) -> QCoro::Task<> {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await host.resolveImage(id);
        } catch (...) {
            co_return;
        }
        if (alive.expired() || !item || !bytes || bytes->isEmpty()) co_return;
        // The viewer only turns and zooms here: nothing is written back, so
        // closing a turned picture asks nothing.
        auto box = std::make_shared<QPointer<ImageLightboxController>>();
        ImageEditHost edit;
        edit.askDiscardRotation = []() -> QCoro::Task<QString> { co_return QStringLiteral("discard"); };
        edit.close = [box] {
            if (*box) (*box)->closeNow();
        };
        auto* viewer = new ImageLightboxController(*bytes, std::move(edit), item);
        *box = viewer;
        DialogPresentation how;
        how.barrier = QColor(0, 0, 0, 242);
        how.dismissOnOutsideTap = true;
        if (!presentDialog(item, viewer, QStringLiteral("widgets/blocks/ImageLightbox.qml"), how)) delete viewer;
    };
    open(host_, resourceId, over, alive);
}

void MarkdownPreview::attachView(QQuickItem* view) {
    view_ = view;
    if (QQmlEngine* engine = view ? qmlEngine(view) : nullptr) installTexProvider(engine);
}

void MarkdownPreview::installTexProvider(QQmlEngine* engine) {
    if (!engine || engine->imageProvider(QStringLiteral("mdtex"))) return;
    engine->addImageProvider(QStringLiteral("mdtex"), new tessik::detail_markdown_preview::TexImageProvider);
}

PreviewImageItem::PreviewImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void PreviewImageItem::setImage(const QImage& image) {
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = image;
    update();
    Q_EMIT imageChanged();
}

void PreviewImageItem::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    QSizeF s = image_.size();
    s.scale(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    QPainterPath clip;
    clip.addRoundedRect(target, 4, 4);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target, image_);
}
