// The user guide: its structure in both languages, the section search, the
// language it picks, the scroll-spy and the page in a window.
#include "ui/user_guide_page/user_guide_content.h"

#include "app/guide_window/guide_window.h"
#include "core/commands/command_registry.h"
#include "core/commands/command_tables.h"
#include "widgets/material_icons.h"
#include "widgets/quick_fixture.h"

#include <QtTest/QTest>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace user_guide_page_test {

TEST(UserGuideStructure, NineteenSectionsWithTheSameBlocksInBothLanguages) {
    const Json en = user_guide::structure(false);
    const Json zh = user_guide::structure(true);
    struct Row {
        const char* id;
        const char* en;
        const char* zh;
    };
    const Row rows[] = {
        {"interface", "Interface Overview", "界面概览"}, {"writing", "Start Writing", "开始写作"},
        {"tags", "Tag System", "标签系统"},            {"reminders", "Reminders & Due Dates", "提醒与截止日期"},
        {"advanced", "Advanced Features", "高级功能"},  {"canvas", "Whiteboard", "白板"},
        {"ink_canvas", "Drawing", "画板"},             {"page_ink", "Handwriting", "手写"},
        {"decoration", "Decorations", "装饰"},         {"graph", "Knowledge Graph", "知识图谱"},
        {"search", "Search & Commands", "搜索与命令"},   {"vault", "Multiple Vaults", "多笔记库"},
        {"security", "Security & Encryption", "安全与加密"}, {"sync", "Sync, Backup & History", "同步、备份与笔记历史"},
        {"export", "Export", "导出"},                  {"import", "Import Documents", "导入文档"},
        {"ai", "AI Assistant", "AI 助手"},             {"note_style", "Note Style Customization", "笔记样式定制"},
        {"shortcuts", "Keyboard Shortcuts", "快捷键"},
    };
    ASSERT_EQ(en.size(), std::size(rows));
    ASSERT_EQ(zh.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(json::str(en[i], "id"), QString::fromLatin1(rows[i].id));
        EXPECT_EQ(json::str(zh[i], "id"), QString::fromLatin1(rows[i].id));
        EXPECT_EQ(json::str(en[i], "title"), QString::fromUtf8(rows[i].en));
        EXPECT_EQ(json::str(zh[i], "title"), QString::fromUtf8(rows[i].zh));
        EXPECT_EQ(en[i]["icon"], zh[i]["icon"]);
        ASSERT_EQ(en[i]["blocks"].size(), zh[i]["blocks"].size());
        for (size_t b = 0; b < en[i]["blocks"].size(); ++b) {
            EXPECT_EQ(en[i]["blocks"][b]["kind"], zh[i]["blocks"][b]["kind"]);
            EXPECT_EQ(en[i]["blocks"][b].value("items", 0), zh[i]["blocks"][b].value("items", 0));
        }
        EXPECT_FALSE(en[i]["blocks"].empty()) << "every card has content";
    }
    EXPECT_EQ(json::dumpString(zh[18]["keywords"]), QStringLiteral(R"(["Ctrl","Cmd","shortcut","undo","redo","Ctrl+Z","Ctrl+B","Ctrl+I","hotkey"])"));
}

// The graph section explains the page as it is: eight paragraphs and the five
// gestures, the page's own names for its buttons and settings.
TEST(UserGuideStructure, TheGraphSectionNamesThePagesButtonsAndItsFiveGestures) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        const auto sections = user_guide::sections(chinese);
        const auto section = std::find_if(sections.begin(), sections.end(), [](const auto& s) { return s.id == QLatin1String("graph"); });
        ASSERT_NE(section, sections.end());
        QStringList kinds;
        for (const auto& b : section->blocks) kinds << b.kind;
        EXPECT_EQ(kinds, (QStringList(8, QStringLiteral("paragraph")) << QStringLiteral("infoGrid")));
        ASSERT_EQ(section->blocks.last().grid.size(), 5);
        EXPECT_EQ(section->blocks.last().grid[4].title, chinese ? QStringLiteral("双击") : QStringLiteral("Double-tap"));
        QString all;
        for (const auto& b : section->blocks) all += b.text;
        for (const char* name : {"Reset Positions", "重置位置", "Bundle similar edges", "捆绑相近连线", "Display Settings", "显示设置"}) {
            EXPECT_TRUE(all.contains(QString::fromUtf8(name))) << name;
        }
    }
}

