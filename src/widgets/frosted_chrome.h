#pragma once
// Frosted glass: the one recipe behind panels, menus and sheets. The style
// record and the resolution of a panel's colours live here so views stay
// thin and the look is tested without a window.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QMatrix4x4>
#include <QtGui/QPainterPath>
#include <QtGui/QVector4D>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickPaintedItem>

#include <array>
#include <optional>

class FrostStyle {
    Q_GADGET
    QML_VALUE_TYPE(frostStyle)
    Q_PROPERTY(double blur MEMBER blur)
    Q_PROPERTY(double fillAlpha MEMBER fillAlpha)
    Q_PROPERTY(double highlight MEMBER highlight)
    Q_PROPERTY(double shade MEMBER shade)
public:
    double blur = 26;
    double fillAlpha = 0.40;
    double highlight = 0.18;
    double shade = 0.03;

    static FrostStyle dialog() { return {26, 0.42, 0.22, 0.04}; }
    static FrostStyle menu() { return {26, 0.40, 0.18, 0.03}; }
    static FrostStyle sheet() { return {26, 0.44, 0.20, 0.05}; }
    static FrostStyle sidebar() { return {28, 0.66, 0.0, 0.04}; }
    static FrostStyle floating() { return {30, 0.62, 0.18, 0.06}; }

    FrostStyle copyWith(double newBlur, std::optional<double> newFillAlpha = std::nullopt) const {
        return {newBlur, newFillAlpha.value_or(fillAlpha), highlight, shade};
    }
    bool operator==(const FrostStyle&) const = default;
};

// 4x5 colour matrix scaling saturation around BT.709 luma; row-major.
std::array<double, 20> saturationMatrix(double s);

// Everything a panel draws, derived from its style and colours. A panel
// whose backdrop cannot be blurred (software scene graph, no backdrop to
// sample) fills opaque: a translucent fill over sharp content leaves the
// panel's text unreadable.
struct FrostedLook {
    bool dark = false;
    QColor tint;
    QColor fill;
    double effectiveHighlight = 0;
    QColor top;
    QColor bottom;
    QColor shadow;
    double saturation = 1.4;
};
// Body text on a panel keeps at least this contrast whatever lies behind it.
inline constexpr double kFrostedTextContrast = 4.5;
// The least fill opacity, no lower than the style's, at which onSurface
// reads at kFrostedTextContrast on every colour of the panel's graded fill
// over its worst backdrop.
double frostedReadableFillAlpha(const FrostStyle& style, const QColor& surface, const QColor& onSurface, bool dark);
FrostedLook resolveFrostedPanel(const FrostStyle& style, const QColor& surface, const QColor& onSurface,
                                double shadowAlpha = 0.15, bool blurred = true);
// The tint of a FrostedChrome: its opacity, or opaque without a blur.
QColor frostedChromeFill(const QColor& color, double opacity, bool blurred);

// The levels and helpers as seen from QML.
class FrostStyles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(FrostStyle dialog READ dialog CONSTANT)
    Q_PROPERTY(FrostStyle menu READ menu CONSTANT)
    Q_PROPERTY(FrostStyle sheet READ sheet CONSTANT)
    Q_PROPERTY(FrostStyle sidebar READ sidebar CONSTANT)
    Q_PROPERTY(FrostStyle floating READ floating CONSTANT)
    // Changes whenever a window names another backdrop, so bindings that
    // call backdropFor look again.
    Q_PROPERTY(int backdropRevision READ backdropRevision NOTIFY backdropRevisionChanged)
public:
    explicit FrostStyles(QObject* parent = nullptr);
    ~FrostStyles() override;
    FrostStyle dialog() const { return FrostStyle::dialog(); }
    FrostStyle menu() const { return FrostStyle::menu(); }
    FrostStyle sheet() const { return FrostStyle::sheet(); }
    FrostStyle sidebar() const { return FrostStyle::sidebar(); }
    FrostStyle floating() const { return FrostStyle::floating(); }
    // fillAlpha below 0 keeps the style's own.
    Q_INVOKABLE FrostStyle copyWith(const FrostStyle& style, double blur, double fillAlpha = -1) const;
    Q_INVOKABLE QColor chromeFill(const QColor& color, double opacity, bool blurred) const {
        return frostedChromeFill(color, opacity, blurred);
    }
    // Live shader effects are drawn only on a GPU scene graph. The same answer
    // whether or not the item is in a window yet.
    Q_INVOKABLE bool effectsSupported(QQuickItem* item) const;
    // What a panel blurs: the item marked with FrostBackdrop.source on its
    // window, unless the panel lies inside it (it would sample itself).
    Q_INVOKABLE QQuickItem* backdropFor(QQuickItem* panel) const;
    int backdropRevision() const;
    static void backdropsChanged();

