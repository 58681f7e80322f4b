#include "widgets/ink_canvas/ink_canvas_settings_panel.h"

#include "core/ink/ink_paper.h"
#include "utils/bilingual.h"

#include <QtCore/QVariantMap>

#include <cmath>

namespace tessik::detail_ink_canvas_settings_panel {

QString labelOf(const QList<QPair<QString, QString>>& labels, const QString& key) {
    for (const auto& [k, label] : labels)
        if (k == key) return label;
    return key;
}

QVariantMap option(const QString& key, const QString& label, bool selected) {
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}, {QStringLiteral("selected"), selected}};
}

QString followPaper() { return bilingual(QStringLiteral("Follow paper"), QStringLiteral("跟随纸面")); }

// The paper styles the picker offers; the rest are stored values it names.
const QStringList& offeredPapers() {
    static const QStringList keys = {"blank", "line", "grid", "dotgrid", "cornell"};
    return keys;
}

}  // namespace tessik::detail_ink_canvas_settings_panel

namespace icsp_detail = tessik::detail_ink_canvas_settings_panel;

InkCanvasLook InkCanvasLook::of(const InkCanvasAttrs& a) {
    return {a.paperStyle, a.lineStyle, a.lineColorHex, a.lineHeight, a.snapToGrid};
}

InkCanvasAttrs InkCanvasLook::appliedTo(const InkCanvasAttrs& a) const {
    InkCanvasAttrs out = a;
    out.paperStyle = paperStyle;
    out.lineStyle = lineStyle;
    out.lineColorHex = lineColorHex;
    out.lineHeight = lineHeight;
    out.snapToGrid = snapToGrid;
    return out;
}

InkCanvasSettingsPanel::Opening& InkCanvasSettingsPanel::opening() {
    static Opening o;
    return o;
}

InkCanvasSettingsPanel::InkCanvasSettingsPanel(QObject* parent)
    : InkCanvasSettingsPanel(opening().look, opening().page, opening().listener, parent) {}

InkCanvasSettingsPanel::InkCanvasSettingsPanel(const InkCanvasLook& look, const InkPageLook& page,
                                               std::function<void(const InkCanvasLook&)> listener, QObject* parent)
    : QObject(parent), look_(look), page_(page), listener_(std::move(listener)) {}

const QList<double>& InkCanvasSettingsPanel::spacings() {
    static const QList<double> s = {20, 24, 28, 32, 36, 40, 48, 60};
    return s;
}

const QStringList& InkCanvasSettingsPanel::lineColorSwatches() {
    static const QStringList s = {"#9E9E9E", "#757575", "#3F3F3F", "#212121", "#2C3E50", "#004D40", "#8B4513", "#D4AF37"};
    return s;
}

const QList<QPair<QString, QString>>& InkCanvasSettingsPanel::lineColorOptions() {
    static const QList<QPair<QString, QString>> o = {
        {"#1A1C2C", "Ink Blue Black"}, {"#2C3E50", "Dark Slate"},      {"#004D40", "Deep Teal"},
        {"#006064", "Deep Cyan"},      {"#1A3636", "Night Forest"},    {"#0D47A1", "Prussian Blue"},
        {"#002855", "Navy Blue"},      {"#008080", "Dark Teal"},       {"#4A2C2A", "Dark Caramel"},
        {"#3E2723", "Dark Chocolate"}, {"#1A237E", "Royal Blue"},      {"#311B92", "Midnight Purple"},
        {"#BF360C", "Rust Red"},       {"#880E4F", "Burgundy"},        {"#8B4513", "Saddle Brown"},
        {"#D4AF37", "Antique Gold"},   {"#212121", "Minimalist Dark Gray"}, {"#1A1A1A", "Pure Black"},
        {"#A69076", "Kraft Brown"},    {"#D2B48C", "Vintage Tan"},     {"#BC8F8F", "Rosy Brown"},
        {"#757575", "Pencil Gray"},    {"#3F3F3F", "Graphite"},        {"#9E9E9E", "Concrete Gray"},
        {"#B0C4DE", "Binder Blue"},    {"#94A3B8", "Pen Blue"},        {"#4682B4", "Steel Blue"},
        {"#93C5FD", "Blueprint Blue"}, {"#B0BEC5", "Cool Blue Gray"},  {"#A9BA9D", "Ledger Green"},
        {"#C8E6C9", "Sprout Green"},   {"#D1C4E9", "Pale Lavender"},   {"#CCCCCC", "Standard Gray"},
        {"#E0E0E0", "Subtle Gray"},    {"#F1F5F9", "Cloud Gray"},      {"#2D3748", "Dark Night"},
    };
    return o;
}

std::optional<quint32> InkCanvasSettingsPanel::parseHex(const QString& text) {
    QString hex = text.trimmed();
    if (hex.isEmpty()) return std::nullopt;
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
    if (hex.size() != 8) return std::nullopt;
    bool ok = false;
    const quint32 v = hex.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return v;
}

QString InkCanvasSettingsPanel::paperLabel() const { return icsp_detail::labelOf(getPaperLabels(), look_.paperStyle); }

bool InkCanvasSettingsPanel::showLineRows() const {
    static const QStringList ruled = {"line", "grid", "dotgrid", "cornell", "todo"};
    return ruled.contains(look_.paperStyle);
}

bool InkCanvasSettingsPanel::showSnapSwitch() const {
    return look_.paperStyle == u"grid" || look_.paperStyle == u"dotgrid";
}

QString InkCanvasSettingsPanel::lineStyleLabel() const {
    return icsp_detail::labelOf(getLineStyleLabels(), look_.lineStyle);
}

