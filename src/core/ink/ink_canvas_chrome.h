#pragma once
// The tool chrome of a drawing in edit mode, apart from any view: which
// controls the side rail (blocks 500 px wide or more) or the bottom dock
// shows, in order, where each sits, what a tap on each does to the surface's
// tools, the status line and the pen presets. The Qt Quick item paints what
// this lays out and opens the menus it asks for.
//
// Threading: the UI thread.
#include "core/ink/ink_canvas_surface.h"
#include "models/ink/ink_pen_preset.h"

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>

enum class InkChromeLayout { rail, dock };

// Below 500 px the dock; 500 or more, or an unbounded width, the rail.
InkChromeLayout inkChromeLayoutFor(std::optional<double> width);
// The fill of an active button: 0.12 on paper brighter than half, else 0.2.
double inkActiveAlphaForPaper(const QColor& paper);
// "Pen" / "画笔", ... in the interface language.
QString inkToolLabel(InkTool tool);
// The glyph of a tool on its buttons and in the status line.
QString inkToolGlyph(InkTool tool);

struct InkChromeControl {
    enum class Kind { button, popoverButton, colorChip, widthChip, divider };
    // "pen", "highlighter", "morePens", "colorChip", "widthChip",
    // "eraserVector", "eraserPixel", "select", "selectMode", "fill", "text", "sticker", "fitWidth", "fitAll", "panMode",
    // "layers", "undo", "redo", "settings", "more", "expand"; empty for a divider.
    QString id;
    Kind kind = Kind::button;
    QString glyph;
    QString tooltip;
    bool enabled = true;
    bool active = false;
    // A plus badge over the glyph (more pens).
    bool badge = false;
    // In item coordinates; a divider's line.
    QRectF rect;
};

// What a tap asks the view to open.
enum class InkChromeRequest {
    none,
    morePensMenu,
    colorPopover,
    widthPopover,
    canvasSettingsPopover,
    moreActionsPopover,
    layersPopover,
    stickerPanel
};

class InkCanvasChrome {
public:
    static constexpr double kRailWidth = 44;
    static constexpr double kRowHeight = 52;
    static constexpr double kStatusHeight = 28;

    explicit InkCanvasChrome(InkCanvasSurface& surface) : s_(surface) {}

    // The width of the status line's 11 px text; the view measures it.
    std::function<double(const QString&)> measureText;

    // Lays the chrome out over a block of this size; the layout follows
    // the width offered to the block (none: unbounded).
    void layOut(const QSizeF& block, std::optional<double> offeredWidth);
    InkChromeLayout layout() const { return layout_; }
    const QList<InkChromeControl>& controls() const { return controls_; }
    // The rail's or the dock's frame; the status line's (empty in the dock).
    QRectF frame() const { return frame_; }
    QRectF statusRect() const { return status_; }
    // The dock's second row sits in this strip while expanded.
    bool dockExpanded() const { return dockExpanded_; }
    const InkChromeControl* controlAt(const QPointF& p) const;
    const InkChromeControl* control(const QString& id) const;
    // Over any chrome: presses there never draw.
    bool covers(const QPointF& p) const;
    // Scrolls the rail (or the dock row under the point) by a wheel step.
    bool scroll(const QPointF& at, double delta);

    // "Pen · 2000×1500 · No strokes", with "L 2/3" and a zoom percent
    // where they apply.
    QString statusText() const;

    // A tap on a control; what the view should open. Disabled controls do
    // nothing. Changes of tool go to the surface (which redraws).
    InkChromeRequest tap(const QString& id);
    void pickPreset(const InkPenPreset& preset);
    // A preset id the list does not hold reads as the pencil.
    static const InkPenPreset& presetById(const QString& id);
    // A preset entry counts as current when its tool is the current one
    // with the preset's colour and a width within 0.01 of it.
    bool presetIsCurrent(const InkPenPreset& preset) const;
    const std::optional<QString>& activePresetId() const { return activePresetId_; }
    bool isRailPenToolActive(InkTool tool) const;
    // The buttons of pen-like tools, which a long press gives a nib menu.
    static bool isPenButton(const QString& id);
    bool isMorePensActive() const;
    // The chips' colour and width: the current tool's.
    quint32 chipColor() const;
    double chipWidth() const;
    // Whether the current tool keeps a colour and a width of its own.
    bool toolHasPrefs() const;

private:
    bool enabled() const;
    void toggleToolBack(InkTool tool);
    void selectTool(InkTool tool);
    QList<InkChromeControl> railControls() const;
    QList<InkChromeControl> dockRow1() const;
    QList<InkChromeControl> dockRow2() const;
    InkChromeControl penButton(InkTool tool) const;
    InkChromeControl selectButton(bool on) const;
    InkChromeControl selectModeButton(bool on) const;
    InkChromeControl fillButton(bool on) const;
    InkChromeControl settingsButton(bool on) const;
    InkChromeControl moreButton(bool on) const;
    InkChromeControl layersButton(bool on) const;
    InkChromeControl button(const QString& id, const QString& glyph, const QString& tooltip, bool active,
                            bool enabled) const;

    InkCanvasSurface& s_;
    InkChromeLayout layout_ = InkChromeLayout::rail;
    QList<InkChromeControl> controls_;
    QRectF frame_;
    QRectF status_;
    QSizeF block_;
    std::optional<double> offered_;
    bool dockExpanded_ = false;
    std::optional<QString> activePresetId_;
    double railScroll_ = 0;
    double rowScroll_[2] = {0, 0};
};
