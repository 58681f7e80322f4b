#include "widgets/thumbnails/thumbnail_document_renderer.h"

#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_paper.h"
#include "core/ink/ink_raster_exporter.h"
#include "models/ink/ink_canvas_attrs.h"
#include "models/canvas/canvas_data.h"
#include "utils/bilingual.h"
#include "widgets/thumbnails/canvas_mini_painter.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

namespace tessik::detail_thumbnail_document_renderer {

constexpr double kInsetX = 14;
constexpr double kInsetTop = 12;

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

QString str(const Json& o, const char* key) {
    if (!o.is_object()) return {};
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

const Json& member(const Json& o, const char* key) {
    static const Json empty = Json::object();
    if (!o.is_object()) return empty;
    const auto it = o.find(key);
    return it != o.end() && it->is_object() ? *it : empty;
}

struct TextStyle {
    double size = 11;
    int weight = 400;
    bool italic = false;
    bool strike = false;
    double lineFactor = 1.4;
    QColor color;
    bool mono = false;
    double spacing = 0;
};

QFont fontFor(const TextStyle& s, const std::optional<QString>& family) {
    QFont f = s.mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    if (!s.mono && family) f.setFamily(*family);
    f.setPixelSize(std::max(1, int(std::round(s.size))));
    f.setWeight(QFont::Weight(s.weight));
    f.setItalic(s.italic);
    f.setStrikeOut(s.strike);
    if (s.spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, s.spacing);
    return f;
}

// Lays out the text (with span formats) in at most `maxLines` lines of
// `width`, the last one cut with "…"; draws it when a painter is given. The
// height used.
double textBlock(QPainter* p, const QString& text, const QList<QTextLayout::FormatRange>& formats, const TextStyle& s,
                 const std::optional<QString>& family, double x, double y, double width, int maxLines,
                 bool centred = false) {
    if (text.isEmpty()) return 0;
    const QFont font = fontFor(s, family);
    const QFontMetricsF fm(font);
    const double lineHeight = s.size * s.lineFactor;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    layout.setFormats(formats.toVector());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    bool cut = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        if (lines == maxLines) {
            cut = true;
            line.setNumColumns(0);
            break;
        }
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * lineHeight + (lineHeight - fm.height()) / 2));
        ++lines;
    }
    layout.endLayout();
    if (p) {
        p->save();
        p->setPen(s.color);
        if (!cut) {
            layout.draw(p, QPointF(x, y));
        } else {
            // The lines before the last as laid out, the last one elided.
            for (int i = 0; i < lines - 1; ++i) layout.lineAt(i).draw(p, QPointF(x, y));
            const QTextLine last = layout.lineAt(lines - 1);
            const QString rest = flat.mid(last.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            p->setFont(font);
            const QRectF r(x, y + (lines - 1) * lineHeight, width, lineHeight);
            p->drawText(r, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                        fm.elidedText(rest, Qt::ElideRight, width));
        }
        p->restore();
    }
    return lines * lineHeight;
}

// Span formats over the text (end exclusive), merged in list order.
QList<QTextLayout::FormatRange> spanFormats(const QString& text, const Json& spans, const QColor& ink,
                                            const QColor& paper) {
    QList<QTextLayout::FormatRange> out;
    if (!spans.is_array()) return out;
    const QColor link = CanvasMiniPainter::isLight(paper) ? QColor(0x1D, 0x5F, 0xC4) : QColor(0x8A, 0xB4, 0xF8);
    for (const Json& span : spans) {
        if (!span.is_object()) continue;
        const int start = span.contains("start") && span["start"].is_number() ? int(span["start"].get<double>()) : 0;
        const int end = span.contains("end") && span["end"].is_number() ? int(span["end"].get<double>()) : 0;
        if (start < 0 || start > end || end > text.size() || start == end) continue;
        const QString kind = str(span, "kind");
        QTextCharFormat f;
        if (kind == u"bold") {
            f.setFontWeight(700);
        } else if (kind == u"italic") {
            f.setFontItalic(true);
        } else if (kind == u"underline") {
            f.setFontUnderline(true);
        } else if (kind == u"strike") {
            f.setFontStrikeOut(true);
        } else if (kind == u"code") {
            f.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
            f.setBackground(alpha(ink, 0.08));
        } else if (kind == u"link") {
            f.setForeground(link);
            f.setFontUnderline(true);
        } else if (kind == u"wiki") {
            f.setForeground(link);
        } else if (kind == u"highlight") {
            const QString c = str(member(span, "data"), "color");
            f.setBackground(c.isEmpty() ? QColor(0xFF, 0xF5, 0x9D) : CanvasMiniPainter::readColor(c, QColor(0xFF, 0xF5, 0x9D)));
        } else if (kind == u"text_color") {
            const QString c = str(member(span, "data"), "color");
            if (c.isEmpty()) continue;
            f.setForeground(CanvasMiniPainter::readColor(c, ink));
        } else if (kind == u"font_size") {
            const Json& data = member(span, "data");
            if (!data.contains("scale") || !data["scale"].is_number() || data["scale"].get<double>() <= 0) continue;
            f.setProperty(QTextFormat::FontSizeAdjustment, 0);
            f.setFontPointSize(11 * data["scale"].get<double>());
        } else {
            continue;
        }
        out.append(QTextLayout::FormatRange{start, end - start, f});
    }
    return out;
}

