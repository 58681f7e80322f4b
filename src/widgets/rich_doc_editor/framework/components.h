#pragma once
// How nodes become pictures. For every node the view asks its component
// builders, in order, for a view model; the first answer wins. The stylesheet
// then styles the view model, and the builders are asked again, in the same
// order, for a component that lays out and paints it. A component is rebuilt
// only when its view model changes.
#include "widgets/rich_doc_editor/framework/stylesheet.h"

#include <QtCore/QRectF>
#include <QtCore/QVariantList>
#include <QtGui/QTextLayout>

#include <memory>
#include <optional>

class QPainter;
class QQmlEngine;
class QQuickItem;

namespace docedit {

class DocumentEditorItem;

struct ViewModel {
    virtual ~ViewModel() = default;
    QString nodeId;
    NodePtr node;
    BlockStyle style;
    virtual bool equals(const ViewModel& o) const;
};
using ViewModelPtr = std::shared_ptr<ViewModel>;

struct TextViewModel : ViewModel {
    AttributedText text;
    QString marker;      // bullet or ordinal drawn before the text
    bool checkbox = false;
    bool checked = false;
    int indent = 0;
    // The first line starts this much further in; the caret at offset 0 stands after it.
    qreal firstLineIndent = 0;
    bool equals(const ViewModel& o) const override;
};

// A block drawn as one piece; `label` is shown by the plain block component.
struct BlockViewModel : ViewModel {
    QString label;
    qreal height = 40;
    bool rule = false;
    bool equals(const ViewModel& o) const override;
};

// What a component paints besides its content, in its own positions.
struct PaintContext {
    std::optional<std::pair<NodePosition, NodePosition>> selection;  // ordered, inside this node
    std::optional<NodePosition> caret;
    std::optional<std::pair<int, int>> composing;  // text offsets
    const Stylesheet* stylesheet = nullptr;
    bool paintCaret = true;
};

// A pointer event in component coordinates.
struct ComponentPointerEvent {
    enum class Type { Press, Release, Move, Leave };
    Type type = Type::Press;
    QPointF pos;
    Qt::MouseButton button = Qt::LeftButton;
    // The input system's time of the event (ms); 0 for one made up without a time.
    qint64 timestampMs = 0;
};

class Component {
public:
    virtual ~Component() = default;
    // Lays out for the width and answers the height.
    virtual qreal layout(qreal width) = 0;
    virtual qreal height() const = 0;
    // The painter's origin is the component's top-left corner.
    virtual void paint(QPainter* painter, const PaintContext& ctx) const = 0;
    // Caret rectangle of a position, in component coordinates.
    virtual QRectF rectForPosition(const NodePosition& p) const = 0;
    // The nearest position to a point in component coordinates.
    virtual NodePosition positionAt(const QPointF& p) const = 0;
    virtual QList<QRectF> selectionRects(const NodePosition& from, const NodePosition& to) const = 0;
    // Moving between lines inside the component; nullopt leaves it.
    virtual std::optional<NodePosition> positionAbove(const NodePosition&, qreal) const { return std::nullopt; }
    virtual std::optional<NodePosition> positionBelow(const NodePosition&, qreal) const { return std::nullopt; }
    // Entering from above (first line) or below (last line) at an x.
    virtual NodePosition positionEntering(qreal x, bool fromAbove) const = 0;
    virtual std::optional<NodePosition> lineStart(const NodePosition&) const { return std::nullopt; }
    virtual std::optional<NodePosition> lineEnd(const NodePosition&) const { return std::nullopt; }
    // A live item the view places over the component (tables, canvases).
    virtual QQuickItem* item() const { return nullptr; }
    // A kept component (its view model compared equal) gets the new view
    // model, whose node may be newer; true lays it out again.
    virtual bool takeViewModel(const ViewModel&) { return false; }
    // Buttons drawn inside a component (checkbox, delete, open) see the
    // pointer first; true keeps the view from placing the caret. Move and
    // Leave come without a button held (hover); for a Move, true says that
    // what the component draws changed, and only then is it repainted.
    virtual bool pointerEvent(const ComponentPointerEvent&) { return false; }
    virtual Qt::CursorShape cursorAt(const QPointF&) const { return Qt::IBeamCursor; }
    // Text it paints that is not its node's own (a card's preview of another
    // note), for readers of the window from outside; empty for none.
    virtual QString shownText() const { return {}; }
    // Buttons it draws, for the item map: {name, x, y, width, height, text}
    // in component coordinates.
    virtual QVariantList itemMapControls() const { return {}; }
};

struct ComponentContext {
    const Document& document;
    const Stylesheet& stylesheet;
    DocumentEditorItem* view = nullptr;
    // The engine live components are made with. The view is made in C++, so
    // it has none itself: the nearest QML item above it, or its window's,
    // lends it. None while the view is in no scene.
    QQmlEngine* qmlEngine() const;
};

class ComponentBuilder {
public:
    virtual ~ComponentBuilder() = default;
    virtual ViewModelPtr createViewModel(const Document& doc, int index, const NodePtr& node) const = 0;
    virtual std::unique_ptr<Component> createComponent(const ComponentContext& ctx, const ViewModel& vm) const = 0;
    // Every builder, in order, may change a styled view model (whoever made
    // it) before components are asked for; the default leaves it alone.
    virtual void adjustViewModel(const Document&, ViewModel&) const {}
};
using BuilderPtr = std::shared_ptr<const ComponentBuilder>;

// Text with inline styles, hidden runs and placeholders, laid out by QTextLayout.
class TextComponent : public Component {
public:
    TextComponent(const TextViewModel& vm, const Stylesheet& stylesheet);
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter* painter, const PaintContext& ctx) const override;
    QRectF rectForPosition(const NodePosition& p) const override;
    NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const NodePosition& from, const NodePosition& to) const override;
    std::optional<NodePosition> positionAbove(const NodePosition& p, qreal x) const override;
    std::optional<NodePosition> positionBelow(const NodePosition& p, qreal x) const override;
    NodePosition positionEntering(qreal x, bool fromAbove) const override;
    std::optional<NodePosition> lineStart(const NodePosition& p) const override;
    std::optional<NodePosition> lineEnd(const NodePosition& p) const override;
    // Characters laid out (hidden runs excluded); for tests and diagnostics.
    QString layoutText() const { return layout_.text(); }

