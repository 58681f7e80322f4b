#pragma once
// How each whiteboard node type is drawn: a renderer per type key with its
// default and minimum sizes, the shared colour rules and shaped container,
// and the views that keep state of their own (loaded image bytes and web
// thumbnails). Renderers paint into the node's box in view pixels; text keeps
// its size at every zoom and fits itself to the box.
#include "models/canvas/canvas_data.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// "#RRGGBB" opaque or "#AARRGGBB"; the "#" may be missing; nothing else.
std::optional<QColor> canvasParseHex(const std::optional<QString>& text);
bool canvasIsDark(const QColor& c);
QColor canvasTextColorFor(const QColor& background);
QColor canvasPaperCardBg(const QColor& paper);
QColor canvasSubtleInk(const QColor& background);
QColor canvasAccentFor(const QColor& c);
QColor canvasBorderInk(const QColor& background, bool hovered, bool selected);

// The fitted text of a text node: the size chosen and how many lines show.
struct CanvasTextFit {
    double size = 13;
    int maxLines = 999;
};
CanvasTextFit fitCanvasText(const QString& text, const QFont& base, const QSizeF& available, double lowest = 10);

// Per-node state of the views that load bytes, kept by the view between
// paints. A node that leaves the painted area may be dropped and loads again.
class CanvasNodeViewCache {
public:
    struct Entry {
        std::optional<QByteArray> bytes;
        QImage image;
        bool loading = false;
        std::optional<QString> error;
        std::optional<QString> loadedId;
        quint64 generation = 0;
    };
    using BytesAnswer = std::function<void(std::optional<QByteArray>)>;
    using Loader = std::function<void(const QString&, BytesAnswer)>;

    CanvasNodeViewCache();
    ~CanvasNodeViewCache();

    // Starts a load when the node's resource differs from the one held.
    const Entry& image(const CanvasNode& node, const Loader& loader);
    const Entry& thumbnail(const CanvasNode& node, const Loader& loader);
    // Called on the UI thread when a load ends, to repaint.
    void setOnLoaded(std::function<void()> onLoaded) { onLoaded_ = std::move(onLoaded); }
    void retainOnly(const QSet<QString>& nodeIds);
    // The fit of a text in a box, measured once per text, font and box size.
    CanvasTextFit textFit(const QString& text, const QFont& base, const QSizeF& available);

    // A node's card drawn once and kept while nothing it shows changes, so
    // a pan or a zoom at the smallest scale only places pictures.
    struct Picture {
        CanvasNode node;  // at (0, 0): moving a card keeps its picture
        QSizeF box;
        int flags = 0;
        QString look;  // paper, font and language
        qreal ratio = 1;
        QImage image;
        bool used = false;
    };
    QHash<QString, Picture>& pictures() { return pictures_; }

private:
    Entry& load(QHash<QString, Entry>& map, const QString& nodeId, const std::optional<QString>& resourceId,
                const Loader& loader, bool isThumbnail);

    QHash<QString, Entry> images_;
    QHash<QString, Entry> thumbnails_;
    QHash<QString, CanvasTextFit> fits_;
    QHash<QString, Picture> pictures_;
    std::function<void()> onLoaded_;
    // Answers that arrive after the cache is gone are dropped.
    std::shared_ptr<CanvasNodeViewCache*> alive_;
};

// What every renderer is handed at one paint of the node layer.
struct CanvasContext {
    QSet<QString> selectedIds;
    std::optional<QString> editingId;
    std::optional<QString> hoveredId;
    std::optional<QString> dropTargetId;
    std::optional<QString> fontFamily;
    double fontSize = 13;
    QColor paperColor = Qt::white;
    std::function<void(const QString&, const QString&)> onTextChanged;
    QSet<QString> expandedNoteRefIds;
    std::function<std::optional<QString>(const QString&)> notePreview;
    CanvasNodeViewCache::Loader loadResource;
    CanvasNodeViewCache* views = nullptr;
    // The caret of the node being edited shows while this is true.
    bool caretVisible = true;
    // Where the caret of the edited text stands; at its end when absent.
    std::optional<int> caretPosition;

    bool isSelected(const QString& id) const { return selectedIds.contains(id); }
    bool isEditing(const QString& id) const { return editingId == id; }
    bool isHovered(const QString& id) const { return hoveredId == id; }
    bool isDropTarget(const QString& id) const { return dropTargetId == id; }
    QFont font(double size, int weight = 400) const;
};

class CanvasNodeRenderer {
public:
    virtual ~CanvasNodeRenderer() = default;
    // Paints the node into box (view pixels).
    virtual void paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& context) const = 0;
    virtual QSizeF defaultSize() const { return QSizeF(200, 120); }
    virtual QSizeF minSize() const { return QSizeF(60, 40); }
};

class TextNodeRenderer : public CanvasNodeRenderer {
public:
    void paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& context) const override;
    QSizeF defaultSize() const override { return QSizeF(140, 44); }
};

class NoteRefNodeRenderer : public CanvasNodeRenderer {
public:
    void paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& context) const override;
    QSizeF defaultSize() const override { return QSizeF(220, 140); }
    QSizeF minSize() const override { return QSizeF(100, 40); }
};

class GroupNodeRenderer : public CanvasNodeRenderer {
public:
    void paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& context) const override;
    QSizeF defaultSize() const override { return QSizeF(400, 300); }
    QSizeF minSize() const override { return QSizeF(120, 80); }
};

class ImageNodeRenderer : public CanvasNodeRenderer {
public:
    void paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& context) const override;
    QSizeF defaultSize() const override { return QSizeF(240, 180); }
    QSizeF minSize() const override { return QSizeF(80, 40); }
};

class WebEmbedNodeRenderer : public CanvasNodeRenderer {
public:
    void paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& context) const override;
    QSizeF defaultSize() const override { return QSizeF(300, 180); }
    QSizeF minSize() const override { return QSizeF(180, 90); }
};

class UnknownNodeRenderer : public CanvasNodeRenderer {
public:
    void paint(QPainter& p, const CanvasNode& node, const QRectF& box, const CanvasContext& context) const override;
    static QString text();
};

class CanvasNodeRendererRegistry {
public:
    static CanvasNodeRendererRegistry& instance();

    void registerRenderer(const QString& type, std::shared_ptr<const CanvasNodeRenderer> renderer);
    const CanvasNodeRenderer& get(const QString& type) const;
    bool hasRenderer() const { return renderers_.count(QStringLiteral("text")) > 0; }
    // Tests start from an empty registry.
    void clear() { renderers_.clear(); }

private:
    std::map<QString, std::shared_ptr<const CanvasNodeRenderer>> renderers_;
    UnknownNodeRenderer fallback_;
};

// Registers the five built-in renderers unless a "text" one is there.
void registerBuiltInCanvasRenderers();


// How a web embed card lays out in W × H with base font size c.
struct WebEmbedCardLayout {
    bool compact = false;
    bool showThumbnail = false;
    double thumbnailHeight = 0;
    double textHeight = 0;
    bool showFooter = false;
    int titleLines = 1;
    bool showDescription = false;
};
WebEmbedCardLayout webEmbedCardLayout(double width, double height, double fontSize, bool thumbnailOrLoading,
                                      bool hasDescription);
// The open button of a web embed card inside its box, when the card shows it.
std::optional<QRectF> webEmbedOpenButtonRect(const CanvasNode& node, const QRectF& box, double fontSize,
                                             bool thumbnailOrLoading);
