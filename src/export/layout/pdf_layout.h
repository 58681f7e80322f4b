#pragma once
// Our PDF layout facility over QPdfWriter and QPainter: a tree of laid-out
// items, a flow that fills pages with them (text, vertical groups and rows
// whose last column is text continue on the next page; anything else moves
// whole), page templates with a background, and a header and a footer built
// per page once the page count is known (everything is laid out before the
// first page is painted). Link rectangles and heading anchors are collected
// while painting; pdf_post_process writes them, the outline and the author.
// Lengths are points, y downwards from a page's top.
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMarginsF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QPainter;

namespace pdf_layout {

struct LinkRecord {
    int page = 0;  // from 0 over the whole file
    QRectF rect;
    QString url;
};

struct AnchorRecord {
    int page = 0;
    double y = 0;
    QString name;   // a named destination
    QString title;  // the outline entry, none when empty
    int depth = 0;
};

// A CJK font maps a radical and its ideograph to one glyph, and Qt names
// the glyph by the lowest code point in the file's text map: a radical. The
// ideographs drawn tell which one the glyph stood for.
using RadicalReadings = QHash<char32_t, char32_t>;

struct PaintEnv {
    QPainter* painter = nullptr;
    int page = 0;
    QList<LinkRecord>* links = nullptr;
    QList<AnchorRecord>* anchors = nullptr;
    RadicalReadings* readings = nullptr;
};

class Node;
using NodePtr = std::shared_ptr<Node>;

class Node {
public:
    virtual ~Node() = default;
    // Lays the item out for a width; sets size().
    virtual void layout(double width) = 0;
    virtual void paint(PaintEnv& env, QPointF topLeft) const = 0;
    // Cuts the laid-out item so that the first part is at most `height`
    // high: {first, rest}. No first part when nothing fits; no split at all
    // (both empty) for an item that moves whole.
    virtual std::pair<NodePtr, NodePtr> split(double height) { return {nullptr, nullptr}; }
    QSizeF size() const { return size_; }
    double width() const { return size_.width(); }
    double height() const { return size_.height(); }
    // For parts made by a split, whose children are laid out already.
    void setLaidOutSize(QSizeF size) { size_ = size; }

protected:
    QSizeF size_;
};

// --- text ----------------------------------------------------------------

struct TextStyle {
    QFont font;  // families: the face, then the fallbacks glyph by glyph
    std::optional<QColor> color;  // none: black
    bool underline = false;
    bool lineThrough = false;
    std::optional<QColor> background;
    double letterSpacing = 0;
    bool operator==(const TextStyle&) const = default;
};

struct InlinePiece {
    QString text;
    TextStyle style;
    // A unit no line breaks inside, and which sits flush to its neighbours
    // (a CJK character with its punctuation).
    bool unit = false;
    QString linkUrl;
    // An inline box instead of text: its size and what draws it.
    std::optional<QSizeF> box;
    std::function<void(QPainter&, const QRectF&)> paintBox;
    // Inline code: the stretch in a rounded grey box.
    bool codeBox = false;
};

inline TextStyle textStyle(QFont font, std::optional<QColor> color = std::nullopt) {
    TextStyle s;
    s.font = std::move(font);
    s.color = color;
    return s;
}

inline InlinePiece textPiece(QString text, TextStyle style) {
    InlinePiece p;
    p.text = std::move(text);
    p.style = std::move(style);
    return p;
}

struct RichText {
    QList<InlinePiece> pieces;
    double lineSpacing = 0;  // extra points between lines
    Qt::Alignment align = Qt::AlignLeft;
    int maxLines = 0;        // 0: any
    std::optional<double> lineHeightFactor;  // line box = factor x font size
    double opacity = 1;
};

// The lines of a rich text broken for a width: whitespace breaks, units
// break around them, words wider than the line break between characters.
class TextNode : public Node {
public:
    explicit TextNode(RichText text) : text_(std::move(text)) {}
    void layout(double width) override;
    void paint(PaintEnv& env, QPointF topLeft) const override;
    std::pair<NodePtr, NodePtr> split(double height) override;

