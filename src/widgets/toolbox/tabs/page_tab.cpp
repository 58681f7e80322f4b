#include "widgets/toolbox/tabs/page_tab.h"

#include "config/qv_config.h"
#include "core/blocks/note_header_meta.h"
#include "core/page_geometry/page_geometry.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/toolbox/tabs/page_style_options.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>

namespace page_tab {

namespace {

bool textIn(const Json& j, const char* key, QString& out) {
    if (!j.contains(key) || j[key].is_null()) return true;
    if (!j[key].is_string()) return false;
    out = QString::fromStdString(j[key].get<std::string>());
    return true;
}

bool numberIn(const Json& j, const char* key, double& out) {
    if (!j.contains(key) || j[key].is_null()) return true;
    if (!j[key].is_number()) return false;
    out = j[key].get<double>();
    return true;
}

bool boolIn(const Json& j, const char* key, bool& out) {
    if (!j.contains(key) || j[key].is_null()) return true;
    if (!j[key].is_boolean()) return false;
    out = j[key].get<bool>();
    return true;
}

}  // namespace

Json EditorThemePreset::toJson() const {
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["paperStyle"] = paperStyle.toStdString();
    j["paperColorHex"] = paperColorHex.toStdString();
    j["lineColorHex"] = lineColorHex.toStdString();
    j["lineStyle"] = lineStyle.toStdString();
    j["fontColorHex"] = fontColorHex.toStdString();
    j["fontFamily"] = fontFamily ? Json(fontFamily->toStdString()) : Json(nullptr);
    j["fontSize"] = fontSize;
    j["lineHeight"] = lineHeight;
    j["lined"] = lined;
    j["ligature"] = ligature;
    j["headerStyleId"] = headerStyleId.toStdString();
    j["headerDensityId"] = headerDensityId.toStdString();
    j["dropCap"] = dropCap;
    j["textAlign"] = textAlign.toStdString();
    return j;
}

std::optional<EditorThemePreset> EditorThemePreset::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    EditorThemePreset p;
    QString family;
    const bool hasFamily = j.contains("fontFamily") && !j["fontFamily"].is_null();
    const bool ok = textIn(j, "id", p.id) && textIn(j, "name", p.name) && textIn(j, "paperStyle", p.paperStyle) &&
                    textIn(j, "paperColorHex", p.paperColorHex) && textIn(j, "lineColorHex", p.lineColorHex) &&
                    textIn(j, "lineStyle", p.lineStyle) && textIn(j, "fontColorHex", p.fontColorHex) &&
                    textIn(j, "fontFamily", family) && numberIn(j, "fontSize", p.fontSize) &&
                    numberIn(j, "lineHeight", p.lineHeight) && boolIn(j, "lined", p.lined) &&
                    boolIn(j, "ligature", p.ligature) && textIn(j, "headerStyleId", p.headerStyleId) &&
                    textIn(j, "headerDensityId", p.headerDensityId) && boolIn(j, "dropCap", p.dropCap) &&
                    textIn(j, "textAlign", p.textAlign);
    if (!ok) return std::nullopt;
    if (hasFamily) p.fontFamily = family;
    return p;
}

bool EditorThemePreset::matchesAll(const Look& l) const {
    return paperStyle == l.paperStyle && page_style::sameColor(paperColorHex, l.paperColorHex) &&
           page_style::sameColor(lineColorHex, l.lineColorHex) && page_style::sameColor(fontColorHex, l.fontColorHex) &&
           lineStyle == l.lineStyle && fontFamily == l.fontFamily && std::abs(fontSize - l.fontSize) < 0.5 &&
           std::abs(lineHeight - l.lineHeight) < 0.05 && lined == l.lined && ligature == l.ligature &&
           textAlign == l.textAlign;
}

bool EditorThemePreset::matchesPartial(const QString& paperColor, const QString& style) const {
    return paperStyle == style && page_style::sameColor(paperColorHex, paperColor);
}

QList<EditorThemePreset> builtInPresets() {
    struct Row {
        const char* id;
        const char* en;
        const char* zh;
        const char* paperStyle;
        const char* paper;
        const char* line;
        const char* lineStyle;
        const char* font;
        double size;
        double lineHeight;
        bool lined;
        const char* header;
        const char* density;
        bool dropCap;
        const char* family;
        const char* familyZh;
    };
    static const Row rows[] = {
        {"tessik", "Tessik", "苔溪", "blank", "#EFF3E8", "#CDD9B4", "solid", "#2A3420", 16.5, 1.7, false,
         "defaultStyle", "comfortable", false, nullptr, nullptr},
        {"minimal", "Minimal", "纯简", "blank", "#F8F5F1", "#E2DDD8", "solid", "#333333", 16.0, 1.625, false,
         "minimal", "compact", false, nullptr, nullptr},
        {"writing", "Writing", "书写", "line", "#F4EDDF", "#E0D5BE", "solid", "#3D3530", 18.0, 1.75, true, "classic",
         "comfortable", false, "Georgia", "KaiTi"},
        {"structured", "Structured", "理序", "grid", "#F4F7F9", "#C0CADA", "solid", "#2C3E50", 16.0, 1.625, false,
         "defaultStyle", "compact", false, "Segoe UI", nullptr},
        {"editorial", "Editorial", "成章", "blank", "#FAF7F2", "#E0DDD8", "solid", "#2C2C2C", 17.0, 1.765, false,
         "magazine", "expanded", true, "Cambria", nullptr},
        {"dark", "Nocturne", "墨夜", "blank", "#161311", "#26211D", "solid", "#E7DED2", 17.0, 1.765, false, "minimal",
         "compact", false, "Segoe UI", "Microsoft YaHei UI"},
        {"stealth", "Carbon", "碳黑", "blank", "#18181B", "#2C2C2E", "none", "#D1D1D6", 16.0, 1.625, false,
         "magazine", "expanded", false, nullptr, nullptr},
        {"engineer", "Blueprint", "蓝图", "dotgrid", "#1A1A2E", "#2A2A3E", "none", "#A8B4C0", 15.0, 1.667, false,
         "minimal", "compact", false, "Consolas", "Cascadia Code"},
    };
    const bool zh = interfaceIsChinese();
    QList<EditorThemePreset> out;
    for (const Row& r : rows) {
        EditorThemePreset p;
        p.id = QString::fromLatin1(r.id);
        p.name = bilingual(QString::fromUtf8(r.en), QString::fromUtf8(r.zh));
        p.paperStyle = QString::fromLatin1(r.paperStyle);
        p.paperColorHex = QString::fromLatin1(r.paper);
        p.lineColorHex = QString::fromLatin1(r.line);
        p.lineStyle = QString::fromLatin1(r.lineStyle);
        p.fontColorHex = QString::fromLatin1(r.font);
        p.fontSize = r.size;
        p.lineHeight = r.lineHeight;
        p.lined = r.lined;
        p.headerStyleId = QString::fromLatin1(r.header);
        p.headerDensityId = QString::fromLatin1(r.density);
        p.dropCap = r.dropCap;
        const char* family = zh ? r.familyZh : r.family;
        if (family) p.fontFamily = QString::fromLatin1(family);
        p.isBuiltIn = true;
        out << p;
    }
    return out;
}