QString InkCanvasSettingsPanel::lineColorText() const {
    return parseHex(look_.lineColorHex) ? look_.lineColorHex.toUpper() : icsp_detail::followPaper();
}

QString InkCanvasSettingsPanel::lineColorSample() const {
    const auto c = parseHex(look_.lineColorHex);
    return c ? QColor::fromRgba(*c).name(QColor::HexArgb) : QString();
}

QString InkCanvasSettingsPanel::lineSpacingText() const {
    return QStringLiteral("%1 px").arg(std::llround(look_.lineHeight));
}

QVariantList InkCanvasSettingsPanel::options() const {
    using namespace icsp_detail;
    QVariantList out;
    if (view_ == u"paperStyle") {
        for (const auto& [key, label] : getPaperLabels())
            if (offeredPapers().contains(key)) out << option(key, label, key == look_.paperStyle);
    } else if (view_ == u"lineStyle") {
        for (const auto& [key, label] : getLineStyleLabels()) out << option(key, label, key == look_.lineStyle);
    } else if (view_ == u"lineSpacing") {
        for (double v : spacings())
            out << option(QString::number(v), QStringLiteral("%1 px").arg(std::llround(v)),
                          std::abs(look_.lineHeight - v) < 0.5);
    } else if (view_ == u"lineColor") {
        out << option(QString(), followPaper(), look_.lineColorHex.isEmpty());
        for (const QString& hex : lineColorSwatches()) out << option(hex, hex, look_.lineColorHex.toUpper() == hex.toUpper());
    } else if (view_ == u"lineColorMore") {
        for (const auto& [hex, name] : lineColorOptions())
            out << option(hex, name, look_.lineColorHex.toUpper() == hex.toUpper());
    }
    return out;
}

QString InkCanvasSettingsPanel::viewTitle() const {
    if (view_ == u"paperStyle") return bilingual(QStringLiteral("Paper Style"), QStringLiteral("纸张样式"));
    if (view_ == u"lineStyle") return bilingual(QStringLiteral("Line Style"), QStringLiteral("线条样式"));
    if (view_ == u"lineColor") return bilingual(QStringLiteral("Line color"), QStringLiteral("线条颜色"));
    if (view_ == u"lineColorMore") return bilingual(QStringLiteral("Select Line Color"), QStringLiteral("选择线条颜色"));
    if (view_ == u"lineSpacing") return bilingual(QStringLiteral("Line spacing"), QStringLiteral("行间距"));
    return bilingual(QStringLiteral("Drawing settings"), QStringLiteral("画板设置"));
}

QVariantMap InkCanvasSettingsPanel::texts() {
    auto t = [](const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    return {{QStringLiteral("close"), t("Close", "关闭")},
            {QStringLiteral("back"), t("Back", "返回")},
            {QStringLiteral("page"), t("Page", "页面")},
            {QStringLiteral("paperStyle"), t("Paper Style", "纸张样式")},
            {QStringLiteral("lineStyle"), t("Line Style", "线条样式")},
            {QStringLiteral("lineColor"), t("Line color", "线条颜色")},
            {QStringLiteral("lineSpacing"), t("Line spacing", "行间距")},
            {QStringLiteral("reset"), t("Reset to page style", "重置为页面样式")},
            {QStringLiteral("resetHint"), t("Copy paper from the current page", "复制当前页面的纸面")},
            {QStringLiteral("snap"), t("Snap", "吸附")},
            {QStringLiteral("snapToGrid"), t("Snap to grid", "对齐网格")},
            {QStringLiteral("size"), t("Drawing size", "画板尺寸")}};
}

void InkCanvasSettingsPanel::show(const QString& view) {
    view_ = view;
    emit changed();
}

void InkCanvasSettingsPanel::back() { show(view_ == u"lineColorMore" ? QStringLiteral("lineColor") : QStringLiteral("main")); }

void InkCanvasSettingsPanel::emitLook(const InkCanvasLook& look) {
    look_ = look;
    emit changed();
    if (listener_) listener_(look_);
}

void InkCanvasSettingsPanel::pick(const QString& key) {
    InkCanvasLook next = look_;
    if (view_ == u"paperStyle") {
        next.paperStyle = key;
    } else if (view_ == u"lineStyle") {
        next.lineStyle = key;
    } else if (view_ == u"lineSpacing") {
        const double v = key.toDouble();
        if (std::abs(look_.lineHeight - v) >= 0.5) next.lineHeight = v;
    } else if (view_ == u"lineColor" || view_ == u"lineColorMore") {
        // The swatches compare as capitals; what is stored is the swatch's text.
        if (key.isEmpty() ? !look_.lineColorHex.isEmpty() : look_.lineColorHex.toUpper() != key.toUpper())
            next.lineColorHex = key;
    } else {
        return;
    }
    if (!(next == look_)) emitLook(next);
    show(QStringLiteral("main"));
}

void InkCanvasSettingsPanel::toggleSnap() {
    InkCanvasLook next = look_;
    next.snapToGrid = !look_.snapToGrid;
    emitLook(next);
}

void InkCanvasSettingsPanel::resetToPage() {
    static const QStringList known = {"blank", "line", "grid", "dotgrid", "cornell", "todo", "cream", "kraft"};
    InkCanvasLook next = look_;
    next.paperStyle = known.contains(page_.paperStyle) ? page_.paperStyle : QStringLiteral("dotgrid");
    next.lineStyle = page_.lineStyle;
    next.lineColorHex = page_.lineColorHex;
    next.lineHeight = 28;
    // Always reported, also when nothing differs.
    emitLook(next);
}
