#include "widgets/dialogs/dialog_host.h"

#include "widgets/material_icons.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tessik::detail_dialog_host {

QList<QPointer<DialogController>>& openList() {
    static QList<QPointer<DialogController>> list;
    return list;
}

void forget(DialogController* d) {
    openList().removeIf([d](const QPointer<DialogController>& p) { return !p || p == d; });
}

QQmlEngine* engineFor(QQuickItem* item) {
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (QQmlEngine* e = qmlEngine(p)) return e;
    }
    if (item && item->window()) {
        if (QQmlEngine* e = qmlEngine(item->window())) return e;
        // The content item is made by C++; its children come from QML.
        for (QQuickItem* child : item->window()->contentItem()->childItems()) {
            if (QQmlEngine* e = qmlEngine(child)) return e;
        }
    }
    return nullptr;
}

// What lies beneath an open dialog takes no pointer input. The barrier
// alone does not hold it: a press that a tap handler of the dialog takes
// still reaches the tap handlers of the items under it, so a tap on the
// dialog also opened the library row beneath. Each item counts the dialogs
// holding it; only items disabled here are enabled again.
QHash<QQuickItem*, int>& heldItems() {
    static QHash<QQuickItem*, int> held;
    return held;
}

QList<QPointer<QQuickItem>> holdBeneath(QQuickItem* host, QQuickItem* overlay) {
    QList<QPointer<QQuickItem>> out;
    QHash<QQuickItem*, int>& held = heldItems();
    for (QQuickItem* item : host->childItems()) {
        if (item == overlay || item->z() >= overlay->z()) continue;
        if (auto it = held.find(item); it != held.end()) {
            ++*it;
            out << item;
            continue;
        }
        if (!item->isEnabled()) continue;
        held.insert(item, 1);
        QObject::connect(item, &QObject::destroyed, [item] { heldItems().remove(item); });
        item->setEnabled(false);
        out << item;
    }
    return out;
}

void releaseHeld(const QList<QPointer<QQuickItem>>& items) {
    QHash<QQuickItem*, int>& held = heldItems();
    for (const QPointer<QQuickItem>& item : items) {
        if (!item) continue;
        auto it = held.find(item.data());
        if (it == held.end() || --*it > 0) continue;
        held.erase(it);
        item->setEnabled(true);
    }
}

// A drop-down or another popup open in the dialog's view closes on Escape
// itself. Tool tips close on it too, but never hold it from the dialog.
bool aPopupTakesEscape(const QObject* view) {
    constexpr int kCloseOnEscape = 0x10;
    const QList<QObject*> below = view->findChildren<QObject*>();
    return std::any_of(below.cbegin(), below.cend(), [](const QObject* o) {
        return o->inherits("QQuickPopup") && !o->inherits("QQuickToolTip") && o->property("visible").toBool() &&
               (o->property("closePolicy").toInt() & kCloseOnEscape);
    });
}

}  // namespace tessik::detail_dialog_host

DialogController::DialogController(DialogColors colors, QObject* parent)
    : QObject(parent), theme_(new DialogTheme(std::move(colors), this)) {
    tessik::detail_dialog_host::openList().append(this);
}

DialogController::~DialogController() {
    tessik::detail_dialog_host::forget(this);
    if (window_) window_->removeEventFilter(this);
}

void DialogController::setWindowWidth(double w) {
    if (windowWidth_ == w || (std::isnan(w) && std::isnan(windowWidth_))) return;
    windowWidth_ = w;
    Q_EMIT layoutChanged();
}

void DialogController::setWindowHeight(double h) {
    if (windowHeight_ == h) return;
    windowHeight_ = h;
    Q_EMIT layoutChanged();
}

void DialogController::setKeyboardInset(double h) {
    if (keyboardInset_ == h) return;
    keyboardInset_ = h;
    Q_EMIT layoutChanged();
}

bool DialogController::isWide(double width) { return std::isnan(width) || width >= kWideFrom; }

double DialogController::bodyMaxHeightFor(double windowHeight, double keyboardInset) {
    return std::clamp(windowHeight - keyboardInset - 200, 200.0, 600.0);
}

