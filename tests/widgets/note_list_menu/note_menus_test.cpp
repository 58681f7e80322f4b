#include "widgets/note_list_menu/note_context_menu.h"

#include "../quick_fixture.h"
#include "models/note_model.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "widgets/frosted_menu.h"
#include "widgets/material_icons.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

namespace tessik::detail_note_menus_test {

using Notes = QList<std::shared_ptr<NoteEntry>>;

std::shared_ptr<NoteEntry> note(const QString& id, bool pinned = false, bool hidden = false) {
    NoteMeta meta(id);
    meta.pinned = pinned;
    meta.hidden = hidden;
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/") + id + QStringLiteral(".md.enc"), meta, QString());
}

QStringList ids(const QList<NoteMenuEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) out << (e.divider ? QStringLiteral("-") : e.id);
    return out;
}

QStringList labels(const QList<NoteMenuEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) {
        if (!e.divider) out << e.label;
    }
    return out;
}

// Every callback bound, each recording its id and the notes it got.
struct Recorder {
    QStringList calls;
    Notes lastNotes;
    QList<bool> pinnedWhenCalled;
    NoteMenuCallbacks all() {
        NoteMenuCallbacks c;
        auto one = [this](const char* name) {
            return [this, name](std::shared_ptr<NoteEntry> n) -> QCoro::Task<void> {
                calls << QString::fromLatin1(name) + QLatin1Char(':') + n->title();
                co_return;
            };
        };
        auto many = [this](const char* name) {
            return [this, name](Notes notes) -> QCoro::Task<void> {
                calls << QString::fromLatin1(name);
                lastNotes = notes;
                pinnedWhenCalled.clear();
                for (const auto& n : notes) pinnedWhenCalled << n->meta().pinned;
                co_return;
            };
        };
        c.onOpenInNewWindow = one("openInNewWindow");
        c.onTogglePin = one("togglePin");
        c.onToggleHidden = one("toggleHidden");
        c.onRename = one("rename");
        c.onDelete = one("delete");
        c.onSetCreatedAt = one("setCreatedAt");
        c.onExport = one("export");
        c.onLockNote = one("lock");
        c.onUnlockNote = one("unlock");
        c.onBatchPin = many("batchPin");
        c.onBatchHide = many("batchHide");
        c.onBatchTags = many("batchTags");
        c.onBatchDelete = many("batchDelete");
        c.onBatchExport = many("batchExport");
        c.onDuplicate = one("duplicate");
        c.onCopyLink = one("copyLink");
        c.onReveal = one("reveal");
        c.onMoveToVault = one("moveToVault");
        c.onCopyToVault = one("copyToVault");
        c.onProperties = one("properties");
        c.onHistory = one("history");
        c.onSetReminder = one("setReminder");
        c.onEditTags = [this](std::shared_ptr<NoteEntry> n, QPointF) -> QCoro::Task<void> {
            calls << QStringLiteral("editTags:") + n->title();
            co_return;
        };
        c.onBatchMove = many("batchMove");
        c.onBatchCopy = many("batchCopy");
        c.onImportDocuments = [this]() -> QCoro::Task<void> {
            calls << QStringLiteral("import");
            co_return;
        };
        return c;
    }
};

// Answers each menu shown with the next scripted id and keeps what it showed.
struct ScriptedMenus {
    QList<std::optional<QString>> answers;
    QList<QList<NoteMenuEntry>> shown;
    QList<double> widths;
    ScriptedMenus() {
        NoteContextMenu::setPresenter([this](NoteContextMenu::Context, QList<NoteMenuEntry> entries, QPointF,
                                             double width) -> QCoro::Task<std::optional<QString>> {
            shown << entries;
            widths << width;
            co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        });
    }
    ~ScriptedMenus() { NoteContextMenu::setPresenter(nullptr); }
};

}  // namespace tessik::detail_note_menus_test

using namespace tessik::detail_note_menus_test;

