#include "app/home_page/launch_unlock/bootstrap_password_form.h"
#include "app/home_page/launch_unlock/launch_unlock_request.h"
#include "l10n/s.h"
#include "platform/keyboard_state.h"
#include "support/coro.h"
#include "support/shell_doubles.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include "support/quick_items.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

const char* kUnlockScene = R"(
import QtQuick
import Tessik
Window {
    id: win
    width: 480; height: 720
    color: app.colors.surface
    required property NotesApp app
    required property LaunchUnlockRequest request
    BootstrapPasswordFormView {
        x: 40; y: 40; width: 380
        app: win.app
        request: win.request
    }
}
)";

class UnlockFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto kb = std::make_unique<MemoryKeyboardState>();
        keyboard = kb.get();
        KeyboardState::setInstance(std::move(kb));
        NotesApp::Options o;
        o.settings = &file.store;
        o.timers = timers;
        o.systemPrefersDark = [] { return false; };
        app = std::make_unique<NotesApp>(o);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& w : list) qmlWarnings << w.toString();
        });
    }
    void TearDown() override {
        root.reset();
        request.reset();
        KeyboardState::setInstance(std::make_unique<GuiKeyboardState>());
    }

    // Shows the form for a vault whose password is "right pass".
    void show(std::optional<QString> hint = QStringLiteral("the usual"), bool recoveryKey = false,
              std::function<void()> useRecovery = {}) {
        LaunchUnlockRequest::Inputs in;
        in.vaultName = QStringLiteral("Work notes");
        in.passwordHint = std::move(hint);
        in.hasRecoveryKey = recoveryKey;
        in.useRecoveryKey = std::move(useRecovery);
        in.validate = [this](QString password) -> QCoro::Task<std::optional<QString>> {
            ++checks;
            if (failCheck) throw IoError(QStringLiteral("vault folder unreadable"));
            if (password == QStringLiteral("right pass")) co_return std::nullopt;
            co_return QStringLiteral("Incorrect password. Please try again.");
        };
        request = std::make_unique<LaunchUnlockRequest>(in, timers);
        QQmlComponent component(&engine);
        component.setData(kUnlockScene, QUrl(QStringLiteral("qrc:/test/UnlockScene.qml")));
        root.reset(component.createWithInitialProperties(
            {{"app", QVariant::fromValue(app.get())}, {"request", QVariant::fromValue(request.get())}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window()->show();
        pump(20);
        ASSERT_TRUE(form());
    }

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* item(const char* name) const {
        return findItem(window()->contentItem(), QString::fromLatin1(name));
    }
    static QQuickItem* findItem(QQuickItem* at, const QString& name) {
        return quick_items::find(at, name);
    }
    BootstrapPasswordForm* form() const {
        QQuickItem* view = item("bootstrapPasswordForm");
        return view ? view->property("form").value<BootstrapPasswordForm*>() : nullptr;
    }
    QString fieldText() const { return item("passwordField")->property("text").toString(); }
    bool visible(const char* name) const { return item(name) && item(name)->isVisible(); }

    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(window(), c.toLatin1());
        pump();
    }
    void enter() {
        QTest::keyClick(window(), Qt::Key_Return);
        pump();
    }
    void wrong(int times) {
        for (int i = 0; i < times; ++i) {
            type(QStringLiteral("nope"));
            enter();
        }
    }

    SettingsFile file;
    MemoryKeyboardState* keyboard = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    QQmlEngine engine;
    std::unique_ptr<LaunchUnlockRequest> request;
    std::unique_ptr<QObject> root;
    int checks = 0;
    bool failCheck = false;
    QStringList qmlWarnings;
};

TEST_F(UnlockFormTest, AnEmptyFieldIsNoAttempt) {
    show();
    QSignalSpy shakes(form(), &BootstrapPasswordForm::shakeRequested);
    ASSERT_TRUE(item("passwordField")->hasActiveFocus()) << "the field takes the focus after the first frame";
    enter();
    EXPECT_EQ(form()->error(), QStringLiteral("Please enter vault password"));
    EXPECT_TRUE(visible("errorRow"));
    EXPECT_EQ(shakes.count(), 1);
    EXPECT_EQ(form()->failedAttempts(), 0);
    EXPECT_EQ(checks, 0);
    type(QStringLiteral("x"));
    EXPECT_TRUE(form()->error().isEmpty()) << "typing clears the message";
}

TEST_F(UnlockFormTest, WrongPasswordsCountShowTheHintAndThenSlowDown) {
    show();
    QSignalSpy shakes(form(), &BootstrapPasswordForm::shakeRequested);
    wrong(1);
    EXPECT_EQ(form()->error(), QStringLiteral("Incorrect password. Please try again."));
    EXPECT_TRUE(fieldText().isEmpty()) << "a wrong password is cleared";
    EXPECT_TRUE(item("passwordField")->hasActiveFocus());
    EXPECT_FALSE(visible("hintRow"));
    wrong(1);
    EXPECT_EQ(form()->error(), QStringLiteral("Incorrect password. Please try again."));
    wrong(1);
    EXPECT_EQ(form()->error(), QStringLiteral("Incorrect password. Check input method and Caps Lock."));
    EXPECT_TRUE(visible("hintRow"));
    EXPECT_EQ(item("hintText")->property("text").toString(), QStringLiteral("Password Hint: the usual"));
    EXPECT_EQ(shakes.count(), 3);
    wrong(1);
    EXPECT_TRUE(form()->unlockEnabled());

    // The fifth: 5 s during which nothing is tried.
    wrong(1);
    EXPECT_EQ(checks, 5);
    EXPECT_FALSE(form()->unlockEnabled());
    EXPECT_EQ(item("unlockButton")->property("text").toString(), QStringLiteral("Please wait 5 seconds"));
    wrong(1);
    EXPECT_EQ(checks, 5) << "Enter during the countdown does nothing";
    timers->advance(1s);
    EXPECT_EQ(form()->buttonText(), QStringLiteral("Please wait 4 seconds"));
    timers->advance(4s);
    EXPECT_EQ(form()->buttonText(), QStringLiteral("Unlock"));
    EXPECT_TRUE(form()->unlockEnabled());
    EXPECT_EQ(timers->pendingCount(), 0);

    // Sixth to ninth: 5 s each; the tenth: 30 s.
    for (int n = 6; n <= 9; ++n) {
        wrong(1);
        EXPECT_EQ(form()->cooldownSeconds(), 5) << n;
        timers->advance(5s);
    }
    wrong(1);
    EXPECT_EQ(form()->failedAttempts(), 10);
    EXPECT_EQ(form()->buttonText(), QStringLiteral("Please wait 30 seconds"));
    timers->advance(29s);
    EXPECT_EQ(form()->cooldownSeconds(), 1);
    timers->advance(1s);
    EXPECT_EQ(form()->cooldownSeconds(), 0);
}

TEST_F(UnlockFormTest, TheRightPasswordIsHandedOnOnceAsTyped) {
    show();
    type(QStringLiteral("right pass"));
    enter();
    EXPECT_TRUE(form()->verified());
    EXPECT_FALSE(form()->inputEnabled());
    EXPECT_FALSE(item("passwordField")->isEnabled());
    EXPECT_FALSE(item("cancelButton")->isEnabled());
    timers->advance(599ms);
    EXPECT_FALSE(request->answered());
    enter();
    QMetaObject::invokeMethod(form(), "submit", Q_ARG(QString, QStringLiteral("right pass")));
    timers->advance(1ms);
    ASSERT_TRUE(request->answered());
    QFuture<std::optional<QString>> answer = request->answer();
    EXPECT_EQ(answer.result(), std::optional<QString>(QStringLiteral("right pass")));
    EXPECT_EQ(checks, 1) << "one check, one answer";
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(UnlockFormTest, APasswordWithBlanksIsPassedOnUntouched) {
    show();
    request.reset();
    LaunchUnlockRequest::Inputs in;  // no check given: handed on at once
    request = std::make_unique<LaunchUnlockRequest>(in, timers);
    form()->setRequest(request.get());
    form()->submit(QStringLiteral("  spaced  "));
    ASSERT_TRUE(request->answered());
    EXPECT_EQ(request->answer().result(), std::optional<QString>(QStringLiteral("  spaced  ")));
}

TEST_F(UnlockFormTest, AFailedCheckIsShownButNotCounted) {
    show();
    failCheck = true;
    type(QStringLiteral("whatever"));
    enter();
    EXPECT_EQ(form()->error(), QStringLiteral("vault folder unreadable"));
    EXPECT_EQ(form()->failedAttempts(), 0);
    EXPECT_EQ(fieldText(), QStringLiteral("whatever")) << "the text stays for another try";
    EXPECT_TRUE(form()->inputEnabled());
}

TEST_F(UnlockFormTest, CapsLockFlipsTheWarningWithoutTyping) {
    show();
    EXPECT_FALSE(visible("capsLockWarning"));
    QTest::keyClick(window(), Qt::Key_CapsLock);
    pump();
    EXPECT_TRUE(visible("capsLockWarning"));
    EXPECT_TRUE(fieldText().isEmpty());
    // A lower-case letter without Shift says Caps Lock is off.
    type(QStringLiteral("a"));
    EXPECT_FALSE(visible("capsLockWarning"));
    // An upper-case letter without Shift says it is on.
    type(QStringLiteral("B"));
    EXPECT_TRUE(visible("capsLockWarning"));
    keyboard->setShiftHeld(true);
    type(QStringLiteral("C"));
    EXPECT_FALSE(visible("capsLockWarning"));
}

TEST_F(UnlockFormTest, TheRecoveryLinkNeedsAKeyAndAnAction) {
    int used = 0;
    show(std::nullopt, false, [&] { ++used; });
    EXPECT_FALSE(visible("recoveryButton"));
    root.reset();
    show(std::nullopt, true, [&] { ++used; });
    ASSERT_TRUE(visible("recoveryButton"));
    form()->useRecoveryKey();
    EXPECT_EQ(used, 1);
    // No hint: the hint line stays away after three failures.
    wrong(3);
    EXPECT_FALSE(visible("hintRow"));
}

TEST_F(UnlockFormTest, CancelAnswersNone) {
    show();
    QQuickItem* cancel = item("cancelButton");
    QTest::mouseClick(window(), Qt::LeftButton, {},
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    pump();
    ASSERT_TRUE(request->answered());
    EXPECT_EQ(request->answer().result(), std::nullopt);
}

TEST_F(UnlockFormTest, ClosingTheFormDuringACountdownStopsItsTimer) {
    show();
    wrong(5);
    EXPECT_GT(timers->pendingCount(), 0);
    root.reset();
    pump();
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(UnlockFormTest, ChineseTexts) {
    S::initFromSetting(QStringLiteral("zh"));
    show();
    EXPECT_EQ(item("unlockTitle")->property("text").toString(), QStringLiteral("解锁笔记库"));
    wrong(3);
    EXPECT_EQ(form()->error(), QStringLiteral("密码不正确，请检查输入法和大写锁定。"));
    EXPECT_EQ(form()->hintText(), QStringLiteral("密码提示: the usual"));
    wrong(2);
    EXPECT_EQ(form()->buttonText(), QStringLiteral("请等待 5 秒"));
    S::initFromSetting(QStringLiteral("en"));
}

TEST_F(UnlockFormTest, TheShakeMovesTheField) {
    show();
    QQuickItem* view = item("bootstrapPasswordForm");
    QQuickItem* box = item("passwordBox");
    const double rest = box->mapToScene(QPointF(0, 0)).x();
    view->setProperty("shakeT", 0.125);
    pump();
    EXPECT_NEAR(box->mapToScene(QPointF(0, 0)).x(), rest - 10, 1e-6);
    view->setProperty("shakeT", 1.0);
    pump();
    EXPECT_NEAR(box->mapToScene(QPointF(0, 0)).x(), rest, 1e-6);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join(QLatin1Char('\n')).toStdString();
}

TEST(ShakeOffset, MovesThroughItsKeyframes) {
    const std::pair<double, double> rows[] = {{0, 0}, {0.125, -10}, {0.375, 10}, {0.625, -6}, {0.875, 4}, {1, 0},
                                              {0.0625, -5}, {0.25, 0}};
    for (auto [t, x] : rows) EXPECT_NEAR(BootstrapPasswordForm::shakeOffset(t), x, 1e-9) << t;
}

}  // namespace
