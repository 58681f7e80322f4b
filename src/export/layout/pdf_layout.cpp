#include "export/layout/pdf_layout.h"

#include <QtCore/QBuffer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGlyphRun>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPdfWriter>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace pdf_layout {

namespace tessik_pdf_layout_detail {

// A font whose glyphs are colour pictures: Qt cannot put them in the PDF as
// a font (they come out blank), so they are drawn as images.
bool isBitmapFont(const QRawFont& raw) {
    static QHash<QString, bool> known;
    const QString key = raw.familyName() + u'|' + raw.styleName();
    auto it = known.constFind(key);
    if (it != known.constEnd()) return *it;
    const bool bitmap = !raw.fontTable("CBDT").isEmpty() || !raw.fontTable("sbix").isEmpty();
    known.insert(key, bitmap);
    return bitmap;
}

bool isUnifiedIdeograph(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Glyph to radical (CJK Radicals Supplement and Kangxi Radicals) of a font.
const QHash<quint32, char32_t>& radicalGlyphs(const QRawFont& raw) {
    static QHash<QString, QHash<quint32, char32_t>> fonts;
    const QString key = raw.familyName() + u'|' + raw.styleName();
    auto it = fonts.find(key);
    if (it != fonts.end()) return *it;
    QHash<quint32, char32_t> table;
    for (char32_t r = 0x2E80; r <= 0x2FDF; ++r) {
        const QList<quint32> g = raw.glyphIndexesForString(QString(QChar(char16_t(r))));
        if (!g.isEmpty() && g.front() != 0) table.insert(g.front(), r);
    }
    return *fonts.insert(key, table);
}

void noteReadings(const QRawFont& raw, const QString& text, RadicalReadings& readings) {
    const QHash<quint32, char32_t>& radicals = radicalGlyphs(raw);
    if (radicals.isEmpty()) return;
    for (int i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        QString one(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            one = text.mid(i, 2);
            ++i;
        }
        if (!isUnifiedIdeograph(c) || !raw.supportsCharacter(c)) continue;
        const QList<quint32> g = raw.glyphIndexesForString(one);
        if (g.isEmpty()) continue;
        auto r = radicals.constFind(g.front());
        if (r != radicals.constEnd()) readings.insert(*r, c);
    }
}

QTextLayout* singleLine(QTextLayout& layout) {
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    return &layout;
}

QFont withSpacing(const TextStyle& style) {
    QFont f = style.font;
    if (style.letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return f;
}

bool isSpace(QChar c) { return c.isSpace(); }

}  // namespace tessik_pdf_layout_detail

double textWidth(const QString& text, const TextStyle& style) {
    if (text.isEmpty()) return 0;
    return QFontMetricsF(tessik_pdf_layout_detail::withSpacing(style)).horizontalAdvance(text);
}

void drawText(QPainter& painter, const QPointF& baseline, const QString& text, const TextStyle& style, RadicalReadings* readings) {
    namespace d = tessik_pdf_layout_detail;
    if (text.isEmpty()) return;
    QTextLayout layout(text, d::withSpacing(style));
    d::singleLine(layout);
    const QTextLine line = layout.lineAt(0);
    const QPointF origin = baseline - QPointF(0, line.ascent());
    painter.save();
    painter.setPen(style.color.value_or(QColor(Qt::black)));
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (readings) d::noteReadings(raw, text, *readings);
        if (!d::isBitmapFont(raw)) {
            painter.drawGlyphRun(origin, run);
            continue;
        }
        // Each colour glyph becomes a picture of its em box, drawn at 4x.
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const double em = raw.pixelSize();
        for (int i = 0; i < glyphs.size(); ++i) {
            const double side = em * 1.2;
            const int px = std::max(8, int(std::ceil(side * 4)));
            QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            {
                QPainter ip(&img);
                ip.setRenderHint(QPainter::Antialiasing);
                ip.scale(4, 4);
                QGlyphRun one;
                one.setRawFont(raw);
                one.setGlyphIndexes({glyphs[i]});
                one.setPositions({QPointF(0, 0)});
                ip.drawGlyphRun(QPointF(0, raw.ascent() * 1.0), one);
            }
            const QPointF at = origin + positions[i] - QPointF(0, raw.ascent());
            painter.drawImage(QRectF(at, QSizeF(side, side)), img);
        }
    }
    const QFontMetricsF fm(style.font);
    const double w = line.naturalTextWidth();
    if (style.underline) {
        const double y = baseline.y() + fm.underlinePos();
        painter.fillRect(QRectF(baseline.x(), y, w, std::max(0.5, fm.lineWidth())), style.color.value_or(QColor(Qt::black)));
    }
    if (style.lineThrough) {
        const double y = baseline.y() - fm.strikeOutPos();
        painter.fillRect(QRectF(baseline.x(), y, w, std::max(0.5, fm.lineWidth())), style.color.value_or(QColor(Qt::black)));
    }
    painter.restore();
}

// --- text ----------------------------------------------------------------

namespace tessik_pdf_layout_detail {

struct Word {
    QList<TextNode::Fragment> fragments;  // x relative to the word
    double width = 0;                     // without trailing blanks
    double advance = 0;                   // with them
};

double pieceHeightAscent(const InlinePiece& p) {
    if (p.box) return p.box->height();
    return QFontMetricsF(p.style.font).ascent();
}

}  // namespace tessik_pdf_layout_detail

void TextNode::layout(double width) {
    namespace d = tessik_pdf_layout_detail;
    layoutWidth_ = width;
    lines_.clear();
    // Words: stretches between break opportunities.
    QList<d::Word> words;
    d::Word current;
    bool open = false;  // the current word takes more without a break
    auto flush = [&] {
        if (!current.fragments.isEmpty()) words.append(current);
        current = {};
        open = false;
    };
    auto add = [&](int piece, int start, int length, double w, bool trailingBlank) {
        TextNode::Fragment f{piece, start, length, current.advance, w};
        current.fragments.append(f);
        if (!trailingBlank) current.width = current.advance + w;
        current.advance += w;
    };
    for (int i = 0; i < text_.pieces.size(); ++i) {
        const InlinePiece& p = text_.pieces[i];
        if (p.box) {
            flush();
            add(i, 0, 0, p.box->width() + (p.codeBox ? 0 : 0), false);
            flush();
            continue;
        }
        if (p.unit || p.codeBox || !p.linkUrl.isEmpty()) {
            if (p.unit) flush();
            if (p.unit || !open) flush();
            add(i, 0, int(p.text.size()), textWidth(p.text, p.style), false);
            if (p.unit) flush();
            else open = true;
            continue;
        }
        const QString& t = p.text;
        int pos = 0;
        while (pos < t.size()) {
            int end = pos;
            while (end < t.size() && !d::isSpace(t[end])) ++end;
            int blanks = end;
            while (blanks < t.size() && d::isSpace(t[blanks])) ++blanks;
            if (end > pos) {
                if (!open) flush();
                add(i, pos, end - pos, textWidth(t.mid(pos, end - pos), p.style), false);
            }
            if (blanks > end) {
                add(i, end, blanks - end, textWidth(t.mid(end, blanks - end), p.style), true);
                flush();
            } else {
                open = true;
            }
            pos = blanks;
        }
    }
    flush();

    // Words wider than the line are cut between characters.
    QList<d::Word> fitted;
    for (const d::Word& w : words) {
        if (w.width <= width || width <= 0) {
            fitted.append(w);
            continue;
        }
        d::Word part;
        for (const Fragment& f : w.fragments) {
            const InlinePiece& p = text_.pieces[f.piece];
            if (p.box) {
                if (!part.fragments.isEmpty() && part.advance + f.width > width) {
                    fitted.append(part);
                    part = {};
                }
                part.fragments.append({f.piece, 0, 0, part.advance, f.width});
                part.advance += f.width;
                part.width = part.advance;
                continue;
            }
            int s = f.start;
            const int end = f.start + f.length;
            while (s < end) {
                int e = s;
                double taken = 0;
                while (e < end) {
                    const int step = (p.text[e].isHighSurrogate() && e + 1 < end) ? 2 : 1;
                    const double cw = textWidth(p.text.mid(s, e + step - s), p.style);
                    if (part.advance + cw > width && (e > s || !part.fragments.isEmpty())) break;
                    taken = cw;
                    e += step;
                }
                if (e == s) {
                    fitted.append(part);
                    part = {};
                    continue;
                }
                part.fragments.append({f.piece, s, e - s, part.advance, taken});
                part.advance += taken;
                part.width = part.advance;
                s = e;
                if (s < end) {
                    fitted.append(part);
                    part = {};
                }
            }
        }
        if (!part.fragments.isEmpty()) fitted.append(part);
    }

    // Lines: greedy, trailing blanks hang past the edge.
    Line line;
    double x = 0;
    auto finish = [&] {
        if (line.fragments.isEmpty() && !lines_.isEmpty()) return;
        double asc = 0, desc = 0, boxes = 0;
        for (const Fragment& f : line.fragments) {
            const InlinePiece& p = text_.pieces[f.piece];
            if (p.box) {
                boxes = std::max(boxes, p.box->height());
                continue;
            }
            const QFontMetricsF fm(p.style.font);
            asc = std::max(asc, fm.ascent());
            desc = std::max(desc, fm.descent());
        }
        if (line.fragments.isEmpty() && !text_.pieces.isEmpty() && !text_.pieces.front().box) {
            const QFontMetricsF fm(text_.pieces.front().style.font);
            asc = fm.ascent();
            desc = fm.descent();
        }
        double h = asc + desc;
        if (text_.lineHeightFactor && !text_.pieces.isEmpty() && !text_.pieces.front().box) {
            const double wanted = *text_.lineHeightFactor * text_.pieces.front().style.font.pointSizeF();
            const double extra = wanted - h;
            asc += extra / 2;
            desc += extra / 2;
            h = wanted;
        }
        if (boxes > h) {
            const double extra = (boxes - h) / 2;
            asc += extra;
            desc += extra;
            h = boxes;
        }
        line.ascent = asc;
        line.descent = desc;
        line.height = h;
        line.width = x;
        lines_.append(line);
        line = {};
        x = 0;
    };
    for (const d::Word& w : fitted) {
        if (!line.fragments.isEmpty() && x + w.width > width) {
            // What hangs past the edge at a break is blank: measure without it.
            finish();
        }
        for (Fragment f : w.fragments) {
            f.x += x;
            line.fragments.append(f);
        }
        x += w.advance;
        line.width = x;
    }
    finish();
    if (text_.maxLines > 0 && lines_.size() > text_.maxLines) lines_.resize(text_.maxLines);
    // Trailing blanks do not count for alignment.
    double y = 0;
    for (int i = 0; i < lines_.size(); ++i) {
        Line& l = lines_[i];
        double visible = 0;
        for (const Fragment& f : l.fragments) {
            const InlinePiece& p = text_.pieces[f.piece];
            const bool blank = !p.box && p.text.mid(f.start, f.length).trimmed().isEmpty();
            if (!blank) visible = f.x + f.width;
        }
        l.width = visible;
        if ((text_.align & Qt::AlignJustify) && i + 1 < lines_.size() && visible < width) {
            // Spread what is left over the blanks, or between units on a line without any.
            int last = 0;
            for (int k = 0; k < l.fragments.size(); ++k)
                if (l.fragments[k].x + l.fragments[k].width <= visible + 1e-6) last = k;
            QList<int> gaps;
            for (int k = 0; k < last; ++k) {
                const InlinePiece& p = text_.pieces[l.fragments[k].piece];
                if (!p.box && p.text.mid(l.fragments[k].start, l.fragments[k].length).trimmed().isEmpty()) gaps.append(k);
            }
            if (gaps.isEmpty())
                for (int k = 0; k < last; ++k) gaps.append(k);
            if (!gaps.isEmpty()) {
                const double each = (width - visible) / gaps.size();
                double add = 0;
                int g = 0;
                for (int k = 0; k < l.fragments.size(); ++k) {
                    l.fragments[k].x += add;
                    if (g < gaps.size() && gaps[g] == k) {
                        add += each;
                        ++g;
                    }
                }
                l.width = width;
            }
        }
        double shift = 0;
        if (text_.align & Qt::AlignHCenter) shift = (width - visible) / 2;
        else if (text_.align & Qt::AlignRight) shift = width - visible;
        if (shift != 0)
            for (Fragment& f : l.fragments) f.x += shift;
        l.top = y;
        y += l.height + (i + 1 < lines_.size() ? text_.lineSpacing : 0);
    }
    size_ = {width, y};
}

QStringList TextNode::lineTexts() const {
    QStringList out;
    for (const Line& l : lines_) {
        QString s;
        for (const Fragment& f : l.fragments) {
            const InlinePiece& p = text_.pieces[f.piece];
            s += p.box ? QStringLiteral("\u25A1") : p.text.mid(f.start, f.length);
        }
        out.append(s);
    }
    return out;
}

void TextNode::paint(PaintEnv& env, QPointF topLeft) const {
    QPainter& painter = *env.painter;
    painter.save();
    if (text_.opacity < 1) painter.setOpacity(painter.opacity() * text_.opacity);
    for (const Line& l : lines_) {
        const double baseline = topLeft.y() + l.top + l.ascent;
        for (int k = 0; k < l.fragments.size(); ++k) {
            const Fragment& f = l.fragments[k];
            const InlinePiece& p = text_.pieces[f.piece];
            const QPointF at(topLeft.x() + f.x, baseline);
            if (p.box) {
                const QRectF r(topLeft.x() + f.x, topLeft.y() + l.top + (l.height - p.box->height()) / 2, p.box->width(),
                               p.box->height());
                if (p.paintBox) p.paintBox(painter, r);
                if (!p.linkUrl.isEmpty() && env.links) env.links->append({env.page, r, p.linkUrl});
                continue;
            }
            // Neighbours of one style go out as one text: a PDF text object
            // per word made the file and the time several times larger.
            QString text = p.text.mid(f.start, f.length);
            double width = f.width;
            while (k + 1 < l.fragments.size()) {
                const Fragment& next = l.fragments[k + 1];
                const InlinePiece& q = text_.pieces[next.piece];
                if (q.box || q.codeBox || p.codeBox || q.linkUrl != p.linkUrl || !(q.style == p.style) ||
                    std::abs(next.x - (f.x + width)) > 0.01)
                    break;
                text += q.text.mid(next.start, next.length);
                width += next.width;
                ++k;
            }
            const QFontMetricsF fm(p.style.font);
            const QRectF box(at.x(), baseline - fm.ascent(), width, fm.ascent() + fm.descent());
            if (p.codeBox) {
                QPainterPath path;
                path.addRoundedRect(box.adjusted(-3, -1, 3, 1), 3, 3);
                painter.fillPath(path, QColor(0xF0, 0xF0, 0xF0));
            } else if (p.style.background) {
                painter.fillRect(box, *p.style.background);
            }
            drawText(painter, at, text, p.style, env.readings);
            if (!p.linkUrl.isEmpty() && env.links && !text.trimmed().isEmpty()) env.links->append({env.page, box, p.linkUrl});
        }
    }
    painter.restore();
}

std::pair<NodePtr, NodePtr> TextNode::split(double height) {
    int fit = 0;
    while (fit < lines_.size() && lines_[fit].top + lines_[fit].height <= height + 1e-6) ++fit;
    if (fit == 0) return {nullptr, std::make_shared<TextNode>(*this)};
    if (fit == lines_.size()) return {std::make_shared<TextNode>(*this), nullptr};
    auto first = std::make_shared<TextNode>(*this);
    auto rest = std::make_shared<TextNode>(*this);
    first->lines_ = lines_.mid(0, fit);
    rest->lines_ = lines_.mid(fit);
    const double shift = rest->lines_.front().top;
    for (Line& l : rest->lines_) l.top -= shift;
    first->size_ = {size_.width(), first->lines_.back().top + first->lines_.back().height};
    rest->size_ = {size_.width(), size_.height() - shift};
    return {first, rest};
}

// --- boxes ---------------------------------------------------------------

void RuleNode::paint(PaintEnv& env, QPointF topLeft) const {
    const double w = fixedWidth_ > 0 ? fixedWidth_ : width();
    const double x = topLeft.x() + (width() - w) / 2;
    QPainterPath path;
    path.addRoundedRect(QRectF(x, topLeft.y(), w, thickness_), radius_, radius_);
    env.painter->fillPath(path, color_);
}

void ShapeNode::paint(PaintEnv& env, QPointF topLeft) const {
    QPainter& p = *env.painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(topLeft, QSizeF(side_, side_));
    const double s = side_;
    auto at = [&](double fx, double fy) { return QPointF(r.left() + fx * s, r.top() + fy * s); };
    switch (kind_) {
    case ShapeKind::filledCircle:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(r);
        break;
    case ShapeKind::hollowCircle:
        p.setPen(QPen(Qt::black, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.adjusted(0.4, 0.4, -0.4, -0.4));
        break;
    case ShapeKind::filledSquare: p.fillRect(r, Qt::black); break;
    case ShapeKind::filledTriangle:
    case ShapeKind::hollowTriangle: {
        const QPolygonF tri{at(0, 0), at(1, 0.5), at(0, 1)};
        if (kind_ == ShapeKind::filledTriangle) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
        } else {
            p.setPen(QPen(Qt::black, 0.8));
            p.setBrush(Qt::NoBrush);
        }
        p.drawPolygon(tri);
        break;
    }
    case ShapeKind::openCheckbox:
        p.setPen(QPen(QColor(0x99, 0x99, 0x99), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 0.2 * s, 0.2 * s);
        break;
    case ShapeKind::tickedCheckbox: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4A, 0x90, 0xD9));
        p.drawRoundedRect(r, 0.2 * s, 0.2 * s);
        QPen tick(Qt::white, 0.14 * s);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        p.setPen(tick);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{at(0.2, 0.55), at(0.42, 0.75), at(0.8, 0.3)});
        break;
    }
    }
    p.restore();
}

