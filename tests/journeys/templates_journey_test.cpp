// A new user starts a note from a built-in template: in an empty note, Ctrl+;
// opens the toolbox, its Insert template tab lists the study templates, a
// click on one fills the note with it and adds its tags, and a snippet from
// the second page goes in after it. A template the user saves into the
// vault's "templates/full" folder joins the list at once and is still there,
// beside the built-ins, after a restart. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

namespace journeys::templates {

const QString kPassword = QStringLiteral("stencil-lantern-31");

struct Look {
    const char* name;
    const char* locale;
    QString study, lecture, heading, taskList, tags, saved;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", "Study", "Lecture Notes", "heading: Lecture Notes", "Task List", "study,lecture,tasks", "Field Trip"},
        {"chinese", "zh", QStringLiteral("学习"), QStringLiteral("课堂笔记"), QStringLiteral("heading: 课堂笔记"),
         QStringLiteral("任务清单"), QStringLiteral("学习,课堂,任务"), QStringLiteral("野外考察")},
    };
    return all;
}

void writeSettings(const UserFolders& folders, const Look& look) {
    writeAppSettings(folders, Json{{"locale", look.locale}});
}

std::optional<Item> cardNamed(const ItemMap& m, const QString& prefix, const QString& name) {
    for (const Item& i : m.shownWithPrefix(prefix)) {
        if (i.text == name) return i;
    }
    return std::nullopt;
}

QStringList blockTexts(const ItemMap& m) {
    QStringList out;
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (!b.text.isEmpty()) out << b.text;
    }
    return out;
}

// Both the built-in lecture notes and the saved template are on the first page.
bool bothListed(const ItemMap& m, const Look& look) {
    return cardNamed(m, QStringLiteral("templateCardFull_"), look.lecture).has_value() &&
           cardNamed(m, QStringLiteral("templateCardFull_"), look.saved).has_value();
}

class TemplatesJourney : public ::testing::TestWithParam<Look> {};

