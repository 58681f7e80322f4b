#include "widgets/blocks/qvnote_image_view.h"

#include "core/doc_editor/edit_requests.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/blocks/image_lightbox_view.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/image_crop_editor.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <chrono>

EncryptedImageViewController::EncryptedImageViewController(Inputs inputs, ImageViewHooks hooks, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), hooks_(std::move(hooks)) {
    if (!hooks_.timers) hooks_.timers = TimerSource::system();
}

void EncryptedImageViewController::start() {
    if (state_) return;
    ImageViewHost host;
    host.resolve = hooks_.resolve;
    host.onMetadataChanged = hooks_.setMetadata;
    host.replaceImage = hooks_.replace;
    host.toast = hooks_.toast;
    host.nowMs = hooks_.nowMs;
    state_ = new EncryptedImageViewState(inputs_.url, std::move(host), hooks_.timers, this);
    connect(state_, &EncryptedImageViewState::changed, this, &EncryptedImageViewController::stateChanged);
    stateChanged();
    if (hooks_.registerMenu) {
        QPointer<EncryptedImageViewController> self(this);
        hooks_.registerMenu(inputs_.nodeId, [self](QPointF at) -> QCoro::Task<> {
            if (self && !self->disposed_) self->showContextMenu(at);
            co_return;
        });
    }
}

EncryptedImageViewController::~EncryptedImageViewController() {
    // The view goes before what it reads.
    delete item_.data();
}

void EncryptedImageViewController::update(const Inputs& inputs) {
    if (inputs == inputs_) return;
    const bool newUrl = inputs.url != inputs_.url;
    inputs_ = inputs;
    if (newUrl && state_) state_->setUrl(inputs_.url);
    Q_EMIT changed();
    Q_EMIT boxChanged();
    Q_EMIT heightChanged();
}

void EncryptedImageViewController::stateChanged() {
    // The picture is decoded once per set of bytes: a new address keeps the
    // old bytes until its own arrive, which must then replace the picture.
    const std::optional<QByteArray> bytes = state_ ? state_->bytes() : std::nullopt;
    if (!bytes) {
        image_ = QImage();
        decodedFrom_ = QByteArray();
    } else if (bytes->constData() != decodedFrom_.constData() || bytes->size() != decodedFrom_.size()) {
        image_ = QImage::fromData(*bytes);
        decodedFrom_ = *bytes;
    }
    Q_EMIT changed();
    Q_EMIT boxChanged();
    Q_EMIT pointerChanged();
    Q_EMIT heightChanged();
}

QString EncryptedImageViewController::display() const {
    if (!state_) return EncryptedImageViewState::isLoadableUrl(inputs_.url) ? QStringLiteral("loading") : QStringLiteral("unsupported");
    switch (state_->display()) {
    case EncryptedImageViewState::Display::unsupported: return QStringLiteral("unsupported");
    case EncryptedImageViewState::Display::loading: return QStringLiteral("loading");
    case EncryptedImageViewState::Display::failed: return QStringLiteral("failed");
    case EncryptedImageViewState::Display::shown: break;
    }
    // Bytes the image library cannot read show as a failure too.
    return image_.isNull() ? QStringLiteral("failed") : QStringLiteral("shown");
}

QString EncryptedImageViewController::messageText() const {
    const QString d = display();
    if (d == QLatin1String("unsupported")) return QStringLiteral("⚠️ 未加密: ") + inputs_.url;
    if (d == QLatin1String("failed")) return bilingual(QStringLiteral("Load failed"), QStringLiteral("加载失败"));
    return {};
}

QColor EncryptedImageViewController::messageColor() const {
    return display() == QLatin1String("unsupported") ? QColor(0xD3, 0x2F, 0x2F) : QColor(0x75, 0x75, 0x75);
}

double EncryptedImageViewController::boxWidth() const {
    const std::optional<double> w = liveWidth() ? liveWidth() : inputs_.width;
    const std::optional<QSizeF> box = EncryptedImageViewState::imageBoxSize(state_ ? state_->naturalSize() : std::nullopt, w);
    double width = box ? box->width() : (image_.isNull() ? 200.0 : image_.width());
    // Without a width of its own the picture keeps its size within the column.
    if (!w && availableWidth_ > 0 && width > availableWidth_) width = availableWidth_;
    return width;
}