private:
    int toLayout(int docOffset) const;
    int toDoc(int layoutOffset) const;
    int lineIndexAt(int layoutPos) const;

    TextViewModel vm_;
    const Stylesheet& stylesheet_;
    QTextLayout layout_;
    QList<int> docToLayout_;
    QList<int> layoutToDoc_;
    struct PlaceholderSlot {
        int layoutPos;
        PlaceholderPtr placeholder;
        QTextCharFormat format;
        QSizeF size;
    };
    QList<PlaceholderSlot> placeholders_;
    QPointF origin_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal gutter_ = 0;
};

// A block the caret sits before or after (rule, image, unknown kinds).
class BlockComponent : public Component {
public:
    explicit BlockComponent(const BlockViewModel& vm) : vm_(vm) {}
    qreal layout(qreal width) override;
    qreal height() const override { return vm_.height + vm_.style.padding.top() + vm_.style.padding.bottom(); }
    void paint(QPainter* painter, const PaintContext& ctx) const override;
    QRectF rectForPosition(const NodePosition& p) const override;
    NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const NodePosition& from, const NodePosition& to) const override;
    NodePosition positionEntering(qreal x, bool) const override;

private:
    QRectF box() const;
    BlockViewModel vm_;
    qreal width_ = 0;
};

// The framework's builders, in their order: paragraph, list item, task,
// image, horizontal rule, then the fallback for any other kind.
QList<BuilderPtr> defaultComponentBuilders();
BuilderPtr fallbackComponentBuilder();

}  // namespace docedit
