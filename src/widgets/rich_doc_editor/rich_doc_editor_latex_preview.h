#pragma once
// The LaTeX preview: while the caret stands in a formula written as source,
// a panel below it shows the typeset formula. It can be pinned (then it stays
// and can be dragged) and zoomed; one show per frame.
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

class EditorContext;

class EditorLatexPreview : public QObject {
    Q_OBJECT
public:
    explicit EditorLatexPreview(EditorContext& context);
    ~EditorLatexPreview() override;

    struct LatexSource {
        QString source;
        bool isBlock = false;
    };
    // The formula at the selection, none where none is previewed.
    std::optional<LatexSource> findLatexAtSelection() const;
    // Display ("$$…$$") or inline ("$…$") formulas of a line, in text order
    // per kind; end is one past the closing sign.
    struct LatexMatch {
        int start = 0;
        int end = 0;
        QString source;
        bool isDisplay = false;
    };
    static QList<LatexMatch> latexFormulaMatches(const QString& text, bool display);

    // The preview may claim the caret rectangle; true when it did.
    bool maybeShowLatexPreview(const QRectF& caretRect);
    // Also cancels a show waiting for the frame.
    void dismissLatexPreview();
    void scheduleLatexOverlayShow(const QRectF& rect, const QString& source, bool isBlock);
    void showLatexOverlay(const QRectF& rect, const QString& source, bool isBlock);
    void dismissLatex();

    struct LatexPanel {
        QRectF caretRect;
        QString source;
        bool isBlock = false;
        QColor surface;
        QColor ink;
    };
    const std::optional<LatexPanel>& latexPanel() const { return latexPanel_; }
    // The panel's box for a window of this size.
    QRectF latexPanelBox(const QSizeF& window) const;
    void closeLatexPanel();
    void toggleLatexPin(const QSizeF& window);
    void dragLatexPanel(const QPointF& delta);
    // Zoom steps: Control or Command with the wheel, and pinches.
    void zoomLatexByWheel(double verticalDelta);
    void zoomLatexByScale(double scale);
    // The editor goes: the panel goes with it, pinned or not, and tells no one.
    void discard();

    bool latexPreviewOpen() const { return latexPreviewOpen_; }
    bool latexPreviewPinned() const { return latexPreviewPinned_; }
    void setLatexPreviewPinned(bool pinned) { latexPreviewPinned_ = pinned; }
    QPointF latexPreviewPosition() const { return latexPreviewPosition_; }
    double latexPreviewScale() const { return latexPreviewScale_; }

Q_SIGNALS:
    void latexPanelChanged();

private:
    EditorContext& ctx_;
    std::optional<LatexPanel> latexPanel_;
    bool latexPreviewOpen_ = false;
    bool latexPreviewPinned_ = false;
    bool latexShowScheduled_ = false;
    std::optional<QRectF> pendingLatexRect_;
    std::optional<QString> pendingLatexSource_;
    bool pendingLatexIsBlock_ = false;
    QPointF latexPreviewPosition_{-1, -1};
    double latexPreviewScale_ = 1.0;
};
