#include "widgets/dialogs/history_viewer_dialog.h"
#include "widgets/dialogs/dialog_view_fixture.h"
#include "support/json_text.h"
#include "support/time_zone.h"

namespace history_viewer_dialog_test {

// Versions kept in memory with their documents; a failure can be armed.
class MemoryHistory : public NoteHistoryService {
public:
    HistoryMeta meta;
    QHash<QString, Json> docs;
    bool failDelete = false;

    void add(const QString& filename, const QDateTime& at, const QString& trigger, const Json& doc, bool important = false) {
        SnapshotMeta s;
        s.filename = filename;
        s.timestamp = NoteHistoryService::formatTimestamp(at);
        s.contentHash = QStringLiteral("sha256:x");
        s.size = 1536;
        s.trigger = trigger;
        s.important = important;
        meta.snapshots.append(s);
        docs.insert(filename, doc);
    }
    QCoro::Task<HistoryMeta> getHistory(QString, QString noteId) override {
        HistoryMeta m = meta;
        m.noteId = noteId;
        co_return m;
    }
    QCoro::Task<Json> loadSnapshot(QString filename, QString, QString) override {
        if (!docs.contains(filename)) throw IoError(QStringLiteral("Snapshot not found: ") + filename);
        co_return docs.value(filename);
    }
    QCoro::Task<void> toggleSnapshotImportant(QString filename, bool important, QString, QString) override {
        for (SnapshotMeta& s : meta.snapshots) {
            if (s.filename == filename) s.important = important;
        }
        co_return;
    }
    QCoro::Task<void> deleteSnapshot(QString filename, QString, QString) override {
        if (failDelete) throw IoError(QStringLiteral("disk refused"), QStringLiteral("磁盘拒绝"));
        meta.snapshots.removeIf([&](const SnapshotMeta& s) { return s.filename == filename; });
        docs.remove(filename);
        co_return;
    }
};

Json paragraphs(const QStringList& lines) {
    Json root = Json::array();
    Json blocks = Json::object();
    for (int i = 0; i < lines.size(); ++i) {
        const std::string id = "b" + std::to_string(i);
        root.push_back(id);
        Json block = Json::object();
        block["type"] = "paragraph";
        block["content"] = Json::object();
        block["content"]["text"] = lines[i].toStdString();
        blocks[id] = block;
    }
    Json doc = Json::object();
    doc["doc"] = Json::object();
    doc["doc"]["root"] = root;
    doc["doc"]["blocks"] = blocks;
    return doc;
}

class HistoryViewerViews : public DialogViewTest {
protected:
    void open(int width) {
        ASSERT_TRUE(openWindow(width, 760));
        HistoryViewerInputs in;
        in.vaultPath = QStringLiteral("/vault");
        in.noteId = QStringLiteral("n1");
        in.noteTitle = QStringLiteral("Plans");
        in.onRestore = [this](Json doc) -> QCoro::Task<void> {
            restored.append(doc);
            co_return;
        };
        HistoryViewerDeps deps;
        deps.history = &history;
        deps.readCurrent = [this](QString) -> QCoro::Task<std::optional<Json>> { co_return current; };
        deps.confirm = [this](ConfirmDialogOptions o) -> QCoro::Task<bool> {
            asked << o.title;
            co_return answer;
        };
        deps.showMessage = [this](QString m) { messages << m; };
        deps.clock = clock;
        running.emplace(HistoryViewerDialog::show(page(), std::move(in), std::move(deps)));
        shown();
        dialog = top<HistoryViewerDialogState>();
        ASSERT_TRUE(dialog);
        settle(60);
    }
    QStringList rowLabels() const {
        QStringList out;
        for (const QVariant& r : dialog->rows()) {
            const QVariantMap m = r.toMap();
            out << (m.value("kind") == "heading" ? m.value("label").toString() : QStringLiteral("  ") + m.value("time").toString());
        }
        return out;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 10), QTime(12, 0)).toMSecsSinceEpoch());
    MemoryHistory history;
    std::optional<Json> current = paragraphs({QStringLiteral("kept"), QStringLiteral("typed later")});
    QList<Json> restored;
    QStringList asked, messages;
    bool answer = true;
    std::optional<QCoro::Task<void>> running;
    HistoryViewerDialogState* dialog = nullptr;
};

