#include "widgets/editor_pane/editor_pane_page.h"

#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

EditorPanePage::EditorPanePage(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("page")) {
    connect(&pane, &EditorPaneContext::pageSetupChanged, this, &EditorPanePage::setupChanged);
    pane.registerOperation(PaneOperation::pageZoomIn, [this] { pageZoomIn(); });
    pane.registerOperation(PaneOperation::pageZoomOut, [this] { pageZoomOut(); });
    pane.registerOperation(PaneOperation::pageZoomReset, [this] { pageZoomReset(); });
}

bool EditorPanePage::isFixedPageMode() const { return pane().isFixedPageMode(); }

page_geometry::PageSetup EditorPanePage::pageSetup() const {
    return page_geometry::PageSetup::fromSettings(pane().args().settings);
}

QSizeF EditorPanePage::calculatePageSize() const { return page_geometry::pageSizePx(pageSetup()); }

std::optional<QSizeF> EditorPanePage::getEditorPageSizePx() const {
    if (!isFixedPageMode()) return std::nullopt;
    return calculatePageSize();
}

double EditorPanePage::getEditorMarginTopPx() const {
    if (!isFixedPageMode()) return page_geometry::flowTopOffset();
    return page_geometry::marginsPx(pageSetup()).top();
}

double EditorPanePage::getEditorMarginLeftPx() const {
    if (!isFixedPageMode()) return page_geometry::flowLeftOffset(pane().windowWidth());
    return page_geometry::marginsPx(pageSetup()).left();
}

QRectF EditorPanePage::pageMarginsPx() const {
    const QMarginsF m = page_geometry::marginsPx(pageSetup());
    return {m.left(), m.top(), m.right(), m.bottom()};
}

Json EditorPanePage::exportEditorMetadata() const {
    Json meta = Json::object();
    meta["_export_editor_margin_left_px"] = getEditorMarginLeftPx();
    meta["_export_editor_margin_top_px"] = getEditorMarginTopPx();
    if (const std::optional<QSizeF> page = getEditorPageSizePx()) {
        meta["_export_editor_page_w_px"] = page->width();
        meta["_export_editor_page_h_px"] = page->height();
    }
    return meta;
}

void EditorPanePage::setPageZoom(qreal zoom) {
    const double z = page_geometry::clampZoom(zoom);
    if (!page_geometry::zoomDiffers(z, pageZoom_)) return;
    pageZoom_ = z;
    if (const std::shared_ptr<NoteEntry> note = pane().note()) {
        note->meta().pageZoom = z;
        note->markDirty();
    }
    Q_EMIT pageZoomChanged();
}

void EditorPanePage::onPagePinchUpdate(qreal scale) {
    if (const std::optional<double> z = page_geometry::pinchZoom(pinchStartZoom_, scale)) setPageZoom(*z);
}

void EditorPanePage::buildingEditor(RichDocEditorParams& p) {
    std::weak_ptr<bool> alive = pane().aliveToken();
    p.onPageZoomStep = [this, alive](double delta) {
        if (!alive.expired()) wheelZoom(delta);
    };
    p.onPagePinchStart = [this, alive] {
        if (!alive.expired()) onPagePinchStart();
    };
    p.onPagePinchUpdate = [this, alive](double scale) {
        if (!alive.expired()) onPagePinchUpdate(scale);
    };
    p.onPagePinchEnd = [this, alive] {
        if (!alive.expired()) onPagePinchEnd();
    };
}

void EditorPanePage::editorBuilt() {
    // The zoom belongs to the note shown.
    const std::shared_ptr<NoteEntry> note = pane().note();
    const double zoom = page_geometry::clampZoom(note ? note->meta().pageZoom : 1.0);
    if (zoom == pageZoom_) return;
    pageZoom_ = zoom;
    Q_EMIT pageZoomChanged();
}