QString builtInDescription(const QString& id) {
    static const QHash<QString, std::pair<const char*, const char*>> desc = {
        {"tessik", {"Tessik default · Sage background · Deep forest ink", "品牌默认 · 苔绿底色 · 深林墨色"}},
        {"minimal", {"Daily notes · White blank · Compact header", "日常笔记 · 白纸 · 紧凑页眉"}},
        {"writing", {"Long-form · Warm lined · Classic header", "长文写作 · 米黄横线 · 经典页眉"}},
        {"structured", {"Structured notes · Grid · Compact header", "结构记录 · 浅蓝网格 · 规整排版"}},
        {"editorial", {"Articles · Clean white · Magazine header", "文章报告 · 白纸留白 · 杂志页眉"}},
        {"dark",
         {"Night writing · Warm charcoal · Soft ivory · Quiet & refined", "深夜写作 · 暖石墨底 · 米白字 · 沉静高级"}},
        {"stealth", {"Carbon black · Minimal · Born for focus", "碳黑磨砂 · 极简 · 专注而生"}},
        {"engineer", {"Monospace · Dot grid · Built for precision", "等宽字体 · 点阵网格 · 精确制图"}},
    };
    const auto it = desc.constFind(id);
    return it == desc.cend() ? QString() : bilingual(QString::fromUtf8(it->first), QString::fromUtf8(it->second));
}

StoredPresets readStoredPresets(const QString& text) {
    StoredPresets out;
    const std::optional<Json> read = json::parse(text);
    if (!read || !read->is_array()) return out;
    const Json& parsed = *read;
    out.raw = parsed;
    for (const Json& element : parsed) {
        if (std::optional<EditorThemePreset> p = EditorThemePreset::fromJson(element)) out.presets << *p;
    }
    return out;
}

double stepValue(double value, double step, double min, double max, int direction, bool isInt) {
    const double v = std::clamp(value + direction * step, min, max);
    if (isInt) return std::round(v);
    return QString::number(v, 'f', 1).toDouble();
}

std::optional<double> pickerRightInset(double windowWidth) {
    if (windowWidth >= 720) return 392.0;
    return std::nullopt;
}

double groupedPickerListHeight(double windowHeight) { return std::clamp(windowHeight / 2, 200.0, 420.0); }

QString summaryFontText(const QString& family, double size) {
    const QString name = family.size() > 14 ? family.left(12) + QStringLiteral("..") : family;
    return name + QStringLiteral(" · ") + QString::number(std::lround(size));
}

std::optional<int> segmentForShortcut(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, int current) {
    if (autoRepeat || !(modifiers & Qt::ControlModifier) || (modifiers & Qt::KeypadModifier)) return std::nullopt;
    if (key < Qt::Key_1 || key > Qt::Key_5) return std::nullopt;
    const int segment = key - Qt::Key_1;
    if (segment == current) return std::nullopt;
    return segment;
}

}  // namespace page_tab

namespace tessik::detail_page_tab {

std::optional<QString> familyOf(const AppSettings& s) {
    if (!s.editorFontFamily || QVConfig::isDefaultFont(*s.editorFontFamily)) return std::nullopt;
    return s.editorFontFamily;
}

// The settings as a level with every field set, for the cascade and diffs.
NoteStyleOverride settingsLevel(const AppSettings& g) {
    NoteStyleOverride o;
    o.fontFamily = familyOf(g);
    o.fontSize = g.editorFontSize;
    o.lineHeight = g.editorLineHeight;
    o.fontColorHex = g.editorFontColorHex;
    o.paperColorHex = g.editorPaperColorHex;
    o.paperStyle = g.editorPaperStyle;
    o.lined = g.editorLined;
    o.lineColorHex = g.editorLineColorHex;
    o.lineStyle = g.editorLineStyle;
    o.ligature = g.editorLigatures;
    o.textAlign = g.editorTextAlign;
    o.firstLineIndent = g.editorFirstLineIndent;
    o.showDecorations = true;
    o.decorationDensity = QStringLiteral("unlimited");
    o.favoritePackIds = QStringList();
    o.pageSizeMode = g.pageSizeMode;
    o.pagePaperPreset = g.pagePaperPreset;
    o.pageOrientation = g.pageOrientation;
    o.pageMarginTopMm = g.pageMarginTopMm;
    o.pageMarginRightMm = g.pageMarginRightMm;
    o.pageMarginBottomMm = g.pageMarginBottomMm;
    o.pageMarginLeftMm = g.pageMarginLeftMm;
    o.pageWidthMm = g.pageWidthMm;
    o.pageHeightMm = g.pageHeightMm;
    return o;
}

template <typename T>
T firstSet(std::initializer_list<const std::optional<T>*> levels, T fallback) {
    for (const std::optional<T>* l : levels) {
        if (l && l->has_value()) return **l;
    }
    return fallback;
}

// The override field a clear and an indicator name.
using Member = std::variant<std::optional<QString> NoteStyleOverride::*, std::optional<double> NoteStyleOverride::*,
                            std::optional<bool> NoteStyleOverride::*>;
std::optional<Member> memberFor(const QString& key) {
    static const QHash<QString, Member> members = {
        {"fontFamily", &NoteStyleOverride::fontFamily},
        {"fontSize", &NoteStyleOverride::fontSize},
        {"lineHeight", &NoteStyleOverride::lineHeight},
        {"fontColorHex", &NoteStyleOverride::fontColorHex},
        {"paperColorHex", &NoteStyleOverride::paperColorHex},
        {"paperStyle", &NoteStyleOverride::paperStyle},
        {"lined", &NoteStyleOverride::lined},
        {"lineColorHex", &NoteStyleOverride::lineColorHex},
        {"lineStyle", &NoteStyleOverride::lineStyle},
        {"ligature", &NoteStyleOverride::ligature},
        {"textAlign", &NoteStyleOverride::textAlign},
        {"firstLineIndent", &NoteStyleOverride::firstLineIndent},
    };
    const auto it = members.constFind(key);
    if (it == members.cend()) return std::nullopt;
    return *it;
}

bool hasField(const std::optional<NoteStyleOverride>& o, const Member& m) {
    if (!o) return false;
    return std::visit([&](auto member) { return ((*o).*member).has_value(); }, m);
}

void resetField(NoteStyleOverride& o, const Member& m) {
    std::visit([&](auto member) { (o.*member).reset(); }, m);
}

QString scopeName(StyleScope s) {
    switch (s) {
    case StyleScope::global: return QStringLiteral("global");
    case StyleScope::kind: return QStringLiteral("kind");
    case StyleScope::note: return QStringLiteral("note");
    }
    return {};
}

QString pageLayoutKey(const AppSettings& s) {
    return QStringList{s.pageSizeMode,
                       s.pagePaperPreset,
                       s.pageOrientation,
                       QString::number(s.pageMarginTopMm),
                       QString::number(s.pageMarginRightMm),
                       QString::number(s.pageMarginBottomMm),
                       QString::number(s.pageMarginLeftMm),
                       QString::number(s.pageWidthMm),
                       QString::number(s.pageHeightMm),
                       s.headerDensity}
        .join(QLatin1Char('|'));
}

QString canonical(const std::optional<NoteStyleOverride>& o) { return o ? o->toCanonicalString() : NoteStyleOverride().toCanonicalString(); }

QString noDecimals(double v) { return QString::number(v, 'f', 0); }

}  // namespace tessik::detail_page_tab

