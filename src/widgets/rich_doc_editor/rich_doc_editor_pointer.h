#pragma once
// The pointer over the editor body: hovers go to the link cards, the pointer
// shape changes at most once per frame, Control/Command releases follow links,
// secondary clicks are routed, and wheel and pinch gestures zoom the page.
#include "core/doc_editor/document_position.h"
#include "utils/timer_source.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <Qt>

#include <map>
#include <memory>
#include <optional>

namespace docedit {
class ContentCursorDelegate;
}
class EditorContext;
class EditorLinks;
class EditorFormatPainter;
class NoteHeaderComponentBuilder;

// What the pointer needs of the editor beyond its context: focus, the keys
// held, the header, the menus it opens and the selection toolbar.
class EditorPointerHost {
public:
    virtual ~EditorPointerHost() = default;
    virtual bool focused() const = 0;
    // Asks the view for the keyboard (the view decides).
    virtual void requestFocus() = 0;
    virtual void ensureFocus() = 0;
    virtual bool isFormatPainterArmed() const = 0;
    virtual EditorLinks& links() = 0;
    virtual EditorFormatPainter& formatPainter() = 0;
    // The header builder the view registered, else the one found in the document.
    virtual NoteHeaderComponentBuilder* headerBuilder() const = 0;
    // The one found in the document only.
    virtual NoteHeaderComponentBuilder* findHeaderBuilder() const = 0;
    virtual void showHeaderFieldContextMenuAt(const QPointF& globalPosition) = 0;
    virtual void showContextMenuAt(const QPointF& globalPosition) = 0;
    // While set, the selection toolbar stays away.
    virtual void setContextMenuOpen(bool open) = 0;
    virtual void removeSelectionToolbar() = 0;
    // The toolbar placed again at its last rectangle.
    virtual void replaceSelectionToolbar() = 0;
    virtual void computeAndReportSelectionRect() = 0;
    virtual std::optional<docedit::DocumentSelection> currentSelection() const = 0;
    virtual void emitMouseCursorChanged() = 0;
};

class EditorPointer {
public:
    EditorPointer(EditorContext& context, EditorPointerHost& host);
    ~EditorPointer();
    EditorPointer(const EditorPointer&) = delete;
    EditorPointer& operator=(const EditorPointer&) = delete;

    // Hover: the link cards (onLinkHover) and the pointer shape.
    void onContentHover(const QPointF& globalPosition);
    void onContentHoverLeft();
    void onContentPointerDown();
    // `modifiers`: those the release carried (Control or Command follows a link).
    void onContentPointerUp(const QPointF& globalPosition, Qt::KeyboardModifiers modifiers);
    void onContentSecondaryClick(const QPointF& globalPosition);
    // Trackpad pan-and-zoom and pointer signals over the scrolling editor;
    // the signal forms answer true when they claimed the event.
    void onPanZoomStart();
    void onPanZoomUpdate(double scaleSinceStart);
    void onPanZoomEnd();
    // `modifiers`: those the wheel step carried (Control or Command zooms).
    bool onPointerScrollSignal(double verticalDelta, Qt::KeyboardModifiers modifiers);
    bool onPointerScaleSignal(double scale);
    // Applied after the frame; many requests in one frame apply the last.
    void scheduleCursorUpdate(Qt::CursorShape cursor);
    Qt::CursorShape mouseCursor() const { return mouseCursor_; }
    bool isPositionOverHeaderNode(const QPointF& globalPosition) const;
    // The touch selection controls' magnifiers (two touch styles); when
    // neither shows, the selection toolbar is placed again after the frame.
    void onMagnifierVisibilityChanged(bool firstVisible, bool secondVisible);
    bool isMagnifierShown() const { return magnifierShown_; }
    // Pointer shapes the surface asks for a hovered position, in this order.
    QList<docedit::ContentCursorDelegate*> contentCursorDelegates();
    // The editor rebuilt: the painter's shape may have changed with it.
    void notifyCursorDelegatesChanged();

    // A block's own item took the current secondary click; the editor's menu stays shut.
    bool blockHandledSecondaryClick_ = false;

    // Control and Command as the view reports them with each event; over a
    // link the hand shows while one is held.
    void setModifierKeys(bool control, bool meta);
    // The key handler saw one go down or up.
    void commandKeyChanged(int key, bool down);
    bool commandKeyDown() const { return controlKeyDown_ || metaKeyDown_; }

private:
    EditorContext& context_;
    EditorPointerHost& host_;
    bool magnifierShown_ = false;
    bool controlKeyDown_ = false;
    bool metaKeyDown_ = false;
    Qt::CursorShape mouseCursor_ = Qt::IBeamCursor;
    std::optional<Qt::CursorShape> pendingMouseCursor_;
    bool cursorUpdateScheduled_ = false;
    std::unique_ptr<docedit::ContentCursorDelegate> formatPainterCursorDelegate_;
    std::unique_ptr<docedit::ContentCursorDelegate> imageCursorDelegate_;
    std::unique_ptr<docedit::ContentCursorDelegate> noteHeaderCursorDelegate_;
    // Each right click closes its own 500 ms window.
    quint64 contextMenuSeq_ = 0;
    std::map<quint64, std::unique_ptr<TimerSource::Handle>> contextMenuTimers_;
};
