#pragma once
// A theme for controls that float over a note page: they take the page's ink
// and paper instead of the application's colours.
#include "theme/theme_config.h"

#include <optional>

class NoteThemeData {
public:
    // `base` is the theme in force where the controls are shown; with no
    // font family the base theme's fonts stay.
    static AppTheme generate(const AppTheme& base, const std::optional<QString>& fontFamily, const QColor& ink,
                             const QColor& paper);
};
