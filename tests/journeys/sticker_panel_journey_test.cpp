// A new user decorates a note from the sticker panel: the note opened from
// the library, Ctrl+Shift+D in its text, the tabs browsed (the seal stamps
// only in Chinese), a stamp placed on the page; the next opening starts on
// "Recently used" with that stamp first, and the vault's list holds it. Then
// My Library → Add image → a PNG from the file chooser: its tile shows, a tap
// places it beside the stamp, and the machine's library holds it sealed and
// the vault a sealed copy. The settings center exports the library to a ZIP
// and imports it again; after a restart, and after another with the
// machine's library gone, the note draws both, the picture from the vault's
// copy. With AI pointed at a local provider, "AI Pick" shows the model's
// picks and one is placed; My Library's AI tile makes four stickers through
// the image API, and a second run is cancelled while it waits, keeping the
// form. In English on the light theme and in Chinese on the dark one, with
// screens.
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "support/image_bytes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace journeys::sticker_panel {

const QString kPassword = QStringLiteral("tape-and-seals-29");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString stamp;
    int stampCount;
    QString stampsLabel, recentLabel, titleText;
    QStringList titles;
    QString save, exported, imported;
    QString reason, cancelled;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("stamp-done"), 10, QStringLiteral("Stamps"), QStringLiteral("Recently used"),
         QStringLiteral("Decorations"), {QStringLiteral("Field Notes"), QStringLiteral("Errands")}, QStringLiteral("Save"),
         QStringLiteral("Material Library exported."), QStringLiteral("Import complete: 1 added · 0 skipped · 0 failed."),
         QStringLiteral("An idea worth keeping"), QStringLiteral("Cancelled")},
        {"chinese_dark", "zh", "dark", QStringLiteral("stamp-cn-yin"), 15, QStringLiteral("印章"), QStringLiteral("最近用过"),
         QStringLiteral("装饰"), {QStringLiteral("野外笔记"), QStringLiteral("杂事")}, QStringLiteral("保存"),
         QStringLiteral("素材库已导出。"), QStringLiteral("导入完成：新增 1 · 跳过 0 · 失败 0。"),
         QStringLiteral("值得记下的点子"), QStringLiteral("已取消")},
    };
    return all;
}

void shot(Journey& j, const Look& look, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + u'-' + name + QStringLiteral(".png")));
}