using namespace tessik::detail_page_tab;
using page_tab::EditorThemePreset;

PageTabState::PageTabState(PageTabInputs inputs, QObject* parent) : QObject(parent), inputs_(std::move(inputs)) {
    start();
}

void PageTabState::start() {
    scope_ = inputs_.onNoteOverrideChanged ? StyleScope::note : StyleScope::global;
    // Each scope starts from the levels it inherits: a tab without a note
    // scope shows the global values it would write.
    initForScope(scope_);
    headerStyle_ = inputs_.headerStyle;
    dropCapEnabled_ = inputs_.dropCapEnabled;
    customPresets_ = page_tab::readStoredPresets(inputs_.settings.editorCustomPresets).presets;
}

void PageTabState::setInputs(PageTabInputs next) {
    if (next.noteId != inputs_.noteId) {
        // Another note: the tab starts as it does when first shown.
        inputs_ = std::move(next);
        start();
        Q_EMIT changed();
        return;
    }
    const bool levelsMoved = pageLayoutKey(next.settings) != pageLayoutKey(inputs_.settings) ||
                             pageLayoutKey(next.globalSettings) != pageLayoutKey(inputs_.globalSettings) ||
                             canonical(next.noteOverride) != canonical(inputs_.noteOverride) ||
                             canonical(next.kindOverride) != canonical(inputs_.kindOverride);
    const bool headerMoved = next.headerStyle != inputs_.headerStyle;
    const bool dropCapMoved = next.dropCapEnabled != inputs_.dropCapEnabled;
    inputs_ = std::move(next);
    if (headerMoved) headerStyle_ = inputs_.headerStyle;
    if (dropCapMoved) dropCapEnabled_ = inputs_.dropCapEnabled;
    if ((scope_ == StyleScope::note && !inputs_.onNoteOverrideChanged) ||
        (scope_ == StyleScope::kind && !inputs_.onKindOverrideChanged)) {
        scope_ = StyleScope::global;
        initForScope(scope_);
    } else if (levelsMoved) {
        // The scope being edited reloads its own levels: the note's page
        // layout must not leak into a kind or global edit.
        initPageLayout(scope_ != StyleScope::note, scope_ == StyleScope::global);
        resetSizeTexts();
    }
    Q_EMIT changed();
}

QList<StyleScope> PageTabState::offeredScopes() const {
    QList<StyleScope> out{StyleScope::global};
    if (inputs_.onKindOverrideChanged) out << StyleScope::kind;
    if (inputs_.onNoteOverrideChanged) out << StyleScope::note;
    return out;
}

bool PageTabState::dark() const { return QVrelativeLuminance(paper()) < 0.5; }
QColor PageTabState::paper() const { return QVcolorFromHex(style_.paperColorHex); }
QColor PageTabState::ink() const { return dark() ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0, 0, 0, 0.87f); }
QColor PageTabState::accent() const { return QVgetHighContrastInkColor(paper()); }

bool PageTabState::isDefaultFont() const { return QVConfig::isDefaultFont(style_.selectedFont); }

QString PageTabState::bilingualText(const QString& en, const QString& zh) const { return bilingual(en, zh); }

// ---- Initialising ----------------------------------------------------------------

void PageTabState::initFromResolvedStyle(bool skipNote, bool skipKind) {
    const std::optional<NoteStyleOverride> none;
    const std::optional<NoteStyleOverride>& n = skipNote ? none : inputs_.noteOverride;
    const std::optional<NoteStyleOverride>& k = skipKind ? none : inputs_.kindOverride;
    const NoteStyleOverride g = settingsLevel(inputs_.globalSettings);
    const NoteStyleOverride empty;
    const NoteStyleOverride& N = n ? *n : empty;
    const NoteStyleOverride& K = k ? *k : empty;
    auto pick = [&](auto member, auto fallback) { return firstSet({&(N.*member), &(K.*member), &(g.*member)}, fallback); };
    style_.selectedFont = pick(&NoteStyleOverride::fontFamily, QVConfig::defaultFont());
    style_.fontSize = std::clamp(pick(&NoteStyleOverride::fontSize, 16.5), 12.0, 80.0);
    style_.lineHeight = pick(&NoteStyleOverride::lineHeight, 1.7);
    style_.ligature = pick(&NoteStyleOverride::ligature, false);
    style_.textAlign = pick(&NoteStyleOverride::textAlign, QStringLiteral("left"));
    style_.firstLineIndent = pick(&NoteStyleOverride::firstLineIndent, false);
    style_.lined = pick(&NoteStyleOverride::lined, false);
    style_.lineColorHex = pick(&NoteStyleOverride::lineColorHex, QString());
    style_.lineStyle = pick(&NoteStyleOverride::lineStyle, QString());
    style_.paperStyle = pick(&NoteStyleOverride::paperStyle, QString());
    style_.paperColorHex = pick(&NoteStyleOverride::paperColorHex, QString());
    style_.fontColorHex = pick(&NoteStyleOverride::fontColorHex, QString());
    style_.showDecorations = firstSet({&N.showDecorations, &K.showDecorations}, true);
    style_.decorationDensity = firstSet({&N.decorationDensity, &K.decorationDensity}, QStringLiteral("unlimited"));
    // Favourites do not cascade: each scope shows its own list.
    if (skipNote && skipKind) {
        style_.favoritePackIds = inputs_.globalSettings.globalFavoritePackIds;
    } else if (skipNote) {
        style_.favoritePackIds = K.favoritePackIds.value_or(QStringList());
    } else {
        style_.favoritePackIds = N.favoritePackIds.value_or(QStringList());
    }
}