double EncryptedImageViewController::boxHeight() const {
    const std::optional<double> w = liveWidth() ? liveWidth() : inputs_.width;
    const std::optional<QSizeF> box = EncryptedImageViewState::imageBoxSize(state_ ? state_->naturalSize() : std::nullopt, w);
    if (!box || box->height() < 0) {
        if (image_.isNull() || image_.width() <= 0) return 150;
        return boxWidth() * image_.height() / image_.width();
    }
    if (box->width() > 0 && boxWidth() < box->width()) return box->height() * boxWidth() / box->width();
    return box->height();
}

QString EncryptedImageViewController::align() const {
    if (inputs_.align == QLatin1String("center") || inputs_.align == QLatin1String("right")) return inputs_.align;
    return QStringLiteral("left");
}

void EncryptedImageViewController::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    Q_EMIT changed();
}

void EncryptedImageViewController::setHovered(bool on) {
    if (hovered_ == on) return;
    hovered_ = on;
    Q_EMIT pointerChanged();
}

QColor EncryptedImageViewController::inkColor() const {
    if (!inputs_.inkHex.isEmpty()) return parseHexColor(inputs_.inkHex);
    return inkColorFor(inputs_.paperHex, QString());
}

QColor EncryptedImageViewController::paperColor() const {
    return inputs_.paperHex.isEmpty() ? QColor(Qt::white) : parseHexColor(inputs_.paperHex);
}

QColor EncryptedImageViewController::placeholderColor() const {
    QColor c = inkColor();
    c.setAlphaF(0.3 * 0.25);
    return c;
}

void EncryptedImageViewController::setAvailableWidth(double w) {
    if (availableWidth_ == w) return;
    availableWidth_ = w;
    Q_EMIT boxChanged();
    Q_EMIT heightChanged();
}

void EncryptedImageViewController::tap() {
    if (hooks_.selectNode) hooks_.selectNode();
}

void EncryptedImageViewController::doubleTap() { showLightbox(); }

void EncryptedImageViewController::secondaryPress(QPointF globalPos) {
    // The item takes the press itself, so the editor never sees it: raising
    // the editor's "handled" flag here would swallow its next menu instead.
    pendingMenu_ = globalPos;
}

void EncryptedImageViewController::pointerReleased() {
    if (!pendingMenu_) return;
    const QPointF at = *std::exchange(pendingMenu_, std::nullopt);
    // After this frame: the release must not reach the menu that opens.
    menuFrame_ = hooks_.timers->startSingleShot(std::chrono::milliseconds(0), [this, at] {
        if (disposed_) return;
        if (!hooks_.openRegisteredMenu || !hooks_.openRegisteredMenu(inputs_.nodeId, at)) showContextMenu(at);
    });
}

void EncryptedImageViewController::resizePress(double globalX, double renderedWidth, int button) {
    if (!state_) return;
    state_->startResize(globalX, renderedWidth, inputs_.width, button == Qt::LeftButton);
}

void EncryptedImageViewController::resizeMove(double globalX) {
    if (state_) state_->moveResize(globalX);
}

void EncryptedImageViewController::resizeRelease() {
    if (state_ && state_->liveWidth()) state_->endResize();
}

void EncryptedImageViewController::showContextMenu(QPointF globalPos) {
    if (!hooks_.showMenu) return;
    QPointer<EncryptedImageViewController> self(this);
    hooks_.showMenu(EncryptedImageViewState::menuRows(align()), globalPos, [self](std::optional<QString> chosen) {
        if (!self || self->disposed_ || !chosen) return;
        auto running = self->runMenuChoice(*chosen);
    });
}

QCoro::Task<bool> EncryptedImageViewController::askDelete() {
    if (hooks_.confirmDelete) {
        auto asking = hooks_.confirmDelete();
        const bool yes = co_await std::move(asking);
        co_return yes;
    }
    // On the menu's colours: the paper (the theme's surface without one) and its ink.
    const QColor surface = inputs_.paperHex.isEmpty() ? DialogTheme::current().surface : paperColor();
    auto asking = showConfirmDialog(item_, deleteBlockQuestion(surface, QVgetHighContrastInkColor(surface)));
    const QString chosen = co_await std::move(asking);
    co_return chosen == QLatin1String("delete");
}

