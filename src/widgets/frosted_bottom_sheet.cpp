#include "widgets/frosted_bottom_sheet.h"

#include "widgets/dialogs/dialog_host.h"
#include "widgets/frosted_menu.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

using namespace frosted_sheet;

namespace {
// Open sheets, oldest first; Escape closes only the one in front.
QList<QPointer<FrostedBottomSheetController>> g_sheets;

void forget(FrostedBottomSheetController* sheet) {
    g_sheets.removeIf([sheet](const QPointer<FrostedBottomSheetController>& p) { return !p || p == sheet; });
}
}  // namespace

FrostedBottomSheetController::FrostedBottomSheetController(QColor surface, QColor onSurface, Options options,
                                                           QObject* parent)
    : QObject(parent), surface_(std::move(surface)), onSurface_(std::move(onSurface)), options_(options) {
    // A size outside the drag range would leave the sheet where no drag can
    // bring it back; it is held to the range instead.
    const Options defaults;
    auto fraction = [](double v, double fallback) { return std::isfinite(v) ? std::clamp(v, 0.05, 1.0) : fallback; };
    options_.minChildSize = fraction(options_.minChildSize, defaults.minChildSize);
    options_.maxChildSize = std::max(options_.minChildSize, fraction(options_.maxChildSize, defaults.maxChildSize));
    double initial = options_.initialChildSize;
    if (!std::isfinite(initial)) initial = defaults.initialChildSize;
    options_.initialChildSize = std::clamp(initial, options_.minChildSize, options_.maxChildSize);
    extent_ = options_.initialChildSize;
}

FrostedBottomSheetController::~FrostedBottomSheetController() {
    forget(this);
    if (window_) window_->removeEventFilter(this);
    if (!closed_) {
        // Torn down with its host: whoever waits still gets an answer.
        closed_ = true;
        Q_EMIT finished(QVariant());
    }
    if (view_) delete view_.data();
}

void FrostedBottomSheetController::setAvailableHeight(double h) {
    h = std::max(0.0, h);
    if (available_ == h) return;
    const Snapshot before = snapshot();
    available_ = h;
    Q_EMIT availableHeightChanged();
    settle(before);
}

void FrostedBottomSheetController::setContentHeight(double h) {
    h = std::max(0.0, h);
    if (contentHeight_ == h) return;
    const Snapshot before = snapshot();
    contentHeight_ = h;
    Q_EMIT contentHeightChanged();
    settle(before);
}

void FrostedBottomSheetController::setViewportHeight(double h) {
    h = std::max(0.0, h);
    if (viewport_ == h) return;
    const Snapshot before = snapshot();
    viewport_ = h;
    Q_EMIT viewportHeightChanged();
    settle(before);
}

void FrostedBottomSheetController::settle(const Snapshot& before) {
    contentOffset_ = std::clamp(contentOffset_, 0.0, maxContentOffset());
    dragOffset_ = std::clamp(dragOffset_, 0.0, sheetHeight());
    if (extent_ != before.extent) Q_EMIT extentChanged();
    if (sheetHeight() != before.sheetHeight) Q_EMIT sheetHeightChanged();
    if (dragOffset_ != before.dragOffset) Q_EMIT dragOffsetChanged();
    if (contentOffset_ != before.contentOffset) Q_EMIT contentOffsetChanged();
}

double FrostedBottomSheetController::sheetHeight() const {
    if (options_.draggable) return extent_ * available_;
    return std::min(contentHeight_, kMaxFixedSize * available_);
}

double FrostedBottomSheetController::maxContentOffset() const {
    return options_.draggable ? std::max(0.0, contentHeight_ - viewport_) : 0.0;
}

void FrostedBottomSheetController::apply(double dy, bool mayLeaveRest) {
    const Snapshot before = snapshot();
    if (dy < 0) {
        double up = -dy;
        // Back to rest first, then a draggable sheet grows, then its content scrolls.
        const double back = std::min(dragOffset_, up);
        dragOffset_ -= back;
        up -= back;
        if (options_.draggable) {
            if (available_ > 0) {
                const double grow = std::clamp((options_.maxChildSize - extent_) * available_, 0.0, up);
                extent_ = std::min(options_.maxChildSize, extent_ + grow / available_);
                up -= grow;
            }
            contentOffset_ = std::min(maxContentOffset(), contentOffset_ + up);
        }
    } else if (dy > 0) {
        double down = dy;
        if (options_.draggable) {
            const double scrolled = std::min(contentOffset_, down);
            contentOffset_ -= scrolled;
            down -= scrolled;
            if (available_ > 0) {
                const double shrink = std::clamp((extent_ - options_.minChildSize) * available_, 0.0, down);
                extent_ = std::max(options_.minChildSize, extent_ - shrink / available_);
                down -= shrink;
            }
        }
        if (mayLeaveRest) dragOffset_ = std::min(sheetHeight(), dragOffset_ + down);
    }
    settle(before);
}

