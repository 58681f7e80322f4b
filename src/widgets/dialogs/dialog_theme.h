#pragma once
// The colours a dialog draws with, taken from the application theme or, for
// dialogs that sit on a note page, from that page's paper and ink.
#include "theme/theme_config.h"

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqml.h>

#include <functional>

#define TESSIK_DIALOG_COLORS(X)                                                                        \
    X(surface) X(onSurface) X(onSurfaceVariant) X(primary) X(onPrimary) X(secondary) X(error)          \
    X(onError) X(errorContainer) X(onErrorContainer) X(outline) X(outlineVariant)                      \
    X(surfaceContainerHigh) X(surfaceContainerHighest) X(primaryContainer) X(onPrimaryContainer)       \
    X(secondaryContainer) X(onSecondaryContainer) X(fieldFill) X(fieldBorder) X(fieldFocusBorder)      \
    X(cursor) X(selection) X(shadow) X(tipFill)

struct DialogColors {
    bool dark = false;
    // True for the paper-and-ink look of note dialogs.
    bool ink = false;
#define TESSIK_DIALOG_COLOR_MEMBER(name) QColor name;
    TESSIK_DIALOG_COLORS(TESSIK_DIALOG_COLOR_MEMBER)
#undef TESSIK_DIALOG_COLOR_MEMBER
    double fieldRadius = 10;
    double fieldBorderWidth = 0;
    double fieldFocusWidth = 1.5;
    QString fontFamily;

    static DialogColors fromAppTheme(const AppTheme& theme);
    // The dialog dressed in a note page's paper with the ink written on it.
    static DialogColors inkTheme(const DialogColors& base, const QColor& paper, const QColor& ink);
    bool operator==(const DialogColors&) const = default;
};

class DialogTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each dialog carries its own")
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool ink READ ink NOTIFY changed)
#define TESSIK_DIALOG_COLOR_PROPERTY(name) Q_PROPERTY(QColor name READ name NOTIFY changed)
    TESSIK_DIALOG_COLORS(TESSIK_DIALOG_COLOR_PROPERTY)
#undef TESSIK_DIALOG_COLOR_PROPERTY
    Q_PROPERTY(double fieldRadius READ fieldRadius NOTIFY changed)
    Q_PROPERTY(double fieldBorderWidth READ fieldBorderWidth NOTIFY changed)
    Q_PROPERTY(double fieldFocusWidth READ fieldFocusWidth NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
public:
    // Colours made from the application theme as it is now follow it while
    // the dialog is open (a theme switch from the settings center recolours
    // the settings center at once); a note page's paper and ink stay.
    explicit DialogTheme(DialogColors colors, QObject* parent = nullptr);

    const DialogColors& colors() const { return colors_; }
    bool dark() const { return colors_.dark; }
    bool ink() const { return colors_.ink; }
#define TESSIK_DIALOG_COLOR_GETTER(name) \
    QColor name() const { return colors_.name; }
    TESSIK_DIALOG_COLORS(TESSIK_DIALOG_COLOR_GETTER)
#undef TESSIK_DIALOG_COLOR_GETTER
    double fieldRadius() const { return colors_.fieldRadius; }
    double fieldBorderWidth() const { return colors_.fieldBorderWidth; }
    double fieldFocusWidth() const { return colors_.fieldFocusWidth; }
    QString fontFamily() const { return colors_.fontFamily; }

    // Transparent variants for views, which should not mix colours themselves.
    Q_INVOKABLE QColor alpha(const QColor& color, double opacity) const;

    // The application theme dialogs open with. The shell installs a source
    // that follows the user's theme; until then the light theme of the
    // default seed is used.
    using AppThemeSource = std::function<AppTheme()>;
    static void setAppThemeSource(AppThemeSource source);
    static AppTheme currentAppTheme();
    static DialogColors current() { return DialogColors::fromAppTheme(currentAppTheme()); }
    // The application theme changed: every following dialog takes it.
    static void appThemeChanged();
    // The app's colours, or those inked for a note's paper when both colours are given.
    static DialogColors forPaper(const QColor& paper, const QColor& ink) {
        const DialogColors base = current();
        if (!paper.isValid() || !ink.isValid()) return base;
        return DialogColors::inkTheme(base, paper, ink);
    }

Q_SIGNALS:
    void changed();

private:
    DialogColors colors_;
};
