// A new user meets the formatting strip above a note: in the rich editor,
// Bold from the strip, the format painter double-tapped to format two lines
// and tapped again to let go, the More menu, and the strip's touch-sized form
// in a window under 600 wide; in Markdown source, the More menu's Insert
// template fills the note from the picker. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "support/json_text.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

#include <algorithm>

namespace journeys::pane_toolbar {

const QString kPassword = QStringLiteral("strip-of-brass-52");

struct Look {
    const char* name;
    const char* locale;
    bool source;
    const char* openInNewWindow;
    const char* fullTemplate;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_rich", "en", false, "Open in New Window", ""},
        {"chinese_rich", "zh", false, "在新窗口打开", ""},
        {"english_source", "en", true, "", "Meeting Notes"},
        {"chinese_source", "zh", true, "", "会议纪要"},
    };
    return all;
}

// The kinds of the spans that cover the whole of the saved paragraph with that
// text; none when the vault holds no such paragraph.
std::optional<QStringList> wholeSpans(const VaultDump& vault, const QString& text) {
    for (const Json& n : vault.notes()) {
        for (const Json& b : n.value("blocks", Json::array())) {
            const Json content = b.value("content", Json::object());
            if (json::str(content, "text") != text) continue;
            QStringList kinds;
            for (const Json& span : content.value("spans", Json::array())) {
                if (span.value("start", -1) <= 0 && span.value("end", -1) >= text.size() - 1) kinds << json::str(span, "kind");
            }
            return kinds;
        }
    }
    return std::nullopt;
}

std::optional<Item> shownParagraph(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == QLatin1String("paragraph") && b.text == text) return b;
    }
    return std::nullopt;
}

class PaneToolbarJourney : public ::testing::TestWithParam<Look> {};