QCoro::Task<> EncryptedImageViewController::runMenuChoice(QString id) {
    QPointer<EncryptedImageViewController> self(this);
    if (!state_) co_return;
    if (id == QLatin1String("delete")) {
        auto asking = askDelete();
        const bool yes = co_await std::move(asking);
        if (yes && self && !self->disposed_ && hooks_.deleteNode) hooks_.deleteNode();
    } else if (id.startsWith(QLatin1String("align_"))) {
        if (hooks_.setMetadata) hooks_.setMetadata(QStringLiteral("align"), id.mid(6));
    } else if (id == QLatin1String("replace")) {
        auto replacing = state_->replace();
        co_await std::move(replacing);
    } else if (id == QLatin1String("save_as")) {
        auto saving = state_->saveAs();
        co_await std::move(saving);
    } else if (id == QLatin1String("copy")) {
        state_->copyImage();
    }
}

namespace tessik::detail_qvnote_image_view {

// In the application's colours: on the note's paper the filled button lost its label.
QCoro::Task<QString> askDiscardRotation(QPointer<QQuickItem> over) {
    const QString chosen = co_await showConfirmDialog(over, discardRotationQuestion());
    co_return chosen;
}

QCoro::Task<std::optional<QString>> noImport() { co_return std::nullopt; }

QQuickItem* namedItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = namedItem(child, name)) return found;
    return nullptr;
}

QCoro::Task<std::optional<QByteArray>> cropOver(QPointer<QQuickItem> over, QByteArray bytes) {
    auto cropping = showImageCropEditor(over, std::move(bytes));
    std::optional<QByteArray> cut = co_await std::move(cropping);
    co_return cut;
}

}  // namespace tessik::detail_qvnote_image_view

bool EncryptedImageViewController::showLightbox() {
    using namespace tessik::detail_qvnote_image_view;
    if (!state_ || !state_->bytes() || disposed_) return false;
    const QByteArray bytes = *state_->bytes();
    QPointer<EncryptedImageViewController> self(this);
    // The lightbox's own rules close it; they are made before it exists.
    auto box = std::make_shared<QPointer<ImageLightboxController>>();
    ImageEditHost host;
    host.onMetadataChanged = [self](const QString& key, const std::optional<QVariant>& value) {
        if (self && self->hooks_.setMetadata) self->hooks_.setMetadata(key, value.value_or(QVariant()));
    };
    host.replaceImage = [self](QString path) {
        if (!self || !self->hooks_.replace) return noImport();
        return self->hooks_.replace(std::move(path));
    };
    host.askDiscardRotation = [box]() {
        QPointer<QQuickItem> over = *box ? (*box)->window() ? (*box)->window()->contentItem() : nullptr : nullptr;
        return askDiscardRotation(over);
    };
    host.cropImage = [box](QByteArray source) {
        QPointer<QQuickItem> over = *box ? (*box)->window() ? (*box)->window()->contentItem() : nullptr : nullptr;
        return cropOver(over, std::move(source));
    };
    host.close = [box] {
        if (*box) (*box)->closeNow();
    };
    host.toast = hooks_.toast;
    host.nowMs = hooks_.nowMs;
    auto* lightbox = new ImageLightboxController(bytes, std::move(host), item_);
    *box = lightbox;
    // The picture flies between its place in the note and the lightbox.
    if (QQuickItem* shown = namedItem(item_, QStringLiteral("imageBox")); shown && shown->isVisible())
        lightbox->setOriginRect(shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height())));
    if (hooks_.presentLightbox) return hooks_.presentLightbox(lightbox);
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 242);
    if (!item_ || !presentDialog(item_, lightbox, QStringLiteral("widgets/blocks/ImageLightbox.qml"), how)) {
        delete lightbox;
        return false;
    }
    return true;
}

void EncryptedImageViewController::setItem(QQuickItem* item) {
    item_ = item;
    if (item) item->setParent(this);
}

void EncryptedImageViewController::release() {
    if (--users_ > 0) return;
    // A rebuild of every component lets go of it before it takes it again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (users_ > 0) return;
            disposed_ = true;
            menuFrame_.reset();
            if (hooks_.registerMenu) hooks_.registerMenu(inputs_.nodeId, nullptr);
            deleteLater();
        },
        Qt::QueuedConnection);
}

