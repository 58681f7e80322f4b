#pragma once
// The toolbox's Style tab: one state that every segment (presets, header,
// paper with the page layout, text, decoration) edits, written after each
// edit to the scope being edited: the note's own override, its kind's theme
// or the application settings. The QML segments only draw this state.
#include "core/app_settings/app_settings.h"
#include "core/blocks/header_style.h"
#include "models/note_kind.h"
#include "models/note_style_override.h"
#include "utils/json.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The page layout handed to the pane in the global scope.
struct PageLayoutUpdate {
    QString sizeMode;
    QString paperPreset;
    QString orientation;
    double marginMm = 25.4;  // the mean of the four sides
    double marginTopMm = 25.4;
    double marginRightMm = 25.4;
    double marginBottomMm = 25.4;
    double marginLeftMm = 25.4;
    double widthMm = 210;
    double heightMm = 297;
    // The settings' "pageLayout" values taken from this update.
    void applyTo(AppSettings& settings) const;
    bool operator==(const PageLayoutUpdate&) const = default;
};

struct PageTabInputs {
    QString noteId;              // another note starts the tab afresh
    AppSettings settings;        // the note's effective settings
    AppSettings globalSettings;  // base of every cascade and global write
    QString paperColorHex;       // the note's effective paper
    HeaderStyle headerStyle = HeaderStyle::defaultStyle;
    bool dropCapEnabled = false;
    NoteKind noteKind = NoteKind::note;
    std::optional<NoteStyleOverride> noteOverride;
    std::optional<NoteStyleOverride> kindOverride;
    std::function<void(HeaderStyle style)> onHeaderStyleChanged;
    std::function<void(bool enabled)> onDropCapChanged;
    std::function<void(const PageLayoutUpdate& update)> onPageLayoutChanged;
    std::function<void(const AppSettings& settings)> onSettingsChanged;
    // Absent: the note scope is not offered (an editor window).
    std::function<void(const NoteStyleOverride& override)> onNoteOverrideChanged;
    // Absent: the kind scope is not offered. None removes the theme.
    std::function<void(const std::optional<NoteStyleOverride>& theme)> onKindOverrideChanged;
};

namespace page_tab {

// A complete page look of the Presets segment.
struct EditorThemePreset {
    QString id;
    QString name;
    QString paperStyle = QStringLiteral("blank");
    QString paperColorHex = QStringLiteral("#FFFFFF");
    QString lineColorHex = QStringLiteral("#CCCCCC");
    QString lineStyle = QStringLiteral("solid");
    QString fontColorHex = QStringLiteral("#000000");
    std::optional<QString> fontFamily;
    double fontSize = 16;
    double lineHeight = 1.5;
    bool lined = false;
    bool ligature = false;
    bool isBuiltIn = false;
    QString headerStyleId = QStringLiteral("defaultStyle");
    QString headerDensityId = QStringLiteral("comfortable");
    bool dropCap = false;
    QString textAlign = QStringLiteral("left");

    // Sixteen keys, "id" first and "textAlign" last; no built-in flag.
    Json toJson() const;
    // None when a key holds a value of another type.
    static std::optional<EditorThemePreset> fromJson(const Json& value);

    struct Look {
        QString fontColorHex;
        std::optional<QString> fontFamily;
        bool ligature = false;
        QString lineColorHex;
        QString lineStyle;
        double fontSize = 16;
        double lineHeight = 1.5;
        bool lined = false;
        QString paperColorHex;
        QString paperStyle;
        QString textAlign;
    };
    bool matchesAll(const Look& look) const;
    bool matchesPartial(const QString& paperColorHex, const QString& paperStyle) const;
};

// The eight built-in presets for the interface language.
QList<EditorThemePreset> builtInPresets();

// The stored list read element by element: readable presets, and the raw
// elements in their order so unreadable ones survive the next write.
struct StoredPresets {
    QList<EditorThemePreset> presets;
    Json raw = Json::array();
};
StoredPresets readStoredPresets(const QString& text);

// One tap of a stepper: clamped, then rounded to a whole number or one decimal.
double stepValue(double value, double step, double min, double max, int direction, bool isInt);

// The small pickers stand beside the drawer on a wide window: the space
// kept free at the right, or none to centre them.
std::optional<double> pickerRightInset(double windowWidth);
// The grouped paper picker's list height for a window height.
double groupedPickerListHeight(double windowHeight);

// The summary's font: long names cut to twelve characters and "..".
QString summaryFontText(const QString& family, double size);

// Which segment a key press selects, or none when it passes on.
std::optional<int> segmentForShortcut(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, int current);

}  // namespace page_tab