void PageTabState::initPageLayout(bool skipNote, bool skipKind) {
    const NoteStyleOverride empty;
    const NoteStyleOverride& N = !skipNote && inputs_.noteOverride ? *inputs_.noteOverride : empty;
    const NoteStyleOverride& K = !skipKind && inputs_.kindOverride ? *inputs_.kindOverride : empty;
    const NoteStyleOverride g = settingsLevel(inputs_.globalSettings);
    auto pick = [&](auto member) {
        using T = typename std::decay_t<decltype(N.*member)>::value_type;
        return firstSet<T>({&(N.*member), &(K.*member), &(g.*member)}, T());
    };
    page_.sizeMode = pick(&NoteStyleOverride::pageSizeMode);
    page_.paperPreset = pick(&NoteStyleOverride::pagePaperPreset);
    page_.orientation = pick(&NoteStyleOverride::pageOrientation);
    page_.marginTopMm = pick(&NoteStyleOverride::pageMarginTopMm);
    page_.marginRightMm = pick(&NoteStyleOverride::pageMarginRightMm);
    page_.marginBottomMm = pick(&NoteStyleOverride::pageMarginBottomMm);
    page_.marginLeftMm = pick(&NoteStyleOverride::pageMarginLeftMm);
    page_.widthMm = pick(&NoteStyleOverride::pageWidthMm);
    page_.heightMm = pick(&NoteStyleOverride::pageHeightMm);
    headerDensity_ = HeaderDensityExtension::fromId(inputs_.globalSettings.headerDensity);
    const auto [lo, hi] = std::minmax({page_.marginTopMm, page_.marginRightMm, page_.marginBottomMm, page_.marginLeftMm});
    marginsLinked_ = hi - lo < 0.05;
}

void PageTabState::resetSizeTexts() {
    widthText_ = noDecimals(page_.widthMm);
    heightText_ = noDecimals(page_.heightMm);
}

void PageTabState::initForScope(StyleScope scope) {
    presetSnapshot_.reset();
    appliedPresetId_.reset();
    const bool skipNote = scope != StyleScope::note;
    const bool skipKind = scope == StyleScope::global;
    initFromResolvedStyle(skipNote, skipKind);
    initPageLayout(skipNote, skipKind);
    resetSizeTexts();
}

// ---- Writing ------------------------------------------------------------------------

NoteStyleOverride PageTabState::controlsAsOverride() const {
    NoteStyleOverride o;
    o.fontFamily = isDefaultFont() ? std::nullopt : std::optional<QString>(style_.selectedFont);
    o.fontSize = style_.fontSize;
    o.lineHeight = style_.lineHeight;
    o.fontColorHex = style_.fontColorHex;
    o.paperColorHex = style_.paperColorHex;
    o.paperStyle = style_.paperStyle;
    o.lined = style_.lined;
    o.lineColorHex = style_.lineColorHex;
    o.lineStyle = style_.lineStyle;
    o.ligature = style_.ligature;
    o.textAlign = style_.textAlign;
    o.firstLineIndent = style_.firstLineIndent;
    o.showDecorations = style_.showDecorations;
    o.decorationDensity = style_.decorationDensity;
    o.favoritePackIds = style_.favoritePackIds;
    o.pageSizeMode = page_.sizeMode;
    o.pagePaperPreset = page_.paperPreset;
    o.pageOrientation = page_.orientation;
    o.pageMarginTopMm = page_.marginTopMm;
    o.pageMarginRightMm = page_.marginRightMm;
    o.pageMarginBottomMm = page_.marginBottomMm;
    o.pageMarginLeftMm = page_.marginLeftMm;
    o.pageWidthMm = page_.widthMm;
    o.pageHeightMm = page_.heightMm;
    return o;
}

NoteStyleOverride PageTabState::buildOverrideFromControls(bool diffAgainstGlobalOnly) const {
    const NoteStyleOverride g = settingsLevel(inputs_.globalSettings);
    NoteStyleOverride base = g;
    if (!diffAgainstGlobalOnly && inputs_.kindOverride) {
        const NoteStyleOverride& k = *inputs_.kindOverride;
        NoteStyleOverride merged = k;
        // Every field the kind leaves open falls back to the settings.
        auto fill = [&](auto member) {
            if (!(merged.*member)) merged.*member = g.*member;
        };
        fill(&NoteStyleOverride::fontFamily);
        fill(&NoteStyleOverride::fontSize);
        fill(&NoteStyleOverride::lineHeight);
        fill(&NoteStyleOverride::fontColorHex);
        fill(&NoteStyleOverride::paperColorHex);
        fill(&NoteStyleOverride::paperStyle);
        fill(&NoteStyleOverride::lined);
        fill(&NoteStyleOverride::lineColorHex);
        fill(&NoteStyleOverride::lineStyle);
        fill(&NoteStyleOverride::ligature);
        fill(&NoteStyleOverride::textAlign);
        fill(&NoteStyleOverride::firstLineIndent);
        fill(&NoteStyleOverride::showDecorations);
        fill(&NoteStyleOverride::decorationDensity);
        fill(&NoteStyleOverride::favoritePackIds);
        fill(&NoteStyleOverride::pageSizeMode);
        fill(&NoteStyleOverride::pagePaperPreset);
        fill(&NoteStyleOverride::pageOrientation);
        fill(&NoteStyleOverride::pageMarginTopMm);
        fill(&NoteStyleOverride::pageMarginRightMm);
        fill(&NoteStyleOverride::pageMarginBottomMm);
        fill(&NoteStyleOverride::pageMarginLeftMm);
        fill(&NoteStyleOverride::pageWidthMm);
        fill(&NoteStyleOverride::pageHeightMm);
        // A kind theme without a family leaves the settings' family.
        if (!k.fontFamily) merged.fontFamily = g.fontFamily;
        base = merged;
    }
    return NoteStyleOverride::diff(controlsAsOverride(), base).value_or(NoteStyleOverride());
}