void ImageNode::paint(PaintEnv& env, QPointF topLeft) const {
    if (image_.isNull()) return;
    const QRectF box(topLeft, size_);
    QSizeF s = image_.size();
    s.scale(box.size(), fit_ == Fit::cover ? Qt::KeepAspectRatioByExpanding : fit_ == Fit::fill ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(s.width() / 2, s.height() / 2), s);
    env.painter->save();
    env.painter->setClipRect(box, Qt::IntersectClip);
    env.painter->drawImage(target, image_);
    env.painter->restore();
}

void DrawingNode::paint(PaintEnv& env, QPointF topLeft) const {
    double x = topLeft.x();
    if (align_ & Qt::AlignHCenter) x += (width() - fixed_.width()) / 2;
    else if (align_ & Qt::AlignRight) x += width() - fixed_.width();
    env.painter->save();
    draw_(*env.painter, QRectF(QPointF(x, topLeft.y()), fixed_));
    env.painter->restore();
}

void BoxNode::layout(double width) {
    const QMarginsF& m = deco_.padding;
    const double left = m.left() + (deco_.leftRule ? deco_.leftRuleWidth : 0) + (deco_.border ? deco_.borderWidth : 0);
    const double right = m.right() + (deco_.border ? deco_.borderWidth : 0);
    const double tb = (deco_.topBottomRules ? deco_.topBottomWidth : 0) + (deco_.border ? deco_.borderWidth : 0);
    child_->layout(std::max(1.0, width - left - right));
    size_ = {width, child_->height() + m.top() + m.bottom() + 2 * tb};
}

