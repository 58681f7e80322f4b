#pragma once
// The logic of the tag chip (QVTagChip.qml): the style's dynamic rules for the
// item the chip stands for, the colours of each variant for the theme, the
// leading icon or count, typography and the tap rule. The QML file only lays
// these values out.
#include "core/tags/tag_style.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// Size tokens of a chip.
struct TagThemeTokens {
    double labelFontSize;
    double iconSize;
    double paddingH;
    double paddingV;
    static TagThemeTokens of(bool dense) { return dense ? TagThemeTokens{11, 12, 6, 2} : TagThemeTokens{12, 14, 8, 4}; }
};

// The outcome of the dynamic rules: the style to draw, an opacity, a pulse.
struct DynamicResolved {
    TagStyle style;
    std::optional<double> opacity;
    bool pulse = false;
};

// Deadline, completion and depth rules at the moment `now`.
DynamicResolved resolveDynamicStyle(const TagStyle& style, const std::optional<QDateTime>& deadline, bool isCompleted,
                                    int depth, Brightness brightness, const QDateTime& now);

class TagChipModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // Inputs
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY inputChanged)
    // The style as a map of its stored form, or a TagStyle value as is.
    Q_PROPERTY(QVariant styleJson READ styleJson WRITE setStyleJson NOTIFY inputChanged)
    Q_PROPERTY(QString colorHex READ colorHex WRITE setColorHex NOTIFY inputChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY inputChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY inputChanged)
    Q_PROPERTY(bool selectable READ selectable WRITE setSelectable NOTIFY inputChanged)
    Q_PROPERTY(bool dense READ dense WRITE setDense NOTIFY inputChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY inputChanged)
    Q_PROPERTY(bool isCompleted READ isCompleted WRITE setIsCompleted NOTIFY inputChanged)
    Q_PROPERTY(QDateTime deadline READ deadline WRITE setDeadline NOTIFY inputChanged)
    Q_PROPERTY(int depth READ depth WRITE setDepth NOTIFY inputChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY inputChanged)
    // The theme's primary container colour and the colour drawn on it.
    Q_PROPERTY(QColor primaryContainer READ primaryContainer WRITE setPrimaryContainer NOTIFY inputChanged)
    Q_PROPERTY(QColor containerForeground READ containerForeground WRITE setContainerForeground NOTIFY inputChanged)
    Q_PROPERTY(bool tapEnabled READ tapEnabled WRITE setTapEnabled NOTIFY inputChanged)
    Q_PROPERTY(bool selectionEnabled READ selectionEnabled WRITE setSelectionEnabled NOTIFY inputChanged)

    // Resolved appearance
    Q_PROPERTY(QString variant READ variant NOTIFY appearanceChanged)
    Q_PROPERTY(QString text READ text NOTIFY appearanceChanged)
    Q_PROPERTY(QColor background READ background NOTIFY appearanceChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY appearanceChanged)
    Q_PROPERTY(double borderWidth READ borderWidth NOTIFY appearanceChanged)
    Q_PROPERTY(double radius READ radius NOTIFY appearanceChanged)
    Q_PROPERTY(double elevation READ elevation NOTIFY appearanceChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor splashColor READ splashColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantList gradientColors READ gradientColors NOTIFY appearanceChanged)
    Q_PROPERTY(QPointF gradientBegin READ gradientBegin NOTIFY appearanceChanged)
    Q_PROPERTY(QPointF gradientEnd READ gradientEnd NOTIFY appearanceChanged)
    Q_PROPERTY(bool gradientRadial READ gradientRadial NOTIFY appearanceChanged)
    Q_PROPERTY(double chipOpacity READ chipOpacity NOTIFY appearanceChanged)
    Q_PROPERTY(bool pulse READ pulse NOTIFY appearanceChanged)
    Q_PROPERTY(double glowIntensity READ glowIntensity NOTIFY appearanceChanged)
    Q_PROPERTY(QColor glowColor READ glowColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString leading READ leading NOTIFY appearanceChanged)
    Q_PROPERTY(QString iconGlyph READ iconGlyph NOTIFY appearanceChanged)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString emoji READ emoji NOTIFY appearanceChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor badgeBackground READ badgeBackground NOTIFY appearanceChanged)
    Q_PROPERTY(bool depthBar READ depthBar NOTIFY appearanceChanged)
    Q_PROPERTY(QColor depthBarColor READ depthBarColor NOTIFY appearanceChanged)
    Q_PROPERTY(double labelFontSize READ labelFontSize NOTIFY appearanceChanged)
    Q_PROPERTY(int labelWeight READ labelWeight NOTIFY appearanceChanged)
    Q_PROPERTY(double letterSpacing READ letterSpacing NOTIFY appearanceChanged)
    Q_PROPERTY(bool strikeout READ strikeout NOTIFY appearanceChanged)
    Q_PROPERTY(double iconSize READ iconSize NOTIFY appearanceChanged)
    Q_PROPERTY(double paddingH READ paddingH NOTIFY appearanceChanged)
    Q_PROPERTY(double paddingV READ paddingV NOTIFY appearanceChanged)
    Q_PROPERTY(QString checkGlyph READ checkGlyph CONSTANT)

