#include "widgets/dialogs/editor_style_dialog.h"

#include "config/qv_config.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "core/ink/ink_paper.h"
#include "widgets/toolbox/tabs/page_style_options.h"

#include <algorithm>

namespace tessik::detail_editor_style_dialog {

struct DialogPreset {
    const char* en;
    const char* zh;
    const char* icon;
    const char* pattern;
    const char* paper;
    const char* line;
    const char* font;
    double size;
    double lineHeight;
};
const DialogPreset kPresets[] = {
    {"Minimal", "纯简", "article", "blank", "#FFFFFF", "#E0E0E0", "#333333", 16.0, 1.6},
    {"Writing", "书写", "local_cafe", "line", "#FAF8F1", "#D4CCBA", "#4A4A4A", 18.0, 1.6},
    {"Structured", "理序", "grid_on", "grid", "#F4F7F9", "#B8C4D8", "#2C3E50", 16.0, 1.5},
    {"Nocturne", "墨夜", "nights_stay", "blank", "#1E1E1E", "#3A3A3A", "#D4D4D4", 17.0, 1.6},
};

struct Pattern {
    const char* key;
    const char* en;
    const char* zh;
};
const Pattern kPatterns[] = {{"blank", "Blank", "空白"}, {"line", "Lined", "横线"},     {"grid", "Grid", "方格"},
                             {"dotgrid", "Dot", "点阵"},  {"cornell", "Cornell", "康奈尔"}, {"todo", "Todo", "清单"}};

QString scopeId(StyleScope s) {
    switch (s) {
    case StyleScope::global: return QStringLiteral("global");
    case StyleScope::kind: return QStringLiteral("kind");
    case StyleScope::note: return QStringLiteral("note");
    }
    return {};
}

}  // namespace tessik::detail_editor_style_dialog

using namespace tessik::detail_editor_style_dialog;

EditorStyleDialogState::EditorStyleDialogState(EditorStyleDialogInputs inputs, QObject* parent)
    : DialogController(DialogTheme::current(), parent), inputs_(std::move(inputs)) {
    scope_ = inputs_.initialScope;
    noteOverride_ = inputs_.noteOverride.value_or(NoteStyleOverride());
    kindOverride_ = inputs_.kindOverride.value_or(NoteStyleOverride());
    syncFields();
}

void EditorStyleDialogState::syncFields() {
    const AppSettings& s = inputs_.settings;
    f_.selectedFont = s.editorFontFamily && !QVConfig::isDefaultFont(*s.editorFontFamily) ? *s.editorFontFamily
                                                                                         : QVConfig::defaultFont();
    f_.fontSize = std::clamp(s.editorFontSize, 12.0, 80.0);
    f_.lineHeight = s.editorLineHeight;
    f_.ligature = s.editorLigatures;
    f_.lined = s.editorLined;
    f_.lineColorHex = s.editorLineColorHex;
    f_.lineStyle = s.editorLineStyle;
    f_.paperStyle = s.editorPaperStyle;
    f_.paperColorHex = s.editorPaperColorHex;
    f_.fontColorHex = s.editorFontColorHex;
}

bool EditorStyleDialogState::dark() const { return QVrelativeLuminance(paper()) < 0.5; }
QColor EditorStyleDialogState::paper() const { return QVcolorFromHex(f_.paperColorHex); }
QColor EditorStyleDialogState::ink() const {
    return dark() ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0, 0, 0, 0.87f);
}
QColor EditorStyleDialogState::accent() const { return dark() ? QColor(0x82, 0xB1, 0xFF) : theme()->primary(); }

QColor EditorStyleDialogState::thumbnailColor() const {
    const QColor line = QVcolorFromHex(f_.lineColorHex);
    QColor opaqueLine = line;
    opaqueLine.setAlpha(255);
    QColor opaquePaper = paper();
    opaquePaper.setAlpha(255);
    if (line.alpha() == 0 || opaqueLine == opaquePaper) {
        QColor faint = ink();
        faint.setAlphaF(0.2f);
        return faint;
    }
    return line;
}

