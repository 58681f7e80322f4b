#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include "core/doc_editor/nodes.h"
#include "utils/color_utils.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QFontMetricsF>

namespace detail_rich_doc_stylesheet {

const QString kFallbackFamily = QStringLiteral("tessiknotesSans");
const QString kMonospace = QStringLiteral("monospace");

QColor withOpacity(const QColor& c, double opacity) { return QVwithOpacity(c, opacity); }

// Colour attributions carry six hex digits; anything else is not a colour.
std::optional<QColor> attributionColor(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    if (t.size() != 6) return std::nullopt;
    bool ok = false;
    const uint rgb = t.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgb(0xFF000000u | rgb);
}

template <class T>
void take(std::optional<T>& into, const std::optional<T>& later) {
    if (later) into = later;
}

template <class T>
void keepFirst(std::optional<T>& into, const std::optional<T>& later) {
    if (!into && later) into = later;
}

// True when a span with the id overlaps the text (offset 0 of an empty one).
bool carries(const docedit::TextNode* text, const QString& id) {
    if (!text) return false;
    const int last = std::max(0, text->text().length() - 1);
    for (const auto& span : text->text().spans()) {
        if (span.attribution && span.attribution->id() == id && span.start <= last && span.end >= 0) return true;
    }
    return false;
}

bool carriesAt(const docedit::TextNode* text, const QString& id, int offset) {
    return text && text->text().hasAttributionIdAt(offset, id);
}

void collapse(RichTextStyle& st) {
    st.fontSize = 0.001;
    st.lineHeight = 0;
    st.letterSpacing = 0;
    st.wordSpacing = 0;
    st.collapsed = true;
}

}  // namespace detail_rich_doc_stylesheet

// ---- Merging ----------------------------------------------------------------

void RichTextStyle::mergeFrom(const RichTextStyle& o) {
    using detail_rich_doc_stylesheet::take;
    take(color, o.color);
    take(fontSize, o.fontSize);
    take(lineHeight, o.lineHeight);
    take(weight, o.weight);
    take(italic, o.italic);
    take(letterSpacing, o.letterSpacing);
    take(wordSpacing, o.wordSpacing);
    take(family, o.family);
    if (!o.familyFallback.isEmpty()) familyFallback = o.familyFallback;
    take(features, o.features);
    take(underline, o.underline);
    take(lineThrough, o.lineThrough);
    take(decorationColor, o.decorationColor);
    take(decorationStyle, o.decorationStyle);
    take(decorationThickness, o.decorationThickness);
    take(background, o.background);
    collapsed = collapsed || o.collapsed;
}

void RichPadding::mergeFrom(const RichPadding& o) {
    using detail_rich_doc_stylesheet::take;
    take(left, o.left);
    take(right, o.right);
    take(top, o.top);
    take(bottom, o.bottom);
}

void RichBlockStyle::mergeRule(const RichBlockStyle& rule) {
    using detail_rich_doc_stylesheet::keepFirst;
    padding.mergeFrom(rule.padding);
    if (rule.textStyle) {
        if (!textStyle) textStyle = RichTextStyle{};
        textStyle->mergeFrom(*rule.textStyle);
    }
    keepFirst(maxWidth, rule.maxWidth);
    keepFirst(textAlign, rule.textAlign);
    keepFirst(backgroundColor, rule.backgroundColor);
    keepFirst(borderRadius, rule.borderRadius);
}

// ---- Colours ----------------------------------------------------------------

QColor parseHexColor(const QString& text) {
    QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('#'))) t.prepend(QLatin1Char('#'));
    if (t.size() == 7) t.insert(1, QStringLiteral("FF"));
    bool ok = false;
    const uint argb = t.mid(1).toUInt(&ok, 16);
    if (!ok || t.size() == 1) return QColor::fromRgba(0xFF000000u);
    return QColor::fromRgba(argb);
}

QColor colorFromHex(const QString& text) {
    if (text.isEmpty()) return QColor::fromRgba(0xFFFFFFFFu);
    QString t = text;
    t.remove(QLatin1Char('#'));
    if (t.size() == 6) t.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint argb = t.toUInt(&ok, 16);
    return ok ? QColor::fromRgba(argb) : QColor::fromRgba(0xFFFFFFFFu);
}