void BoxNode::paint(PaintEnv& env, QPointF topLeft) const {
    QPainter& p = *env.painter;
    p.save();
    if (deco_.opacity < 1) p.setOpacity(p.opacity() * deco_.opacity);
    const QRectF r(topLeft, size_);
    if (deco_.fill) {
        QPainterPath path;
        path.addRoundedRect(r, deco_.radius, deco_.radius);
        p.fillPath(path, *deco_.fill);
    }
    if (deco_.border && deco_.borderWidth > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(*deco_.border, deco_.borderWidth));
        p.setBrush(Qt::NoBrush);
        const double h = deco_.borderWidth / 2;
        p.drawRoundedRect(r.adjusted(h, h, -h, -h), deco_.radius, deco_.radius);
    }
    if (deco_.leftRule) p.fillRect(QRectF(r.left(), r.top(), deco_.leftRuleWidth, r.height()), *deco_.leftRule);
    double tb = 0;
    if (deco_.topBottomRules) {
        tb = deco_.topBottomWidth;
        p.fillRect(QRectF(r.left(), r.top(), r.width(), tb), *deco_.topBottomRules);
        p.fillRect(QRectF(r.left(), r.bottom() - tb, r.width(), tb), *deco_.topBottomRules);
    }
    const double bw = deco_.border ? deco_.borderWidth : 0;
    const QPointF inner(r.left() + deco_.padding.left() + (deco_.leftRule ? deco_.leftRuleWidth : 0) + bw,
                        r.top() + deco_.padding.top() + tb + bw);
    child_->paint(env, inner);
    p.restore();
}