TEST(UserGuideStructure, TheShortcutTablesAndSecurityCardsHoldTheirFixedTexts) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        const Json sections = user_guide::structure(chinese);
        const Json& shortcuts = sections[18]["blocks"];
        QStringList headings;
        QList<int> rowCounts;
        QStringList keys;
        for (const Json& b : shortcuts) {
            if (b["kind"] == "heading") headings << json::str(b, "text");
            if (b["kind"] == "shortcutTable") {
                rowCounts << int(b["rows"].size());
                for (const Json& r : b["rows"]) keys << json::str(r, "title");
            }
        }
        const QStringList wantHeadings = chinese ? QStringList{"常用操作", "编辑", "段落格式", "缩放"}
                                                 : QStringList{"Common Operations", "Editing", "Paragraph Formatting", "Zoom"};
        EXPECT_EQ(headings, wantHeadings);
        // The AI panel and export are offered.
        EXPECT_EQ(rowCounts, (QList<int>{13, 13, 6, 6}));
        EXPECT_TRUE(keys.contains(QStringLiteral("Ctrl+Shift+E")));
        EXPECT_TRUE(keys.contains(QStringLiteral("Ctrl+/")));
        EXPECT_EQ(keys.first(), QStringLiteral("Ctrl+N"));
        EXPECT_TRUE(keys.contains(QStringLiteral("Ctrl+Shift+P")));
        EXPECT_TRUE(keys.contains(QStringLiteral("Ctrl+Alt+1~6")));
        EXPECT_EQ(keys.last(), chinese ? QStringLiteral("移动端双指捏合") : QStringLiteral("Mobile pinch"));

        const Json& security = sections[12]["blocks"];
        const auto cards = std::find_if(security.begin(), security.end(), [](const Json& b) { return b["kind"] == "securityCards"; });
        ASSERT_NE(cards, security.end());
        EXPECT_EQ(json::str((*cards)["rows"][0], "title"), chinese ? QStringLiteral("库密码") : QStringLiteral("Vault Password"));
        EXPECT_EQ(json::str((*cards)["rows"][1], "title"), chinese ? QStringLiteral("笔记密码") : QStringLiteral("Note Password"));
        const Json& grid = sections[0]["blocks"][1];
        ASSERT_EQ(grid["kind"], "infoGrid");
        ASSERT_EQ(grid["rows"].size(), 4u);
        EXPECT_EQ(json::str(grid["rows"][3], "color"), QStringLiteral("outline"));
    }
}

// The export card teaches what the export panel offers: the five formats,
// the panel's key and its colour modes, then each format's section.
TEST(UserGuideStructure, TheExportCardNamesTheFormatsTheKeyAndEachFormatsSection) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        const Json sections = user_guide::structure(chinese);
        const Json& blocks = sections[14]["blocks"];
        ASSERT_EQ(blocks[0]["kind"], "infoGrid");
        QStringList tiles;
        for (const Json& r : blocks[0]["rows"]) tiles << json::str(r, "title");
        EXPECT_EQ(tiles, (QStringList{"PDF", "HTML", "Word (.docx)", "Markdown", "LaTeX (.tex)"}));
        EXPECT_EQ(blocks[1]["kind"], "tip");
        EXPECT_TRUE(user_guide::sections(chinese)[14].blocks[1].text.startsWith(QLatin1String("Ctrl+Shift+E")));
        QStringList headings;
        for (const Json& b : blocks) {
            if (b["kind"] == "heading") headings << json::str(b, "text");
        }
        const QStringList want = chinese ? QStringList{"配色模式", "PDF 矢量导出", "Word DOCX 导出", "LaTeX 导出", "HTML 导出", "Markdown 导出"}
                                         : QStringList{"Color Mode", "PDF Vector Export", "Word DOCX Export", "LaTeX Export",
                                                       "HTML Export", "Markdown Export"};
        EXPECT_EQ(headings, want);
    }
}