class PageTabState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the editor pane")
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(int segment READ segment NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor paper READ paper NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)

public:
    explicit PageTabState(PageTabInputs inputs, QObject* parent = nullptr);

    // New inputs from the pane: reloads the page layout when a level moved,
    // follows the header style and drop cap, falls back to global when the
    // scope is no longer offered.
    void setInputs(PageTabInputs inputs);
    const PageTabInputs& inputs() const { return inputs_; }

    // ---- State, as the segments edit it ----
    struct Style {
        QString selectedFont;
        double fontSize = 16.5;
        double lineHeight = 1.7;
        bool ligature = false;
        QString textAlign;
        bool firstLineIndent = false;
        bool lined = false;
        QString lineColorHex;
        QString lineStyle;
        QString paperStyle;
        QString paperColorHex;
        QString fontColorHex;
        bool showDecorations = true;
        QString decorationDensity;
        QStringList favoritePackIds;
    };
    struct PageLayout {
        QString sizeMode;
        QString paperPreset;
        QString orientation;
        double marginTopMm = 25.4;
        double marginRightMm = 25.4;
        double marginBottomMm = 25.4;
        double marginLeftMm = 25.4;
        double widthMm = 210;
        double heightMm = 297;
    };
    const Style& style() const { return style_; }
    const PageLayout& pageLayout() const { return page_; }
    StyleScope scope() const { return scope_; }
    int segment() const { return segment_; }
    HeaderStyle headerStyle() const { return headerStyle_; }
    HeaderDensity headerDensity() const { return headerDensity_; }
    bool dropCapEnabled() const { return dropCapEnabled_; }
    bool marginsLinked() const { return marginsLinked_; }
    const QList<page_tab::EditorThemePreset>& customPresets() const { return customPresets_; }
    const std::optional<page_tab::EditorThemePreset>& presetSnapshot() const { return presetSnapshot_; }
    const std::optional<QString>& appliedPresetId() const { return appliedPresetId_; }
    QString widthText() const { return widthText_; }
    QString heightText() const { return heightText_; }

    QList<StyleScope> offeredScopes() const;
    QColor ink() const;
    QColor accent() const;
    QColor paper() const;
    bool dark() const;
    QVariantMap view() const;

    // ---- Frame ----
    void initForScope(StyleScope scope);
    NoteStyleOverride buildOverrideFromControls(bool diffAgainstGlobalOnly = false) const;
    // The settings a global write hands on.
    AppSettings globalSettingsFromControls() const;
    // Where a field's indicator shows: "note", "kind" or "" (none).
    QString indicatorFor(const QString& fieldKey) const;
    Q_INVOKABLE void clearField(const QString& fieldKey);
    Q_INVOKABLE void selectScope(const QString& scope);
    Q_INVOKABLE void selectSegment(int segment);
    // True when the key press was taken (Control+1..5 to another segment).
    Q_INVOKABLE bool handleShortcut(int key, int modifiers, bool autoRepeat);
    // Four texts: preset, header, paper, font.
    QStringList summary() const;
    std::optional<QString> activePresetName() const;

    // ---- Text ----
    Q_INVOKABLE void chooseFont(const QString& family);
    Q_INVOKABLE void setFontPickerOpen(bool open);
    Q_INVOKABLE void setFontSearch(const QString& query);
    // Rows: {kind: "default"|"divider"|"heading"|"font", label, family, selected}.
    Q_INVOKABLE QVariantList fontRows() const;
    Q_INVOKABLE void setFontSize(double size);
    Q_INVOKABLE void stepFontSize(int direction);
    Q_INVOKABLE void setLineHeight(double value);
    Q_INVOKABLE void stepLineHeight(int direction);
    Q_INVOKABLE void setTextAlign(const QString& align);
    Q_INVOKABLE void setFirstLineIndent(bool on);
    Q_INVOKABLE void setFontColor(const QString& hex);
    Q_INVOKABLE void setLigature(bool on);

    // ---- Paper ----
    Q_INVOKABLE void choosePaperStyle(const QString& key);
    Q_INVOKABLE void setPaperColor(const QString& hex);
    Q_INVOKABLE void setLined(bool on);
    Q_INVOKABLE void setLineStyle(const QString& key);
    Q_INVOKABLE void setLineColor(const QString& hex);

    // ---- Page layout ----
    Q_INVOKABLE void setPageSizeMode(const QString& mode);
    Q_INVOKABLE void choosePaperPreset(const QString& id);
    Q_INVOKABLE void setOrientation(const QString& orientation);
    // Enter in a size field: a finite number above 0, kept within 10..2000 mm.
    Q_INVOKABLE void submitWidth(const QString& text);
    Q_INVOKABLE void submitHeight(const QString& text);
    Q_INVOKABLE void setMargins(double top, double right, double bottom, double left);
    Q_INVOKABLE void setMarginsLinked(bool linked);
    Q_INVOKABLE void setPageLayoutExpanded(bool expanded) { pageLayoutExpanded_ = expanded; }
    PageLayoutUpdate pageLayoutUpdate() const;

    // ---- Decoration ----
    Q_INVOKABLE void setShowDecorations(bool on);
    Q_INVOKABLE void setDecorationDensity(const QString& density);
    Q_INVOKABLE void togglePack(const QString& packId);

    // ---- Header ----
    Q_INVOKABLE void chooseHeaderStyle(const QString& id);
    Q_INVOKABLE void chooseHeaderDensity(const QString& id);
    Q_INVOKABLE void setDropCap(bool on);

    // ---- Presets ----
    QList<page_tab::EditorThemePreset> themePresets() const;
    Q_INVOKABLE void applyPreset(const QString& id);
    // False (nothing saved) for a blank name.
    Q_INVOKABLE bool saveCustomPreset(const QString& name);
    Q_INVOKABLE void deleteCustomPreset(const QString& id);

    Q_INVOKABLE QString bilingualText(const QString& en, const QString& zh) const;