TEST_F(HistoryViewerViews, ANoteWithoutHistoryShowsTheEmptyViewAndNoButtons) {
    open(1100);
    EXPECT_FALSE(dialog->loading());
    EXPECT_TRUE(shownItem(find(QStringLiteral("historyEmpty"))));
    EXPECT_FALSE(shownItem(find(QStringLiteral("historyRestore"))));
    EXPECT_EQ(dialog->countText(), QStringLiteral("0 snapshots"));
    dialog->close();
    EXPECT_TRUE(goneSoon(QStringLiteral("historyDialog")));
}

TEST_F(HistoryViewerViews, OpensOnTheNewestVersionGroupedByDayAndComparedWithTheCurrentContent) {
    const QDateTime now = clock->nowLocal();
    history.add(QStringLiteral("a.hist.enc"), QDateTime(now.date(), QTime(9, 15)), QStringLiteral("manual"), paragraphs({QStringLiteral("kept")}), true);
    history.add(QStringLiteral("b.hist.enc"), now.addDays(-1), QStringLiteral("periodic"), paragraphs({QStringLiteral("kept"), QStringLiteral("gone")}));
    history.add(QStringLiteral("c.hist.enc"), now.addDays(-4), QStringLiteral("conflict_resolve"), paragraphs({QStringLiteral("x")}));
    history.add(QStringLiteral("d.hist.enc"), now.addDays(-20), QStringLiteral("beforeRestore"), paragraphs({QStringLiteral("y")}));
    open(1100);
    EXPECT_EQ(dialog->countText(), QStringLiteral("4 snapshots"));
    EXPECT_EQ(dialog->headerTitle(), QStringLiteral("Note History · Plans"));
    EXPECT_EQ(rowLabels(), (QStringList{"Today", "  09:15", "Yesterday", "  12:00", "Thursday", "  12:00", "Feb 18", "  12:00"}));
    EXPECT_EQ(dialog->selectedFilename(), QStringLiteral("a.hist.enc"));
    ASSERT_EQ(dialog->comparison(), QStringLiteral("diff"));
    EXPECT_EQ(dialog->added(), 1) << "the line typed since exists only in the current content";
    EXPECT_EQ(dialog->removed(), 0);
    EXPECT_EQ(find(QStringLiteral("historyAdded"))->property("text").toString(), QStringLiteral("+1"));
    EXPECT_EQ(find(QStringLiteral("historyDiffLine_1"))->property("text").toString(), QStringLiteral("+ typed later"));
    const QVariantList rows = dialog->rows();
    EXPECT_EQ(rows[5].toMap().value("subtitle").toString(), QStringLiteral("conflict_resolve · 1.5 KB"));
    EXPECT_EQ(rows[7].toMap().value("subtitle").toString(), QStringLiteral("Before restore · 1.5 KB"));
    EXPECT_TRUE(shownItem(find(QStringLiteral("historyRestore"))));

    click(find(QStringLiteral("historyEntry_b.hist.enc")));
    settle(60);
    EXPECT_EQ(dialog->selectedFilename(), QStringLiteral("b.hist.enc"));
    EXPECT_EQ(dialog->added(), 1);
    EXPECT_EQ(dialog->removed(), 1);
    // Marking switches the star and the button's text.
    EXPECT_EQ(find(QStringLiteral("historyMark"))->property("text").toString(), QStringLiteral("Mark as important"));
    click(find(QStringLiteral("historyMark")));
    settle(30);
    EXPECT_TRUE(history.meta.snapshots[1].important);
    EXPECT_TRUE(dialog->rows()[3].toMap().value("important").toBool());
    EXPECT_EQ(find(QStringLiteral("historyMark"))->property("text").toString(), QStringLiteral("Remove important mark"));
}