TEST(NoteMenuItems, SingleNoteEntriesFollowTheNotesFlags) {
    const QStringList plain{"pin", "toggle_hidden", "-", "rename", "edit_tags", "-", "set_reminder", "-",
                            "copy_link", "-", "delete", "-", "more"};
    struct Case {
        const char* name;
        std::function<void(NoteMeta&)> set;
        bool newWindow;
        QStringList expectIds;
        QStringList expectLabels;
    };
    const QList<Case> cases{
        {"enc unset: no lock entry nor its divider", [](NoteMeta&) {}, false, plain,
         {"Pin", "Hide", "Rename...", "Edit Tags", "Remind me...", "Copy Internal Link", "Move to Trash", "More..."}},
        {"pinned, hidden, with a reminder",
         [](NoteMeta& m) {
             m.pinned = true;
             m.hidden = true;
             m.remindAtMs = 1;
         },
         false, plain,
         {"Unpin", "Unhide", "Rename...", "Edit Tags", "Edit reminder", "Copy Internal Link", "Move to Trash", "More..."}},
        {"encrypted without a note password", [](NoteMeta& m) { m.enc = true; }, false,
         {"pin", "toggle_hidden", "-", "rename", "edit_tags", "-", "set_np", "-", "set_reminder", "-", "copy_link", "-",
          "delete", "-", "more"},
         {}},
        {"encrypted with a note password, new window offered",
         [](NoteMeta& m) {
             m.enc = true;
             m.hasNp = true;
         },
         true,
         {"open_in_new_window", "-", "pin", "toggle_hidden", "-", "rename", "edit_tags", "-", "clear_np", "-",
          "set_reminder", "-", "copy_link", "-", "delete", "-", "more"},
         {}},
    };
    for (const Case& c : cases) {
        auto n = note(QStringLiteral("A"));
        c.set(n->meta());
        const QList<NoteMenuEntry> entries = NoteMenuItems::buildSingleSelect(*n, c.newWindow);
        EXPECT_EQ(ids(entries), c.expectIds) << c.name;
        if (!c.expectLabels.isEmpty()) {
            EXPECT_EQ(labels(entries), c.expectLabels) << c.name;
        }
        for (const auto& e : entries) {
            if (e.id == "set_reminder") {
                EXPECT_EQ(e.color.isValid(), n->meta().remindAtMs.has_value()) << c.name;
            }
            if (e.id == "delete") {
                EXPECT_TRUE(e.color.isValid()) << c.name;
            }
            if (e.id == "rename") {
                EXPECT_EQ(e.shortcutHint, "F2");
            }
        }
    }
    // The reminder that is set reads orange.
    auto reminded = note(QStringLiteral("R"));
    reminded->meta().remindAtMs = 5;
    for (const auto& e : NoteMenuItems::buildSingleSelect(*reminded, false)) {
        if (e.id == "set_reminder") {
            EXPECT_EQ(e.color, QColor(0xFF, 0x98, 0x00));
        }
    }
}

TEST(NoteMenuItems, SelectionEntriesCountAndOfferBothWaysForAMixedSelection) {
    struct Case {
        const char* name;
        Notes notes;
        QStringList expect;
    };
    const QStringList tail{"-", "batch_tags", "batch_export", "-", "batch_delete", "-", "more", "cancel_selection"};
    const QList<Case> cases{
        {"none pinned or hidden", {note("a"), note("b")}, QStringList{"batch_pin_all", "batch_hide_all"} + tail},
        {"mixed", {note("a", true, true), note("b")},
         QStringList{"batch_pin_all", "batch_unpin_all", "batch_hide_all", "batch_unhide_all"} + tail},
        {"all pinned and hidden", {note("a", true, true), note("b", true, true)},
         QStringList{"batch_unpin_all", "batch_unhide_all"} + tail},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(NoteMenuItems::buildMultiSelect(c.notes, int(c.notes.size()))), c.expect) << c.name;
    }
    const QStringList texts = labels(NoteMenuItems::buildMultiSelect({note("a"), note("b"), note("c")}, 3));
    EXPECT_TRUE(texts.contains("Export... (3)"));
    EXPECT_TRUE(texts.contains("Move to Trash (3)"));
    QStringList more;
    for (const auto& i : NoteMenuItems::buildMultiSelectMore(12)) more << i.label;
    EXPECT_EQ(more, QStringList({"Move to Another Vault (12)", "Copy to Another Vault (12)"}));
    setInterfaceChinese(true);
    const QStringList zh = labels(NoteMenuItems::buildMultiSelect({note("a")}, 1));
    setInterfaceChinese(false);
    EXPECT_TRUE(zh.contains(QString::fromUtf8("移到回收站 (1)")));
    EXPECT_TRUE(zh.contains(QString::fromUtf8("取消选择")));
}