// The import section names every way in and the ten formats by their labels,
// the same labels in both languages where they are names.
TEST(UserGuideStructure, TheImportSectionNamesEveryWayInAndTheTenFormats) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        const auto sections = user_guide::sections(chinese);
        const auto section = std::find_if(sections.begin(), sections.end(), [](const auto& s) { return s.id == QLatin1String("import"); });
        ASSERT_NE(section, sections.end());
        QStringList kinds;
        for (const auto& b : section->blocks) kinds << b.kind;
        EXPECT_EQ(kinds, (QStringList{"paragraph", "bullets", "heading", "bullets", "paragraph", "tip"}));
        const QStringList ways = section->blocks[1].items;
        ASSERT_EQ(ways.size(), 4);
        EXPECT_TRUE(ways[1].contains(chinese ? QStringLiteral("“导入文档...”") : QStringLiteral("\"Import Documents...\"")));
        EXPECT_TRUE(ways[3].contains(chinese ? QStringLiteral("“导入文件到此标签”") : QStringLiteral("\"Import File to This Tag\"")));
        QStringList labels;
        for (const QString& item : section->blocks[3].items) labels << item.section(chinese ? QStringLiteral("：") : QStringLiteral(":"), 0, 0);
        const QStringList want = chinese ? QStringList{"TXT / Markdown", "LaTeX", "HTML", "DOCX", "PPTX", "PDF", "表格数据", "数据与配置", "源代码", "图片"}
                                         : QStringList{"TXT / Markdown", "LaTeX", "HTML", "DOCX", "PPTX", "PDF", "Tabular data", "Data & config",
                                                       "Source code", "Images"};
        EXPECT_EQ(labels, want);
    }
}

// Every piece a block is made of (list items, grid tiles, table rows) comes
// in both languages, so a text added to one page only shows as a gap.
TEST(UserGuideStructure, EveryBlockHasTheSamePiecesInBothLanguagesAndEveryIconAGlyph) {
    const Json en = user_guide::structure(false);
    const Json zh = user_guide::structure(true);
    QStringList noGlyph;
    for (size_t i = 0; i < en.size(); ++i) {
        SCOPED_TRACE(json::str(en[i], "id").toStdString());
        ASSERT_EQ(en[i]["blocks"].size(), zh[i]["blocks"].size());
        for (size_t b = 0; b < en[i]["blocks"].size(); ++b) {
            const Json& e = en[i]["blocks"][b];
            const Json& z = zh[i]["blocks"][b];
            SCOPED_TRACE(b);
            EXPECT_EQ(e.value("rows", Json::array()).size(), z.value("rows", Json::array()).size());
            EXPECT_EQ(e.contains("title"), z.contains("title"));
            EXPECT_EQ(e.value("icon", std::string()), z.value("icon", std::string()));
            for (const Json* side : {&e, &z}) {
                for (const Json& piece : side->value("rows", Json::array())) {
                    EXPECT_FALSE(json::str(piece, "title").isEmpty() && json::str(piece, "description").isEmpty());
                }
            }
        }
        for (const Json* section : {&en[i], &zh[i]}) {
            QStringList icons{json::str(*section, "icon")};
            for (const Json& b : (*section)["blocks"]) {
                if (b.contains("icon")) icons << json::str(b, "icon");
                for (const Json& r : b.value("rows", Json::array()))
                    if (r.contains("icon")) icons << json::str(r, "icon");
            }
            for (const QString& icon : icons)
                if (material_icons::codePoint(icon) == 0 && !noGlyph.contains(icon)) noGlyph << icon;
        }
    }
    EXPECT_TRUE(noGlyph.isEmpty()) << noGlyph.join(u' ').toStdString();
}

