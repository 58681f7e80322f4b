#include "ui/tag_center/dialogs/tag_style_editor.h"

#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_style_sections.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/json_variant.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>

namespace tss = tag_style_sections;

namespace tessik::detail_tag_style_editor {

Q_LOGGING_CATEGORY(lcStyleEditor, "tessik.tags.style_editor")

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QVariantMap circle(const QString& name, const QColor& color, bool selected) {
    return QVariantMap{{QStringLiteral("name"), name},
                       {QStringLiteral("color"), color},
                       {QStringLiteral("check"), tss::checkColorOn(color)},
                       {QStringLiteral("selected"), selected}};
}

}  // namespace tessik::detail_tag_style_editor

namespace dtse = tessik::detail_tag_style_editor;

TagStyleEditorState::TagStyleEditorState(QString tagId, TagServiceV2& store, QObject* parent)
    : DialogController(DialogTheme::current(), parent), tagId_(std::move(tagId)), store_(store) {
    previewDark_ = theme()->dark();
    random_ = [](int size) { return int(QRandomGenerator::global()->bounded(size)); };
    load();
}

TagStyleEditorState::~TagStyleEditorState() = default;

bool TagStyleEditorState::chinese() const { return interfaceIsChinese(); }

void TagStyleEditorState::load() {
    const TagNodePtr node = store_.getTag(tagId_);
    const TagStyle style = store_.getStyle(tagId_);
    tagName_ = node ? node->name : tagId_;
    if (node) {
        aliasesText_ = node->aliases.join(QLatin1Char('\n'));
        descriptionText_ = node->description.value_or(QString());
    }
    applyStyle(style);
    const bool emoji = style.icon.type == TagIconType::emoji && style.icon.value;
    customEmojiText_ = emoji && !tss::builtInEmojis().contains(*style.icon.value) ? *style.icon.value : QString();
    if (style.dynamic && style.dynamic->hasAnyPart()) {
        f_.dynamicEnabled = true;
        if (const auto& t = style.dynamic->timeBased) {
            f_.urgentWithinHours = t->urgentWithinHours;
            f_.urgentColor = t->urgentColor;
            f_.overdueColor = t->overdueColor;
            f_.pulseWhenUrgent = t->pulseWhenUrgent;
        }
        if (const auto& s = style.dynamic->stateBased) {
            f_.completedOpacity = s->completedOpacity;
            f_.completedStrikethrough = s->completedStrikethrough;
            f_.archivedOpacity = s->archivedOpacity;
        }
        if (const auto& h = style.dynamic->hierarchyBased) {
            f_.inheritFromParent = h->inheritFromParent;
            f_.depthDarkenPercent = h->depthDarkenPercent;
            f_.showDepthIndicator = h->showDepthIndicator;
        }
    }
}

TagStyle TagStyleEditorState::buildCurrentStyle() const {
    TagStyle s;
    s.semantic = f_.semanticColor;
    s.colorHex = f_.colorHex;
    s.variant = f_.variant;
    s.shape = f_.shape;
    s.icon = f_.icon;
    s.gradient = f_.gradient;
    s.glowIntensity = f_.glowIntensity;
    s.elevation = f_.elevation;
    s.borderRadius = f_.borderRadius;
    s.opacity = f_.opacity;
    s.borderWidth = f_.borderWidth;
    s.bgHex = f_.bgHex;
    s.textHex = f_.textHex;
    s.fontScale = f_.fontScale;
    s.fontWeight = f_.fontWeight;
    s.letterSpacing = f_.letterSpacing;
    if (f_.dynamicEnabled) {
        DynamicStyle d;
        if (f_.urgentWithinHours || f_.urgentColor || f_.overdueColor || f_.pulseWhenUrgent) {
            d.timeBased = TimeBasedStyle{f_.urgentWithinHours, f_.urgentColor, f_.overdueColor, f_.pulseWhenUrgent};
        }
        if (f_.completedOpacity || f_.archivedOpacity || f_.completedStrikethrough) {
            d.stateBased = StateBasedStyle{f_.completedOpacity, f_.completedStrikethrough, f_.archivedOpacity};
        }
        if (!f_.inheritFromParent || f_.depthDarkenPercent || f_.showDepthIndicator) {
            d.hierarchyBased = HierarchyStyle{f_.inheritFromParent, f_.depthDarkenPercent, f_.showDepthIndicator};
        }
        s.dynamic = d;
    }
    s.priority = 0;
    s.accessibilityLabel.reset();
    return s;
}