double hairline(QPainter* p, double x, double y, double w, double h, const QColor& c) {
    if (p) p->fillRect(QRectF(x, y, w, h), c);
    return h;
}

// A padlock outline of `size` across, centred on `at`.
void drawPadlock(QPainter* p, QPointF at, double size, const QColor& color) {
    const double u = size / 22;
    p->save();
    p->setPen(QPen(color, 1.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    const QRectF body(at.x() - 8 * u, at.y() - 2 * u, 16 * u, 11 * u);
    p->drawRoundedRect(body, 2 * u, 2 * u);
    QPainterPath shackle;
    shackle.moveTo(at.x() - 5 * u, body.top());
    shackle.lineTo(at.x() - 5 * u, at.y() - 6 * u);
    shackle.arcTo(QRectF(at.x() - 5 * u, at.y() - 11 * u, 10 * u, 10 * u), 180, -180);
    shackle.lineTo(at.x() + 5 * u, body.top());
    p->drawPath(shackle);
    p->drawLine(QPointF(at.x(), at.y() + 2.5 * u), QPointF(at.x(), at.y() + 5.5 * u));
    p->restore();
}

// A small hierarchy: one box above two, joined.
void drawTreeIcon(QPainter* p, const QRectF& r, const QColor& color) {
    p->save();
    p->setPen(QPen(color, 0.9));
    p->setBrush(Qt::NoBrush);
    const double s = r.width() * 0.3;
    const QRectF top(r.center().x() - s / 2, r.top(), s, s);
    const QRectF left(r.left(), r.bottom() - s, s, s);
    const QRectF right(r.right() - s, r.bottom() - s, s, s);
    p->drawRect(top);
    p->drawRect(left);
    p->drawRect(right);
    const double mid = (top.bottom() + left.top()) / 2;
    p->drawLine(QPointF(top.center().x(), top.bottom()), QPointF(top.center().x(), mid));
    p->drawLine(QPointF(left.center().x(), mid), QPointF(right.center().x(), mid));
    p->drawLine(QPointF(left.center().x(), mid), QPointF(left.center().x(), left.top()));
    p->drawLine(QPointF(right.center().x(), mid), QPointF(right.center().x(), right.top()));
    p->restore();
}

// The drawing's whole page fitted into the box and centred: its paper's
// pattern on a clear ground, then the strokes by the drawing's own painter.
void drawInk(QPainter* p, const QRectF& box, const InkCanvasAttrs& attrs, const InkLoadResultLoaded& loaded) {
    const double pageW = attrs.width > 0 ? attrs.width : 2000;
    const double pageH = attrs.height > 0 ? attrs.height : 1500;
    const double scale = std::min(box.width() / pageW, box.height() / pageH);
    p->save();
    p->translate(box.center().x() - pageW * scale / 2, box.center().y() - pageH * scale / 2);
    p->scale(scale, scale);
    const QSizeF size(pageW, pageH);
    paintInkCanvasPaper(p, size, attrs.lineColorHex, attrs.lineStyle, Qt::transparent, attrs.paperStyle, attrs.lineHeight);
    InkCanvasPainter painter;
    painter.strokes = InkRasterExporter::visibleStrokes(attrs, loaded.strokes);
    painter.extraEntities = loaded.extraEntities;
    painter.canvasSize = size;
    for (const InkLayer& layer : attrs.layers) {
        if (!layer.visible) continue;
        painter.layerOrder.append(layer.id);
        painter.layerOpacity.insert(layer.id, std::clamp(layer.opacity, 0.0, 1.0));
    }
    painter.paint(p, size);
    p->restore();
}

}  // namespace tessik::detail_thumbnail_document_renderer

ThumbnailDocumentRenderer::Header ThumbnailDocumentRenderer::headerFor(const std::optional<QString>& presetId) {
    Header h;
    const QString id = presetId.value_or(QString());
    if (id == u"newspaper") {
        h.titleSize = 26;
        h.titleWeight = 800;
        h.titleSpacing = -0.5;
        h.subtitleSize = 12.5;
        h.coverAspect = 4.5;
    } else if (id == u"magazine") {
        h.titleSize = 24;
        h.subtitleItalic = true;
    } else if (id == u"academic") {
        h.titleSize = 21;
        h.titleWeight = 600;
        h.subtitleSize = 11.5;
        h.centred = true;
    }
    return h;
}

QStringList ThumbnailDocumentRenderer::drawnBlockIds() const {
    static const QSet<QString> kinds = {"paragraph", "heading", "list_item", "todo_item", "blockquote", "code_block",
                                        "asset", "hr", "table", "collapsible", "ref_block", "math_block", "raw",
                                        "canvas", "ink_canvas", "diagram"};
    QStringList out;
    for (const QString& id : page_.rootIds) {
        const auto it = page_.blocks.find(id.toStdString());
        if (it == page_.blocks.end() || !it->is_object()) continue;
        if (!kinds.contains(tessik::detail_thumbnail_document_renderer::str(*it, "type"))) continue;
        out << id;
        if (out.size() == page_.maxBlocks) break;
    }
    return out;
}

double ThumbnailDocumentRenderer::drawHeader(QPainter& p, double y) const {
    using namespace tessik::detail_thumbnail_document_renderer;
    const Header h = headerFor(page_.headerPresetId);
    const double x = kInsetX, w = page_.width - 2 * kInsetX;
    const std::optional<QString>& family = page_.fontFamily;
    const QColor ink = page_.fontColor;
    const QString title = page_.title.trimmed().isEmpty() ? QStringLiteral("(Untitled)") : page_.title.trimmed();
    TextStyle t{h.titleSize, h.titleWeight, false, false, 1.2, ink, false, h.titleSpacing};
    y += textBlock(&p, title, {}, t, family, x, y, w, 2, h.centred);
    if (page_.subtitle) {
        y += 4;
        TextStyle s{h.subtitleSize, 400, h.subtitleItalic, false, 1.3, alpha(ink, 0.72)};
        y += textBlock(&p, *page_.subtitle, {}, s, family, x, y, w, 2, h.centred);
    }
    if (page_.authorLine) {
        y += 4;
        TextStyle s{11, 500, false, false, 1.3, alpha(ink, 0.65)};
        y += textBlock(&p, *page_.authorLine, {}, s, family, x, y, w, 1, h.centred);
    }
    if (!page_.tags.isEmpty()) {
        y += 6;
        // Two chips, then "+N" for the rest; chips flow in rows.
        const bool dark = !CanvasMiniPainter::isLight(page_.paperColor);
        TextStyle chip{11, 400, false, false, 1.2, alpha(ink, 0.7)};
        const QFont chipFont = fontFor(chip, family);
        const QFontMetricsF fm(chipFont);
        struct Item {
            QString text;
            double width;
            bool overflow;
        };
        QList<Item> items;
        for (const QString& tag : page_.tags.mid(0, 2)) {
            const double textWidth = std::min(fm.horizontalAdvance(tag), 120.0 - 8 - 10);
            items << Item{fm.elidedText(tag, Qt::ElideRight, textWidth), 8 + 6 + 4 + textWidth, false};
        }
        if (page_.tags.size() > 2) {
            const QString more = QStringLiteral("+%1").arg(page_.tags.size() - 2);
            items << Item{more, fm.horizontalAdvance(more) + 12, true};
        }
        const double rowHeight = fm.height() + 6;
        double rowWidth = 0;
        for (const Item& it : items) rowWidth += it.width + 4;
        double cx = h.centred ? x + std::max(0.0, (w - rowWidth + 4) / 2) : x;
        for (const Item& it : items) {
            if (cx + it.width > x + w && cx > x) {
                cx = x;
                y += rowHeight + 4;
            }
            if (it.overflow) {
                QFont f = chipFont;
                f.setWeight(QFont::Medium);
                p.setFont(f);
                p.setPen(alpha(ink, 0.55));
                p.drawText(QRectF(cx, y, it.width, rowHeight), Qt::AlignCenter, it.text);
            } else {
                const uint hash = qHash(it.text);
                const QColor dot = QColor::fromHslF(float(hash % 360) / 360.f, 0.55f, dark ? 0.65f : 0.45f);
                p.setPen(Qt::NoPen);
                p.setBrush(dot);
                p.drawEllipse(QRectF(cx + 4, y + rowHeight / 2 - 3, 6, 6));
                p.setFont(chipFont);
                p.setPen(alpha(ink, 0.7));
                p.drawText(QRectF(cx + 14, y, it.width - 14, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, it.text);
            }
            cx += it.width + 4;
        }
        y += rowHeight;
    }
    if (page_.abstractText) {
        y += 8;
        TextStyle a{10, 400, true, false, 1.35, alpha(ink, 0.7)};
        const double inner = textBlock(nullptr, *page_.abstractText, {}, a, family, 0, 0, w - 12, 3);
        p.setPen(QPen(alpha(ink, 0.18), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(x, y, w, inner + 12), 2, 2);
        textBlock(&p, *page_.abstractText, {}, a, family, x + 6, y + 6, w - 12, 3);
        y += inner + 12;
    }
    y += 8;
    const QString preset = page_.headerPresetId.value_or(QString());
    if (preset == u"magazine") {
        y += hairline(&p, x, y, 36, 2, alpha(ink, 0.55));
    } else if (preset == u"newspaper") {
        y += hairline(&p, x, y, w, 0.5, alpha(ink, 0.18));
        y += 1.5;
        y += hairline(&p, x, y, w, 1.5, alpha(ink, 0.32));
    } else {
        y += hairline(&p, x, y, w, 1, alpha(ink, 0.12));
    }
    return y + 8;
}

double ThumbnailDocumentRenderer::drawBlock(QPainter* p, const Json& block, double y) const {
    using namespace tessik::detail_thumbnail_document_renderer;
    const QString type = str(block, "type");
    const Json& c = member(block, "content");
    const Json& a = member(block, "attrs");
    const double x = kInsetX, w = page_.width - 2 * kInsetX;
    const QColor ink = page_.fontColor;
    const std::optional<QString>& family = page_.fontFamily;
    const TextStyle body{11, 400, false, false, 1.4, alpha(ink, 0.92)};
    const QString text = str(c, "text");
    const Json spans = c.contains("spans") ? c["spans"] : Json();
    auto formats = [&] { return spanFormats(text, spans, ink, page_.paperColor); };
    auto placeholder = [&](const QString& label) {
        const double h = 28;
        if (p) {
            p->setPen(Qt::NoPen);
            p->setBrush(alpha(ink, 0.05));
            p->drawRoundedRect(QRectF(x, y, w, h), 4, 4);
            p->setPen(alpha(ink, 0.55));
            p->setFont(fontFor(TextStyle{10}, family));
            p->drawText(QRectF(x, y, w, h), Qt::AlignCenter, label);
        }
        return h;
    };
    auto sourceBox = [&](const QString& source, double size, double rule, double fill, double textAlpha) {
        TextStyle mono{size, 400, false, false, 1.35, alpha(ink, textAlpha), true};
        const double inner = textBlock(nullptr, source, {}, mono, family, 0, 0, w - 16, 4);
        if (p) {
            p->setPen(Qt::NoPen);
            p->setBrush(alpha(ink, fill));
            p->drawRoundedRect(QRectF(x, y, w, inner + 12), 4, 4);
            if (rule > 0) p->fillRect(QRectF(x, y, rule, inner + 12), alpha(ink, 0.25));
            textBlock(p, source, {}, mono, family, x + 8, y + 6, w - 16, 4);
        }
        return inner + 12;
    };
    if (type == u"paragraph") return textBlock(p, text, formats(), body, family, x, y, w, 4);
    if (type == u"heading") {
        const int level = c.contains("level") && c["level"].is_number() ? int(c["level"].get<double>()) : 1;
        const double size = level == 1 ? 18 : level == 2 ? 15 : level == 3 ? 13 : 12;
        return textBlock(p, text, formats(), TextStyle{size, 700, false, false, 1.25, ink}, family, x, y, w, 2);
    }
    if (type == u"list_item" || type == u"todo_item") {
        const bool checked = type == u"todo_item" && c.contains("checked") && c["checked"].is_boolean() && c["checked"].get<bool>();
        const QString marker = type == u"list_item" ? QStringLiteral("•") : checked ? QStringLiteral("☑") : QStringLiteral("☐");
        TextStyle s = body;
        if (checked) {
            s.strike = true;
            s.color = alpha(ink, 0.4);
        }
        const double h = textBlock(p, text, formats(), s, family, x + 4 + 14 + 4, y, w - 22, 3);
        if (p && h > 0) textBlock(p, marker, {}, s, family, x + 4, y, 14, 1);
        return h;
    }
    if (type == u"blockquote") {
        TextStyle s = body;
        s.italic = true;
        s.color = alpha(ink, 0.9 * 0.92);
        const double inner = textBlock(nullptr, text, {}, s, family, 0, 0, w - 16, 3);
        if (inner == 0) return 0;
        if (p) {
            p->fillRect(QRectF(x, y, 3, inner + 8), alpha(ink, 0.3));
            textBlock(p, text, formats(), s, family, x + 10, y + 4, w - 16, 3);
        }
        return inner + 8;
    }
    if (type == u"code_block") return text.isEmpty() ? 0 : sourceBox(text, 10, 0, 0.06, 0.85);
    if (type == u"raw") {
        QString source = str(c, "raw");
        if (source.isEmpty()) source = text;
        return source.trimmed().isEmpty() ? 0 : sourceBox(source, 9.5, 1.5, 0.05, 0.78);
    }
    if (type == u"math_block") {
        // No TeX layout here: the source, as the page shows a formula it cannot lay out.
        const QString latex = text.trimmed();
        return latex.isEmpty() ? 0
                               : textBlock(p, latex, {}, TextStyle{10, 400, false, false, 1.35, alpha(ink, 0.6), true},
                                           family, x, y, w, 2, true);
    }
    if (type == u"hr") {
        if (p) p->fillRect(QRectF(x, y + 4, w, 1), alpha(ink, 0.15));
        return 9;
    }
    if (type == u"asset") {
        const QString rid = str(c, "resource_id");
        if (rid.isEmpty()) return 0;
        const QImage image = page_.images.value(rid);
        if (image.isNull()) return placeholder(imagePlaceholder());
        if (p) {
            const QRectF box(x, y, w, 120);
            p->save();
            QPainterPath clip;
            clip.addRoundedRect(box, 4, 4);
            p->setClipPath(clip);
            const double scale = std::max(box.width() / image.width(), box.height() / image.height());
            const QSizeF size(image.width() * scale, image.height() * scale);
            p->drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
            p->restore();
        }
        return 120;
    }
    if (type == u"table") {
        const Json cells = c.contains("cells") ? c["cells"] : Json();
        if (!cells.is_array() || cells.empty()) return placeholder(QStringLiteral("▦"));
        QList<QStringList> rows;
        int taken = 0;
        int columns = 0;
        for (const Json& row : cells) {
            if (taken++ == 3) break;
            if (!row.is_array()) continue;
            QStringList r;
            for (const Json& cell : row) {
                if (r.size() == 4) break;
                r << (cell.is_object() ? str(cell, "text") : QString());
            }
            columns = std::max(columns, int(r.size()));
            rows << r;
        }
        if (rows.isEmpty() || columns == 0) return placeholder(QStringLiteral("▦"));
        const double cellWidth = w / columns;
        const double rowHeight = 9 * 1.25 + 4;
        if (p) {
            for (int r = 0; r < rows.size(); ++r) {
                if (r == 0) p->fillRect(QRectF(x, y, w, rowHeight), alpha(ink, 0.04));
                for (int col = 0; col < columns; ++col) {
                    const QString cell = rows[r].value(col);
                    TextStyle s{9, r == 0 ? 600 : 400, false, false, 1.25, alpha(ink, 0.85)};
                    textBlock(p, cell, {}, s, family, x + col * cellWidth + 4, y + r * rowHeight + 2, cellWidth - 8, 1);
                }
            }
            p->setPen(QPen(alpha(ink, 0.2), 0.5));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(x, y, w, rowHeight * rows.size()));
            for (int r = 1; r < rows.size(); ++r) p->drawLine(QPointF(x, y + r * rowHeight), QPointF(x + w, y + r * rowHeight));
            for (int col = 1; col < columns; ++col) {
                p->drawLine(QPointF(x + col * cellWidth, y), QPointF(x + col * cellWidth, y + rowHeight * rows.size()));
            }
        }
        return rowHeight * rows.size();
    }
    if (type == u"collapsible") {
        QString title = str(member(c, "title"), "text").trimmed();
        if (title.isEmpty()) title = QStringLiteral("(折叠区)");
        const bool expanded = a.contains("expanded") && a["expanded"].is_boolean() && a["expanded"].get<bool>();
        const double h = 11 * 1.3 + 10;
        if (p) {
            p->setPen(Qt::NoPen);
            p->setBrush(alpha(ink, 0.04));
            p->drawRoundedRect(QRectF(x, y, w, h), 4, 4);
            textBlock(p, expanded ? QStringLiteral("▾") : QStringLiteral("▸"), {},
                      TextStyle{12, 400, false, false, 1.2, alpha(ink, 0.65)}, family, x + 8, y + 5, 14, 1);
            textBlock(p, title, {}, TextStyle{11, 500, false, false, 1.3, alpha(ink, 0.88)}, family, x + 24, y + 5,
                      w - 32, 1);
        }
        return h;
    }
    if (type == u"ref_block") {
        const QString target = str(a, "target_title").trimmed();
        const QString preview = str(a, "ref_preview").trimmed();
        const QString own = text.trimmed();
        if (target.isEmpty() && preview.isEmpty() && own.isEmpty()) return 0;
        const double inner = w - 8 - 6 - 15;
        double h = 0;
        auto column = [&](QPainter* painter) {
            double at = 0;
            if (!target.isEmpty()) {
                at += textBlock(painter, target, {}, TextStyle{11, 600, false, false, 1.3, alpha(ink, 0.85)}, family,
                                x + 8 + 15, y + 4 + at, inner, 1);
            }
            if (!preview.isEmpty()) {
                at += textBlock(painter, preview, {}, TextStyle{10, 400, true, false, 1.3, alpha(ink, 0.65)}, family,
                                x + 8 + 15, y + 4 + at, inner, 2);
            }
            if (target.isEmpty() && preview.isEmpty()) {
                at += textBlock(painter, own, {}, TextStyle{11, 400, true, false, 1.3, alpha(ink, 0.8)}, family,
                                x + 8 + 15, y + 4 + at, inner, 2);
            }
            return at;
        };
        h = column(nullptr) + 8;
        if (p) {
            p->setPen(Qt::NoPen);
            p->setBrush(alpha(ink, 0.05));
            p->drawRoundedRect(QRectF(x, y, w, h), 2, 2);
            p->fillRect(QRectF(x, y, 2.5, h), alpha(ink, 0.45));
            textBlock(p, QStringLiteral("❝"), {}, TextStyle{11, 400, false, false, 1.2, alpha(ink, 0.5)}, family, x + 8,
                      y + 4, 11, 1);
            column(p);
        }
        return h;
    }
    if (type == u"canvas") {
        const Json data = c.contains("canvas_data") ? c["canvas_data"] : Json();
        const CanvasData canvas = data.is_object() ? CanvasData::tryFromJson(data) : CanvasData();
        if (canvas.nodes.isEmpty()) return placeholder(bilingual(QStringLiteral("Whiteboard"), QStringLiteral("白板")));
        if (p) {
            p->save();
            p->translate(x, y);
            p->setClipRect(QRectF(0, 0, w, 110));
            CanvasMiniPainter(canvas.nodes, canvas.edges, canvas.viewport.defaultEdgeStyle, page_.paperColor, ink, family)
                .paint(*p, QSizeF(w, 110));
            p->restore();
        }
        return 110;
    }
    if (type == u"ink_canvas") {
        const double h = 110;
        if (p) {
            const QRectF box(x, y, w, h);
            QPainterPath frame;
            frame.addRoundedRect(box, 4, 4);
            p->save();
            p->setClipPath(frame);
            p->fillRect(box, page_.paperColor);
            const auto result = page_.inkResults.constFind(str(block, "id"));
            if (result != page_.inkResults.constEnd() && std::holds_alternative<InkLoadResultLocked>(*result)) {
                drawPadlock(p, box.center(), 22, alpha(ink, 0.4));
            } else if (result != page_.inkResults.constEnd() && std::holds_alternative<InkLoadResultLoaded>(*result)) {
                drawInk(p, box, InkCanvasAttrs::fromJson(a), std::get<InkLoadResultLoaded>(*result));
            }
            p->restore();
            p->setPen(QPen(alpha(ink, 0.18), 0.5));
            p->setBrush(Qt::NoBrush);
            p->drawPath(frame);
        }
        return h;
    }
    if (type == u"diagram") {
        const QImage image = page_.diagramImages.value(str(block, "id"));
        if (!image.isNull()) {
            const double h = std::min(140.0, w * image.height() / std::max(1, image.width()));
            if (p) {
                const QRectF box(x, y, w, h);
                const double scale = std::min(w / image.width(), h / image.height());
                const QSizeF size(image.width() * scale, image.height() * scale);
                QPainterPath frame;
                frame.addRoundedRect(box, 4, 4);
                p->save();
                p->setClipPath(frame);
                p->setRenderHint(QPainter::SmoothPixmapTransform);
                p->drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
                p->restore();
                p->setPen(QPen(alpha(ink, 0.12), 0.5));
                p->setBrush(Qt::NoBrush);
                p->drawPath(frame);
            }
            return h;
        }
        const QString source = text.trimmed();
        if (source.isEmpty()) return 0;
        QString language = str(c, "language");
        if (!c.contains("language") || !c["language"].is_string()) language = QStringLiteral("mermaid");
        const TextStyle label{9, 500, false, false, 1.2, alpha(ink, 0.55)};
        const TextStyle mono{9.5, 400, false, false, 1.3, alpha(ink, 0.78), true};
        const double row = std::max(10.0, 9 * 1.2);
        const double lines = textBlock(nullptr, source, {}, mono, family, 0, 0, w - 16, 4);
        const double h = 6 + row + 4 + lines + 6;
        if (p) {
            p->setPen(Qt::NoPen);
            p->setBrush(alpha(ink, 0.05));
            p->drawRoundedRect(QRectF(x, y, w, h), 4, 4);
            p->fillRect(QRectF(x, y, 2, h), alpha(ink, 0.3));
            drawTreeIcon(p, QRectF(x + 8, y + 6 + (row - 10) / 2, 10, 10), alpha(ink, 0.55));
            textBlock(p, language, {}, label, family, x + 8 + 10 + 4, y + 6, w - 16 - 14, 1);
            textBlock(p, source, {}, mono, family, x + 8, y + 6 + row + 4, w - 16, 4);
        }
        return h;
    }
    return -1;
}

void ThumbnailDocumentRenderer::paint(QPainter& p) const {
    using namespace tessik::detail_thumbnail_document_renderer;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setClipRect(QRectF(0, 0, page_.width, page_.height));
    PaperBackground paper;
    paper.paperStyle = page_.paperStyle;
    paper.paperColorHex = page_.paperColor.name(QColor::HexRgb).toUpper();
    paper.lineColor = page_.lineColor;
    paper.lineStyle = page_.lineStyle;
    paper.lineHeight = page_.lineHeight;
    paper.showRows = page_.lined;
    p.fillRect(QRectF(0, 0, page_.width, page_.height), page_.paperColor);
    paper.paint(&p, QSizeF(page_.width, page_.height));
    double y = 0;
    if (!page_.coverImage.isNull()) {
        const Header h = headerFor(page_.headerPresetId);
        const QRectF box(0, 0, page_.width, page_.width / h.coverAspect);
        const QImage& image = page_.coverImage;
        const double scale = std::max(box.width() / image.width(), box.height() / image.height());
        const QSizeF size(image.width() * scale, image.height() * scale);
        p.save();
        p.setClipRect(box);
        p.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
        p.restore();
        y = box.height();
    }
    y = drawHeader(p, y + kInsetTop);
    int drawn = 0;
    for (const QString& id : page_.rootIds) {
        if (drawn == page_.maxBlocks || y > page_.height) break;
        const auto it = page_.blocks.find(id.toStdString());
        if (it == page_.blocks.end() || !it->is_object()) continue;
        const double h = drawBlock(&p, *it, y);
        if (h < 0) continue;
        ++drawn;
        y += h + 8;
    }
    p.restore();
}
