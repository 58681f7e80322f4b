#pragma once
// The colour roles of a theme. Every role a seed generates is kept so that
// views can ask for any of them; the themes then replace a few by hand.
#include <QtCore/QObject>
#include <QtGui/QColor>

#define TESSIK_COLOR_ROLES(X)                                                                          \
    X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer) X(inversePrimary)                \
    X(primaryFixed) X(primaryFixedDim) X(onPrimaryFixed) X(onPrimaryFixedVariant)                      \
    X(secondary) X(onSecondary) X(secondaryContainer) X(onSecondaryContainer)                          \
    X(secondaryFixed) X(secondaryFixedDim) X(onSecondaryFixed) X(onSecondaryFixedVariant)              \
    X(tertiary) X(onTertiary) X(tertiaryContainer) X(onTertiaryContainer)                              \
    X(tertiaryFixed) X(tertiaryFixedDim) X(onTertiaryFixed) X(onTertiaryFixedVariant)                  \
    X(error) X(onError) X(errorContainer) X(onErrorContainer)                                          \
    X(surface) X(surfaceDim) X(surfaceBright) X(surfaceContainerLowest) X(surfaceContainerLow)         \
    X(surfaceContainer) X(surfaceContainerHigh) X(surfaceContainerHighest)                             \
    X(onSurface) X(surfaceVariant) X(onSurfaceVariant) X(inverseSurface) X(inverseOnSurface)           \
    X(outline) X(outlineVariant) X(shadow) X(scrim) X(surfaceTint)

enum class Brightness { light, dark };

struct ColorScheme {
    Q_GADGET
#define TESSIK_ROLE_PROPERTY(name) Q_PROPERTY(QColor name MEMBER name)
    TESSIK_COLOR_ROLES(TESSIK_ROLE_PROPERTY)
#undef TESSIK_ROLE_PROPERTY
    Q_PROPERTY(bool dark READ isDark)

public:
    Brightness brightness = Brightness::light;
#define TESSIK_ROLE_MEMBER(name) QColor name;
    TESSIK_COLOR_ROLES(TESSIK_ROLE_MEMBER)
#undef TESSIK_ROLE_MEMBER

    bool isDark() const { return brightness == Brightness::dark; }
    bool operator==(const ColorScheme&) const = default;
};

Q_DECLARE_METATYPE(ColorScheme)