std::pair<NodePtr, NodePtr> BoxNode::split(double height) {
    const double chrome = size_.height() - child_->height();
    auto [first, rest] = child_->split(height - chrome);
    if (!first && !rest) return {nullptr, nullptr};
    auto make = [&](NodePtr c) -> NodePtr {
        if (!c) return nullptr;
        auto b = std::make_shared<BoxNode>(c, deco_);
        b->size_ = {size_.width(), c->height() + chrome};
        return b;
    };
    return {make(first), make(rest)};
}

void VGroupNode::layout(double width) {
    layoutWidth_ = width;
    double h = 0, w = 0;
    for (const NodePtr& c : children_) {
        c->layout(width);
        h += c->height();
        w = std::max(w, c->width());
    }
    size_ = {width, h};
}

void VGroupNode::paint(PaintEnv& env, QPointF topLeft) const {
    double y = topLeft.y();
    for (const NodePtr& c : children_) {
        double x = topLeft.x();
        if (align_ & Qt::AlignHCenter) x += (width() - c->width()) / 2;
        c->paint(env, QPointF(x, y));
        y += c->height();
    }
}

namespace tessik_pdf_layout_detail {
NodePtr groupOf(const QList<NodePtr>& children, Qt::Alignment align, bool splitInside, double width) {
    auto g = std::make_shared<VGroupNode>(children, align, splitInside);
    double h = 0;
    for (const NodePtr& c : children) h += c->height();
    // The children are laid out already: only the size is new.
    g->setLaidOutSize({width, h});
    return g;
}
}  // namespace tessik_pdf_layout_detail