// A key the guide names for a command is the key that runs it here, and
// the command is one the app offers.
TEST(UserGuideStructure, EveryShortcutTheGuideNamesIsTheCommandsBinding) {
    initializeOfferedCommands();
    int checked = 0;
    for (const bool chinese : {false, true}) {
        for (const Json& section : user_guide::structure(chinese)) {
            for (const Json& b : section["blocks"]) {
                for (const Json& row : b.value("rows", Json::array())) {
                    if (!row.contains("command")) continue;
                    const QString id = json::str(row, "command");
                    const std::optional<CommandDef> command = CommandRegistry::instance().find(id);
                    ASSERT_TRUE(command.has_value()) << id.toStdString();
                    const QString keys = b["kind"] == "toolbarDemo" ? json::str(row, "description") : json::str(row, "title");
                    QString bound = command->formattedShortcut().value_or(QString());
                    bound.replace(QStringLiteral("Up"), QStringLiteral("↑")).replace(QStringLiteral("Down"), QStringLiteral("↓"));
                    EXPECT_EQ(keys, bound) << id.toStdString();
                    ++checked;
                }
            }
        }
    }
    EXPECT_GE(checked, 2 * 30);
}

TEST(UserGuideSearch, MatchesTitlesSubtitlesAndKeywordsOfItsLanguage) {
    auto ids = [](bool zh, const char* query) {
        UserGuideContentState state;
        state.setLocale(QString::fromLatin1(zh ? "zh" : "en"));
        state.setSearchQuery(QString::fromUtf8(query));
        return state.filteredIds();
    };
    EXPECT_EQ(ids(false, "latex"), QStringList{"advanced"});
    EXPECT_EQ(ids(false, "pen"), (QStringList{"ink_canvas", "page_ink", "vault"})) << "\"Independent\" holds it too";
    EXPECT_EQ(ids(false, "toolbox"), QStringList{"interface"});
    EXPECT_TRUE(ids(true, "toolbox").isEmpty());
    EXPECT_TRUE(ids(true, "canvas").contains(QStringLiteral("canvas")));
    EXPECT_TRUE(ids(true, "sticker").contains(QStringLiteral("decoration")));
    EXPECT_TRUE(ids(true, "backlink").contains(QStringLiteral("graph")));
    EXPECT_EQ(ids(false, "   ").size(), 19) << "spaces only are trimmed away";
    EXPECT_TRUE(ids(false, "zzzz").isEmpty());
}

