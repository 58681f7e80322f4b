#pragma once
// The five diagram themes: each turns the page's paper and ink colours (and,
// for "custom", an accent) into a configuration of Mermaid's "base" theme.
// Pure: the same colours always give the same configuration.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

// Attributes set on every element of the finished drawing that matches the
// selector (and, when given, has the element name `tag`).
struct DomPatch {
    QString selector;
    QList<QPair<QString, QString>> attributes;
    std::optional<QString> tag;

    // {"s": selector, "a": {...}, "t": tag (only when set)}.
    Json toMap() const;
};

struct MermaidRenderConfig {
    // Ordered objects: text to text, and section name to {key: number, flag or text}.
    Json themeVariables = Json::object();
    QString themeCSS;
    Json subConfig = Json::object();
    QList<DomPatch> domPatches;
    std::optional<QString> effectiveBackground;

    // The background painted behind the picture: effectiveBackground, else
    // the "background" variable, else white.
    QString backgroundOrDefault() const;
    Json toJsonValue() const;
    QString toJson() const;
};

struct DiagramTheme {
    using Builder = MermaidRenderConfig (*)(const QColor& paper, const QColor& ink, const std::optional<QColor>& accent);

    QString id;
    // Material icon name (outlined).
    QString icon;
    Builder builder = nullptr;

    MermaidRenderConfig buildConfig(const QColor& paper, const QColor& ink,
                                    const std::optional<QColor>& accentColor = std::nullopt) const {
        return builder(paper, ink, accentColor);
    }
};

// In menu order: modern, minimal, blueprint, pastel, custom.
const QList<DiagramTheme>& kDiagramThemes();
// Exact, case-sensitive match; nothing for an unknown id.
const DiagramTheme* getDiagramThemeById(const QString& id);

namespace diagram_colors {
// "#rgb", "#rrggbb" or "#aarrggbb" (the "#" optional); anything else is opaque white.
QColor parseHexColor(const QString& text);
QString hex(const QColor& c);
QString rgba(const QColor& c, double alpha);
bool isDark(const QColor& c);
}  // namespace diagram_colors

// The configuration of the theme named in a render options map ("theme",
// "paperColor", "inkColor", "accentColor"), "modern" for an unknown id, with
// the map's layout overrides applied.
MermaidRenderConfig diagramConfigForOptions(const Json& options);
// Writes the layout overrides ("layoutFontSize", "layoutNodeSpacing",
// "layoutRankSpacing", "layoutPadding") of `options` into the theme variables
// and sections, keeping what the theme already set.
void applyDiagramLayoutOverrides(const Json& options, Json& themeVariables, Json& subConfig);
