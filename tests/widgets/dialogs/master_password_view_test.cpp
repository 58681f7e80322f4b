#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/dialogs/master_password_dialog.h"
#include "utils/timer_source.h"

#include <QtCore/QPromise>

using Mode = MasterPasswordMode;

namespace {

const char* modeName(Mode m) {
    switch (m) {
    case Mode::create: return "create";
    case Mode::unlock: return "unlock";
    case Mode::setNotePassword: return "setNotePassword";
    case Mode::unlockNote: return "unlockNote";
    case Mode::enterOldMaster: return "enterOldMaster";
    case Mode::setNewMaster: return "setNewMaster";
    }
    return "?";
}

}  // namespace

TEST_F(DialogViewTest, EveryModeInBothThemesAndWidths) {
    const Mode modes[] = {Mode::create, Mode::unlock, Mode::setNotePassword,
                          Mode::unlockNote, Mode::enterOldMaster, Mode::setNewMaster};
    for (bool dark : {false, true}) {
        for (int width : {420, 900}) {
            openWindow(width, 760, dark);
            for (Mode m : modes) {
                const QString what = QStringLiteral("%1 %2 %3").arg(modeName(m)).arg(dark ? "dark" : "light").arg(width);
                MasterPasswordDialogOptions o;
                o.vaultName = QStringLiteral("Work");
                auto task = showMasterPasswordDialog(page(), m, o);
                shown();
                auto* d = top<MasterPasswordDialogState>();
                ASSERT_TRUE(d) << what.toStdString();
                EXPECT_EQ(d->theme()->dark(), dark);
                QQuickItem* frost = find(QStringLiteral("dialogFrost"));
                QQuickItem* plain = find(QStringLiteral("dialogPlain"));
                ASSERT_TRUE(frost && plain);
                EXPECT_EQ(frost->isVisible(), width >= 600) << what.toStdString();
                EXPECT_EQ(plain->isVisible(), width < 600) << what.toStdString();
                QQuickItem* panel = find(QStringLiteral("dialogPanel"));
                EXPECT_TRUE(insideWindow(panel)) << what.toStdString();
                EXPECT_LE(panel->width(), 560.5);
                const bool confirm = MasterPasswordDialogState::needConfirm(m);
                EXPECT_EQ(shownItem(find(QStringLiteral("confirmField"))), confirm) << what.toStdString();
                EXPECT_EQ(shownItem(find(QStringLiteral("hintField"))), confirm);
                EXPECT_EQ(shownItem(find(QStringLiteral("importantNotice"))), confirm);
                EXPECT_EQ(find(QStringLiteral("dialogTitle"))->property("text").toString(),
                          d->texts().value(QStringLiteral("title")).toString());
                // The password field has the keyboard once the dialog is up.
                QQuickItem* input = find(QStringLiteral("passwordFieldInput"));
                ASSERT_TRUE(input);
                EXPECT_TRUE(input->hasActiveFocus()) << what.toStdString();
                keep(grab(), QStringLiteral("master_password_%1_%2_%3").arg(modeName(m)).arg(dark ? "dark" : "light").arg(width));
                key(Qt::Key_Escape);
                const MasterPasswordResult r = runSync(std::move(task));
                EXPECT_EQ(r.goBack, m == Mode::create) << what.toStdString();
                EXPECT_FALSE(r.isSuccess());
                EXPECT_TRUE(goneSoon(QStringLiteral("masterPasswordDialog"))) << "the view goes once closed";
            }
        }
    }
}

TEST_F(DialogViewTest, TypingTwiceWithAHintCreatesAndEnterWalksTheFields) {
    openWindow(900, 760);
    auto task = showMasterPasswordDialog(page(), Mode::create);
    shown();
    auto* d = top<MasterPasswordDialogState>();
    ASSERT_TRUE(d);
    type(QStringLiteral("Blue42Sky99x"));
    EXPECT_EQ(d->password(), QStringLiteral("Blue42Sky99x"));
    EXPECT_EQ(find(QStringLiteral("strengthLabel"))->property("text").toString(), QStringLiteral("Strong"));
    EXPECT_TRUE(shownItem(find(QStringLiteral("strengthMeter"))));
    key(Qt::Key_Return);  // on to the confirmation
    EXPECT_TRUE(find(QStringLiteral("confirmFieldInput"))->hasActiveFocus());
    type(QStringLiteral("Blue42Sky99"));
    EXPECT_TRUE(shownItem(find(QStringLiteral("matchLine"))));
    EXPECT_EQ(d->matchState(), 2);
    type(QStringLiteral("x"));
    EXPECT_EQ(d->matchState(), 1);
    click(find(QStringLiteral("hintFieldInput")));
    type(QStringLiteral("sky"));
    keep(grab(), QStringLiteral("master_password_create_filled"));
    key(Qt::Key_Return);
    const MasterPasswordResult r = runSync(std::move(task));
    EXPECT_EQ(r, (MasterPasswordResult{QStringLiteral("Blue42Sky99x"), false, QStringLiteral("sky")}));
}