void FrostedBottomSheetController::dragStart(double y, qint64 ms) {
    if (closed_) return;
    lastY_ = y;
    samples_.clear();
    samples_.emplace_back(ms, y);
    if (!dragging_) {
        dragging_ = true;
        Q_EMIT draggingChanged();
    }
}

void FrostedBottomSheetController::dragMove(double y, qint64 ms) {
    if (closed_ || !dragging_) return;
    const double dy = y - lastY_;
    lastY_ = y;
    samples_.emplace_back(ms, y);
    while (samples_.size() > 2 && samples_.front().first < ms - kVelocityWindowMs) samples_.pop_front();
    apply(dy, true);
}

double FrostedBottomSheetController::velocity() const {
    if (samples_.size() < 2) return 0;
    const auto& [t0, y0] = samples_.front();
    const auto& [t1, y1] = samples_.back();
    if (t1 <= t0) return 0;
    return (y1 - y0) * 1000.0 / double(t1 - t0);
}

void FrostedBottomSheetController::dragEnd(qint64 ms) {
    if (!dragging_) return;
    // A pointer that rested before letting go has no speed.
    while (!samples_.empty() && samples_.front().first < ms - kVelocityWindowMs) samples_.pop_front();
    const double v = velocity();
    samples_.clear();
    dragging_ = false;
    Q_EMIT draggingChanged();
    if (closed_) return;

    // A draggable sheet above its smallest size only changed size; a fixed
    // sheet, or one pulled below its smallest size, may be flung away.
    if (options_.draggable && dragOffset_ <= 0) return;
    const bool flungDown = v > kDismissVelocity;
    const bool flungUp = v < -kDismissVelocity;
    if (flungDown || (!flungUp && dragOffset_ > kDismissFraction * sheetHeight())) {
        dismiss();
        return;
    }
    if (dragOffset_ != 0) {
        dragOffset_ = 0;
        Q_EMIT dragOffsetChanged();
    }
}

void FrostedBottomSheetController::scroll(double dy) {
    if (closed_ || !options_.draggable) return;
    apply(dy, false);
}

void FrostedBottomSheetController::close(const QVariant& value) {
    if (closed_) return;
    closed_ = true;
    result_ = value;
    forget(this);
    if (window_) window_->removeEventFilter(this);
    if (dragging_) {
        dragging_ = false;
        Q_EMIT draggingChanged();
    }
    if (previousFocus_ && view_ && view_->hasActiveFocus()) previousFocus_->forceActiveFocus();
    Q_EMIT finished(value);
    // With a view, it goes when the view has slid away.
    if (!view_ && window_) deleteLater();
}

void FrostedBottomSheetController::closeAnimationDone() {
    if (!closed_) return;
    if (view_) {
        view_->setVisible(false);
        view_->deleteLater();
        view_ = nullptr;
    }
    deleteLater();
}

FrostedBottomSheetController* FrostedBottomSheetController::topSheet() {
    for (auto it = g_sheets.crbegin(); it != g_sheets.crend(); ++it) {
        if (*it && !(*it)->closed()) return it->data();
    }
    return nullptr;
}

void FrostedBottomSheetController::attachTo(QQuickItem* host, QQuickItem* view) {
    view_ = view;
    window_ = host->window();
    if (host->window()) previousFocus_ = host->window()->activeFocusItem();
    if (window_) window_->installEventFilter(this);
    g_sheets.append(this);
}

bool FrostedBottomSheetController::eventFilter(QObject* watched, QEvent* event) {
    if (closed_ || event->type() != QEvent::KeyPress) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || topSheet() != this) return false;
    dismiss();
    return true;
}

// --- drag area

FrostedSheetDragArea::FrostedSheetDragArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void FrostedSheetDragArea::setController(FrostedBottomSheetController* c) {
    if (controller_ == c) return;
    controller_ = c;
    Q_EMIT controllerChanged();
}

void FrostedSheetDragArea::mousePressEvent(QMouseEvent* event) {
    if (!controller_) return QQuickItem::mousePressEvent(event);
    pressed_ = true;
    lastTimestamp_ = qint64(event->timestamp());
    controller_->dragStart(event->scenePosition().y(), lastTimestamp_);
    event->accept();
}

void FrostedSheetDragArea::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !controller_) return;
    lastTimestamp_ = qint64(event->timestamp());
    controller_->dragMove(event->scenePosition().y(), lastTimestamp_);
}

void FrostedSheetDragArea::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return;
    pressed_ = false;
    if (controller_) controller_->dragEnd(qint64(event->timestamp()));
}

void FrostedSheetDragArea::mouseUngrabEvent() {
    // Taken away mid-drag: let go where the pointer last was.
    if (!pressed_) return;
    pressed_ = false;
    if (controller_) controller_->dragEnd(lastTimestamp_);
}

void FrostedSheetDragArea::wheelEvent(QWheelEvent* event) {
    if (!controller_) return QQuickItem::wheelEvent(event);
    // About 60 px a notch when the device gives no pixel distance.
    const double dy = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 2.0;
    controller_->scroll(dy);
    event->accept();
}