TEST_F(HistoryViewerViews, ChineseLabelsAndAVersionEqualToTheCurrentContentShowsNoChanges) {
    setInterfaceChinese(true);
    history.add(QStringLiteral("a.hist.enc"), clock->nowLocal().addSecs(-60), QStringLiteral("periodic"), *current);
    open(1100);
    EXPECT_EQ(dialog->headerTitle(), QStringLiteral("笔记历史 · Plans"));
    EXPECT_EQ(dialog->countText(), QStringLiteral("1 个快照"));
    EXPECT_EQ(dialog->rows()[0].toMap().value("label").toString(), QStringLiteral("今天"));
    EXPECT_EQ(dialog->added(), 0);
    EXPECT_EQ(dialog->removed(), 0);
    EXPECT_EQ(find(QStringLiteral("historyRemoved"))->property("text").toString(), QStringLiteral("-0"));
    EXPECT_EQ(find(QStringLiteral("historyRestore"))->property("text").toString(), QStringLiteral("恢复此版本"));
}

TEST_F(HistoryViewerViews, AtFiveHundredPixelsTheListAndOneComparisonTakeTurns) {
    history.add(QStringLiteral("a.hist.enc"), clock->nowLocal().addSecs(-60), QStringLiteral("manual"), paragraphs({QStringLiteral("kept")}));
    history.add(QStringLiteral("b.hist.enc"), clock->nowLocal().addSecs(-600), QStringLiteral("periodic"), paragraphs({QStringLiteral("older")}));
    open(500);
    EXPECT_TRUE(dialog->compact());
    QQuickItem* panel = find(QStringLiteral("historyPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 500) << "the dialog fills the screen";
    EXPECT_TRUE(shownItem(find(QStringLiteral("historyList"))));
    EXPECT_FALSE(shownItem(find(QStringLiteral("historyComparison"))));
    EXPECT_FALSE(shownItem(find(QStringLiteral("historyRestore")))) << "no bottom bar on the list";
    click(find(QStringLiteral("historyEntry_b.hist.enc")));
    settle(60);
    EXPECT_FALSE(shownItem(find(QStringLiteral("historyList"))));
    EXPECT_TRUE(shownItem(find(QStringLiteral("historyComparison"))));
    EXPECT_TRUE(shownItem(find(QStringLiteral("historyBack"))));
    EXPECT_TRUE(shownItem(find(QStringLiteral("historyRestore"))));
    EXPECT_EQ(dialog->headerTitle(), QStringLiteral("Mar 10 11:50"));
    EXPECT_TRUE(dialog->countText().isEmpty());
    click(find(QStringLiteral("historyBack")));
    EXPECT_TRUE(shownItem(find(QStringLiteral("historyList"))));
    EXPECT_FALSE(shownItem(find(QStringLiteral("historyRestore"))));
}

TEST_F(HistoryViewerViews, DeletingSelectsTheNextAndTheLastLeavesTheEmptyViewAFailureChangesNothing) {
    history.add(QStringLiteral("a.hist.enc"), clock->nowLocal().addSecs(-60), QStringLiteral("manual"), paragraphs({QStringLiteral("a")}));
    history.add(QStringLiteral("b.hist.enc"), clock->nowLocal().addSecs(-600), QStringLiteral("periodic"), paragraphs({QStringLiteral("b")}));
    open(1100);
    history.failDelete = true;
    click(find(QStringLiteral("historyDelete")));
    settle(30);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Delete snapshot")});
    EXPECT_EQ(dialog->snackText(), QStringLiteral("Operation failed: disk refused"));
    EXPECT_EQ(dialog->entryCount(), 2);
    history.failDelete = false;
    answer = false;
    click(find(QStringLiteral("historyDelete")));
    EXPECT_EQ(dialog->entryCount(), 2) << "cancelled";
    answer = true;
    click(find(QStringLiteral("historyDelete")));
    settle(30);
    EXPECT_EQ(dialog->entryCount(), 1);
    EXPECT_EQ(dialog->selectedFilename(), QStringLiteral("b.hist.enc"));
    EXPECT_EQ(dialog->comparison(), QStringLiteral("diff"));
    click(find(QStringLiteral("historyDelete")));
    settle(30);
    EXPECT_EQ(dialog->entryCount(), 0);
    EXPECT_TRUE(shownItem(find(QStringLiteral("historyEmpty"))));
    EXPECT_FALSE(shownItem(find(QStringLiteral("historyRestore"))));
}

TEST_F(HistoryViewerViews, RestoreHandsTheVersionToThePaneClosesAndSaysSo) {
    history.add(QStringLiteral("a.hist.enc"), clock->nowLocal().addSecs(-60), QStringLiteral("manual"), paragraphs({QStringLiteral("older text")}));
    open(1100);
    answer = false;
    click(find(QStringLiteral("historyRestore")));
    EXPECT_TRUE(restored.isEmpty());
    EXPECT_TRUE(dialog->isOpen());
    answer = true;
    click(find(QStringLiteral("historyRestore")));
    settle(30);
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored[0], paragraphs({QStringLiteral("older text")}));
    EXPECT_EQ(asked.last(), QStringLiteral("Restore this version"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Version restored successfully")});
    EXPECT_TRUE(goneSoon(QStringLiteral("historyDialog")));
}

TEST_F(HistoryViewerViews, AVersionThatWillNotLoadShowsTheErrorAndRetryStartsOver) {
    history.add(QStringLiteral("a.hist.enc"), clock->nowLocal().addSecs(-60), QStringLiteral("manual"), paragraphs({QStringLiteral("a")}));
    history.docs.clear();
    open(1100);
    EXPECT_EQ(dialog->error(), QStringLiteral("Failed to load snapshot: Snapshot not found: a.hist.enc"));
    EXPECT_TRUE(shownItem(find(QStringLiteral("historyErrorText"))));
    history.docs.insert(QStringLiteral("a.hist.enc"), paragraphs({QStringLiteral("a")}));
    click(find(QStringLiteral("historyRetry")));
    settle(60);
    EXPECT_TRUE(dialog->error().isEmpty());
    EXPECT_EQ(dialog->comparison(), QStringLiteral("diff"));
}

// Day headers count calendar days, also over the nights that lose or gain an
// hour (Berlin: 28 March and 31 October 2027).
TEST(HistoryViewerDayHeaders, YesterdayIsTheCalendarDayBeforeAcrossDaylightSavingChanges) {
    ScopedTimeZone berlin("Europe/Berlin");
    setInterfaceChinese(false);
    struct Case {
        QDate today, entry;
        const char* header;
    };
    const Case cases[] = {
        {{2027, 3, 29}, {2027, 3, 28}, "Yesterday"},
        {{2027, 3, 29}, {2027, 3, 27}, "Saturday"},
        {{2027, 3, 28}, {2027, 3, 27}, "Yesterday"},
        {{2027, 11, 1}, {2027, 10, 31}, "Yesterday"},
        {{2027, 11, 1}, {2027, 10, 30}, "Saturday"},
        {{2027, 1, 1}, {2026, 12, 31}, "Yesterday"},
    };
    for (const Case& c : cases) {
        for (const QTime at : {QTime(0, 5), QTime(12, 0), QTime(23, 55)}) {
            EXPECT_EQ(HistoryViewerDialogState::formatDateKey(QDateTime(c.entry, at), QDateTime(c.today, QTime(0, 30))),
                      QString::fromLatin1(c.header))
                << qPrintable(c.entry.toString(Qt::ISODate)) << " " << qPrintable(at.toString()) << " seen on "
                << qPrintable(c.today.toString(Qt::ISODate));
        }
    }
}

}  // namespace history_viewer_dialog_test
