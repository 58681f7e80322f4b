#include "app/home_page/layout/title_tile_parts.h"

#include "widgets/common/window_textures.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGRectangleNode>
#include <QtQuick/QSGTexture>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessik::detail_title_tile_parts {

using Picture = PaintedPictures::Picture;

// Drawn once per key: a list shows the same few icons and dates on every
// row.
Picture picture(const QString& key, const QSize& size, const std::function<void(QPainter&)>& draw) {
    static PaintedPictures made;
    return made.get(key, size, draw);
}

QString keyOf(const char* kind, const QString& text, const QString& family, const QColor& color, const QSize& size) {
    return QLatin1String(kind) + QLatin1Char('\x1f') + text + QLatin1Char('\x1f') + family + QLatin1Char('\x1f') +
           QString::number(color.rgba(), 16) + QLatin1Char('\x1f') + QString::number(size.width()) + QLatin1Char('x') +
           QString::number(size.height());
}

// A time's width at the rows' size. Rows show the same few dates, and
// measuring one shapes it: a row's time cost more than the rest of its parts.
double timeAdvance(const QString& family, const QString& text) {
    static QMutex lock;
    static QHash<QString, double> known;
    const QString key = family + QLatin1Char('\x1f') + text;
    const QMutexLocker locked(&lock);
    if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
    QFont font(family);
    font.setPixelSize(11);
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    // Times change by the minute; a long-running window would only add.
    if (known.size() >= 4096) known.clear();
    known.insert(key, width);
    return width;
}

// The top of an item of that height centred on the row, as anchors place it.
double centredTop(double rowHeight, double height) { return std::floor(rowHeight / 2) - std::round(height / 2); }

// The picture a thread last took for these inputs. Rows ask for the same
// icon and date one after another, and a picture's key cost a row more
// than the rest of its nodes.
struct LastPicture {
    QString text;
    QString family;
    QRgb color = 0;
    QSize size;
    Picture picture;
    bool holds(const QString& t, const QString& f, const QColor& c, const QSize& s) const {
        return !picture.key.isEmpty() && size == s && color == c.rgba() && text == t && family == f;
    }
};

// A Material Icons glyph centred in its square, as the icon item draws it.
Picture glyph(const QString& name, int size, const QColor& color) {
    thread_local LastPicture last;
    const QString family = DialogIcons::fontFamily();
    if (last.holds(name, family, color, QSize(size, size))) return last.picture;
    Picture made = picture(keyOf("glyph", name, family, color, QSize(size, size)), QSize(size, size),
                           [&](QPainter& p) {
                               QFont font(family);
                               font.setPixelSize(size);
                               p.setFont(font);
                               p.setPen(color);
                               p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, DialogIcons::glyph(name));
                           });
    last = {name, family, color.rgba(), QSize(size, size), made};
    return made;
}

// The time right-aligned in its box at the row's full height, where a text
// item of the row would put it: its line at the top of a box as tall as the
// line (whole pixels), centred on the row.
Picture timeText(const QString& text, const QString& family, const QColor& color, const QSize& size) {
    thread_local LastPicture last;
    if (last.holds(text, family, color, size)) return last.picture;
    Picture made = picture(keyOf("time", text, family, color, size), size, [&](QPainter& p) {
        QFont font(family);
        font.setPixelSize(11);
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid()) return;
        const double top = centredTop(size.height(), std::ceil(line.height()));
        const double left = size.width() - line.naturalTextWidth();
        p.setPen(color);
        layout.draw(&p, QPointF(left, top));
    });
    last = {text, family, color.rgba(), size, made};
    return made;
}

// The item's nodes, holding the time's texture: times are many (a date a
// day), so a window keeping one texture per time would only grow.
struct PartsNode : QSGNode {
    ~PartsNode() override { delete timeTexture; }
    QSGTexture* timeTexture = nullptr;
    QString timeKey;
};

}  // namespace tessik::detail_title_tile_parts

namespace dttp = tessik::detail_title_tile_parts;

template <typename T>
void TitleTileLook::set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Q_EMIT changed();
}

void TitleTileLook::setTitles(TitlesListModel* titles) {
    if (titles_ == titles) return;
    titles_ = titles;
    Q_EMIT changed();
}
void TitleTileLook::setAccent(const QColor& color) { set(accent_, color); }
void TitleTileLook::setIconInk(const QColor& color) { set(iconInk_, color); }
void TitleTileLook::setTimeInk(const QColor& color) { set(timeInk_, color); }
void TitleTileLook::setFontFamily(const QString& family) { set(fontFamily_, family); }
void TitleTileLook::setIconsShown(bool shown) { set(iconsShown_, shown); }

TitleTileParts::TitleTileParts(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

template <typename T>
void TitleTileParts::set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
    Q_EMIT partsChanged();
}

void TitleTileParts::setIcon(const QString& icon) { set(icon_, icon); }
void TitleTileParts::setIconColor(const QColor& color) { set(iconColor_, color); }
void TitleTileParts::setIconShown(bool shown) { set(iconShown_, shown); }
void TitleTileParts::setTime(const QString& time) {
    if (time_ != time) timeWidth_ = -1;
    set(time_, time);
}
void TitleTileParts::setTimeColor(const QColor& color) { set(timeColor_, color); }
void TitleTileParts::setFontFamily(const QString& family) {
    if (fontFamily_ != family) timeWidth_ = -1;
    set(fontFamily_, family);
}
void TitleTileParts::setCurrent(bool current) { set(current_, current); }
void TitleTileParts::setAccent(const QColor& color) { set(accent_, color); }

