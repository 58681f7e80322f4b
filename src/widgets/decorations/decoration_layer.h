#pragma once
// What the editor pane hands the layer that shows a note's decorations over
// the rich editor, and the layer item itself. Until the editing layer lands
// the decorations are drawn read-only: each where its anchor puts it, through
// the same painters as export.
#include "models/decoration.h"
#include "utils/clock.h"
#include "utils/timer_source.h"
#include "widgets/decorations/decoration_anchor_resolver.h"
#include "widgets/decorations/decoration_edit_sink.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

struct DecorationLayerInputs {
    QList<Decoration> decorations;
    QString paperColorHex;
    // Decorations grow with the text: editor font size / 16.5.
    double scale = 1;
    // Empty for notes not stored as primary documents.
    QString noteId;
    bool operator==(const DecorationLayerInputs&) const = default;
};

// The side of the pane the layer reads. The host's QObject emits
// decorationLayerChanged() when the list, the paper or the viewport changes.
class DecorationLayerHost {
public:
    virtual ~DecorationLayerHost() = default;
    virtual bool showsDecorations() const = 0;
    virtual DecorationLayerInputs decorationLayerInputs() const = 0;
    // None while no editor is attached.
    virtual std::optional<DecorationAnchorResolver> decorationAnchorResolver() const = 0;
    // The item whose coordinates are the resolver's viewport (the editor's
    // text surface, inside its margins); none without an editor.
    virtual QQuickItem* decorationViewport() const = 0;
    // Where edits go; none shows the list read-only.
    virtual DecorationEditSink* decorationEdits() { return nullptr; }
    // Double taps are timed on it.
    virtual std::shared_ptr<const Clock> decorationClock() const { return Clock::system(); }
    // The block style of a block of the note ("ink_canvas", ...); none
    // when it is not there.
    virtual std::optional<QString> decorationBlockTypeOf(const QString&) const { return std::nullopt; }
};

// A decoration drawn over a drawing or canvas block from the line after it
// (anchored after the block, moved up into it): an export places it apart
// from that block's picture, so the layer marks it.
bool decorationInsideCanvasBlock(const Decoration& d,
                                 const std::function<std::optional<QString>(const QString&)>& blockTypeOf);

// Where each decoration's scaled visual lies in viewport coordinates, in
// paint order (z-index, then list order); decorations whose anchor does not
// resolve are left out.
struct PlacedDecoration {
    Decoration decoration;
    QRectF box;  // the scaled box, centred on the base box at the anchor
};
QList<PlacedDecoration> placeDecorations(const DecorationLayerInputs& in, const DecorationAnchorResolver* resolver);

class DecorationLayerInteraction;

// Lays the note's decorations out on the UI thread whenever the host says
// the list, the paper or the viewport changed, draws the finished pictures,
// and takes the pointer and the keys over them: select, move, the handles of
// the selection, copy, paste, delete, and the sticky note's text in place.
// Presses elsewhere go through to the editor. Each drawn decoration has an
// empty child item named "decoration_<id>" over its box, for the item map.
class DecorationLayerItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY interactionChanged)
    Q_PROPERTY(QRectF selectionRect READ selectionRect NOTIFY interactionChanged)
    // The toolbar's buttons and values for the selection (see selectionInfo()).
    Q_PROPERTY(QVariantMap selectionInfo READ selectionInfo NOTIFY interactionChanged)
    Q_PROPERTY(QPointF toolbarPos READ toolbarPos NOTIFY interactionChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY interactionChanged)
    Q_PROPERTY(QRectF editingRect READ editingRect NOTIFY interactionChanged)
    // text, bg, fg, scale of the sticky note being edited.
    Q_PROPERTY(QVariantMap editingInfo READ editingInfo NOTIFY interactionChanged)
    Q_PROPERTY(QString paperColorHex READ paperColorHex NOTIFY interactionChanged)
    // The paper's high-contrast ink, for the toolbar and its panels.
    Q_PROPERTY(QColor inkColor READ inkColor NOTIFY interactionChanged)