TEST(UserGuideLanguage, ALocaleStartingWithZhIsChineseAndNoneFollowsTheInterface) {
    struct Case {
        std::optional<QString> locale;
        bool surroundingChinese;
        const char* want;
    };
    const Case cases[] = {
        {std::nullopt, true, "zh"},       {std::nullopt, false, "en"},          {QStringLiteral("system"), true, "zh"},
        {QStringLiteral("zh"), false, "zh"}, {QStringLiteral("zh_TW"), false, "zh"}, {QStringLiteral("en"), true, "en"},
        {QString(), true, "en"},          {QStringLiteral("fr"), true, "en"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserGuideContentState::resolveLanguage(c.locale, c.surroundingChinese), QString::fromLatin1(c.want))
            << c.locale.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(UserGuideScrollSpy, TheLastCardAboveTheLineWinsAndTheEndMarksShortcuts) {
    using Tops = QList<std::optional<double>>;
    Tops tops(19, std::nullopt);
    EXPECT_EQ(UserGuideContentState::spySection(tops, 0, 5000), QStringLiteral("interface")) << "none laid out";
    tops[0] = 250;
    tops[1] = 900;
    EXPECT_EQ(UserGuideContentState::spySection(tops, 0, 5000), QStringLiteral("interface")) << "nothing past the line yet";
    tops[0] = -400;
    tops[1] = 200;
    tops[2] = 201;
    EXPECT_EQ(UserGuideContentState::spySection(tops, 600, 5000), QStringLiteral("writing"));
    EXPECT_EQ(UserGuideContentState::spySection(tops, 4920, 5000), QStringLiteral("shortcuts")) << "within 80 of the end";

    UserGuideContentState state;
    EXPECT_EQ(state.beginScrollTo(QStringLiteral("nowhere"), 100, 1000), -1);
    EXPECT_EQ(state.activeSection(), QStringLiteral("interface"));
    EXPECT_EQ(state.beginScrollTo(QStringLiteral("tags"), 1200, 5000), 1184);
    EXPECT_EQ(state.activeSection(), QStringLiteral("tags")) << "highlighted before the page moves";
    state.onScroll(QVariantList{-800, -300, 120}, 400, 5000);
    EXPECT_EQ(state.activeSection(), QStringLiteral("tags")) << "the spy waits while the page is moved";
    state.endProgrammaticScroll();
    state.onScroll(QVariantList{-800, 120, 600}, 400, 5000);
    EXPECT_EQ(state.activeSection(), QStringLiteral("writing"));
    EXPECT_EQ(state.beginScrollTo(QStringLiteral("shortcuts"), 9000, 5000), 5000) << "held to the page's end";
    state.endProgrammaticScroll();
    EXPECT_EQ(state.beginScrollTo(QStringLiteral("sync"), -1, 5000), -1) << "no card: no move";
    EXPECT_EQ(state.activeSection(), QStringLiteral("sync"));
    EXPECT_FALSE(state.programmaticScroll());
}

TEST(UserGuideLayout, WidthsTileSizesAndTheWindowsFrame) {
    EXPECT_TRUE(UserGuideContentState::isWide(true, 400));
    EXPECT_FALSE(UserGuideContentState::isWide(false, 900));
    EXPECT_TRUE(UserGuideContentState::isWide(false, 901));
    EXPECT_EQ(user_guide::infoGridTileWidth(200), 100);
    EXPECT_EQ(user_guide::infoGridTileWidth(272), 130);
    EXPECT_EQ(user_guide::infoGridTileWidth(1000), 160);
    EXPECT_EQ(guide_window::sizeFor(QSize(1000, 700)), QSize(1100, 700));
    EXPECT_EQ(guide_window::sizeFor(QSize(3200, 2500)), QSize(1600, 1000));
    EXPECT_EQ(guide_window::frameFor(std::nullopt, QSize(1000, 700)).topLeft(), QPoint(150, 100));
    EXPECT_EQ(guide_window::frameFor(QPoint(10, 20), QSize(1000, 700)).topLeft(), QPoint(70, 60));
}

class UserGuideViewTest : public QuickFixture {
protected:
    bool shownAt(const QString& name) const {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QQuickWindow* openGuide(int width, bool standalone, const char* locale) {
        QByteArray qml = QByteArrayLiteral(R"(
import QtQuick
import Tessik
Window {
    width: %1; height: 760
    UserGuidePage { objectName: "guide"; anchors.fill: parent; standalone: %2; locale: "%3" }
}
)");
        qml.replace("%1", QByteArray::number(width)).replace("%2", standalone ? "true" : "false").replace("%3", locale);
        QQuickWindow* w = load(qml);
        settle(100);
        return w;
    }
};

TEST_F(UserGuideViewTest, AClickInTheNavigationScrollsToTheSectionAndTheSearchSaysWhenNothingMatches) {
    for (const char* locale : {"en", "zh"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(openGuide(1200, true, locale));
        QQuickItem* nav = find(QStringLiteral("guideNav_tags"));
        ASSERT_TRUE(nav);
        EXPECT_FALSE(shownAt(QStringLiteral("guideContentsButton")));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, nav->mapToScene(QPointF(nav->width() / 2, nav->height() / 2)).toPoint());
        settle(700);
        QQuickItem* card = find(QStringLiteral("guideSection_tags"));
        ASSERT_TRUE(card);
        const double top = card->mapToScene(QPointF(0, 0)).y();
        EXPECT_NEAR(top, 16, 2) << "the card's top stands 16 below the window's";
        EXPECT_TRUE(nav->property("selected").toBool());
        keep(grab(), QStringLiteral("guide_tags_%1").arg(QString::fromLatin1(locale)));

        QQuickItem* search = find(QStringLiteral("guideSearchInput"));
        ASSERT_TRUE(search);
        search->setProperty("text", QStringLiteral("zzzz"));
        settle(50);
        QQuickItem* none = find(QStringLiteral("guideNoMatch"));
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->isVisible());
        EXPECT_EQ(none->property("text").toString(), QString::fromUtf8(locale == std::string("zh") ? "无匹配章节" : "No matching sections"));
        EXPECT_TRUE(find(QStringLiteral("guideSection_tags"))) << "the search hides no card";
    }
}

TEST_F(UserGuideViewTest, ANarrowPageShowsTheContentsButtonInsteadOfTheNavigation) {
    ASSERT_TRUE(openGuide(800, false, "en"));
    EXPECT_TRUE(shownAt(QStringLiteral("guideContentsButton")));
    EXPECT_FALSE(shownAt(QStringLiteral("guideSideNav")));

    // The contents sheet searches on its own and a row scrolls the page there.
    QQuickItem* button = find(QStringLiteral("guideContentsButton"));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, button->mapToScene(QPointF(22, 22)).toPoint());
    settle(400);
    QQuickItem* sheet = find(QStringLiteral("guideContentsSheet"));
    ASSERT_TRUE(sheet);
    const QRectF shown = sheet->parentItem()->mapRectToScene(QRectF(0, 0, sheet->parentItem()->width(), sheet->parentItem()->height()));
    EXPECT_NEAR(shown.height(), 760 * 0.6, 24) << "the sheet opens at 60 % of the page";
    QQuickItem* input = find(QStringLiteral("guideSheetSearchInput"));
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    for (const char c : std::string("latex")) QTest::keyClick(window(), c);
    settle(100);
    EXPECT_TRUE(shownAt(QStringLiteral("guideSheetNav_advanced")));
    EXPECT_FALSE(find(QStringLiteral("guideSheetNav_interface")));
    auto* state = find(QStringLiteral("guide"))->findChild<UserGuideContentState*>();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->searchQuery(), QString()) << "the sheet keeps its query to itself";
    QQuickItem* row = find(QStringLiteral("guideSheetNav_advanced"));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    settle(900);
    EXPECT_EQ(state->activeSection(), QStringLiteral("advanced"));
    EXPECT_FALSE(find(QStringLiteral("guideContentsSheet")) && shownAt(QStringLiteral("guideContentsSheet")));
}

}  // namespace user_guide_page_test
namespace user_guide_page_test {

int textEdits(QQuickWindow* w) {
    int n = 0;
    QList<QQuickItem*> pending{w->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* i = pending.takeLast();
        if (i->inherits("QQuickTextEdit")) ++n;
        pending += i->childItems();
    }
    return n;
}

// The page draws plain texts; the one under the pointer turns selectable,
// and what is dragged over copies with Ctrl+C, also once the pointer left.
TEST_F(UserGuideViewTest, ABodyTextSelectsUnderThePointerAndCopies) {
    ASSERT_TRUE(openGuide(1200, true, "en"));
    QQuickItem* nav = find(QStringLiteral("guideNav_tags"));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, nav->mapToScene(QPointF(nav->width() / 2, nav->height() / 2)).toPoint());
    settle(800);
    // Over the side navigation, which holds no body text.
    const QPoint away(130, 700);
    QTest::mouseMove(window(), away);
    settle(100);
    QQuickItem* selectable = find(QStringLiteral("guideSelectableText"));
    ASSERT_TRUE(selectable);
    EXPECT_FALSE(selectable->isVisible());
    const QImage plain = window()->grabWindow();
    // The card's opening paragraph lies some 100 px below the window's top.
    QTest::mouseMove(window(), QPoint(600, 115));
    settle(200);
    EXPECT_TRUE(selectable->isVisible());
    EXPECT_EQ(textEdits(window()), 1) << "one selectable text for the whole page";
    EXPECT_EQ(window()->grabWindow(), plain) << "the selectable copy is drawn exactly like the text";
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, QPoint(340, 115));
    QTest::mouseMove(window(), QPoint(450, 115));
    QTest::mouseMove(window(), QPoint(600, 115));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, QPoint(600, 115));
    QTest::mouseMove(window(), away);
    settle(100);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window(), Qt::Key_C, Qt::ControlModifier);
    settle(50);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_GT(copied.size(), 10);
    EXPECT_TRUE(QStringLiteral("Tags are the main tool for organising notes").contains(copied.left(20))) << copied.toStdString();
}

}  // namespace user_guide_page_test