QColor colorFromHex(const QString& text, const QColor& fallback) {
    if (text.isEmpty()) return fallback;
    QString t = text;
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    if (t.size() == 6) t.prepend(QStringLiteral("FF"));
    else if (t.size() != 8) return QColor::fromRgba(0xFFFFFFFFu);
    bool ok = false;
    const uint argb = t.toUInt(&ok, 16);
    return ok ? QColor::fromRgba(argb) : fallback;
}

QColor inkColorFor(const QString& paperHex, const QString& fontColorHex) {
    if (paperHex.isEmpty()) return colorFromHex(fontColorHex, Qt::black);
    const QColor paper = colorFromHex(paperHex, Qt::white);
    return QVrelativeLuminance(paper) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QString readableFontColorHex(const QString& paperHex, const QString& fontColorHex) {
    // Below this contrast ratio text no longer reads at all; a mere low
    // contrast the user picked stays.
    constexpr double kUnreadable = 2.0;
    if (paperHex.isEmpty()) return fontColorHex;
    const QColor paper = colorFromHex(paperHex, Qt::white);
    if (!fontColorHex.trimmed().isEmpty() && QVcontrastRatio(parseHexColor(fontColorHex), paper) >= kUnreadable) {
        return fontColorHex;
    }
    return inkColorFor(paperHex, fontColorHex).name(QColor::HexRgb).toUpper();
}

// ---- Stylesheet -------------------------------------------------------------

RichDocStylesheet::RichDocStylesheet(RichDocStyleInputs inputs) : in_(std::move(inputs)) {
    base_.color = parseHexColor(in_.fontColorHex);
    base_.fontSize = in_.runtimeFontSize;
    base_.letterSpacing = 0;
    base_.lineHeight = in_.lineHeight;
    const int on = in_.ligature ? 1 : 0;
    base_.features = QMap<QString, int>{{QStringLiteral("liga"), on}, {QStringLiteral("calt"), on}};
    base_.family = in_.fontFamily.trimmed().isEmpty() ? QString() : in_.fontFamily;
    base_.familyFallback = {detail_rich_doc_stylesheet::kFallbackFamily};
    s_ = base_.fontSize.value_or(in_.runtimeFontSize);
    l_ = base_.lineHeight.value_or(1.6);
    ink_ = base_.color.value_or(QColor(Qt::black));
    r_ = s_ * l_;
}

Qt::Alignment RichDocStylesheet::baseTextAlign() const {
    if (in_.textAlign == QLatin1String("justify")) return Qt::AlignJustify;
    if (in_.textAlign == QLatin1String("center")) return Qt::AlignHCenter;
    if (in_.textAlign == QLatin1String("right")) return Qt::AlignRight;
    return Qt::AlignLeft;
}

double RichDocStylesheet::headingSizeForLevel(int level) const {
    static const double kScale[] = {2.0, 1.8, 1.6, 1.4, 1.2};
    return in_.runtimeFontSize * (level >= 1 && level <= 5 ? kScale[level - 1] : 1.0);
}

RichTextStyle RichDocStylesheet::monospace() const {
    RichTextStyle st = base_;
    st.family = detail_rich_doc_stylesheet::kMonospace;
    st.fontSize = 0.95 * s_;
    st.lineHeight = 1.4;
    return st;
}

std::optional<int> RichDocStylesheet::headingLevelOf(const docedit::DocumentNode& node) {
    const QVariant meta = node.meta(QStringLiteral("qvHeadingLevel"));
    if (meta.typeId() == QMetaType::Int || meta.typeId() == QMetaType::LongLong) {
        const qlonglong level = meta.toLongLong();
        if (level >= 1 && level <= 6) return int(level);
    }
    const auto* text = dynamic_cast<const docedit::TextNode*>(&node);
    if (!text) return std::nullopt;
    const QString& t = text->text().text();
    for (int level = 6; level >= 1; --level) {
        if (t.startsWith(QString(level, QChar(0xFF03)) + QLatin1Char(' '))) return level;
    }
    return std::nullopt;
}

RichBlockStyle RichDocStylesheet::blockStyle(const docedit::Document& doc, int index) const {
    using namespace detail_rich_doc_stylesheet;
    RichBlockStyle out;
    const docedit::NodePtr node = doc.nodeAt(index);
    if (!node) return out;
    const QString type = docedit::Stylesheet::blockTypeOf(*node);
    const QString before = index > 0 ? docedit::Stylesheet::blockTypeOf(*doc.nodeAt(index - 1)) : QString();
    const bool last = index == doc.nodeCount() - 1;
    const bool isTable = node->kind() == QLatin1String("table");
    const bool isImage = dynamic_cast<const docedit::ImageNode*>(node.get()) != nullptr;
    const auto* text = docedit::asText(node);
    const QString body = text ? text->text().text() : QString();
    const QString qvType = node->meta(QStringLiteral("qvBlockType")).toString();
    const bool isLined = lined();
    auto z = [isLined](double v) { return isLined ? 0.0 : v; };
    const bool paragraph = type == QLatin1String("paragraph");
    auto rule = [&out](auto&& fill) {
        RichBlockStyle r;
        fill(r);
        out.mergeRule(r);
    };
    auto textOnly = [](RichBlockStyle& r) -> RichTextStyle& {
        if (!r.textStyle) r.textStyle = RichTextStyle{};
        return *r.textStyle;
    };

    // 1..5: the app's rules ahead of the default layer.
    if (isTable || isImage) rule([](RichBlockStyle& r) { r.maxWidth = RichBlockStyle::kUnbounded; });
    if (paragraph && !body.isEmpty() && carries(text, QStringLiteral("hr_line"))) {
        rule([&](RichBlockStyle& r) {
            RichTextStyle st = base_;
            st.color = QColor(Qt::transparent);
            st.fontSize = 1;
            st.lineHeight = 1;
            st.underline = true;
            st.decorationColor = withOpacity(ink_, 0.35);
            st.decorationThickness = 1;
            r.textStyle = st;
            r.padding.top = z(10);
            r.padding.bottom = z(10);
        });
    }
    if (type == QLatin1String("blockquote")) {
        rule([&](RichBlockStyle& r) {
            r.backgroundColor = withOpacity(ink_, 0.035);
            r.borderRadius = 6;
            r.padding = {12, 12, z(8), z(8)};
            r.maxWidth = RichBlockStyle::kUnbounded;
        });
    }
    if (type == QLatin1String("code_block")) rule([&](RichBlockStyle& r) { r.textStyle = monospace(); });
    if (paragraph) {
        rule([](RichBlockStyle& r) {
            r.padding.left = 0;
            r.padding.right = 0;
            r.maxWidth = RichBlockStyle::kUnbounded;
        });
    }

    // 6..16: the default layer.
    rule([&](RichBlockStyle& r) {
        r.maxWidth = 640;
        r.padding.left = 24;
        r.padding.right = 24;
        auto& st = textOnly(r);
        st.color = QColor::fromRgba(0xFF000000u);
        st.fontSize = 18;
        st.lineHeight = 1.4;
    });
    static const double kHeaderTop[] = {40, 32, 28};
    static const double kHeaderSize[] = {38, 26, 22};
    for (int h = 1; h <= 3; ++h) {
        if (type != QStringLiteral("header%1").arg(h)) continue;
        rule([&](RichBlockStyle& r) {
            r.padding.top = kHeaderTop[h - 1];
            auto& st = textOnly(r);
            st.color = QColor::fromRgba(0xFF333333u);
            st.fontSize = kHeaderSize[h - 1];
            st.weight = 700;
        });
    }
    if (paragraph) rule([](RichBlockStyle& r) { r.padding.top = 24; });
    if (paragraph && before.startsWith(QLatin1String("header")) && before.size() == 7 && before.at(6) >= QLatin1Char('1') &&
        before.at(6) <= QLatin1Char('3')) {
        rule([](RichBlockStyle& r) { r.padding.top = 0; });
    }
    if (type == QLatin1String("listItem")) rule([](RichBlockStyle& r) { r.padding.top = 24; });
    if (type == QLatin1String("blockquote")) {
        rule([&](RichBlockStyle& r) {
            auto& st = textOnly(r);
            st.color = QColor::fromRgba(0xFF9E9E9Eu);
            st.fontSize = 20;
            st.weight = 700;
            st.lineHeight = 1.4;
        });
    }
    if (last) rule([](RichBlockStyle& r) { r.padding.bottom = 96; });

    // 17..29: the app's rules after it.
    const bool hasOwnAlign = node->meta(QStringLiteral("textAlign")).isValid();
    if (type == QLatin1String("blockquote")) {
        rule([&](RichBlockStyle& r) {
            RichTextStyle st = base_;
            st.color = withOpacity(ink_, 0.9);
            st.weight = 400;
            r.textStyle = st;
        });
    }
    if (isTable) rule([](RichBlockStyle& r) { r.padding = {0, 0, 0, 0}; });
    if (paragraph) {
        rule([&](RichBlockStyle& r) {
            r.textStyle = base_;
            r.padding.left = 0;
            r.padding.right = 0;
            r.padding.top = z(0.375 * s_);
            if (!hasOwnAlign) r.textAlign = baseTextAlign();
        });
    }
    if (type == QLatin1String("code_block")) {
        rule([&](RichBlockStyle& r) {
            r.textStyle = monospace();
            r.padding.top = z(0.75 * s_);
        });
    }
    if (type == QLatin1String("listItem") || type == QLatin1String("task")) {
        rule([&](RichBlockStyle& r) {
            r.textStyle = base_;
            r.padding.left = 0;
            r.padding.right = 0;
            r.padding.top = z(0.125 * s_);
            if (!hasOwnAlign) r.textAlign = baseTextAlign();
        });
    }
    if (paragraph) {
        if (const auto level = headingLevelOf(*node)) {
            static const double kTopPlain[] = {2, 2, 1, 1, 1, 1};
            static const double kTopLined[] = {3, 3, 1, 1, 1, 1};
            rule([&](RichBlockStyle& r) {
                r.padding.top = (isLined ? kTopLined : kTopPlain)[*level - 1] * r_;
                r.padding.bottom = (isLined ? 0.0 : 0.5) * r_;
            });
        }
        if (carries(text, QStringLiteral("blockquote"))) {
            rule([&](RichBlockStyle& r) {
                r.padding = {0.5 * r_, 0.3 * r_, r_, isLined ? r_ : 1.5 * r_};
                textOnly(r).color = withOpacity(ink_, 0.9);
            });
        }
        static const QRegularExpression kFence(QStringLiteral("^\\s*```"));
        const bool fenceByData = qvType == QLatin1String("code_block") || carries(text, QStringLiteral("code_block"));
        if (fenceByData || kFence.match(body).hasMatch()) {
            rule([&](RichBlockStyle& r) {
                r.padding = {16, 16, z(10), z(10)};
                r.textStyle = monospace();
            });
        }
        static const QRegularExpression kLeadingSpace(QStringLiteral("^\\s+"));
        if (!fenceByData &&
            (QString(body).remove(kLeadingSpace).startsWith(QLatin1Char('|')) || carries(text, QStringLiteral("table_line")))) {
            rule([&](RichBlockStyle& r) {
                r.padding = {12, 12, z(2), z(2)};
                r.textStyle = monospace();
            });
        }
        if (carries(text, QStringLiteral("latex_block"))) {
            rule([&](RichBlockStyle& r) {
                r.padding = {16, 16, 0, 0};
                RichTextStyle st = monospace();
                st.color = body.trimmed() == QLatin1String("$$") ? withOpacity(ink_, 0.6) : ink_;
                r.textStyle = st;
            });
        }
        if (!body.isEmpty() && carriesAt(text, QStringLiteral("hr_line"), 0)) {
            rule([&](RichBlockStyle& r) {
                auto& st = textOnly(r);
                st.color = QColor(Qt::transparent);
                st.fontSize = 1;
                st.lineHeight = 1;
                r.padding.top = z(8);
                r.padding.bottom = z(8);
            });
        }
        if (qvType == QLatin1String("image_caption")) {
            rule([](RichBlockStyle& r) {
                r.padding.top = 0;
                r.padding.bottom = 0;
            });
        }
    }
    // A block's own alignment stands where the rules left it open.
    if (hasOwnAlign && !out.textAlign) {
        const QString a = node->meta(QStringLiteral("textAlign")).toString();
        out.textAlign = a == QLatin1String("center")  ? Qt::AlignHCenter
                        : a == QLatin1String("right") ? Qt::AlignRight
                        : a == QLatin1String("justify") ? Qt::AlignJustify
                                                         : Qt::AlignLeft;
    }
    return out;
}

RichTextStyle RichDocStylesheet::headingStyle(int level) const {
    struct Row {
        double size, plainLh, linedDivisor;
        int weight;
        double spacing;
    };
    // A plainLh of 0 keeps L.
    static const Row kRows[] = {{2, 1.25, 2, 800, -0.04}, {1.5, 1.3, 1.5, 700, -0.015}, {1.25, 1.35, 1.25, 700, 0},
                                {1.125, 0, 1.125, 700, 0}, {1.1, 0, 1.1, 700, 0.088},  {1, 0, 1, 600, 0.1}};
    const Row& row = kRows[std::clamp(level, 1, 6) - 1];
    RichTextStyle st;
    st.fontSize = row.size * s_;
    st.lineHeight = lined() ? l_ / row.linedDivisor : (row.plainLh > 0 ? row.plainLh : l_);
    st.weight = row.weight;
    st.letterSpacing = row.spacing * s_;
    return st;
}

RichTextStyle RichDocStylesheet::styleRun(const docedit::AttributionList& attrs, const RichTextStyle& blockText) const {
    using namespace detail_rich_doc_stylesheet;
    auto has = [&attrs](const QString& id) { return docedit::containsAttributionId(attrs, id); };
    RichTextStyle st = base_;
    st.mergeFrom(blockText);
    // 1: the framework's standard styles.
    if (has(docedit::attr::kBold)) st.weight = 700;
    if (has(docedit::attr::kItalics)) st.italic = true;
    if (has(docedit::attr::kUnderline)) st.underline = true;
    if (has(docedit::attr::kStrikethrough)) st.lineThrough = true;
    // 2..4
    if (has(QStringLiteral("_qv_italic_trailing"))) st.letterSpacing = 4;
    bool prefix = has(QStringLiteral("header_prefix"));
    for (int h = 1; h <= 6 && !prefix; ++h) prefix = has(QStringLiteral("h%1_prefix").arg(h));
    if (prefix) collapse(st);
    for (int h = 1; h <= 6; ++h) {
        if (!has(QStringLiteral("h%1_body").arg(h))) continue;
        st.mergeFrom(headingStyle(h));
        break;
    }
    // 5, 6
    if (has(docedit::attr::kCode)) {
        st.family = kMonospace;
        st.background = withOpacity(st.color.value_or(ink_), 0.08);
        st.letterSpacing = 0.2;
    }
    if (has(QStringLiteral("math_inline"))) {
        st.color = QColor(Qt::transparent);
        return st;
    }
    // 7, 8
    if (has(QStringLiteral("inline_code_marker")) || has(QStringLiteral("code_fence_marker")) ||
        has(QStringLiteral("quote_prefix"))) {
        collapse(st);
    }
    const QColor link = in_.linkColor ? in_.linkColor() : QColor(0x1e, 0x63, 0xc4);
    bool hasWikiSyntax = false;
    for (const auto& a : attrs) {
        if (dynamic_cast<const docedit::WikiSyntaxAttribution*>(a.get())) hasWikiSyntax = true;
        if (!dynamic_cast<const docedit::LinkAttribution*>(a.get())) continue;
        st.color = link;
        st.underline = true;
        st.decorationColor = withOpacity(link, 0.5);
        st.decorationThickness = 1;
    }
    // 9
    if (has(docedit::attr::kSuperscript) || has(docedit::attr::kSubscript)) {
        st.fontSize = 0.65 * st.fontSize.value_or(s_);
        st.color = QColor(Qt::transparent);
    }
    // 10..13
    bool highlighted = false, coloured = false, sized = false;
    for (const auto& a : attrs) {
        if (auto w = dynamic_cast<const docedit::WikiLinkAttribution*>(a.get())) {
            QString target = w->target().toLower();
            const qsizetype hash = target.indexOf(QLatin1Char('#'));
            if (hash > 0) target.truncate(hash);
            const bool exists = in_.titleExists && in_.titleExists(target);
            st.color = link;
            st.underline = true;
            st.decorationColor = withOpacity(link, exists ? 0.5 : 0.35);
            st.decorationStyle = exists ? Qt::SolidLine : Qt::DashLine;
            st.decorationThickness = 1;
            st.weight = 500;
        } else if (auto h = dynamic_cast<const docedit::QvHighlightAttribution*>(a.get()); h && !highlighted) {
            // A malformed colour is left out; the run is still laid out.
            if (const auto c = attributionColor(h->color())) {
                st.background = QVadaptiveHighlightBg(*c, colorFromHex(in_.paperColorHex, Qt::white));
                highlighted = true;
            }
        } else if (auto c = dynamic_cast<const docedit::QvTextColorAttribution*>(a.get()); c && !coloured) {
            if (const auto colour = attributionColor(c->color())) {
                st.color = *colour;
                coloured = true;
            }
        } else if (auto z = dynamic_cast<const docedit::QvFontSizeAttribution*>(a.get()); z && !sized) {
            st.fontSize = z->scale() * st.fontSize.value_or(s_);
            sized = true;
        }
    }
    // 14
    if (hasWikiSyntax || has(QStringLiteral("inline_code_marker"))) {
        collapse(st);
        st.color = QColor(Qt::transparent);
    }
    return st;
}

// ---- Framework form ---------------------------------------------------------

QTextCharFormat RichDocStylesheet::toCharFormat(const RichTextStyle& st) {
    QTextCharFormat f;
    QFont font;
    QStringList families;
    if (st.family && !st.family->isEmpty()) families << *st.family;
    families << st.familyFallback;
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPixelSize(std::max(1, int(std::lround(st.fontSize.value_or(16)))));
    if (st.weight) font.setWeight(QFont::Weight(std::clamp(*st.weight, 100, 900)));
    if (st.italic) font.setItalic(*st.italic);
    if (st.letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *st.letterSpacing);
    if (st.wordSpacing) font.setWordSpacing(*st.wordSpacing);
    f.setFont(font);
    if (st.color) f.setForeground(*st.color);
    if (st.underline.value_or(false)) {
        f.setFontUnderline(true);
        if (st.decorationStyle == Qt::DashLine) f.setUnderlineStyle(QTextCharFormat::DashUnderline);
        if (st.decorationColor) f.setUnderlineColor(*st.decorationColor);
    }
    if (st.lineThrough.value_or(false)) f.setFontStrikeOut(true);
    if (st.background) f.setBackground(*st.background);
    if (st.collapsed) f.setProperty(docedit::kHiddenRunProperty, true);
    return f;
}

RichTextStyle RichDocStylesheet::fromCharFormat(const QTextCharFormat& f) {
    RichTextStyle st;
    const QFont font = f.font();
    if (f.foreground().style() != Qt::NoBrush) st.color = f.foreground().color();
    if (font.pixelSize() > 0) st.fontSize = font.pixelSize();
    st.weight = font.weight();
    st.italic = font.italic();
    const QStringList families = font.families();
    if (!families.isEmpty()) {
        st.family = families.first();
        st.familyFallback = families.mid(1);
    }
    return st;
}

docedit::BlockStyle RichDocStylesheet::toBlockStyle(const RichBlockStyle& rs) {
    docedit::BlockStyle b;
    const RichTextStyle text = rs.textStyle.value_or(RichTextStyle{});
    const QTextCharFormat f = toCharFormat(text);
    b.font = f.font();
    if (text.color) b.color = *text.color;
    b.padding = rs.padding.resolved();
    const double maxWidth = rs.resolvedMaxWidth();
    b.maxWidth = std::isinf(maxWidth) ? 0 : maxWidth;
    b.alignment = rs.textAlign.value_or(Qt::AlignLeft);
    // The framework scales the font's own line spacing; ours is a multiple of the size.
    const double spacing = QFontMetricsF(b.font).lineSpacing();
    if (text.lineHeight && spacing > 0) b.lineHeight = std::max(0.5, *text.lineHeight * text.fontSize.value_or(16) / spacing);
    if (rs.backgroundColor) b.backgroundColor = *rs.backgroundColor;
    b.borderRadius = rs.borderRadius.value_or(0);
    return b;
}

docedit::Stylesheet RichDocStylesheet::toFramework(
    std::function<RichTextStyle(const docedit::AttributionList&, RichTextStyle)> outer) const {
    docedit::Stylesheet s = docedit::defaultStylesheet();
    s.rules.clear();
    // The sheet is copied into the view: the rule holds its own copy of this one.
    auto self = std::make_shared<RichDocStylesheet>(*this);
    s.rules << docedit::StyleRule{QStringLiteral("*"), {}, false,
                                  [self](const docedit::Document& doc, const docedit::DocumentNode& node,
                                         docedit::BlockStyle& style) {
                                      style = toBlockStyle(self->blockStyle(doc, doc.indexOf(node.id())));
                                  }};
    s.inlineStyler = [self, outer](const docedit::AttributionList& attrs, const QTextCharFormat& base) {
        RichTextStyle st = self->styleRun(attrs, fromCharFormat(base));
        if (outer) st = outer(attrs, st);
        return toCharFormat(st);
    };
    s.selectionColor = QVwithOpacity(ink_, 0.3);
    s.caretColor = ink_;
    return s;
}
