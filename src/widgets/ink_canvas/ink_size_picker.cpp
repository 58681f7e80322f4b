#include "widgets/ink_canvas/ink_size_picker.h"

#include "core/ink/ink_canvas_size_preset.h"
#include "utils/bilingual.h"

#include <QtCore/QVariantMap>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_size_picker {

const QList<InkCanvasSizePreset>& presetsOf(const QString& group) {
    if (group == u"paper") return InkCanvasSizePreset::paperPresets();
    if (group == u"device") return InkCanvasSizePreset::devicePresets();
    return InkCanvasSizePreset::drawingPresets();
}

// Paper and devices are stored upright and turn with the grids; a drawing
// preset keeps its own shape unless it runs against the orientation.
std::pair<double, double> shown(const QString& group, const InkCanvasSizePreset& p, bool landscape) {
    if (group == u"drawing") {
        const bool flip = p.width != p.height && (p.width > p.height) != landscape;
        return flip ? std::pair{p.height, p.width} : std::pair{p.width, p.height};
    }
    return landscape ? std::pair{p.height, p.width} : std::pair{p.width, p.height};
}

}  // namespace tessik::detail_ink_size_picker

namespace isp_detail = tessik::detail_ink_size_picker;

void InkSizePicker::open(double width, double height, const QString& pageMode) {
    width_ = width;
    height_ = height;
    pageMode_ = pageMode;
    landscape_ = width > height;
    emit changed();
}

void InkSizePicker::setCanvasWidth(double w) { open(w, height_, pageMode_); }
void InkSizePicker::setCanvasHeight(double h) { open(width_, h, pageMode_); }
void InkSizePicker::setPageMode(const QString& mode) {
    pageMode_ = mode;
    emit changed();
}

QString InkSizePicker::format(double v) { return QString::number(std::llround(v)); }

QVariantMap InkSizePicker::texts() {
    return {{QStringLiteral("title"), bilingual(QStringLiteral("Size"), QStringLiteral("尺寸"))},
            {QStringLiteral("close"), bilingual(QStringLiteral("Close"), QStringLiteral("关闭"))},
            {QStringLiteral("autoTitle"), bilingual(QStringLiteral("Auto-height page"), QStringLiteral("自动加高页"))},
            {QStringLiteral("autoHint"), bilingual(QStringLiteral("Grows downward as you write — no fixed sheet"),
                                                   QStringLiteral("随手写自动向下加长，无需固定纸张"))},
            {QStringLiteral("portrait"), bilingual(QStringLiteral("Portrait"), QStringLiteral("纵向"))},
            {QStringLiteral("landscape"), bilingual(QStringLiteral("Landscape"), QStringLiteral("横向"))},
            {QStringLiteral("custom"), bilingual(QStringLiteral("Custom"), QStringLiteral("自定义"))},
            {QStringLiteral("width"), bilingual(QStringLiteral("Width"), QStringLiteral("宽"))},
            {QStringLiteral("height"), bilingual(QStringLiteral("Height"), QStringLiteral("高"))}};
}

QString InkSizePicker::labelForKey(const QString& key) {
    static const QList<std::tuple<const char*, QString, QString>> labels = {
        {"a4", QStringLiteral("A4"), QStringLiteral("A4")},
        {"letter", QStringLiteral("Letter"), QStringLiteral("Letter")},
        {"legal", QStringLiteral("Legal"), QStringLiteral("Legal")},
        {"a5", QStringLiteral("A5"), QStringLiteral("A5")},
        {"ipad_mini", QStringLiteral("iPad mini"), QStringLiteral("iPad mini")},
        {"ipad", QStringLiteral("iPad"), QStringLiteral("iPad")},
        {"ipad_pro", QStringLiteral("iPad Pro"), QStringLiteral("iPad Pro")},
        {"phone", QStringLiteral("Phone"), QStringLiteral("手机")},
        {"square", QStringLiteral("Square"), QStringLiteral("正方形")},
        {"wide", QStringLiteral("Wide (16:9)"), QStringLiteral("宽屏 (16:9)")},
        {"tall", QStringLiteral("Tall (9:16)"), QStringLiteral("竖屏 (9:16)")},
        {"sketchpad", QStringLiteral("Sketchpad"), QStringLiteral("速写板")},
    };
    for (const auto& [k, en, zh] : labels)
        if (key == QLatin1String(k)) return bilingual(en, zh);
    return key;
}

