#pragma once
// The editing surface: one Qt Quick item that shows a document, owns focus,
// key and input-method events, and answers layout questions (rectangle of a
// position, position at a point, component of a node) for menus, drag,
// decorations and ink.
//
// Only what is on screen is laid out. Every other node keeps an estimated
// height until it scrolls into view; laid-out components are cached per node
// and rebuilt only when their view model changes.
#include "core/doc_editor/keyboard.h"
#include "widgets/rich_doc_editor/framework/components.h"
#include "widgets/rich_doc_editor/framework/content_cursor_delegate.h"
#include "utils/tap_time.h"

#include <QtCore/QPointer>

#include <QtGui/QKeyEvent>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickWindow>

#include <atomic>
#include <optional>

#include <vector>

namespace docedit {

class ItemInputMethod;

class DocumentEditorItem : public QQuickPaintedItem, public DocumentLayoutQuery {
    Q_OBJECT
    Q_PROPERTY(qreal contentY READ contentY WRITE setContentY NOTIFY viewportChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY viewportChanged)
    Q_PROPERTY(QRectF cursorRectangle READ cursorRectangle NOTIFY cursorRectangleChanged)
    Q_PROPERTY(QString inputRole READ inputRole WRITE setInputRole NOTIFY inputRoleChanged)

public:
    explicit DocumentEditorItem(QQuickItem* parent = nullptr);
    ~DocumentEditorItem() override;
    // Makes the item available to QML as Tessik.DocumentEditorItem.
    static void registerQmlType();

    // The editor (with its document and composer) comes from the owner, which
    // makes a new one for every load. The item keeps no reference past the
    // next setEditor.
    void setEditor(Editor* editor);
    Editor* editor() const { return editor_; }
    // The input method's client over the present editor (item_input_method.h).
    ImeInputClient* ime() const;

    KeyboardActionChain& keyboardActions() { return keyActions_; }
    // Builders in the order they are asked; the fallback follows them.
    void setComponentBuilders(QList<BuilderPtr> builders);
    const QList<BuilderPtr>& componentBuilders() const { return builders_; }
    void setStylesheet(Stylesheet stylesheet);
    const Stylesheet& stylesheet() const { return stylesheet_; }

    // Painted over the content, in document coordinates, with the visible
    // rectangle (breathing caret, raised text layers, decorations).
    using OverlayPainter = std::function<void(QPainter*, const QRectF& visibleDocRect)>;
    void setOverlayPainters(QList<OverlayPainter> painters) {
        overlays_ = std::move(painters);
        repaintAll();
    }
    void setCaretHidden(bool hidden);
    // Pointer shape over the content: the delegates first (not owned), then a
    // component's own shape; where the component answers the plain text
    // shape, the default cursor (the owner's choice: text, arrow, hand).
    void setContentCursorDelegates(QList<ContentCursorDelegate*> delegates);
    void setDefaultCursor(Qt::CursorShape shape);
    Qt::CursorShape defaultCursor() const { return defaultCursor_; }
    // Builds every component again (an inline formula finished typesetting).
    void invalidateComponents();
    // A live component whose item changed height: measure it again, keep it.
    void remeasureComponent(const QString& nodeId);

    // The keyboard is the surface's own, not that of an item inside it (a
    // header field, a table): only then does it show its caret and take text.
    bool hasKeyboardFocus() const;
    // Takes the keyboard from any item inside. The surface is a focus scope:
    // focusing it alone gives the keyboard back to the item inside that had it.
    void takeKeyboardFocus(Qt::FocusReason reason = Qt::OtherFocusReason);
    // Keys an item inside holds the keyboard for and leaves unused reach the
    // document only when the item asks for it (a table's grid does); a
    // header field's keys never edit the text.
    static void passUnusedKeysToDocument(QQuickItem* inner);

    qreal contentY() const { return contentY_; }
    void setContentY(qreal y);
    qreal contentHeight() const;
    QRectF cursorRectangle() const;  // item coordinates
    QString inputRole() const { return inputRole_; }
    void setInputRole(const QString& role);