TEST_F(DialogViewTest, RefusalsShowHelpAndTheButtonCountsDown) {
    openWindow(900, 760, true);
    MasterPasswordDialogOptions o;
    o.passwordHint = QStringLiteral("first pet");
    o.initialThrottleState = ThrottleState{4, std::chrono::milliseconds(0)};
    o.onValidate = [](QString) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("Incorrect password. Please try again.");
    };
    // The countdown's seconds pass only when the test moves them on: on the
    // clock, a loaded run's half-second shake outlasted the first of them.
    auto timers = std::make_shared<ManualTimerSource>();
    o.timers = timers;
    auto task = showMasterPasswordDialog(page(), Mode::unlock, o);
    shown();
    auto* d = top<MasterPasswordDialogState>();
    type(QStringLiteral("nope"));
    key(Qt::Key_Return);
    settle(500);  // the shake runs
    EXPECT_EQ(d->failedAttempts(), 5);
    EXPECT_EQ(d->password(), QString());
    EXPECT_TRUE(shownItem(find(QStringLiteral("inputHelp"))));
    EXPECT_TRUE(shownItem(find(QStringLiteral("viewHintButton"))));
    EXPECT_TRUE(shownItem(find(QStringLiteral("errorBox"))));
    QQuickItem* confirm = find(QStringLiteral("confirmButton"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Please wait 5 seconds"));
    EXPECT_TRUE(find(QStringLiteral("passwordFieldInput"))->hasActiveFocus());
    click(find(QStringLiteral("viewHintButton")));
    EXPECT_TRUE(shownItem(find(QStringLiteral("revealedHint"))));
    keep(grab(), QStringLiteral("master_password_unlock_refused_dark"));
    // A second on, one less; after the fifth the button takes a password again.
    timers->advance(std::chrono::seconds(1));
    settle(30);
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Please wait 4 seconds"));
    EXPECT_FALSE(confirm->isEnabled());
    timers->advance(std::chrono::seconds(3));
    settle(30);
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Please wait 1 seconds"));
    timers->advance(std::chrono::seconds(1));
    settle(30);
    EXPECT_EQ(confirm->property("text").toString(), d->texts().value(QStringLiteral("confirm")).toString());
    EXPECT_EQ(timers->pendingCount(), 0);
    type(QStringLiteral("again"));
    EXPECT_TRUE(confirm->isEnabled());
    click(find(QStringLiteral("dismissButton")));
    EXPECT_EQ(runSync(std::move(task)), MasterPasswordResult::cancelled());
}

TEST_F(DialogViewTest, NotePasswordModesWearThePaperOrTheAmber) {
    openWindow(420, 760);
    MasterPasswordDialogOptions ink;
    ink.paperColorHex = QStringLiteral("#F6EFD9");
    auto task = showMasterPasswordDialog(page(), Mode::setNotePassword, ink);
    shown();
    // Frosted even on a narrow window, on the paper colour.
    EXPECT_TRUE(find(QStringLiteral("dialogFrost"))->isVisible());
    EXPECT_EQ(find(QStringLiteral("dialogFrost"))->property("surface").value<QColor>(), QColor(0xF6, 0xEF, 0xD9));
    keep(grab(), QStringLiteral("master_password_setNotePassword_ink_narrow"));
    key(Qt::Key_Escape);
    runSync(std::move(task));
    ASSERT_TRUE(goneSoon(QStringLiteral("masterPasswordDialog")));

    auto amber = showMasterPasswordDialog(page(), Mode::unlockNote);
    shown();
    const QColor badge = find(QStringLiteral("titleBadge"))->property("color").value<QColor>();
    EXPECT_EQ(badge.rgb() & 0xFFFFFF, 0xFFC107u);
    EXPECT_EQ(find(QStringLiteral("confirmButton"))->property("accent").value<QColor>(), QColor(0xFF, 0xA0, 0x00));
    key(Qt::Key_Escape);
    runSync(std::move(amber));
}

TEST_F(DialogViewTest, RemovingANotePassword) {
    openWindow(900, 760);
    auto check = [](QString password) -> QCoro::Task<std::optional<QString>> {
        if (password == QStringLiteral("np")) co_return std::nullopt;
        co_return QStringLiteral("Incorrect note password. Please try again.");
    };
    struct Case {
        const char* what;
        bool cancelFirst;
        bool removeSecond;
        bool expected;
    } cases[] = {
        {"cancel in the password step", true, false, false},
        {"cancel in the confirmation", false, false, false},
        {"remove", false, true, true},
    };
    for (const Case& c : cases) {
        auto task = showRemoveNotePasswordDialog(page(), check, QStringLiteral("hint"));
        shown();
        ASSERT_TRUE(top<MasterPasswordDialogState>()) << c.what;
        EXPECT_TRUE(top<MasterPasswordDialogState>()->amberAccents());
        if (c.cancelFirst) {
            key(Qt::Key_Escape);
        } else {
            type(QStringLiteral("wrong"));
            key(Qt::Key_Return);
            EXPECT_EQ(top<MasterPasswordDialogState>()->errorText(),
                      QStringLiteral("Incorrect note password. Please try again."));
            type(QStringLiteral("np"));
            key(Qt::Key_Return);
            shown();
            auto* confirm = top<RemoveNotePasswordConfirmState>();
            ASSERT_TRUE(confirm) << c.what;
            EXPECT_FALSE(confirm->useInk());
            EXPECT_FALSE(find(QStringLiteral("dialogFrost"))->isVisible()) << "a plain alert";
            keep(grab(), QStringLiteral("remove_note_password_confirm"));
            click(find(QString::fromLatin1(c.removeSecond ? "removeButton" : "cancelButton")));
        }
        EXPECT_EQ(runSync(std::move(task)), c.expected) << c.what;
        ASSERT_TRUE(goneSoon(QStringLiteral("masterPasswordDialog")));
        ASSERT_TRUE(goneSoon(QStringLiteral("removeNotePasswordDialog")));
        EXPECT_EQ(DialogController::topDialog(), nullptr) << c.what << ": nothing more is shown";
    }
}

TEST_F(DialogViewTest, RemovalWithPaperTakesTheInkLookInBothSteps) {
    openWindow(900, 760, true);
    auto check = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    auto task = showRemoveNotePasswordDialog(page(), check, std::nullopt, QStringLiteral("#2B2A27"));
    shown();
    EXPECT_TRUE(top<MasterPasswordDialogState>()->theme()->ink());
    type(QStringLiteral("np"));
    key(Qt::Key_Return);
    shown();
    auto* confirm = top<RemoveNotePasswordConfirmState>();
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->theme()->ink());
    EXPECT_TRUE(find(QStringLiteral("dialogFrost"))->isVisible());
    EXPECT_EQ(find(QStringLiteral("dialogFrost"))->property("surface").value<QColor>(), QColor(0x2B, 0x2A, 0x27));
    keep(grab(), QStringLiteral("remove_note_password_ink"));
    click(find(QStringLiteral("removeButton")));
    EXPECT_TRUE(runSync(std::move(task)));
}

TEST_F(DialogViewTest, RemovalAnswersFalseWhenTheAskingViewGoesAway) {
    openWindow(900, 760);
    auto* asker = new QQuickItem(page());
    auto check = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    auto task = showRemoveNotePasswordDialog(asker, check, std::nullopt);
    shown();
    delete asker;
    type(QStringLiteral("np"));
    key(Qt::Key_Return);
    EXPECT_FALSE(runSync(std::move(task)));
    settle(200);
    EXPECT_EQ(DialogController::topDialog(), nullptr) << "no confirmation";
}

TEST_F(DialogViewTest, ADialogTornDownWithItsWindowAnswersCancelled) {
    openWindow(900, 760);
    auto task = showMasterPasswordDialog(page(), Mode::unlock);
    shown();
    root_.reset();  // the window goes
    EXPECT_EQ(runSync(std::move(task)), MasterPasswordResult::cancelled());
}