void TitleTileParts::setLook(TitleTileLook* look) {
    if (look_ == look) return;
    QObject::disconnect(lookChanged_);
    look_ = look;
    if (look) lookChanged_ = connect(look, &TitleTileLook::changed, this, &TitleTileParts::pull);
    pull();
    Q_EMIT sourceChanged();
}

void TitleTileParts::setRow(int row) {
    if (row_ == row) return;
    row_ = row;
    pull();
    Q_EMIT sourceChanged();
}

void TitleTileParts::componentComplete() {
    QQuickItem::componentComplete();
    pull();
}

void TitleTileParts::watch(TitlesListModel* titles) {
    for (const auto& c : std::as_const(modelChanged_)) QObject::disconnect(c);
    modelChanged_.clear();
    watched_ = titles;
    if (!titles) return;
    // The list refreshes by resetting its model, or in place when it lists
    // the same rows; a change of rows moves the row's index, which its
    // binding hands over.
    modelChanged_ << connect(titles, &QAbstractItemModel::modelReset, this, &TitleTileParts::pull)
                  << connect(titles, &QAbstractItemModel::dataChanged, this, &TitleTileParts::pull);
}

void TitleTileParts::pull() {
    // Made from a file, the parts pull once all their bindings are set.
    if (!look_ || !isComponentComplete()) return;
    setAccent(look_->accent());
    setTimeColor(look_->timeInk());
    setFontFamily(look_->fontFamily());
    setIconShown(look_->iconsShown());
    TitlesListModel* titles = look_->titles();
    if (titles != watched_) watch(titles);
    static const note_tiles::Tile none;
    const note_tiles::Tile& tile = titles && row_ >= 0 && row_ < titles->rowCount() ? titles->tileAt(row_) : none;
    setIcon(tile.icon);
    setIconColor(tile.iconColor.isEmpty() ? look_->iconInk() : QColor::fromString(tile.iconColor));
    setTime(tile.timeText);
    setCurrent(tile.current);
}

QRectF TitleTileParts::barRect() const {
    if (!current_) return {};
    return QRectF(0, dttp::centredTop(height(), height() - 8), 2, height() - 8);
}

QRectF TitleTileParts::iconRect() const {
    if (!iconShown_ || icon_.isEmpty()) return {};
    return QRectF(kIconX, dttp::centredTop(height(), kIconSize), kIconSize, kIconSize);
}

QRectF TitleTileParts::timeRect() const {
    if (time_.isEmpty()) return {};
    const double right = std::round(width() - kTimeRightMargin);
    if (timeWidth_ < 0) {
        // A pixel spare on the left for the glyphs' overhang.
        timeWidth_ = std::max(kTimeWidth, std::ceil(dttp::timeAdvance(fontFamily_, time_)) + 2);
    }
    return QRectF(right - timeWidth_, 0, timeWidth_, std::ceil(height()));
}

void TitleTileParts::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickItem::geometryChange(next, old);
    if (next.size() != old.size()) update();
}

QSGNode* TitleTileParts::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    if (!win) return old;
    // The same three nodes for the item's life, each shown or given no room:
    // the software renderer places a node added later under a plain node as
    // if it had no parent.
    enum { bar, iconGlyph, timeLabel, nodeCount };
    auto* root = static_cast<dttp::PartsNode*>(old);
    if (!root) {
        root = new dttp::PartsNode;
        root->appendChildNode(win->createRectangleNode());
        for (int i = iconGlyph; i < nodeCount; ++i) {
            QSGImageNode* node = win->createImageNode();
            node->setOwnsTexture(false);
            root->appendChildNode(node);
        }
    }
    auto* barNode = static_cast<QSGRectangleNode*>(root->childAtIndex(bar));
    barNode->setColor(accent_);
    barNode->setRect(barRect());
    const auto show = [&](int i, const QRectF& at, const dttp::Picture& picture) {
        auto* n = static_cast<QSGImageNode*>(root->childAtIndex(i));
        n->setTexture(windowTexture(win, picture.key, picture.image));
        n->setRect(at);
        n->setSourceRect(QRectF(QPointF(0, 0), picture.image.size()));
    };
    const auto hide = [&](int i) {
        auto* n = static_cast<QSGImageNode*>(root->childAtIndex(i));
        if (!n->texture()) show(i, {}, dttp::glyph(QString(), kIconSize, Qt::transparent));
        n->setRect(QRectF());
    };
    if (const QRectF at = iconRect(); !at.isEmpty()) {
        show(iconGlyph, at, dttp::glyph(icon_, kIconSize, iconColor_));
    } else {
        hide(iconGlyph);
    }
    if (const QRectF at = timeRect(); !at.isEmpty()) {
        const dttp::Picture picture = dttp::timeText(time_, fontFamily_, timeColor_, at.size().toSize());
        auto* n = static_cast<QSGImageNode*>(root->childAtIndex(timeLabel));
        if (picture.key != root->timeKey) {
            QSGTexture* next = win->createTextureFromImage(picture.image);
            n->setTexture(next);
            delete root->timeTexture;
            root->timeTexture = next;
            root->timeKey = picture.key;
        }
        n->setRect(at);
        n->setSourceRect(QRectF(QPointF(0, 0), picture.image.size()));
    } else {
        hide(timeLabel);
    }
    return root;
}
