#include "quick_fixture.h"
#include "core/blocks/note_header_meta.h"
#include "core/tags/tag_style.h"
#include "models/note_kind.h"
#include "support/helpers.h"
#include "widgets/material_icons.h"
#include "widgets/tinted_icon.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QFont>
#include <QtGui/QRawFont>

namespace tessik::detail_material_icons_test {

QRawFont iconFont() { return QRawFont::fromFont(QFont(material_icons::fontFamily())); }

bool inFont(const QRawFont& font, char32_t cp) { return cp != 0 && font.supportsCharacter(cp); }

// The icon font package's own list of names and code points.
QHash<QString, char32_t> packageCodePoints() {
    QFile f(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    QHash<QString, char32_t> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    static const QRegularExpression entry(QStringLiteral(R"re("([a-z0-9_]+)": ([0-9a-f]+))re"));
    const QString text = QString::fromUtf8(f.readAll());
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.insert(m.captured(1), char32_t(m.captured(2).toUInt(nullptr, 16)));
    }
    return out;
}

struct IconUse {
    QString where;
    bool tinted = false;  // a TintedIcon, which has shapes of its own
};

// Icon names written literally in the views: `icon:`, `iconName:` and
// `glyph:` values, `name:` of the icon elements, and the text of a Text
// drawn in the icon font.
QMap<QString, IconUse> viewIconNames() {
    static const QRegularExpression element(QStringLiteral(R"(^\s*(?:component\s+(\w+)\s*:\s*)?([A-Z]\w*)\s*\{)"));
    static const QRegularExpression iconProperty(QStringLiteral(R"((?<![\w.])(?:icon|iconName|glyph)\s*:(.*))"));
    static const QRegularExpression nameProperty(QStringLiteral(R"((?<![\w.])name\s*:(.*))"));
    static const QRegularExpression textProperty(QStringLiteral(R"((?<![\w.])text\s*:(.*))"));
    static const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9_]*)")re"));
    QSet<QString> iconElements{QStringLiteral("MaterialIcon"), QStringLiteral("TintedIcon"),
                               QStringLiteral("SyncPulsingIcon")};
    QMap<QString, IconUse> out;
    QDirIterator files(testSourcePath(QStringLiteral("../src")), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        QStringList stack;  // element type at each open brace, "" for other blocks
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            const auto e = element.match(line);
            if (e.hasMatch() && !e.captured(1).isEmpty() && iconElements.contains(e.captured(2)))
                iconElements.insert(e.captured(1));
            // The value up to the next property of a one-line element; a
            // literal compared with or joined to something is no icon name.
            auto collect = [&](QString tail, bool tinted = false) {
                tail = tail.section(QLatin1Char(';'), 0, 0);
                for (auto it = literal.globalMatch(tail); it.hasNext();) {
                    const auto m = it.next();
                    const QString before = tail.left(m.capturedStart()).trimmed();
                    const QString after = tail.mid(m.capturedEnd()).trimmed();
                    if (before.endsWith(QLatin1Char('=')) || before.endsWith(QLatin1Char('+')) ||
                        after.startsWith(QLatin1Char('+')) || after.startsWith(QLatin1Char('=')) ||
                        after.startsWith(QLatin1String("!=")))
                        continue;
                    const QString where = path.section(QLatin1Char('/'), -2) + QLatin1Char(':') + QString::number(i + 1);
                    if (!out.contains(m.captured(1)) || !tinted) out.insert(m.captured(1), {where, tinted});
                }
            };
            const QString current = e.hasMatch() ? e.captured(2) : (stack.isEmpty() ? QString() : stack.last());
            if (const auto m = iconProperty.match(line); m.hasMatch()) collect(m.captured(1));
            if (iconElements.contains(current)) {
                const bool tinted = current == QLatin1String("TintedIcon") || current == QLatin1String("SyncPulsingIcon");
                if (const auto m = nameProperty.match(line); m.hasMatch()) collect(m.captured(1), tinted);
            }
            if (line.contains(QLatin1String("\"Material Icons\""))) {
                if (const auto m = textProperty.match(line); m.hasMatch()) collect(m.captured(1));
            }
            bool first = true;
            for (QChar c : line) {
                if (c == u'{') {
                    stack << (first && e.hasMatch() ? e.captured(2) : QString());
                    first = false;
                } else if (c == u'}' && !stack.isEmpty()) {
                    stack.removeLast();
                }
            }
        }
    }
    return out;
}