TEST_P(PaneToolbarJourney, TheStripFormatsAndItsMenusAct) {
    const Look& look = GetParam();
    Journey j;
    Json settings{{"locale", look.locale}, {"enableMultiTab", false}};
    if (look.source) settings["previewMode"] = "markdown";
    writeAppSettings(j.folders(), settings);
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/toolbar_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault and a new note", [&] {
            createVault(*app, QStringLiteral("Strip"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            if (look.source) {
                // A note to link to later, named by its heading.
                app->click(QStringLiteral("newNoteButton"));
                app->click(app->waitFor(QStringLiteral("sourceField")));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
                app->type(QStringLiteral("# Project Plan"));
                app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("Project Plan"); });
                app->click(QStringLiteral("newNoteButton"));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.text.isEmpty(); });
                app->click(app->waitFor(QStringLiteral("sourceField")));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
            } else {
                newNoteWithTheCaretInItsBody(*app);
            }
            app->waitFor(QStringLiteral("paneToolbar"));
        });
        if (!look.source) {
            j.step("Bold from the strip, then typing is bold", [&] {
                app->click(QStringLiteral("toolbar_bold"));
                app->type(QStringLiteral("Strong words"));
                app->waitFor(QStringLiteral("toolbar_bold"), [](const Item& i) { return i.rect.height() == 36; });
                shot("rich_wide");
            });
            const bool zh = QLatin1String(look.locale) == QLatin1String("zh");
            const QStringList lines = zh ? QStringList{QStringLiteral("第一行"), QStringLiteral("第二行"), QStringLiteral("第三行")}
                                         : QStringList{QStringLiteral("first line"), QStringLiteral("second line"), QStringLiteral("third line")};
            const QString vault = j.folders().vault(QStringLiteral("Strip"));
            const auto saved = [&](const QString& what, const std::function<bool(const VaultDump&)>& done) {
                return waitForVault(vault, kPassword, done, what);
            };
            // A press at the line's start and a release past its end: the whole line selected.
            const auto dragAcross = [&](const QString& text) {
                const std::optional<Item> line = shownParagraph(app->map(), text);
                check(line.has_value(), QStringLiteral("the line shows: ") + text);
                const int y = line->rect.center().y();
                pointerTo(j, *line, QPoint(line->rect.left() + 2, y));
                xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
                for (int k = 1; k <= 4; ++k) pointerTo(j, *line, QPoint(line->rect.left() + 2 + (line->rect.width() - 10) * k / 4, y));
                xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            };
            const auto painter = [&](const std::function<bool(const Item&)>& state) {
                return app->waitFor(QStringLiteral("toolbar_painter"), state);
            };
            const auto locked = [](const Item& i) { return i.checked == true && i.text.endsWith(QLatin1String("(ESC)")); };
            const auto off = [](const Item& i) { return i.checked == false && !i.text.endsWith(QLatin1String("(ESC)")); };
            const auto painterNow = [&] { return app->map().shown(QStringLiteral("toolbar_painter")).value_or(Item{}); };
            j.step("three plain lines under the bold words", [&] {
                for (const QString& line : lines) {
                    app->key(QStringLiteral("Return"));
                    app->type(line);
                }
                const VaultDump d = saved(QStringLiteral("the three lines"), [&](const VaultDump& d) {
                    return std::all_of(lines.begin(), lines.end(), [&](const QString& l) { return wholeSpans(d, l).has_value(); });
                });
                for (const QString& line : lines) check(wholeSpans(d, line) == QStringList(), line + QStringLiteral(" is plain"));
            });
            j.step("a double tap on the painter, the caret in the bold words, locks it", [&] {
                const std::optional<Item> strong = shownParagraph(app->map(), QStringLiteral("Strong words"));
                check(strong.has_value(), QStringLiteral("the bold line shows"));
                app->clickAt(*strong, QPoint(12, strong->rect.height() / 2));
                app->waitUntil([](const ItemMap& m) { const auto b = shownParagraph(m, QStringLiteral("Strong words")); return b && b->focus; },
                               QStringLiteral("the caret in the bold words"));
                const Item hit = app->waitFor(QStringLiteral("toolbarHit_painter"));
                painter(off);
                app->multiClickAt(hit, hit.centre() - hit.rect.topLeft(), 2);
                painter(locked);
                shot("painter_locked");
            });
            j.step("the locked painter formats one line, then another", [&] {
                for (int k = 0; k < 2; ++k) {
                    dragAcross(lines[k]);
                    saved(lines[k] + QStringLiteral(" made bold"), [&](const VaultDump& d) {
                        const auto kinds = wholeSpans(d, lines[k]);
                        return kinds && kinds->contains(QStringLiteral("bold"));
                    });
                    // Applied, it stays on for the next selection.
                    check(locked(painterNow()), QStringLiteral("the painter stays locked after painting ") + lines[k]);
                    shot(k == 0 ? "painter_painted_one" : "painter_painted_two");
                }
            });
            j.step("a tap releases the painter; the next selection keeps its own format", [&] {
                app->click(app->waitFor(QStringLiteral("toolbarHit_painter")));
                painter(off);
                dragAcross(lines[2]);
                app->key(QStringLiteral("ctrl+i"));
                const VaultDump d = saved(lines[2] + QStringLiteral(" made italic"), [&](const VaultDump& d) {
                    const auto kinds = wholeSpans(d, lines[2]);
                    return kinds && kinds->contains(QStringLiteral("italic"));
                });
                check(wholeSpans(d, lines[2]) == QStringList{QStringLiteral("italic")}, lines[2] + QStringLiteral(" took no bold"));
                check(off(painterNow()), QStringLiteral("the painter stays off"));
                shot("painter_released");
            });
            j.step("the More menu lists find, history and hide", [&] {
                app->click(QStringLiteral("toolbarMenu_more"));
                app->waitFor(QStringLiteral("frostedMenuPanel"));
                check(!app->map().shown(QStringLiteral("frostedMenuRow7")).has_value(), QStringLiteral("no source-only entries"));
                shot("rich_more_menu");
                app->key(QStringLiteral("Escape"));
                app->waitGone(QStringLiteral("frostedMenuPanel"));
            });
            j.step("in its own window under 600 wide the buttons grow to touch size", [&] {
                std::optional<Item> row;
                app->waitUntil([&](const ItemMap& m) { return (row = m.shown(QStringLiteral("tileTitle"))).has_value(); },
                               QStringLiteral("the note's row"));
                app->rightClickAt(*row, row->centre() - row->rect.topLeft());
                chooseMenuRow(*app, QString::fromUtf8(look.openInNewWindow));
                std::unique_ptr<SubWindowRun> editor = app->subWindow(QStringLiteral("editor1"));
                const Item bold = editor->waitFor(QStringLiteral("toolbar_bold"));
                const ToolResult r = j.desktop().xdo({QStringLiteral("windowsize"), QString::number(bold.window),
                                                      QStringLiteral("560"), QStringLiteral("760")});
                check(r.code == 0, QStringLiteral("xdotool could not resize the window: ") + QString::fromUtf8(r.err));
                editor->waitFor(QStringLiteral("toolbar_bold"), [](const Item& i) { return i.rect.height() == 44; });
                shot("rich_narrow");
                editor->key(QStringLiteral("alt+F4"));
                for (Deadline closed(10000); editor->running() && !closed.passed();) QThread::msleep(50);
                check(!editor->running(), QStringLiteral("the editor window did not end"));
            });
        } else {
            j.step("the More menu's Insert template opens the picker", [&] {
                app->type(QStringLiteral("Plan"));
                shot("source_wide");
                app->click(QStringLiteral("toolbarMenu_more"));
                app->waitFor(QStringLiteral("frostedMenuPanel"));
                shot("source_more_menu");
                app->click(QStringLiteral("frostedMenuRow5"));
                app->waitFor(QStringLiteral("templatePicker"));
                app->waitFor(QStringLiteral("templatePickerCard_0"));
                shot("source_template_picker");
            });
            j.step("a full template replaces the nearly empty note", [&] {
                // The grid settles before the card is clicked where it rests.
                std::optional<Item> card;
                QRect last;
                app->waitUntil([&](const ItemMap& m) {
                    card.reset();
                    for (const Item& c : m.shownWithPrefix(QStringLiteral("templatePickerCard_"))) {
                        if (c.text.contains(QString::fromUtf8(look.fullTemplate))) card = c;
                    }
                    if (!card) return false;
                    const bool still = card->rect == last;
                    last = card->rect;
                    QThread::msleep(150);
                    return still;
                }, QStringLiteral("the meeting notes card at rest"));
                app->click(*card);
                app->waitGone(QStringLiteral("templatePicker"));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) {
                    return i.text.size() > 20 && !i.text.startsWith(QLatin1String("Plan"));
                });
                shot("source_template_inserted");
            });
        }
        if (look.source) {
            j.step("Insert → Link finds the other note by part of its title", [&] {
                app->click(QStringLiteral("newNoteButton"));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.text.isEmpty(); });
                app->click(app->waitFor(QStringLiteral("sourceField")));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
                app->type(QStringLiteral("See "));
                app->click(QStringLiteral("toolbarMenu_insert"));
                app->waitFor(QStringLiteral("frostedMenuPanel"));
                app->click(QStringLiteral("frostedMenuRow0"));
                app->waitFor(QStringLiteral("linkTargetField"), [](const Item& i) { return i.focus; });
                app->type(QStringLiteral("plan"));
                app->waitFor(QStringLiteral("linkSuggestion0"), [](const Item& i) { return i.text.isEmpty() || i.text.contains(QLatin1String("Project Plan")); });
                shot("link_dialog");
                app->click(QStringLiteral("linkSuggestion0"));
                app->waitFor(QStringLiteral("linkDisplayField"), [](const Item& i) { return i.text == QLatin1String("Project Plan"); });
                app->click(QStringLiteral("insertButton"));
                app->waitGone(QStringLiteral("sourceLinkDialog"));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.text.startsWith(QLatin1String("See [[Project Plan]]")); });
                shot("link_inserted");
            });
        }
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Strip")), kPassword);
        const QList<Json> notes = vault.notes();
        ASSERT_EQ(notes.size(), look.source ? 3 : 1);
        const QStringList blocks = VaultDump::blockLines(notes[0]);
        if (look.source) {
            QStringList all;
            for (const Json& n : notes) all << VaultDump::blockLines(n);
            const QString text = all.join(QLatin1Char('\n'));
            // The link is kept as a wiki link over its text.
            std::string linking;
            for (const Json& n : notes) {
                if (VaultDump::blockLines(n).contains(QStringLiteral("paragraph: See Project Plan"))) linking = jsonText(n);
            }
            EXPECT_NE(linking.find(R"("kind":"wiki","data":{"target":"Project Plan"})"), std::string::npos) << linking;
            EXPECT_TRUE(text.contains(QString::fromUtf8(look.fullTemplate))) << text.toStdString();
        } else {
            const std::string doc = jsonText(notes[0]);
            EXPECT_NE(doc.find("Strong words"), std::string::npos);
            EXPECT_NE(doc.find("bold"), std::string::npos) << doc;
        }
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, PaneToolbarJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::pane_toolbar
