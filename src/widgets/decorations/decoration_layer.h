#pragma once
// What the editor pane hands the layer that shows a note's decorations over
// the rich editor, and the layer item itself. Until the editing layer lands
// the decorations are drawn read-only: each where its anchor puts it, through
// the same painters as export.
#include "models/decoration.h"
#include "widgets/decorations/decoration_anchor_resolver.h"
#include "widgets/decorations/decoration_edit_sink.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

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
};

// Where each decoration's scaled visual lies in viewport coordinates, in
// paint order (z-index, then list order); decorations whose anchor does not
// resolve are left out.
struct PlacedDecoration {
    Decoration decoration;
    QRectF box;  // the scaled box, centred on the base box at the anchor
};
QList<PlacedDecoration> placeDecorations(const DecorationLayerInputs& in, const DecorationAnchorResolver* resolver);

// Lays the note's decorations out on the UI thread whenever the host says
// the list, the paper or the viewport changed, and draws the finished
// pictures. Each drawn decoration has an empty child item named
// "decoration_<id>" over its box, for hit tests and the item map.
class DecorationLayerItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY hostChanged)

public:
    explicit DecorationLayerItem(QQuickItem* parent = nullptr);

    QObject* host() const { return hostObject_; }
    void setHost(QObject* host);
    // The boxes of the last layout, by decoration id, in item coordinates.
    QHash<QString, QRectF> boxes() const;
    void paint(QPainter* painter) override;

signals:
    void hostChanged();

private slots:
    void relayout();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    struct Drawn {
        QString id;
        QImage image;
        QPointF at;
        QRectF box;
    };
    QPointer<QObject> hostObject_;
    DecorationLayerHost* host_ = nullptr;
    // Rendered pictures by decoration, paper, scale and device ratio: a
    // scroll only moves them.
    QHash<QString, QImage> cache_;
    QList<Drawn> drawn_;
    QHash<QString, QQuickItem*> markers_;
};
