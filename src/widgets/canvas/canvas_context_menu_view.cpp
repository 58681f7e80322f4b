#include "widgets/canvas/canvas_context_menu_view.h"

#include "widgets/common/qml_part.h"

#include "utils/bilingual.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <QtGui/QKeyEvent>

#include <algorithm>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

namespace tessik::detail_context_menu_view {
QPointer<CanvasContextMenuController> g_open;
}

CanvasContextMenuController::CanvasContextMenuController(QList<CanvasMenuItem> rows, QPointF at, QSizeF overlay, QColor ink,
                                                         QColor paper, Done done, QObject* parent)
    : QObject(parent), rows_(std::move(rows)), overlay_(overlay), ink_(ink), paper_(paper), done_(std::move(done)) {
    origin_ = canvas_context_menu::menuOrigin(at, menuHeight(), overlay);
}

CanvasContextMenuController::~CanvasContextMenuController() {
    // Gone with its window: the caller still hears the menu closed.
    if (tessik::detail_context_menu_view::g_open == this) tessik::detail_context_menu_view::g_open = nullptr;
    if (Done done = std::exchange(done_, nullptr)) done(std::nullopt);
}

CanvasContextMenuController* CanvasContextMenuController::openMenu() { return tessik::detail_context_menu_view::g_open; }

QVariantList CanvasContextMenuController::toRows(const QList<CanvasMenuItem>& rows) {
    QVariantList out;
    for (int i = 0; i < rows.size(); ++i) {
        const CanvasMenuItem& r = rows[i];
        out << QVariantMap{{QStringLiteral("label"), r.label},
                           {QStringLiteral("icon"), r.icon},
                           {QStringLiteral("shortcut"), r.shortcut},
                           {QStringLiteral("trailing"), r.hasSubmenu ? QStringLiteral("▸") : r.trailing},
                           {QStringLiteral("divider"), r.isDivider},
                           {QStringLiteral("disabled"), r.disabled},
                           {QStringLiteral("top"), canvas_context_menu::rowTop(rows, i)},
                           {QStringLiteral("height"), r.isDivider ? canvas_context_menu::kDividerHeight
                                                                  : canvas_context_menu::kRowHeight}};
    }
    return out;
}

QVariantList CanvasContextMenuController::rows() const { return toRows(rows_); }

QVariantList CanvasContextMenuController::subRows() const {
    if (openRow_ < 0) return {};
    return toRows(rows_[openRow_].children);
}

double CanvasContextMenuController::subHeight() const {
    return openRow_ < 0 ? 0 : canvas_context_menu::panelHeight(rows_[openRow_].children);
}

void CanvasContextMenuController::tapRow(int index) {
    if (closed_ || index < 0 || index >= rows_.size()) return;
    const CanvasMenuItem& r = rows_[index];
    if (r.hasSubmenu) {
        openRow_ = index;
        subOrigin_ = canvas_context_menu::submenuOrigin(origin_, canvas_context_menu::rowTop(rows_, index),
                                                        canvas_context_menu::panelHeight(r.children), overlay_);
        Q_EMIT submenuChanged();
        return;
    }
    tap(r);
}

void CanvasContextMenuController::tapSubRow(int index) {
    if (closed_ || openRow_ < 0) return;
    const QList<CanvasMenuItem>& sub = rows_[openRow_].children;
    if (index < 0 || index >= sub.size()) return;
    tap(sub[index]);
}

void CanvasContextMenuController::tap(const CanvasMenuItem& item) {
    if (item.isDivider || item.disabled) return;
    if (item.callback) {
        const std::function<void()> run = item.callback;
        closeAll(std::nullopt);
        run();
        return;
    }
    if (item.action) closeAll(item.action);
}

void CanvasContextMenuController::closeAll(std::optional<CanvasMenuAction> result) {
    if (closed_) return;
    closed_ = true;
    if (window_) window_->removeEventFilter(this);
    if (tessik::detail_context_menu_view::g_open == this) tessik::detail_context_menu_view::g_open = nullptr;
    Q_EMIT finished();
    // The view goes first: its bindings read this controller to the end.
    if (view_) {
        view_->setVisible(false);
        view_->deleteLater();
    }
    if (Done done = std::exchange(done_, nullptr)) done(result);
    deleteLater();
}

bool CanvasContextMenuController::eventFilter(QObject*, QEvent* event) {
    if (!closed_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        dismiss();
        return true;
    }
    return false;
}

CanvasContextMenuController* showCanvasContextMenu(QQuickItem* context, QList<CanvasMenuItem> rows, QColor ink, QColor paper,
                                                   QPointF globalPosition, CanvasContextMenuController::Done done) {
    const auto fail = [&]() -> CanvasContextMenuController* {
        if (done) done(std::nullopt);
        return nullptr;
    };
    if (!context || !context->window() || rows.isEmpty()) return fail();
    QQuickItem* overlay = context->window()->contentItem();
    QQmlEngine* engine = qmlEngine(context);
    if (!overlay || overlay->width() <= 0 || overlay->height() <= 0 || !engine) return fail();
    if (CanvasContextMenuController* open = CanvasContextMenuController::openMenu()) open->dismiss();

    auto* menu = new CanvasContextMenuController(std::move(rows), overlay->mapFromGlobal(globalPosition), overlay->size(), ink,
                                                 paper, std::move(done), overlay);
    QQmlEngine::setObjectOwnership(menu, QQmlEngine::CppOwnership);
    QQuickItem* view = makeOverlayView(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/canvas/CanvasContextMenuOverlay.qml")), menu, overlay,
                                       "CanvasContextMenu");
    if (!view) {
        menu->dismiss();
        return nullptr;
    }
    menu->view_ = view;
    menu->window_ = overlay->window();
    overlay->window()->installEventFilter(menu);
    tessik::detail_context_menu_view::g_open = menu;
    return menu;
}

