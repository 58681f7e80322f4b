#include "ui/tag_center/views/tag_tree_row_item.h"

#include "widgets/common/qml_part.h"
#include "widgets/common/window_textures.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/dialogs/dialog_theme.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>

#include <cmath>
#include <functional>

namespace tessik::detail_tag_tree_row_item {

constexpr double kRowHeight = 36;
constexpr double kIndent = 24;
constexpr double kButton = 28;
constexpr double kRightMargin = 8;
constexpr double kSpacing = 4;
constexpr double kCountHeight = 20;

QFont countFont() {
    QFont f = QGuiApplication::font();
    f.setPixelSize(11);
    return f;
}

QFont iconFont(int size) {
    QFont f(DialogIcons::fontFamily());
    f.setPixelSize(size);
    return f;
}

using Picture = PaintedPictures::Picture;

// The pictures of the parts, each drawn once: a tree shows the same few
// glyphs, circles and counts on every row.
Picture picture(const QString& key, const QSize& size, const std::function<void(QPainter&)>& draw) {
    static PaintedPictures made;
    return made.get(key, size, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        draw(p);
    });
}

QString keyOf(const char* kind, const QString& text, const QColor& a, const QColor& b, int size) {
    return QLatin1String(kind) + QLatin1Char('\x1f') + text + QLatin1Char('\x1f') + QString::number(a.rgba(), 16) +
           QLatin1Char('\x1f') + QString::number(b.rgba(), 16) + QLatin1Char('\x1f') + QString::number(size);
}

// A Material Icons glyph centred in its square, as the icon item draws it.
Picture glyph(const QString& name, int size, const QColor& color) {
    return picture(keyOf("glyph", name, color, color, size), QSize(size, size), [&](QPainter& p) {
        p.setFont(iconFont(size));
        p.setPen(color);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, DialogIcons::glyph(name));
    });
}

Picture circle(const QColor& fill) {
    return picture(keyOf("circle", QString(), fill, fill, int(kButton)), QSize(int(kButton), int(kButton)), [&](QPainter& p) {
        p.setBrush(fill);
        p.drawEllipse(QRectF(0, 0, kButton, kButton));
    });
}

// A count's pill with its number centred in it.
Picture pill(const QString& count, int width, const QColor& fill, const QColor& ink) {
    return picture(keyOf("pill", count, fill, ink, width), QSize(width, int(kCountHeight)), [&](QPainter& p) {
        const QRectF box(0, 0, width, kCountHeight);
        p.setBrush(fill);
        p.drawRoundedRect(box, kCountHeight / 2, kCountHeight / 2);
        p.setFont(countFont());
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, count);
    });
}

// The selection fill: painted, and only while there is one to show.
class SelectionFill : public QQuickPaintedItem {
public:
    explicit SelectionFill(TagTreeRowItem* row) : QQuickPaintedItem(row), row_(row) { setAntialiasing(true); }
    void paint(QPainter* painter) override {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(row_->fill());
        painter->drawRoundedRect(QRectF(0, 0, width(), height()), 8, 8);
    }

private:
    TagTreeRowItem* row_;
};

}  // namespace tessik::detail_tag_tree_row_item

namespace dtri = tessik::detail_tag_tree_row_item;

void TagTreeRowPart::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    Q_EMIT textChanged();
}

TagTreeRowItem::TagTreeRowItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    expanderPart_ = new TagTreeRowPart(this);
    countPart_ = new TagTreeRowPart(this);
    stylePart_ = new TagTreeRowPart(this);
    fade_.setDuration(200);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fill_ = v.value<QColor>();
        showFill();
    });
}

