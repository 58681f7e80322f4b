#include "theme/theme_config.h"

#include "theme/seed_scheme.h"
#include "utils/color_utils.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>

namespace {

QColor argb(QRgb v) { return QColor::fromRgba(v); }

}  // namespace

QColor QVTheme::contrastOn(const QColor& color) {
    return QVrelativeLuminance(color) > 0.4 ? argb(0xDD000000) : argb(0xF2FFFFFF);
}

namespace tessik::detail_theme_config {

QString resolveDisplayFamily(const QString& family) {
    if (QFontDatabase::hasFamily(family)) return family;
    // Linux has no Microsoft YaHei; Noto Sans CJK covers both languages.
    for (const char* fallback : {"Noto Sans CJK SC", "Noto Sans SC", "DejaVu Sans"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(fallback))) return QString::fromLatin1(fallback);
    }
    return family;
}

// Each look-up asks fontconfig to resolve aliases (a fraction of a
// millisecond), and every dialog theme asks again; the answers hold until
// the installed fonts change.
struct DisplayFamilies {
    QMutex mutex;
    QHash<QString, QString> resolved;
    QPointer<QGuiApplication> watched;
};

DisplayFamilies& displayFamilies() {
    static DisplayFamilies families;
    return families;
}

}  // namespace tessik::detail_theme_config

QString QVTheme::displayFontFamily(const QString& family) {
    using namespace tessik::detail_theme_config;
    // The font database needs a GUI application; headless callers keep the name.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return family;
    DisplayFamilies& families = displayFamilies();
    {
        QMutexLocker lock(&families.mutex);
        if (families.watched != app) {
            families.resolved.clear();
            families.watched = app;
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] {
                QMutexLocker relock(&displayFamilies().mutex);
                displayFamilies().resolved.clear();
            });
        }
        if (const auto it = families.resolved.constFind(family); it != families.resolved.constEnd()) return *it;
    }
    const QString shown = resolveDisplayFamily(family);
    QMutexLocker lock(&families.mutex);
    families.resolved.insert(family, shown);
    return shown;
}

AppTheme QVTheme::getLightTheme(QRgb seed) {
    ColorScheme s = seed_scheme::contentScheme(seed, Brightness::light);
    const QColor seedColor = argb(seed | 0xFF000000u);
    s.surface = argb(0xFFFAF9F6);
    // A near-black barely tinted by the seed, so text belongs to the palette.
    s.onSurface = QValphaBlend(QVwithOpacity(seedColor, 0.08), argb(0xFF191C1C));
    s.surfaceContainerLowest = argb(0xFFFFFFFF);
    s.surfaceContainerLow = argb(0xFFF2F0EB);
    s.surfaceContainer = argb(0xFFEBE9E4);
    s.outline = QVwithOpacity(argb(0xFF79747E), 0.4);
    s.outlineVariant = QVwithOpacity(argb(0xFFC4C7C5), 0.4);
    s.error = argb(0xFFBA1A1A);
    s.primaryFixed = seedColor;
    s.onPrimaryFixed = contrastOn(seedColor);
    return buildTheme(s, s.onSurface);
}

AppTheme QVTheme::getDarkTheme(QRgb seed) {
    ColorScheme s = seed_scheme::contentScheme(seed, Brightness::dark);
    const QColor seedColor = argb(seed | 0xFF000000u);
    s.surface = argb(0xFF141414);
    s.onSurface = argb(0xFFE3E3E3);
    s.surfaceContainerLowest = argb(0xFF0F0F0F);
    s.surfaceContainerLow = argb(0xFF1D1D1D);
    s.surfaceContainer = argb(0xFF252525);
    s.outline = QVwithOpacity(argb(0xFF938F99), 0.3);
    s.outlineVariant = QVwithOpacity(argb(0xFF49454F), 0.3);
    s.error = argb(0xFFFFB4AB);
    s.primaryFixed = seedColor;
    s.onPrimaryFixed = contrastOn(seedColor);
    return buildTheme(s, argb(0xFFE3E3E3));
}

QString QVTheme::interfaceFontFamily() { return QStringLiteral("Microsoft YaHei UI"); }