QList<DialogController*> DialogController::openDialogs() {
    QList<DialogController*> out;
    for (const auto& p : tessik::detail_dialog_host::openList()) {
        if (p && p->isOpen()) out.append(p.data());
    }
    return out;
}

DialogController* DialogController::topDialog() {
    const QList<DialogController*> open = openDialogs();
    return open.isEmpty() ? nullptr : open.last();
}

void DialogController::attachTo(QQuickWindow* window) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

void DialogController::finish() {
    if (!open_) return;
    open_ = false;
    tessik::detail_dialog_host::forget(this);
    if (window_) window_->removeEventFilter(this);
    Q_EMIT closed();
}

bool DialogController::eventFilter(QObject* watched, QEvent* event) {
    if (!open_ || watched != window_) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        lastInputMs_ = qint64(static_cast<const QInputEvent*>(event)->timestamp());
        break;
    default: break;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    keyObserved(*key);
    QQuickItem* focus = window_->activeFocusItem();
    const bool keyboardHere = !view_ || !focus || focus == view_ || view_->isAncestorOf(focus);
    if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape && !key->isAutoRepeat() &&
        topDialog() == this && keyboardHere && !(view_ && tessik::detail_dialog_host::aPopupTakesEscape(view_))) {
        escapePressed();
        return true;
    }
    return false;
}

bool presentDialog(QQuickItem* context, DialogController* dialog, const QString& view, const DialogPresentation& how) {
    if (!context || !dialog || !context->window()) return false;
    QQuickWindow* window = context->window();
    QQuickItem* host = window->contentItem();
    QQmlEngine* engine = tessik::detail_dialog_host::engineFor(context);
    if (!engine) return false;

    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/dialogs/DialogOverlay.qml")));
    const QVariantMap initial{
        {QStringLiteral("dialog"), QVariant::fromValue(dialog)},
        {QStringLiteral("viewUrl"), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/") + view)},
        {QStringLiteral("barrierColor"), how.barrier},
        {QStringLiteral("dismissOnOutsideTap"), how.dismissOnOutsideTap},
        {QStringLiteral("animate"), how.animate},
    };
    // Made in the engine's own context, not the opener's: the view's loader
    // takes the making mode of the first context above it still being made,
    // and an opener inside a view Qt makes a little at a time between frames
    // (a list's rows) left the view loading, so the dialog was refused.
    QObject* created = component.createWithInitialProperties(initial, engine->rootContext());
    auto* overlay = qobject_cast<QQuickItem*>(created);
    if (!overlay || !overlay->property("viewReady").toBool()) {
        qWarning("[Dialog] %s could not be shown: %s", qPrintable(view), qPrintable(component.errorString()));
        delete created;
        return false;
    }
    QQmlEngine::setObjectOwnership(overlay, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    overlay->setParent(host);
    overlay->setParentItem(host);
    // Above the page, sheets and earlier dialogs.
    overlay->setZ(2e5 + DialogController::openDialogs().size());
    dialog->setParent(overlay);
    dialog->attachTo(window);
    dialog->setView(overlay);

    QPointer<QQuickItem> previousFocus = window->activeFocusItem();
    // Released once: when the dialog closes, or when the overlay goes without
    // closing (its window torn down).
    auto held = std::make_shared<QList<QPointer<QQuickItem>>>(tessik::detail_dialog_host::holdBeneath(host, overlay));
    auto release = [held] { tessik::detail_dialog_host::releaseHeld(std::exchange(*held, {})); };
    QObject::connect(overlay, &QObject::destroyed, release);
    const int fadeMs = how.animate ? 150 : 0;
    QObject::connect(dialog, &DialogController::closed, overlay, [overlay, previousFocus, fadeMs, release] {
        release();
        if (previousFocus && overlay->hasActiveFocus()) previousFocus->forceActiveFocus();
        overlay->setEnabled(false);
        QTimer::singleShot(fadeMs, overlay, [overlay] {
            overlay->setVisible(false);
            overlay->deleteLater();
        });
    });
    overlay->forceActiveFocus();
    return true;
}

QString DialogIcons::glyph(const QString& name) { return material_icons::glyph(name); }
