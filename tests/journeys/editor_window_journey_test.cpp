// A note in a window of its own, as a new user meets it with one editor pane
// (tabs off): the note's menu "Open in New Window" opens it beside the main
// window, which moves on to another note; the user types there and closes
// the window; the note opened again from the library shows the words. The
// main window is moved, the application quits and starts again: the frame
// is where it was left. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtGui/QImage>

namespace journeys::editor_window {

const QString kPassword = QStringLiteral("harbor-lamp-42");
const QString kPopped = QStringLiteral("Harbor");
const QString kOther = QStringLiteral("Lantern");
const QString kTyped = QStringLiteral("Typed in a window of its own");

struct Look {
    const char* name;
    const char* locale;
    QString openInNewWindow;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("Open in New Window")},
        {"chinese", "zh", QStringLiteral("在新窗口打开")},
    };
    return all;
}

Item titleRow(WindowDriver& app, const QString& title) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("tileTitle"), title)).has_value(); },
                  QStringLiteral("the row of ") + title);
    return *hit;
}

// The first paragraph of the editor the window shows.
std::optional<Item> bodyParagraph(const ItemMap& m) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == QLatin1String("paragraph")) return b;
    }
    return std::nullopt;
}

bool showsText(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.contains(text)) return true;
    }
    return false;
}