TEST(NoteMenuItems, MoreSubmenuGroupsUnderHeadersAndEveryIconHasAGlyph) {
    const QList<NoteMenuItems::MoreMenuRow> rows = NoteMenuItems::moreMenuRows(NoteMenuItems::buildSingleSelectMore());
    QStringList shape;
    using K = NoteMenuItems::MoreMenuRow::Kind;
    for (const auto& r : rows) shape << (r.kind == K::divider ? "-" : r.kind == K::header ? "#" + r.label : r.id);
    EXPECT_EQ(shape, QStringList({"#Export", "export", "import_documents", "-", "#Organize", "move_to_vault",
                                  "copy_to_vault", "duplicate", "set_created_at", "-", "#System", "reveal", "history",
                                  "properties"}));
    // A missing glyph draws nothing and warns; every icon the menus name must exist.
    auto n = note("x", false, false);
    n->meta().enc = true;
    QStringList icons;
    for (bool pinned : {false, true}) {
        n->meta().pinned = pinned;
        n->meta().hidden = pinned;
        n->meta().hasNp = pinned;
        n->meta().remindAtMs = pinned ? std::optional<qint64>(1) : std::nullopt;
        for (const auto& e : NoteMenuItems::buildSingleSelect(*n, true)) icons << e.icon;
        for (const auto& e : NoteMenuItems::buildMultiSelect({n, note("y")}, 2)) icons << e.icon;
    }
    for (const auto& i : NoteMenuItems::buildSingleSelectMore()) icons << i.icon;
    for (const auto& i : NoteMenuItems::buildMultiSelectMore(2)) icons << i.icon;
    icons.removeAll(QString());
    for (const QString& icon : icons) EXPECT_NE(material_icons::codePoint(icon), 0u) << icon.toStdString();
}

TEST(NoteMenuItems, EntriesWithoutACallbackAreHiddenAndDividersTidied) {
    NoteMenuCallbacks c;
    c.onTogglePin = [](std::shared_ptr<NoteEntry>) -> QCoro::Task<void> { co_return; };
    c.onDelete = [](std::shared_ptr<NoteEntry>) -> QCoro::Task<void> { co_return; };
    const auto handled = [&c](const QString& id) { return c.handles(id); };
    auto n = note("A");
    EXPECT_EQ(ids(NoteMenuItems::keepHandled(NoteMenuItems::buildSingleSelect(*n, true), handled, false)),
              QStringList({"pin", "-", "delete"}));
    EXPECT_TRUE(NoteMenuItems::keepHandled(NoteMenuItems::buildSingleSelectMore(), handled).isEmpty());
    // The selection's Cancel needs no callback.
    EXPECT_EQ(ids(NoteMenuItems::keepHandled(NoteMenuItems::buildMultiSelect({n}, 1), handled, false)),
              QStringList({"cancel_selection"}));
}

TEST(NoteContextMenu, DispatchCallsTheBoundCallbackAndIgnoresWhatIsMissing) {
    Recorder rec;
    const NoteMenuCallbacks all = rec.all();
    auto a = note("A", true);
    auto b = note("B", false);
    struct Case {
        QString id;
        bool single;
        QString expect;
    };
    const QList<Case> cases{
        {"pin", true, "togglePin:A"},          {"toggle_hidden", true, "toggleHidden:A"},
        {"duplicate", true, "duplicate:A"},    {"copy_link", true, "copyLink:A"},
        {"set_reminder", true, "setReminder:A"}, {"history", true, "history:A"},
        {"batch_delete", false, "batchDelete"}, {"batch_tags", false, "batchTags"},
        {"batch_copy", false, "batchCopy"},    {"import_documents", true, "import"},
        {"pin", false, ""},  // a single-note id without a note
        {"batch_delete", true, ""},  // a batch id without a list
        {"no_such_action", true, ""},
    };
    for (const Case& c : cases) {
        rec.calls.clear();
        runSync(NoteContextMenu::handleAction(c.id, c.single ? a : nullptr,
                                              c.single ? std::nullopt : std::optional<Notes>(Notes{a, b}), all));
        EXPECT_EQ(rec.calls.join(","), c.expect) << c.id.toStdString();
    }
    // An absent callback: nothing happens, nothing breaks.
    rec.calls.clear();
    NoteMenuCallbacks none;
    runSync(NoteContextMenu::handleAction("open_in_new_window", a, std::nullopt, none));
    runSync(NoteContextMenu::handleAction("batch_pin_all", nullptr, Notes{a, b}, none));
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_TRUE(a->meta().pinned) << "no callback: the flags stay as they were";

    // Unpin All on a mixed selection unpins every note before the callback runs.
    runSync(NoteContextMenu::handleAction("batch_unpin_all", nullptr, Notes{a, b}, all));
    EXPECT_EQ(rec.calls.join(","), "batchPin");
    EXPECT_EQ(rec.pinnedWhenCalled, QList<bool>({false, false}));
    runSync(NoteContextMenu::handleAction("batch_hide_all", nullptr, Notes{a, b}, all));
    EXPECT_TRUE(a->meta().hidden && b->meta().hidden);
}

