#include "widgets/frosted_menu.h"

#include "widgets/common/qml_part.h"

#include "utils/color_utils.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// At most one frosted menu is open at a time; other views may ask.
QPointer<FrostedMenuController> g_openMenu;
}  // namespace

FrostedMenuEntry* FrostedMenuEntry::divider(QObject* parent) {
    auto* e = new FrostedMenuEntry(parent);
    e->isDivider = true;
    e->enabled = false;
    return e;
}

FrostedMenuEntry* FrostedMenuEntry::header(const QString& label, const QString& icon, QObject* parent) {
    auto* e = new FrostedMenuEntry(parent);
    e->label = label;
    e->icon = icon;
    e->isHeader = true;
    e->enabled = false;
    return e;
}

FrostedMenuEntry::Kind FrostedMenuEntry::kind() const {
    if (builder) return Custom;
    if (isDivider) return Divider;
    if (row) return ReadyMade;
    if (isHeader) return Header;
    return Ordinary;
}

namespace frosted_menu {

double estimatedHeight(const QList<FrostedMenuEntry::Kind>& kinds) {
    double h = 8;
    for (auto k : kinds) h += k == FrostedMenuEntry::Divider ? 7 : k == FrostedMenuEntry::Header ? 30 : 38;
    return h;
}

Placement place(const QRectF& anchor, const QSizeF& overlay, double estimate, double width, QPointF offset,
                std::optional<double> menuMaxHeight) {
    Placement p;
    const double belowTop = anchor.top() + anchor.height() + offset.y();
    const double spaceBelow = overlay.height() - belowTop - kMargin;
    const double spaceAbove = anchor.top() - offset.y() - kMargin;
    const double available = std::max(0.0, std::max(spaceBelow, spaceAbove));
    p.maxHeight = std::min(menuMaxHeight.value_or(std::numeric_limits<double>::infinity()), available);
    p.placementHeight = std::clamp(estimate, 0.0, p.maxHeight);
    p.left = anchor.left() + offset.x();
    if (p.left + width + kMargin > overlay.width()) p.left = overlay.width() - width - kMargin;
    if (p.left < kMargin) p.left = kMargin;
    p.top = belowTop;
    if (spaceBelow < p.placementHeight) {
        p.top = anchor.top() - offset.y() - p.placementHeight;
        if (p.top < kMargin) p.top = kMargin;
    }
    return p;
}

double fittedWidth(double requested, double natural, double overlayWidth) {
    return std::max(requested, std::min(std::ceil(natural), overlayWidth - 2 * kMargin));
}

QColor labelColor(const FrostedMenuEntry& e, const QColor& onSurface) {
    if (!e.enabled) return QVwithOpacity(onSurface, 0.3);
    return e.color.isValid() ? e.color : QVwithOpacity(onSurface, 0.85);
}

QColor iconColor(const FrostedMenuEntry& e, const QColor& onSurface) {
    if (!e.enabled) return QVwithOpacity(onSurface, 0.3);
    if (e.iconColor.isValid()) return e.iconColor;
    return e.color.isValid() ? e.color : QVwithOpacity(onSurface, 0.85);
}

}  // namespace frosted_menu

FrostedMenuController::FrostedMenuController(QList<FrostedMenuEntry*> entries, QColor surface, QColor onSurface,
                                             Options options, QObject* parent)
    : QObject(parent),
      surface_(std::move(surface)),
      onSurface_(std::move(onSurface)),
      options_(std::move(options)),
      width_(options_.width) {
    for (FrostedMenuEntry* e : entries) {
        entries_ << e;
        // The owner of its entries went (a note's header rebuilt, a view
        // torn down) while the menu was open: nothing of it can be chosen any
        // more, and the menu, laid out again as its view went, read them.
        if (e) connect(e, &QObject::destroyed, this, &FrostedMenuController::dismiss);
    }
}

QList<FrostedMenuEntry*> FrostedMenuController::entries() const {
    QList<FrostedMenuEntry*> out;
    for (const auto& e : entries_) {
        if (e) out << e.data();
    }
    return out;
}

FrostedMenuController::~FrostedMenuController() {
    if (view_) delete view_.data();
}