AppSettings PageTabState::globalSettingsFromControls() const {
    AppSettings next = inputs_.globalSettings;
    next.editorFontFamily = isDefaultFont() ? std::nullopt : std::optional<QString>(style_.selectedFont);
    next.editorFontSize = style_.fontSize;
    next.editorLineHeight = style_.lineHeight;
    next.editorLigatures = style_.ligature;
    next.editorTextAlign = style_.textAlign;
    next.editorFirstLineIndent = style_.firstLineIndent;
    next.editorFontColorHex = style_.fontColorHex;
    next.editorLined = style_.lined;
    next.editorLineColorHex = style_.lineColorHex;
    next.editorLineStyle = style_.lineStyle;
    next.editorPaperStyle = style_.paperStyle;
    next.editorPaperColorHex = style_.paperColorHex;
    next.globalFavoritePackIds = style_.favoritePackIds;
    return next;
}

void PageTabState::applyToGlobal() {
    const AppSettings next = globalSettingsFromControls();
    // Later edits build on this write even before the pane hands it back.
    inputs_.globalSettings = next;
    if (auto tell = inputs_.onSettingsChanged) tell(next);
}

PageLayoutUpdate PageTabState::pageLayoutUpdate() const {
    PageLayoutUpdate u;
    u.sizeMode = page_.sizeMode;
    u.paperPreset = page_.paperPreset;
    u.orientation = page_.orientation;
    u.marginMm = (page_.marginTopMm + page_.marginRightMm + page_.marginBottomMm + page_.marginLeftMm) / 4;
    u.marginTopMm = page_.marginTopMm;
    u.marginRightMm = page_.marginRightMm;
    u.marginBottomMm = page_.marginBottomMm;
    u.marginLeftMm = page_.marginLeftMm;
    u.widthMm = page_.widthMm;
    u.heightMm = page_.heightMm;
    return u;
}

void PageLayoutUpdate::applyTo(AppSettings& g) const {
    g.pageSizeMode = sizeMode;
    g.pagePaperPreset = paperPreset;
    g.pageOrientation = orientation;
    g.pageMarginMm = marginMm;
    g.pageMarginTopMm = marginTopMm;
    g.pageMarginRightMm = marginRightMm;
    g.pageMarginBottomMm = marginBottomMm;
    g.pageMarginLeftMm = marginLeftMm;
    g.pageWidthMm = widthMm;
    g.pageHeightMm = heightMm;
}

void PageTabState::applyPageLayoutToGlobal() {
    const PageLayoutUpdate u = pageLayoutUpdate();
    u.applyTo(inputs_.globalSettings);
    if (auto tell = inputs_.onPageLayoutChanged) tell(u);
}

void PageTabState::releaseNoteFields(const NoteStyleOverride& before) {
    if (!inputs_.onNoteOverrideChanged || !inputs_.noteOverride) return;
    const NoteStyleOverride next = inputs_.noteOverride->withoutFieldsChangedBetween(before, controlsAsOverride());
    if (next == *inputs_.noteOverride) return;
    inputs_.noteOverride = next.isEmpty() ? std::nullopt : std::optional<NoteStyleOverride>(next);
    auto tell = inputs_.onNoteOverrideChanged;
    tell(next);
}

void PageTabState::writeScope(const NoteStyleOverride& before, bool pageOnly) {
    switch (scope_) {
    case StyleScope::note:
        if (auto tell = inputs_.onNoteOverrideChanged) {
            const NoteStyleOverride o = buildOverrideFromControls();
            inputs_.noteOverride = o.isEmpty() ? std::nullopt : std::optional<NoteStyleOverride>(o);
            tell(o);
        } else if (pageOnly) {
            applyPageLayoutToGlobal();
        } else {
            applyToGlobal();
        }
        return;
    case StyleScope::kind:
        if (auto tell = inputs_.onKindOverrideChanged) {
            const NoteStyleOverride o = buildOverrideFromControls(true);
            inputs_.kindOverride = o.isEmpty() ? std::nullopt : std::optional<NoteStyleOverride>(o);
            tell(o);
        }
        releaseNoteFields(before);
        return;
    case StyleScope::global:
        if (pageOnly) {
            applyPageLayoutToGlobal();
        } else {
            applyToGlobal();
        }
        releaseNoteFields(before);
        return;
    }
}

void PageTabState::editStyle(const std::function<void()>& change) {
    const NoteStyleOverride before = controlsAsOverride();
    change();
    Q_EMIT changed();
    writeScope(before, false);
}

void PageTabState::editPage(const std::function<void()>& change) {
    const NoteStyleOverride before = controlsAsOverride();
    change();
    Q_EMIT changed();
    writeScope(before, true);
}

// ---- Indicators, clearing, scope and segments ----------------------------------------

QString PageTabState::indicatorFor(const QString& fieldKey) const {
    const std::optional<Member> m = memberFor(fieldKey);
    if (!m) return {};
    if (scope_ == StyleScope::kind && hasField(inputs_.kindOverride, *m)) return QStringLiteral("kind");
    if (scope_ == StyleScope::note && hasField(inputs_.noteOverride, *m)) return QStringLiteral("note");
    return {};
}

void PageTabState::clearField(const QString& fieldKey) {
    const std::optional<Member> m = memberFor(fieldKey);
    if (!m || scope_ == StyleScope::global) return;
    if (scope_ == StyleScope::note) {
        NoteStyleOverride next = inputs_.noteOverride.value_or(NoteStyleOverride());
        resetField(next, *m);
        inputs_.noteOverride = next.isEmpty() ? std::nullopt : std::optional<NoteStyleOverride>(next);
        if (auto tell = inputs_.onNoteOverrideChanged) tell(next);
    } else {
        NoteStyleOverride next = inputs_.kindOverride.value_or(NoteStyleOverride());
        resetField(next, *m);
        inputs_.kindOverride = next.isEmpty() ? std::nullopt : std::optional<NoteStyleOverride>(next);
        if (auto tell = inputs_.onKindOverrideChanged) tell(inputs_.kindOverride);
    }
    initForScope(scope_);
    Q_EMIT changed();
}

