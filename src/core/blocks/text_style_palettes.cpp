#include "core/blocks/text_style_palettes.h"

namespace blocks {

const QList<PaletteEntry>& textColorPalette() {
    static const QList<PaletteEntry> kPalette{
        {QStringLiteral("red"), QStringLiteral("#F44336")},    {QStringLiteral("crimson"), QStringLiteral("#D32F2F")},
        {QStringLiteral("orange"), QStringLiteral("#FF9800")}, {QStringLiteral("amber"), QStringLiteral("#FFC107")},
        {QStringLiteral("yellow"), QStringLiteral("#FDD835")}, {QStringLiteral("green"), QStringLiteral("#4CAF50")},
        {QStringLiteral("teal"), QStringLiteral("#009688")},   {QStringLiteral("brown"), QStringLiteral("#795548")},
        {QStringLiteral("blue"), QStringLiteral("#2196F3")},   {QStringLiteral("indigo"), QStringLiteral("#3F51B5")},
        {QStringLiteral("purple"), QStringLiteral("#9C27B0")}, {QStringLiteral("violet"), QStringLiteral("#7B1FA2")},
        {QStringLiteral("pink"), QStringLiteral("#E91E63")},   {QStringLiteral("cyan"), QStringLiteral("#00BCD4")},
        {QStringLiteral("gray"), QStringLiteral("#757575")},   {QStringLiteral("black"), QStringLiteral("#000000")},
    };
    return kPalette;
}

const QList<PaletteEntry>& highlightColorPalette() {
    static const QList<PaletteEntry> kPalette{
        {QStringLiteral("yellow"), QStringLiteral("#FFEB3B")},  {QStringLiteral("gold"), QStringLiteral("#FFD54F")},
        {QStringLiteral("orange"), QStringLiteral("#FFE0B2")},  {QStringLiteral("peach"), QStringLiteral("#FFCCBC")},
        {QStringLiteral("red"), QStringLiteral("#FFCDD2")},     {QStringLiteral("pink"), QStringLiteral("#F8BBD0")},
        {QStringLiteral("rose"), QStringLiteral("#F48FB1")},    {QStringLiteral("magenta"), QStringLiteral("#CE93D8")},
        {QStringLiteral("purple"), QStringLiteral("#E1BEE7")},  {QStringLiteral("lavender"), QStringLiteral("#D1C4E9")},
        {QStringLiteral("blue"), QStringLiteral("#BBDEFB")},    {QStringLiteral("cyan"), QStringLiteral("#B2EBF2")},
        {QStringLiteral("teal"), QStringLiteral("#B2DFDB")},    {QStringLiteral("green"), QStringLiteral("#C8E6C9")},
        {QStringLiteral("lime"), QStringLiteral("#DCEDC8")},    {QStringLiteral("gray"), QStringLiteral("#E0E0E0")},
    };
    return kPalette;
}

namespace detail_text_style_palettes {

std::optional<QString> nameIn(const QList<PaletteEntry>& palette, const QString& hex) {
    const QString wanted = hex.toUpper();
    for (const auto& e : palette) {
        if (e.hex.toUpper() == wanted) return e.name;
    }
    return std::nullopt;
}

}  // namespace detail_text_style_palettes

std::optional<QString> getTextColorName(const QString& hex) {
    return detail_text_style_palettes::nameIn(textColorPalette(), hex);
}

std::optional<QString> getHighlightColorName(const QString& hex) {
    return detail_text_style_palettes::nameIn(highlightColorPalette(), hex);
}

std::optional<QColor> parseColorHex(const QString& text) {
    QString digits = text;
    if (digits.startsWith(u'#')) digits.remove(0, 1);
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    // Six digits are opaque; eight carry their own alpha in the top byte.
    const quint32 argb = digits.size() == 6 ? (0xFF000000u | value) : value;
    return QColor::fromRgba(argb);
}

}  // namespace blocks