void TagTreeRowItem::setRow(const QVariantMap& row) {
    if (row == row_) return;
    row_ = row;
    const QString tagId = row.value(QStringLiteral("tagId")).toString();
    if (tagId != tagId_) {
        tagId_ = tagId;
        expanderPart_->setObjectName(QStringLiteral("tagTreeExpander_") + tagId);
        countPart_->setObjectName(QStringLiteral("tagTreeChildCount_") + tagId);
        stylePart_->setObjectName(QStringLiteral("tagTreeStyle_") + tagId);
    }
    depth_ = row.value(QStringLiteral("depth")).toInt();
    hasChildren_ = row.value(QStringLiteral("hasChildren")).toBool();
    expanded_ = row.value(QStringLiteral("expanded")).toBool();
    selected_ = row.value(QStringLiteral("selected")).toBool();
    tint_ = row.value(QStringLiteral("tint")).value<QColor>();
    const QString count = row.value(QStringLiteral("childCount")).toString();
    if (count != count_) {
        count_ = count;
        // As the label sizes itself: its text's advance on whole pixels.
        countWidth_ = std::ceil(QFontMetricsF(dtri::countFont()).horizontalAdvance(count_)) + 14;
        countPart_->setText(count_);
    }
    if (!hasChildren_ && hovered_ == Part::expander) setHovered(Part::none);
    place();
    Q_EMIT rowChanged();
}

void TagTreeRowItem::setTheme(DialogTheme* theme) {
    if (theme == theme_) return;
    theme_ = theme;
    place();
    Q_EMIT themeChanged();
}

void TagTreeRowItem::setChinese(bool chinese) {
    if (chinese == chinese_) return;
    chinese_ = chinese;
    if (styleTip_) styleTip_->setProperty("text", styleTipText());
    Q_EMIT chineseChanged();
}

QColor TagTreeRowItem::selectionFill() const {
    if (!selected_ || !theme_) return Qt::transparent;
    return theme_->alpha(tint_, theme_->dark() ? 0.2 : 0.1);
}

QRectF TagTreeRowItem::expanderRect() const {
    return {dtri::kIndent * depth_, (dtri::kRowHeight - dtri::kButton) / 2, dtri::kButton, dtri::kButton};
}

QRectF TagTreeRowItem::styleRect() const {
    return {width() - dtri::kRightMargin - dtri::kButton, (dtri::kRowHeight - dtri::kButton) / 2, dtri::kButton, dtri::kButton};
}

QRectF TagTreeRowItem::countRect() const {
    const QRectF s = styleRect();
    return {s.left() - dtri::kSpacing - countWidth_, (dtri::kRowHeight - dtri::kCountHeight) / 2, countWidth_, dtri::kCountHeight};
}

void TagTreeRowItem::place() {
    const auto put = [](QQuickItem* part, const QRectF& r) {
        part->setPosition(r.topLeft());
        part->setSize(r.size());
    };
    put(expanderPart_, expanderRect());
    put(stylePart_, styleRect());
    put(countPart_, countRect());
    countPart_->setVisible(hasChildren_);
    const double left = hasChildren_ ? countRect().left() : styleRect().left();
    if (left != partsLeft_) {
        partsLeft_ = left;
        Q_EMIT partsLeftChanged();
    }
    const QColor fill = selectionFill();
    const bool fading = fade_.state() == QAbstractAnimation::Running;
    if (fill != (fading ? fade_.endValue().value<QColor>() : fill_)) {
        fade_.stop();
        if (isComponentComplete()) {
            fade_.setStartValue(fill_);
            fade_.setEndValue(fill);
            fade_.start();
        } else {
            // The first values are drawn as they are.
            fill_ = fill;
        }
    }
    showFill();
    update();
}

void TagTreeRowItem::showFill() {
    const bool shown = fill_.alpha() > 0;
    // Made when first shown: a painted item paints even while it is hidden.
    if (!selection_ && !shown) return;
    if (!selection_) {
        selection_ = new dtri::SelectionFill(this);
        // Under the parts, which the item's own node draws over its children.
        selection_->setZ(-1);
    }
    selection_->setSize(size());
    selection_->setVisible(shown);
    if (shown) selection_->update();
}

void TagTreeRowItem::componentComplete() {
    QQuickItem::componentComplete();
    place();
}

QString TagTreeRowItem::styleTipText() const {
    return chinese_ ? QStringLiteral("修改样式") : QStringLiteral("Edit Style");
}

void TagTreeRowItem::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickItem::geometryChange(next, old);
    if (next.size() != old.size()) place();
}

TagTreeRowItem::Part TagTreeRowItem::partAt(const QPointF& at) const {
    if (hasChildren_ && expanderRect().contains(at)) return Part::expander;
    if (styleRect().contains(at)) return Part::style;
    return Part::none;
}

