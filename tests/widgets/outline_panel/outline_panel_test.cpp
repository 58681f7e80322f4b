// The note's side panel: the outline rows (tree, active heading, collapse),
// the info sheet (counts, sizes, the file's own times, pin and hide) and the
// notes that link here, with the state it keeps across new inputs.
#include "core/derived/derived_service.h"
#include "models/note_model.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "utils/bilingual.h"
#include "widgets/outline_panel/outline_panel.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

namespace outline_panel_test {

Json backlink(const QString& from, const QString& to) {
    static int refs = 0;
    Json e = Json::object();
    e["note_id"] = json::toStd(from);
    e["updated_at"] = 1;
    e["target_note_id"] = json::toStd(to);
    e["ref_id"] = json::toStd(from + QStringLiteral("-") + QString::number(++refs));
    return e;
}

class OutlinePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        DerivedService::setInstance(&derived);
        note = std::make_shared<NoteEntry>(QStringLiteral("/v/notes/self.md.enc"), NoteMeta(QStringLiteral("Self")),
                                           QStringLiteral("Hello world, 你好 there"));
        notes << note
              << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/a.md.enc"), NoteMeta(QStringLiteral("Note A")), QString());
    }
    void TearDown() override { DerivedService::setInstance(nullptr); }

    OutlinePanelInputs inputs(QList<OutlineItem> items = {}, int active = -1) {
        OutlinePanelInputs in;
        in.note = note;
        in.outlineItems = std::move(items);
        in.activeOffset = active;
        in.paperColorHex = QStringLiteral("#FFFFFF");
        in.allNotes = [this] { return notes; };
        in.onJumpToHeading = [this](int offset) { jumped << offset; };
        in.onMetaChanged = [this](const QString& key) { metaChanges << key; };
        in.onOpenNote = [this](std::shared_ptr<NoteEntry> e) { opened << e->id(); };
        in.showSnack = [this](const QString& text) { snacks << text; };
        return in;
    }

    void loadIndex(const QList<Json>& links) {
        Json saved = Json::object();
        saved["backlinks"] = Json::object();
        for (const Json& l : links) saved["backlinks"][l["target_note_id"].get<std::string>()].push_back(l);
        const QByteArray text = json::dump(saved);
        runSync(derived.init([text](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return text; },
                             []() -> QCoro::Task<QStringList> { co_return QStringList(); },
                             [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; },
                             [](QString, DerivedService::PartSource) -> QCoro::Task<void> { co_return; }));
        ASSERT_TRUE(derived.isInitialized());
    }

    static QStringList describeRows(const OutlinePanelController& p) {
        QStringList out;
        for (const QVariant& v : p.rows()) {
            const QVariantMap r = v.toMap();
            out << QStringLiteral("%1@%2%3%4")
                       .arg(r.value("text").toString())
                       .arg(r.value("indent").toInt())
                       .arg(r.value("hasChildren").toBool() ? (r.value("collapsed").toBool() ? "+" : "-") : "")
                       .arg(r.value("active").toBool() ? "*" : "");
        }
        return out;
    }

    DerivedService derived;
    std::shared_ptr<NoteEntry> note;
    QList<std::shared_ptr<NoteEntry>> notes;
    QList<int> jumped;
    QStringList metaChanges;
    QStringList opened;
    QStringList snacks;
};

TEST_F(OutlinePanelTest, TheActiveHeadingIsTheLastOneAtOrBeforeTheCaret) {
    const QList<OutlineItem> items{{1, "First", 0}, {2, "Second", 50}};
    struct Case {
        int caret;
        std::optional<int> active;
    } const cases[] = {{-1, std::nullopt}, {0, 0}, {49, 0}, {50, 50}, {500, 50}};
    for (const Case& c : cases) {
        OutlinePanelController p(inputs(items, c.caret));
        EXPECT_EQ(p.activeHeadingOffset(), c.active) << c.caret;
    }
    OutlinePanelController before(inputs({{1, "Late", 10}}, 5));
    EXPECT_EQ(before.activeHeadingOffset(), std::nullopt);
    EXPECT_EQ(describeRows(before), QStringList{"Late@8"});
}

TEST_F(OutlinePanelTest, RowsIndentByLevelAndTheActiveRowIsMarked) {
    OutlinePanelController p(inputs({{1, "Top", 0}, {3, "Deep", 10}, {7, "Too deep", 20}, {1, "Next", 30}}, 12));
    // Level 3 under level 1 sits two steps in, not one; level 7 as level 7.
    EXPECT_EQ(describeRows(p), QStringList({"Top@8-", "Deep@36-*", "Too deep@92", "Next@8"}));
    const QVariantMap active = p.rows().at(1).toMap();
    EXPECT_EQ(active.value("weight").toInt(), 600);
    const QVariantMap top = p.rows().at(0).toMap();
    EXPECT_DOUBLE_EQ(top.value("opacity").toDouble(), 0.95);
    EXPECT_EQ(top.value("weight").toInt(), 700);
    EXPECT_DOUBLE_EQ(OutlinePanelController::opacityForLevel(6), 0.6);
    EXPECT_EQ(OutlinePanelController::weightForLevel(4), 400);

    p.jumpTo(10);
    EXPECT_EQ(jumped, QList<int>{10});
}