QVariantMap TagStyleEditorState::styleJson() const { return json::toVariant(buildCurrentStyle().toJson()).toMap(); }

void TagStyleEditorState::applyStyle(const TagStyle& style) {
    f_.semanticColor = style.semantic;
    f_.colorHex = style.colorHex;
    f_.variant = style.variant;
    f_.shape = style.shape;
    f_.icon = style.icon;
    f_.gradient = style.gradient;
    f_.glowIntensity = style.glowIntensity;
    f_.elevation = style.elevation;
    f_.borderRadius = style.borderRadius;
    f_.opacity = style.opacity;
    f_.borderWidth = style.borderWidth;
    f_.bgHex = style.bgHex;
    f_.textHex = style.textHex;
    f_.fontScale = style.fontScale;
    f_.fontWeight = style.fontWeight;
    f_.letterSpacing = style.letterSpacing;
    changed();
}

// ---- Style tab ----------------------------------------------------------------------

QVariantList TagStyleEditorState::presetTiles() const {
    QVariantList out;
    for (const TagStylePreset& p : BuiltInPresets::all()) {
        QString text = p.name.section(QStringLiteral(" / "), 0, 0);
        if (p.style.icon.type == TagIconType::emoji && p.style.icon.value && !p.style.icon.value->isEmpty()) {
            text = *p.style.icon.value;
        }
        out << QVariantMap{{QStringLiteral("id"), p.id},
                           {QStringLiteral("name"), p.name},
                           {QStringLiteral("chipText"), text},
                           {QStringLiteral("style"), json::toVariant(p.style.toJson()).toMap()}};
    }
    return out;
}

void TagStyleEditorState::togglePreviewDark() {
    previewDark_ = !previewDark_;
    changed();
}

void TagStyleEditorState::applyPreset(int index) {
    const QList<TagStylePreset> presets = BuiltInPresets::all();
    if (index < 0 || index >= presets.size()) return;
    applyStyle(presets.at(index).style);
}

void TagStyleEditorState::suggestAi() {
    const TagStyle suggestion = SmartPresets::suggestForName(tagName_);
    const TagStyle current = buildCurrentStyle();
    bool applied = false;
    if (suggestion.semantic == current.semantic && suggestion.icon.value == current.icon.value) {
        QList<TagStylePreset> others;
        for (const TagStylePreset& p : BuiltInPresets::all()) {
            if (p.style.semantic != current.semantic) others << p;
        }
        if (!others.isEmpty()) {
            const int pick = std::clamp(random_ ? random_(int(others.size())) : 0, 0, int(others.size()) - 1);
            applyStyle(others.at(pick).style);
            applied = true;
        }
    }
    if (!applied) applyStyle(suggestion);
    showSnack(dtse::tr2("AI style suggestion applied", "已应用 AI 建议样式"), 1000);
}

QCoro::Task<void> TagStyleEditorState::addPresetNamed(QString name) {
    std::weak_ptr<bool> alive = alive_;
    const TagStylePreset preset = TagStylePresetManager::createPresetFromStyle(name, buildCurrentStyle());
    auto adding = TagStylePresetManager::instance().addPreset(preset);
    co_await std::move(adding);
    if (alive.expired()) co_return;
    showSnack(dtse::tr2("Preset saved", "预设已保存"), 4000);
}