public:
    explicit TagChipModel(QObject* parent = nullptr);

    // A chip made in QML resolves once, after all its first inputs are set:
    // a list of many chips would otherwise resolve each one a dozen times.
    void classBegin() override { building_ = true; }
    void componentComplete() override {
        building_ = false;
        recompute();
    }

    // The style to draw; unset falls back to `colorHex` and `filled`.
    void setStyle(const std::optional<TagStyle>& style);
    const std::optional<TagStyle>& style() const { return style_; }
    // C++ callers' handlers; setting one enables its kind of tap.
    void setOnTap(std::function<void()> fn);
    void setOnSelected(std::function<void(bool)> fn);

    // Applies the tap rule: the tap handler when enabled, else, for a
    // selectable chip with a selection handler, the opposite selection.
    Q_INVOKABLE void tap();
    // Re-reads the clock for the deadline rules (views call it when they rebuild).
    Q_INVOKABLE void refresh() { recompute(); }

    QString label() const { return label_; }
    void setLabel(const QString& v);
    QVariant styleJson() const { return styleJson_; }
    void setStyleJson(const QVariant& v);
    QString colorHex() const { return colorHex_.value_or(QString()); }
    void setColorHex(const QString& v);
    bool filled() const { return filled_; }
    void setFilled(bool v) { setInput(filled_, v); }
    bool selected() const { return selected_; }
    void setSelected(bool v) { setInput(selected_, v); }
    bool selectable() const { return selectable_; }
    void setSelectable(bool v) { setInput(selectable_, v); }
    bool dense() const { return dense_; }
    void setDense(bool v) { setInput(dense_, v); }
    int count() const { return count_; }
    void setCount(int v) { setInput(count_, v); }
    bool isCompleted() const { return isCompleted_; }
    void setIsCompleted(bool v) { setInput(isCompleted_, v); }
    QDateTime deadline() const { return deadline_; }
    void setDeadline(const QDateTime& v) { setInput(deadline_, v); }
    int depth() const { return depth_; }
    void setDepth(int v) { setInput(depth_, v); }
    bool dark() const { return dark_; }
    void setDark(bool v) { setInput(dark_, v); }
    QColor primaryContainer() const { return primaryContainer_; }
    void setPrimaryContainer(const QColor& v) { setInput(primaryContainer_, v); }
    QColor containerForeground() const { return containerForeground_; }
    void setContainerForeground(const QColor& v) { setInput(containerForeground_, v); }
    bool tapEnabled() const { return tapEnabled_; }
    void setTapEnabled(bool v) { setInput(tapEnabled_, v); }
    bool selectionEnabled() const { return selectionEnabled_; }
    void setSelectionEnabled(bool v) { setInput(selectionEnabled_, v); }

    QString variant() const { return enumName(r_.style.variant); }
    QString text() const { return r_.text; }
    QColor background() const { return r_.background; }
    QColor foreground() const { return r_.foreground; }
    QColor borderColor() const { return r_.borderColor; }
    double borderWidth() const { return r_.borderWidth; }
    double radius() const { return r_.radius; }
    double elevation() const { return r_.elevation; }
    QColor shadowColor() const { return r_.shadowColor; }
    QColor splashColor() const { return r_.splashColor; }
    QColor highlightColor() const { return r_.highlightColor; }
    QVariantList gradientColors() const { return r_.gradientColors; }
    QPointF gradientBegin() const { return r_.gradientBegin; }
    QPointF gradientEnd() const { return r_.gradientEnd; }
    bool gradientRadial() const { return r_.gradientRadial; }
    double chipOpacity() const { return r_.opacity; }
    bool pulse() const { return r_.pulse; }
    double glowIntensity() const { return r_.glowIntensity; }
    QColor glowColor() const { return r_.glowColor; }
    QString leading() const { return r_.leading; }
    QString iconGlyph() const { return r_.iconGlyph; }
    QString iconFontFamily() const { return TagIconGlyph::fontFamily(); }
    QColor iconColor() const { return r_.iconColor; }
    QString emoji() const { return r_.emoji; }
    QString countText() const { return r_.countText; }
    QColor badgeBackground() const { return r_.badgeBackground; }
    bool depthBar() const { return r_.depthBar; }
    QColor depthBarColor() const { return r_.depthBarColor; }
    double labelFontSize() const { return r_.labelFontSize; }
    int labelWeight() const { return r_.labelWeight; }
    double letterSpacing() const { return r_.letterSpacing; }
    bool strikeout() const { return r_.strikeout; }
    double iconSize() const { return TagThemeTokens::of(dense_).iconSize; }
    double paddingH() const { return TagThemeTokens::of(dense_).paddingH; }
    double paddingV() const { return TagThemeTokens::of(dense_).paddingV; }
    QString checkGlyph() const;
    // The style as drawn after the dynamic rules.
    const TagStyle& resolvedStyle() const { return r_.style; }