double FrostedMenuController::estimatedHeight() const {
    QList<FrostedMenuEntry::Kind> kinds;
    double taller = 0;
    for (const auto& e : entries_) {
        if (!e) continue;
        kinds.append(e->kind());
        if (e->kind() == FrostedMenuEntry::Ordinary) taller += std::max(0.0, e->minHeight - 38);
    }
    if (contentHeight_ > 0) return contentHeight_;
    return frosted_menu::estimatedHeight(kinds) + taller;
}

void FrostedMenuController::layout(const QRectF& anchor, const QSizeF& overlay) {
    anchor_ = anchor;
    overlay_ = overlay;
    width_ = frosted_menu::fittedWidth(options_.width, naturalWidth_, overlay.width());
    placement_ = frosted_menu::place(anchor, overlay, estimatedHeight(), width_, options_.offset,
                                     options_.menuMaxHeight);
    Q_EMIT placementChanged();
}

void FrostedMenuController::fitContentHeight(double height) {
    if (height <= 0 || height == contentHeight_) return;
    contentHeight_ = height;
    layout(anchor_, overlay_);
}

void FrostedMenuController::fitContent(double naturalWidth) {
    if (naturalWidth == naturalWidth_) return;
    naturalWidth_ = naturalWidth;
    layout(anchor_, overlay_);
}

void FrostedMenuController::setPanel(QQuickItem* item) {
    if (panel_ == item) return;
    panel_ = item;
    Q_EMIT panelChanged();
}

FrostedMenuController* FrostedMenuController::openMenu() { return g_openMenu.data(); }

void FrostedMenuController::select(const QVariant& value) { close(value); }

void FrostedMenuController::dismiss() { close(QVariant()); }

void FrostedMenuController::activate(int index) {
    if (index < 0 || index >= entries_.size()) return;
    const FrostedMenuEntry* e = entries_[index];
    if (e && e->choosable()) select(e->value);
}

void FrostedMenuController::close(const QVariant& value) {
    if (closed_) return;
    closed_ = true;
    if (g_openMenu == this) g_openMenu = nullptr;
    if (window_) window_->removeEventFilter(this);
    // Removed at once, without a fade-out.
    if (view_) {
        view_->setVisible(false);
        view_->deleteLater();
    }
    Q_EMIT finished(value);
    deleteLater();
}

void FrostedMenuController::attachTo(QQuickItem* overlay, QQuickItem* view) {
    view_ = view;
    window_ = overlay->window();
    if (window_) window_->installEventFilter(this);
    g_openMenu = this;
}

bool FrostedMenuController::eventFilter(QObject* watched, QEvent* event) {
    if (closed_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A press outside the panel closes the menu and still reaches what
        // lies beneath. Read as a single-point event: one made from a touch
        // is not a QMouseEvent.
        auto* me = static_cast<QSinglePointEvent*>(event);
        if (!panel_ || !panel_->contains(panel_->mapFromScene(me->scenePosition()))) dismiss();
        return false;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        return false;
    default:
        return false;
    }
}

