#include "widgets/ink_canvas/ink_color_picker.h"

#include "core/app_settings/settings_service.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_color_picker {

QList<quint32> g_recent;
bool g_hydrated = false;
QList<InkColorPicker*> g_pickers;

void tellPickers() {
    for (InkColorPicker* p : g_pickers) emit p->recentChanged();
}

QCoro::Task<void> storeRecent(QList<qint64> colors) {
    try {
        co_await SettingsService::instance().saveInkCanvasRecentColors(std::move(colors));
    } catch (...) {
        // The list lives on in memory for this run.
    }
}

QCoro::Task<void> hydrate() {
    AppSettings stored;
    try {
        stored = co_await SettingsService::instance().loadApp();
    } catch (...) {
        co_return;
    }
    if (!g_recent.isEmpty() || stored.inkCanvasRecentColors.isEmpty()) co_return;
    for (qint64 c : stored.inkCanvasRecentColors.mid(0, 10)) g_recent << quint32(c);
    tellPickers();
}

}  // namespace tessik::detail_ink_color_picker

namespace icp_detail = tessik::detail_ink_color_picker;

InkColorPicker::InkColorPicker(QObject* parent) : QObject(parent) {
    icp_detail::g_pickers << this;
    setFrom(0xFF111111);
}

InkColorPicker::~InkColorPicker() { icp_detail::g_pickers.removeAll(this); }

const QList<quint32>& InkColorPicker::presetColors() {
    static const QList<quint32> colors = {
        0xFF111111, 0xFF424242, 0xFF9E9E9E, 0xFFEEEEEE, 0xFFE53935, 0xFFD81B60, 0xFFFF5722, 0xFFFF9800,
        0xFFFFC107, 0xFFFFEB3B, 0xFFCDDC39, 0xFF8BC34A, 0xFF4CAF50, 0xFF009688, 0xFF00BCD4, 0xFF03A9F4,
        0xFF3478F6, 0xFF1565C0, 0xFF3F51B5, 0xFF673AB7, 0xFF8E24AA, 0xFFE91E63, 0xFF8D6E63, 0xFFFFE0B2};
    return colors;
}

QVariantList InkColorPicker::presets() {
    QVariantList out;
    for (quint32 c : presetColors()) out << double(c);
    return out;
}

QVariantList InkColorPicker::recent() const {
    QVariantList out;
    for (quint32 c : icp_detail::g_recent) out << double(c);
    return out;
}

QColor InkColorPicker::opaqueColor() const { return QColor::fromHsvF(float(hue_ / 360.0), float(sat_), float(val_)); }

QColor InkColorPicker::color() const {
    QColor c = opaqueColor();
    c.setAlphaF(float(alpha_));
    return c;
}

quint32 InkColorPicker::argb() const {
    const QColor c = opaqueColor();
    auto ch = [](double v) { return quint32(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (ch(alpha_) << 24) | (ch(c.redF()) << 16) | (ch(c.greenF()) << 8) | ch(c.blueF());
}

void InkColorPicker::setFrom(quint32 argb) {
    const QColor c = QColor::fromRgb(qRed(argb), qGreen(argb), qBlue(argb));
    float h = 0, s = 0, v = 0;
    c.getHsvF(&h, &s, &v);
    // Grey has no hue of its own: the one before stays.
    if (h >= 0 && s > 0) hue_ = double(h) * 360.0;
    sat_ = s;
    val_ = v;
    alpha_ = qAlpha(argb) / 255.0;
}

void InkColorPicker::setInitialArgb(double argb) {
    setFrom(quint32(qint64(argb)));
    rewriteHex();
    emit changed();
}

QString InkColorPicker::hexString(const QColor& c) {
    auto two = [](double v) {
        return QStringLiteral("%1").arg(std::lround(std::clamp(v, 0.0, 1.0) * 255), 2, 16, QLatin1Char('0')).toUpper();
    };
    const QString rgb = two(c.redF()) + two(c.greenF()) + two(c.blueF());
    return QStringLiteral("#") + (c.alphaF() >= 0.999 ? rgb : two(c.alphaF()) + rgb);
}

std::optional<quint32> InkColorPicker::parseHex(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(u'#')) t.remove(0, 1);
    if (t.size() != 6 && t.size() != 8) return std::nullopt;
    bool ok = false;
    const quint32 v = t.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return t.size() == 6 ? (0xFF000000u | v) : v;
}

void InkColorPicker::rewriteHex() { hex_ = hexString(color()); }

bool InkColorPicker::applyHex(const QString& text) {
    const std::optional<quint32> c = parseHex(text);
    if (!c) return false;
    setFrom(*c);
    hex_ = text;
    emit changed();
    liveApply();
    return true;
}

void InkColorPicker::applySv(double x, double y, double w, double h) {
    if (w <= 0 || h <= 0) return;
    sat_ = std::clamp(x / w, 0.0, 1.0);
    val_ = 1 - std::clamp(y / h, 0.0, 1.0);
    rewriteHex();
    emit changed();
}

void InkColorPicker::applyHue(double x, double w) {
    if (w <= 0) return;
    hue_ = std::clamp(x / w, 0.0, 1.0) * 360;
    rewriteHex();
    emit changed();
}

void InkColorPicker::applyAlpha(double x, double w) {
    if (w <= 0) return;
    alpha_ = std::clamp(x / w, 0.0, 1.0);
    rewriteHex();
    emit changed();
}

std::function<void(quint32)>& InkColorPicker::liveListener() {
    static std::function<void(quint32)> listener;
    return listener;
}

void InkColorPicker::liveApply() {
    if (const auto& tell = liveListener()) tell(argb());
}

QList<quint32> InkColorPicker::recentColors() { return icp_detail::g_recent; }

void InkColorPicker::rememberColor(quint32 argb) {
    icp_detail::g_recent.removeAll(argb);
    icp_detail::g_recent.prepend(argb);
    if (icp_detail::g_recent.size() > 10) icp_detail::g_recent.resize(10);
    icp_detail::tellPickers();
    QList<qint64> stored;
    for (quint32 c : icp_detail::g_recent) stored << qint64(c);
    auto storing = icp_detail::storeRecent(std::move(stored));
}

void InkColorPicker::hydrateRecentColors() {
    if (icp_detail::g_hydrated) return;
    icp_detail::g_hydrated = true;
    auto reading = icp_detail::hydrate();
}

void InkColorPicker::resetRecentColorsForTests() {
    icp_detail::g_recent.clear();
    icp_detail::g_hydrated = false;
    // What an earlier test remembered was stored as well, and the next
    // picker would read it back.
    auto storing = icp_detail::storeRecent({});
}
