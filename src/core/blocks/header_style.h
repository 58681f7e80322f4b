#pragma once
// The note header's styles and densities: the ids they are stored under, what
// each style offers, and the header's top margin.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

enum class HeaderStyle { defaultStyle, minimal, classic, magazine, newspaper, academic, creative };
enum class HeaderDensity { compact, comfortable, expanded };
// Recorded per style; the metadata row follows one fade rule for all styles.
enum class MetaDisplayMode { always, hoverFadeIn };

// The five arrangements the seven styles are drawn with.
enum class HeaderLayout { defaultLayout, classic, magazine, newspaper, academic };
// The style picker's schematic cards; creative shows the default card.
enum class HeaderPreviewCard { defaultCard, minimal, classic, magazine, newspaper, academic };

struct HeaderStyleExtension {
    static QString id(HeaderStyle style);
    // None for a missing or empty id; an id no style has gives defaultStyle.
    static std::optional<HeaderStyle> fromId(const std::optional<QString>& id);
    static HeaderLayout layout(HeaderStyle style);
    static HeaderPreviewCard previewCard(HeaderStyle style);
};

struct HeaderDensityExtension {
    static QString id(HeaderDensity density);
    // Empty or unknown ids give comfortable, the setting's default.
    static HeaderDensity fromId(const QString& id);
};

struct HeaderStyleMeta {
    HeaderStyle style;
    QString id;
    QString labelKey;
    QString icon;  // Material glyph name
    MetaDisplayMode metaDisplayMode;
    QStringList extraFields;
    bool supportsSubtitle;
    bool supportsAuthorLine;
    bool supportsAbstract;
    bool supportsCoverImage;

    bool supportsAnyField() const {
        return supportsSubtitle || supportsAuthorLine || supportsAbstract || supportsCoverImage;
    }
};

class HeaderPresetRegistry {
public:
    static const HeaderStyleMeta& getMeta(HeaderStyle style);
    // The styles the style picker offers, in its order (creative is not offered).
    static QList<HeaderStyle> availableStyles();
    // The picker's name of a style in the interface language.
    static QString displayName(HeaderStyle style);
};

// Top margin in logical pixels: density base × window-width factor × style factor.
double calculateHeaderTopMargin(HeaderDensity density, HeaderStyle style, double availableWidth);

// On lined paper the margin grows to whole rule units (at least one).
double headerTopPaddingForRuleUnit(double topMargin, double ruleUnit);
