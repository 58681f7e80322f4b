// The tab bar as a new user meets it: four notes open in tabs; the last one,
// held and dragged, lands before the first, and the order is there after a
// restart. Resting on a tab shows its note's thumbnail, a right click its menu, and
// the bar's more button its menu. A tab dragged well below the bar opens in
// a window of its own, and the tab menu's merge brings it back. The header's
// kind set to Task offers its page style, which changes the paper and stays
// the library's colour for the note after a restart. A link to a missing note
// offers to create it, and Create opens the new note. English and Chinese.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

namespace journeys::tab_bar {

const QString kPassword = QStringLiteral("tab-lantern-58");

struct Look {
    const char* name;
    const char* locale;
    QString openInNewWindow, merge, applyKindStyle, missingNote, moreNewNote;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("Open in New Window"), QStringLiteral("Merge All Windows Here"),
         QStringLiteral("Apply Kind Style"), QStringLiteral("Note Does Not Exist"), QStringLiteral("New Note")},
        {"chinese", "zh", QStringLiteral("在新窗口中打开"), QStringLiteral("将所有窗口合并到此处"),
         QStringLiteral("应用类型样式"), QStringLiteral("笔记不存在"), QStringLiteral("新建笔记")},
    };
    return all;
}

// Presses on the tab, holds it until the bar lifts it (the long press needs
// the pointer still on the tab when it ends, however late a busy application
// gets to it) and moves in small steps to `to` (window coordinates) before
// letting go.
void holdAndDrag(AppRun& app, Journey& j, const Item& tab, QPoint to) {
    const QPoint from = tab.centre();
    pointerTo(j, tab, from);
    xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
    app.waitFor(QStringLiteral("tabDragImage"));
    for (int s = 1; s <= 12; ++s) {
        pointerTo(j, tab, from + (to - from) * s / 12);
        QThread::msleep(40);
    }
    // The lifted tab under the pointer at its last place before the release.
    app.waitUntil(
        [&](const ItemMap& m) {
            const std::optional<Item> image = m.shown(QStringLiteral("tabDragImage"));
            return image && image->rect.adjusted(-4, -4, 4, 4).contains(to);
        },
        QStringLiteral("the lifted tab under the pointer"));
    xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
}

QStringList tabTitles(const ItemMap& m) {
    QStringList out;
    for (int i = 0;; ++i) {
        const std::optional<Item> t = m.shown(QStringLiteral("tabTitle%1").arg(i));
        if (!t) return out;
        out << t->text;
    }
}

void waitForTabs(AppRun& app, const QStringList& titles) {
    app.waitUntil([&](const ItemMap& m) { return tabTitles(m) == titles; },
                  QStringLiteral("the tabs ") + titles.join(QStringLiteral(", ")));
}

// A new note with a first line, titled in its title field.
void newTitledNote(AppRun& app, const QString& title) {
    newNoteWithTheCaretInItsBody(app);
    app.type(QStringLiteral("First words of ") + title);
    app.click(app.waitFor(QStringLiteral("titleField")));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    // The title is taken when the field lets go of the keyboard.
    for (const Item& b : app.map().shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.startsWith(QLatin1String("First words"))) {
            app.click(b);
            break;
        }
    }
    app.waitUntil([&title](const ItemMap& m) { return shownWithText(m, QStringLiteral("tileTitle"), title).has_value(); },
                  QStringLiteral("the library row of ") + title);
}

std::optional<Item> rowWithLabel(const ItemMap& m, const QString& label) {
    for (const Item& i : m.all(QStringLiteral("rowLabel"))) {
        if (i.visible && i.text == label) return i;
    }
    return std::nullopt;
}

Item waitForRow(AppRun& app, const QString& label) {
    std::optional<Item> row;
    app.waitUntil([&](const ItemMap& m) { return (row = rowWithLabel(m, label)).has_value(); },
                  QStringLiteral("the menu row ") + label);
    return *row;
}

class TabBarJourney : public ::testing::TestWithParam<Look> {};

