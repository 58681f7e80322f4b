// A new user opens a deck an outside client wrote into a note through MCP
// (inject_slides): the library shows the note and opening it shows its slides
// in place of the editor. In edit mode the user adds a slide, types its title
// and a point, picks "Image + text" and imports a photo from the media panel;
// leaving edit mode writes the deck, and after a restart the deck is as left,
// the photo stored scaled down. The deck is presented full screen and back,
// then exported to PowerPoint and PDF, both files read by outside programs
// (xmllint, LibreOffice, poppler). In English and Chinese.
#include "journeys/journey.h"
#include "journeys/mcp_client.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>

namespace journeys::slides {

using namespace journeys::mcp;

const QString kPassword = QStringLiteral("deck-lantern-5");

// A photograph larger than a slide keeps: grain that does not pack small.
void writeSlidePhoto(const QString& path) {
    QImage photo(2400, 1800, QImage::Format_RGB32);
    QRandomGenerator grain(11);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(grain.bounded(41)) - 20;
            line[x] = qRgb(std::clamp(x * 255 / 2400 + n, 0, 255), std::clamp(120 + n, 0, 255), std::clamp(y * 255 / 1800 + n, 0, 255));
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    check(photo.save(path, "PNG"), QStringLiteral("the photo written"));
}

// The shown slide title's text, when one shows.
std::optional<QString> shownTitle(const ItemMap& m) {
    for (const Item& i : m.all(QStringLiteral("slideTitle")))
        if (i.visible) return i.text;
    return std::nullopt;
}

bool counterReads(const ItemMap& m, const QString& text) {
    for (const Item& i : m.all(QStringLiteral("slidesCounter")))
        if (i.visible && i.text == text) return true;
    return false;
}

// The deck block of the dumped note, when it has one.
std::optional<Json> deckOf(const VaultDump& dump, const char* title) {
    for (const Json& n : dump.notes()) {
        if (n.value("title", std::string()) != title) continue;
        for (const Json& b : n.value("blocks", Json::array()))
            if (b.value("type", std::string()) == "deck") return b.value("content", Json::object()).value("deck_data", Json());
    }
    return std::nullopt;
}

// What a program prints; empty when it failed or did not finish.
QString outputOf(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The bar hides 3 s after the pointer last moved and takes no press while
// hidden; on a loaded machine the map asked for between a move and a click can
// take that long, so the moves that show it and the click go in one run of
// the pointer, at the button's place taken beforehand (hidden, the bar keeps
// the place it shows at).
void clickChrome(Journey& j, AppRun& app, const QString& button) {
    std::optional<Item> target;
    const ItemMap m = app.waitUntil([&](const ItemMap& map) {
        const std::optional<Item> slide = map.shown(QStringLiteral("slideMain"));
        const QList<Item> named = map.all(button);
        if (!slide || slide->rect.width() <= 100 || named.isEmpty()) return false;
        target = named.first();
        return true;
    }, QStringLiteral("the slide and its bar's ") + button);
    const Item slide = *m.shown(QStringLiteral("slideMain"));
    const QPoint centre = slide.rect.center();
    const QPoint at = target->centre();
    const QString window = QString::number(slide.window);
    xdo(j, {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(centre.x()),
            QString::number(centre.y()), QStringLiteral("mousemove"), QStringLiteral("--window"), window,
            QString::number(centre.x() + 9), QString::number(centre.y() + 6), QStringLiteral("mousemove"),
            QStringLiteral("--window"), window, QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
            QStringLiteral("1")});
}

// The chrome's export button, the save dialog's Save on the proposed name;
// the saved file once the progress dialog reads completed and it is there.
QString exportThroughChrome(Journey& j, AppRun& app, const QString& button, const QString& name, bool zh, const QString& shot) {
    const QString path = j.folders().home + QStringLiteral("/Documents/") + name;
    QFile::remove(path);
    clickChrome(j, app, button);
    app.waitFor(QStringLiteral("fileNameTextField"), [&](const Item& i) { return i.text == name; }, 60000);
    std::optional<Item> save;
    const QString saveLabel = zh ? QStringLiteral("保存") : QStringLiteral("Save");
    app.waitUntil([&](const ItemMap& m) { return (save = shownWithText(m, QStringLiteral("label"), saveLabel)).has_value(); },
                  QStringLiteral("the save dialog's Save button"));
    app.click(*save);
    const QString completed = zh ? QStringLiteral("导出完成") : QStringLiteral("Export Completed");
    app.waitFor(QStringLiteral("exportProgressTitle"), [&](const Item& i) { return i.text == completed; }, 180000);
    app.waitFor(QStringLiteral("exportDone"), [](const Item& i) { return i.visible && i.enabled; });
    check(QFile::exists(path), QStringLiteral("nothing saved at ") + path);
    keepScreen(j, shot, 400);
    app.click(QStringLiteral("exportDone"));
    app.waitGone(QStringLiteral("exportDone"));
    return path;
}

class SlidesJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(SlidesJourney, AnInjectedDeckIsEditedInPlaceAndStaysAsLeft) {
    const QString locale = QLatin1String(GetParam());
    const bool zh = locale.startsWith(QLatin1String("zh"));
    Journey j;
    const quint16 port = freePort();
    writeSettings(j, locale, port);
    writeSlidePhoto(j.folders().home + QStringLiteral("/Pictures/harbour.png"));
    const QString vault = j.folders().vault(QStringLiteral("Talks"));
    const QString packing = zh ? QStringLiteral("行李清单") : QStringLiteral("Packing list");
    const QString point = zh ? QStringLiteral("帐篷和炉子") : QStringLiteral("Tent and stove");
    j.run([&] {
        AppRun* app = &j.start();
        QString token;
        j.step("create the vault and hand the Agent API's token to a client",
               [&] { token = createVaultAndCopyToken(j, *app, port, QStringLiteral("Talks"), kPassword); });
        j.step("the client writes a two-slide deck into a new note; the library lists it", [&] {
            const ToolReply made = callTool(port, token, "create_note", Json{{"title", "Trip talk"}, {"content", "Notes for the talk."}});
            check(!made.isError && made.result.contains("id"), QStringLiteral("create_note: ") + describe(made));
            const std::string noteId = made.result["id"].get<std::string>();
            const Json deck = {{"version", 1},
                               {"title", "Trip"},
                               {"slides", Json::array({Json{{"id", "s1"}, {"layout", "cover"}, {"title", "The trip"}, {"subtitle", "Spring 2027"}},
                                                       Json{{"id", "s2"}, {"layout", "bullets"}, {"title", "The route"},
                                                            {"bullets", Json::array({"Lakes", "Ridge"})}, {"speaker_notes", "Two days."}}})}};
            const ToolReply decked = callTool(port, token, "inject_slides", Json{{"noteId", noteId}, {"deckData", deck}});
            check(decked.result.contains("blockId"), QStringLiteral("inject_slides: ") + describe(decked));
            // Opened before the note is a deck note on the vault, it opens in the editor.
            waitForVault(vault, kPassword, [](const VaultDump& d) { return deckOf(d, "Trip talk").has_value(); },
                         QStringLiteral("the injected deck in the vault"));
            noteRow(*app, "Trip talk");
        });
        j.step("opened, the note shows its slides in place of the editor", [&] {
            app->click(noteRow(*app, "Trip talk"));
            app->waitUntil([](const ItemMap& m) { return shownTitle(m) == QStringLiteral("The trip") && counterReads(m, "1 / 2"); },
                           QStringLiteral("the cover slide of the deck"));
            check(app->map().shownWithPrefix(QStringLiteral("editorBlock")).isEmpty(), QStringLiteral("no editor beside the slides"));
            keepScreen(j, QStringLiteral("slides_cover_") + locale, 600);
        });
        j.step("edit mode: a slide added after the current one gets a title and a point", [&] {
            // The bar hides three seconds after the pointer last moved, which a
            // loaded machine spends between two steps.
            clickChrome(j, *app, QStringLiteral("slidesEditButton"));
            app->click(app->waitFor(QStringLiteral("filmstripAddSlide")));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "2 / 3"); }, QStringLiteral("the new slide after the cover"));
            app->click(app->waitFor(QStringLiteral("slideTitle"), [](const Item& i) { return i.visible && i.text.isEmpty(); }));
            app->waitFor(QStringLiteral("slideTitle"), [](const Item& i) { return i.focus; });
            app->type(packing);
            app->waitFor(QStringLiteral("slideTitle"), [&](const Item& i) { return i.text == packing; });
            app->click(QStringLiteral("slideAddPoint"));
            app->click(app->waitFor(QStringLiteral("slideBullet_0")));
            app->waitFor(QStringLiteral("slideBullet_0"), [](const Item& i) { return i.focus; });
            app->type(point);
            app->waitFor(QStringLiteral("slideBullet_0"), [&](const Item& i) { return i.text == point; });
        });
        j.step("the layout picker gives the slide Image + text", [&] {
            app->click(QStringLiteral("slidesLayoutButton"));
            app->click(app->waitFor(QStringLiteral("layoutTile_image_text")));
            app->waitGone(QStringLiteral("slideLayoutPicker"));
            app->waitFor(QStringLiteral("slideBullet_0"), [&](const Item& i) { return i.text == point; });
            keepScreen(j, QStringLiteral("slides_layout_") + locale, 600);
        });
        j.step("the media panel imports a photo from Pictures; it shows beside the text", [&] {
            app->click(QStringLiteral("slidesMediaButton"));
            app->click(app->waitFor(QStringLiteral("slideMediaImport")));
            app->multiClickAt(app->waitFor(QStringLiteral("fileDialogDelegate0")), QPoint(40, 12), 2);
            app->waitGone(QStringLiteral("slideMediaPanel"), 60000);
            app->waitFor(QStringLiteral("slideMediaImage"), [](const Item& i) { return i.visible && i.rect.width() > 100; });
            keepScreen(j, QStringLiteral("slides_photo_") + locale, 800);
        });
        j.step("leaving edit mode writes the deck into the note", [&] {
            app->click(QStringLiteral("slidesEditButton"));
            app->waitGone(QStringLiteral("slideFilmstrip"));
            waitForVault(
                vault, kPassword,
                [&](const VaultDump& d) {
                    const std::optional<Json> deck = deckOf(d, "Trip talk");
                    return deck && deck->value("slides", Json::array()).size() == 3 &&
                           (*deck)["slides"][1].value("layout", std::string()) == "image_text" &&
                           (*deck)["slides"][1].contains("media");
                },
                QStringLiteral("the edited deck in the vault"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("after a restart the deck is as it was left", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            app->click(noteRow(*app, "Trip talk"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "1 / 3"); }, QStringLiteral("the deck of three slides"));
            app->key(QStringLiteral("Right"));
            app->waitUntil([&](const ItemMap& m) { return shownTitle(m) == packing && counterReads(m, "2 / 3"); },
                           QStringLiteral("the added slide"));
            app->waitFor(QStringLiteral("slideMediaImage"), [](const Item& i) { return i.visible && i.rect.width() > 100; });
            keepScreen(j, QStringLiteral("slides_restarted_") + locale, 800);
        });
        j.step("full screen and back: the slide carries over both ways", [&] {
            clickChrome(j, *app, QStringLiteral("slidesFullscreenButton"));
            app->waitFor(QStringLiteral("slidesFullscreenCinema"), [](const Item& i) { return i.visible; });
            app->waitFor(QStringLiteral("slideTitle"), [&](const Item& i) { return i.visible && i.text == packing; });
            keepScreen(j, QStringLiteral("slides_fullscreen_") + locale, 600);
            app->key(QStringLiteral("Right"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "3 / 3"); }, QStringLiteral("the last slide in full screen"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("slidesFullscreenCinema"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "3 / 3"); }, QStringLiteral("the embedded view on the same slide"));
            // The keyboard comes back to the embedded view after the full
            // screen has gone; a key sent before then went nowhere.
            app->waitFor(QStringLiteral("slidesCinema"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("Left"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "2 / 3"); }, QStringLiteral("keys reach the embedded view again"));
        });
        j.step("the presenter view: the slide, its notes, the time and the next slide; Escape leaves it", [&] {
            clickChrome(j, *app, QStringLiteral("slidesPresenterButton"));
            app->waitFor(QStringLiteral("slidesPresenter"), [](const Item& i) { return i.visible; });
            app->waitFor(QStringLiteral("presenterCounter"), [](const Item& i) { return i.visible && i.text == QLatin1String("2 / 3"); });
            app->waitFor(QStringLiteral("presenterNotes"), [](const Item& i) { return i.visible && i.text == QStringLiteral("—"); });
            app->key(QStringLiteral("Left"));
            app->waitFor(QStringLiteral("presenterCounter"), [](const Item& i) { return i.visible && i.text == QLatin1String("1 / 3"); });
            app->click(QStringLiteral("presenterTapNext"));
            app->key(QStringLiteral("Right"));
            QString notesAtLast;
            app->waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> counter = m.shown(QStringLiteral("presenterCounter"));
                    const std::optional<Item> notes = m.shown(QStringLiteral("presenterNotes"));
                    if (!counter || !notes || counter->text != QLatin1String("3 / 3")) return false;
                    notesAtLast = notes->text;
                    return true;
                },
                QStringLiteral("the last slide in the presenter view"));
            check(notesAtLast == QLatin1String("Two days."), QStringLiteral("the last slide's notes: ") + notesAtLast);
            app->waitFor(QStringLiteral("presenterEnd"), [&](const Item& i) {
                return i.visible && i.text == (zh ? QStringLiteral("演示结束") : QStringLiteral("End of presentation"));
            });
            // The clock runs from the moment the view opened.
            app->waitFor(QStringLiteral("presenterElapsed"), [](const Item& i) { return i.visible && i.text != QLatin1String("00:00"); }, 30000);
            keepScreen(j, QStringLiteral("slides_presenter_") + locale, 400);
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("slidesPresenter"));
            app->key(QStringLiteral("Left"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "2 / 3"); }, QStringLiteral("back on the added slide"));
        });
        j.step("present in a window: with one display it opens beside the main window on the deck; its keys move it; Escape closes it", [&] {
            clickChrome(j, *app, QStringLiteral("slidesWindowButton"));
            std::unique_ptr<SubWindowRun> shown = app->subWindow(QStringLiteral("slides1"));
            shown->waitUntil([](const ItemMap& m) { return shownTitle(m) == QStringLiteral("The trip") && counterReads(m, "1 / 3"); },
                             QStringLiteral("the deck's cover in the slides window"), 60000);
            const Item slide = shown->waitFor(QStringLiteral("slideMain"), [](const Item& i) { return i.visible; });
            check(slide.windowGeometry.width() == 1280 && slide.windowGeometry.height() == 800,
                  QStringLiteral("the slides window is %1x%2").arg(slide.windowGeometry.width()).arg(slide.windowGeometry.height()));
            check(!shown->map().shown(QStringLiteral("slidesEditButton")).has_value(), QStringLiteral("no editing in the slides window"));
            keepScreen(j, QStringLiteral("slides_window_") + locale, 600);
            shown->key(QStringLiteral("Right"));
            shown->waitUntil([&](const ItemMap& m) { return shownTitle(m) == packing && counterReads(m, "2 / 3"); },
                             QStringLiteral("the next slide in the slides window"));
            shown->key(QStringLiteral("Escape"));
            for (Deadline closed(20000); shown->running() && !closed.passed();) QThread::msleep(50);
            check(!shown->running(), QStringLiteral("the slides window did not end"));
            app->waitUntil([](const ItemMap& m) { return counterReads(m, "2 / 3"); }, QStringLiteral("the main window's deck as it was"));
        });
        j.step("Export PowerPoint: every part well-formed, LibreOffice lays out three slides", [&] {
            const QString pptx = exportThroughChrome(j, *app, QStringLiteral("slidesPptxButton"), QStringLiteral("Trip talk.pptx"), zh,
                                                     QStringLiteral("slides_pptx_saved_") + locale);
            QTemporaryDir parts;
            QProcess unzip;
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), pptx, QStringLiteral("-d"), parts.path()});
            check(unzip.waitForFinished(60000) && unzip.exitCode() == 0, QStringLiteral("the package unpacked"));
            QStringList xml;
            for (const QString& name : QDir(parts.path()).entryList(QDir::Files | QDir::Hidden))
                xml << parts.filePath(name);
            for (const char* folder : {"_rels", "ppt", "ppt/_rels", "ppt/slides", "ppt/slides/_rels", "ppt/theme", "ppt/slideMasters",
                                       "ppt/slideLayouts", "ppt/notesSlides", "ppt/notesMasters"}) {
                for (const QString& name : QDir(parts.filePath(QString::fromLatin1(folder))).entryList({QStringLiteral("*.xml"), QStringLiteral("*.rels")}, QDir::Files))
                    xml << parts.filePath(QString::fromLatin1(folder) + QLatin1Char('/') + name);
            }
            check(xml.size() >= 14, QStringLiteral("the package's parts: ") + xml.join(QLatin1Char(' ')));
            QProcess lint;
            lint.start(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout")} + xml);
            check(lint.waitForFinished(60000) && lint.exitCode() == 0, QStringLiteral("xmllint: ") + QString::fromUtf8(lint.readAllStandardError()));
            QTemporaryDir office;
            QProcess convert;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), office.path());
            convert.setProcessEnvironment(environment);
            convert.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + office.path() + QStringLiteral("/profile"),
                                                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                                      QStringLiteral("pdf"), QStringLiteral("--outdir"), office.path(), pptx});
            check(convert.waitForFinished(240000) && convert.exitCode() == 0, QStringLiteral("LibreOffice converted the package"));
            const QString laidOut = office.filePath(QStringLiteral("Trip talk.pdf"));
            const QString info = outputOf(QStringLiteral("pdfinfo"), {laidOut});
            check(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), QStringLiteral("three slides: ") + info);
            const QString text = outputOf(QStringLiteral("pdftotext"), {laidOut, QStringLiteral("-")});
            for (const QString& words : {QStringLiteral("The trip"), packing, point, QStringLiteral("Ridge")})
                check(text.contains(words), words + QStringLiteral(" in LibreOffice's slides: ") + text);
        });
        j.step("Export PDF: one 960 × 540 page per slide, each a 3840 × 2160 picture", [&] {
            const QString pdf = exportThroughChrome(j, *app, QStringLiteral("slidesPdfButton"), QStringLiteral("Trip talk.pdf"), zh,
                                                    QStringLiteral("slides_pdf_saved_") + locale);
            const QString info = outputOf(QStringLiteral("pdfinfo"), {pdf});
            check(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))) && info.contains(QStringLiteral("960 x 540 pts")),
                  QStringLiteral("the slide PDF: ") + info);
            const QStringList pictures = outputOf(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
            check(pictures.size() == 3, QStringLiteral("one picture a page: ") + pictures.join(QLatin1Char('\n')));
            for (const QString& line : pictures)
                check(line.simplified().contains(QStringLiteral(" 3840 2160 ")), QStringLiteral("a page picture: ") + line);
            EXPECT_EQ(quit(*app), 0);
            const std::optional<Json> deck = deckOf(readVault(vault, kPassword), "Trip talk");
            check(deck.has_value(), QStringLiteral("the note's deck"));
            const Json& added = (*deck)["slides"][1];
            check(json::toQ(added.value("title", std::string())) == packing, QStringLiteral("the added slide's title"));
            check(json::toQ(added["bullets"][0].value("text", std::string())) == point, QStringLiteral("its point"));
            const QString media = json::toQ(added["media"].value("resource_id", std::string()));
            check(media.startsWith(QLatin1String("deck_")) && media.endsWith(QLatin1String(".jpg")), QStringLiteral("the photo's name ") + media);
            check(added["media"].value("mime", std::string()) == "image/jpeg", QStringLiteral("the photo's type"));
            check(QString::fromStdString((*deck)["slides"][0].value("title", std::string())) == QStringLiteral("The trip"),
                  QStringLiteral("the cover as it was"));
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, SlidesJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::slides
