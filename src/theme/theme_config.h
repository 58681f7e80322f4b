#pragma once
// The application's theme in its light and dark forms, both grown from the
// seed colour the user picks. Views read colours and component styles from
// an AppTheme instead of hard-coding them.
#include "theme/color_scheme.h"

#include <QtCore/QMarginsF>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/qrgb.h>

inline constexpr QRgb kDefaultSeed = 0xFF5B7553;

struct TextStyleSpec {
    QColor color;
    double size = 0;  // 0: inherited
    int weight = 0;   // 0: inherited (CSS weights, 400 regular)
    double letterSpacing = 0;
    QString fontFamily;  // empty: inherited
    bool operator==(const TextStyleSpec&) const = default;
};

struct CardStyle {
    QColor fill;
    double elevation = 1;
    QMarginsF margin{4, 4, 4, 4};
    double radius = 12;
    QColor borderColor;  // invalid: none
    double borderWidth = 0;
};

struct TitleBarStyle {
    QColor background;
    double elevation = 0;
    double scrolledUnderElevation = 3;
    QColor iconColor;
    bool centerTitle = false;
    TextStyleSpec title;
};

struct ListRowStyle {
    double radius = 0;
    QColor selectedColor;  // foreground of a selected row
    QColor tileFill;       // invalid: none
    QColor selectedFill;
    QColor iconColor;
    QColor textColor;
    TextStyleSpec titleStyle;
    TextStyleSpec subtitleStyle;
    QMarginsF contentPadding{16, 0, 24, 0};
};

enum class FieldBorderKind { none, outline, underline };

struct FieldBorder {
    FieldBorderKind kind = FieldBorderKind::outline;
    QColor color;
    double width = 1;
    double radius = 4;
    bool topCornersOnly = false;
};

struct TextFieldStyle {
    bool filled = false;
    QColor fillColor;
    FieldBorder idleBorder;
    FieldBorder focusedBorder;
    TextStyleSpec hintStyle;
    TextStyleSpec labelStyle;
    QColor prefixIconColor;
    QMarginsF contentPadding{12, 16, 12, 16};
    bool labelFloatsWhenNeeded = true;
    bool labelStartAligned = true;
    bool dense = false;
    bool collapsed = false;
};

struct SnackBarStyle {
    bool floating = false;
    QColor fill;
    TextStyleSpec text;
    double elevation = 6;
    double radius = 4;
    QColor borderColor;
    double borderWidth = 0;
    QMarginsF inset{15, 5, 15, 10};
};

struct ScrollBarStyle {
    double thickness = 8;
    double radius = 4;
    double crossAxisMargin = 0;
    double mainAxisMargin = 0;
    double minThumbLength = 48;
    QColor thumbDragged;
    QColor thumbHovered;
    QColor thumbIdle;
};

struct TextSelectionStyle {
    QColor cursor;
    QColor selection;
    QColor handle;
};

struct TooltipStyle {
    QMarginsF padding{8, 4, 8, 4};
    double verticalOffset = 24;
    int waitMs = 0;
    QColor fill;
    QColor borderColor;
    double borderWidth = 0;
    double radius = 4;
    QColor shadowColor;
    QPointF shadowOffset;
    double shadowBlur = 0;
    TextStyleSpec text;
};

struct AppTheme {
    ColorScheme scheme;
    QColor textColor;
    QString fontFamily;
    QColor pageBackground;
    QColor iconColor;
    QColor primaryIconColor;
    TextStyleSpec bodyText;
    TextStyleSpec displayText;
    QColor textDecorationColor;
    QColor textButtonForeground;
    CardStyle card;
    TitleBarStyle titleBar;
    ListRowStyle listRow;
    TextFieldStyle textField;
    SnackBarStyle snackBar;
    ScrollBarStyle scrollBar;
    TextSelectionStyle textSelection;
    TooltipStyle tooltip;
};

class QVTheme {
public:
    static AppTheme getLightTheme(QRgb seed = kDefaultSeed);
    static AppTheme getDarkTheme(QRgb seed = kDefaultSeed);
    // Black at 0.87 on light colours, white at 0.95 on dark ones.
    static QColor contrastOn(const QColor& color);
    // The theme's font when installed, else a CJK-capable one that is.
    static QString displayFontFamily(const QString& family);
    // The family every text of the themes names.
    static QString interfaceFontFamily();

private:
    static AppTheme buildTheme(const ColorScheme& scheme, const QColor& textColor);
};

// Decoration of a box: fill, radius and border.
struct BoxDecoration {
    QColor fill;
    double radius = 0;
    QColor borderColor;
    double borderWidth = 0;
};

class SidebarTokens {
public:
    static BoxDecoration cardDecoration(const ColorScheme& scheme);
};