AppTheme QVTheme::buildTheme(const ColorScheme& s, const QColor& text) {
    AppTheme t;
    t.scheme = s;
    t.textColor = text;
    t.fontFamily = interfaceFontFamily();
    t.pageBackground = s.surface;
    t.iconColor = s.onSurfaceVariant;
    t.primaryIconColor = s.primary;
    t.bodyText = {s.onSurface, 0, 0, 0, t.fontFamily};
    t.displayText = {s.onSurface, 0, 0, 0, t.fontFamily};
    t.textDecorationColor = s.onSurface;
    t.textButtonForeground = s.primary;

    t.card.fill = s.surfaceContainerLow;
    t.card.elevation = 0;
    t.card.margin = QMarginsF(12, 6, 12, 6);
    t.card.radius = 12;
    t.card.borderColor = s.outlineVariant;
    t.card.borderWidth = 1;

    t.titleBar.background = Qt::transparent;
    t.titleBar.elevation = 0;
    t.titleBar.scrolledUnderElevation = 0;
    t.titleBar.iconColor = text;
    t.titleBar.centerTitle = false;
    t.titleBar.title = {text, 20, 600, -0.5, t.fontFamily};

    t.listRow.radius = 8;
    t.listRow.selectedColor = s.primary;
    t.listRow.selectedFill = QVwithOpacity(s.primary, 0.1);
    t.listRow.iconColor = s.onSurfaceVariant;
    t.listRow.textColor = text;
    t.listRow.titleStyle = {text, 16, 400, 0, t.fontFamily};
    t.listRow.subtitleStyle = {s.onSurfaceVariant, 14, 400, 0, t.fontFamily};
    t.listRow.contentPadding = QMarginsF(16, 4, 16, 4);

    t.textField.filled = true;
    t.textField.fillColor = QVwithOpacity(s.surfaceContainer, 0.5);
    t.textField.idleBorder = {FieldBorderKind::none, Qt::transparent, 0, 10, false};
    t.textField.focusedBorder = {FieldBorderKind::outline, s.primary, 1.5, 10, false};
    t.textField.hintStyle = {QVwithOpacity(text, 0.4), 0, 0, 0, t.fontFamily};
    t.textField.labelStyle = {s.onSurfaceVariant, 0, 0, 0, t.fontFamily};
    t.textField.prefixIconColor = s.onSurfaceVariant;
    t.textField.contentPadding = QMarginsF(16, 12, 16, 12);
    t.textField.labelFloatsWhenNeeded = true;
    t.textField.labelStartAligned = true;
    t.textField.dense = false;

    t.snackBar.floating = true;
    t.snackBar.fill = s.surfaceContainerHighest;
    t.snackBar.text = {text, 14, 400, 0, t.fontFamily};
    t.snackBar.elevation = 0;
    t.snackBar.radius = 12;
    t.snackBar.borderColor = s.outlineVariant;
    t.snackBar.borderWidth = 1;
    t.snackBar.inset = QMarginsF(16, 12, 16, 12);

    t.scrollBar.thickness = 6;
    t.scrollBar.radius = 3;
    t.scrollBar.crossAxisMargin = 4;
    t.scrollBar.mainAxisMargin = 4;
    t.scrollBar.minThumbLength = 48;
    t.scrollBar.thumbDragged = QVwithOpacity(s.onSurface, 0.5);
    t.scrollBar.thumbHovered = QVwithOpacity(s.onSurface, 0.35);
    t.scrollBar.thumbIdle = QVwithOpacity(s.onSurface, 0.15);

    t.textSelection = {s.primary, QVwithOpacity(s.primary, 0.4), s.primary};

    t.tooltip.fill = QVwithOpacity(s.inverseSurface, 0.9);
    t.tooltip.text = {s.inverseOnSurface, 12, 400, 0, t.fontFamily};
    return t;
}

BoxDecoration SidebarTokens::cardDecoration(const ColorScheme& scheme) {
    return {scheme.surfaceContainer, 12, QVwithOpacity(scheme.outlineVariant, 0.4), 1};
}