namespace blocks {

EncryptedImageViewComponent::EncryptedImageViewComponent(EncryptedImageViewController* controller)
    : controller_(controller) {
    if (controller_) controller_->adopt();
}

EncryptedImageViewComponent::~EncryptedImageViewComponent() {
    if (controller_) controller_->release();
}

QQuickItem* EncryptedImageViewComponent::item() const { return controller_ ? controller_->item() : nullptr; }

qreal EncryptedImageViewComponent::layout(qreal width) {
    width_ = width;
    QQuickItem* it = item();
    if (controller_) controller_->setAvailableWidth(width);
    // Until its item is made the view takes the placeholder's room.
    if (!it) return height_ = 158;
    it->setWidth(width);
    height_ = it->implicitHeight();
    return height_;
}

docedit::NodePosition EncryptedImageViewComponent::positionAt(const QPointF& p) const {
    if (width_ <= 0 || p.x() < width_ / 2) return docedit::NodePosition::upstream();
    return docedit::NodePosition::downstream();
}

QList<QRectF> EncryptedImageViewComponent::selectionRects(const docedit::NodePosition&,
                                                          const docedit::NodePosition&) const {
    return {QRectF(0, 0, width_, height_)};
}

docedit::NodePosition EncryptedImageViewComponent::positionEntering(qreal, bool fromAbove) const {
    return fromAbove ? docedit::NodePosition::upstream() : docedit::NodePosition::downstream();
}

namespace detail_qvnote_image_view {


// Expanded and touching the node: the image counts as selected.
bool imageSelected(docedit::DocumentEditorItem* view, const QString& nodeId) {
    if (!view || !view->editor()) return false;
    const auto& sel = view->editor()->composer().selection();
    return sel && !sel->isCollapsed() && (sel->base.nodeId == nodeId || sel->extent.nodeId == nodeId);
}

}  // namespace detail_qvnote_image_view

ImageViewControllers::~ImageViewControllers() {
    for (const QPointer<EncryptedImageViewController>& c : std::as_const(controllers_)) delete c.data();
}

std::unique_ptr<docedit::Component> ImageViewControllers::component(const docedit::ComponentContext& ctx,
                                                                    const EncryptedImageViewController::Inputs& inputs,
                                                                    const BlockBuilderHost& host) {
    using namespace detail_qvnote_image_view;
    EncryptedImageViewController* controller = controllers_.value(inputs.nodeId).data();
    if (controller && !controller->disposed()) {
        controller->update(inputs);
        return std::make_unique<EncryptedImageViewComponent>(controller);
    }
    for (auto it = controllers_.begin(); it != controllers_.end();) it = it->isNull() ? controllers_.erase(it) : std::next(it);
    ImageViewHooks hooks = host.imageHooks(inputs.nodeId);
    if (!hooks.timers) hooks.timers = host.timers;
    if (!hooks.nowMs) hooks.nowMs = host.nowMs;
    QPointer<docedit::DocumentEditorItem> view = ctx.view;
    const QString id = inputs.nodeId;
    if (!hooks.selectNode) {
        hooks.selectNode = [view, id] {
            if (!view || !view->editor()) return;
            view->editor()->execute(docedit::request<docedit::ChangeSelectionRequest>(
                docedit::DocumentSelection{{id, docedit::NodePosition::upstream()}, {id, docedit::NodePosition::downstream()}},
                docedit::reason::kUserInteraction));
        };
    }
    controller = new EncryptedImageViewController(inputs, std::move(hooks));
    controllers_.insert(id, controller);
    QQmlEngine* engine = nullptr;
    for (QQuickItem* at = ctx.view; at && !engine; at = at->parentItem()) engine = qmlEngine(at);
    QPointer<EncryptedImageViewController> guard(controller);
    auto attach = [guard, engine, view, id] {
        if (!guard || guard->disposed()) return;
        // Loading starts here, on the view's thread: the resolver belongs to it.
        guard->start();
        guard->setItem(createControllerItem(engine, QStringLiteral("qrc:/qt/qml/Tessik/widgets/blocks/EncryptedImageView.qml"), guard, "[ImageView]"));
        if (!view) return;
        QObject::connect(guard, &EncryptedImageViewController::heightChanged, view, [view, id] {
            if (view) view->remeasureComponent(id);
        });
        remeasureOnImplicitHeight(guard->item(), guard, view, id);
        if (view->editor()) {
            QObject::connect(&view->editor()->composer(), &docedit::DocumentComposer::selectionChanged, guard,
                             [guard, view, id] {
                                 if (guard) guard->setSelected(imageSelected(view, id));
                             });
        }
        guard->setSelected(imageSelected(view, id));
    };
    attachOnViewThread(controller, ctx.view, id, std::move(attach));
    return std::make_unique<EncryptedImageViewComponent>(controller);
}

}  // namespace blocks