TEST_F(OutlinePanelTest, CollapseAllFoldsEveryParentAndExpandAllUndoesIt) {
    OutlinePanelController flat(inputs({{2, "A", 0}, {2, "B", 10}}));
    flat.collapseOrExpandAll();
    EXPECT_FALSE(flat.anyCollapsed());
    EXPECT_EQ(flat.collapseLabel(), bilingual("Collapse All", "全部折叠"));

    OutlinePanelController p(inputs({{1, "A", 0}, {2, "A.1", 10}, {3, "A.1.a", 20}, {1, "B", 30}}));
    p.collapseOrExpandAll();
    EXPECT_EQ(p.collapsed(), QSet<int>({0, 10}));
    EXPECT_EQ(describeRows(p), QStringList({"A@8+", "B@8"}));
    EXPECT_EQ(p.collapseLabel(), bilingual("Expand All", "全部展开"));
    p.collapseOrExpandAll();
    EXPECT_EQ(describeRows(p).size(), 4);

    // One folded heading turns the button into Expand All.
    p.toggleCollapsed(10);
    EXPECT_EQ(describeRows(p), QStringList({"A@8-", "A.1@22+", "B@8"}));
    EXPECT_TRUE(p.anyCollapsed());

    // New inputs keep the tab and the fold; a heading moved by typing above
    // it shows unfolded, its old offset staying in the set.
    p.setTab("info");
    p.setScrollY("outline", 120);
    p.setInputs(inputs({{1, "A", 0}, {2, "A.1", 14}, {3, "A.1.a", 24}, {1, "B", 34}}));
    EXPECT_EQ(p.currentTab(), SideBarTab::info);
    EXPECT_EQ(describeRows(p).size(), 4);
    EXPECT_TRUE(p.collapsed().contains(10));
    EXPECT_DOUBLE_EQ(p.scrollY("outline"), 120);
    EXPECT_DOUBLE_EQ(p.scrollY("info"), 0);
}