// The title the window manager shows for the active window.
QString activeWindowTitle(Desktop& desktop) {
    const ToolResult r = desktop.xdo({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    return QString::fromUtf8(r.out).trimmed();
}

void newNote(AppRun& app, const QString& title) {
    newNoteWithTheCaretInItsBody(app);
    app.type(QStringLiteral("First words of ") + title);
    app.click(app.waitFor(QStringLiteral("titleField")));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    if (const std::optional<Item> body = bodyParagraph(app.map())) app.click(*body);
    titleRow(app, title);
}

class EditorWindowJourney : public ::testing::TestWithParam<Look> {};

TEST_P(EditorWindowJourney, OpenInNewWindowTypeCloseAndTheFrameKept) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"enableMultiTab", false}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and two notes", [&] {
            createVault(*app, QStringLiteral("Windows"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNote(*app, kPopped);
            newNote(*app, kOther);
        });
        j.step("a picture pasted into the note", [&] {
            app->click(titleRow(*app, kPopped));
            app->waitUntil([](const ItemMap& m) { return showsText(m, QStringLiteral("First words of ") + kPopped); },
                           QStringLiteral("the note to pop out shown in the pane"));
            const Item body = *bodyParagraph(app->map());
            app->clickAt(body, QPoint(body.rect.width() - 4, body.rect.height() / 2));
            app->key(QStringLiteral("End Return"));
            QImage picture(240, 160, QImage::Format_RGB32);
            picture.fill(QColor(0x2e, 0x7d, 0x32));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            j.desktop().offerClipboard(png, QStringLiteral("image/png"));
            app->key(QStringLiteral("ctrl+v"));
            app->waitFor(QStringLiteral("imageBox"), [](const Item& i) { return i.rect.height() > 100; }, 30000);
        });
        QRect mainFrame;
        std::unique_ptr<SubWindowRun> editor;
        j.step("the note's menu opens it in a window of its own", [&] {
            // The picture's save moves the note to the top of the list: a
            // row clicked before that lands would be the other note's.
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> popped = shownWithText(m, QStringLiteral("tileTitle"), kPopped);
                const std::optional<Item> other = shownWithText(m, QStringLiteral("tileTitle"), kOther);
                return popped && other && popped->rect.y() < other->rect.y();
            }, QStringLiteral("the edited note listed first"), 20000);
            app->click(titleRow(*app, kPopped));
            app->waitUntil([](const ItemMap& m) { return showsText(m, QStringLiteral("First words of ") + kPopped); },
                           QStringLiteral("the popped note shown in the pane"));
            const Item row = titleRow(*app, kPopped);
            mainFrame = row.windowGeometry;
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            std::optional<Item> entry;
            app->waitUntil([&](const ItemMap& m) {
                return (entry = shownWithText(m, QStringLiteral("rowLabel"), look.openInNewWindow)).has_value();
            }, QStringLiteral("the menu's Open in New Window"));
            app->click(*entry);
            editor = app->subWindow(QStringLiteral("editor1"));
        });
        j.step("the window shows the note beside the main window, under its title", [&] {
            editor->waitUntil([](const ItemMap& m) { return bodyParagraph(m).has_value(); },
                              QStringLiteral("the note's body in the editor window"));
            const ItemMap m = editor->map();
            check(showsText(m, QStringLiteral("First words of ") + kPopped), QStringLiteral("the editor window shows another text"));
            // Its picture too, read through the main window, which holds the vault.
            editor->waitFor(QStringLiteral("imageBox"), [](const Item& i) { return i.rect.height() > 100; }, 30000);
            keepScreen(j, QStringLiteral("editor_window_picture_") + QLatin1String(look.locale));
            // 60 right and 60 down of the main window, kept inside a
            // 1366 × 768 screen (the y always falls back to 60).
            const QRect frame = bodyParagraph(m)->windowGeometry;
            const int expectedX = mainFrame.x() + 60 + 1200 > 1366 ? 100 : mainFrame.x() + 60;
            check(qAbs(frame.x() - expectedX) <= 40 && qAbs(frame.y() - 60) <= 40 && frame.width() == 1200 &&
                      frame.height() == 800,
                  QStringLiteral("the editor window is at %1,%2 %3x%4 (main window at %5,%6)")
                      .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                      .arg(mainFrame.x()).arg(mainFrame.y()));
            // The window manager shows the note's title (with the product's name after it).
            check(activeWindowTitle(j.desktop()).startsWith(kPopped),
                  QStringLiteral("the active window's title reads ") + activeWindowTitle(j.desktop()));
            // The main window let the note go: it shows the other one.
            app->waitUntil([](const ItemMap& mm) { return showsText(mm, QStringLiteral("First words of ") + kOther); },
                           QStringLiteral("the main window's pane moved on to ") + kOther, 20000);
            // The registry says which window shows it.
            const QString registry = j.folders().support + QStringLiteral("/.tessik/window_registry.json");
            check(jqCompact(registry, QStringLiteral("[.[]]")) == QLatin1String("[1]"),
                  QStringLiteral("the registry holds ") + jqCompact(registry, QStringLiteral(".")));
        });
        j.step("type in the editor window", [&] {
            const Item paragraph = *bodyParagraph(editor->map());
            editor->clickAt(paragraph, QPoint(paragraph.rect.width() - 4, paragraph.rect.height() / 2));
            editor->key(QStringLiteral("End"));
            editor->type(QStringLiteral(". ") + kTyped);
            editor->waitUntil([](const ItemMap& m) { return showsText(m, kTyped); }, QStringLiteral("the typed words shown"));
        });
        j.step("the user moves the editor window beside the main window", [&] {
            const Item paragraph = *bodyParagraph(editor->map());
            const ToolResult r = j.desktop().xdo({QStringLiteral("windowmove"), QString::number(paragraph.window),
                                                  QStringLiteral("560"), QStringLiteral("120")});
            check(r.code == 0, QStringLiteral("xdotool could not move the window: ") + QString::fromUtf8(r.err));
            editor->waitFor(paragraph.name, [](const Item& i) { return qAbs(i.windowGeometry.x() - 560) <= 40; });
            check(showsText(app->map(), QStringLiteral("First words of ") + kOther), QStringLiteral("the main window is not seen"));
        });
        j.step("closing the window writes the words first", [&] {
            editor->key(QStringLiteral("alt+F4"));
            for (Deadline closed(10000); editor->running() && !closed.passed();) QThread::msleep(50);
            check(!editor->running(), QStringLiteral("the editor window did not end"));
            const QString registry = j.folders().support + QStringLiteral("/.tessik/window_registry.json");
            check(jqCompact(registry, QStringLiteral(".")) == QLatin1String("{}"),
                  QStringLiteral("the registry still holds ") + jqCompact(registry, QStringLiteral(".")));
        });
        j.step("the note opened from the library shows the words", [&] {
            app->click(titleRow(*app, kPopped));
            app->waitUntil([](const ItemMap& m) { return showsText(m, kTyped); },
                           QStringLiteral("the typed words in the main window"));
        });
        QRect moved;
        j.step("the main window is moved", [&] {
            const Item before = titleRow(*app, kPopped);
            const ToolResult r = j.desktop().xdo({QStringLiteral("windowmove"), QString::number(before.window),
                                                  QStringLiteral("140"), QStringLiteral("60")});
            check(r.code == 0, QStringLiteral("xdotool could not move the window: ") + QString::fromUtf8(r.err));
            const Item row = app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) {
                return qAbs(i.windowGeometry.x() - 140) <= 40 && qAbs(i.windowGeometry.y() - 60) <= 40;
            });
            moved = row.windowGeometry;
            // The frame is recorded 1 s after the last move the application takes in.
            const QString settings = j.folders().support + QStringLiteral("/app_settings.json");
            app->waitUntil(
                [&](const ItemMap&) {
                    QFile f(settings);
                    const std::optional<Json> stored = f.open(QIODevice::ReadOnly) ? json::parse(f.readAll()) : std::nullopt;
                    if (!stored || !stored->is_object()) return false;
                    const Json frame = stored->value("app", Json::object()).value("windowLayout", Json::object());
                    return qAbs(frame.value("x", -1000.0) - 140) <= 40 && qAbs(frame.value("y", -1000.0) - 60) <= 40;
                },
                QStringLiteral("the moved frame in the settings"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        app = &j.start();
        j.step("after a restart the frame is where it was left", [&] {
            unlockAtLaunch(*app, kPassword);
            const Item row = titleRow(*app, kPopped);
            check(qAbs(row.windowGeometry.x() - moved.x()) <= 8 && qAbs(row.windowGeometry.y() - moved.y()) <= 8 &&
                      row.windowGeometry.size() == moved.size(),
                  QStringLiteral("the window came back at %1,%2 %3x%4, left at %5,%6 %7x%8")
                      .arg(row.windowGeometry.x()).arg(row.windowGeometry.y())
                      .arg(row.windowGeometry.width()).arg(row.windowGeometry.height())
                      .arg(moved.x()).arg(moved.y()).arg(moved.width()).arg(moved.height()));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, EditorWindowJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::editor_window