Q_SIGNALS:
    void backdropRevisionChanged();
};

// Window { FrostBackdrop.source: content } names what frosted panels blur.
class FrostBackdrop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached only")
    QML_ATTACHED(FrostBackdrop)
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
public:
    using QObject::QObject;
    static FrostBackdrop* qmlAttachedProperties(QObject* object) { return new FrostBackdrop(object); }
    QQuickItem* source() const { return source_; }
    void setSource(QQuickItem* item);
Q_SIGNALS:
    void sourceChanged();

private:
    QPointer<QQuickItem> source_;
};

// Resolves a panel's look for QML.
class FrostedPanelStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FrostStyle style READ style WRITE setStyle NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface WRITE setSurface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface WRITE setOnSurface NOTIFY changed)
    Q_PROPERTY(double shadowAlpha READ shadowAlpha WRITE setShadowAlpha NOTIFY changed)
    // Whether the backdrop behind the panel is blurred; without it the fill is opaque.
    Q_PROPERTY(bool blurred READ blurred WRITE setBlurred NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(double blur READ blur NOTIFY changed)
    Q_PROPERTY(QColor tintColor READ tintColor NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY changed)
    Q_PROPERTY(QColor topColor READ topColor NOTIFY changed)
    Q_PROPERTY(QColor bottomColor READ bottomColor NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY changed)
    Q_PROPERTY(double effectiveHighlight READ effectiveHighlight NOTIFY changed)
    Q_PROPERTY(double saturation READ saturation NOTIFY changed)
    Q_PROPERTY(QMatrix4x4 colorMatrix READ colorMatrix NOTIFY changed)
    Q_PROPERTY(QVector4D colorOffset READ colorOffset NOTIFY changed)
public:
    using QObject::QObject;
    FrostStyle style() const { return style_; }
    void setStyle(const FrostStyle& s);
    QColor surface() const { return surface_; }
    void setSurface(const QColor& c);
    QColor onSurface() const { return onSurface_; }
    void setOnSurface(const QColor& c);
    double shadowAlpha() const { return shadowAlpha_; }
    void setShadowAlpha(double a);
    bool blurred() const { return blurred_; }
    void setBlurred(bool b);

    bool dark() const { return look_.dark; }
    double blur() const { return style_.blur; }
    QColor tintColor() const { return look_.tint; }
    QColor fillColor() const { return look_.fill; }
    QColor topColor() const { return look_.top; }
    QColor bottomColor() const { return look_.bottom; }
    QColor shadowColor() const { return look_.shadow; }
    double effectiveHighlight() const { return look_.effectiveHighlight; }
    double saturation() const { return look_.saturation; }
    QMatrix4x4 colorMatrix() const;
    QVector4D colorOffset() const;

Q_SIGNALS:
    void changed();

private:
    void resolve();

    FrostStyle style_ = FrostStyle::menu();
    QColor surface_ = Qt::white;
    QColor onSurface_ = Qt::black;
    double shadowAlpha_ = 0.15;
    bool blurred_ = true;
    FrostedLook look_ = resolveFrostedPanel(style_, surface_, onSurface_, shadowAlpha_, blurred_);
};

// A painted item that paints only while it is shown: a hidden panel's
// shadow and fill would otherwise be painted (and a shadow blurred) on the
// first frame of every window that holds one, though nobody sees them.
class ShownPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit ShownPaintedItem(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    bool paintWhenShown_ = false;
};