std::pair<NodePtr, NodePtr> VGroupNode::split(double height) {
    namespace d = tessik_pdf_layout_detail;
    QList<NodePtr> first;
    double used = 0;
    int i = 0;
    for (; i < children_.size(); ++i) {
        const NodePtr& c = children_[i];
        if (used + c->height() <= height + 1e-6) {
            first.append(c);
            used += c->height();
            continue;
        }
        if (splitInside_) {
            auto [a, b] = c->split(height - used);
            if (a) {
                first.append(a);
                QList<NodePtr> rest{b};
                rest.append(children_.mid(i + 1));
                if (!b) rest.removeFirst();
                return {d::groupOf(first, align_, splitInside_, width()),
                        rest.isEmpty() ? nullptr : d::groupOf(rest, align_, splitInside_, width())};
            }
        }
        break;
    }
    if (i == children_.size()) return {d::groupOf(first, align_, splitInside_, width()), nullptr};
    QList<NodePtr> rest = children_.mid(i);
    if (first.isEmpty()) return {nullptr, d::groupOf(rest, align_, splitInside_, width())};
    return {d::groupOf(first, align_, splitInside_, width()), d::groupOf(rest, align_, splitInside_, width())};
}

std::pair<NodePtr, NodePtr> VGroupNode::splitForced(double height) {
    const bool keep = splitInside_;
    splitInside_ = true;
    auto result = split(height);
    splitInside_ = keep;
    return result;
}

void RowNode::layout(double width) {
    widths_.clear();
    double fixed = indent_;
    for (const Column& c : columns_)
        if (c.width >= 0) fixed += c.width;
    double h = 0;
    bool flexible = false;
    for (const Column& c : columns_) {
        flexible = flexible || c.width < 0;
        const double w = c.width >= 0 ? c.width : std::max(1.0, width - fixed);
        widths_.append(w);
        c.node->layout(w);
        h = std::max(h, c.node->height());
    }
    // Fixed columns alone are as wide as they are (a chip in a wrapping run).
    size_ = {flexible ? width : fixed, h};
}

void RowNode::paint(PaintEnv& env, QPointF topLeft) const {
    double x = topLeft.x() + indent_;
    for (int i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        double y = topLeft.y();
        if (c.align & Qt::AlignVCenter) y += (height() - c.node->height()) / 2;
        c.node->paint(env, QPointF(x, y));
        x += widths_.value(i);
    }
}

std::pair<NodePtr, NodePtr> RowNode::split(double height) {
    int flex = -1;
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].width < 0) flex = i;
    if (flex < 0) return {nullptr, nullptr};
    for (int i = 0; i < columns_.size(); ++i)
        if (i != flex && columns_[i].node->height() > height) return {nullptr, nullptr};
    auto [a, b] = columns_[flex].node->split(height);
    if (!a && !b) return {nullptr, nullptr};
    if (!a) return {nullptr, std::make_shared<RowNode>(*this)};
    auto first = std::make_shared<RowNode>(*this);
    first->columns_[flex].node = a;
    first->size_ = {size_.width(), 0};
    for (const Column& c : first->columns_) first->size_.setHeight(std::max(first->size_.height(), c.node->height()));
    if (!b) return {first, nullptr};
    auto rest = std::make_shared<RowNode>(*this);
    for (int i = 0; i < rest->columns_.size(); ++i)
        if (i != flex) rest->columns_[i].node = std::make_shared<SpacerNode>(0, widths_.value(i));
    rest->columns_[flex].node = b;
    for (int i = 0; i < rest->columns_.size(); ++i)
        if (i != flex) rest->columns_[i].node->layout(widths_.value(i));
    rest->size_ = {size_.width(), b->height()};
    return {first, rest};
}