EditorStylePick EditorStyleDialogState::pick() const {
    EditorStylePick p;
    p.fontFamily = QVConfig::isDefaultFont(f_.selectedFont) ? QString() : f_.selectedFont;
    p.fontSize = f_.fontSize;
    p.lineHeight = f_.lineHeight;
    p.ligatures = f_.ligature;
    p.fontColorHex = f_.fontColorHex;
    p.lined = f_.lined;
    p.lineColorHex = f_.lineColorHex;
    p.lineStyle = f_.lineStyle;
    p.paperStyle = f_.paperStyle;
    p.paperColorHex = f_.paperColorHex;
    return p;
}

void EditorStyleDialogState::notifyUpdate() {
    if (scope_ != StyleScope::global) return;
    if (const auto tell = inputs_.onStylePicked) tell(pick());
}

void EditorStyleDialogState::edit(const std::function<void()>& change, bool emitPick) {
    change();
    Q_EMIT changed();
    if (emitPick) notifyUpdate();
}

NoteStyleOverride EditorStyleDialogState::buildOverrideFromControls() const {
    const std::optional<NoteStyleOverride>& pending = scope_ == StyleScope::note ? noteOverride_ : kindOverride_;
    NoteStyleOverride o = pending.value_or(NoteStyleOverride());
    const AppSettings& s = inputs_.settings;
    o.fontFamily = QVConfig::isDefaultFont(f_.selectedFont) ? std::nullopt : std::optional<QString>(f_.selectedFont);
    auto take = [](auto& field, const auto& card, const auto& shown) {
        if (card != shown) field = card;
    };
    take(o.fontSize, f_.fontSize, s.editorFontSize);
    take(o.lineHeight, f_.lineHeight, s.editorLineHeight);
    take(o.fontColorHex, f_.fontColorHex, s.editorFontColorHex);
    take(o.paperColorHex, f_.paperColorHex, s.editorPaperColorHex);
    take(o.paperStyle, f_.paperStyle, s.editorPaperStyle);
    take(o.lined, f_.lined, s.editorLined);
    take(o.lineColorHex, f_.lineColorHex, s.editorLineColorHex);
    take(o.lineStyle, f_.lineStyle, s.editorLineStyle);
    take(o.ligature, f_.ligature, s.editorLigatures);
    return o;
}

void EditorStyleDialogState::chooseScope(const QString& name) {
    for (StyleScope s : {StyleScope::global, StyleScope::kind, StyleScope::note}) {
        if (scopeId(s) != name || s == scope_) continue;
        scope_ = s;
        syncFields();
        Q_EMIT changed();
        return;
    }
}

void EditorStyleDialogState::applyPreset(int index) {
    if (index < 0 || index >= int(std::size(kPresets))) return;
    const DialogPreset& p = kPresets[index];
    edit([&] {
        f_.paperStyle = QString::fromLatin1(p.pattern);
        f_.paperColorHex = QString::fromLatin1(p.paper);
        f_.lineColorHex = QString::fromLatin1(p.line);
        f_.fontColorHex = QString::fromLatin1(p.font);
        f_.fontSize = p.size;
        f_.lineHeight = p.lineHeight;
        f_.lineStyle = QStringLiteral("solid");
        f_.lined = false;
    });
}

void EditorStyleDialogState::choosePattern(const QString& key) {
    edit([&] {
        f_.paperStyle = key;
        if (key == QLatin1String("line") || key == QLatin1String("cornell") || key == QLatin1String("todo")) {
            f_.lined = true;
            f_.lineStyle = QStringLiteral("solid");
        } else if (key == QLatin1String("blank") || key == QLatin1String("grid") || key == QLatin1String("dotgrid")) {
            f_.lined = false;
        }
    });
}

