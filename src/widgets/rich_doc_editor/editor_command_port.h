#pragma once
// What the controller and the key handler ask of the editor's parts, as two
// narrow ports: the commands they run, and the layers a key looks at and
// closes. The state answers both by routing to its parts; whoever wants to
// see what was asked (a test) puts its own port in with setCommandPort() or
// setLayersPort() and may pass calls on to the state's own.
#include "core/doc_editor/attribution.h"

#include <QtCore/QRectF>
#include <QtCore/QStringList>

#include <optional>

class EditorCommandPort {
public:
    virtual ~EditorCommandPort() = default;
    // The composition ends first; undo reads the live document, not the last draft.
    virtual void undoWys() = 0;
    virtual void redoWys() = 0;
    virtual void toggleInlineAttribution(const QString& name) = 0;
    virtual void toggleColorAttribution(const docedit::AttributionPtr& attribution) = 0;
    virtual void removeAttributionOfType(const QString& kind) = 0;
    virtual void safeHeading(int level) = 0;
    virtual void toggleCodeBlockNode() = 0;
};

class EditorLayersPort {
public:
    virtual ~EditorLayersPort() = default;
    virtual bool isLinkPreviewShowing() const = 0;
    virtual void dismissLinkPreview() = 0;
    virtual bool isFormatPainterArmed() const = 0;
    virtual void disarmFormatPainter() = 0;
    virtual bool isGhostTextShowing() const = 0;
    virtual void acceptGhostText() = 0;
    virtual void dismissGhostText() = 0;
    // The selection's global rectangle, or none to hide the toolbar; the
    // state keeps it as the last reported one, then the toolbar places itself.
    virtual void updateSelectionToolbarWys(const std::optional<QRectF>& rect) = 0;
    // The slash menu: the ids the query keeps, and the choice (removes the
    // typed command, runs the item's insert action after the frame).
    virtual QStringList filterInsertMenuItems(const QString& query) const = 0;
    virtual void applySlashSelection(const QString& id) = 0;
};
