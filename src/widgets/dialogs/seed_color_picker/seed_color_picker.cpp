#include "widgets/dialogs/seed_color_picker/seed_color_picker.h"

#include <QtCore/QRegularExpression>

namespace seed_colors {

const QList<SeedSwatch>& swatches() {
    static const QList<SeedSwatch> list{
        {QStringLiteral("#000000"), QStringLiteral("Pure Black"), QStringLiteral("纯黑")},
        {QStringLiteral("#546E7A"), QStringLiteral("Volcanic Ash"), QStringLiteral("火山灰")},
        {QStringLiteral("#795548"), QStringLiteral("Cocoa"), QStringLiteral("可可")},
        {QStringLiteral("#006A6A"), QStringLiteral("Brand Cyan"), QStringLiteral("品牌青")},
        {QStringLiteral("#2E7D32"), QStringLiteral("Forest"), QStringLiteral("森林")},
        {QStringLiteral("#009688"), QStringLiteral("Indigo"), QStringLiteral("青黛")},
        {QStringLiteral("#00BCD4"), QStringLiteral("Lake Blue"), QStringLiteral("湖蓝")},
        {QStringLiteral("#1565C0"), QStringLiteral("Tech Blue"), QStringLiteral("科技蓝")},
        {QStringLiteral("#3F51B5"), QStringLiteral("Indigo Blue"), QStringLiteral("靛青")},
        {QStringLiteral("#673AB7"), QStringLiteral("Provence"), QStringLiteral("普罗旺斯")},
        {QStringLiteral("#9C27B0"), QStringLiteral("Violet"), QStringLiteral("紫罗兰")},
        {QStringLiteral("#E91E63"), QStringLiteral("Rouge"), QStringLiteral("胭脂")},
        {QStringLiteral("#F44336"), QStringLiteral("Brick Red"), QStringLiteral("砖红")},
        {QStringLiteral("#FF5722"), QStringLiteral("Koi"), QStringLiteral("锦鲤")},
        {QStringLiteral("#FF9800"), QStringLiteral("Warm Sun"), QStringLiteral("暖阳")},
        {QStringLiteral("#FFC107"), QStringLiteral("Amber"), QStringLiteral("琥珀")},
    };
    return list;
}

QColor safeHex(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    // toUInt takes a sign and blanks; only hex digits count here.
    static const QRegularExpression hexOnly(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (ok && hexOnly.match(digits).hasMatch()) {
        if (digits.size() == 6) return QColor::fromRgba(0xFF000000u | value);
        if (digits.size() == 8) return QColor::fromRgba(value);
    }
    return QColor::fromRgba(0xFF9E9E9Eu);
}

std::optional<QString> typedHex(const QString& text) {
    QString hex = text.trimmed().toUpper();
    if (!hex.startsWith(QLatin1Char('#'))) hex.prepend(QLatin1Char('#'));
    static const QRegularExpression six(QStringLiteral("^#([0-9A-F]{6})$"));
    if (!six.match(hex).hasMatch()) return std::nullopt;
    return hex;
}

}  // namespace seed_colors

SeedColorPickerState::SeedColorPickerState(const QString& currentHex, QObject* parent)
    : DialogController(DialogTheme::current(), parent), working_(currentHex.toUpper()), fieldText_(working_) {}

QVariantList SeedColorPickerState::swatchItems() const {
    const bool zh = interfaceIsChinese();
    QVariantList out;
    for (const SeedSwatch& s : seed_colors::swatches()) {
        out.append(QVariantMap{{QStringLiteral("hex"), s.hex},
                               {QStringLiteral("name"), zh ? s.zh : s.en},
                               {QStringLiteral("color"), seed_colors::safeHex(s.hex)},
                               {QStringLiteral("marked"), s.hex == working_}});
    }
    return out;
}

QVariantMap SeedColorPickerState::texts() const {
    return {{QStringLiteral("title"), dialogText("Color Palette", "界面配色")},
            {QStringLiteral("presets"), dialogText("PRESETS", "预设")},
            {QStringLiteral("hexLabel"), QStringLiteral("HEX CODE")},
            {QStringLiteral("hexHint"), QStringLiteral("#000000")},
            {QStringLiteral("apply"), QStringLiteral("Apply")},
            {QStringLiteral("close"), dialogText("Close", "关闭")}};
}

void SeedColorPickerState::pickSwatch(const QString& hex) {
    working_ = hex;
    fieldText_ = hex;
    Q_EMIT changed();
    Q_EMIT fieldTextChanged();
}

void SeedColorPickerState::editField(const QString& text) {
    const std::optional<QString> hex = seed_colors::typedHex(text);
    if (!hex || *hex == working_) return;
    working_ = *hex;
    Q_EMIT changed();
}

void SeedColorPickerState::apply() {
    if (!isOpen()) return;
    result_ = working_;
    finish();
}

QCoro::Task<std::optional<QString>> showSeedColorPicker(QQuickItem* context, QString currentHex) {
    auto* dialog = new SeedColorPickerState(currentHex);
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    QPointer<SeedColorPickerState> guard(dialog);
    std::function<std::optional<QString>()> read = [guard]() -> std::optional<QString> {
        return guard ? guard->result() : std::nullopt;
    };
    QFuture<std::optional<QString>> future = dialogResult<std::optional<QString>>(dialog, read, std::nullopt);
    if (!presentDialog(context, dialog, QStringLiteral("widgets/dialogs/seed_color_picker/SeedColorPickerDialog.qml"), how)) {
        delete dialog;
        co_return std::nullopt;
    }
    const std::optional<QString> chosen = co_await future;
    co_return chosen;
}