void WrapNode::layout(double width) {
    positions_.clear();
    double x = 0, y = 0, lineH = 0;
    QList<int> lineStarts{0};
    QList<double> lineWidths;
    for (int i = 0; i < items_.size(); ++i) {
        items_[i]->layout(0);
        const double w = items_[i]->width();
        if (x > 0 && x + w > width) {
            lineWidths.append(x - spacing_);
            y += lineH + runSpacing_;
            x = 0;
            lineH = 0;
            lineStarts.append(i);
        }
        positions_.append({x, y});
        x += w + spacing_;
        lineH = std::max(lineH, items_[i]->height());
    }
    lineWidths.append(items_.isEmpty() ? 0 : x - spacing_);
    if (align_ & Qt::AlignHCenter) {
        for (int line = 0; line < lineStarts.size(); ++line) {
            const int end = line + 1 < lineStarts.size() ? lineStarts[line + 1] : int(items_.size());
            const double shift = (width - lineWidths[line]) / 2;
            for (int i = lineStarts[line]; i < end; ++i) positions_[i].rx() += shift;
        }
    }
    size_ = {width, items_.isEmpty() ? 0 : y + lineH};
}

void WrapNode::paint(PaintEnv& env, QPointF topLeft) const {
    for (int i = 0; i < items_.size(); ++i) items_[i]->paint(env, topLeft + positions_[i]);
}

void AnchorNode::paint(PaintEnv& env, QPointF topLeft) const {
    if (env.anchors) env.anchors->append({env.page, topLeft.y(), name_, title_, depth_});
    child_->paint(env, topLeft);
}

void TableNode::layout(double width) {
    const int n = int(columns_.size());
    widths_.fill(0, n);
    const double padX = style_.cellPadding.left() + style_.cellPadding.right();
    double taken = 0, shares = 0;
    for (int c = 0; c < n; ++c) {
        const Column& col = columns_[c];
        if (col.kind == Column::fixed) {
            widths_[c] = col.value;
        } else if (col.kind == Column::content) {
            double widest = 0;
            for (const QList<NodePtr>& row : rows_) {
                if (c >= row.size() || !row[c]) continue;
                row[c]->layout(1e6);
                double natural = row[c]->width();
                if (const auto* text = dynamic_cast<const TextNode*>(row[c].get())) {
                    natural = 0;
                    for (const TextNode::Line& line : text->lines()) natural = std::max(natural, line.width);
                }
                widest = std::max(widest, natural);
            }
            widths_[c] = std::min(widest + padX + 1, width);
        } else {
            shares += std::max(0.0, col.value);
            continue;
        }
        taken += widths_[c];
    }
    const double left = std::max(0.0, width - taken);
    for (int c = 0; c < n; ++c)
        if (columns_[c].kind == Column::proportional) widths_[c] = shares > 0 ? left * std::max(0.0, columns_[c].value) / shares : 0;
    if (style_.stretch && shares <= 0 && taken > 0) {
        double flexible = 0;
        for (int c = 0; c < n; ++c)
            if (columns_[c].kind == Column::content) flexible += widths_[c];
        const double fixedPart = taken - flexible;
        if (flexible > 0 && width - fixedPart > 0) {
            const double scale = (width - fixedPart) / flexible;
            for (int c = 0; c < n; ++c)
                if (columns_[c].kind == Column::content) widths_[c] *= scale;
        }
    }
    heights_.clear();
    double total = 0;
    for (const QList<NodePtr>& row : rows_) {
        double h = 0;
        for (int c = 0; c < n && c < row.size(); ++c) {
            if (!row[c]) continue;
            row[c]->layout(std::max(1.0, widths_[c] - padX));
            h = std::max(h, row[c]->height());
        }
        h += style_.cellPadding.top() + style_.cellPadding.bottom();
        heights_.append(h);
        total += h;
    }
    double w = 0;
    for (double cw : widths_) w += cw;
    size_ = {w, total};
}

void TableNode::paint(PaintEnv& env, QPointF topLeft) const {
    QPainter& p = *env.painter;
    double y = topLeft.y();
    for (int r = 0; r < rows_.size(); ++r) {
        const bool header = r < headerRows_;
        const QRectF rowRect(topLeft.x(), y, width(), heights_.value(r));
        if (header && style_.headerFill) p.fillRect(rowRect, *style_.headerFill);
        if (!header && style_.alternateFill && (firstBodyIndex_ + r - headerRows_) % 2 == 1) p.fillRect(rowRect, *style_.alternateFill);
        double x = topLeft.x();
        for (int c = 0; c < columns_.size(); ++c) {
            if (c < rows_[r].size() && rows_[r][c])
                rows_[r][c]->paint(env, QPointF(x + style_.cellPadding.left(), y + style_.cellPadding.top()));
            x += widths_.value(c);
        }
        y += heights_.value(r);
    }
    if (style_.borderWidth <= 0) return;
    p.save();
    p.setPen(QPen(style_.border, style_.borderWidth));
    double gy = topLeft.y();
    for (int r = 0; r <= rows_.size(); ++r) {
        p.drawLine(QPointF(topLeft.x(), gy), QPointF(topLeft.x() + width(), gy));
        if (r < rows_.size()) gy += heights_.value(r);
    }
    double gx = topLeft.x();
    for (int c = 0; c <= columns_.size(); ++c) {
        p.drawLine(QPointF(gx, topLeft.y()), QPointF(gx, topLeft.y() + height()));
        if (c < columns_.size()) gx += widths_.value(c);
    }
    if (style_.headerRuleWidth > 0 && headerRows_ > 0 && headerRows_ < rows_.size()) {
        double hy = topLeft.y();
        for (int r = 0; r < headerRows_; ++r) hy += heights_.value(r);
        p.setPen(QPen(style_.border, style_.headerRuleWidth));
        p.drawLine(QPointF(topLeft.x(), hy), QPointF(topLeft.x() + width(), hy));
    }
    p.restore();
}