TEST(NoteContextMenu, FlowsWaitForTheChoiceAndTheSubmenu) {
    Recorder rec;
    auto a = note("A");
    auto b = note("B", true);
    QQuickItem view;  // not in a window: unmounted
    NoteContextMenu::Context unmounted{&view, Qt::black, Qt::white};
    {
        // Cancel Selection closes the menu and nothing else.
        ScriptedMenus menus;
        menus.answers = {QStringLiteral("cancel_selection")};
        runSync(NoteContextMenu::showMultiSelect(rec.all(), unmounted, {}, Notes{a, b}));
        EXPECT_TRUE(rec.calls.isEmpty());
        ASSERT_EQ(menus.shown.size(), 1);
        EXPECT_EQ(menus.widths, QList<double>({250}));
        EXPECT_TRUE(ids(menus.shown[0]).contains("batch_unpin_all"));
    }
    {
        // The view went away while the first menu was open: no submenu.
        ScriptedMenus menus;
        menus.answers = {QStringLiteral("more"), QStringLiteral("duplicate")};
        runSync(NoteContextMenu::showSingleSelect(rec.all(), unmounted, false, a, {}));
        EXPECT_EQ(menus.shown.size(), 1);
        EXPECT_TRUE(rec.calls.isEmpty());
    }
    {
        // Edit Tags gets the pointer's position; a dismissed menu does nothing.
        ScriptedMenus menus;
        menus.answers = {QStringLiteral("edit_tags"), std::nullopt};
        runSync(NoteContextMenu::showSingleSelect(rec.all(), unmounted, false, a, {3, 4}));
        runSync(NoteContextMenu::showSingleSelect(rec.all(), unmounted, false, a, {3, 4}));
        EXPECT_EQ(rec.calls, QStringList({"editTags:A"}));
    }
}

class NoteMenusView : public QuickFixture {};

TEST_F(NoteMenusView, RightClickMoreDuplicateReachesTheCallback) {
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Window
Window {
    width: 640; height: 600
    Rectangle { objectName: "row"; x: 20; y: 20; width: 300; height: 34; color: "#eee" }
}
)"));
    QQuickItem* row = find(QStringLiteral("row"));
    ASSERT_TRUE(row);
    Recorder rec;
    bool done = false;
    auto a = note("A");
    const QPointF at = row->mapToGlobal(QPointF(40, 17));
    auto flow = [&]() -> QCoro::Task<void> {
        auto showing = NoteContextMenu::showSingleSelect(rec.all(), {row, Qt::black, Qt::white}, true, a, at);
        co_await std::move(showing);
        done = true;
    };
    flow();
    settle(100);
    FrostedMenuController* first = FrostedMenuController::openMenu();
    ASSERT_TRUE(first);
    // Asked for 250, and wider where a label with its shortcut needs it.
    EXPECT_GE(first->width(), 250);
    QStringList firstValues;
    for (auto* e : first->entries()) firstValues << e->value.toString();
    const QQuickItem* copyLink = findItem(find(QStringLiteral("frostedMenuRow%1").arg(firstValues.indexOf("copy_link"))),
                                          QStringLiteral("rowLabel"));
    ASSERT_TRUE(copyLink);
    EXPECT_FALSE(copyLink->property("truncated").toBool()) << "Copy Internal Link is cut";
    EXPECT_EQ(firstValues.first(), "open_in_new_window");
    // Chosen by a click on the row itself.
    const int moreIndex = int(firstValues.indexOf("more"));
    QQuickItem* moreRow = find(QStringLiteral("frostedMenuRow%1").arg(moreIndex));
    ASSERT_TRUE(moreRow);
    QTest::mouseClick(window(), Qt::LeftButton, {}, itemPoint(moreRow, 60, moreRow->height() / 2));
    settle(150);
    FrostedMenuController* more = FrostedMenuController::openMenu();
    ASSERT_TRUE(more);
    ASSERT_NE(more, first);
    EXPECT_EQ(more->width(), 260);
    int headers = 0;
    int duplicateIndex = -1;
    for (int i = 0; i < more->entries().size(); ++i) {
        headers += more->entries()[i]->kind() == FrostedMenuEntry::Header ? 1 : 0;
        if (more->entries()[i]->value.toString() == "duplicate") duplicateIndex = i;
    }
    EXPECT_EQ(headers, 3);
    QQuickItem* duplicateRow = find(QStringLiteral("frostedMenuRow%1").arg(duplicateIndex));
    ASSERT_TRUE(duplicateRow);
    QTest::mouseClick(window(), Qt::LeftButton, {}, itemPoint(duplicateRow, 60, duplicateRow->height() / 2));
    settle(150);
    EXPECT_TRUE(done);
    EXPECT_EQ(rec.calls, QStringList({"duplicate:A"}));
    EXPECT_FALSE(FrostedMenuController::openMenu());
}