void PageTabState::selectScope(const QString& name) {
    for (StyleScope s : offeredScopes()) {
        if (scopeName(s) != name || s == scope_) continue;
        scope_ = s;
        initForScope(s);
        Q_EMIT changed();
        return;
    }
}

void PageTabState::selectSegment(int segment) {
    if (segment < 0 || segment > 4 || segment == segment_) return;
    segment_ = segment;
    Q_EMIT changed();
}

bool PageTabState::handleShortcut(int key, int modifiers, bool autoRepeat) {
    const std::optional<int> s =
        page_tab::segmentForShortcut(key, Qt::KeyboardModifiers(modifiers), autoRepeat, segment_);
    if (!s) return false;
    selectSegment(*s);
    return true;
}

EditorThemePreset::Look PageTabState::currentLook() const {
    EditorThemePreset::Look look;
    look.fontColorHex = style_.fontColorHex;
    look.fontFamily = isDefaultFont() ? std::nullopt : std::optional<QString>(style_.selectedFont);
    look.ligature = style_.ligature;
    look.lineColorHex = style_.lineColorHex;
    look.lineStyle = style_.lineStyle;
    look.fontSize = style_.fontSize;
    look.lineHeight = style_.lineHeight;
    look.lined = style_.lined;
    look.paperColorHex = style_.paperColorHex;
    look.paperStyle = style_.paperStyle;
    look.textAlign = style_.textAlign;
    return look;
}

std::optional<QString> PageTabState::activePresetName() const {
    const EditorThemePreset::Look look = currentLook();
    for (const EditorThemePreset& p : themePresets()) {
        if (p.matchesAll(look)) return p.name;
    }
    return std::nullopt;
}

QStringList PageTabState::summary() const {
    return {activePresetName().value_or(QStringLiteral("—")), HeaderPresetRegistry::displayName(headerStyle_),
            page_style::paperStyleLabel(style_.paperStyle) + QStringLiteral(" · ") +
                page_style::findColorName(style_.paperColorHex),
            page_tab::summaryFontText(style_.selectedFont, style_.fontSize)};
}

// ---- Text ------------------------------------------------------------------------------

void PageTabState::chooseFont(const QString& family) {
    editStyle([&] {
        style_.selectedFont = family;
        fontPickerOpen_ = false;
        fontSearchQuery_.clear();
    });
}

void PageTabState::setFontPickerOpen(bool open) {
    fontPickerOpen_ = open;
    if (!open) fontSearchQuery_.clear();
    Q_EMIT changed();
}

void PageTabState::setFontSearch(const QString& query) {
    if (query == fontSearchQuery_) return;
    fontSearchQuery_ = query;
    Q_EMIT changed();
}

QVariantList PageTabState::fontRows() const {
    const QString q = fontSearchQuery_.toLower();
    auto matches = [&](const QString& name) { return q.isEmpty() || name.toLower().contains(q); };
    QVariantList rows;
    const QString label = QVConfig::defaultFont();
    if (matches(label)) {
        rows << QVariantMap{{"kind", "default"}, {"label", label}, {"family", label}, {"selected", style_.selectedFont == label}};
        rows << QVariantMap{{"kind", "divider"}};
    }
    const QStringList& families = page_style::editorFontFamilies();
    for (const page_style::FontGroup& g : page_style::fontGroups()) {
        QVariantList group;
        for (int i = g.first; i <= std::min(g.last, int(families.size()) - 1); ++i) {
            if (!matches(families[i])) continue;
            group << QVariantMap{{"kind", "font"}, {"label", families[i]}, {"family", families[i]},
                                 {"selected", families[i] == style_.selectedFont}};
        }
        if (group.isEmpty()) continue;
        rows << QVariantMap{{"kind", "heading"}, {"label", page_style::fontGroupLabel(g.key)}};
        rows += group;
    }
    return rows;
}

void PageTabState::setFontSize(double size) {
    editStyle([&] { style_.fontSize = size; });
}

void PageTabState::stepFontSize(int direction) {
    if ((direction < 0 && style_.fontSize <= 10) || (direction > 0 && style_.fontSize >= 48)) return;
    setFontSize(page_tab::stepValue(style_.fontSize, 1, 10, 48, direction, true));
}

void PageTabState::setLineHeight(double value) {
    editStyle([&] { style_.lineHeight = value; });
}

void PageTabState::stepLineHeight(int direction) {
    if ((direction < 0 && style_.lineHeight <= 0.8) || (direction > 0 && style_.lineHeight >= 4.0)) return;
    setLineHeight(page_tab::stepValue(style_.lineHeight, 0.1, 0.8, 4.0, direction, false));
}

void PageTabState::setTextAlign(const QString& align) {
    editStyle([&] { style_.textAlign = align; });
}

void PageTabState::setFirstLineIndent(bool on) {
    editStyle([&] { style_.firstLineIndent = on; });
}

void PageTabState::setFontColor(const QString& hex) {
    editStyle([&] { style_.fontColorHex = hex; });
}

void PageTabState::setLigature(bool on) {
    editStyle([&] { style_.ligature = on; });
}

// ---- Paper -----------------------------------------------------------------------------

void PageTabState::choosePaperStyle(const QString& key) {
    editStyle([&] {
        style_.paperStyle = key;
        if (key == QLatin1String("line")) {
            style_.lined = true;
            style_.lineStyle = QStringLiteral("solid");
        } else if (key == QLatin1String("blank") || key == QLatin1String("grid") || key == QLatin1String("dotgrid")) {
            style_.lined = false;
        }
    });
}

void PageTabState::setPaperColor(const QString& hex) {
    editStyle([&] { style_.paperColorHex = hex; });
}

void PageTabState::setLined(bool on) {
    // Blank paper has nothing to rule: the switch takes no input there.
    if (style_.paperStyle == QLatin1String("blank")) return;
    editStyle([&] { style_.lined = on; });
}

void PageTabState::setLineStyle(const QString& key) {
    editStyle([&] { style_.lineStyle = key; });
}

void PageTabState::setLineColor(const QString& hex) {
    editStyle([&] { style_.lineColorHex = hex; });
}

// ---- Page layout -------------------------------------------------------------------------

void PageTabState::setPageSizeMode(const QString& mode) {
    editPage([&] { page_.sizeMode = mode; });
}

