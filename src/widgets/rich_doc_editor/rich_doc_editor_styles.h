#pragma once
// The rich editor's look: its stylesheet, built again only when what it is
// made of changes, wrapped for the surface with the editor's own styler, the
// link colour over the paper, heading sizes and the measured line metrics,
// and what blocks below the editor read of its text and paper.
#include "core/doc_editor/attribution.h"
#include "core/editor/editor_typography.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>
#include <tuple>
#include <utility>

class EditorContext;

// What the styles read of the editor beyond its context.
class EditorStylesHost {
public:
    virtual ~EditorStylesHost() = default;
    // Another layer (decorations, page ink) takes the input: no caret drawn.
    virtual bool suppressEditorCaret() const = 0;
};

// A QObject only so that the stylesheet's live reads can tell it went.
class EditorStyles : public QObject {
public:
    EditorStyles(EditorContext& context, EditorStylesHost& host);
    EditorStyles(const EditorStyles&) = delete;
    EditorStyles& operator=(const EditorStyles&) = delete;

    // Rebuilt only when font family, size, line height, font or paper colour,
    // ligatures or alignment change; lined paper and titles are read live.
    const RichDocStylesheet& getOrBuildStylesheet();
    // The stylesheet the surface draws with: the editor's own styler wrapped
    // around it and the pane's document padding.
    docedit::Stylesheet surfaceStylesheet();
    RichTextStyle styleRunForSurface(const docedit::AttributionList& attributions, RichTextStyle style) const;
    double headingSizeForLevel(int level) const;
    QColor linkColor() const;
    // The body's font size as the user zoomed it, from the pane's size.
    double runtimeFontSize() const { return runtimeFontSize_; }
    // The user's zoom (2 to 128): the view rebuilds and the pane hears it.
    void setRuntimeFontSize(double size);
    // The pane's size, clamped by the caller; true when it changed.
    bool takeFontSize(double size);
    // How many times the stylesheet was built (a changed key builds anew).
    int stylesheetBuilds() const { return stylesheetBuilds_; }
    // Measured once per font family, scaled size and line-height factor.
    EditorLineMetrics lineMetrics(double textScale = 1.0);
    // What blocks below the editor read of its text and paper.
    EditorTypography typography();

private:
    EditorContext& context_;
    EditorStylesHost& host_;
    std::optional<RichDocStylesheet> cachedStylesheet_;
    int stylesheetBuilds_ = 0;
    mutable std::optional<std::pair<QString, QString>> linkColorKey_;
    mutable QColor linkColor_;
    std::optional<std::tuple<QString, double, double>> lineMetricsKey_;
    EditorLineMetrics cachedLineMetrics_;
    double runtimeFontSize_ = 16.0;
};
