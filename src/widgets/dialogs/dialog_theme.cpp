#include "widgets/dialogs/dialog_theme.h"

#include "utils/color_utils.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QPointer>

namespace tessik::detail_dialog_theme {
QMutex g_mutex;

DialogTheme::AppThemeSource& source() {
    static DialogTheme::AppThemeSource s;
    return s;
}
}  // namespace tessik::detail_dialog_theme

DialogColors DialogColors::fromAppTheme(const AppTheme& theme) {
    const ColorScheme& s = theme.scheme;
    DialogColors c;
    c.dark = s.isDark();
    c.surface = s.surface;
    c.onSurface = s.onSurface;
    c.onSurfaceVariant = s.onSurfaceVariant;
    c.primary = s.primary;
    c.onPrimary = s.onPrimary;
    c.secondary = s.secondary;
    c.error = s.error;
    c.onError = s.onError;
    c.errorContainer = s.errorContainer;
    c.onErrorContainer = s.onErrorContainer;
    c.outline = s.outline;
    c.outlineVariant = s.outlineVariant;
    c.surfaceContainerHigh = s.surfaceContainerHigh;
    c.surfaceContainerHighest = s.surfaceContainerHighest;
    c.primaryContainer = s.primaryContainer;
    c.onPrimaryContainer = s.onPrimaryContainer;
    c.secondaryContainer = s.secondaryContainer;
    c.onSecondaryContainer = s.onSecondaryContainer;
    c.fieldFill = theme.textField.fillColor;
    c.fieldBorder = theme.textField.idleBorder.color;
    c.fieldBorderWidth = theme.textField.idleBorder.kind == FieldBorderKind::none ? 0 : theme.textField.idleBorder.width;
    c.fieldFocusBorder = theme.textField.focusedBorder.color;
    c.fieldFocusWidth = theme.textField.focusedBorder.width;
    c.fieldRadius = theme.textField.focusedBorder.radius;
    c.cursor = theme.textSelection.cursor;
    c.selection = theme.textSelection.selection;
    c.shadow = s.shadow;
    c.tipFill = QVwithOpacity(s.primary, 0.08);
    c.fontFamily = QVTheme::displayFontFamily(theme.fontFamily);
    return c;
}

DialogColors DialogColors::inkTheme(const DialogColors& base, const QColor& paper, const QColor& ink) {
    DialogColors c = base;
    c.ink = true;
    c.dark = !QVisLightColor(paper);
    c.surface = paper;
    c.surfaceContainerHigh = paper;
    c.onSurface = ink;
    c.onSurfaceVariant = ink;
    c.primary = ink;
    c.onPrimary = paper;
    c.secondary = QVwithOpacity(ink, 0.7);
    c.outline = QVwithOpacity(ink, 0.3);
    c.outlineVariant = QVwithOpacity(ink, 0.2);
    c.surfaceContainerHighest = QVwithOpacity(ink, 0.1);
    c.fieldFill = QVwithOpacity(ink, 0.06);
    c.fieldRadius = 12;
    c.fieldBorder = QVwithOpacity(ink, 0.18);
    c.fieldBorderWidth = 1;
    c.fieldFocusBorder = QVwithOpacity(ink, 0.5);
    c.fieldFocusWidth = 1.5;
    c.cursor = ink;
    c.selection = QVwithOpacity(ink, 0.2);
    c.shadow = ink;
    c.tipFill = QVwithOpacity(ink, 0.06);
    return c;
}

namespace tessik::detail_dialog_theme {

// The themes that follow the application's; touched on the interface thread only.
QList<QPointer<DialogTheme>>& followers() {
    static QList<QPointer<DialogTheme>> list;
    return list;
}

}  // namespace tessik::detail_dialog_theme

DialogTheme::DialogTheme(DialogColors colors, QObject* parent) : QObject(parent), colors_(std::move(colors)) {
    if (colors_.ink || !(colors_ == current())) return;
    QList<QPointer<DialogTheme>>& list = tessik::detail_dialog_theme::followers();
    list.removeIf([](const QPointer<DialogTheme>& t) { return t.isNull(); });
    list.append(this);
}

void DialogTheme::appThemeChanged() {
    QList<QPointer<DialogTheme>>& list = tessik::detail_dialog_theme::followers();
    list.removeIf([](const QPointer<DialogTheme>& t) { return t.isNull(); });
    if (list.isEmpty()) return;
    const DialogColors now = current();
    // A copy: a handler of the change may open or close a dialog.
    for (const QPointer<DialogTheme>& theme : QList<QPointer<DialogTheme>>(list)) {
        if (!theme || theme->colors_ == now) continue;
        theme->colors_ = now;
        Q_EMIT theme->changed();
    }
}

QColor DialogTheme::alpha(const QColor& color, double opacity) const { return QVwithOpacity(color, opacity); }

void DialogTheme::setAppThemeSource(AppThemeSource source) {
    QMutexLocker lock(&tessik::detail_dialog_theme::g_mutex);
    tessik::detail_dialog_theme::source() = std::move(source);
}

AppTheme DialogTheme::currentAppTheme() {
    AppThemeSource s;
    {
        QMutexLocker lock(&tessik::detail_dialog_theme::g_mutex);
        s = tessik::detail_dialog_theme::source();
    }
    return s ? s() : QVTheme::getLightTheme();
}
