#include "export/typography/asset_fonts.h"

namespace asset_fonts {

const QList<AssetFont>& all() {
    static const QList<AssetFont> fonts{
        {Role::cjkRegular, QStringLiteral("NotoSansSC-Regular"), QStringLiteral("assets/fonts/NotoSansSC-Regular.ttf"),
         QStringLiteral("Noto Sans SC"), 400, {QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans CJK SC")}},
        {Role::cjkBold, QStringLiteral("NotoSansSC-Bold"), QStringLiteral("assets/fonts/NotoSansSC-Bold.ttf"),
         QStringLiteral("Noto Sans SC"), 700, {QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans CJK SC")}},
        {Role::emoji, QStringLiteral("NotoEmoji-Regular"), QStringLiteral("assets/fonts/NotoEmoji-Regular.ttf"),
         QStringLiteral("Noto Emoji"), 400, {QStringLiteral("Noto Emoji"), QStringLiteral("Noto Color Emoji")}},
        {Role::latin, QStringLiteral("NotoSans-Regular"), QStringLiteral("assets/fonts/NotoSans-Regular.ttf"),
         QStringLiteral("Noto Sans"), 400, {QStringLiteral("Noto Sans")}},
    };
    return fonts;
}

const AssetFont& of(Role role) {
    for (const AssetFont& f : all())
        if (f.role == role) return f;
    return all().front();
}

}  // namespace asset_fonts