    // Layout API, in document coordinates (0,0 is the top of the first node).
    std::optional<QRectF> rectForPosition(const DocumentPosition& p);
    std::optional<DocumentPosition> positionAt(const QPointF& docPoint);
    std::optional<QRectF> componentRect(const QString& nodeId);
    // A block's top in document coordinates as laid out or estimated so
    // far, without laying it out: cheap enough to ask of every block.
    std::optional<qreal> blockTop(const QString& nodeId) const;
    Component* componentForNode(const QString& nodeId);
    QPointF documentToItem(const QPointF& p) const;
    QPointF itemToDocument(const QPointF& p) const;
    // Scrolls the least needed to show the rectangle (document coordinates).
    void ensureVisible(const QRectF& docRect);
    // Lays out what the viewport shows now; painting does the same.
    void updateLayout();
    // The zoom the item is shown at: its texture is drawn at that many times
    // its size, so zoomed text stays sharp.
    void setRenderScale(qreal scale);
    qreal renderScale() const { return renderScale_; }
    int laidOutNodeCount() const;
    // For the item map of a driver outside the process: each laid-out node's
    // rectangle (item coordinates), kind, block type, text and whether the
    // caret is in it. Lays nothing out.
    Q_INVOKABLE QVariantList itemMapParts() const;

    // DocumentLayoutQuery
    std::optional<DocumentPosition> positionAbove(const DocumentPosition& p) const override;
    std::optional<DocumentPosition> positionBelow(const DocumentPosition& p) const override;
    std::optional<DocumentPosition> lineStart(const DocumentPosition& p) const override;
    std::optional<DocumentPosition> lineEnd(const DocumentPosition& p) const override;

    void paint(QPainter* painter) override;
    // Hides the painted item's update: a plain update() repaints everything,
    // even when a band of one block is marked later in the same frame (the
    // base would narrow it to that band). A rectangle is in item coordinates.
    Q_INVOKABLE void update(const QRect& rect = QRect());
    // How often the content was painted: what a frame redrew, for tests and
    // benchmarks (layers over the surface must not repaint it).
    int paintCount() const { return paints_.load(); }
    // What the next paint has to cover, in item coordinates: the rectangle
    // the scene graph clips that paint to (null when nothing is pending).
    // A frame painted outside a window clips to it the same way.
    QRect pendingRepaintRect() const;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // The input time of the pointer event being handled (a press, a drag, a
    // double click), so that what its selection change sets off is timed by
    // it; none outside one, or for an event made up without a time.
    std::optional<qint64> pointerTimeInHand() const { return pointerTimeInHand_; }

Q_SIGNALS:
    void viewportChanged();
    // A pointer button went up over the text.
    void pointerReleased();
    // A press placed the selection where it already was (a second click on
    // the same spot), which changes no selection.
    void pressedInPlace();
    void cursorRectangleChanged();
    void inputRoleChanged();
    void keyboardFocusChanged(bool focused);

protected:
    // Keys the editor uses stay with it: a key that could be a window
    // shortcut (with Ctrl, Alt or Meta, Tab, a function key) runs through the
    // editor's keys when Qt asks whether the focused item takes it, and only
    // a key the editor does not use goes on to the window's shortcuts.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    // Every repaint goes through these two. A painted item keeps one dirty
    // rectangle; a plain update() leaves it null ("all"), and a later
    // rectangle would then shrink it, so "all" is asked for as the whole
    // item and remembered here.
    void repaintAll();
    // A band of the document, the full width of the item (document y).
    void repaintBand(qreal docTop, qreal docBottom);
    void repaintRect(const QRect& itemRect);
    void repaintEntry(int index);
    // The blocks the selection (or caret) and the composing region cover as
    // painted last, for repainting them once they move.
    void repaintSelectionBlocks(const std::optional<DocumentSelection>& sel);
    void repaintRangeBlocks(const std::optional<DocumentRange>& range);
    // Reacts to what a key or an input method event did: the document and
    // selection signals repaint what they changed; anything else repaints all.
    void repaintAfterInput(quint64 revisionBefore, const std::optional<DocumentSelection>& selectionBefore);
    void updateTextureSize();
    qreal renderScale_ = 1;
    static constexpr quint64 kUnchecked = ~quint64(0);
    struct Entry {
        NodePtr node;
        ViewModelPtr viewModel;
        std::unique_ptr<Component> component;
        const ComponentBuilder* builder = nullptr;
        qreal height = 0;
        bool measured = false;
        quint64 checkedRevision = kUnchecked;  // document revision the view model was checked at
    };

