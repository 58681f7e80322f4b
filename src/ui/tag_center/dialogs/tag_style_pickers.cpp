#include "ui/tag_center/dialogs/tag_style_pickers.h"

#include "ui/tag_center/dialogs/tag_style_sections.h"
#include "utils/bilingual.h"

namespace tss = tag_style_sections;

namespace tessik::detail_tag_style_pickers {

QVariantMap circle(const QString& name, const QColor& color, bool marked) {
    return QVariantMap{{QStringLiteral("name"), name},
                       {QStringLiteral("color"), color},
                       {QStringLiteral("check"), tss::checkColorOn(color)},
                       {QStringLiteral("marked"), marked}};
}

}  // namespace tessik::detail_tag_style_pickers

namespace dtsp = tessik::detail_tag_style_pickers;

// ---- Custom colour ----------------------------------------------------------------

CustomColorDialogState::CustomColorDialogState(std::optional<QString> initialHex,
                                               std::optional<SemanticColor> initialSemantic, QObject* parent)
    : DialogController(DialogTheme::current(), parent), hexText_(initialHex.value_or(QString())),
      initialSemantic_(initialSemantic) {}

bool CustomColorDialogState::chinese() const { return interfaceIsChinese(); }

void CustomColorDialogState::setHexText(const QString& text) {
    if (text == hexText_) return;
    hexText_ = text;
    Q_EMIT changed();
}

bool CustomColorDialogState::hexValid() const { return tss::isValidHex(hexText_); }

QColor CustomColorDialogState::previewColor() const {
    return hexValid() ? tss::parseHexColor(hexText_) : tag_color::grey();
}

QVariantList CustomColorDialogState::semanticCircles() const {
    QVariantList out;
    for (int i = 0; i <= int(SemanticColor::social); ++i) {
        const auto c = SemanticColor(i);
        out << dtsp::circle(enumName(c), tss::semanticColor(c, theme()->dark()),
                            initialSemantic_ == c && hexText_.isEmpty());
    }
    return out;
}

QVariantList CustomColorDialogState::presetCircles() const {
    QVariantList out;
    for (const QString& hex : tss::customColorPresets()) {
        out << dtsp::circle(hex, tss::parseHexColor(hex), hex.compare(hexText_, Qt::CaseInsensitive) == 0);
    }
    return out;
}

void CustomColorDialogState::pickSemantic(const QString& name) {
    const std::optional<SemanticColor> c = parseSemanticColor(name);
    if (!c || !isOpen()) return;
    result_ = CustomColorChoice{c, std::nullopt};
    finish();
}

void CustomColorDialogState::pickPreset(const QString& hex) { setHexText(hex); }

bool CustomColorDialogState::confirm() {
    if (!hexValid() || !isOpen()) return false;
    result_ = CustomColorChoice{std::nullopt, hexText_};
    finish();
    return true;
}

void CustomColorDialogState::cancel() {
    result_.reset();
    finish();
}

// ---- Icon selector ----------------------------------------------------------------

IconSelectorDialogState::IconSelectorDialogState(TagIcon currentIcon, QObject* parent)
    : DialogController(DialogTheme::current(), parent), current_(std::move(currentIcon)) {}

bool IconSelectorDialogState::chinese() const { return interfaceIsChinese(); }

QVariantList IconSelectorDialogState::categories() const {
    QStringList keys{QStringLiteral("all")};
    for (const tss::IconCategory& c : tss::iconCategories()) keys << c.key;
    keys << QStringLiteral("emoji");
    QVariantList out;
    for (const QString& k : keys) {
        out << QVariantMap{{QStringLiteral("key"), k}, {QStringLiteral("label"), tss::categoryLabel(k)}};
    }
    return out;
}

QList<IconSelectorDialogState::Item> IconSelectorDialogState::filteredIcons() const {
    QList<Item> out;
    const bool all = selectedCategory_ == QLatin1String("all");
    if (selectedCategory_ != QLatin1String("emoji")) {
        for (const tss::IconCategory& c : tss::iconCategories()) {
            if (!all && c.key != selectedCategory_) continue;
            for (const QString& name : c.names) {
                if (!searchQuery_.isEmpty() && !name.contains(searchQuery_)) continue;
                const TagIcon icon = TagIcon::material(name);
                const std::optional<TagIconGlyph> glyph = icon.iconData();
                out << Item{name, icon, glyph ? glyph->text() : QString(), QString()};
            }
        }
    }
    if ((all || selectedCategory_ == QLatin1String("emoji")) && searchQuery_.isEmpty()) {
        for (const QString& e : tss::builtInEmojis()) out << Item{e, TagIcon::emoji(e), QString(), e};
    }
    return out;
}

QVariantList IconSelectorDialogState::items() const {
    QVariantList out;
    for (const Item& i : filteredIcons()) {
        out << QVariantMap{{QStringLiteral("label"), i.label},
                           {QStringLiteral("glyph"), i.glyph},
                           {QStringLiteral("emoji"), i.emoji},
                           {QStringLiteral("selected"), i.icon.type == current_.type && i.icon.value == current_.value}};
    }
    return out;
}

void IconSelectorDialogState::setSearchText(const QString& text) {
    const QString q = text.toLower();
    if (q == searchQuery_) return;
    searchQuery_ = q;
    Q_EMIT changed();
}

void IconSelectorDialogState::selectCategory(const QString& key) {
    if (key == selectedCategory_) return;
    selectedCategory_ = key;
    Q_EMIT changed();
}

void IconSelectorDialogState::pick(int index) {
    const QList<Item> list = filteredIcons();
    if (index < 0 || index >= list.size() || !isOpen()) return;
    result_ = list.at(index).icon;
    finish();
}

void IconSelectorDialogState::clearIcon() {
    if (!isOpen()) return;
    result_ = TagIcon{};
    finish();
}

void IconSelectorDialogState::cancel() {
    result_.reset();
    finish();
}

// ---- Preset name ------------------------------------------------------------------

PresetNameDialogState::PresetNameDialogState(QObject* parent) : DialogController(DialogTheme::current(), parent) {}

bool PresetNameDialogState::chinese() const { return interfaceIsChinese(); }

bool PresetNameDialogState::submit(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty() || !isOpen()) return false;
    result_ = name;
    finish();
    return true;
}

void PresetNameDialogState::cancel() {
    result_.reset();
    finish();
}

namespace tag_style_pickers {

QCoro::Task<std::optional<CustomColorChoice>> showCustomColorDialog(QQuickItem* context, std::optional<QString> hex,
                                                                    std::optional<SemanticColor> semantic) {
    auto* state = new CustomColorDialogState(hex, semantic);
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<std::optional<CustomColorChoice>>(
        context, state, QStringLiteral("ui/tag_center/dialogs/CustomColorDialog.qml"), how, std::nullopt);
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<TagIcon>> showIconSelectorDialog(QQuickItem* context, TagIcon currentIcon) {
    auto* state = new IconSelectorDialogState(currentIcon);
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<std::optional<TagIcon>>(context, state, QStringLiteral("ui/tag_center/dialogs/IconSelectorDialog.qml"),
                                                     how, std::nullopt);
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<QString>> askPresetName(QQuickItem* context) {
    auto* state = new PresetNameDialogState();
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<std::optional<QString>>(context, state, QStringLiteral("ui/tag_center/dialogs/PresetNameDialog.qml"),
                                                     how, std::nullopt);
    co_return co_await std::move(showing);
}

}  // namespace tag_style_pickers