public:
    explicit DecorationLayerItem(QQuickItem* parent = nullptr);
    ~DecorationLayerItem() override;

    QObject* host() const { return hostObject_; }
    void setHost(QObject* host);
    // The boxes of the last layout, by decoration id, in item coordinates.
    QHash<QString, QRectF> boxes() const;
    void paint(QPainter* painter) override;
    // Whether the layer keeps a picture of itself: one the size of the page
    // while the note has no decoration would be memory held for nothing.
    bool holdsPicture() const;
    // A host that draws the pictures itself, in its own stacking (a
    // whiteboard): the layer then draws only the selection's handles.
    void setPaintsPictures(bool paints) { paintsPictures_ = paints; }
    // The hover tooltip over a marked decoration waits on these timers.
    void setTimerSource(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    // The canvas hint's tooltip shown now, if any.
    QString shownCanvasHint() const { return hintShown_.isEmpty() ? QString() : canvasHintText(); }
    static QString canvasHintText();
    // The hint's tooltip, for a driver reading the window.
    Q_INVOKABLE QVariantList itemMapParts() const;

    bool hasSelection() const;
    QRectF selectionRect() const;
    QVariantMap selectionInfo() const;
    QPointF toolbarPos() const;
    bool editing() const;
    QRectF editingRect() const;
    QVariantMap editingInfo() const;
    QString paperColorHex() const { return inputs_.paperColorHex; }
    QColor inkColor() const;
    DecorationLayerInteraction& interaction() { return *interaction_; }

    // ---- The toolbar and its panels ----------------------------------------
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void bringForward(bool shift);
    Q_INVOKABLE void sendBackward(bool shift);
    Q_INVOKABLE void toggleAnchor();
    // Live while the slider moves; `final` at its release.
    Q_INVOKABLE void setOpacity(double opacity, bool final);
    // "" takes the colour away; purpose 0 tint, 1 paper, 2 text.
    Q_INVOKABLE void pickColor(const QString& hex, int purpose);
    Q_INVOKABLE bool isMarkedColor(const QString& hex, int purpose) const;
    Q_INVOKABLE QStringList paletteHexes() const;
    Q_INVOKABLE void editSelected();
    // The stamp panel: keys "text", "shape", "font", "pos", "ink"; only those
    // given change.
    Q_INVOKABLE void stampCommit(const QVariantMap& values);
    Q_INVOKABLE void stampPreview(const QVariantMap& values);
    Q_INVOKABLE void clearStampPreview();
    // The photo panel of a user sticker: keys "caption", "frameOn", "filter";
    // only those given change.
    Q_INVOKABLE void photoCommit(const QVariantMap& values);
    Q_INVOKABLE void photoPreview(const QVariantMap& values);
    Q_INVOKABLE void clearPhotoPreview();
    Q_INVOKABLE QPointF panelPos(double width, double height) const;
    // The sticky note's editor: what it holds now, kept here so that taking
    // it (focus lost, the note switched, the pane closing) needs no view.
    Q_INVOKABLE void setEditingDraft(const QString& text) { draft_ = text; }
    Q_INVOKABLE void commitEditing();
    Q_INVOKABLE void cancelEditing();
    // A panel's text field took the keyboard, or gave it back.
    Q_INVOKABLE void setTextOverlayActive(bool active);

signals:
    void hostChanged();
    void interactionChanged();

private slots:
    void relayout();
    void takePending();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Drawn {
        QString id;
        QImage image;
        QPointF at;
        QRectF box;
        // Marked by the canvas hint's dashed outline.
        bool canvasHint = false;
    };
    void hoverCanvasHint(std::optional<QPointF> at);
    DecorationEditSink* sink() const;
    void updateCursor(QPointF at);
    void paintHandles(QPainter* painter, const QRectF& box);
    std::optional<Decoration> selected() const;

    QPointer<QObject> hostObject_;
    DecorationLayerHost* host_ = nullptr;
    DecorationLayerInputs inputs_;
    std::unique_ptr<DecorationLayerInteraction> interaction_;
    // Rendered pictures by decoration, paper, scale and device ratio: a
    // scroll only moves them.
    QHash<QString, QImage> cache_;
    QList<Drawn> drawn_;
    QHash<QString, QQuickItem*> markers_;
    QString draft_;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::unique_ptr<TimerSource::Handle> hintTimer_;
    QString hintHover_;
    QString hintShown_;
    bool textOverlay_ = false;
    bool paintsPictures_ = true;
    // The stamp and photo panels' live values for one decoration each.
    QString stampPreviewId_;
    QVariantMap stampPreview_;
    QString photoPreviewId_;
    QVariantMap photoPreview_;
};