    struct Fragment {
        int piece = 0;
        int start = 0;
        int length = 0;
        double x = 0;
        double width = 0;
    };
    struct Line {
        QList<Fragment> fragments;
        double top = 0;
        double ascent = 0;
        double descent = 0;
        double height = 0;
        double width = 0;
    };
    const QList<Line>& lines() const { return lines_; }
    // The text of each line, for tests of where lines break.
    QStringList lineTexts() const;
    const RichText& richText() const { return text_; }

private:
    RichText text_;
    QList<Line> lines_;
    double layoutWidth_ = 0;
};

// --- boxes ---------------------------------------------------------------

class SpacerNode : public Node {
public:
    explicit SpacerNode(double height, double width = 0) : h_(height), w_(width) {}
    void layout(double width) override { size_ = {w_ > 0 ? w_ : width, h_}; }
    void paint(PaintEnv&, QPointF) const override {}

private:
    double h_, w_;
};

// A horizontal rule across the width (or a fixed width, centred).
class RuleNode : public Node {
public:
    RuleNode(double thickness, QColor color, double fixedWidth = 0, double radius = 0)
        : thickness_(thickness), color_(color), fixedWidth_(fixedWidth), radius_(radius) {}
    void layout(double width) override { size_ = {width, thickness_}; }
    void paint(PaintEnv& env, QPointF topLeft) const override;

private:
    double thickness_;
    QColor color_;
    double fixedWidth_;
    double radius_;
};

enum class ShapeKind { filledCircle, hollowCircle, filledSquare, filledTriangle, hollowTriangle, openCheckbox, tickedCheckbox };

class ShapeNode : public Node {
public:
    ShapeNode(ShapeKind kind, double side) : kind_(kind), side_(side) {}
    void layout(double) override { size_ = {side_, side_}; }
    void paint(PaintEnv& env, QPointF topLeft) const override;
    ShapeKind kind() const { return kind_; }

private:
    ShapeKind kind_;
    double side_;
};

// A picture fitted into a box: contained, covering it and clipped, or
// stretched to fill it.
class ImageNode : public Node {
public:
    enum class Fit { contain, cover, fill };
    ImageNode(QImage image, QSizeF box, Fit fit) : image_(std::move(image)), box_(box), fit_(fit) {}
    void layout(double width) override { size_ = {box_.width() > 0 ? box_.width() : width, box_.height()}; }
    void paint(PaintEnv& env, QPointF topLeft) const override;

private:
    QImage image_;
    QSizeF box_;
    Fit fit_;
};

// Something drawn by a function into a fixed size (formulas as vector paths).
class DrawingNode : public Node {
public:
    DrawingNode(QSizeF size, std::function<void(QPainter&, const QRectF&)> draw, Qt::Alignment align = Qt::AlignLeft)
        : fixed_(size), draw_(std::move(draw)), align_(align) {}
    void layout(double width) override { size_ = {std::max(width, fixed_.width()), fixed_.height()}; }
    void paint(PaintEnv& env, QPointF topLeft) const override;

private:
    QSizeF fixed_;
    std::function<void(QPainter&, const QRectF&)> draw_;
    Qt::Alignment align_;
};

struct BoxDecoration {
    std::optional<QColor> fill;
    std::optional<QColor> border;  // all sides
    double borderWidth = 0;
    std::optional<QColor> leftRule;
    double leftRuleWidth = 0;
    std::optional<QColor> topBottomRules;
    double topBottomWidth = 0;
    double radius = 0;
    QMarginsF padding;
    double opacity = 1;
};

// A child inside padding and a decoration; it continues on the next page
// when its child does.
class BoxNode : public Node {
public:
    BoxNode(NodePtr child, BoxDecoration decoration) : child_(std::move(child)), deco_(std::move(decoration)) {}
    void layout(double width) override;
    void paint(PaintEnv& env, QPointF topLeft) const override;
    std::pair<NodePtr, NodePtr> split(double height) override;
    const NodePtr& child() const { return child_; }

private:
    NodePtr child_;
    BoxDecoration deco_;
};

// Children one under another. A group continues on the next page between
// two children, and inside a child only when `splitInside` (or when the
// group alone is taller than a page: then it must still go in whole).
class VGroupNode : public Node {
public:
    explicit VGroupNode(QList<NodePtr> children, Qt::Alignment align = Qt::AlignLeft, bool splitInside = true)
        : children_(std::move(children)), align_(align), splitInside_(splitInside) {}
    void layout(double width) override;
    void paint(PaintEnv& env, QPointF topLeft) const override;
    std::pair<NodePtr, NodePtr> split(double height) override;
    // The last resort for a group taller than a page.
    std::pair<NodePtr, NodePtr> splitForced(double height);
    const QList<NodePtr>& children() const { return children_; }

private:
    QList<NodePtr> children_;
    Qt::Alignment align_;
    bool splitInside_;
    double layoutWidth_ = 0;
};

// Columns side by side: fixed widths, and at most one column that takes what
// is left (width < 0). The flexible column continues on the next page.
class RowNode : public Node {
public:
    struct Column {
        NodePtr node;
        double width = -1;
        Qt::Alignment align = Qt::AlignTop;
    };
    RowNode(QList<Column> columns, double indent = 0) : columns_(std::move(columns)), indent_(indent) {}
    void layout(double width) override;
    void paint(PaintEnv& env, QPointF topLeft) const override;
    std::pair<NodePtr, NodePtr> split(double height) override;

private:
    QList<Column> columns_;
    double indent_;
    QList<double> widths_;
};

// Items left to right that wrap onto further lines (tag chips).
class WrapNode : public Node {
public:
    WrapNode(QList<NodePtr> items, double spacing, double runSpacing, Qt::Alignment align = Qt::AlignLeft)
        : items_(std::move(items)), spacing_(spacing), runSpacing_(runSpacing), align_(align) {}
    void layout(double width) override;
    void paint(PaintEnv& env, QPointF topLeft) const override;

private:
    QList<NodePtr> items_;
    double spacing_, runSpacing_;
    Qt::Alignment align_;
    QList<QPointF> positions_;
};

// Records where its child lands: a named destination and an outline entry.
class AnchorNode : public Node {
public:
    AnchorNode(NodePtr child, QString name, QString title, int depth)
        : child_(std::move(child)), name_(std::move(name)), title_(std::move(title)), depth_(depth) {}
    void layout(double width) override {
        child_->layout(width);
        size_ = child_->size();
    }
    void paint(PaintEnv& env, QPointF topLeft) const override;

private:
    NodePtr child_;
    QString name_, title_;
    int depth_;
};

// Rows of cells under a header row that is drawn again at the top of every
// page the table continues on. Columns are proportional (a share of what the
// fixed and content columns leave), fixed (points) or as wide as their
// widest cell's text.
class TableNode : public Node {
public:
    struct Column {
        enum Kind { proportional, fixed, content } kind = proportional;
        double value = 1;
    };
    struct Style {
        QColor border{0xDD, 0xDD, 0xDD};
        double borderWidth = 1;
        std::optional<QColor> headerFill;
        std::optional<QColor> alternateFill;  // every second body row
        QMarginsF cellPadding{8, 4, 8, 4};
        double headerRuleWidth = 0;  // the rule under the header row; 0: as the others
        // Content columns that leave room are widened in proportion to fill
        // the width (and narrowed so when they would overflow it).
        bool stretch = false;
    };
    TableNode(QList<QList<NodePtr>> rows, QList<Column> columns, int headerRows, Style style)
        : rows_(std::move(rows)), columns_(std::move(columns)), headerRows_(headerRows), style_(std::move(style)) {}
    void layout(double width) override;
    void paint(PaintEnv& env, QPointF topLeft) const override;
    std::pair<NodePtr, NodePtr> split(double height) override;
    const QList<double>& columnWidths() const { return widths_; }
    int rowCount() const { return int(rows_.size()); }

private:
    QList<QList<NodePtr>> rows_;
    QList<Column> columns_;
    int headerRows_;
    Style style_;
    QList<double> widths_;
    QList<double> heights_;
    int firstBodyIndex_ = 0;  // the body row the part starts with, for the stripes
};

// One row of a table laid out as a strip of cells of fixed widths that all
// take the strip's height: each cell draws only its own fill, its right and
// bottom rules and its content at the top or the foot (the rows of a merged
// cell read as one text across their strips).
class TableStripNode : public Node {
public:
    struct Cell {
        double width = 0;
        NodePtr content;  // may be none
        std::optional<QColor> fill;
        double rightRule = 0;  // 0: none
        double bottomRule = 0;
        bool atBottom = false;
        QMarginsF padding{8, 4, 8, 4};
    };
    TableStripNode(QList<Cell> cells, QColor ruleColor, double minHeight)
        : cells_(std::move(cells)), rule_(std::move(ruleColor)), minHeight_(minHeight) {}
    void layout(double width) override;
    void paint(PaintEnv& env, QPointF topLeft) const override;
    const QList<Cell>& cells() const { return cells_; }

private:
    QList<Cell> cells_;
    QColor rule_;
    double minHeight_;
};

// Where each block first landed: its 1-based page over the whole file and
// its box in page points (top-left origin). The first record of a block
// wins, so a block over several pages keeps its first piece.
struct BlockPosition {
    int pageNumber = 0;
    QRectF rect;
};
class BlockPositionRegistry {
public:
    void recordIfAbsent(const QString& blockId, const QRectF& rect, int pageNumber);
    // The blocks recorded on that page, in recording order.
    QList<std::pair<QString, BlockPosition>> blocksOnPage(int pageNumber) const;
    std::optional<BlockPosition> find(const QString& blockId) const;

private:
    QList<std::pair<QString, BlockPosition>> entries_;
    QHash<QString, qsizetype> index_;
};

// A block's drawing that records where it is painted; each piece of a
// split block is a probe too.
class PdfBlockProbe : public Node {
public:
    PdfBlockProbe(QString blockId, std::shared_ptr<BlockPositionRegistry> registry, NodePtr child)
        : blockId_(std::move(blockId)), registry_(std::move(registry)), child_(std::move(child)) {}
    void layout(double width) override {
        child_->layout(width);
        size_ = child_->size();
    }
    void paint(PaintEnv& env, QPointF topLeft) const override;
    std::pair<NodePtr, NodePtr> split(double height) override;

private:
    QString blockId_;
    std::shared_ptr<BlockPositionRegistry> registry_;
    NodePtr child_;
};

// Children drawn at their own offsets over one another, later ones on top;
// nothing of it takes room in a flow.
class PositionedNode : public Node {
public:
    struct Child {
        NodePtr node;
        QPointF at;
        double width = 0;
    };
    explicit PositionedNode(QList<Child> children) : children_(std::move(children)) {}
    void layout(double width) override;
    void paint(PaintEnv& env, QPointF topLeft) const override;

private:
    QList<Child> children_;
};

// --- pages ---------------------------------------------------------------

struct PageContext {
    int pageNumber = 1;  // over the whole file
    int totalPages = 1;
    bool isFirstPage = true;
    bool isEvenPage = false;
    QString title;
    QString dateText;
    int sectionPage = 0;  // from 0 within its section
};

struct PageTemplate {
    QSizeF pageSize{595.2755905511812, 841.8897637795276};
    QMarginsF margins{74, 68, 62, 68};  // left, top, right, bottom
    std::optional<QColor> background;
};

using PageItemBuilder = std::function<NodePtr(const PageContext&)>;

struct FlowSection {
    PageTemplate page;
    QList<NodePtr> items;
    PageItemBuilder header;  // may be empty, or give none
    PageItemBuilder footer;
    // Drawn over each page's content, over the whole page (margins ignored).
    PageItemBuilder foreground;
    // Plain pages (no header, no footer, the foreground still) are added
    // until the section has this many, at most 256 of them.
    int minimumPages = 0;
    QString title;
    QString dateText;
};

struct DocumentInfo {
    QString title;
    QString author;
    QString creator;
};

struct LayoutResult {
    QByteArray pdf;
    QList<LinkRecord> links;
    QList<AnchorRecord> anchors;
    int pageCount = 0;
    QList<QSizeF> pageSizes;
    RadicalReadings readings;
};

// Lays out every section (each starts on a new page) and paints the file.
LayoutResult renderDocument(const QList<FlowSection>& sections, const DocumentInfo& info);

// Text drawn glyph run by glyph run; colour-bitmap glyphs (emoji) that a
// PDF font cannot hold are drawn as pictures in their place.
void drawText(QPainter& painter, const QPointF& baselineStart, const QString& text, const TextStyle& style,
              RadicalReadings* readings = nullptr);
double textWidth(const QString& text, const TextStyle& style);

}  // namespace pdf_layout
