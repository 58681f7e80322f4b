#pragma once
// The selection toolbar: when it shows and where (throttled, skipped once
// after its own actions, out of a magnifier's way), its two rows of buttons
// and what each button runs.
#include "core/editor/editor_menus.h"
#include "utils/timer_source.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EditorContext;

// What the toolbar reads of the editor beyond its context, and the commands
// its buttons run when no controller takes them.
class EditorSelectionToolbarHost {
public:
    virtual ~EditorSelectionToolbarHost() = default;
    // Menus and panels that keep the toolbar away.
    virtual bool contextMenuOpen() const = 0;
    virtual bool findPanelVisible() const = 0;
    virtual bool magnifierShown() const = 0;
    // The window's overlay: its box, and a global point in its coordinates.
    virtual std::optional<QRectF> overlayRect() const = 0;
    virtual QPointF toOverlay(const QPointF& global) const = 0;
    // The menus the overlay draws changed.
    virtual void menusChanged() = 0;

    virtual bool aiWritingAvailable() const = 0;
    // An action of the "ai" panel ("continueWriting", "rewrite", "translate", ...).
    virtual void runAiAction(const QString&) {}
    virtual bool formatPainterArmed() const = 0;
    virtual bool formatPainterLocked() const = 0;
    // At the press's input time (0 for none).
    virtual void tapFormatPainter(qint64 pressedAtMs) = 0;
    // The colour bars: the colour at the selection, else the last one used.
    virtual QString highlightBarHex() const = 0;
    virtual QString textColorBarHex() const = 0;
    virtual std::optional<QString> activeAlignAtSelection() const = 0;

    virtual void toggleInlineAttribution(const QString& attribution) = 0;
    virtual void clearInlineFormatting() = 0;
    virtual void insertLink() = 0;
    virtual void copySelection() = 0;
    virtual void cutSelection() = 0;
    virtual void paste() = 0;
    virtual void pasteAsPlainText() = 0;
    virtual void selectAllBody() = 0;
    virtual void setBlockAlign(const QString& align) = 0;
    // A swatch's colour, none clears; remembered as the last and recent one.
    virtual void applyHighlight(const std::optional<QString>& hex) = 0;
    virtual void applyTextColor(const std::optional<QString>& hex) = 0;
};

class EditorSelectionToolbar {
public:
    EditorSelectionToolbar(EditorContext& context, EditorSelectionToolbarHost& host);
    EditorSelectionToolbar(const EditorSelectionToolbar&) = delete;
    EditorSelectionToolbar& operator=(const EditorSelectionToolbar&) = delete;

    struct ToolbarButton {
        ToolbarButton(QString id, QString icon, QString tooltip, bool active = false)
            : id(std::move(id)), icon(std::move(icon)), tooltip(std::move(tooltip)), active(active) {}
        QString id;
        QString icon;
        QString tooltip;
        bool active = false;
        double gapBefore = 0;
        QString barHex;  // colour bar of the highlight and text colour buttons
    };

    // The selection's global rectangle, or none to hide it.
    void updateSelectionToolbarWys(const std::optional<QRectF>& rect);
    // Keeps the toolbar while the size menu is open unless forced.
    void removeSelectionToolbarWys(bool force = false);
    // The next report after an action of the toolbar's own does not move it.
    void setSkipNextToolbar();
    bool selectionToolbarShown() const { return selectionToolbarShown_; }
    std::optional<editor_menus::ToolbarPlacement> selectionToolbarPlacement() const;
    QList<ToolbarButton> selectionToolbarFirstRow() const;
    QList<ToolbarButton> selectionToolbarSecondRow() const;
    // `pressedAtMs`: the press's input time, 0 for none.
    void runToolbarAction(const QString& id, qint64 pressedAtMs = 0);
    // The size menu and the custom dialog keep the toolbar while open.
    void setFontSizeDropdownOpen(bool open) { fontSizeDropdownOpen_ = open; }
    bool fontSizeDropdownOpen() const { return fontSizeDropdownOpen_; }
    // Teardown: hidden, and no skip timer left on a gone editor.
    void closeForTeardown();

    bool selectionToolbarExpanded_ = false;
    QString selectionToolbarSubmenu_;
    bool skipNextToolbar_ = false;
    std::optional<QRectF> selectionToolbarRect_;
    std::optional<qint64> lastToolbarUpdateAt_;

private:
    EditorContext& context_;
    EditorSelectionToolbarHost& host_;
    bool selectionToolbarShown_ = false;
    bool fontSizeDropdownOpen_ = false;
    std::unique_ptr<TimerSource::Handle> skipNextToolbarTimer_;
};