Q_SIGNALS:
    void changed();

private:
    // What the tab does when it is first shown: the note scope when offered.
    void start();
    void initFromResolvedStyle(bool skipNote, bool skipKind);
    void initPageLayout(bool skipNote, bool skipKind);
    void resetSizeTexts();
    // Runs one edit of the style fields and writes the result to the scope.
    void editStyle(const std::function<void()>& change);
    void editPage(const std::function<void()>& change);
    // The state as a full override, every field set: what an edit changed
    // is where two of these differ.
    NoteStyleOverride controlsAsOverride() const;
    void writeScope(const NoteStyleOverride& before, bool pageOnly);
    void applyToGlobal();
    void applyPageLayoutToGlobal();
    // After a kind or global edit the note keeps its override except the
    // fields this edit changed, so the note shows what was just edited.
    void releaseNoteFields(const NoteStyleOverride& before);
    void persistCustomPresets(const std::function<void(page_tab::StoredPresets&)>& change);
    page_tab::EditorThemePreset currentAsPreset(const QString& name) const;
    void takePreset(const page_tab::EditorThemePreset& preset);
    bool isDefaultFont() const;
    page_tab::EditorThemePreset::Look currentLook() const;

    PageTabInputs inputs_;
    Style style_;
    PageLayout page_;
    HeaderStyle headerStyle_ = HeaderStyle::defaultStyle;
    HeaderDensity headerDensity_ = HeaderDensity::comfortable;
    bool dropCapEnabled_ = false;
    bool pageLayoutExpanded_ = true;
    bool marginsLinked_ = true;
    StyleScope scope_ = StyleScope::global;
    int segment_ = 0;
    QList<page_tab::EditorThemePreset> customPresets_;
    std::optional<page_tab::EditorThemePreset> presetSnapshot_;
    std::optional<QString> appliedPresetId_;
    bool fontPickerOpen_ = false;
    QString fontSearchQuery_;
    QString widthText_;
    QString heightText_;
};