TEST_P(TemplatesJourney, ANewNoteFromABuiltInTemplateAndASnippet) {
    const Look& look = GetParam();
    Journey j;
    writeSettings(j.folders(), look);
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/templates_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        // On OpenGL: the software scene graph's loop moves the toolbox's slide
        // on a timer of its own, so two maps in a row could agree on it halfway
        // and the click on its tab missed.
        AppRun* app = &j.start(onOpenGl());
        j.step("a vault and a new, empty note", [&] {
            createVault(*app, QStringLiteral("Stencils"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(*app);
        });
        j.step("Ctrl+; and the Insert template tab list the study templates", [&] {
            app->key(QStringLiteral("ctrl+semicolon"));
            // Its tabs slide in with it; a tab read on the way is clicked where it no longer is.
            waitForToolboxOpen(*app);
            app->click(QStringLiteral("toolboxTab_3"));
            app->waitFor(QStringLiteral("templatesTab"));
            app->waitUntil([&](const ItemMap& m) { return cardNamed(m, QStringLiteral("templateCardFull_"), look.lecture).has_value(); },
                           QStringLiteral("the lecture notes template"));
            for (const Item& card : app->map().shownWithPrefix(QStringLiteral("templateCardFull_"))) {
                check(card.text != QLatin1String("Meeting Notes") && card.text != QStringLiteral("会议纪要"),
                      QStringLiteral("only study templates at first, not ") + card.text);
            }
            shot("tab");
        });
        j.step("a click fills the note with the template", [&] {
            std::optional<Item> card;
            app->waitUntil([&](const ItemMap& m) { return (card = cardNamed(m, QStringLiteral("templateCardFull_"), look.lecture)).has_value(); },
                           QStringLiteral("the card"));
            app->click(*card);
            app->waitUntil([&](const ItemMap& m) { return blockTexts(m).contains(look.lecture); },
                           QStringLiteral("the template's heading in the note"));
            shot("inserted");
        });
        j.step("a snippet goes in as well", [&] {
            app->click(QStringLiteral("templatesPageSnippets"));
            // The pages slide; the card is clicked where it comes to rest.
            std::optional<Item> card;
            QRect last;
            app->waitUntil([&](const ItemMap& m) {
                card = cardNamed(m, QStringLiteral("templateCardSnippet_"), look.taskList);
                if (!card) return false;
                const bool still = card->rect == last;
                last = card->rect;
                QThread::msleep(100);
                return still;
            }, QStringLiteral("the task list snippet at rest"));
            const int before = int(app->map().shownWithPrefix(QStringLiteral("editorBlock")).size());
            app->click(*card);
            app->waitUntil([&](const ItemMap& m) { return int(m.shownWithPrefix(QStringLiteral("editorBlock")).size()) > before; },
                           QStringLiteral("the snippet's tasks in the note"));
            shot("snippet");
        });
        const QString vaultFolder = j.folders().vault(QStringLiteral("Stencils"));
        const QString savedFile = QDir(vaultFolder).filePath(QStringLiteral("templates/full/field-trip.md"));
        j.step("a template saved into the vault's folder joins the list", [&] {
            app->click(QStringLiteral("templatesPageFull"));
            check(QFileInfo(QDir(vaultFolder).filePath(QStringLiteral("templates/snippet"))).isDir(),
                  QStringLiteral("the vault has its templates folder with full and snippet"));
            QFile f(savedFile);
            check(f.open(QIODevice::WriteOnly), QStringLiteral("writing ") + savedFile);
            f.write((QStringLiteral("---\ntitle: ") + look.saved + QStringLiteral("\ncategory: study\ntags: [trip]\n---\n# ") +
                     look.saved + QStringLiteral("\n\n- Site\n- Weather\n")).toUtf8());
            f.close();
            QRect last;
            app->waitUntil([&](const ItemMap& m) {
                if (!bothListed(m, look)) return false;
                // At rest once the page has slid back.
                const QRect now = cardNamed(m, QStringLiteral("templateCardFull_"), look.saved)->rect;
                const bool still = now == last;
                last = now;
                QThread::msleep(100);
                return still;
            }, QStringLiteral("the saved template beside the built-in one"));
            shot("saved");
        });
        j.step("quit", [&] {
            // The editor has the keyboard after an insertion: Ctrl+; closes the toolbox.
            app->key(QStringLiteral("ctrl+semicolon"));
            app->waitGone(QStringLiteral("templatesTab"));
            EXPECT_EQ(quit(*app), 0);
        });
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Stencils")), kPassword);
        const QList<Json> notes = vault.notes();
        ASSERT_EQ(notes.size(), 1);
        const QStringList blocks = VaultDump::blockLines(notes[0]);
        EXPECT_TRUE(blocks.contains(look.heading)) << blocks.join(QLatin1Char('\n')).toStdString();
        QStringList tags;
        for (const Json& t : notes[0].value("tags", Json::array())) {
            if (t.is_string()) tags << QString::fromStdString(t.get<std::string>());
        }
        // The template's tags, then the snippet's.
        EXPECT_EQ(tags.join(QLatin1Char(',')), look.tags);
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        app = &j.start(onOpenGl());
        j.step("after a restart the saved template is listed beside the built-ins", [&] {
            unlockAtLaunch(*app, kPassword);
            std::optional<Item> heading;
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text == look.lecture) heading = b;
                }
                return heading.has_value();
            }, QStringLiteral("the note open again"));
            if (!app->map().shown(QStringLiteral("templatesTab"))) {
                app->click(*heading);
                app->key(QStringLiteral("ctrl+semicolon"));
                waitForToolboxOpen(*app);
                app->click(QStringLiteral("toolboxTab_3"));
            }
            app->waitUntil([&](const ItemMap& m) { return bothListed(m, look); },
                           QStringLiteral("both templates after the restart"));
            shot("after-restart");
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
        QFile saved(savedFile);
        check(saved.open(QIODevice::ReadOnly) && saved.readAll().contains(look.saved.toUtf8()),
              QStringLiteral("the saved template is left in the vault's folder"));
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, TemplatesJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::templates