// --- hosts

void FrostedSheetHost::setHost(bool h) {
    if (host_ == h) return;
    host_ = h;
    Q_EMIT hostChanged();
}

QQuickItem* FrostedSheetHost::hostFor(QQuickItem* context, bool useRootNavigator) {
    if (!context || !context->window()) return nullptr;
    if (!useRootNavigator) {
        for (QQuickItem* p = context; p; p = p->parentItem()) {
            auto* attached = qobject_cast<FrostedSheetHost*>(qmlAttachedPropertiesObject<FrostedSheetHost>(p, false));
            if (attached && attached->host()) return p;
        }
    }
    return context->window()->contentItem();
}

// --- opening

FrostedBottomSheetController* showFrostedBottomSheet(QQmlComponent* builder, QQuickItem* context,
                                                     const QColor& onSurface, const QColor& surface,
                                                     const FrostedBottomSheetController::Options& options,
                                                     std::function<void(const QVariant&)> done) {
    auto fail = [&] {
        if (done) done(QVariant());
        return nullptr;
    };
    if (!builder || !builder->isReady()) return fail();
    QQuickItem* host = FrostedSheetHost::hostFor(context, options.useRootNavigator);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!host || !engine) return fail();

    // A sheet covers whatever menu was open.
    if (FrostedMenuController* menu = FrostedMenuController::openMenu()) menu->dismiss();

    auto* sheet = new FrostedBottomSheetController(surface, onSurface, options, host);
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::CppOwnership);
    if (done) QObject::connect(sheet, &FrostedBottomSheetController::finished, sheet, std::move(done));

    // The content is built where its component was written, so it sees the
    // ids around it; it gets the sheet and, when draggable, its scroll controller.
    QQmlContext* where = builder->creationContext() ? builder->creationContext() : qmlContext(context);
    QObject* built = builder->beginCreate(where);
    if (built) {
        QVariantMap initial;
        const QMetaObject* meta = built->metaObject();
        if (meta->indexOfProperty("sheet") >= 0) initial.insert(QStringLiteral("sheet"), QVariant::fromValue(sheet));
        if (meta->indexOfProperty("scrollController") >= 0) {
            initial.insert(QStringLiteral("scrollController"),
                           QVariant::fromValue(options.draggable ? sheet : static_cast<QObject*>(nullptr)));
        }
        builder->setInitialProperties(built, initial);
        builder->completeCreate();
    }
    auto* content = qobject_cast<QQuickItem*>(built);
    if (!content) {
        qWarning("[FrostedSheet] content could not be built: %s", qPrintable(builder->errorString()));
        delete built;
        sheet->dismiss();
        delete sheet;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(content, QQmlEngine::CppOwnership);

    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/FrostedBottomSheetOverlay.qml")));
    QObject* created = component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue(sheet)}, {QStringLiteral("content"), QVariant::fromValue(content)}},
        qmlContext(context));
    auto* view = qobject_cast<QQuickItem*>(created);
    if (!view) {
        qWarning("[FrostedSheet] overlay could not be created: %s", qPrintable(component.errorString()));
        delete created;
        delete content;
        sheet->dismiss();
        delete sheet;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    content->setParent(view);
    view->setParent(host);
    view->setParentItem(host);
    // Above the host's own content and every dialog open now (a sheet opened
    // from a page shown as a dialog lay under it, out of sight); a dialog or
    // a menu opened from the sheet lies above it.
    view->setZ(2e5 + double(DialogController::openDialogs().size()) + 0.5);
    sheet->attachTo(host, view);
    view->forceActiveFocus();
    return sheet;
}

FrostedBottomSheetController* FrostedSheets::showFrostedBottomSheet(QQmlComponent* builder, QQuickItem* context,
                                                                   const QColor& onSurface, const QColor& surface,
                                                                   const QVariantMap& options) {
    FrostedBottomSheetController::Options o;
    if (options.contains(QStringLiteral("draggable"))) o.draggable = options.value(QStringLiteral("draggable")).toBool();
    if (options.contains(QStringLiteral("initialChildSize")))
        o.initialChildSize = options.value(QStringLiteral("initialChildSize")).toDouble();
    if (options.contains(QStringLiteral("minChildSize"))) o.minChildSize = options.value(QStringLiteral("minChildSize")).toDouble();
    if (options.contains(QStringLiteral("maxChildSize"))) o.maxChildSize = options.value(QStringLiteral("maxChildSize")).toDouble();
    if (options.contains(QStringLiteral("showHandle"))) o.showHandle = options.value(QStringLiteral("showHandle")).toBool();
    if (options.contains(QStringLiteral("useRootNavigator")))
        o.useRootNavigator = options.value(QStringLiteral("useRootNavigator")).toBool();
    return ::showFrostedBottomSheet(builder, context, onSurface, surface, o, nullptr);
}