    void rebuildEntries();
    void onDocumentChanged(const DocumentChangeLog& changes);
    void onSelectionChanged(const QString& reason);
    qreal estimateHeight(const NodePtr& node) const;
    qreal contentWidth() const;
    void ensureTops() const;
    int indexAtY(qreal docY) const;
    // Brings an entry's view model up to date and lays it out when needed.
    Entry* realize(int index);
    void announceMovedContent();
    // Where a press the components left places the caret.
    std::optional<DocumentPosition> pressPositionAt(const QPointF& docPoint);
    std::optional<DocumentPosition> verticalStep(const DocumentPosition& p, bool up) const;
    KeyEventInfo toKeyInfo(const QKeyEvent* e, KeyEventInfo::Type type) const;
    // Runs a key press through the editor; whether the editor used it.
    bool runKeyPress(const QKeyEvent& event);
    static bool mayBeShortcut(const QKeyEvent& event);
    void scrollToCaret();
    void reveal(const DocumentPosition& p);
    // Hands a pointer event to the component of a node; false when none took it.
    bool sendPointer(const QString& nodeId, ComponentPointerEvent::Type type, const QPointF& itemPoint,
                     Qt::MouseButton button = Qt::NoButton, qint64 timestampMs = 0);
    QString nodeIdAt(const QPointF& itemPoint);
    // The pointer shape at the last hover position.
    void refreshHoverCursor();
    // Whether a key that an item inside left may edit the document.
    bool takesKeyFromInside() const;

    Editor* editor_ = nullptr;
    std::unique_ptr<ItemInputMethod> inputMethod_;
    QList<QMetaObject::Connection> connections_;
    KeyboardActionChain keyActions_;
    QList<BuilderPtr> builders_;
    BuilderPtr fallback_;
    Stylesheet stylesheet_;
    QList<OverlayPainter> overlays_;

    mutable std::vector<Entry> entries_;
    int entryCount() const { return int(entries_.size()); }
    mutable QList<qreal> tops_;  // tops_[i] = y of entry i; tops_[n] = total
    mutable bool topsDirty_ = true;
    // Entries that hold a component, for moving live items without a walk
    // over every block; rebuilt from scratch when entries are replaced.
    mutable std::vector<int> withComponent_;
    mutable bool withComponentDirty_ = true;
    // A measured height moved what follows; the move is announced once, on a
    // later turn (never from inside a paint or a layout query).
    mutable bool heightsMovedQueued_ = false;
    qreal laidWidth_ = -1;
    qreal contentY_ = 0;
    bool caretHidden_ = false;
    std::atomic<int> paints_{0};
    enum class Pending { Nothing, Rect, All };
    Pending pending_ = Pending::Nothing;
    QRect pendingRect_;
    // What the last repaint marking saw, to repaint the old place too.
    std::optional<DocumentSelection> shownSelection_;
    std::optional<DocumentRange> shownComposing_;
    // A position to keep in view once the layout around it has settled.
    std::optional<DocumentPosition> pendingReveal_;
    bool selecting_ = false;
    std::optional<qint64> pointerTimeInHand_;
    // A press soon after a double click near it selects the whole block;
    // soon by the events' own times, however late a busy view handles them.
    QPointF lastDoubleClickAt_;
    std::optional<TapTime> lastDoubleClick_;
    QString pressedNodeId_;  // the component a press went to, for its release
    QString hoveredNodeId_;
    QString inputRole_;
    QMetaObject::Connection frameConnection_;
    QList<QPointer<ContentCursorDelegate>> cursorDelegates_;
    QList<QMetaObject::Connection> cursorDelegateConnections_;
    Qt::CursorShape defaultCursor_ = Qt::IBeamCursor;
    std::optional<QPointF> hoverPoint_;
    // A key press the editor already ran when Qt asked about shortcuts; the
    // press that follows is not run again.
    struct EarlyKey {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool used = false;
        bool matches(const QKeyEvent& e) const { return e.key() == key && e.modifiers() == modifiers; }
    };
    std::optional<EarlyKey> earlyKey_;
    // Held as a plain object: the filter still sees the window's events
    // while it is being destroyed, when it is no longer a QQuickWindow.
    QPointer<QObject> filteredWindow_;
};

}  // namespace docedit