void TagTreeRowItem::setHovered(Part part) {
    if (part == hovered_) return;
    hovered_ = part;
    showStyleTip(part == Part::style);
    update();
}

void TagTreeRowItem::showStyleTip(bool shown) {
    if (!shown) {
        if (styleTip_) styleTip_->deleteLater();
        styleTip_ = nullptr;
        return;
    }
    if (styleTip_) return;
    styleTip_ = makeQmlPart(this, "import Tessik\nToolTipText { shown: true }", {{QStringLiteral("text"), styleTipText()}},
                            "TagTree", stylePart_);
}

void TagTreeRowItem::hoverEnterEvent(QHoverEvent* event) { setHovered(partAt(event->position())); }

void TagTreeRowItem::hoverMoveEvent(QHoverEvent* event) { setHovered(partAt(event->position())); }

void TagTreeRowItem::hoverLeaveEvent(QHoverEvent*) { setHovered(Part::none); }

void TagTreeRowItem::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? partAt(event->position()) : Part::none;
    // Elsewhere the row's own press lifts or selects the tag.
    if (pressed_ == Part::none) event->ignore();
}

void TagTreeRowItem::mouseReleaseEvent(QMouseEvent* event) {
    const Part pressed = pressed_;
    pressed_ = Part::none;
    // A tap counts where it is let go on the part it began on.
    if (pressed == Part::none || partAt(event->position()) != pressed) return;
    if (pressed == Part::expander) Q_EMIT expandTapped();
    if (pressed == Part::style) Q_EMIT styleTapped();
}

void TagTreeRowItem::mouseUngrabEvent() { pressed_ = Part::none; }

QSGNode* TagTreeRowItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    if (!theme_ || !win) return old;
    // The same five nodes for the item's life, each shown or given no room:
    // the software renderer places a node added later under a plain node
    // as if it had no parent.
    enum { expanderHover, expanderGlyph, countPill, styleHover, styleGlyph, nodeCount };
    QSGNode* root = old;
    if (!root) {
        root = new QSGNode;
        for (int i = 0; i < nodeCount; ++i) {
            QSGImageNode* node = win->createImageNode();
            node->setOwnsTexture(false);
            root->appendChildNode(node);
        }
    }
    const auto node = [root](int i) { return static_cast<QSGImageNode*>(root->childAtIndex(i)); };
    const auto show = [&](int i, const QRectF& at, const dtri::Picture& picture) {
        QSGImageNode* n = node(i);
        n->setTexture(windowTexture(win, picture.key, picture.image));
        n->setRect(at);
        n->setSourceRect(QRectF(QPointF(0, 0), picture.image.size()));
    };
    const auto hide = [&](int i) {
        if (!node(i)->texture()) show(i, {}, dtri::circle(Qt::transparent));
        node(i)->setRect(QRectF());
    };
    const QColor ink = theme_->onSurfaceVariant();
    const QColor hoverFill = theme_->alpha(theme_->onSurface(), 0.08);
    const auto glyphIn = [&](int i, const QRectF& square, const QString& name, int size) {
        const QPointF at = square.center() - QPointF(size / 2.0, size / 2.0);
        show(i, QRectF(at, QSizeF(size, size)), dtri::glyph(name, size, ink));
    };
    const QRectF ex = expanderRect();
    if (hasChildren_ && hovered_ == Part::expander) {
        show(expanderHover, ex, dtri::circle(hoverFill));
    } else {
        hide(expanderHover);
    }
    if (hasChildren_) {
        glyphIn(expanderGlyph, ex, expanded_ ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), 20);
        const QRectF count = countRect();
        show(countPill, count, dtri::pill(count_, int(count.width()), theme_->alpha(theme_->onSurface(), 0.06), ink));
    } else {
        hide(expanderGlyph);
        hide(countPill);
    }
    const QRectF style = styleRect();
    if (hovered_ == Part::style) {
        show(styleHover, style, dtri::circle(hoverFill));
    } else {
        hide(styleHover);
    }
    glyphIn(styleGlyph, style, QStringLiteral("palette"), 16);
    return root;
}
