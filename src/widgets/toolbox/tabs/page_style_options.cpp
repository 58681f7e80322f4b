#include "widgets/toolbox/tabs/page_style_options.h"

#include "utils/bilingual.h"

#include <QtCore/QHash>

namespace page_style {

namespace {
QList<PaperColorOption> options(std::initializer_list<std::pair<const char*, const char*>> rows, const char* group) {
    QList<PaperColorOption> out;
    for (const auto& [hex, name] : rows) out.append({QString::fromLatin1(hex), QString::fromUtf8(name), QString::fromLatin1(group)});
    return out;
}
}  // namespace

const QStringList& editorFontFamilies() {
    static const QStringList list = {
        "Cascadia Code", "Consolas", "JetBrains Mono", "Fira Code", "Source Code Pro", "MesloLGS NF", "SF Mono",
        "Ubuntu Mono", "DejaVu Sans Mono", "Monaco", "Menlo", "Courier New", "Microsoft YaHei UI", "Microsoft YaHei",
        "SimSun", "SimHei", "NSimSun", "FangSong", "KaiTi", "DengXian", "PingFang SC", "Hiragino Sans GB",
        "Noto Sans CJK SC", "Noto Serif CJK SC", "Source Han Sans CN", "Source Han Serif CN", "WenQuanYi Zen Hei",
        "Yu Gothic UI", "Yu Gothic", "Meiryo UI", "Meiryo", "MS Gothic", "MS Mincho", "Noto Sans CJK JP",
        "Noto Serif CJK JP", "Source Han Sans JP", "Source Han Serif JP", "Malgun Gothic", "Gulim", "Batang",
        "Noto Sans CJK KR", "Noto Serif CJK KR", "Source Han Sans KR", "Source Han Serif KR", "Segoe UI",
        "Segoe UI Variable", "Arial", "Tahoma", "Verdana", "Calibri", "Cambria", "Times New Roman", "Georgia",
        "Inter", "Roboto", "Open Sans", "Noto Sans", "Noto Serif", "SF Pro Text", "Helvetica Neue", "Helvetica"};
    return list;
}

const QList<FontGroup>& fontGroups() {
    static const QList<FontGroup> groups = {
        {"monospace", 0, 11, "Monospace", QStringLiteral("等宽字体")},
        {"cjk_sc", 12, 26, "Chinese (Simplified)", QStringLiteral("中文（简体）")},
        {"cjk_jp", 27, 36, "Japanese", QStringLiteral("日文")},
        {"cjk_kr", 37, 43, "Korean", QStringLiteral("韩文")},
        {"western", 44, 56, "Western", QStringLiteral("西文")},
    };
    return groups;
}

QString fontGroupLabel(const QString& key) {
    for (const FontGroup& g : fontGroups()) {
        if (g.key == key) return bilingual(g.en, g.zh);
    }
    return key;
}

const QStringList& fontColorSwatches() {
    static const QStringList list = {"#1A1A1A", "#2C2C2C", "#2A3420", "#2C3E50", "#3D2B1F", "#004D40", "#C8BFA8", "#E8E0D0"};
    return list;
}

const QList<PaperColorOption>& fontColorOptions() {
    static const QList<PaperColorOption> list = options(
        {{"#000000", "Black"}, {"#333333", "Charcoal"}, {"#191970", "Midnight Blue"}, {"#2F4F4F", "Dark Slate Gray"},
         {"#800000", "Maroon"}, {"#4B0082", "Indigo"}, {"#8B4513", "Saddle Brown"}, {"#008080", "Teal"},
         {"#6495ED", "Cornflower Blue"}, {"#4682B4", "Steel Blue"}, {"#708090", "Slate Gray"},
         {"#20B2AA", "Light Sea Green"}, {"#5F9EA0", "Cadet Blue"}, {"#DC143C", "Crimson"}, {"#FF4500", "Orange Red"},
         {"#DAA520", "Golden Rod"}, {"#556B2F", "Dark Olive"}, {"#CD5C5C", "Indian Red"}, {"#9932CC", "Dark Orchid"},
         {"#D2691E", "Chocolate"}, {"#FF00FF", "Magenta"}, {"#FF7F50", "Coral"}, {"#1E90FF", "Dodger Blue"},
         {"#32CD32", "Lime Green"}, {"#FFD700", "Gold"}, {"#FF1493", "Deep Pink"}, {"#00FF00", "Terminal Green"},
         {"#00FFFF", "Cyan"}, {"#FF007F", "Rose Red"}, {"#E6E6FA", "Lavender"}, {"#F0E68C", "Khaki"}},
        "modern_gray");
    return list;
}

const QStringList& paperColorSwatches() {
    static const QStringList list = {"#FFFFFF", "#FFFDF7", "#FAF3E0", "#F7F3EB", "#EFF3E8", "#CCE8CF", "#2B2B2B", "#2C2A27"};
    return list;
}

const QList<PaperColorOption>& paperColorOptions() {
    static const QList<PaperColorOption> list = [] {
        QList<PaperColorOption> out = options(
            {{"#FAF3E0", "Soft Beige"}, {"#FDF6EC", "Ivory"}, {"#FFF8DC", "Cornsilk"}, {"#FFFDF7", "Warm White"},
             {"#F7F3EB", "Parchment"}, {"#FEF6CA", "Legal Pad"}, {"#E8DCC4", "Kraft"}, {"#F0EAD6", "Linen"},
             {"#FAF9DE", "Almond"}, {"#FFF2E2", "Autumn Brown"}, {"#F4ECD8", "Vintage Kindle"},
             {"#FFF8E7", "Cosmic Latte"}, {"#FDF6E3", "Solarized Light"}},
            "warm_white");
        out += options({{"#FFFFFF", "Pure White"}, {"#F5F5F5", "White Smoke"}, {"#FDFDFD", "Ghost White"},
                        {"#EDEDED", "Light Gray"}, {"#EAEAEA", "Snow"}, {"#ECE8E1", "Warm Gray"},
                        {"#E8F0F2", "Cool Azure"}, {"#F5F5DC", "Beige"}, {"#EDE7DB", "Greige"}, {"#DCE2F1", "Sky Blue"},
                        {"#EAEAEF", "Aurora Gray"}, {"#E9EBFE", "Lavender Blush"}, {"#ECEFF4", "Nord Snow"}},
                       "cool_gray");
        out += options({{"#C7EDCC", "Mung Bean"}, {"#E3EDCD", "Grass Green"}, {"#CCE8CF", "Mint Eye Care"}}, "eye_care");
        out += options(
            {{"#2B2B2B", "Graphite"}, {"#303030", "Charcoal"}, {"#353535", "Night Gray"}, {"#3A3A3A", "Dark Gray"},
             {"#121212", "Pure Black (OLED)"}, {"#2F2B24", "Coffee"}, {"#2C2A27", "Warm Dark"}, {"#1F2022", "Cool Dark"},
             {"#0F172A", "Midnight Blue"}, {"#1A1B26", "Tokyo Night"}, {"#232136", "Rose Pine"},
             {"#1E2B22", "Deep Green"}, {"#223026", "Forest Green"}, {"#2A332A", "Moss"}, {"#2D3A2F", "Pine Needle"},
             {"#25332B", "Fir Green"}, {"#2B382E", "Gray Green"}, {"#1F2A24", "Dark Jade"},
             {"#2C3B35", "Mineral Green"}, {"#24332C", "Night Moss"}, {"#2A3C36", "Dark Cyan"},
             {"#002B36", "Solarized Dark"}, {"#282A36", "Dracula"}, {"#2E3440", "Nord Night"}, {"#272822", "Monokai"},
             {"#22272E", "GitHub Dark"}},
            "dark_mode");
        return out;
    }();
    return list;
}

const QStringList& lineColorSwatches() {
    static const QStringList list = {"#9E9E9E", "#757575", "#3F3F3F", "#212121", "#2C3E50", "#004D40", "#8B4513", "#D4AF37"};
    return list;
}

const QList<PaperColorOption>& lineColorOptions() {
    static const QList<PaperColorOption> list = options(
        {{"#1A1C2C", "Ink Blue Black"}, {"#2C3E50", "Dark Slate"}, {"#004D40", "Deep Teal"}, {"#006064", "Deep Cyan"},
         {"#1A3636", "Night Forest"}, {"#0D47A1", "Prussian Blue"}, {"#002855", "Navy Blue"}, {"#008080", "Dark Teal"},
         {"#4A2C2A", "Dark Caramel"}, {"#3E2723", "Dark Chocolate"}, {"#1A237E", "Royal Blue"},
         {"#311B92", "Midnight Purple"}, {"#BF360C", "Rust Red"}, {"#880E4F", "Burgundy"}, {"#8B4513", "Saddle Brown"},
         {"#D4AF37", "Antique Gold"}, {"#212121", "Minimalist Dark Gray"}, {"#1A1A1A", "Pure Black"},
         {"#A69076", "Kraft Brown"}, {"#D2B48C", "Vintage Tan"}, {"#BC8F8F", "Rosy Brown"}, {"#757575", "Pencil Gray"},
         {"#3F3F3F", "Graphite"}, {"#9E9E9E", "Concrete Gray"}, {"#B0C4DE", "Binder Blue"}, {"#94A3B8", "Pen Blue"},
         {"#4682B4", "Steel Blue"}, {"#93C5FD", "Blueprint Blue"}, {"#B0BEC5", "Cool Blue Gray"},
         {"#A9BA9D", "Ledger Green"}, {"#C8E6C9", "Sprout Green"}, {"#D1C4E9", "Pale Lavender"},
         {"#CCCCCC", "Standard Gray"}, {"#E0E0E0", "Subtle Gray"}, {"#F1F5F9", "Cloud Gray"}, {"#2D3748", "Dark Night"}},
        "modern_gray");
    return list;
}

const QList<ColorGroup>& paperColorGroups() {
    static const QList<ColorGroup> list = {
        {"warm_white", "Classic Warm", QStringLiteral("经典暖色")},
        {"cool_gray", "Modern Cool", QStringLiteral("现代冷灰")},
        {"eye_care", "Eye Care", QStringLiteral("护眼色")},
        {"dark_mode", "Dark Mode", QStringLiteral("深色模式")},
    };
    return list;
}

QString paperColorGroupLabel(const QString& key) {
    for (const ColorGroup& g : paperColorGroups()) {
        if (g.key == key) return bilingual(g.en, g.zh);
    }
    return key;
}

const QStringList& lineStyleKeys() {
    static const QStringList list = {"none",   "solid",       "dashed",   "dotted",     "dashdot",  "dashdot2", "double",
                                     "wavy",   "zigzag",      "ruled",    "dottedlight", "softwave", "doublethin",
                                     "embossed", "shadow",    "rail",     "hair",       "dashfade", "sketch"};
    return list;
}

bool sameColor(const QString& a, const QString& b) { return a.toUpper() == b.toUpper(); }

QString findColorName(const QString& hex) {
    for (const PaperColorOption& o : paperColorOptions()) {
        if (sameColor(o.hex, hex)) return o.name;
    }
    return bilingual(QStringLiteral("Custom"), QStringLiteral("自定义"));
}

QString paperStyleLabel(const QString& key) {
    static const QHash<QString, std::pair<QString, QString>> labels = {
        {"blank", {"Blank", QStringLiteral("空白")}},     {"line", {"Lined", QStringLiteral("横线")}},
        {"grid", {"Grid", QStringLiteral("方格")}},       {"dotgrid", {"Dot Grid", QStringLiteral("点阵")}},
        {"cornell", {"Cornell", QStringLiteral("康奈尔")}}, {"todo", {"Todo List", QStringLiteral("清单")}},
    };
    const auto it = labels.constFind(key);
    return it == labels.cend() ? key : bilingual(it->first, it->second);
}

}  // namespace page_style


namespace page_style {

NoteStyleOverride kindSuggestedStyles(NoteKind kind) {
    struct Row {
        const char* font;
        const char* paper;
        const char* style;
    };
    Row r{"#2A3420", "#EFF3E8", "blank"};
    switch (kind) {
    case NoteKind::note: break;
    case NoteKind::task: r = {"#3D2800", "#FFF8F0", "line"}; break;
    case NoteKind::project: r = {"#1A2A5E", "#F4F6FF", "blank"}; break;
    case NoteKind::meeting: r = {"#1C2B3A", "#F4F7F9", "blank"}; break;
    case NoteKind::reference: r = {"#222222", "#FAFAFA", "blank"}; break;
    case NoteKind::journal: r = {"#3B2A1A", "#FFFBF5", "blank"}; break;
    }
    NoteStyleOverride o;
    o.fontColorHex = QString::fromLatin1(r.font);
    o.paperColorHex = QString::fromLatin1(r.paper);
    o.paperStyle = QString::fromLatin1(r.style);
    return o;
}

}  // namespace page_style
