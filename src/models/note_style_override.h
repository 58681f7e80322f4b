#pragma once
// The page and text style of one note or of one note kind. Every field may be
// unset; an unset field is inherited from the level below (note over kind
// theme over the application settings).
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The level a style editor writes to.
enum class StyleScope { global, kind, note };

struct NoteStyleOverride {
    // Declaration order is the order of the canonical string and of the JSON.
    std::optional<QString> fontFamily;
    std::optional<double> fontSize;
    std::optional<double> lineHeight;
    std::optional<QString> fontColorHex;
    std::optional<QString> paperColorHex;
    std::optional<QString> paperStyle;
    std::optional<bool> lined;
    std::optional<QString> lineColorHex;
    std::optional<QString> lineStyle;
    std::optional<bool> ligature;
    std::optional<QString> textAlign;
    std::optional<bool> firstLineIndent;
    std::optional<bool> showDecorations;
    std::optional<QString> decorationDensity;
    std::optional<QStringList> favoritePackIds;
    std::optional<QString> pageSizeMode;
    std::optional<QString> pagePaperPreset;
    std::optional<QString> pageOrientation;
    std::optional<double> pageMarginTopMm;
    std::optional<double> pageMarginRightMm;
    std::optional<double> pageMarginBottomMm;
    std::optional<double> pageMarginLeftMm;
    std::optional<double> pageWidthMm;
    std::optional<double> pageHeightMm;

    // Reads the stored object: numbers are clamped to their ranges, colours
    // and enumerated texts that do not match become unset. Null or an object
    // without keys gives nullopt. Throws TypeError when a text key holds a
    // non-text or a number key a non-number, or when `value` is not an object.
    static std::optional<NoteStyleOverride> fromJson(const Json& value);
    // One entry per set field, in declaration order; numbers as reals; the
    // pack list only when it is not empty.
    Json toJson() const;

    // No field set (an empty pack list counts as unset).
    bool isEmpty() const;

    // The 24 fields joined by "|", unset ones as empty text. Equal content
    // gives equal text, so it serves change detection and fingerprints.
    QString toCanonicalString() const;

    // Fields that `copyWith` can reset to "inherit". Indent, decorations,
    // packs and page layout are always carried over.
    struct Clear {
        bool fontFamily = false;
        bool fontSize = false;
        bool lineHeight = false;
        bool fontColorHex = false;
        bool paperColorHex = false;
        bool paperStyle = false;
        bool lined = false;
        bool lineColorHex = false;
        bool lineStyle = false;
        bool ligature = false;
        bool textAlign = false;
    };
    NoteStyleOverride copyWith(const Clear& clear) const;

    // The override that records only where `current` (what the style controls
    // show) differs from `base` (what the level below supplies); nullopt when
    // nothing differs. Numbers closer than 0.01 count as equal.
    static std::optional<NoteStyleOverride> diff(const NoteStyleOverride& current, const NoteStyleOverride& base);

    // A copy without the fields in which `before` and `after` differ: what
    // an edit at a wider level changed stops being overridden here.
    NoteStyleOverride withoutFieldsChangedBetween(const NoteStyleOverride& before,
                                                  const NoteStyleOverride& after) const;

    bool operator==(const NoteStyleOverride&) const = default;
};
