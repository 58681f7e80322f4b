#pragma once
// The selection's report: its global box for the selection toolbar (150 ms
// after a ranged selection pauses, anything else at once), the formatting at
// the caret the controller publishes, and where the AI overlays open.
#include "core/doc_editor/nodes.h"
#include "utils/timer_source.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>

#include <memory>
#include <optional>

class EditorContext;
class EditorLatexPreview;
class EditorLayersPort;

// What the report needs of the editor beyond its context.
class EditorSelectionReportHost {
public:
    virtual ~EditorSelectionReportHost() = default;
    // Where the box goes: the toolbar's input, or a test's port.
    virtual EditorLayersPort& layers() = 0;
    virtual EditorLatexPreview& latexPreview() = 0;
};

class EditorSelectionReport {
public:
    EditorSelectionReport(EditorContext& context, EditorSelectionReportHost& host);
    ~EditorSelectionReport();

    void notifySelectionRect();
    void computeAndReportSelectionRect();
    // The last box reported, kept before the toolbar gets it; none hides it.
    std::optional<QRectF> lastReportedSelectionRect() const { return reportedSelectionRect_; }
    void keepReportedSelectionRect(const std::optional<QRectF>& rect) { reportedSelectionRect_ = rect; }
    void syncFormattingToController();
    // Half the width and 40% down the editor's box, globally; none before it
    // is laid out.
    std::optional<QPointF> getSelectionAnchorGlobal() const;
    // A report still waiting for the pause goes (the editor goes).
    void cancelPendingReport() { selectionRectTimer_.reset(); }

    // Set for 500 ms by a right click in the text: no toolbar meanwhile.
    bool contextMenuOpen_ = false;

private:
    EditorContext& context_;
    EditorSelectionReportHost& host_;
    std::unique_ptr<TimerSource::Handle> selectionRectTimer_;
    std::optional<QRectF> reportedSelectionRect_;
};