void PageTabState::choosePaperPreset(const QString& id) {
    editPage([&] {
        page_.paperPreset = id;
        const std::optional<page_geometry::PaperPreset> preset = page_geometry::PaperPreset::byId(id);
        if (preset && id != QLatin1String("Custom")) {
            page_.widthMm = preset->widthMm;
            page_.heightMm = preset->heightMm;
        }
        resetSizeTexts();
    });
}

void PageTabState::setOrientation(const QString& orientation) {
    editPage([&] { page_.orientation = orientation; });
}

namespace tessik::detail_page_tab {
std::optional<double> typedSize(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
    // What a stored size may be; the reader clamps the same way.
    return std::clamp(v, 10.0, 2000.0);
}
}  // namespace tessik::detail_page_tab

void PageTabState::submitWidth(const QString& text) {
    const std::optional<double> v = typedSize(text);
    if (!v) return;
    editPage([&] {
        page_.widthMm = *v;
        widthText_ = QString::number(*v);
    });
}

void PageTabState::submitHeight(const QString& text) {
    const std::optional<double> v = typedSize(text);
    if (!v) return;
    editPage([&] {
        page_.heightMm = *v;
        heightText_ = QString::number(*v);
    });
}

void PageTabState::setMargins(double top, double right, double bottom, double left) {
    editPage([&] {
        page_.marginTopMm = top;
        page_.marginRightMm = right;
        page_.marginBottomMm = bottom;
        page_.marginLeftMm = left;
    });
}

void PageTabState::setMarginsLinked(bool linked) {
    if (marginsLinked_ == linked) return;
    marginsLinked_ = linked;
    Q_EMIT changed();
}

// ---- Decoration ----------------------------------------------------------------------------

void PageTabState::setShowDecorations(bool on) {
    editStyle([&] { style_.showDecorations = on; });
}

void PageTabState::setDecorationDensity(const QString& density) {
    if (density == style_.decorationDensity) return;
    editStyle([&] { style_.decorationDensity = density; });
}

void PageTabState::togglePack(const QString& packId) {
    editStyle([&] {
        QStringList next = style_.favoritePackIds;
        if (next.contains(packId)) {
            next.removeAll(packId);
        } else {
            next << packId;
        }
        style_.favoritePackIds = next;
    });
}

// ---- Header ------------------------------------------------------------------------------------

void PageTabState::chooseHeaderStyle(const QString& id) {
    headerStyle_ = HeaderStyleExtension::fromId(id).value_or(HeaderStyle::defaultStyle);
    Q_EMIT changed();
    if (auto tell = inputs_.onHeaderStyleChanged) tell(headerStyle_);
}

void PageTabState::chooseHeaderDensity(const QString& id) {
    headerDensity_ = HeaderDensityExtension::fromId(id);
    inputs_.globalSettings.headerDensity = HeaderDensityExtension::id(headerDensity_);
    Q_EMIT changed();
    if (auto tell = inputs_.onSettingsChanged) tell(inputs_.globalSettings);
}

void PageTabState::setDropCap(bool on) {
    dropCapEnabled_ = on;
    Q_EMIT changed();
    if (auto tell = inputs_.onDropCapChanged) tell(on);
}

// ---- Presets -------------------------------------------------------------------------------------

QList<EditorThemePreset> PageTabState::themePresets() const { return page_tab::builtInPresets() + customPresets_; }

EditorThemePreset PageTabState::currentAsPreset(const QString& name) const {
    EditorThemePreset p;
    p.id = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    p.name = name;
    p.paperStyle = style_.paperStyle;
    p.paperColorHex = style_.paperColorHex;
    p.lineColorHex = style_.lineColorHex;
    p.lineStyle = style_.lineStyle;
    p.fontColorHex = style_.fontColorHex;
    p.fontSize = style_.fontSize;
    p.lineHeight = style_.lineHeight;
    p.lined = style_.lined;
    p.ligature = style_.ligature;
    p.textAlign = style_.textAlign;
    p.fontFamily = isDefaultFont() ? std::nullopt : std::optional<QString>(style_.selectedFont);
    p.headerStyleId = HeaderStyleExtension::id(headerStyle_);
    p.headerDensityId = HeaderDensityExtension::id(headerDensity_);
    p.dropCap = dropCapEnabled_;
    return p;
}

void PageTabState::takePreset(const EditorThemePreset& p) {
    style_.paperStyle = p.paperStyle;
    style_.paperColorHex = p.paperColorHex;
    style_.lineColorHex = p.lineColorHex;
    style_.lineStyle = p.lineStyle;
    style_.fontColorHex = p.fontColorHex;
    style_.fontSize = p.fontSize;
    style_.lineHeight = p.lineHeight;
    style_.lined = p.lined;
    style_.ligature = p.ligature;
    style_.textAlign = p.textAlign;
    style_.selectedFont = p.fontFamily.value_or(QVConfig::defaultFont());
    headerStyle_ = HeaderStyleExtension::fromId(p.headerStyleId).value_or(HeaderStyle::defaultStyle);
    headerDensity_ = HeaderDensityExtension::fromId(p.headerDensityId);
    dropCapEnabled_ = p.dropCap;
}

void PageTabState::applyPreset(const QString& id) {
    std::optional<EditorThemePreset> preset;
    for (const EditorThemePreset& p : themePresets()) {
        if (p.id == id) {
            preset = p;
            break;
        }
    }
    if (!preset) return;
    const bool active = preset->matchesAll(currentLook());
    std::optional<EditorThemePreset> target;
    if (active && appliedPresetId_ == preset->id && presetSnapshot_) {
        target = *presetSnapshot_;
        editStyle([&] {
            takePreset(*target);
            presetSnapshot_.reset();
            appliedPresetId_.reset();
        });
    } else {
        if (!presetSnapshot_) presetSnapshot_ = currentAsPreset(QStringLiteral("_snapshot"));
        appliedPresetId_ = preset->id;
        target = *preset;
        editStyle([&] {
            takePreset(*target);
            segment_ = 0;
        });
    }
    const HeaderStyle header = headerStyle_;
    const bool dropCap = target->dropCap;
    if (auto tell = inputs_.onHeaderStyleChanged) tell(header);
    if (auto tell = inputs_.onDropCapChanged) tell(dropCap);
}

