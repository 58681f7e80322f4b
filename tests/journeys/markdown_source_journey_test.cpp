// A new user switches the editor to Markdown in the settings center and
// writes a note as source: styled text on ruled paper, Enter continuing
// lists and tasks, Ctrl+B, find and replace, the program's context menu and
// selection toolbar, and a pinned formula card; after a restart the note
// holds the text exactly as written, trailing spaces and blank lines too, and
// opened and left alone it keeps the stored note's bytes. In English and in
// Chinese.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <algorithm>

namespace journeys::markdown_source {

const QString kPassword = QStringLiteral("source-ruled-page-8");

struct Look {
    const char* locale;
    const char16_t* chineseLine;
};

QString fieldText(AppRun& app) { return app.waitFor(QStringLiteral("sourceField")).text; }

void waitForText(AppRun& app, const QString& expected, const QString& what) {
    app.waitUntil(
        [&](const ItemMap& m) {
            const std::optional<Item> f = m.shown(QStringLiteral("sourceField"));
            return f && f->text == expected;
        },
        what + QStringLiteral(": ") + expected);
}

// The vault's only stored note document, as sha256sum reads it.
QString storedNoteDigest(const QString& vaultFolder) {
    const QDir notes(QDir(vaultFolder).filePath(QStringLiteral("notes")));
    const QStringList files = notes.entryList({QStringLiteral("*.json.enc")}, QDir::Files);
    check(files.size() == 1, QStringLiteral("one stored note, not ") + files.join(u','));
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {notes.filePath(files.first())});
    check(p.waitForFinished(10000) && p.exitCode() == 0, QStringLiteral("sha256sum failed"));
    return QString::fromUtf8(p.readAllStandardOutput()).section(u' ', 0, 0);
}