CanvasLabelEditorController::CanvasLabelEditorController(QString text, QString hint, QPointF origin, QColor ink,
                                                         QColor paper, Done done, QObject* parent)
    : QObject(parent), text_(std::move(text)), hint_(std::move(hint)), origin_(origin), ink_(ink), paper_(paper),
      done_(std::move(done)) {}

CanvasLabelEditorController::~CanvasLabelEditorController() {
    if (Done done = std::exchange(done_, nullptr)) done(std::nullopt);
}

void CanvasLabelEditorController::close(std::optional<QString> text) {
    if (closed_) return;
    closed_ = true;
    Q_EMIT finished();
    if (view_) {
        view_->setVisible(false);
        view_->deleteLater();
    }
    if (Done done = std::exchange(done_, nullptr)) done(std::move(text));
    deleteLater();
}

CanvasLabelEditorController* showCanvasLabelEditor(QQuickItem* context, const QString& text, const QString& hint,
                                                   QPointF globalPosition, QColor ink, QColor paper,
                                                   CanvasLabelEditorController::Done done) {
    const auto fail = [&]() -> CanvasLabelEditorController* {
        if (done) done(std::nullopt);
        return nullptr;
    };
    if (!context || !context->window()) return fail();
    QQuickItem* overlay = context->window()->contentItem();
    QQmlEngine* engine = qmlEngine(context);
    if (!overlay || overlay->width() <= 0 || !engine) return fail();
    QPointF at = overlay->mapFromGlobal(globalPosition);
    at.setX(std::clamp(at.x(), 8.0, std::max(8.0, overlay->width() - 200 - 8)));
    at.setY(std::clamp(at.y(), 8.0, std::max(8.0, overlay->height() - 48 - 8)));
    auto* editor = new CanvasLabelEditorController(text, hint, at, ink, paper, std::move(done), overlay);
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::CppOwnership);
    QQuickItem* view = makeOverlayView(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/canvas/CanvasLabelEditor.qml")), editor, overlay,
                                       "CanvasLabelEditor");
    if (!view) {
        editor->cancel();
        return nullptr;
    }
    editor->setView(view);
    return editor;
}

CanvasEmojiPickerController::CanvasEmojiPickerController(QStringList emojis, QString current, QPointF origin, QColor ink,
                                                         QColor paper, Done done, QObject* parent)
    : QObject(parent), emojis_(std::move(emojis)), current_(std::move(current)), origin_(origin), ink_(ink), paper_(paper),
      done_(std::move(done)) {}

CanvasEmojiPickerController::~CanvasEmojiPickerController() {
    if (Done done = std::exchange(done_, nullptr)) done(std::nullopt);
}

QVariantMap CanvasEmojiPickerController::texts() const {
    return {{QStringLiteral("hint"), bilingual(QStringLiteral("Type custom emoji…"), QStringLiteral("输入自定义 emoji…"))},
            {QStringLiteral("clear"), bilingual(QStringLiteral("Clear Badge"), QStringLiteral("清除徽章"))}};
}

void CanvasEmojiPickerController::choose(const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty()) return;
    close(v);
}

void CanvasEmojiPickerController::cancel() { close(std::nullopt); }

void CanvasEmojiPickerController::close(std::optional<QString> value) {
    if (closed_) return;
    closed_ = true;
    Q_EMIT finished();
    if (view_) {
        view_->setVisible(false);
        view_->deleteLater();
    }
    if (Done done = std::exchange(done_, nullptr)) done(std::move(value));
    deleteLater();
}

CanvasEmojiPickerController* showCanvasEmojiPicker(QQuickItem* context, const QString& current, QPointF globalPosition,
                                                   QColor ink, QColor paper, CanvasEmojiPickerController::Done done) {
    const auto fail = [&]() -> CanvasEmojiPickerController* {
        if (done) done(std::nullopt);
        return nullptr;
    };
    if (!context || !context->window()) return fail();
    QQuickItem* overlay = context->window()->contentItem();
    QQmlEngine* engine = qmlEngine(context);
    if (!overlay || overlay->width() <= 0 || !engine) return fail();
    QPointF at = overlay->mapFromGlobal(globalPosition);
    at.setX(std::clamp(at.x(), 8.0, std::max(8.0, overlay->width() - 340 - 8)));
    at.setY(std::clamp(at.y(), 8.0, std::max(8.0, overlay->height() - 260 - 8)));
    auto* picker = new CanvasEmojiPickerController(InfiniteCanvasWidgetState::badgeEmojis(), current, at, ink, paper,
                                                   std::move(done), overlay);
    QQmlEngine::setObjectOwnership(picker, QQmlEngine::CppOwnership);
    QQuickItem* view = makeOverlayView(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/canvas/CanvasEmojiPicker.qml")), picker, overlay,
                                       "CanvasEmojiPicker");
    if (!view) {
        picker->cancel();
        return nullptr;
    }
    picker->setView(view);
    return picker;
}