void EditorStyleDialogState::setPaperColor(const QString& hex) {
    edit([&] { f_.paperColorHex = hex; });
}
void EditorStyleDialogState::setLineStyle(const QString& key) {
    edit([&] { f_.lineStyle = key; });
}
void EditorStyleDialogState::setLineColor(const QString& hex) {
    edit([&] { f_.lineColorHex = hex; });
}
void EditorStyleDialogState::chooseFont(const QString& family) {
    edit([&] { f_.selectedFont = family; });
}
void EditorStyleDialogState::setFontSize(double size) {
    edit([&] { f_.fontSize = size; });
}
void EditorStyleDialogState::setLineHeight(double value) {
    edit([&] { f_.lineHeight = value; });
}
void EditorStyleDialogState::setFontColor(const QString& hex) {
    // A global font colour is applied like every other global edit: waiting
    // for the next pick lost it when the card closed first.
    edit([&] { f_.fontColorHex = hex; });
}
void EditorStyleDialogState::setLined(bool on) {
    edit([&] { f_.lined = on; });
}

void EditorStyleDialogState::clearNoteStyle() {
    noteOverride_.reset();
    Q_EMIT changed();
}

void EditorStyleDialogState::clearKindStyle() {
    kindOverride_.reset();
    Q_EMIT changed();
}

void EditorStyleDialogState::restoreDefaults() {
    kindOverride_ = page_style::kindSuggestedStyles(inputs_.noteKind);
    Q_EMIT changed();
}

void EditorStyleDialogState::apply() {
    if (!isOpen()) return;
    switch (scope_) {
    case StyleScope::note:
        if (const auto tell = inputs_.onNoteOverrideChanged) {
            tell(noteOverride_ ? buildOverrideFromControls() : NoteStyleOverride());
        }
        finish();
        return;
    case StyleScope::kind:
        if (const auto tell = inputs_.onKindOverrideChanged) {
            tell(kindOverride_ ? std::optional(buildOverrideFromControls()) : std::nullopt);
        }
        finish();
        return;
    case StyleScope::global:
        notifyUpdate();
        return;
    }
}

void EditorStyleDialogState::close() {
    if (isOpen()) finish();
}

QVariantList EditorStyleDialogState::paperColorGroups() const {
    struct G {
        const char* key;
        const char* prefix;
        const char* en;
        const char* zh;
    };
    static const G groups[] = {{"warm_white", "📖 ", "Classic Warm", "经典暖白"},
                               {"cool_gray", "❄\uFE0F ", "Modern Cool", "现代冷灰"},
                               {"eye_care", "🌿 ", "Eye Care", "自然护眼"},
                               {"dark_mode", "🌙 ", "Dark Mode", "深色模式"}};
    QVariantList out;
    for (const G& g : groups) {
        QVariantList colors;
        for (const PaperColorOption& o : page_style::paperColorOptions()) {
            if (o.group != QLatin1String(g.key)) continue;
            const QColor c = QVcolorFromHex(o.hex);
            colors << QVariantMap{{"hex", o.hex},
                                  {"name", o.name},
                                  {"selected", page_style::sameColor(o.hex, f_.paperColorHex)},
                                  {"light", QVrelativeLuminance(c) > 0.5},
                                  {"veryLight", QVrelativeLuminance(c) > 0.9}};
        }
        if (colors.isEmpty()) continue;
        out << QVariantMap{{"title", QString::fromUtf8(g.prefix) + bilingual(QString::fromUtf8(g.en), QString::fromUtf8(g.zh))},
                           {"dark", QLatin1String(g.key) == QLatin1String("dark_mode")},
                           {"colors", colors}};
    }
    return out;
}

QVariantList EditorStyleDialogState::colorOptions(bool fontColors) const {
    QVariantList out;
    const QString& current = fontColors ? f_.fontColorHex : f_.lineColorHex;
    for (const PaperColorOption& o : fontColors ? page_style::fontColorOptions() : page_style::lineColorOptions()) {
        out << QVariantMap{{"hex", o.hex},
                           {"name", o.name},
                           {"selected", page_style::sameColor(o.hex, current)},
                           {"light", QVrelativeLuminance(QVcolorFromHex(o.hex)) > 0.5}};
    }
    return out;
}

QVariantList EditorStyleDialogState::fontEntries() const {
    QVariantList out{QVConfig::defaultFont()};
    for (const QString& f : page_style::editorFontFamilies()) out << f;
    return out;
}