void runJourney(const Look& look) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"editor", Json{{"lined", true}}}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Source"), kPassword); });
        j.step("developer mode from the about dialog's version line", [&] { turnOnDeveloperMode(*app, j.desktop()); });
        j.step("the settings center's Editor section: Markdown (with preview)", [&] {
            chooseMarkdownEditing(*app, j.desktop());
        });
        j.step("a new note opens as source on ruled paper", [&] {
            app->click(QStringLiteral("newNoteButton"));
            app->click(app->waitFor(QStringLiteral("sourceField")));
            app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("# Garden plan"));
            app->key(QStringLiteral("Return"));
            // The heading names the note once it stops changing.
            app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("Garden plan"); });
            app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Area $$a^2+b^2$$ of the beds"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("## Beds"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("- soil"));
            app->key(QStringLiteral("Return"));
            waitForText(*app, QStringLiteral("# Garden plan\nArea $$a^2+b^2$$ of the beds\n## Beds\n- soil\n- "),
                        QStringLiteral("Enter after a bullet continues the list"));
            app->type(QStringLiteral("compost"));
            app->key(QStringLiteral("Return BackSpace BackSpace"));
            app->type(QStringLiteral("- [ ] a"));
            app->key(QStringLiteral("Return"));
            waitForText(*app,
                        QStringLiteral("# Garden plan\nArea $$a^2+b^2$$ of the beds\n## Beds\n- soil\n- compost\n- [ ] a\n- [ ] "),
                        QStringLiteral("Enter after a task starts an open task"));
            app->type(QStringLiteral("water"));
            app->key(QStringLiteral("Return BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace"));
            app->type(QStringLiteral("```js"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("const rows = 4; // \"north\""));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("```"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("| bed | plant |"));
            app->key(QStringLiteral("Return"));
            app->type(QString::fromUtf16(look.chineseLine));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("> keep it **simple** and `short`"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("make it bold"));
        });
        j.step("Ctrl+B wraps the word at the caret", [&] {
            app->key(QStringLiteral("ctrl+b"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> f = m.shown(QStringLiteral("sourceField"));
                    return f && f->text.endsWith(QLatin1String("make it **bold**"));
                },
                QStringLiteral("the word in bold markers"));
        });
        j.step("lines with trailing spaces, a run of blank lines and a star bullet", [&] {
            app->key(QStringLiteral("ctrl+End Return"));
            app->type(QStringLiteral("two spaces end  "));
            app->key(QStringLiteral("Return Return Return"));
            app->type(QStringLiteral("* star item"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> f = m.shown(QStringLiteral("sourceField"));
                    return f && f->text.endsWith(QLatin1String("**bold**\ntwo spaces end  \n\n\n* star item"));
                },
                QStringLiteral("the awkward lines as typed"));
            // The status line counts the source's words (about forty by now), not the rich page's that
            // never opened; it counts once typing pauses.
            app->waitFor(QStringLiteral("editorStatusBar"), [](const Item& i) {
                bool number = false;
                const int words = i.text.section(u' ', 0, 0).toInt(&number);
                return i.visible && number && words >= 30;
            });
        });
        j.step("Ctrl+F finds, Enter steps", [&] {
            app->key(QStringLiteral("ctrl+f"));
            app->waitFor(QStringLiteral("searchFindField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("be"));
            app->waitFor(QStringLiteral("searchCounter"), [](const Item& i) { return i.text == QLatin1String("1/2"); });
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("searchCounter"), [](const Item& i) { return i.text == QLatin1String("2/2"); });
        });
        j.step("Ctrl+G replaces one match", [&] {
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("sourceSearchToolbar"));
            app->key(QStringLiteral("ctrl+g"));
            app->waitFor(QStringLiteral("searchFindField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("soil"));
            app->click(QStringLiteral("searchReplaceField"));
            app->type(QStringLiteral("loam"));
            app->click(QStringLiteral("searchReplaceOne"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> f = m.shown(QStringLiteral("sourceField"));
                    return f && f->text.contains(QLatin1String("- loam\n")) && !f->text.contains(QLatin1String("soil"));
                },
                QStringLiteral("soil replaced by loam"));
            app->click(QStringLiteral("searchClose"));
            app->waitGone(QStringLiteral("sourceSearchToolbar"));
        });
        j.step("a right click shows the program's menu", [&] {
            const Item field = app->waitFor(QStringLiteral("sourceField"));
            app->rightClickAt(field, QPoint(200, 60));
            app->waitFor(QStringLiteral("frostedMenuPanel"));
        });
        j.step("the menu's Select All selects the source; the selection toolbar shows", [&] {
            app->click(QStringLiteral("frostedMenuRow3"));
            app->waitGone(QStringLiteral("frostedMenuPanel"));
            app->waitFor(QStringLiteral("sourceSelectionToolbar"));
            app->waitFor(QStringLiteral("selectionButton_bold"));
        });
        j.step("a tap on the formula shows its card, pinned it stays over a tap", [&] {
            const Item field = app->waitFor(QStringLiteral("sourceField"));
            // The second line, where the formula stands.
            app->clickAt(field, QPoint(56 + 80, 36 + 40));
            const Item card = app->waitFor(QStringLiteral("latexCard"));
            app->click(QStringLiteral("latexCardPin"));
            app->clickAt(field, QPoint(200, field.rect.height() - 20));
            app->waitFor(QStringLiteral("latexCard"));
            check(app->map().shown(QStringLiteral("latexCard")).has_value(), QStringLiteral("the pinned card closed"));
            Q_UNUSED(card)
        });
        QString written;
        j.step("quit", [&] {
            written = fieldText(*app);
            app->click(QStringLiteral("latexCardClose"));
            EXPECT_EQ(quit(*app), 0);
        });
        const QString vaultFolder = j.folders().vault(QStringLiteral("Source"));
        // As the first run left it, read by sha256sum before the note opens again.
        const QString digest = storedNoteDigest(vaultFolder);
        app = &j.start();
        j.step("after a restart the note holds the source exactly as written", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("Garden plan"); }));
            waitForText(*app, written, QStringLiteral("the text after the restart"));
        });
        j.step("quit: the note opened and left alone has the bytes it had", [&] {
            EXPECT_EQ(quit(*app), 0);
            const QString after = storedNoteDigest(vaultFolder);
            check(after == digest, QStringLiteral("sha256sum ") + digest + QStringLiteral(" became ") + after);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// Notes only looked at as source, one after another (the caret placed,
// a line selected), keep their titles, change times and places in the
// library, though their first heading is not their title.
struct LookedAt {
    const char* name;
    const char* locale;
};

class MarkdownSourceLookJourney : public ::testing::TestWithParam<LookedAt> {};

QStringList listedTitles(const ItemMap& m) {
    QList<Item> rows;
    for (const Item& i : m.all(QStringLiteral("tileTitle"))) {
        if (i.visible) rows << i;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Item& a, const Item& b) { return a.rect.top() < b.rect.top(); });
    QStringList titles;
    for (const Item& r : rows) titles << r.text;
    return titles;
}

QMap<QString, qint64> changeTimes(const VaultDump& vault) {
    QMap<QString, qint64> out;
    for (const Json& n : vault.notes()) out.insert(json::str(n, "title"), n.value("updated", qint64(0)));
    return out;
}

TEST_P(MarkdownSourceLookJourney, NotesLookedAtAsSourceKeepTheirChangeTimes) {
    const LookedAt& look = GetParam();
    Journey j;
    const QString folder = j.folders().vault(QStringLiteral("Looked"));
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"previewMode", "markdown"}});
    fillVaultWith(QStringLiteral("sample_vault_helper"), j.folders().support, kPassword, {folder, QStringLiteral("6")});
    const QMap<QString, qint64> before = changeTimes(readVault(folder, kPassword));
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/source_look_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        QStringList listed;
        j.step("three notes opened as source one after another", [&] {
            unlockAtLaunch(*app, kPassword);
            listed = listedTitles(app->settledMap());
            check(listed.size() == 6, QStringLiteral("the library lists: ") + listed.join(u','));
            for (const QString& title : {listed[3], listed[1], listed[4]}) {
                app->click(waitForTitleRow(*app, title));
                app->waitUntil([&](const ItemMap& m) {
                    for (const Item& t : m.shownWithPrefix(QStringLiteral("tabTitle"))) {
                        if (t.text == title) return true;
                    }
                    return false;
                }, QStringLiteral("a tab for ") + title);
                const Item field = app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.visible && !i.text.isEmpty(); });
                // The caret placed in the text and moved, as a reader does.
                app->clickAt(field, QPoint(120, 12));
                app->key(QStringLiteral("Down"));
                app->key(QStringLiteral("shift+End"));
            }
            // Time for a save of what was shown, were there one.
            QThread::msleep(3000);
            check(listedTitles(app->settledMap()) == listed,
                  QStringLiteral("the library lists: ") + listedTitles(app->map()).join(u',') + QStringLiteral(" (before: ") +
                      listed.join(u',') + u')');
            shot("looked");
        });
        j.step("quit: no note's change time moved", [&] {
            EXPECT_EQ(quit(*app), 0);
            const QMap<QString, qint64> after = changeTimes(readVault(folder, kPassword));
            QStringList moved;
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (after.value(it.key()) != it.value()) {
                    moved << it.key() + QStringLiteral(" changed at ") + QString::number(after.value(it.key())) +
                                 QStringLiteral(", was ") + QString::number(it.value());
                }
            }
            check(moved.isEmpty(), moved.join(QStringLiteral("; ")));
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, MarkdownSourceLookJourney,
                         ::testing::Values(LookedAt{"english", "en"}, LookedAt{"chinese", "zh"}),
                         [](const ::testing::TestParamInfo<LookedAt>& info) { return std::string(info.param.name); });

TEST(MarkdownSourceJourney, WrittenAsSourceInEnglish) { runJourney({"en", u"a Chinese line \u4E2D\u6587\u4E00\u884C stays on its rule"}); }

TEST(MarkdownSourceJourney, WrittenAsSourceInChinese) { runJourney({"zh", u"\u4E2D\u6587\u4E00\u884C\u7559\u5728\u7EBF\u4E0A"}); }

}  // namespace journeys::markdown_source