// The tiles the panel shows, in reading order.
QStringList tiles(const ItemMap& m) {
    QList<Item> shown = m.shownWithPrefix(QStringLiteral("stickerTile_"));
    std::sort(shown.begin(), shown.end(), [](const Item& a, const Item& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    QStringList out;
    for (const Item& i : shown) out << i.name.mid(12);
    return out;
}

// The chips in reading order, the chosen one marked with a "*".
QStringList chips(const ItemMap& m) {
    QList<Item> shown = m.shownWithPrefix(QStringLiteral("stickerTab_"));
    std::sort(shown.begin(), shown.end(), [](const Item& a, const Item& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    QStringList out;
    for (const Item& i : shown) out << i.name.mid(11) + (i.checked == true ? QStringLiteral("*") : QString());
    return out;
}

// Pixels of the leaf's yellow heart inside the placed decorations, as drawn
// in the window: the user's own picture, not a placeholder.
int leafPixels(Journey& j, const QList<Item>& items) {
    int n = 0;
    for (const Item& item : items) {
        const QImage shot = j.desktop().grabWindow(item.window);
        for (int y = item.rect.top(); y <= item.rect.bottom(); ++y) {
            for (int x = item.rect.left(); x <= item.rect.right(); ++x) {
                if (!shot.rect().contains(x, y)) continue;
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 150 && c.green() > 140 && c.blue() < 110 && c.red() - c.blue() > 100) ++n;
            }
        }
    }
    return n;
}

QList<Item> placed(const ItemMap& m) {
    QList<Item> out;
    for (const Item& i : m.shownWithPrefix(QStringLiteral("decoration_deco-"))) {
        if (!i.rect.isEmpty()) out << i;
    }
    return out;
}

// A click into the note's text, then Ctrl+Shift+D: the panel at rest.
void openPanel(AppRun& app, const QString& body) {
    const ItemMap m = app.settledMap();
    bool clicked = false;
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.startsWith(body)) {
            app.clickAt(b, QPoint(b.rect.width() - 4, b.rect.height() / 2));
            clicked = true;
            break;
        }
    }
    check(clicked, QStringLiteral("the note's text is not shown"));
    app.key(QStringLiteral("ctrl+shift+d"));
    app.waitUntil([](const ItemMap& map) { return map.shown(QStringLiteral("stickerPanel")) && !map.moving(); },
                  QStringLiteral("the sticker panel at rest"));
}

// The model's pick for the suggestions row: a light bulb, a stamp, a sticky
// note and a tape strip (which gets no tile).
Json suggesterAnswers(const Look& look) {
    Json suggestions = Json::array();
    suggestions.push_back(Json{{"resourceId", "sticker-lightbulb"}, {"reason", json::toStd(look.reason)}});
    suggestions.push_back(Json{{"resourceId", "stamp-done"}, {"reason", "Done [here](https://example.com/x)"}});
    suggestions.push_back(Json{{"resourceId", "sticky-note-green"}, {"reason", "memo"}});
    suggestions.push_back(Json{{"resourceId", "tape-pink-solid"}, {"reason", "tape"}});
    return Json{{"Recommend exactly 4 decorations", json::dump(Json{{"suggestions", suggestions}}).toStdString()}};
}

int libraryBlobs(Journey& j) {
    return int(QDir(j.folders().support + QStringLiteral("/material_library/blobs")).entryList({QStringLiteral("*.bin")}, QDir::Files).size());
}

class StickerPanelJourney : public ::testing::TestWithParam<Look> {};

TEST_P(StickerPanelJourney, AStampPlacedFromThePanelHeadsTheRecentTabNextTime) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme}, {"locale", look.locale}});
    const QString body = QStringLiteral("Moss on the north side of every stone");
    // A picture of the user's own in the home folder: a leaf on a round.
    const QString picture = j.folders().home + QStringLiteral("/leaf.png");
    {
        QImage image(96, 96, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x43, 0xA0, 0x47));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(8, 8, 80, 80));
        p.setBrush(QColor(0xFF, 0xEB, 0x3B));
        p.drawEllipse(QRectF(34, 20, 28, 56));
        p.end();
        QFile f(picture);
        check(f.open(QIODevice::WriteOnly) && f.write(test_images::encode(image, "PNG")) > 0, QStringLiteral("the picture written"));
    }
    QString libraryTile;
    QTemporaryDir answers;
    ModelServer model(suggesterAnswers(look), answers.filePath(QStringLiteral("answers.json")));
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Meadow"));
        j.step("a vault with two notes; the first opened from the library", [&] {
            createVault(*app, QStringLiteral("Meadow"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithBodyAndTitle(*app, look.titles[0], body);
            newNoteWithBodyAndTitle(*app, look.titles[1], QStringLiteral("Bread, stamps, string"));
            app->click(waitForTitleRow(*app, look.titles[0]));
            app->waitUntil(
                [&](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.text.startsWith(body)) return true;
                    }
                    return false;
                },
                QStringLiteral("the first note's text"));
        });
        j.step("Ctrl+Shift+D: nothing used yet, the panel opens on the asset pack", [&] {
            openPanel(*app, body);
            const ItemMap m = app->settledMap();
            check(m.shown(QStringLiteral("stickerPanelTitle"))->text == look.titleText, QStringLiteral("the panel's title"));
            const QStringList c = chips(m);
            check(c.value(0) == QLatin1String("__library__") && c.value(1) == QLatin1String("builtin.dude*"),
                  QStringLiteral("the chips read ") + c.join(u' '));
            check(!c.contains(QStringLiteral("__recent__")), QStringLiteral("a recent tab before any use"));
            check(tiles(m).value(0) == QLatin1String("ink-cat-happy"), QStringLiteral("the tiles ") + tiles(m).join(u' '));
            shot(j, look, QStringLiteral("01-panel"));
        });
        j.step("the Stamps chip shows the stamps of the interface's language", [&] {
            const Item stamps = app->waitFor(QStringLiteral("stickerTab_builtin.stamps"));
            check(stamps.text.isEmpty() || stamps.text.contains(look.stampsLabel), QStringLiteral("the chip reads ") + stamps.text);
            app->click(stamps);
            const ItemMap m = app->waitUntil(
                [](const ItemMap& map) { return tiles(map).value(0) == QLatin1String("stamp-done") && !map.moving(); },
                QStringLiteral("the stamps grid"));
            const QStringList shown = tiles(m);
            check(shown.size() == look.stampCount, QStringLiteral("the stamps grid holds ") + shown.join(u' '));
            const bool seals = std::any_of(shown.cbegin(), shown.cend(), [](const QString& t) { return t.startsWith(u"stamp-cn-"); });
            check(seals == (look.stampCount == 15), QStringLiteral("seal stamps in the wrong language"));
            shot(j, look, QStringLiteral("02-stamps"));
        });
        j.step("a tap on a stamp places it on the page", [&] {
            app->click(app->waitFor(QStringLiteral("stickerTile_") + look.stamp));
            app->waitGone(QStringLiteral("stickerPanel"));
            app->waitUntil([](const ItemMap& m) { return placed(m).size() == 1; }, QStringLiteral("the stamp on the page"));
            shot(j, look, QStringLiteral("03-placed"));
        });
        j.step("the next opening starts on Recently used, the stamp first", [&] {
            openPanel(*app, body);
            const ItemMap m = app->settledMap();
            const QStringList c = chips(m);
            check(c.value(0) == QLatin1String("__recent__*"), QStringLiteral("the chips read ") + c.join(u' '));
            check(c.value(2) == QLatin1String("builtin.stamps"), QStringLiteral("the used pack not first: ") + c.join(u' '));
            check(tiles(m) == QStringList{look.stamp}, QStringLiteral("the recent tiles ") + tiles(m).join(u' '));
            shot(j, look, QStringLiteral("04-recent"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("stickerPanel"));
            check(placed(app->map()).size() == 1, QStringLiteral("closing the panel placed something"));
        });
        j.step("the vault's recent list holds the stamp", [&] {
            const QString file = QDir(folder).filePath(QStringLiteral(".decoration_usage.json"));
            EXPECT_EQ(jqCompact(file, QStringLiteral(".")), QStringLiteral("[\"%1\"]").arg(look.stamp));
        });
        j.step("My Library → Add image → a PNG from the chooser: its tile shows", [&] {
            openPanel(*app, body);
            app->click(app->waitFor(QStringLiteral("stickerTab___library__")));
            app->waitFor(QStringLiteral("stickerLibraryEmpty"));
            shot(j, look, QStringLiteral("05-library-empty"));
            app->click(app->waitFor(QStringLiteral("stickerLibraryButtonAdd")));
            app->waitFor(QStringLiteral("fileDialogListView"));
            app->key(QStringLiteral("ctrl+l"));
            app->key(QStringLiteral("ctrl+a"));
            app->type(picture);
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("fileDialogListView"));
            const ItemMap m = app->waitUntil(
                [](const ItemMap& map) { return !map.shownWithPrefix(QStringLiteral("stickerLibraryItem_user-")).isEmpty() && !map.moving(); },
                QStringLiteral("the picture's tile in the library"), 30000);
            check(!m.shown(QStringLiteral("stickerLibraryError")), QStringLiteral("the library says ") +
                                                                     m.shown(QStringLiteral("stickerLibraryErrorText")).value_or(Item{}).text);
            libraryTile = m.shownWithPrefix(QStringLiteral("stickerLibraryItem_user-")).first().name.mid(19);
            shot(j, look, QStringLiteral("06-library-added"));
        });
        j.step("a tap on it places it beside the stamp", [&] {
            app->click(app->waitFor(QStringLiteral("stickerLibraryItem_") + libraryTile));
            app->waitGone(QStringLiteral("stickerPanel"));
            app->waitUntil([](const ItemMap& m) { return placed(m).size() == 2; }, QStringLiteral("the picture on the page"));
            shot(j, look, QStringLiteral("07-picture-placed"));
            const QString library = j.folders().support + QStringLiteral("/material_library");
            check(QFile::exists(library + QStringLiteral("/blobs/") + libraryTile.mid(5) + QStringLiteral(".bin")),
                  QStringLiteral("no sealed copy in the library"));
            QFile sealed(library + QStringLiteral("/blobs/") + libraryTile.mid(5) + QStringLiteral(".bin"));
            check(sealed.open(QIODevice::ReadOnly) && !sealed.read(16).contains("PNG"), QStringLiteral("the library's copy is not sealed"));
            const QString file = QDir(folder).filePath(QStringLiteral(".decoration_usage.json"));
            EXPECT_EQ(jqCompact(file, QStringLiteral(".[0]")), QStringLiteral("\"%1\"").arg(libraryTile));
        });
        j.step("the picture is copied into the vault, sealed, for other machines", [&] {
            const QDir blobs(QDir(folder).filePath(QStringLiteral("decoration_blobs")));
            QStringList copies;
            for (Deadline d(30000); !d.passed(); QThread::msleep(100)) {
                copies = blobs.entryList(QDir::Files);
                if (!copies.isEmpty()) break;
            }
            check(copies.size() == 1, QStringLiteral("the vault holds the copies ") + copies.join(u' '));
            QFile copy(blobs.filePath(copies.value(0)));
            check(copy.open(QIODevice::ReadOnly) && !copy.readAll().contains("IHDR"), QStringLiteral("the vault's copy is not sealed"));
        });
        QString backup;
        j.step("Settings → Backup → Export backup: a ZIP of the plain picture where the user saved it", [&] {
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_backup"));
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("materialLibraryExport")));
            const Item field = app->waitFor(
                QStringLiteral("fileNameTextField"), [](const Item& i) { return i.text.startsWith(u"material_library_backup_"); }, 60000);
            check(field.text.endsWith(u".zip"), QStringLiteral("the proposed name ") + field.text);
            std::optional<Item> save;
            app->waitUntil([&](const ItemMap& m) { return (save = shownWithText(m, QStringLiteral("label"), look.save)).has_value(); },
                           QStringLiteral("the save dialog's Save button"));
            app->click(*save);
            app->waitFor(QStringLiteral("materialLibraryMessageText"), [&](const Item& i) { return i.text == look.exported; }, 60000);
            for (const QString& where : {j.folders().home + QStringLiteral("/Documents/"), j.folders().home + u'/'}) {
                if (QFile::exists(where + field.text)) backup = where + field.text;
            }
            check(!backup.isEmpty(), QStringLiteral("no backup saved as ") + field.text);
            // Read back by another program: the picture as a plain PNG, the manifest, every entry whole.
            QProcess unzip;
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), backup});
            check(unzip.waitForFinished(30000) && unzip.exitCode() == 0, QStringLiteral("unzip cannot list the backup"));
            const QString listed = QString::fromUtf8(unzip.readAllStandardOutput());
            check(listed.contains(QStringLiteral("blobs/") + libraryTile + QStringLiteral(".png")) && listed.contains(u"manifest.json"),
                  QStringLiteral("the backup lists ") + listed);
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), backup});
            check(unzip.waitForFinished(30000) && unzip.exitCode() == 0, QStringLiteral("the backup does not test whole"));
            shot(j, look, QStringLiteral("08-backup-exported"));
        });
        j.step("Import backup with that file: its picture counts as added and no second copy is made", [&] {
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("materialLibraryImport")));
            app->waitFor(QStringLiteral("fileDialogListView"));
            app->key(QStringLiteral("ctrl+l"));
            app->key(QStringLiteral("ctrl+a"));
            app->type(backup);
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("fileDialogListView"));
            app->waitFor(QStringLiteral("materialLibraryMessageText"), [&](const Item& i) { return i.text == look.imported; }, 60000);
            const QDir sealed(j.folders().support + QStringLiteral("/material_library/blobs"));
            check(sealed.entryList({QStringLiteral("*.bin")}, QDir::Files).size() == 1, QStringLiteral("the library holds ") +
                                                                                         sealed.entryList(QDir::Files).join(u' '));
            shot(j, look, QStringLiteral("09-backup-imported"));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("AI pointed at a local provider: the panel offers AI Pick", [&] {
            setUpLocalAi(*app, j.desktop(), model.openAiBase());
            openPanel(*app, body);
            app->waitFor(QStringLiteral("stickerSuggestPick"));
        });
        j.step("AI Pick: the model's stickers as tiles, the tape without one; a tap places the bulb", [&] {
            app->click(QStringLiteral("stickerSuggestPick"));
            const ItemMap m = app->waitUntil(
                [](const ItemMap& map) { return map.shown(QStringLiteral("stickerSuggestion_sticker-lightbulb")) && !map.moving(); },
                QStringLiteral("the suggestions"), 60000);
            check(m.shown(QStringLiteral("stickerSuggestion_stamp-done")) && m.shown(QStringLiteral("stickerSuggestion_sticky-note-green")),
                  QStringLiteral("a suggestion missing"));
            check(!m.shown(QStringLiteral("stickerSuggestion_tape-pink-solid")), QStringLiteral("the tape got a tile"));
            check(m.shown(QStringLiteral("stickerSuggestDismiss")).has_value(), QStringLiteral("no close button"));
            shot(j, look, QStringLiteral("12-suggestions"));
            app->click(QStringLiteral("stickerSuggestion_sticker-lightbulb"));
            app->waitGone(QStringLiteral("stickerPanel"));
            app->waitUntil([](const ItemMap& map) { return placed(map).size() == 3; }, QStringLiteral("the bulb on the page"));
            const QString file = QDir(folder).filePath(QStringLiteral(".decoration_usage.json"));
            EXPECT_EQ(jqCompact(file, QStringLiteral(".[0]")), QStringLiteral("\"%1\"").arg(libraryTile)) << "a suggestion is not a recent use";
        });
        j.step("My Library → AI Generate: four stickers from the image API join the library", [&] {
            openPanel(*app, body);
            app->click(app->waitFor(QStringLiteral("stickerTab___library__")));
            app->click(app->waitFor(QStringLiteral("stickerLibraryTileAi")));
            app->waitUntil([](const ItemMap& map) { return map.shown(QStringLiteral("aiStickerDialog")) && !map.moving(); },
                           QStringLiteral("the AI sticker dialog"));
            app->click(QStringLiteral("aiStickerPrompt"));
            app->type(QStringLiteral("a small fox"));
            shot(j, look, QStringLiteral("13-ai-dialog"));
            app->click(QStringLiteral("aiStickerGenerate"));
            app->waitGone(QStringLiteral("aiStickerDialog"), 60000);
            const ItemMap m = app->waitUntil(
                [](const ItemMap& map) { return map.shownWithPrefix(QStringLiteral("stickerLibraryItem_user-")).size() == 5 && !map.moving(); },
                QStringLiteral("five pictures in the library"), 60000);
            check(libraryBlobs(j) == 5, QStringLiteral("the library holds %1 sealed pictures").arg(libraryBlobs(j)));
            shot(j, look, QStringLiteral("14-ai-generated"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("stickerPanel"));
        });
        j.step("a second run is cancelled while it waits: the form comes back and says so", [&] {
            openPanel(*app, body);
            app->click(app->waitFor(QStringLiteral("stickerTab___library__")));
            app->click(app->waitFor(QStringLiteral("stickerLibraryTileAi")));
            app->waitUntil([](const ItemMap& map) { return map.shown(QStringLiteral("aiStickerDialog")) && !map.moving(); },
                           QStringLiteral("the AI sticker dialog"));
            app->click(QStringLiteral("aiStickerPrompt"));
            app->type(QStringLiteral("a fox that never comes [hold]"));
            app->click(QStringLiteral("aiStickerCount7"));
            app->click(QStringLiteral("aiStickerGenerate"));
            app->waitFor(QStringLiteral("aiStickerLoading"));
            shot(j, look, QStringLiteral("15-ai-loading"));
            app->click(QStringLiteral("aiStickerStop"));
            app->waitFor(QStringLiteral("aiStickerErrorText"), [&](const Item& i) { return i.text == look.cancelled; }, 60000);
            const ItemMap m = app->settledMap();
            check(m.shown(QStringLiteral("aiStickerForm")).has_value() && !m.shown(QStringLiteral("aiStickerRetry")),
                  QStringLiteral("the form without Retry"));
            check(m.shown(QStringLiteral("aiStickerPrompt"))->text == u"a fox that never comes [hold]", QStringLiteral("the prompt kept"));
            shot(j, look, QStringLiteral("16-ai-cancelled"));
            app->click(QStringLiteral("aiStickerCancel"));
            app->waitGone(QStringLiteral("aiStickerDialog"));
            check(libraryBlobs(j) == 5, QStringLiteral("the cancelled run added pictures"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("stickerPanel"));
        });
        const auto reopen = [&](const QString& name) {
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, look.titles[0]));
            app->waitUntil([&](const ItemMap& m) { return placed(m).size() == 3 && !m.moving() && leafPixels(j, placed(m)) > 40; },
                           QStringLiteral("the stamp, the bulb and the picture drawn after the restart"), 60000);
            shot(j, look, name);
        };
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        app = &j.start();
        j.step("after a restart the note draws the stamp and the picture", [&] { reopen(QStringLiteral("10-restarted")); });
        j.step("quit, and the machine's library removed", [&] {
            EXPECT_EQ(quit(*app), 0);
            check(QDir(j.folders().support + QStringLiteral("/material_library")).removeRecursively(), QStringLiteral("the library not removed"));
        });
        app = &j.start();
        j.step("without the library the picture is drawn from the vault's copy", [&] { reopen(QStringLiteral("11-from-vault-copy")); });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, StickerPanelJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::sticker_panel
