#pragma once
// The tag style editor: one tag's look, its dynamic rules, aliases and
// description, edited in a working state with a live chip preview and
// written to the tag store only on Save. The view draws this state; every
// decision (what a control stores, what a preset or "AI" changes) is here.
#include "core/tags/tag_style.h"
#include "core/tags/tag_style_presets.h"
#include "ui/tag_center/dialogs/tag_style_pickers.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class TagServiceV2;

class TagStyleEditorState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through TagStyleEditor::show")
    Q_PROPERTY(QString tagId READ tagId CONSTANT)
    Q_PROPERTY(QString tagName READ tagName CONSTANT)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(bool previewDark READ previewDark NOTIFY editorChanged)
    Q_PROPERTY(QVariantMap styleJson READ styleJson NOTIFY editorChanged)
    Q_PROPERTY(QVariantList presetTiles READ presetTiles CONSTANT)
    Q_PROPERTY(QString variant READ variant NOTIFY editorChanged)
    Q_PROPERTY(QVariantList variants READ variants CONSTANT)
    Q_PROPERTY(QString shape READ shape NOTIFY editorChanged)
    Q_PROPERTY(QVariantList shapes READ shapes CONSTANT)
    Q_PROPERTY(QVariantList gradientTiles READ gradientTiles NOTIFY editorChanged)
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY editorChanged)
    Q_PROPERTY(QVariantMap currentColorCircle READ currentColorCircle NOTIFY editorChanged)
    Q_PROPERTY(bool iconSet READ iconSet NOTIFY editorChanged)
    Q_PROPERTY(QVariantList quickIcons READ quickIcons NOTIFY editorChanged)
    Q_PROPERTY(QVariantList emojiTiles READ emojiTiles NOTIFY editorChanged)
    Q_PROPERTY(QString customEmojiText READ customEmojiText NOTIFY editorChanged)
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
    Q_PROPERTY(QVariantList effectRows READ effectRows NOTIFY editorChanged)
    Q_PROPERTY(QVariantList overrideRows READ overrideRows NOTIFY editorChanged)
    Q_PROPERTY(QVariantList choiceRows READ choiceRows NOTIFY editorChanged)
    Q_PROPERTY(bool dynamicEnabled READ dynamicEnabled NOTIFY editorChanged)
    Q_PROPERTY(QVariantMap flags READ flags NOTIFY editorChanged)
    Q_PROPERTY(QVariantList dynamicSliders READ dynamicSliders NOTIFY editorChanged)
    Q_PROPERTY(QString urgentHoursText READ urgentHoursText NOTIFY editorChanged)
    Q_PROPERTY(QVariantList urgentColorChoices READ urgentColorChoices NOTIFY editorChanged)
    Q_PROPERTY(QVariantList overdueColorChoices READ overdueColorChoices NOTIFY editorChanged)
    Q_PROPERTY(QString aliasesText READ aliasesText WRITE setAliasesText NOTIFY editorChanged)
    Q_PROPERTY(QString descriptionText READ descriptionText WRITE setDescriptionText NOTIFY editorChanged)
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY editorChanged)
public:
    // The editor state; every field starts as an unset control would leave it.
    struct Fields {
        std::optional<SemanticColor> semanticColor;
        std::optional<QString> colorHex;
        PillVariant variant = PillVariant::soft;
        PillShape shape = PillShape::rounded;
        TagIcon icon;
        std::optional<GradientSpec> gradient;
        std::optional<double> glowIntensity;
        std::optional<double> elevation;
        std::optional<double> borderRadius;
        std::optional<double> opacity;
        std::optional<double> borderWidth;
        std::optional<QString> bgHex;
        std::optional<QString> textHex;
        std::optional<double> fontScale;
        std::optional<qint64> fontWeight;
        std::optional<double> letterSpacing;
        bool dynamicEnabled = false;
        std::optional<qint64> urgentWithinHours;
        std::optional<SemanticColor> urgentColor;
        std::optional<SemanticColor> overdueColor;
        bool pulseWhenUrgent = false;
        std::optional<double> completedOpacity;
        bool completedStrikethrough = false;
        std::optional<double> archivedOpacity;
        bool inheritFromParent = true;
        std::optional<double> depthDarkenPercent;
        bool showDepthIndicator = false;
    };
    // Index into a list of `size` presets; "AI" takes the first of a shuffle,
    // which is a uniform pick.
    using RandomIndex = std::function<int(int size)>;

    // Loads the tag's style, aliases and description from `store`.
    TagStyleEditorState(QString tagId, TagServiceV2& store, QObject* parent = nullptr);
    ~TagStyleEditorState() override;

    QString tagId() const { return tagId_; }
    QString tagName() const { return tagName_; }
    bool chinese() const;
    const Fields& fields() const { return f_; }
    bool previewDark() const { return previewDark_; }

    TagStyle buildCurrentStyle() const;
    QVariantMap styleJson() const;
    // The appearance fields from `style`; dynamic rules and texts stay.
    void applyStyle(const TagStyle& style);

    // ---- Style tab
    QVariantList presetTiles() const;
    QString variant() const { return enumName(f_.variant); }
    QVariantList variants() const;
    QString shape() const { return enumName(f_.shape); }
    QVariantList shapes() const;
    QVariantList gradientTiles() const;
    QVariantList swatches() const;
    QVariantMap currentColorCircle() const;
    bool iconSet() const { return f_.icon.type != TagIconType::none; }
    QVariantList quickIcons() const;
    QVariantList emojiTiles() const;
    QString customEmojiText() const { return customEmojiText_; }
    QString iconFont() const { return TagIconGlyph::fontFamily(); }

    Q_INVOKABLE void togglePreviewDark();
    Q_INVOKABLE void applyPreset(int index);
    Q_INVOKABLE void suggestAi();
    void setRandomIndex(RandomIndex random) { random_ = std::move(random); }
    // "Save as Preset" once named: the current style handed to the manager.
    QCoro::Task<void> addPresetNamed(QString name);
    Q_INVOKABLE void setVariant(const QString& name);
    Q_INVOKABLE void chooseGradient(int index);
    Q_INVOKABLE void setShape(const QString& name);
    Q_INVOKABLE void pickSwatch(const QString& name);
    void takeCustomColor(const CustomColorChoice& choice);
    Q_INVOKABLE void pickMaterialIcon(const QString& name);
    Q_INVOKABLE void pickEmoji(const QString& emoji);
    // A user's edit of the custom emoji field.
    Q_INVOKABLE void editCustomEmoji(const QString& text);
    Q_INVOKABLE void clearIcon();
    void takeSelectedIcon(const TagIcon& icon);

    // ---- Texture tab
    QVariantList effectRows() const;
    QVariantList overrideRows() const;
    QVariantList choiceRows() const;
    Q_INVOKABLE void moveSlider(const QString& key, double value);
    Q_INVOKABLE void resetSlider(const QString& key);
    // key "bg" or "text"
    void takeOverrideColor(const QString& key, const CustomColorChoice& choice);
    Q_INVOKABLE void clearOverride(const QString& key);
    Q_INVOKABLE void choose(const QString& key, int index);

    // ---- Rules & Info tab
    bool dynamicEnabled() const { return f_.dynamicEnabled; }
    // inheritFromParent, showDepthIndicator, completedStrikethrough, pulseWhenUrgent
    QVariantMap flags() const;
    QVariantList dynamicSliders() const;
    QString urgentHoursText() const;
    QVariantList urgentColorChoices() const;
    QVariantList overdueColorChoices() const;
    QString aliasesText() const { return aliasesText_; }
    void setAliasesText(const QString& text);
    QString descriptionText() const { return descriptionText_; }
    void setDescriptionText(const QString& text);
    Q_INVOKABLE void toggleDynamic();
    Q_INVOKABLE void setFlag(const QString& key, bool on);
    Q_INVOKABLE void setUrgentHoursText(const QString& text);
    // key "urgent" or "overdue"; an empty name for none.
    Q_INVOKABLE void setRuleColor(const QString& key, const QString& name);

    // ---- Actions
    Q_INVOKABLE void resetToDefault();
    // Style, then aliases, then description, each awaited; closes with true.
    QCoro::Task<void> saveStyle();
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();
    void escapePressed() override { dismiss(); }
    void outsideTapped() override { dismiss(); }
    bool saving() const { return saving_; }
    // True after Save, false after Cancel or close, none when dismissed.
    std::optional<bool> result() const { return result_; }

    // The openers of the small dialogs, over the editor's view.
    Q_INVOKABLE void openCustomColor(QQuickItem* context);
    Q_INVOKABLE void openOverrideColor(QQuickItem* context, const QString& key);
    Q_INVOKABLE void openIconSelector(QQuickItem* context);
    Q_INVOKABLE void openSaveAsPreset(QQuickItem* context);

    QString snackText() const { return snack_; }
    void showSnack(const QString& text, int ms);

    // A slider's shown value (its field, or the default when unset).
    double sliderShown(const QString& key) const;
    static QStringList splitAliases(const QString& text);