QVariantList TagStyleEditorState::variants() const {
    QVariantList out;
    for (int i = 0; i <= int(PillVariant::gradient); ++i) {
        out << QVariantMap{{QStringLiteral("name"), enumName(PillVariant(i))},
                           {QStringLiteral("label"), tss::variantLabel(PillVariant(i))}};
    }
    return out;
}

QVariantList TagStyleEditorState::shapes() const {
    QVariantList out;
    for (int i = 0; i <= int(PillShape::square); ++i) {
        out << QVariantMap{{QStringLiteral("name"), enumName(PillShape(i))},
                           {QStringLiteral("label"), tss::shapeLabel(PillShape(i))}};
    }
    return out;
}

void TagStyleEditorState::setVariant(const QString& name) {
    const std::optional<PillVariant> v = parsePillVariant(name);
    if (!v || *v == f_.variant) return;
    f_.variant = *v;
    changed();
}

QVariantList TagStyleEditorState::gradientTiles() const {
    QVariantList out;
    for (const GradientSpec& g : tss::gradientPresets()) {
        out << QVariantMap{{QStringLiteral("first"), g.colors.first()},
                           {QStringLiteral("last"), g.colors.last()},
                           {QStringLiteral("selected"), f_.gradient && f_.gradient->colors == g.colors}};
    }
    return out;
}

void TagStyleEditorState::chooseGradient(int index) {
    const QList<GradientSpec> presets = tss::gradientPresets();
    if (index < 0 || index >= presets.size()) return;
    f_.gradient = presets.at(index);
    changed();
}

void TagStyleEditorState::setShape(const QString& name) {
    const std::optional<PillShape> s = parsePillShape(name);
    if (!s || *s == f_.shape) return;
    f_.shape = *s;
    // The shape's own corners show again.
    f_.borderRadius.reset();
    changed();
}

QVariantList TagStyleEditorState::swatches() const {
    QVariantList out;
    for (SemanticColor c : tss::colorRowSwatches()) {
        out << dtse::circle(enumName(c), tss::semanticColor(c, theme()->dark()), f_.semanticColor == c);
    }
    return out;
}

QVariantMap TagStyleEditorState::currentColorCircle() const {
    const bool outside = f_.semanticColor && !tss::colorRowSwatches().contains(*f_.semanticColor);
    if (!f_.colorHex && !outside) return QVariantMap{{QStringLiteral("visible"), false}};
    const QColor fill = f_.colorHex ? tss::parseHexColor(*f_.colorHex) : tss::semanticColor(*f_.semanticColor, theme()->dark());
    QVariantMap m = dtse::circle(QString(), fill, true);
    m.insert(QStringLiteral("visible"), true);
    return m;
}

void TagStyleEditorState::pickSwatch(const QString& name) {
    const std::optional<SemanticColor> c = parseSemanticColor(name);
    if (!c) return;
    f_.semanticColor = c;
    f_.colorHex.reset();
    changed();
}

void TagStyleEditorState::takeCustomColor(const CustomColorChoice& choice) {
    if (choice.semantic) {
        f_.semanticColor = choice.semantic;
        f_.colorHex.reset();
    } else if (choice.hex) {
        f_.colorHex = choice.hex;
        f_.semanticColor.reset();
    } else {
        return;
    }
    changed();
}

QVariantList TagStyleEditorState::quickIcons() const {
    QVariantList out;
    for (const QString& name : tss::iconCategories().first().names) {
        const std::optional<TagIconGlyph> g = TagIcon::material(name).iconData();
        out << QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("glyph"), g ? g->text() : QString()},
                           {QStringLiteral("selected"), f_.icon.type == TagIconType::material && f_.icon.value == name}};
    }
    return out;
}

QVariantList TagStyleEditorState::emojiTiles() const {
    QVariantList out;
    for (const QString& e : tss::builtInEmojis()) {
        out << QVariantMap{{QStringLiteral("emoji"), e},
                           {QStringLiteral("selected"), f_.icon.type == TagIconType::emoji && f_.icon.value == e}};
    }
    return out;
}