void TableStripNode::layout(double width) {
    double h = minHeight_;
    double w = 0;
    for (Cell& cell : cells_) {
        w += cell.width;
        if (!cell.content) continue;
        cell.content->layout(std::max(1.0, cell.width - cell.padding.left() - cell.padding.right()));
        h = std::max(h, cell.content->height() + cell.padding.top() + cell.padding.bottom());
    }
    size_ = {w, h};
}

void TableStripNode::paint(PaintEnv& env, QPointF topLeft) const {
    QPainter& p = *env.painter;
    double x = topLeft.x();
    const double h = height();
    for (const Cell& cell : cells_) {
        const QRectF box(x, topLeft.y(), cell.width, h);
        if (cell.fill) p.fillRect(box, *cell.fill);
        if (cell.content) {
            const double y = cell.atBottom ? box.bottom() - cell.padding.bottom() - cell.content->height()
                                           : box.top() + cell.padding.top();
            cell.content->paint(env, QPointF(box.left() + cell.padding.left(), y));
        }
        p.save();
        if (cell.rightRule > 0) {
            p.setPen(QPen(rule_, cell.rightRule));
            p.drawLine(box.topRight(), box.bottomRight());
        }
        if (cell.bottomRule > 0) {
            p.setPen(QPen(rule_, cell.bottomRule));
            p.drawLine(box.bottomLeft(), box.bottomRight());
        }
        p.restore();
        x += cell.width;
    }
}

std::pair<NodePtr, NodePtr> TableNode::split(double height) {
    double header = 0;
    for (int r = 0; r < headerRows_ && r < rows_.size(); ++r) header += heights_[r];
    double used = header;
    int r = headerRows_;
    while (r < rows_.size() && used + heights_[r] <= height + 1e-6) used += heights_[r++];
    if (r == rows_.size()) return {std::make_shared<TableNode>(*this), nullptr};
    if (r == headerRows_) return {nullptr, std::make_shared<TableNode>(*this)};
    auto part = [&](int from, int to) {
        auto t = std::make_shared<TableNode>(*this);
        t->rows_ = rows_.mid(0, headerRows_) + rows_.mid(from, to - from);
        t->heights_ = heights_.mid(0, headerRows_) + heights_.mid(from, to - from);
        t->firstBodyIndex_ = firstBodyIndex_ + from - headerRows_;
        double h = 0;
        for (double rh : t->heights_) h += rh;
        t->size_ = {size_.width(), h};
        return t;
    };
    return {part(headerRows_, r), part(r, int(rows_.size()))};
}

void BlockPositionRegistry::recordIfAbsent(const QString& blockId, const QRectF& rect, int pageNumber) {
    if (index_.contains(blockId)) return;
    index_.insert(blockId, entries_.size());
    entries_.append({blockId, BlockPosition{pageNumber, rect}});
}

QList<std::pair<QString, BlockPosition>> BlockPositionRegistry::blocksOnPage(int pageNumber) const {
    QList<std::pair<QString, BlockPosition>> out;
    for (const auto& e : entries_)
        if (e.second.pageNumber == pageNumber) out.append(e);
    return out;
}

std::optional<BlockPosition> BlockPositionRegistry::find(const QString& blockId) const {
    auto it = index_.constFind(blockId);
    if (it == index_.constEnd()) return std::nullopt;
    return entries_.at(*it).second;
}

void PdfBlockProbe::paint(PaintEnv& env, QPointF topLeft) const {
    child_->paint(env, topLeft);
    if (registry_ && !size_.isEmpty()) registry_->recordIfAbsent(blockId_, QRectF(topLeft, size_), env.page + 1);
}

std::pair<NodePtr, NodePtr> PdfBlockProbe::split(double height) {
    auto [first, rest] = child_->split(height);
    auto wrap = [&](NodePtr part) -> NodePtr {
        if (!part) return nullptr;
        auto probe = std::make_shared<PdfBlockProbe>(blockId_, registry_, part);
        probe->setLaidOutSize(part->size());
        return probe;
    };
    return {wrap(first), wrap(rest)};
}

void PositionedNode::layout(double width) {
    for (Child& c : children_) c.node->layout(c.width > 0 ? c.width : width);
    size_ = {width, 0};
}

void PositionedNode::paint(PaintEnv& env, QPointF topLeft) const {
    for (const Child& c : children_) c.node->paint(env, topLeft + c.at);
}

// --- pages ---------------------------------------------------------------

namespace tessik_pdf_layout_detail {

struct PlacedPage {
    int section = 0;
    int sectionPage = 0;
    bool plain = false;
    QList<std::pair<NodePtr, double>> items;  // node and its y within the content
    NodePtr header;
    NodePtr footer;
};

double measured(const NodePtr& n, double width) {
    if (!n) return 0;
    n->layout(width);
    return n->height();
}

}  // namespace tessik_pdf_layout_detail