QVariantList EditorStyleDialogState::lineStyleEntries() const {
    QVariantList out;
    for (const auto& [key, label] : getLineStyleLabels()) out << QVariantMap{{"key", key}, {"label", label}};
    return out;
}

QString EditorStyleDialogState::text(const QString& en, const QString& zh) const { return bilingual(en, zh); }

QVariantMap EditorStyleDialogState::view() const {
    QVariantMap v;
    v["scope"] = scopeId(scope_);
    QVariantList scopes;
    for (StyleScope s : {StyleScope::global, StyleScope::kind, StyleScope::note}) {
        QVariantMap row{{"id", scopeId(s)}, {"selected", s == scope_}};
        switch (s) {
        case StyleScope::global:
            row["label"] = dialogText("Global Default", "全局默认");
            row["hint"] = dialogText("Applies to all notes", "对所有笔记生效");
            row["icon"] = QStringLiteral("public");
            row["color"] = QColor(0x63, 0x66, 0xF1);
            break;
        case StyleScope::kind:
            row["label"] = dialogText("Kind Default", "此类型默认");
            row["hint"] = dialogText("Applies to all notes of this type", "仅影响此类型的所有笔记");
            row["icon"] = QStringLiteral("layers");
            row["color"] = QColor(0xF5, 0x9E, 0x0B);
            break;
        case StyleScope::note:
            row["label"] = dialogText("This Note Only", "仅本篇");
            row["hint"] = dialogText("This note only, overrides defaults", "仅本篇，覆盖全局和类型默认值");
            row["icon"] = QStringLiteral("article");
            row["color"] = QColor(0x10, 0xB9, 0x81);
            break;
        }
        scopes << row;
    }
    v["scopes"] = scopes;
    QVariantList presets;
    for (const DialogPreset& p : kPresets) {
        const QColor c = QVcolorFromHex(QString::fromLatin1(p.paper));
        presets << QVariantMap{{"name", bilingual(QString::fromUtf8(p.en), QString::fromUtf8(p.zh))},
                               {"icon", QString::fromLatin1(p.icon)},
                               {"paper", QString::fromLatin1(p.paper)},
                               {"lightPaper", QVrelativeLuminance(c) >= 0.5},
                               {"selected", f_.paperStyle == QLatin1String(p.pattern) &&
                                                page_style::sameColor(f_.paperColorHex, QString::fromLatin1(p.paper))}};
    }
    v["presets"] = presets;
    QVariantList patterns;
    for (const Pattern& p : kPatterns) {
        patterns << QVariantMap{{"key", QString::fromLatin1(p.key)},
                                {"label", bilingual(QString::fromUtf8(p.en), QString::fromUtf8(p.zh))},
                                {"selected", f_.paperStyle == QLatin1String(p.key)}};
    }
    v["patterns"] = patterns;
    v["thumbnailColor"] = thumbnailColor();
    v["paperColorHex"] = f_.paperColorHex;
    v["paperColorName"] = page_style::findColorName(f_.paperColorHex);
    v["lineColorHex"] = f_.lineColorHex;
    v["lineStyle"] = page_style::lineStyleKeys().contains(f_.lineStyle) ? f_.lineStyle : QStringLiteral("solid");
    v["showLineSection"] = f_.paperStyle != QLatin1String("blank");
    v["selectedFont"] = f_.selectedFont;
    v["fontSize"] = f_.fontSize;
    v["lineHeight"] = f_.lineHeight;
    v["fontColorHex"] = f_.fontColorHex;
    v["lined"] = f_.lined;
    return v;
}

namespace EditorStyleDialog {
QCoro::Task<void> show(QQuickItem* context, EditorStyleDialogInputs inputs) {
    auto* dialog = new EditorStyleDialogState(std::move(inputs));
    DialogPresentation how;
    how.barrier = Qt::transparent;
    how.dismissOnOutsideTap = true;
    QFuture<bool> done = dialogResult<bool>(dialog, [] { return true; }, false);
    if (!presentDialog(context, dialog, QStringLiteral("widgets/dialogs/EditorStyleDialog.qml"), how)) {
        delete dialog;
        co_return;
    }
    co_await done;
}
}  // namespace EditorStyleDialog
