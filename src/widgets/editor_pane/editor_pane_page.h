#pragma once
// The page the note is laid out on: its size and margins in fixed page mode,
// where an export places the content, and the note's zoom (buttons, Ctrl+
// wheel, pinch), kept in the note's metadata.
#include "core/page_geometry/page_geometry.h"
#include "utils/json.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <optional>

class EditorPanePage : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(bool fixedPageMode READ isFixedPageMode NOTIFY setupChanged)
    Q_PROPERTY(qreal pageWidthPx READ pageWidthPx NOTIFY setupChanged)
    Q_PROPERTY(qreal pageHeightPx READ pageHeightPx NOTIFY setupChanged)
    Q_PROPERTY(QRectF pageMarginsPx READ pageMarginsPx NOTIFY setupChanged)
    Q_PROPERTY(qreal pageZoom READ pageZoom WRITE setPageZoom NOTIFY pageZoomChanged)

public:
    explicit EditorPanePage(EditorPaneContext& pane);

    // ---- Geometry ------------------------------------------------------------
    bool isFixedPageMode() const;
    page_geometry::PageSetup pageSetup() const;
    QSizeF calculatePageSize() const;
    std::optional<QSizeF> getEditorPageSizePx() const;
    double getEditorMarginTopPx() const;
    double getEditorMarginLeftPx() const;
    qreal pageWidthPx() const { return calculatePageSize().width(); }
    qreal pageHeightPx() const { return calculatePageSize().height(); }
    // x, y, width, height = left, top, right, bottom margins in pixels.
    QRectF pageMarginsPx() const;
    // What an export of the note adds to its metadata to place ink and
    // decorations: the content offsets, and the sheet in fixed page mode.
    Json exportEditorMetadata() const;

    // ---- Zoom ------------------------------------------------------------------
    qreal pageZoom() const { return pageZoom_; }
    Q_INVOKABLE void setPageZoom(qreal zoom);
    Q_INVOKABLE void bumpPageZoom(qreal step) { setPageZoom(pageZoom_ + step); }
    Q_INVOKABLE void pageZoomIn() { bumpPageZoom(0.1); }
    Q_INVOKABLE void pageZoomOut() { bumpPageZoom(-0.1); }
    Q_INVOKABLE void pageZoomReset() { setPageZoom(1.0); }
    // Ctrl+wheel: a delta of 0 or more zooms out.
    Q_INVOKABLE void wheelZoom(qreal deltaY) { bumpPageZoom(page_geometry::wheelZoomStep(deltaY)); }
    Q_INVOKABLE void onPagePinchStart() { pinchStartZoom_ = pageZoom_; }
    Q_INVOKABLE void onPagePinchUpdate(qreal scale);
    Q_INVOKABLE void onPagePinchEnd() { pinchStartZoom_.reset(); }

    void buildingEditor(RichDocEditorParams& params) override;
    void editorBuilt() override;

Q_SIGNALS:
    void setupChanged();
    void pageZoomChanged();

private:
    qreal pageZoom_ = 1.0;
    std::optional<qreal> pinchStartZoom_;
};