void TagStyleEditorState::pickMaterialIcon(const QString& name) {
    f_.icon = TagIcon::material(name);
    changed();
}

void TagStyleEditorState::pickEmoji(const QString& emoji) {
    customEmojiText_.clear();
    f_.icon = TagIcon::emoji(emoji);
    changed();
}

void TagStyleEditorState::editCustomEmoji(const QString& text) {
    customEmojiText_ = text;
    if (!text.isEmpty()) f_.icon = TagIcon::emoji(text);
    changed();
}

void TagStyleEditorState::clearIcon() {
    f_.icon = TagIcon{};
    changed();
}

void TagStyleEditorState::takeSelectedIcon(const TagIcon& icon) {
    const bool custom = icon.type == TagIconType::emoji && icon.value && !tss::builtInEmojis().contains(*icon.value);
    customEmojiText_ = custom ? *icon.value : QString();
    f_.icon = icon;
    changed();
}

// ---- Texture tab --------------------------------------------------------------------

std::optional<double>* TagStyleEditorState::sliderField(const QString& key) {
    const tss::SliderSpec* spec = tss::sliderSpec(key);
    if (!spec) return nullptr;
    switch (spec->field) {
    case tss::SliderField::glow: return &f_.glowIntensity;
    case tss::SliderField::elevation: return &f_.elevation;
    case tss::SliderField::borderRadius: return &f_.borderRadius;
    case tss::SliderField::opacity: return &f_.opacity;
    case tss::SliderField::borderWidth: return &f_.borderWidth;
    case tss::SliderField::depthDarken: return &f_.depthDarkenPercent;
    case tss::SliderField::completedOpacity: return &f_.completedOpacity;
    }
    return nullptr;
}

double TagStyleEditorState::sliderShown(const QString& key) const {
    const tss::SliderSpec* spec = tss::sliderSpec(key);
    if (!spec) return 0;
    const std::optional<double>* field = const_cast<TagStyleEditorState*>(this)->sliderField(key);
    return field && *field ? **field : spec->defaultValue;
}

QVariantMap TagStyleEditorState::sliderRow(const QString& key) const {
    const tss::SliderSpec* spec = tss::sliderSpec(key);
    const double shown = sliderShown(key);
    return QVariantMap{{QStringLiteral("key"), key},
                       {QStringLiteral("label"), tss::sliderLabel(spec->field)},
                       {QStringLiteral("icon"), spec->icon},
                       {QStringLiteral("min"), spec->min},
                       {QStringLiteral("max"), spec->max},
                       {QStringLiteral("stepSize"), (spec->max - spec->min) / spec->divisions},
                       // A loaded value outside the range is drawn at the end; it stays stored.
                       {QStringLiteral("value"), std::clamp(shown, spec->min, spec->max)},
                       {QStringLiteral("text"), tss::sliderValueText(spec->field, shown)},
                       {QStringLiteral("showReset"), std::abs(shown - spec->defaultValue) >= 0.01}};
}

QVariantList TagStyleEditorState::effectRows() const {
    QVariantList out;
    for (const char* key : {"glow", "elevation", "borderRadius", "opacity", "borderWidth"}) out << sliderRow(QString::fromLatin1(key));
    return out;
}

void TagStyleEditorState::moveSlider(const QString& key, double value) {
    const tss::SliderSpec* spec = tss::sliderSpec(key);
    std::optional<double>* field = sliderField(key);
    if (!spec || !field) return;
    *field = tss::sliderStores(spec->field, tss::snapToGrid(*spec, value));
    changed();
}

void TagStyleEditorState::resetSlider(const QString& key) {
    if (std::optional<double>* field = sliderField(key)) {
        field->reset();
        changed();
    }
}