Q_SIGNALS:
    void editorChanged();
    void snackChanged();

private:
    void load();
    void changed() { Q_EMIT editorChanged(); }
    void dismiss();
    std::optional<double>* sliderField(const QString& key);
    QVariantMap sliderRow(const QString& key) const;
    QVariantList ruleColorChoices(std::optional<SemanticColor> current) const;
    QCoro::Task<void> runCustomColor(QPointer<QQuickItem> context);
    QCoro::Task<void> runOverrideColor(QPointer<QQuickItem> context, QString key);
    QCoro::Task<void> runIconSelector(QPointer<QQuickItem> context);
    QCoro::Task<void> runSaveAsPreset(QPointer<QQuickItem> context);

    QString tagId_;
    TagServiceV2& store_;
    QString tagName_;
    Fields f_;
    bool previewDark_ = false;
    QString aliasesText_;
    QString descriptionText_;
    QString customEmojiText_;
    RandomIndex random_;
    std::optional<bool> result_;
    bool saving_ = false;
    QString snack_;
    quint64 snackSerial_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace TagStyleEditor {
// True after Save, false after Cancel or the close button, none when
// dismissed by a tap outside or Escape.
QCoro::Task<std::optional<bool>> show(QQuickItem* context, QString tagId);
}  // namespace TagStyleEditor
