#include "widgets/material_icons.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>

namespace material_icons {

namespace {

// Short names the menus use, and names whose glyph the font's own name
// would not give (older code points, or a different icon under that name).
const QHash<QString, char32_t>& aliases() {
    static const QHash<QString, char32_t> table{
        {QStringLiteral("account_tree"), 0xe97a},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("crop"), 0xe3be},
        {QStringLiteral("format_align_center"), 0xe234},
        {QStringLiteral("format_align_left"), 0xe236},
        {QStringLiteral("format_align_right"), 0xe237},
        {QStringLiteral("replay"), 0xe042},
        {QStringLiteral("rotate_left"), 0xe419},
        {QStringLiteral("rotate_right"), 0xe41a},
        {QStringLiteral("save"), 0xe161},
        {QStringLiteral("straighten"), 0xe41c},
        {QStringLiteral("add_box"), 0xe146},
        {QStringLiteral("add_comment"), 0xe266},
        {QStringLiteral("align_center"), 0xe234},
        {QStringLiteral("align_justify"), 0xe235},
        {QStringLiteral("align_left"), 0xe236},
        {QStringLiteral("align_right"), 0xe237},
        {QStringLiteral("arrow_downward"), 0xe5db},
        {QStringLiteral("arrow_drop_down"), 0xe5c5},
        {QStringLiteral("arrow_forward"), 0xe5c8},
        {QStringLiteral("arrow_right"), 0xe5df},
        {QStringLiteral("arrow_upward"), 0xe5d8},
        {QStringLiteral("article"), 0xef42},
        {QStringLiteral("attach"), 0xe226},
        {QStringLiteral("attach_file"), 0xe226},
        {QStringLiteral("auto_awesome"), 0xe65f},
        {QStringLiteral("book"), 0xe865},
        {QStringLiteral("braces"), 0xead3},
        {QStringLiteral("brush"), 0xe3ae},
        {QStringLiteral("brush_filled"), 0xe243},
        {QStringLiteral("bulleted_list"), 0xe241},
        {QStringLiteral("calculate"), 0xea5f},
        {QStringLiteral("calendar_today"), 0xe935},
        {QStringLiteral("cancel"), 0xe5c9},
        {QStringLiteral("category"), 0xe574},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("check_box"), 0xe834},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("checklist"), 0xe6b1},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("chevron_left"), 0xe5cb},
        {QStringLiteral("clear"), 0xe14c},
        {QStringLiteral("clipboard"), 0xe14f},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("cloud_download"), 0xe2c0},
        {QStringLiteral("code"), 0xe86f},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("copy"), 0xe14d},
        {QStringLiteral("create_new_folder"), 0xe2cc},
        {QStringLiteral("dashboard"), 0xe871},
        {QStringLiteral("dashboard_add"), 0xe99b},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("delete_outline"), 0xe92e},
        {QStringLiteral("description"), 0xe873},
        {QStringLiteral("done_all"), 0xe877},
        {QStringLiteral("download"), 0xf090},
        {QStringLiteral("drag_indicator"), 0xe945},
        {QStringLiteral("drive_file_move"), 0xe675},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("edit_calendar"), 0xe742},
        {QStringLiteral("edit_note"), 0xe745},
        // Newer than the installed font: its nearest older glyph.
        {QStringLiteral("edit_document"), 0xe745},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("error_outline"), 0xe001},
        {QStringLiteral("event"), 0xe878},
        {QStringLiteral("expand_less"), 0xe5ce},
        {QStringLiteral("find_replace"), 0xe881},
        {QStringLiteral("fingerprint"), 0xe90d},
        {QStringLiteral("folder"), 0xe2c7},
        {QStringLiteral("folder_off"), 0xeb83},
        {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("format_bold"), 0xe238},
        {QStringLiteral("format_clear"), 0xe239},
        {QStringLiteral("format_color_text"), 0xe23c},
        {QStringLiteral("format_italic"), 0xe23f},
        {QStringLiteral("format_list_bulleted"), 0xe241},
        {QStringLiteral("format_quote"), 0xe244},
        {QStringLiteral("format_strikethrough"), 0xe246},
        {QStringLiteral("format_underline"), 0xe249},
        {QStringLiteral("forum"), 0xe0bf},
        {QStringLiteral("function"), 0xe24a},
        {QStringLiteral("functions"), 0xe24a},
        {QStringLiteral("highlight"), 0xe25f},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("horizontal_rule"), 0xf108},
        {QStringLiteral("image"), 0xe3f4},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("info_outline"), 0xe88f},
        {QStringLiteral("key"), 0xe73c},
        {QStringLiteral("keyboard"), 0xe312},
        {QStringLiteral("lightbulb"), 0xe0f0},
        {QStringLiteral("lightbulb_outline"), 0xe90f},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("link_off"), 0xe16f},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("lock_open"), 0xe898},
        {QStringLiteral("push_pin"), 0xf10d},
        {QStringLiteral("fullscreen_exit"), 0xe5d1},
        {QStringLiteral("check_box_outline_blank"), 0xe835},
        {QStringLiteral("lock_outline"), 0xe899},
        {QStringLiteral("looks_1"), 0xe400},
        {QStringLiteral("looks_2"), 0xe401},
        {QStringLiteral("looks_3"), 0xe3fb},
        {QStringLiteral("looks_4"), 0xe3fd},
        {QStringLiteral("looks_5"), 0xe3fe},
        {QStringLiteral("looks_6"), 0xe3ff},
        {QStringLiteral("marker"), 0xe22b},
        {QStringLiteral("notifications_none"), 0xe7f5},
        {QStringLiteral("menu_book"), 0xea19},
        {QStringLiteral("more"), 0xe5d3},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("north_east"), 0xf1e1},
        {QStringLiteral("note_add"), 0xe89c},
        {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("numbered_list"), 0xe242},
        {QStringLiteral("pen"), 0xe746},
        {QStringLiteral("print"), 0xe8ad},
        {QStringLiteral("psychology"), 0xea4a},
        {QStringLiteral("public"), 0xe80b},
        {QStringLiteral("quote"), 0xe244},
        {QStringLiteral("radio_button_unchecked"), 0xe836},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("rocket_launch"), 0xeb9b},
        {QStringLiteral("schema"), 0xe4fd},
        {QStringLiteral("scissors"), 0xe14e},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("select_all"), 0xe162},
        {QStringLiteral("shield"), 0xe9e0},
        {QStringLiteral("short_text"), 0xe261},
        {QStringLiteral("slideshow"), 0xe41b},
        {QStringLiteral("sort_by_alpha"), 0xe053},
        {QStringLiteral("sparkles"), 0xe65f},
        {QStringLiteral("sticker"), 0xf1fc},
        {QStringLiteral("summarize"), 0xf071},
        {QStringLiteral("table"), 0xe265},
        {QStringLiteral("table_chart"), 0xe265},
        {QStringLiteral("tag"), 0xe9ef},
        {QStringLiteral("task_alt"), 0xe2e6},
        {QStringLiteral("text_fields"), 0xe262},
        {QStringLiteral("text_format"), 0xe165},
        {QStringLiteral("timelapse"), 0xe422},
        {QStringLiteral("title"), 0xe264},
        {QStringLiteral("toc"), 0xe8de},
        {QStringLiteral("translate"), 0xe8e2},
        {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("unfold"), 0xe5d7},
        {QStringLiteral("upload"), 0xf09b},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5},
        {QStringLiteral("vpn_key"), 0xe0da},
        {QStringLiteral("warning"), 0xe002},
        {QStringLiteral("warning_amber"), 0xf083},
    };
    return table;
}