QVariantList TagStyleEditorState::overrideRows() const {
    const struct {
        const char* key;
        const char* icon;
        QString label;
        const std::optional<QString>& value;
    } rows[] = {
        {"bg", "format_color_fill", dtse::tr2("Background Color", "背景色"), f_.bgHex},
        {"text", "format_color_text", dtse::tr2("Text Color", "文字色"), f_.textHex},
    };
    QVariantList out;
    for (const auto& r : rows) {
        const std::optional<QColor> color = r.value && !r.value->isEmpty() ? tss::parseOverrideColor(*r.value) : std::nullopt;
        out << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(r.key)},
                           {QStringLiteral("icon"), QString::fromLatin1(r.icon)},
                           {QStringLiteral("label"), r.label},
                           {QStringLiteral("text"), r.value.value_or(QString())},
                           {QStringLiteral("swatchVisible"), color.has_value()},
                           {QStringLiteral("color"), color.value_or(QColor(Qt::transparent))}};
    }
    return out;
}

void TagStyleEditorState::takeOverrideColor(const QString& key, const CustomColorChoice& choice) {
    std::optional<QString>* field = key == QLatin1String("bg") ? &f_.bgHex : key == QLatin1String("text") ? &f_.textHex : nullptr;
    if (!field) return;
    if (choice.hex) {
        *field = choice.hex;
    } else if (choice.semantic) {
        *field = tag_color::colorToHex(tss::semanticColor(*choice.semantic, theme()->dark()));
    } else {
        return;
    }
    changed();
}

void TagStyleEditorState::clearOverride(const QString& key) {
    if (key == QLatin1String("bg")) f_.bgHex.reset();
    if (key == QLatin1String("text")) f_.textHex.reset();
    changed();
}

QVariantList TagStyleEditorState::choiceRows() const {
    QVariantList out;
    for (const tss::ChoiceSpec& spec : tss::choiceSpecs()) {
        std::optional<double> value;
        if (spec.field == tss::ChoiceField::fontScale) value = f_.fontScale;
        if (spec.field == tss::ChoiceField::fontWeight && f_.fontWeight) value = double(*f_.fontWeight);
        if (spec.field == tss::ChoiceField::letterSpacing) value = f_.letterSpacing;
        QStringList labels;
        for (const tss::Choice& c : spec.choices) labels << c.label;
        out << QVariantMap{{QStringLiteral("key"), spec.key},
                           {QStringLiteral("icon"), spec.icon},
                           {QStringLiteral("label"), spec.label},
                           {QStringLiteral("labels"), labels},
                           {QStringLiteral("selected"), tss::choiceIndex(spec, value)}};
    }
    return out;
}

void TagStyleEditorState::choose(const QString& key, int index) {
    for (const tss::ChoiceSpec& spec : tss::choiceSpecs()) {
        if (spec.key != key || index < 0 || index >= spec.choices.size()) continue;
        const std::optional<double> v = spec.choices.at(index).value;
        switch (spec.field) {
        case tss::ChoiceField::fontScale: f_.fontScale = v; break;
        case tss::ChoiceField::fontWeight: f_.fontWeight = v ? std::optional<qint64>(qint64(*v)) : std::nullopt; break;
        case tss::ChoiceField::letterSpacing: f_.letterSpacing = v; break;
        }
        changed();
    }
}

// ---- Rules & Info tab ---------------------------------------------------------------

QVariantMap TagStyleEditorState::flags() const {
    return QVariantMap{{QStringLiteral("inheritFromParent"), f_.inheritFromParent},
                       {QStringLiteral("showDepthIndicator"), f_.showDepthIndicator},
                       {QStringLiteral("completedStrikethrough"), f_.completedStrikethrough},
                       {QStringLiteral("pulseWhenUrgent"), f_.pulseWhenUrgent}};
}

void TagStyleEditorState::setFlag(const QString& key, bool on) {
    bool* flag = key == QLatin1String("inheritFromParent")        ? &f_.inheritFromParent
                 : key == QLatin1String("showDepthIndicator")     ? &f_.showDepthIndicator
                 : key == QLatin1String("completedStrikethrough") ? &f_.completedStrikethrough
                 : key == QLatin1String("pulseWhenUrgent")        ? &f_.pulseWhenUrgent
                                                                  : nullptr;
    if (!flag) return;
    *flag = on;
    changed();
}

