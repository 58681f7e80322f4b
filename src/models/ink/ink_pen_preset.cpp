#include "models/ink/ink_pen_preset.h"

#include "utils/bilingual.h"

QString InkPenPreset::displayName() const {
    if (key == u"pencil") return bilingual(QStringLiteral("Pencil"), QStringLiteral("铅笔"));
    if (key == u"marker") return bilingual(QStringLiteral("Marker"), QStringLiteral("马克笔"));
    if (key == u"liner") return bilingual(QStringLiteral("Liner"), QStringLiteral("勾线笔"));
    return key;
}

const QList<InkPenPreset>& InkPenPreset::builtIn() {
    static const QList<InkPenPreset> presets = {
        {QStringLiteral("pencil"), QStringLiteral("pencil"), InkPenFamily::pencils, InkTool::pencil,
         QStringLiteral("create"), 0xFF333333, 2.0, InkNib::round},
        {QStringLiteral("marker"), QStringLiteral("marker"), InkPenFamily::markers, InkTool::marker,
         QStringLiteral("brush"), 0xFF3478F6, 8.0, InkNib::round},
        {QStringLiteral("liner"), QStringLiteral("liner"), InkPenFamily::markers, InkTool::pen,
         QStringLiteral("edit"), 0xFF111111, 1.2, InkNib::round},
    };
    return presets;
}
