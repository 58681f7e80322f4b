// A new user pastes a picture into a note, switches the editor to Markdown,
// writes a formula, a mark and a wiki link around it and looks at the
// rendered preview: the typeset formula with its number, the mark, the
// captioned picture and its viewer, and the wiki link opening its note. In
// English and in Chinese.
#include "journeys/journey.h"

#include <QtCore/QBuffer>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace journeys::markdown_preview {

const QString kPassword = QStringLiteral("preview-rendered-7");

struct Look {
    const char* locale;
    const char* shot;
};

void runJourney(const Look& look) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"editor", Json{{"lined", true}}}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Preview"), kPassword); });
        j.step("a picture pasted into a new note", [&] {
            newNoteWithTheCaretInItsBody(*app);
            QImage picture(320, 160, QImage::Format_RGB32);
            picture.fill(QColor(0x2e, 0x7d, 0x32));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            j.desktop().offerClipboard(png, QStringLiteral("image/png"));
            app->key(QStringLiteral("ctrl+v"));
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                        if (b.kind == QLatin1String("image") && b.rect.height() > 100) return true;
                    return false;
                },
                QStringLiteral("the pasted picture"));
        });
        j.step("developer mode from the about dialog's version line", [&] { turnOnDeveloperMode(*app, j.desktop()); });
        j.step("the settings center's Editor section: Markdown", [&] {
            chooseMarkdownEditing(*app, j.desktop());
        });
        j.step("a second note to link to", [&] {
            app->click(QStringLiteral("newNoteButton"));
            app->click(app->waitFor(QStringLiteral("sourceField")));
            app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("# Seed list"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("tomatoes and beans"));
            app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("Seed list"); });
        });
        j.step("the picture's note as source, written around the picture", [&] {
            // Its tab was opened in the rich editor: closed, the note reopens as source.
            app->click(QStringLiteral("tab0"));
            app->waitFor(QStringLiteral("titleField"));
            app->key(QStringLiteral("ctrl+w"));
            app->waitGone(QStringLiteral("titleField"));
            std::optional<Item> other;
            for (const Item& t : app->map().shownWithPrefix(QStringLiteral("tileTitle")))
                if (t.text != QLatin1String("Seed list")) other = t;
            check(other.has_value(), QStringLiteral("the picture's note in the list"));
            app->click(*other);
            const ItemMap shown = app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> f = m.shown(QStringLiteral("sourceField"));
                    return f && f->text.contains(QLatin1String("](qv://asset/"));
                },
                QStringLiteral("the picture as Markdown"));
            const Item field = *shown.shown(QStringLiteral("sourceField"));
            app->click(field);
            app->key(QStringLiteral("ctrl+Home"));
            app->type(QStringLiteral("# Garden"));
            app->key(QStringLiteral("Return"));
            // The picture's alt text before its width becomes its caption.
            app->key(QStringLiteral("Right Right"));
            app->type(QStringLiteral("Green bed"));
            app->key(QStringLiteral("ctrl+End"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("[[Seed list]] holds what to sow"));
            app->key(QStringLiteral("Return"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("Energy $E=mc^2$ is ==the key== here"));
            app->key(QStringLiteral("Return"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("$$"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("a^2+b^2=c^2"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("$$"));
            app->waitUntil([](const ItemMap& m) { return shownWithText(m, QStringLiteral("tileTitle"), QStringLiteral("Garden")).has_value(); },
                           QStringLiteral("the note named Garden"));
        });
        j.step("the toggle shows the rendered preview", [&] {
            app->click(QStringLiteral("previewToggle"));
            app->waitFor(QStringLiteral("markdownPreviewView"));
            app->waitFor(QStringLiteral("previewTexLabel"), [](const Item& i) { return i.text == QLatin1String("(1)"); });
            // Typeset on the typesetter's workers, behind what the source's
            // formula card asked for while it was typed: a wait's deadline
            // counts the load on the application's UI thread only, so a busy
            // machine is given longer.
            app->waitFor(QStringLiteral("previewTexFormula"), {}, 60000);
            app->waitFor(QStringLiteral("previewImagePicture"), [](const Item& i) { return i.rect.height() > 60; });
            app->waitFor(QStringLiteral("previewImageCaption"), [](const Item& i) { return i.text == QLatin1String("Green bed"); });
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& r : m.shownWithPrefix(QStringLiteral("previewRichText")))
                        if (r.text.contains(QLatin1String("the key")) && !r.text.contains(QLatin1String("==the key==")))
                            return true;
                    return false;
                },
                QStringLiteral("the mark without its markers"));
            // Formulas are typeset on the typesetter's workers.
            QThread::msleep(1500);
        });
        j.step("a tap on the picture opens its viewer", [&] {
            app->click(QStringLiteral("previewImageTap"));
            app->waitFor(QStringLiteral("imageLightbox"));
            app->click(QStringLiteral("rotateRightButton"));
            QThread::msleep(400);
        });
        j.step("the viewer closes", [&] {
            app->click(QStringLiteral("closeButton"));
            app->waitGone(QStringLiteral("imageLightbox"));
        });
        j.step("a tap on the wiki link opens the linked note", [&] {
            std::optional<Item> linkRun;
            for (const Item& r : app->map().shownWithPrefix(QStringLiteral("previewRichText")))
                if (r.text.contains(QLatin1String("Seed list"))) linkRun = r;
            check(linkRun.has_value(), QStringLiteral("the run with the wiki link"));
            app->clickAt(*linkRun, QPoint(20, 12));
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& r : m.shownWithPrefix(QStringLiteral("previewRichText")))
                        if (r.text.contains(QLatin1String("tomatoes"))) return true;
                    const std::optional<Item> f = m.shown(QStringLiteral("sourceField"));
                    return f && f->text.contains(QLatin1String("tomatoes"));
                },
                QStringLiteral("the Seed list note"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(MarkdownPreviewJourney, RenderedInEnglish) { runJourney({"en", "en"}); }

TEST(MarkdownPreviewJourney, RenderedInChinese) { runJourney({"zh", "zh"}); }

}  // namespace journeys::markdown_preview