Q_SIGNALS:
    void inputChanged();
    void appearanceChanged();
    void tapped();
    void selectionToggled(bool selected);

private:
    struct Resolved {
        TagStyle style;
        QString text;
        QColor background, foreground, borderColor, shadowColor, splashColor, highlightColor;
        double borderWidth = 1, radius = 6, elevation = 0;
        QVariantList gradientColors;
        QPointF gradientBegin, gradientEnd;
        bool gradientRadial = false;
        double opacity = 1;
        bool pulse = false;
        double glowIntensity = 0;
        QColor glowColor;
        QString leading = QStringLiteral("none");
        QString iconGlyph, emoji, countText;
        QColor iconColor, badgeBackground, depthBarColor;
        bool depthBar = false;
        double labelFontSize = 12, letterSpacing = 0;
        int labelWeight = 500;
        bool strikeout = false;
    };

    template <typename T>
    void setInput(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Q_EMIT inputChanged();
        recompute();
    }
    void recompute();

    bool building_ = false;
    QString label_;
    QVariant styleJson_;
    std::optional<TagStyle> style_;
    std::optional<QString> colorHex_;
    bool filled_ = false;
    bool selected_ = false;
    bool selectable_ = false;
    bool dense_ = false;
    int count_ = -1;  // unset
    bool isCompleted_ = false;
    QDateTime deadline_;
    int depth_ = 0;
    bool dark_ = false;
    QColor primaryContainer_ = QColor::fromRgba(0xFFEADDFF);
    QColor containerForeground_ = QColor::fromRgba(0xFF21005D);
    bool tapEnabled_ = false;
    bool selectionEnabled_ = false;
    std::function<void()> onTap_;
    std::function<void(bool)> onSelected_;
    Resolved r_;
};
