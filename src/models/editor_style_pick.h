#pragma once
// What the editor style dialog hands back: the editor text and paper style
// the user picked.
#include <QtCore/QString>

struct EditorStylePick {
    QString fontFamily;
    double fontSize = 16.5;
    double lineHeight = 1.7;
    QString fontColorHex;
    bool ligatures = true;
    bool lined = false;
    QString lineColorHex;
    QString lineStyle;
    QString paperStyle;
    QString paperColorHex;
};