bool drawable(const QString& name) {
    TintedIcon icon;
    icon.setName(name);
    return icon.known();
}

}  // namespace tessik::detail_material_icons_test

using namespace tessik::detail_material_icons_test;

TEST(MaterialIcons, EveryFixedCodePointIsInTheInstalledFont) {
    const QRawFont font = iconFont();
    ASSERT_EQ(font.familyName(), material_icons::fontFamily()) << "the icon font is not installed";
    QStringList missing;
    for (const QString& name : material_icons::aliasNames()) {
        if (!inFont(font, material_icons::codePoint(name))) missing << name;
    }
    for (const QString& name : TagIcon::availableIcons()) {
        const auto glyph = TagIcon::material(name).iconData();
        if (!glyph || !inFont(font, glyph->codepoint)) missing << QStringLiteral("tag:") + name;
    }
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

TEST(MaterialIcons, NamesOutsideTheTableResolveToTheFontsOwnGlyph) {
    const QRawFont font = iconFont();
    const QHash<QString, char32_t> package = packageCodePoints();
    ASSERT_GT(package.size(), 1000) << "the icon font package's name list is missing";
    const QStringList aliases = material_icons::aliasNames();
    int checked = 0;
    QStringList wrong;
    for (auto it = package.cbegin(); it != package.cend(); ++it) {
        if (aliases.contains(it.key()) || !font.supportsCharacter(it.value())) continue;
        const QString glyph = material_icons::glyph(it.key());
        const char32_t expected[] = {it.value()};
        // Several code points may share a glyph: the glyph is what counts.
        if (glyph.isEmpty() ||
            font.glyphIndexesForString(glyph) != font.glyphIndexesForString(QString::fromUcs4(expected, 1)))
            wrong << it.key();
        ++checked;
    }
    EXPECT_GT(checked, 1000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << ": " << wrong.mid(0, 20).join(QLatin1Char(' ')).toStdString();

    for (const char* name : {"", "no_such_icon", "Check", "check circle", "check_circle_outline_x", "no_such_icon_outlined"})
        EXPECT_EQ(material_icons::codePoint(QString::fromLatin1(name)), 0u) << name;
    // A style's name the font lacks draws its base icon.
    for (const char* style : {"edit_outlined", "edit_rounded", "edit_sharp"})
        EXPECT_EQ(material_icons::codePoint(QString::fromLatin1(style)), material_icons::codePoint(QStringLiteral("edit"))) << style;
}

TEST(MaterialIcons, EveryIconTheViewsNameIsDrawn) {
    QMap<QString, IconUse> names = viewIconNames();
    ASSERT_GT(names.size(), 40);
    // Kinds are shown in the header's frosted kind menu, drawn by TintedIcon.
    for (NoteKind kind : allNoteKinds())
        names.insert(note_header_meta::kindIconName(kind), {QStringLiteral("kindIconName"), true});
    // Named in C++: the snack of the toolbox swipe hint.
    names.insert(QStringLiteral("swipe_left"), {QStringLiteral("showToolboxSwipeHintIfNeeded"), true});
    QStringList missing;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const bool ok = it->tinted ? drawable(it.key()) : material_icons::codePoint(it.key()) != 0;
        if (!ok) missing << it.key() + QStringLiteral(" (") + it->where + QLatin1Char(')');
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

class TintedIconRender : public QuickFixture {};

TEST_F(TintedIconRender, DrawsFontGlyphsAndItsOwnShapes) {
    struct Case {
        const char* name;
        bool drawn;
    } cases[] = {{"check", true}, {"chevron-down", true}, {"article", true}, {"forum", true},
                 {"no_such_icon", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawable(QString::fromLatin1(c.name)), c.drawn);
        ASSERT_TRUE(load(QStringLiteral(R"(
import QtQuick
import Tessik
Window {
    width: 40; height: 40; color: "white"
    TintedIcon { objectName: "icon"; x: 8; y: 8; width: 24; height: 24; name: "%1"; color: "#0000ff" }
}
)").arg(QLatin1String(c.name)).toUtf8()));
        const QImage img = grab();
        int ink = 0;
        for (int y = 8; y < 32; ++y)
            for (int x = 8; x < 32; ++x) ink += qBlue(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) < 120;
        if (c.drawn) EXPECT_GT(ink, 12);
        else EXPECT_EQ(ink, 0);
    }
}
