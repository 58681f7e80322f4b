#pragma once
// The four fonts the application ships as assets, with the installed
// families that stand for them on Linux, where they come as system packages.
// The interface warms three of them; PDF output reads all four.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace asset_fonts {

enum class Role { cjkRegular, cjkBold, latin, emoji };

struct AssetFont {
    Role role;
    QString name;    // "NotoSansSC-Regular"
    QString asset;   // "assets/fonts/NotoSansSC-Regular.ttf"
    QString family;  // the family the asset file names
    int weight;      // 400 or 700
    QStringList systemFamilies;
};

// CJK regular, CJK bold, emoji, Latin: the order they are loaded in.
const QList<AssetFont>& all();
const AssetFont& of(Role role);

}  // namespace asset_fonts