// A rectangle with its own radius at each corner, filled with one colour or a
// vertical gradient of three, and optionally stroked. Qt Quick's Rectangle
// has one radius only.
class RoundedBox : public ShownPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal topLeftRadius MEMBER topLeft_ WRITE setTopLeftRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal topRightRadius MEMBER topRight_ WRITE setTopRightRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal bottomRightRadius MEMBER bottomRight_ WRITE setBottomRightRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal bottomLeftRadius MEMBER bottomLeft_ WRITE setBottomLeftRadius NOTIFY shapeChanged)
    Q_PROPERTY(QColor color MEMBER color_ WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(QColor topColor MEMBER top_ WRITE setTopColor NOTIFY shapeChanged)
    Q_PROPERTY(QColor bottomColor MEMBER bottom_ WRITE setBottomColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal middleStop MEMBER middleStop_ NOTIFY shapeChanged)
    Q_PROPERTY(QColor borderColor MEMBER borderColor_ WRITE setBorderColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth_ WRITE setBorderWidth NOTIFY shapeChanged)
public:
    explicit RoundedBox(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    void setTopLeftRadius(qreal r);
    void setTopRightRadius(qreal r);
    void setBottomRightRadius(qreal r);
    void setBottomLeftRadius(qreal r);
    void setColor(const QColor& c);
    void setTopColor(const QColor& c);
    void setBottomColor(const QColor& c);
    void setBorderColor(const QColor& c);
    void setBorderWidth(qreal w);

Q_SIGNALS:
    void shapeChanged();

private:
    void changedShape();
    qreal topLeft_ = 0, topRight_ = 0, bottomRight_ = 0, bottomLeft_ = 0;
    QColor color_ = Qt::transparent;
    QColor top_;     // invalid: plain fill
    QColor bottom_;  // invalid: plain fill
    qreal middleStop_ = 0.55;
    QColor borderColor_;
    qreal borderWidth_ = 0;
};

// The bright rim along the top edge of a panel.
class GlassEdge : public ShownPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal strength READ strength WRITE setStrength NOTIFY changed)
    Q_PROPERTY(qreal topLeftRadius READ topLeftRadius WRITE setTopLeftRadius NOTIFY changed)
    Q_PROPERTY(qreal topRightRadius READ topRightRadius WRITE setTopRightRadius NOTIFY changed)
    Q_PROPERTY(qreal bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius NOTIFY changed)
    Q_PROPERTY(qreal bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius NOTIFY changed)
    Q_PROPERTY(int paintCount READ paintCount NOTIFY painted)
public:
    explicit GlassEdge(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    qreal strength() const { return strength_; }
    void setStrength(qreal s);
    qreal topLeftRadius() const { return radii_[0]; }
    qreal topRightRadius() const { return radii_[1]; }
    qreal bottomRightRadius() const { return radii_[2]; }
    qreal bottomLeftRadius() const { return radii_[3]; }
    void setTopLeftRadius(qreal r) { setRadius(0, r); }
    void setTopRightRadius(qreal r) { setRadius(1, r); }
    void setBottomRightRadius(qreal r) { setRadius(2, r); }
    void setBottomLeftRadius(qreal r) { setRadius(3, r); }
    int paintCount() const { return paintCount_; }

Q_SIGNALS:
    void changed();
    void painted();

private:
    void setRadius(int corner, qreal r);
    qreal strength_ = 0;
    std::array<qreal, 4> radii_{0, 0, 0, 0};
    int paintCount_ = 0;
};

// A soft box shadow: the rounded shape blurred in software and cached.
class BoxShadow : public ShownPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)
    Q_PROPERTY(qreal blurRadius MEMBER blurRadius_ NOTIFY changed)
    Q_PROPERTY(qreal spread MEMBER spread_ NOTIFY changed)
    Q_PROPERTY(qreal offsetX MEMBER offsetX_ NOTIFY changed)
    Q_PROPERTY(qreal offsetY MEMBER offsetY_ NOTIFY changed)
    Q_PROPERTY(qreal topLeftRadius MEMBER tl_ NOTIFY changed)
    Q_PROPERTY(qreal topRightRadius MEMBER tr_ NOTIFY changed)
    Q_PROPERTY(qreal bottomRightRadius MEMBER br_ NOTIFY changed)
    Q_PROPERTY(qreal bottomLeftRadius MEMBER bl_ NOTIFY changed)
    // The box the shadow belongs to, inside this item (the item is larger
    // so the blur has room).
    Q_PROPERTY(qreal boxMargin READ boxMargin NOTIFY changed)
public:
    explicit BoxShadow(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    qreal boxMargin() const;
    // The shadow made whole for an item of the given size; paint draws the
    // same from a smaller one.
    QImage image(const QSizeF& size) const;

Q_SIGNALS:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QColor color_ = Qt::transparent;
    qreal blurRadius_ = 0;
    qreal spread_ = 0;
    qreal offsetX_ = 0;
    qreal offsetY_ = 0;
    qreal tl_ = 0, tr_ = 0, br_ = 0, bl_ = 0;
};

// Rounded-rectangle path with one radius per corner, clamped to the size.
QPainterPath roundedPath(const QRectF& rect, qreal tl, qreal tr, qreal br, qreal bl);