QVariantList TagStyleEditorState::dynamicSliders() const {
    return {sliderRow(QStringLiteral("depthDarken")), sliderRow(QStringLiteral("completedOpacity"))};
}

QString TagStyleEditorState::urgentHoursText() const {
    return f_.urgentWithinHours ? QString::number(*f_.urgentWithinHours) : QString();
}

void TagStyleEditorState::setUrgentHoursText(const QString& text) {
    bool ok = false;
    const qint64 hours = text.toLongLong(&ok);
    f_.urgentWithinHours = ok ? std::optional<qint64>(hours) : std::nullopt;
    changed();
}

QVariantList TagStyleEditorState::ruleColorChoices(std::optional<SemanticColor> current) const {
    QVariantList out;
    for (const std::optional<SemanticColor>& c : tss::miniPickerChoices()) {
        if (!c) {
            out << QVariantMap{{QStringLiteral("name"), QString()}, {QStringLiteral("selected"), !current}};
            continue;
        }
        out << dtse::circle(enumName(*c), tss::semanticColor(*c, theme()->dark()), current == c);
    }
    return out;
}

QVariantList TagStyleEditorState::urgentColorChoices() const { return ruleColorChoices(f_.urgentColor); }
QVariantList TagStyleEditorState::overdueColorChoices() const { return ruleColorChoices(f_.overdueColor); }

void TagStyleEditorState::setRuleColor(const QString& key, const QString& name) {
    const std::optional<SemanticColor> c = name.isEmpty() ? std::nullopt : parseSemanticColor(name);
    if (key == QLatin1String("urgent")) f_.urgentColor = c;
    if (key == QLatin1String("overdue")) f_.overdueColor = c;
    changed();
}

void TagStyleEditorState::toggleDynamic() {
    f_.dynamicEnabled = !f_.dynamicEnabled;
    changed();
}

void TagStyleEditorState::setAliasesText(const QString& text) {
    if (text == aliasesText_) return;
    aliasesText_ = text;
    changed();
}

void TagStyleEditorState::setDescriptionText(const QString& text) {
    if (text == descriptionText_) return;
    descriptionText_ = text;
    changed();
}

