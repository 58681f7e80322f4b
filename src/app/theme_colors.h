#pragma once
// The colour roles of the theme in force, one property each, for views to
// bind to ("app.colors.surface"). An object rather than a map: a binding
// reading one role then costs one property read, not the whole map turned
// into a script object.
#include "theme/color_scheme.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ThemeColors : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
#define TESSIK_ROLE_PROPERTY(name) Q_PROPERTY(QColor name READ name NOTIFY changed)
    TESSIK_COLOR_ROLES(TESSIK_ROLE_PROPERTY)
#undef TESSIK_ROLE_PROPERTY
    Q_PROPERTY(bool dark READ dark NOTIFY changed)

public:
    // `scheme` gives the scheme in force; read at every property read, so
    // the theme is still made only when first asked for.
    explicit ThemeColors(std::function<const ColorScheme&()> scheme, QObject* parent = nullptr)
        : QObject(parent), scheme_(std::move(scheme)) {}

#define TESSIK_ROLE_GETTER(name) \
    QColor name() const { return scheme_().name; }
    TESSIK_COLOR_ROLES(TESSIK_ROLE_GETTER)
#undef TESSIK_ROLE_GETTER
    bool dark() const { return scheme_().isDark(); }

Q_SIGNALS:
    void changed();

private:
    std::function<const ColorScheme&()> scheme_;
};
