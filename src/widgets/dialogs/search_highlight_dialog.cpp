#include "widgets/dialogs/search_highlight_dialog.h"

#include <cmath>

const QList<SearchHighlightDialog::Option>& SearchHighlightDialog::colorOptions() {
    static const QList<Option> options = {
        {"#FFEB3B", "Lemon", "柠檬黄"}, {"#FFF59D", "Cream", "奶油黄"}, {"#FFCDD2", "Sakura", "樱花粉"},
        {"#C8E6C9", "Mint", "薄荷绿"},  {"#BBDEFB", "Sky", "天空蓝"},   {"#B39DDB", "Lavender", "薰衣紫"},
        {"#FFE082", "Amber", "琥珀橙"}, {"#80CBC4", "Teal", "青瓷色"},
    };
    return options;
}

QColor SearchHighlightDialog::parseHex(const QString& hex) {
    QString digits = hex;
    digits.remove(QLatin1Char('#'));
    digits = digits.toUpper();
    if (digits.size() == 6) digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    return ok ? QColor::fromRgba(value) : QColor::fromRgba(0xFF9E9E9E);
}

QColor SearchHighlightDialog::contrastColor(const QColor& color) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    return luminance > 0.5 ? QColor(0, 0, 0, 222) : QColor(Qt::white);
}

double SearchHighlightDialog::snapWeight(double value, double max) {
    if (!std::isfinite(value)) return 0;
    return std::clamp(std::round(value * 2) / 2, 0.0, max);
}

SearchHighlightDialog::SearchHighlightDialog(QColor current, SearchWeights weights, ColorCallback onColor,
                                             WeightsCallback onWeights, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      color_(current),
      weights_(weights),
      onColor_(std::move(onColor)),
      onWeights_(std::move(onWeights)) {
    const auto text = [this](const char* key, const char* en, const char* zh) {
        texts_[QString::fromLatin1(key)] = dialogText(en, zh);
    };
    text("title", "Search & Highlight", "搜索与高亮");
    text("colorTitle", "Highlight Color", "高亮颜色");
    text("colorHint", "The color used to highlight search matches in the note list", "搜索结果在笔记列表中的高亮显示颜色");
    text("weightsTitle", "Search Weights", "搜索权重");
    text("reset", "Reset Defaults", "重置默认");
    text("cancel", "Cancel", "取消");
    text("save", "Save", "保存");
}

void SearchHighlightDialog::setHighlightColor(const QColor& color) {
    if (color.rgba() == color_.rgba()) return;
    color_ = color;
    Q_EMIT changed();
}

void SearchHighlightDialog::setWeight(const QString& key, double value) {
    const double max = key == QLatin1String("pin") ? 2.0 : 8.0;
    const double v = snapWeight(value, max);
    double* target = key == QLatin1String("title") ? &weights_.title
                     : key == QLatin1String("tag") ? &weights_.tag
                     : key == QLatin1String("body") ? &weights_.body
                     : key == QLatin1String("pin")  ? &weights_.pin
                                                    : nullptr;
    if (!target || *target == v) return;
    *target = v;
    Q_EMIT changed();
}

QVariantList SearchHighlightDialog::palette() const {
    QVariantList out;
    for (const Option& o : colorOptions()) {
        const QColor c = parseHex(QString::fromLatin1(o.hex));
        out << QVariantMap{{QStringLiteral("hex"), QString::fromLatin1(o.hex)},
                           {QStringLiteral("color"), c},
                           {QStringLiteral("label"), dialogText(o.en, o.zh)},
                           {QStringLiteral("selected"), c.rgba() == color_.rgba()},
                           {QStringLiteral("check"), contrastColor(c)}};
    }
    return out;
}

QVariantList SearchHighlightDialog::weightRows() const {
    const auto row = [](const char* key, const QString& label, const char* icon, double value, double max) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("max"), max},
                           {QStringLiteral("text"), QString::number(value, 'f', 1)}};
    };
    return {row("title", dialogText("Title", "标题"), "title", weights_.title, 8),
            row("tag", dialogText("Tags", "标签"), "label", weights_.tag, 8),
            row("body", dialogText("Body", "正文"), "article", weights_.body, 8),
            row("pin", dialogText("Pin Bonus", "置顶加分"), "push_pin", weights_.pin, 2)};
}

void SearchHighlightDialog::resetToDefaults() {
    weights_ = SearchWeights{};
    Q_EMIT changed();
}

void SearchHighlightDialog::save() {
    if (!isOpen()) return;
    // Both go out, changed or not.
    if (onColor_) onColor_(color_);
    if (onWeights_) onWeights_(weights_.title, weights_.tag, weights_.body, weights_.pin);
    finish();
}

void SearchHighlightDialog::cancel() {
    if (isOpen()) finish();
}

QCoro::Task<> SearchHighlightDialog::show(QQuickItem* context, QColor current, ColorCallback onColor,
                                          WeightsCallback onWeights, SearchWeights weights) {
    auto* dialog = new SearchHighlightDialog(current, weights, std::move(onColor), std::move(onWeights));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto shown = runDialog<bool>(context, dialog, QStringLiteral("widgets/dialogs/SearchHighlightDialog.qml"), how, false);
    co_await std::move(shown);
}