QFont iconFont() {
    QFont font(fontFamily());
    font.setPixelSize(24);
    return font;
}

// Glyph index to code point over the font's private-use area, where every
// icon has its code point.
const QHash<quint32, char32_t>& codePointsByGlyph() {
    static const QHash<quint32, char32_t> map = [] {
        QHash<quint32, char32_t> out;
        const QRawFont raw = QRawFont::fromFont(iconFont());
        if (!raw.isValid() || raw.familyName() != fontFamily()) return out;
        QString chars;
        for (char32_t cp = 0xE000; cp <= 0xF8FF; ++cp) chars.append(QChar(char16_t(cp)));
        const QList<quint32> glyphs = raw.glyphIndexesForString(chars);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (glyphs[i] != 0 && !out.contains(glyphs[i])) out.insert(glyphs[i], char32_t(0xE000 + i));
        }
        return out;
    }();
    return map;
}

// The font names each icon by a ligature: shaping the name gives one glyph.
char32_t fromLigature(const QString& name) {
    QTextLayout layout(name, iconFont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.first().rawFont().familyName() != fontFamily()) return 0;
    const QList<quint32> glyphs = runs.first().glyphIndexes();
    if (glyphs.size() != 1) return 0;
    return codePointsByGlyph().value(glyphs.first(), 0);
}

}  // namespace

QString fontFamily() { return QStringLiteral("Material Icons"); }

char32_t codePoint(const QString& name) {
    if (name.isEmpty()) return 0;
    if (const auto it = aliases().constFind(name); it != aliases().constEnd()) return *it;
    static QHash<QString, char32_t> resolved;
    if (const auto it = resolved.constFind(name); it != resolved.constEnd()) return *it;
    bool plausible = true;
    for (QChar c : name) plausible = plausible && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_');
    char32_t cp = plausible ? fromLigature(name) : 0;
    // The installed font has one style: a style's name ("edit_outlined")
    // takes the icon of its base name.
    for (const QLatin1String style : {QLatin1String("_outlined"), QLatin1String("_rounded"), QLatin1String("_sharp")}) {
        if (cp == 0 && plausible && name.endsWith(style)) cp = codePoint(name.chopped(style.size()));
    }
    if (cp == 0) qWarning().noquote() << "[icons] no glyph for" << name;
    resolved.insert(name, cp);
    return cp;
}

QString glyph(const QString& name) {
    const char32_t cp = codePoint(name);
    if (cp == 0) return {};
    return QString::fromUcs4(&cp, 1);
}

QStringList aliasNames() { return aliases().keys(); }

}  // namespace material_icons