QStringList TagStyleEditorState::splitAliases(const QString& text) {
    const QString all = text.trimmed();
    if (all.isEmpty()) return {};
    QStringList out;
    for (const QString& line : all.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// ---- Actions ------------------------------------------------------------------------

void TagStyleEditorState::resetToDefault() {
    f_ = Fields{};
    changed();
}

QCoro::Task<void> TagStyleEditorState::saveStyle() {
    if (saving_) co_return;
    std::weak_ptr<bool> alive = alive_;
    saving_ = true;
    changed();
    const QString id = tagId_;
    const TagStyle style = buildCurrentStyle();
    const QStringList aliases = splitAliases(aliasesText_);
    const QString trimmed = descriptionText_.trimmed();
    const std::optional<QString> description = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    TagServiceV2& store = store_;
    try {
        auto styling = store.setStyle(id, style);
        co_await std::move(styling);
        auto aliasing = store.updateTagAliases(id, aliases);
        co_await std::move(aliasing);
        auto describing = store.updateTagDescription(id, description);
        co_await std::move(describing);
    } catch (const AppError& e) {
        qCWarning(dtse::lcStyleEditor).noquote() << "saving the style of" << id << "failed:" << e.what();
        if (alive.expired()) co_return;
        saving_ = false;
        changed();
        showSnack(e.message(), 5000);
        co_return;
    } catch (const std::exception& e) {
        qCWarning(dtse::lcStyleEditor).noquote() << "saving the style of" << id << "failed:" << e.what();
        if (alive.expired()) co_return;
        saving_ = false;
        changed();
        showSnack(dtse::tr2("Could not save the style", "无法保存样式"), 5000);
        co_return;
    }
    if (alive.expired()) co_return;
    saving_ = false;
    changed();
    if (!isOpen()) co_return;
    result_ = true;
    finish();
}

void TagStyleEditorState::save() {
    auto saving = saveStyle();
    Q_UNUSED(saving)
}

void TagStyleEditorState::cancel() {
    if (!isOpen()) return;
    result_ = false;
    finish();
}

void TagStyleEditorState::dismiss() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

void TagStyleEditorState::showSnack(const QString& text, int ms) {
    if (!isOpen()) return;
    snack_ = text;
    const quint64 serial = ++snackSerial_;
    Q_EMIT snackChanged();
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(ms, this, [this, alive, serial] {
        if (alive.expired() || serial != snackSerial_) return;
        snack_.clear();
        Q_EMIT snackChanged();
    });
}

// ---- Small dialogs ------------------------------------------------------------------

QCoro::Task<void> TagStyleEditorState::runCustomColor(QPointer<QQuickItem> context) {
    std::weak_ptr<bool> alive = alive_;
    auto asking = tag_style_pickers::showCustomColorDialog(context, f_.colorHex, f_.semanticColor);
    const std::optional<CustomColorChoice> choice = co_await std::move(asking);
    if (alive.expired() || !isOpen() || !choice) co_return;
    takeCustomColor(*choice);
}

QCoro::Task<void> TagStyleEditorState::runOverrideColor(QPointer<QQuickItem> context, QString key) {
    std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> current = key == QLatin1String("bg") ? f_.bgHex : f_.textHex;
    auto asking = tag_style_pickers::showCustomColorDialog(context, current, std::nullopt);
    const std::optional<CustomColorChoice> choice = co_await std::move(asking);
    if (alive.expired() || !isOpen() || !choice) co_return;
    takeOverrideColor(key, *choice);
}

QCoro::Task<void> TagStyleEditorState::runIconSelector(QPointer<QQuickItem> context) {
    std::weak_ptr<bool> alive = alive_;
    auto asking = tag_style_pickers::showIconSelectorDialog(context, f_.icon);
    const std::optional<TagIcon> icon = co_await std::move(asking);
    if (alive.expired() || !isOpen() || !icon) co_return;
    takeSelectedIcon(*icon);
}

QCoro::Task<void> TagStyleEditorState::runSaveAsPreset(QPointer<QQuickItem> context) {
    std::weak_ptr<bool> alive = alive_;
    auto asking = tag_style_pickers::askPresetName(context);
    const std::optional<QString> name = co_await std::move(asking);
    if (alive.expired() || !isOpen() || !name) co_return;
    auto adding = addPresetNamed(*name);
    co_await std::move(adding);
}

void TagStyleEditorState::openCustomColor(QQuickItem* context) {
    auto running = runCustomColor(context);
    Q_UNUSED(running)
}

void TagStyleEditorState::openOverrideColor(QQuickItem* context, const QString& key) {
    auto running = runOverrideColor(context, key);
    Q_UNUSED(running)
}

void TagStyleEditorState::openIconSelector(QQuickItem* context) {
    auto running = runIconSelector(context);
    Q_UNUSED(running)
}

void TagStyleEditorState::openSaveAsPreset(QQuickItem* context) {
    auto running = runSaveAsPreset(context);
    Q_UNUSED(running)
}

namespace TagStyleEditor {

QCoro::Task<std::optional<bool>> show(QQuickItem* context, QString tagId) {
    auto* state = new TagStyleEditorState(tagId, TagServiceV2::instance());
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<std::optional<bool>>(context, state, QStringLiteral("ui/tag_center/dialogs/TagStyleEditorDialog.qml"),
                                                  how, std::nullopt);
    co_return co_await std::move(showing);
}

}  // namespace TagStyleEditor