LayoutResult renderDocument(const QList<FlowSection>& sections, const DocumentInfo& info) {
    namespace d = tessik_pdf_layout_detail;
    QList<d::PlacedPage> pages;
    // Header and footer heights per page kind; their texts change per page,
    // their heights do not (one line each).
    // The writer's pages are whole points: lay out on what it makes.
    QList<FlowSection> normalised = sections;
    for (FlowSection& sec : normalised) sec.page.pageSize = QPageSize(sec.page.pageSize, QPageSize::Point).size(QPageSize::Point);
    for (int s = 0; s < normalised.size(); ++s) {
        const FlowSection& sec = normalised[s];
        const QSizeF page = sec.page.pageSize;
        const QMarginsF& m = sec.page.margins;
        const double width = std::max(1.0, page.width() - m.left() - m.right());
        const double contentHeight = std::max(1.0, page.height() - m.top() - m.bottom());
        auto probe = [&](const PageItemBuilder& b, int pageNumber) -> double {
            if (!b) return 0;
            PageContext ctx{pageNumber, std::max(pageNumber, 999), pageNumber == 1, pageNumber % 2 == 0, sec.title, sec.dateText, 0};
            return d::measured(b(ctx), width);
        };
        QList<NodePtr> queue;
        for (const NodePtr& item : sec.items) {
            item->layout(width);
            queue.append(item);
        }
        const qsizetype firstPage = pages.size();
        auto newPage = [&] {
            d::PlacedPage p;
            p.section = s;
            p.sectionPage = int(pages.size() - firstPage);
            pages.append(p);
        };
        newPage();
        auto available = [&] {
            const int number = int(pages.size());
            return contentHeight - probe(sec.header, number) - probe(sec.footer, number);
        };
        double avail = available();
        double used = 0;
        while (!queue.isEmpty()) {
            NodePtr item = queue.takeFirst();
            if (used + item->height() <= avail + 1e-6) {
                pages.last().items.append({item, used});
                used += item->height();
                continue;
            }
            auto [first, rest] = item->split(avail - used);
            const bool emptyPage = pages.last().items.isEmpty();
            if (!first && emptyPage) {
                // Taller than a whole page and it cannot wait for the next one.
                if (auto* group = dynamic_cast<VGroupNode*>(item.get())) std::tie(first, rest) = group->splitForced(avail - used);
                if (!first) {
                    pages.last().items.append({item, used});
                    used = avail;
                    first = nullptr;
                    rest = nullptr;
                    newPage();
                    avail = available();
                    used = 0;
                    continue;
                }
            }
            if (first) {
                pages.last().items.append({first, used});
                if (rest) queue.prepend(rest);
            } else {
                queue.prepend(rest ? rest : item);
            }
            newPage();
            avail = available();
            used = 0;
        }
        // The last page the flow opened and left empty goes, unless it is the only one.
        if (pages.size() - firstPage > 1 && pages.last().items.isEmpty()) pages.removeLast();
        const int own = int(pages.size() - firstPage);
        for (int added = 0; own + added < sec.minimumPages && added < 256; ++added) {
            newPage();
            pages.last().plain = true;
        }
    }

    LayoutResult result;
    result.pageCount = int(pages.size());
    QBuffer buffer(&result.pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const QSizeF firstSize = normalised.isEmpty() ? QSizeF(595, 842) : normalised.front().page.pageSize;
        writer.setPageSize(QPageSize(firstSize, QPageSize::Point));
        QPainter painter(&writer);
        PaintEnv env{&painter, 0, &result.links, &result.anchors, &result.readings};
        for (int i = 0; i < pages.size(); ++i) {
            const FlowSection& sec = normalised[pages[i].section];
            const QSizeF size = sec.page.pageSize;
            if (i > 0) {
                writer.setPageSize(QPageSize(size, QPageSize::Point));
                writer.newPage();
            }
            result.pageSizes.append(size);
            env.page = i;
            if (sec.page.background) painter.fillRect(QRectF(QPointF(0, 0), size), *sec.page.background);
            const QMarginsF& m = sec.page.margins;
            const double width = std::max(1.0, size.width() - m.left() - m.right());
            PageContext ctx{i + 1, int(pages.size()), i == 0, (i + 1) % 2 == 0, sec.title, sec.dateText, pages[i].sectionPage};
            const bool plain = pages[i].plain;
            double top = m.top();
            if (sec.header && !plain)
                if (NodePtr header = sec.header(ctx)) {
                    header->layout(width);
                    header->paint(env, QPointF(m.left(), top));
                    top += header->height();
                }
            for (const auto& [node, y] : pages[i].items) node->paint(env, QPointF(m.left(), top + y));
            if (sec.footer && !plain)
                if (NodePtr footer = sec.footer(ctx)) {
                    footer->layout(width);
                    footer->paint(env, QPointF(m.left(), size.height() - m.bottom() - footer->height()));
                }
            if (sec.foreground)
                if (NodePtr over = sec.foreground(ctx)) {
                    over->layout(size.width());
                    over->paint(env, QPointF(0, 0));
                }
        }
        painter.end();
    }
    return result;
}

}  // namespace pdf_layout