void PageTabState::persistCustomPresets(const std::function<void(page_tab::StoredPresets&)>& change) {
    // The list stored now, not the one read when the tab opened: another
    // pane may have saved since, and unreadable entries are kept as they are.
    page_tab::StoredPresets stored = page_tab::readStoredPresets(inputs_.globalSettings.editorCustomPresets);
    change(stored);
    stored.presets.clear();
    for (const Json& e : stored.raw) {
        if (std::optional<EditorThemePreset> p = EditorThemePreset::fromJson(e)) stored.presets << *p;
    }
    customPresets_ = stored.presets;
    inputs_.globalSettings.editorCustomPresets = json::dumpString(stored.raw);
    Q_EMIT changed();
    if (auto tell = inputs_.onSettingsChanged) tell(inputs_.globalSettings);
}

bool PageTabState::saveCustomPreset(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return false;
    const EditorThemePreset preset = currentAsPreset(trimmed);
    persistCustomPresets([&](page_tab::StoredPresets& s) { s.raw.push_back(preset.toJson()); });
    return true;
}

void PageTabState::deleteCustomPreset(const QString& id) {
    persistCustomPresets([&](page_tab::StoredPresets& s) {
        Json kept = Json::array();
        for (const Json& e : s.raw) {
            const bool match = e.is_object() && e.contains("id") && e["id"].is_string() &&
                               QString::fromStdString(e["id"].get<std::string>()) == id;
            if (!match) kept.push_back(e);
        }
        s.raw = kept;
    });
}

// ---- View ------------------------------------------------------------------------------------------

QVariantMap PageTabState::view() const {
    QVariantMap v;
    QVariantList scopes;
    for (StyleScope s : offeredScopes()) {
        QVariantMap row{{"id", scopeName(s)}, {"selected", s == scope_}};
        switch (s) {
        case StyleScope::global:
            row["label"] = bilingual(QStringLiteral("Global"), QStringLiteral("全局"));
            row["tooltip"] = bilingual(QStringLiteral("Applies to all notes"), QStringLiteral("对所有笔记生效"));
            break;
        case StyleScope::kind:
            row["label"] = bilingual(QStringLiteral("Kind"), QStringLiteral("类型"));
            row["tooltip"] = bilingual(QStringLiteral("Applies to all notes of this type"),
                                       QStringLiteral("仅影响此类型的所有笔记")) +
                             QStringLiteral("（") + note_header_meta::kindDisplayName(inputs_.noteKind) + QStringLiteral("）");
            break;
        case StyleScope::note:
            row["label"] = bilingual(QStringLiteral("This Note"), QStringLiteral("本篇"));
            row["tooltip"] = bilingual(QStringLiteral("This note only, overrides defaults"),
                                       QStringLiteral("仅本篇，覆盖全局和类型默认值"));
            break;
        }
        scopes << row;
    }
    v["scopes"] = scopes;
    v["scope"] = scopeName(scope_);
    v["segment"] = segment_;
    v["summary"] = summary();
    v["modernLayout"] = inputs_.settings.editorLayoutMode == QLatin1String("modern");
    QVariantMap indicators;
    for (const char* key : {"fontFamily", "fontSize", "lineHeight", "fontColorHex", "paperColorHex", "paperStyle",
                            "lined", "ligature", "textAlign", "firstLineIndent"}) {
        indicators[QString::fromLatin1(key)] = indicatorFor(QString::fromLatin1(key));
    }
    v["indicators"] = indicators;
    // Text
    v["selectedFont"] = style_.selectedFont;
    v["fontIsDefault"] = isDefaultFont();
    v["fontSize"] = style_.fontSize;
    v["lineHeight"] = style_.lineHeight;
    v["ligature"] = style_.ligature;
    v["textAlign"] = style_.textAlign;
    v["firstLineIndent"] = style_.firstLineIndent;
    v["fontColorHex"] = style_.fontColorHex;
    v["fontPickerOpen"] = fontPickerOpen_;
    v["fontSearch"] = fontSearchQuery_;
    v["previewCaption"] = (isDefaultFont() ? QStringLiteral("System Default") : style_.selectedFont) +
                          QStringLiteral(" · ") + QString::number(style_.fontSize, 'f', 1) + QStringLiteral("pt · ") +
                          QString::number(style_.lineHeight, 'f', 1) + QStringLiteral("×");
    // Paper
    v["paperStyle"] = style_.paperStyle;
    v["paperColorHex"] = style_.paperColorHex;
    v["lined"] = style_.lined;
    v["lineStyle"] = page_style::lineStyleKeys().contains(style_.lineStyle) ? style_.lineStyle : QStringLiteral("solid");
    v["lineColorHex"] = style_.lineColorHex;
    // Decoration
    v["showDecorations"] = style_.showDecorations;
    v["decorationDensity"] = style_.decorationDensity;
    v["favoritePackIds"] = style_.favoritePackIds;
    // Header
    v["headerStyle"] = HeaderStyleExtension::id(headerStyle_);
    v["headerDensity"] = HeaderDensityExtension::id(headerDensity_);
    v["dropCap"] = dropCapEnabled_;
    // Page layout
    v["pageSizeMode"] = page_.sizeMode;
    v["pagePaperPreset"] = page_.paperPreset;
    v["pageOrientation"] = page_.orientation;
    v["margins"] = QVariantList{page_.marginTopMm, page_.marginRightMm, page_.marginBottomMm, page_.marginLeftMm};
    v["marginsLinked"] = marginsLinked_;
    v["pageLayoutExpanded"] = pageLayoutExpanded_;
    v["widthText"] = widthText_;
    v["heightText"] = heightText_;
    // Presets
    QVariantList presets;
    const EditorThemePreset::Look look = currentLook();
    for (const EditorThemePreset& p : themePresets()) {
        const bool isActive = p.matchesAll(look);
        presets << QVariantMap{
            {"id", p.id},
            {"name", p.name},
            {"description", p.isBuiltIn ? page_tab::builtInDescription(p.id)
                                        : bilingual(QStringLiteral("Custom"), QStringLiteral("自定义"))},
            {"builtIn", p.isBuiltIn},
            {"active", isActive},
            {"modified", !isActive && p.matchesPartial(style_.paperColorHex, style_.paperStyle)},
            {"revertHint", presetSnapshot_ && appliedPresetId_ == p.id},
            {"paperStyle", p.paperStyle},
            {"paperColorHex", p.paperColorHex},
            {"lineColorHex", p.lineColorHex},
            {"fontColorHex", p.fontColorHex},
            {"lined", p.lined},
        };
    }
    v["presets"] = presets;
    return v;
}