TEST_P(TabBarJourney, FourTabsReorderedPreviewedPoppedOutMergedStyledAndLinked) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QStringList notes = {QStringLiteral("Alder"), QStringLiteral("Birch"), QStringLiteral("Cedar"),
                               QStringLiteral("Dogwood")};
    QString vaultFolder;
    // Named screenshots for a person to look at, when asked for.
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shoot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/tabs_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and four notes, each in its tab", [&] {
            createVault(*app, QStringLiteral("Tabs"), kPassword);
            vaultFolder = j.folders().vault(QStringLiteral("Tabs"));
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            for (const QString& n : notes) newTitledNote(*app, n);
            waitForTabs(*app, notes);
            shoot("bar");
        });
        j.step("the last tab, held and dragged, lands before the first", [&] {
            const Item first = app->waitFor(QStringLiteral("tab0"));
            const Item last = app->waitFor(QStringLiteral("tab3"));
            // The drop point lies half a tab left of the pointer: inside the first tab.
            holdAndDrag(*app, j, last, QPoint(first.rect.left() + first.rect.width() * 9 / 10, first.centre().y()));
            waitForTabs(*app, {notes[3], notes[0], notes[1], notes[2]});
        });
        j.step("resting on a tab shows its note's thumbnail below it", [&] {
            const Item tab = app->waitFor(QStringLiteral("tab2"));
            pointerTo(j, tab, tab.centre() + QPoint(-10, 0));
            const Item card = app->waitFor(QStringLiteral("tabPreviewCard"), [](const Item& i) { return i.visible; });
            // Centred under the tab, or held 8 pixels inside the window's edges.
            const int left = std::clamp(tab.centre().x() - 100, 8, std::max(8, card.windowGeometry.width() - 208));
            check(card.rect.top() >= tab.rect.bottom() && qAbs(card.rect.left() - left) <= 2 && card.rect.width() == 200,
                  QStringLiteral("the preview is not under its tab: ") + card.describe() + QStringLiteral(" / ") + tab.describe());
            // The picture is the note's page: its title written on it.
            app->waitUntil([&](const ItemMap& m) {
                const std::optional<Item> picture = m.shown(QStringLiteral("tabPreviewPicture"));
                return picture && inkPixels(j.desktop().grabWindow(picture->window), picture->rect) > 40;
            }, QStringLiteral("the thumbnail drawn"));
            check(!app->map().shown(QStringLiteral("tabPreviewLabel")), QStringLiteral("the title label shows beside the thumbnail"));
            shoot("preview");
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("tabPreviewCard"));
        });
        j.step("a right click opens the tab menu, the more button its own", [&] {
            const Item tab = app->waitFor(QStringLiteral("tab1"));
            app->rightClickAt(tab, tab.centre() - tab.rect.topLeft());
            waitForRow(*app, look.openInNewWindow);
            waitForRow(*app, look.merge);
            shoot("tab-menu");
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("frostedMenuPanel"));
            app->click(QStringLiteral("tabBarMore"));
            waitForRow(*app, look.moreNewNote);
            shoot("more-menu");
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("frostedMenuPanel"));
        });
        std::unique_ptr<SubWindowRun> editor;
        j.step("a tab dragged 61 px below the bar opens in its own window", [&] {
            const Item tab = app->waitFor(QStringLiteral("tab3"));
            // The image's top edge follows the pointer: the tab's height plus 61 below the bar's bottom.
            holdAndDrag(*app, j, tab, tab.centre() + QPoint(0, tab.rect.height() + 61 + 4));
            editor = app->subWindow(QStringLiteral("editor1"));
            waitForTabs(*app, {notes[3], notes[0], notes[1]});
        });
        j.step("the tab menu's merge brings the window's note back as a tab", [&] {
            // Back in the main window, as a user clicks on it.
            const std::optional<Item> bar = app->map().shown(QStringLiteral("tabBar"));
            check(bar.has_value(), QStringLiteral("the main window's tab bar is gone"));
            xdo(j, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(bar->window)});
            const Item tab = app->waitFor(QStringLiteral("tab0"));
            app->rightClickAt(tab, tab.centre() - tab.rect.topLeft());
            app->click(waitForRow(*app, look.merge));
            for (Deadline closed(10000); editor->running() && !closed.passed();) QThread::msleep(50);
            check(!editor->running(), QStringLiteral("the editor window did not close"));
            app->waitUntil([&](const ItemMap& m) { return tabTitles(m).contains(notes[2]); },
                           QStringLiteral("the merged note back in a tab"));
        });
        j.step("the header's kind set to Task offers its page style", [&] {
            const Item tab = app->waitFor(QStringLiteral("tab0"));
            app->click(tab);
            app->waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.visible && i.text == notes[3]; });
            app->click(QStringLiteral("kindIcon"));
            app->click(QStringLiteral("frostedMenuRow1"));
            app->waitFor(QStringLiteral("tabDialogTitle"), [&](const Item& i) { return i.visible && i.text == look.applyKindStyle; });
            shoot("kind-dialog");
            app->click(QStringLiteral("tabDialog_apply"));
            app->waitGone(QStringLiteral("tabDialogTitle"));
            const QString hints = QDir(vaultFolder).filePath(QStringLiteral("style_hints.json"));
            app->waitUntil([&](const ItemMap&) {
                return QFile::exists(hints) && jqCompact(hints, QStringLiteral("[.[]]")) == QLatin1String("[\"#FFF8F0\"]");
            },
                           QStringLiteral("the note's paper recorded as its hint"));
            shoot("task-paper");
        });
        j.step("a link to a missing note offers to create it", [&] {
            app->click(QStringLiteral("tab1"));
            app->waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.visible && i.text == notes[0]; });
            std::optional<Item> body;
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text.contains(QLatin1String("First words of"))) return (body = b).has_value();
                }
                return false;
            }, QStringLiteral("the note's first line"));
            app->clickAt(*body, QPoint(body->rect.width() - 4, body->rect.height() / 2));
            app->key(QStringLiteral("End"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("See [[Juniper]] soon"), 40);
            app->key(QStringLiteral("Escape"));
            std::optional<Item> linkLine;
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text.contains(QLatin1String("Juniper")) && b.text.endsWith(QLatin1String("soon"))) {
                        return (linkLine = b).has_value();
                    }
                }
                return false;
            }, QStringLiteral("the line with the link"));
            // Ctrl and a click on the link's words follow it.
            xdo(j, {QStringLiteral("keydown"), QStringLiteral("ctrl")});
            app->clickAt(*linkLine, QPoint(60, linkLine->rect.height() / 2));
            xdo(j, {QStringLiteral("keyup"), QStringLiteral("ctrl")});
            app->waitFor(QStringLiteral("tabDialogTitle"), [&](const Item& i) { return i.visible && i.text == look.missingNote; });
            shoot("missing-note");
            app->click(QStringLiteral("tabDialog_create"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.visible && i.text == QLatin1String("Juniper"); });
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        app = &j.start();
        j.step("after a restart the order and the hint are kept", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitUntil([&](const ItemMap& m) {
                const QStringList t = tabTitles(m);
                return t.size() >= 4 && t.mid(0, 2) == QStringList({notes[3], notes[0]});
            }, QStringLiteral("the tabs in their dragged order"));
            const QString hints = QDir(vaultFolder).filePath(QStringLiteral("style_hints.json"));
            check(jqCompact(hints, QStringLiteral("[.[]]")) == QLatin1String("[\"#FFF8F0\"]"),
                  QStringLiteral("the hints hold ") + jqCompact(hints, QStringLiteral(".")));
            shoot("after-restart");
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

// A long note scrolled down shows the mini header with its title, whose pill
// comes up under the pointer and whose click goes back to the top. Change
// Kind's keys open the kind picker at the page's middle, which turns the new
// note (a journal) into a project without offering a style; the more menu's
// Print Note opens the print preview.
struct LongLook {
    const char* name;
    const char* locale;
    QString project, applyKindStyle, printNote;
};

class LongNoteJourney : public ::testing::TestWithParam<LongLook> {};

TEST_P(LongNoteJourney, ScrolledShowsTheMiniHeaderAndTheKindPickerAndPrintAreReached) {
    const LongLook& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QString title = QStringLiteral("Long walk");
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shoot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/tabs_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault and a note of forty lines", [&] {
            createVault(*app, QStringLiteral("Walks"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newTitledNote(*app, title);
            app->key(QStringLiteral("End"));
            for (int i = 1; i <= 40; ++i) {
                app->key(QStringLiteral("Return"));
                app->type(QStringLiteral("Step %1 along the river").arg(i), 5);
            }
        });
        j.step("scrolled to its end, the mini header names the note", [&] {
            const Item bar = app->waitFor(QStringLiteral("miniHeaderBar"), [](const Item& i) { return i.visible; });
            check(!app->map().shown(QStringLiteral("miniHeaderPill")).has_value(), QStringLiteral("the pill shows before a hover"));
            check(!app->map().shown(QStringLiteral("titleField")).has_value(), QStringLiteral("the note header is still on screen"));
            pointerTo(j, bar, bar.centre());
            const Item pill = app->waitFor(QStringLiteral("miniHeaderPill"), [](const Item& i) { return i.visible; });
            app->waitFor(QStringLiteral("miniHeaderTitle"), [&](const Item& i) { return i.visible && i.text == title; });
            check(bar.rect.width() <= 300 && bar.rect.height() == 36, QStringLiteral("the bar's size: ") + bar.describe());
            const Item strip = app->waitFor(QStringLiteral("paneToolbar"));
            check(bar.rect.top() >= strip.rect.bottom(),
                  QStringLiteral("the bar covers the toolbar: ") + bar.describe() + QStringLiteral(" over ") + strip.describe());
            shoot("mini-header");
            app->click(pill);
            app->waitGone(QStringLiteral("miniHeaderBar"));
            app->waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.visible && i.text == title; });
            // The way back is a 300 ms animation, and two maps taken between
            // two of its ticks agree: the title shows long before the page
            // rests, and a line's place read meanwhile is under the one above
            // it by the time the click lands. The reading position says when
            // the page is at its top.
            static const QRegularExpression atTop(QStringLiteral("(^|\\s)0%$"));
            app->waitFor(QStringLiteral("editorStatusBar"), [](const Item& i) { return atTop.match(i.text).hasMatch(); });
        });
        j.step("Change Kind's keys open the picker, which makes the new journal a project without a style offer", [&] {
            // An editor command: the keys go to the note's text first.
            const Item line = *shownWithText(app->map(), QStringLiteral("editorBlock2"), QStringLiteral("Step 1 along the river"));
            app->click(line);
            app->waitFor(QStringLiteral("editorBlock2"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+shift+k"));
            const Item row = waitForRow(*app, look.project);
            const Item panel = app->waitFor(QStringLiteral("frostedMenuPanel"));
            check(panel.rect.height() >= 6 * 48, QStringLiteral("the rows are under 48 high: ") + panel.describe());
            shoot("kind-picker");
            app->click(row);
            app->waitGone(QStringLiteral("frostedMenuPanel"));
            QThread::msleep(600);
            check(!shownWithText(app->map(), QStringLiteral("tabDialogTitle"), look.applyKindStyle).has_value(),
                  QStringLiteral("the picker offered a style"));
            // Opened again from the text, Project is the checked row.
            app->click(*shownWithText(app->map(), QStringLiteral("editorBlock2"), QStringLiteral("Step 1 along the river")));
            app->waitFor(QStringLiteral("editorBlock2"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+shift+k"));
            const Item again = waitForRow(*app, look.project);
            const Item mark = app->waitFor(QStringLiteral("checkMark"), [](const Item& i) { return i.visible; });
            check(mark.rect.center().y() >= again.rect.top() - 14 && mark.rect.center().y() <= again.rect.bottom() + 14,
                  QStringLiteral("the check mark is not on Project: ") + mark.describe() + QStringLiteral(" ") + again.describe());
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("frostedMenuPanel"));
        });
        j.step("the more menu's Print Note opens the print preview", [&] {
            app->click(QStringLiteral("tabBarMore"));
            app->click(waitForRow(*app, look.printNote));
            app->waitFor(QStringLiteral("printPageImage"), [](const Item& i) { return i.visible; });
            shoot("print");
            app->click(QStringLiteral("printClose"));
            app->waitGone(QStringLiteral("printPreviewDialog"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, LongNoteJourney,
                         ::testing::Values(LongLook{"english", "en", QStringLiteral("Project"), QStringLiteral("Apply Kind Style"),
                                                    QStringLiteral("Print Note")},
                                           LongLook{"chinese", "zh", QStringLiteral("项目"), QStringLiteral("应用类型样式"),
                                                    QStringLiteral("打印笔记")}),
                         [](const ::testing::TestParamInfo<LongLook>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Looks, TabBarJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::tab_bar