FrostedMenuController* showFrostedMenu(QQuickItem* context, const QList<FrostedMenuEntry*>& entries,
                                       const QColor& onSurface, const QColor& surface,
                                       const FrostedMenuController::Options& options,
                                       std::function<void(const QVariant&)> done) {
    // Entries made in C++ without an owner belong to the menu (below), so a
    // menu that cannot open frees them.
    auto fail = [&] {
        for (auto* e : entries) {
            if (e && !e->parent() && QQmlEngine::objectOwnership(e) == QQmlEngine::CppOwnership) delete e;
        }
        if (done) done(QVariant());
        return nullptr;
    };
    if (!context || !context->window()) return fail();
    QQuickItem* overlay = context->window()->contentItem();
    if (!overlay || overlay->width() <= 0 || overlay->height() <= 0) return fail();
    QQmlEngine* engine = qmlEngine(context);
    if (!engine) return fail();

    QRectF anchor;
    if (options.globalPosition) {
        anchor = QRectF(overlay->mapFromGlobal(*options.globalPosition), QSizeF(0, 0));
    } else {
        if (context->width() <= 0 && context->height() <= 0 && !context->isVisible()) return fail();
        anchor = QRectF(context->mapToItem(overlay, QPointF(0, 0)), QSizeF(context->width(), context->height()));
    }

    if (FrostedMenuController* open = FrostedMenuController::openMenu()) open->dismiss();

    auto* menu = new FrostedMenuController(entries, surface, onSurface, options, overlay);
    // Entries made in C++ without an owner live as long as the menu.
    for (auto* e : entries) {
        if (!e->parent() && QQmlEngine::objectOwnership(e) == QQmlEngine::CppOwnership) e->setParent(menu);
    }
    QQmlEngine::setObjectOwnership(menu, QQmlEngine::CppOwnership);
    menu->layout(anchor, overlay->size());
    if (done) QObject::connect(menu, &FrostedMenuController::finished, menu, std::move(done));

    // Made in the engine's own context, not the anchor's: the rows' delegates
    // take the making mode of the first context above them still being made,
    // and an anchor inside a view Qt makes a little at a time between frames
    // (a list's rows) left the menu's rows waiting for that view, an empty or
    // deaf menu for seconds on a busy machine.
    QQuickItem* view =
        makeOverlayView(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/FrostedMenuOverlay.qml")), menu, overlay, "FrostedMenu");
    if (!view) {
        menu->dismiss();
        return nullptr;
    }
    menu->attachTo(overlay, view);
    return menu;
}

FrostedMenuController* FrostedMenus::showFrostedMenu(QQuickItem* context, const QVariantList& list,
                                                     const QColor& onSurface, const QColor& surface,
                                                     const QVariantMap& options) {
    // The open menu holds its entries only from C++, where the script's
    // collector does not see them: left to it, it freed them under the menu.
    // The menu owns those without an owner of their own.
    QList<FrostedMenuEntry*> entries;
    for (const QVariant& v : list) {
        if (auto* e = qvariant_cast<FrostedMenuEntry*>(v)) {
            if (!e->parent() && QQmlEngine::objectOwnership(e) == QQmlEngine::JavaScriptOwnership) {
                QQmlEngine::setObjectOwnership(e, QQmlEngine::CppOwnership);
            }
            entries.append(e);
        } else if (v.canConvert<QVariantMap>()) {
            FrostedMenuEntry* e = entry(v.toMap());
            QQmlEngine::setObjectOwnership(e, QQmlEngine::CppOwnership);
            entries.append(e);
        }
    }
    FrostedMenuController::Options o;
    if (options.contains(QStringLiteral("globalPosition")))
        o.globalPosition = options.value(QStringLiteral("globalPosition")).toPointF();
    if (options.contains(QStringLiteral("menuMaxHeight")))
        o.menuMaxHeight = options.value(QStringLiteral("menuMaxHeight")).toDouble();
    if (options.contains(QStringLiteral("offset"))) o.offset = options.value(QStringLiteral("offset")).toPointF();
    if (options.contains(QStringLiteral("width"))) o.width = options.value(QStringLiteral("width")).toDouble();
    return ::showFrostedMenu(context, entries, onSurface, surface, o, nullptr);
}

FrostedMenuEntry* FrostedMenus::entry(const QVariantMap& fields) {
    auto* e = new FrostedMenuEntry;
    for (auto it = fields.begin(); it != fields.end(); ++it) e->setProperty(it.key().toUtf8().constData(), it.value());
    QQmlEngine::setObjectOwnership(e, QQmlEngine::JavaScriptOwnership);
    return e;
}

FrostedMenuEntry* FrostedMenus::divider() {
    auto* e = FrostedMenuEntry::divider();
    QQmlEngine::setObjectOwnership(e, QQmlEngine::JavaScriptOwnership);
    return e;
}

FrostedMenuEntry* FrostedMenus::header(const QString& label, const QString& icon) {
    auto* e = FrostedMenuEntry::header(label, icon);
    QQmlEngine::setObjectOwnership(e, QQmlEngine::JavaScriptOwnership);
    return e;
}

QVariantMap FrostedMenus::rowColors(FrostedMenuEntry* entry, const QColor& onSurface) const {
    if (!entry) return {};
    return {{QStringLiteral("label"), frosted_menu::labelColor(*entry, onSurface)},
            {QStringLiteral("icon"), frosted_menu::iconColor(*entry, onSurface)}};
}