QList<InkSizeChip> InkSizePicker::chips(const QString& group) const {
    QList<InkSizeChip> out;
    for (const InkCanvasSizePreset& p : isp_detail::presetsOf(group)) {
        const auto [w, h] = isp_detail::shown(group, p, landscape_);
        out << InkSizeChip{p.key, labelForKey(p.key), w, h, width_ == w && height_ == h};
    }
    return out;
}

QVariantList InkSizePicker::groups() const {
    QVariantList out;
    const QList<std::tuple<QString, QString>> groups = {
        {QStringLiteral("paper"), bilingual(QStringLiteral("Paper"), QStringLiteral("纸张"))},
        {QStringLiteral("device"), bilingual(QStringLiteral("Tablet & Phone"), QStringLiteral("平板与手机"))},
        {QStringLiteral("drawing"), bilingual(QStringLiteral("Drawing"), QStringLiteral("绘画"))},
    };
    for (const auto& [key, caption] : groups) {
        QVariantList chipList;
        for (const InkSizeChip& c : chips(key))
            chipList << QVariantMap{{QStringLiteral("key"), c.key},
                                    {QStringLiteral("label"), c.label},
                                    {QStringLiteral("width"), c.width},
                                    {QStringLiteral("height"), c.height},
                                    {QStringLiteral("dims"), format(c.width) + QStringLiteral(" × ") + format(c.height)},
                                    {QStringLiteral("selected"), c.selected}};
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("caption"), caption}, {QStringLiteral("chips"), chipList}};
    }
    return out;
}

std::optional<InkSizeChoice> InkSizePicker::chooseAuto() const { return InkSizeChoice{width_, height_, QStringLiteral("auto")}; }

std::optional<InkSizeChoice> InkSizePicker::chooseChip(const QString& group, const QString& key) const {
    for (const InkSizeChip& c : chips(group))
        if (c.key == key) return InkSizeChoice{c.width, c.height, QStringLiteral("fixed")};
    return std::nullopt;
}

std::optional<InkSizeChoice> InkSizePicker::toggleOrientation(bool landscape) {
    if (landscape == landscape_) return std::nullopt;
    landscape_ = landscape;
    emit changed();
    const std::optional<InkCanvasSizePreset> match = findMatchingPreset(width_, height_);
    if (!match) return std::nullopt;
    // A tablet preset closes as a drawing preset would: it keeps its shape
    // unless that runs against the orientation.
    const QString group = match->isPaper() ? QStringLiteral("paper") : QStringLiteral("drawing");
    const auto [w, h] = isp_detail::shown(group, *match, landscape_);
    return InkSizeChoice{w, h, QStringLiteral("fixed")};
}

std::optional<InkSizeChoice> InkSizePicker::chooseCustom(const QString& width, const QString& height) {
    bool okW = false;
    bool okH = false;
    const double w = width.trimmed().toDouble(&okW);
    const double h = height.trimmed().toDouble(&okH);
    if (!okW || !okH || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
    return InkSizeChoice{std::clamp(w, kMinSide, kMaxSide), std::clamp(h, kMinSide, kMaxSide), QStringLiteral("fixed")};
}

QVariant InkSizePicker::toVariant(const std::optional<InkSizeChoice>& c) {
    if (!c) return {};
    return QVariantMap{{QStringLiteral("width"), c->width}, {QStringLiteral("height"), c->height},
                       {QStringLiteral("pageMode"), c->pageMode}};
}

std::optional<InkSizeChoice> InkSizePicker::fromVariant(const QVariant& v) {
    const QVariantMap m = v.toMap();
    if (!m.contains(QStringLiteral("width")) || !m.contains(QStringLiteral("height"))) return std::nullopt;
    return InkSizeChoice{m.value(QStringLiteral("width")).toDouble(), m.value(QStringLiteral("height")).toDouble(),
                         m.value(QStringLiteral("pageMode")).toString()};
}
