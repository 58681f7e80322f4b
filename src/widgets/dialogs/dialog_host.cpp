#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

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
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    keyObserved(*key);
    QQuickItem* focus = window_->activeFocusItem();
    const bool keyboardHere = !view_ || !focus || focus == view_ || view_->isAncestorOf(focus);
    if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape && !key->isAutoRepeat() &&
        topDialog() == this && keyboardHere) {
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
    QQmlContext* where = qmlContext(context) ? qmlContext(context) : engine->rootContext();
    const QVariantMap initial{
        {QStringLiteral("dialog"), QVariant::fromValue(dialog)},
        {QStringLiteral("viewUrl"), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/") + view)},
        {QStringLiteral("barrierColor"), how.barrier},
        {QStringLiteral("dismissOnOutsideTap"), how.dismissOnOutsideTap},
        {QStringLiteral("animate"), how.animate},
    };
    QObject* created = component.createWithInitialProperties(initial, where);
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
    const int fadeMs = how.animate ? 150 : 0;
    QObject::connect(dialog, &DialogController::closed, overlay, [overlay, previousFocus, fadeMs] {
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

QString DialogIcons::glyph(const QString& name) {
    // Code points of the Material Icons font, by its names and by the
    // shorter names the editor's menus use.
    static const QHash<QString, char32_t> kGlyphs{
        {QStringLiteral("account_tree"), 0xe97a},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("crop"), 0xe3be},
        {QStringLiteral("format_align_center"), 0xe234},
        {QStringLiteral("format_align_left"), 0xe236},
        {QStringLiteral("format_align_right"), 0xe237},
        {QStringLiteral("replay"), 0xe042},
        {QStringLiteral("rotate_left"), 0xe419},
        {QStringLiteral("rotate_right"), 0xe41a},
        {QStringLiteral("save"), 0xe161},
        {QStringLiteral("straighten"), 0xe41c},
        {QStringLiteral("add_box"), 0xe146},
        {QStringLiteral("add_comment"), 0xe266},
        {QStringLiteral("align_center"), 0xe234},
        {QStringLiteral("align_justify"), 0xe235},
        {QStringLiteral("align_left"), 0xe236},
        {QStringLiteral("align_right"), 0xe237},
        {QStringLiteral("arrow_downward"), 0xe5db},
        {QStringLiteral("arrow_drop_down"), 0xe5c5},
        {QStringLiteral("arrow_forward"), 0xe5c8},
        {QStringLiteral("arrow_right"), 0xe5df},
        {QStringLiteral("arrow_upward"), 0xe5d8},
        {QStringLiteral("article"), 0xef42},
        {QStringLiteral("attach"), 0xe226},
        {QStringLiteral("attach_file"), 0xe226},
        {QStringLiteral("auto_awesome"), 0xe65f},
        {QStringLiteral("book"), 0xe865},
        {QStringLiteral("braces"), 0xead3},
        {QStringLiteral("brush"), 0xe3ae},
        {QStringLiteral("brush_filled"), 0xe243},
        {QStringLiteral("bulleted_list"), 0xe241},
        {QStringLiteral("calculate"), 0xea5f},
        {QStringLiteral("calendar_today"), 0xe935},
        {QStringLiteral("cancel"), 0xe5c9},
        {QStringLiteral("category"), 0xe574},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("check_box"), 0xe834},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("checklist"), 0xe6b1},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("chevron_left"), 0xe5cb},
        {QStringLiteral("clear"), 0xe14c},
        {QStringLiteral("clipboard"), 0xe14f},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("cloud_download"), 0xe2c0},
        {QStringLiteral("code"), 0xe86f},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("copy"), 0xe14d},
        {QStringLiteral("create_new_folder"), 0xe2cc},
        {QStringLiteral("dashboard"), 0xe871},
        {QStringLiteral("dashboard_add"), 0xe99b},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("delete_outline"), 0xe92e},
        {QStringLiteral("description"), 0xe873},
        {QStringLiteral("done_all"), 0xe877},
        {QStringLiteral("download"), 0xf090},
        {QStringLiteral("drag_indicator"), 0xe945},
        {QStringLiteral("drive_file_move"), 0xe675},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("edit_calendar"), 0xe742},
        {QStringLiteral("edit_note"), 0xe745},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("error_outline"), 0xe001},
        {QStringLiteral("event"), 0xe878},
        {QStringLiteral("expand_less"), 0xe5ce},
        {QStringLiteral("find_replace"), 0xe881},
        {QStringLiteral("fingerprint"), 0xe90d},
        {QStringLiteral("folder"), 0xe2c7},
        {QStringLiteral("folder_off"), 0xeb83},
        {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("format_bold"), 0xe238},
        {QStringLiteral("format_clear"), 0xe239},
        {QStringLiteral("format_color_text"), 0xe23c},
        {QStringLiteral("format_italic"), 0xe23f},
        {QStringLiteral("format_list_bulleted"), 0xe241},
        {QStringLiteral("format_quote"), 0xe244},
        {QStringLiteral("format_strikethrough"), 0xe246},
        {QStringLiteral("format_underline"), 0xe249},
        {QStringLiteral("forum"), 0xe0bf},
        {QStringLiteral("function"), 0xe24a},
        {QStringLiteral("functions"), 0xe24a},
        {QStringLiteral("highlight"), 0xe25f},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("horizontal_rule"), 0xf108},
        {QStringLiteral("image"), 0xe3f4},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("info_outline"), 0xe88f},
        {QStringLiteral("key"), 0xe73c},
        {QStringLiteral("keyboard"), 0xe312},
        {QStringLiteral("lightbulb"), 0xe0f0},
        {QStringLiteral("lightbulb_outline"), 0xe90f},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("link_off"), 0xe16f},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("lock_open"), 0xe898},
        {QStringLiteral("push_pin"), 0xf10d},
        {QStringLiteral("fullscreen_exit"), 0xe5d1},
        {QStringLiteral("check_box_outline_blank"), 0xe835},
        {QStringLiteral("lock_outline"), 0xe899},
        {QStringLiteral("looks_1"), 0xe400},
        {QStringLiteral("looks_2"), 0xe401},
        {QStringLiteral("looks_3"), 0xe3fb},
        {QStringLiteral("looks_4"), 0xe3fd},
        {QStringLiteral("looks_5"), 0xe3fe},
        {QStringLiteral("looks_6"), 0xe3ff},
        {QStringLiteral("marker"), 0xe22b},
        {QStringLiteral("menu_book"), 0xea19},
        {QStringLiteral("more"), 0xe5d3},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("north_east"), 0xf1e1},
        {QStringLiteral("note_add"), 0xe89c},
        {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("numbered_list"), 0xe242},
        {QStringLiteral("pen"), 0xe746},
        {QStringLiteral("print"), 0xe8ad},
        {QStringLiteral("psychology"), 0xea4a},
        {QStringLiteral("public"), 0xe80b},
        {QStringLiteral("quote"), 0xe244},
        {QStringLiteral("radio_button_unchecked"), 0xe836},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("rocket_launch"), 0xeb9b},
        {QStringLiteral("schema"), 0xe4fd},
        {QStringLiteral("scissors"), 0xe14e},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("select_all"), 0xe162},
        {QStringLiteral("shield"), 0xe9e0},
        {QStringLiteral("short_text"), 0xe261},
        {QStringLiteral("slideshow"), 0xe41b},
        {QStringLiteral("sort_by_alpha"), 0xe053},
        {QStringLiteral("sparkles"), 0xe65f},
        {QStringLiteral("sticker"), 0xf1fc},
        {QStringLiteral("summarize"), 0xf071},
        {QStringLiteral("table"), 0xe265},
        {QStringLiteral("table_chart"), 0xe265},
        {QStringLiteral("tag"), 0xe9ef},
        {QStringLiteral("task_alt"), 0xe2e6},
        {QStringLiteral("text_fields"), 0xe262},
        {QStringLiteral("text_format"), 0xe165},
        {QStringLiteral("timelapse"), 0xe422},
        {QStringLiteral("title"), 0xe264},
        {QStringLiteral("toc"), 0xe8de},
        {QStringLiteral("translate"), 0xe8e2},
        {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("unfold"), 0xe5d7},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5},
        {QStringLiteral("vpn_key"), 0xe0da},
        {QStringLiteral("warning"), 0xe002},
        {QStringLiteral("warning_amber"), 0xf083},
    };
    const auto it = kGlyphs.constFind(name);
    if (it == kGlyphs.constEnd()) return {};
    const char32_t cp[] = {*it};
    return QString::fromUcs4(cp, 1);
}