TEST_F(OutlinePanelTest, SizesAndDatesAsTheInfoSheetWritesThem) {
    const std::pair<std::optional<qint64>, const char*> sizes[] = {
        {std::nullopt, "-"}, {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {1048576, "1.0 MB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(OutlinePanelController::fmtSize(bytes), QString::fromLatin1(text));
    EXPECT_EQ(OutlinePanelController::fmtDateMs(std::nullopt), "-");
    const QDateTime local(QDate(2024, 3, 7), QTime(9, 5));
    EXPECT_EQ(OutlinePanelController::fmtDateMs(local.toMSecsSinceEpoch()), "2024-03-07 09:05");
}

TEST_F(OutlinePanelTest, TheInfoSheetCountsWordsAndReadsTheFileOnceOffTheUiThread) {
    QTemporaryDir dir;
    const QString path = dir.filePath("self.md.enc");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1500, 'x'));
    }
    NoteMeta meta(QStringLiteral("Self"));
    meta.enc = true;
    meta.alg = QStringLiteral("aes-gcm");
    meta.salt = QStringLiteral("c2FsdA==");
    note = std::make_shared<NoteEntry>(path, meta, QStringLiteral("Hello world, 你好 there"));
    OutlinePanelController p(inputs());
    QVariantMap info = p.info();
    // Words, not the 20 characters of the body.
    EXPECT_EQ(info.value("wordCount").toString(), "5");
    EXPECT_EQ(info.value("size").toString(), "-");
    EXPECT_FALSE(info.value("hasCreated").toBool());
    EXPECT_EQ(info.value("lastModified").toString(), "-");
    EXPECT_EQ(info.value("alg").toString(), "aes-gcm");
    EXPECT_EQ(info.value("salt").toString(), "c2FsdA==");
    EXPECT_EQ(info.value("kind").toString(), "NOTE");

    QSignalSpy loaded(&p, &OutlinePanelController::fileStatLoaded);
    ASSERT_TRUE(loaded.wait(5000));
    ASSERT_TRUE(p.fileStat().has_value());
    QProcess stat;
    stat.start("stat", {"-c", "%s %Y %Z", path});
    ASSERT_TRUE(stat.waitForFinished(5000));
    const QStringList fields = QString::fromLatin1(stat.readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(p.fileStat()->size, fields[0].toLongLong());
    EXPECT_EQ(p.fileStat()->modified.toSecsSinceEpoch(), fields[1].toLongLong());
    EXPECT_EQ(p.fileStat()->statusChanged.toSecsSinceEpoch(), fields[2].toLongLong());
    info = p.info();
    EXPECT_EQ(info.value("size").toString(), "1.5 KB");
    EXPECT_EQ(info.value("systemCreated").toString(),
              OutlinePanelController::fmtDate(QDateTime::fromSecsSinceEpoch(fields[2].toLongLong())));

    // The pane's own count wins once it has one; the file is not read again.
    OutlinePanelInputs next = inputs();
    next.wordCount = 42;
    p.setInputs(next);
    EXPECT_EQ(p.info().value("wordCount").toString(), "42");
    EXPECT_FALSE(loaded.wait(200));
}

TEST_F(OutlinePanelTest, AMissingFileLeavesDashes) {
    note = std::make_shared<NoteEntry>(QStringLiteral("/nonexistent/x.md.enc"), NoteMeta(QStringLiteral("X")), QString());
    OutlinePanelController p(inputs());
    QSignalSpy loaded(&p, &OutlinePanelController::fileStatLoaded);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_FALSE(p.fileStat().has_value());
    EXPECT_EQ(p.info().value("size").toString(), "-");
    EXPECT_EQ(p.info().value("finalModified").toString(), "-");
}

TEST_F(OutlinePanelTest, PinAndHideChangeTheNoteAndTellTheOwnerTheLockSwitchDoesNot) {
    OutlinePanelController p(inputs());
    p.togglePinned();
    EXPECT_TRUE(note->meta().pinned);
    EXPECT_EQ(p.info().value("pinLabel").toString(), bilingual("Pinned", "已置顶"));
    p.togglePinned();
    EXPECT_FALSE(note->meta().pinned);
    p.toggleHidden();
    EXPECT_TRUE(note->meta().hidden);
    EXPECT_EQ(metaChanges, QStringList({"pinned", "pinned", "hidden"}));

    p.noteLockSwitchTapped();
    EXPECT_FALSE(note->meta().hasNp);
    EXPECT_EQ(snacks, QStringList{bilingual("Modifying note lock requires security module", "修改独立密码功能需调用安全模块")});
}

TEST_F(OutlinePanelTest, BacklinksListEachLinkingNoteOnceAndRedrawOnIndexChanges) {
    OutlinePanelController p(inputs());
    // Before the link index is loaded: no badge, no rows.
    EXPECT_EQ(p.inDegree(), 0);
    EXPECT_TRUE(p.backlinkRows().isEmpty());

    loadIndex({backlink("a", "self"), backlink("a", "self"), backlink("a", "self"), backlink("gone", "self")});
    // Every event of the link index redraws the tab.
    QSignalSpy redraws(&p, &OutlinePanelController::backlinksChanged);
    DerivedIndexEvent event;
    event.type = DerivedIndexEventType::noteUpdated;
    event.noteId = QStringLiteral("a");
    Q_EMIT derived.updates(event);
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(p.inDegree(), 4);
    EXPECT_EQ(p.backlinkSources(), QStringList({"a", "gone"}));
    EXPECT_EQ(p.backlinkHeader(), bilingual("2 notes reference this page", "2 篇笔记引用了此页"));
    const QVariantList rows = p.backlinkRows();
    EXPECT_EQ(rows.at(0).toMap().value("title").toString(), "Note A");
    EXPECT_TRUE(rows.at(0).toMap().value("found").toBool());
    // A note that is not listed keeps its id and opens nothing.
    EXPECT_EQ(rows.at(1).toMap().value("title").toString(), "gone");
    EXPECT_FALSE(rows.at(1).toMap().value("found").toBool());
    p.openBacklink(1);
    EXPECT_TRUE(opened.isEmpty());
    p.openBacklink(0);
    EXPECT_EQ(opened, QStringList{"a"});
}

TEST_F(OutlinePanelTest, PaperDecidesTheColours) {
    OutlinePanelInputs light = inputs();
    light.themePrimary = QColor("#336699");
    OutlinePanelController l(light);
    EXPECT_EQ(l.accent(), QColor("#336699"));
    EXPECT_NEAR(l.textColor().alphaF(), 0.87, 0.01);
    OutlinePanelInputs dark = inputs();
    dark.paperColorHex = QStringLiteral("#1E1E1E");
    OutlinePanelController d(dark);
    EXPECT_EQ(d.accent(), QColor("#82B1FF"));
    EXPECT_EQ(d.textColor().red(), 255);
    EXPECT_NEAR(d.divider().alphaF(), 0.08, 0.01);
}

}  // namespace outline_panel_test
