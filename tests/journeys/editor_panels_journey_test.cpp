// The chrome around a note as a new user meets it: the empty editor area, the
// classic header with the title typed into it, a note that links here
// listed under the page and in the toolbox, and opened from there, the zoom popover,
// the edge handle under the pointer and its introduction, which pulses on the
// first start only.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>

namespace journeys::editor_panels {

const QString kPassword = QStringLiteral("panels-pass-5");

Json settingsFile(const UserFolders& folders) {
    QFile f(folders.support + QStringLiteral("/app_settings.json"));
    if (!f.open(QIODevice::ReadOnly)) return Json::object();
    return json::parseObject(f.readAll()).value_or(Json::object());
}

void writeClassicLayout(const UserFolders& folders) {
    writeAppSettings(folders, Json{{"editor", Json{{"layoutMode", "classic"}}}});
}

// The pointer rests over the item, as a user's hand would.
void hover(Journey& j, const Item& item) {
    const QPoint at = item.windowGeometry.topLeft() + item.centre();
    j.desktop().xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// A click on the note's row in the library.
void openFromLibrary(AppRun& app, const QString& title) {
    const ItemMap m = app.waitUntil(
        [&title](const ItemMap& map) {
            for (const Item& i : map.all(QStringLiteral("tileTitle"))) {
                if (i.visible && i.text == title) return true;
            }
            return false;
        },
        QStringLiteral("the library lists ") + title);
    for (const Item& i : m.all(QStringLiteral("tileTitle"))) {
        if (i.visible && i.text == title) return app.click(i);
    }
}

// The open note titled through the header, the caret back in its body.
void titleThroughTheHeader(AppRun& app, const QString& title) {
    app.click(QStringLiteral("title_read"));
    app.waitFor(QStringLiteral("title_edit"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    app.key(QStringLiteral("Return"));
    app.waitFor(QStringLiteral("titleReadText"), [&title](const Item& i) { return i.text == title; });
    waitForTheCaretInANewNotesBody(app);
}

TEST(EditorPanelsJourney, HeaderSidePanelLinksZoomAndTheEdgeHandleAsANewUserMeetsThem) {
    Journey j;
    j.run([&] {
        // This user works in the classic layout (a developer's choice in the settings).
        writeClassicLayout(j.folders());
        AppRun* app = &j.start();
        j.step("a new vault: the empty editor area asks for a first note", [&] {
            createVault(*app, QStringLiteral("Panels"), kPassword);
            app->waitFor(QStringLiteral("editorEmptyState"));
            app->waitFor(QStringLiteral("emptyCreateFirstNote"), [](const Item& i) { return i.text == QLatin1String("Create First Note"); });
        });
        j.step("the first note: the edge handle pulses, and the pointer lights it", [&] {
            newNoteWithTheCaretInItsBody(*app);
            app->waitFor(QStringLiteral("editorEdgeHandle"), [](const Item& i) { return i.checked == true; });
            hover(j, app->waitFor(QStringLiteral("edgeToolboxZone")));
            app->waitFor(QStringLiteral("editorEdgeHandle"), [](const Item& i) { return i.checked == false; }, 15000);
        });
        j.step("headings, the title typed in the header", [&] {
            titleThroughTheHeader(*app, QStringLiteral("Target"));
            for (const char* line : {"# Goals", "what we want", "## Steps", "first step"}) {
                app->type(QString::fromLatin1(line));
                app->key(QStringLiteral("Return"));
            }
            app->waitUntil([](const ItemMap& m) { return m.shownWithPrefix(QStringLiteral("editorBlock")).size() >= 4; },
                           QStringLiteral("the typed blocks"));
        });
        j.step("a second note links to the first", [&] {
            newNoteWithTheCaretInItsBody(*app);
            titleThroughTheHeader(*app, QStringLiteral("Source"));
            app->type(QStringLiteral("See [[Targ"));
            app->waitFor(QStringLiteral("wikiCompletionList"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral(" for the plan"));
        });
        j.step("back on the first note: header and the link under the page", [&] {
            openFromLibrary(*app, QStringLiteral("Target"));
            app->waitFor(QStringLiteral("titleReadText"), [](const Item& i) { return i.text == QLatin1String("Target"); });
            app->waitFor(QStringLiteral("headerBacklinkChip"));
            app->waitFor(QStringLiteral("backlinkTitle"), [](const Item& i) { return i.text == QLatin1String("Source"); });
            app->waitFor(QStringLiteral("editorStatusBar"), [](const Item& i) { return i.text.endsWith(QLatin1String("%")); });
        });
        j.step("the header's backlink chip opens the toolbox on the notes linking here", [&] {
            app->click(QStringLiteral("headerBacklinkChip"));
            app->waitFor(QStringLiteral("linksTab"));
            app->waitFor(QStringLiteral("linksRowTitle"), [](const Item& i) { return i.visible && i.text == QLatin1String("Source"); });
        });
        j.step("a listed backlink opens its note", [&] {
            app->click(app->waitFor(QStringLiteral("linksRow_0"), [](const Item& i) { return i.visible; }));
            app->waitFor(QStringLiteral("titleReadText"), [](const Item& i) { return i.text == QLatin1String("Source"); });
            app->key(QStringLiteral("Escape"));
        });
        j.step("the zoom popover: about 150 % on the slider, Escape closes it", [&] {
            app->click(QStringLiteral("zoom_level"));
            const Item slider = app->waitFor(QStringLiteral("zoomSlider"));
            // A click on the track near 150 %, then the arrow keys: the slider
            // stops on divisions of 375 / 38 %, and 153 % is the nearest to 150 %.
            app->clickAt(slider, QPoint(slider.rect.width() * 125 / 375, slider.rect.height() / 2));
            for (int i = 0; i < 12; ++i) {
                const int percent = app->waitFor(QStringLiteral("zoomPopoverPercent")).text.chopped(1).toInt();
                if (percent == 153) break;
                app->key(percent < 153 ? QStringLiteral("Right") : QStringLiteral("Left"));
                app->waitFor(QStringLiteral("zoomPopoverPercent"), [percent](const Item& i) { return i.text.chopped(1).toInt() != percent; });
            }
            app->waitFor(QStringLiteral("zoomPopoverPercent"), [](const Item& i) { return i.text == QLatin1String("153%"); });
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("zoomSlider"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        const Json saved = settingsFile(j.folders()).value("app", Json::object());
        EXPECT_TRUE(saved.value("toolboxHandleIntroShown", false)) << "the introduction is kept as shown";

        app = &j.start();
        j.step("the next start: no pulse", [&] {
            unlockAtLaunch(*app, kPassword);
            openFromLibrary(*app, QStringLiteral("Target"));
            app->waitFor(QStringLiteral("titleReadText"), [](const Item& i) { return i.text == QLatin1String("Target"); });
            const Item handle = app->waitFor(QStringLiteral("editorEdgeHandle"));
            check(handle.checked == false, QStringLiteral("the edge handle pulses again"));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Panels")), kPassword);
        QStringList titles;
        for (const Json& n : vault.notes()) titles << json::str(n, "title");
        titles.sort();
        EXPECT_EQ(titles, QStringList({"Source", "Target"}));
    });
}

}  // namespace journeys::editor_panels
