#include "platform/keyboard_state.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/master_password_dialog.h"

#include <gtest/gtest.h>

#include <QtCore/QPromise>
#include <QtGui/QKeyEvent>
#include <QtTest/QSignalSpy>

using namespace std::chrono_literals;
using Mode = MasterPasswordMode;
using State = MasterPasswordDialogState;

namespace {

const Mode kAllModes[] = {Mode::create,     Mode::unlock,         Mode::setNotePassword,
                          Mode::unlockNote, Mode::enterOldMaster, Mode::setNewMaster};

// A verification the test answers when it likes; counts its calls.
class ScriptedCheck {
public:
    int calls = 0;
    QStringList seen;

    MasterPasswordValidate fn() {
        return [this](QString password) -> QCoro::Task<std::optional<QString>> {
            ++calls;
            seen << password;
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            pending_.push_back(promise);
            QFuture<std::optional<QString>> f = promise->future();
            std::optional<QString> answer = co_await f;
            co_return answer;
        };
    }
    // Completes the oldest open call.
    void answer(std::optional<QString> refusal) {
        ASSERT_FALSE(pending_.empty());
        auto p = pending_.front();
        pending_.erase(pending_.begin());
        p->addResult(refusal);
        p->finish();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

private:
    std::vector<std::shared_ptr<QPromise<std::optional<QString>>>> pending_;
};

// Refuses every password at once with the given text.
MasterPasswordValidate refuseAll(const QString& text, int* calls) {
    return [text, calls](QString) -> QCoro::Task<std::optional<QString>> {
        ++*calls;
        co_return text;
    };
}

void settle() { ScriptedCheck::settle(); }

struct Fixture {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();

    std::unique_ptr<State> make(Mode mode, MasterPasswordDialogOptions o = {}) {
        o.timers = timers;
        return std::make_unique<State>(mode, std::move(o));
    }
};

}  // namespace

TEST(MasterPasswordRules, StrengthCountsUtf16UnitsAndAsciiClasses) {
    const QString emoji = QString::fromUtf8("😀");  // two UTF-16 units
    struct {
        QString password;
        PasswordStrength expected;
    } cases[] = {
        {QStringLiteral("abcdefg"), PasswordStrength::weak},
        {QStringLiteral("abcdefgh"), PasswordStrength::medium},
        {QStringLiteral("12345678"), PasswordStrength::medium},
        {QStringLiteral("abcdef123456"), PasswordStrength::strong},
        {QStringLiteral("abcdef12345"), PasswordStrength::medium},
        {QStringLiteral("abcdefghijklmnop"), PasswordStrength::medium},
        {QStringLiteral("!@#$%^&*()!@#$%^&*()"), PasswordStrength::weak},
        // Four emoji are eight units: long enough, but neither letters nor digits.
        {emoji.repeated(4), PasswordStrength::weak},
        {QStringLiteral("abc") + emoji + emoji, PasswordStrength::weak},
        {QStringLiteral("abcd") + emoji + emoji, PasswordStrength::medium},
        // Eight code points, twelve units.
        {QStringLiteral("ab12") + emoji.repeated(4), PasswordStrength::strong},
        // Letters outside ASCII do not count as letters.
        {QString::fromUtf8("ｐａｓｓｗｏｒｄ１"), PasswordStrength::weak},
        {QString::fromUtf8("密码密码密码密码密码12"), PasswordStrength::medium},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(State::calculateStrength(c.password), c.expected) << c.password.toStdString();
    }
}

TEST(MasterPasswordRules, HintSimilarity) {
    struct {
        const char* password;
        const char* hint;
        bool similar;
    } cases[] = {
        {"Tiger2019!", "", false},
        {"Tiger2019!", "   ", false},
        {"Tiger2019!", "Tiger2019!", true},
        {"Tiger2019!", "  Tiger2019!  ", true},            // the hint is trimmed
        {"Tiger2019!", "my Tiger2019! pet", true},          // hint contains the password
        {"Tiger2019!", "Tige", true},                       // four characters inside the password
        {"Tiger2019!", "Tig", false},                       // three are not enough
        {"Tiger2019!", "tiger", false},                     // case counts
        {"Tiger2019!", "born 2019", true},                  // four shared digits
        {"Tiger2019!", "year 20191", true},                 // a longer run shares four
        {"Tiger2019!", "201", false},                       // three digits
        {"Tiger2019!", "2 0 1 9", false},                   // not consecutive
        {"abc12345", "pin 92345", true},                    // "2345" inside a longer run
        {"abc12345", "pin 9234", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(State::isHintTooSimilar(QString::fromUtf8(c.password), QString::fromUtf8(c.hint)), c.similar)
            << c.password << " / " << c.hint;
    }
}

TEST(MasterPasswordRules, ValidationMessagesPerMode) {
    for (bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        const QString empty = chinese ? QStringLiteral("请输入库密码") : QStringLiteral("Please enter vault password");
        const QString noConfirm =
            chinese ? QStringLiteral("请再次输入密码") : QStringLiteral("Please confirm your password");
        const QString mismatch = chinese ? QStringLiteral("两次输入不一致") : QStringLiteral("Passwords do not match");
        for (Mode m : kAllModes) {
            const bool confirm = State::needConfirm(m);
            EXPECT_EQ(State::validate(m, QString(), QString()), empty) << int(m);
            EXPECT_EQ(State::validate(m, QStringLiteral("pw"), QString()),
                      confirm ? std::optional<QString>(noConfirm) : std::nullopt)
                << int(m);
            // Nothing is trimmed: a trailing blank is a different password.
            EXPECT_EQ(State::validate(m, QStringLiteral("pw"), QStringLiteral("pw ")),
                      confirm ? std::optional<QString>(mismatch) : std::nullopt)
                << int(m);
            EXPECT_EQ(State::validate(m, QStringLiteral(" pw "), QStringLiteral(" pw ")), std::nullopt) << int(m);
        }
    }
    setInterfaceChinese(false);
}

TEST(MasterPasswordRules, ModeGroups) {
    for (Mode m : kAllModes) {
        const bool confirm = m == Mode::create || m == Mode::setNotePassword || m == Mode::setNewMaster;
        EXPECT_EQ(State::needConfirm(m), confirm);
        EXPECT_EQ(State::isVerificationMode(m), !confirm);
        EXPECT_EQ(State::isNotePasswordMode(m), m == Mode::setNotePassword || m == Mode::unlockNote);
    }
}

TEST(MasterPasswordRules, ShakeGoesOutBothWaysAndComesToRest) {
    EXPECT_DOUBLE_EQ(State::shakeOffset(0), 0);
    EXPECT_DOUBLE_EQ(State::shakeOffset(1), 0);
    double lowest = 0, highest = 0;
    for (int i = 0; i <= 400; ++i) {
        const double x = State::shakeOffset(i / 400.0);
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    EXPECT_NEAR(lowest, -10, 0.2);
    EXPECT_NEAR(highest, 10, 0.2);
    // The first swing goes left.
    EXPECT_LT(State::shakeOffset(0.1), 0);
}

TEST(MasterPasswordDialog, RefusalsCountWithHelpAndCooldowns) {
    Fixture fx;
    int calls = 0;
    MasterPasswordDialogOptions o;
    o.onValidate = refuseAll(QStringLiteral("Incorrect password. Please try again."), &calls);
    o.passwordHint = QStringLiteral("the usual one");
    auto d = fx.make(Mode::unlock, o);
    QSignalSpy shakes(d.get(), &State::shakeRequested);

    const QString inputHelp = QStringLiteral("Incorrect password. Check input method and Caps Lock.");
    for (int n = 1; n <= 12; ++n) {
        d->setPassword(QStringLiteral("wrong"));
        d->submit();
        settle();
        ASSERT_EQ(calls, n);
        EXPECT_EQ(d->failedAttempts(), n);
        EXPECT_EQ(d->password(), QString()) << "the field is emptied";
        EXPECT_EQ(shakes.count(), n);
        EXPECT_FALSE(d->isVerifying());
        EXPECT_EQ(d->errorText(), n < 3 ? QStringLiteral("Incorrect password. Please try again.") : inputHelp) << n;
        EXPECT_EQ(d->showInputHelp(), n >= 3);
        EXPECT_EQ(d->showViewHintButton(), n >= 3);
        EXPECT_EQ(d->tooManyAttempts(), n >= 10);
        const int expectedWait = n >= 10 ? 30 : n >= 5 ? 5 : 0;
        EXPECT_EQ(d->cooldownSeconds(), expectedWait) << n;
        EXPECT_EQ(d->confirmEnabled(), expectedWait == 0);
        if (expectedWait > 0) {
            EXPECT_EQ(d->confirmLabel(), QStringLiteral("Please wait %1 seconds").arg(expectedWait));
            // Submission is locked, the fields are not.
            d->setPassword(QStringLiteral("again"));
            d->submit();
            settle();
            EXPECT_EQ(calls, n);
            EXPECT_EQ(d->password(), QStringLiteral("again"));
            fx.timers->advance(std::chrono::seconds(expectedWait - 1));
            EXPECT_EQ(d->cooldownSeconds(), 1);
            fx.timers->advance(1s);
            EXPECT_EQ(d->cooldownSeconds(), 0);
            EXPECT_EQ(fx.timers->pendingCount(), 0) << "the countdown stops at 0";
            EXPECT_EQ(d->confirmLabel(), QStringLiteral("Unlock"));
        }
    }
    d->revealHint();
    EXPECT_TRUE(d->hintRevealed());
    EXPECT_FALSE(d->showViewHintButton());
    EXPECT_EQ(d->revealedHint(), QStringLiteral("the usual one"));
}

TEST(MasterPasswordDialog, InitialThrottleStateResumesCountAndCountdown) {
    Fixture fx;
    int calls = 0;
    MasterPasswordDialogOptions o;
    o.onValidate = refuseAll(QStringLiteral("no"), &calls);
    o.initialThrottleState = ThrottleState{7, 3600ms};
    auto d = fx.make(Mode::unlock, o);
    EXPECT_EQ(d->failedAttempts(), 7);
    EXPECT_TRUE(d->showInputHelp());
    EXPECT_FALSE(d->tooManyAttempts());
    EXPECT_EQ(d->cooldownSeconds(), 3) << "3.6 s left counts from 3";
    fx.timers->advance(3s);
    EXPECT_EQ(d->cooldownSeconds(), 0);
    d->setPassword(QStringLiteral("x"));
    d->submit();
    settle();
    EXPECT_EQ(d->failedAttempts(), 8);
    EXPECT_EQ(d->cooldownSeconds(), 5);

    // Ten stored failures open with the warning box, and a lockout of less
    // than a second starts no countdown.
    o.initialThrottleState = ThrottleState{10, 900ms};
    auto e = fx.make(Mode::unlock, o);
    EXPECT_TRUE(e->tooManyAttempts());
    EXPECT_EQ(e->cooldownSeconds(), 0);
}

TEST(MasterPasswordDialog, ACallbackThatThrowsCountsNothing) {
    Fixture fx;
    MasterPasswordDialogOptions o;
    o.onValidate = [](QString) -> QCoro::Task<std::optional<QString>> {
        throw StateError(QStringLiteral("Keychain unavailable"), QStringLiteral("钥匙串不可用"));
        co_return std::nullopt;
    };
    auto d = fx.make(Mode::enterOldMaster, o);
    QSignalSpy shakes(d.get(), &State::shakeRequested);
    d->setPassword(QStringLiteral("secret"));
    d->submit();
    settle();
    EXPECT_TRUE(d->isOpen());
    EXPECT_FALSE(d->isVerifying());
    EXPECT_EQ(d->errorText(), QStringLiteral("Keychain unavailable"));
    EXPECT_EQ(d->failedAttempts(), 0);
    EXPECT_EQ(d->password(), QStringLiteral("secret"));
    EXPECT_EQ(shakes.count(), 0);
    // Editing clears the box.
    d->setPassword(QStringLiteral("secret2"));
    EXPECT_EQ(d->errorText(), QString());
}

TEST(MasterPasswordDialog, VerifyingLocksEverythingAndAnAcceptedPasswordCloses) {
    Fixture fx;
    ScriptedCheck check;
    MasterPasswordDialogOptions o;
    o.onValidate = check.fn();
    o.existingHint = QStringLiteral("prefilled");
    auto d = fx.make(Mode::unlock, o);
    QSignalSpy closed(d.get(), &DialogController::closed);
    d->setPassword(QStringLiteral("  typed with blanks "));
    d->passwordReturnPressed();  // Enter submits in verification modes
    ASSERT_EQ(check.calls, 1);
    EXPECT_EQ(check.seen.front(), QStringLiteral("  typed with blanks "));
    EXPECT_TRUE(d->isVerifying());
    EXPECT_EQ(d->confirmLabel(), QStringLiteral("Verifying..."));
    EXPECT_FALSE(d->confirmEnabled());
    // Nothing else gets through while it runs.
    d->submit();
    d->dismiss();
    d->escapePressed();
    d->setPassword(QStringLiteral("changed"));
    EXPECT_EQ(check.calls, 1);
    EXPECT_TRUE(d->isOpen());
    EXPECT_EQ(d->password(), QStringLiteral("  typed with blanks "));

    check.answer(std::nullopt);
    EXPECT_EQ(closed.count(), 1);
    const MasterPasswordResult r = d->result();
    EXPECT_EQ(r.password, QStringLiteral("  typed with blanks ")) << "returned exactly as typed";
    EXPECT_EQ(r.hint, std::nullopt) << "verification modes return no hint, even a prefilled one";
    EXPECT_FALSE(r.goBack);
    EXPECT_TRUE(r.isSuccess());
    EXPECT_EQ(d->password(), QString()) << "fields are cleared on close";
}

TEST(MasterPasswordDialog, ADialogGoneBeforeItsCallbackCompletesChangesNothing) {
    Fixture fx;
    ScriptedCheck check;
    MasterPasswordDialogOptions o;
    o.onValidate = check.fn();
    auto d = fx.make(Mode::unlock, o);
    QFuture<MasterPasswordResult> outcome = dialogResult<MasterPasswordResult>(
        d.get(), [p = d.get()] { return p->result(); }, MasterPasswordResult::cancelled());
    d->setPassword(QStringLiteral("pw"));
    d->submit();
    d.reset();  // torn down from outside while the check runs
    settle();
    ASSERT_TRUE(outcome.isFinished());
    EXPECT_EQ(outcome.result(), MasterPasswordResult::cancelled());
    check.answer(QStringLiteral("refused late"));  // must not touch the gone dialog
    EXPECT_EQ(check.calls, 1);
}

TEST(MasterPasswordDialog, EscapeAndDismissByMode) {
    Fixture fx;
    for (Mode m : kAllModes) {
        for (bool escape : {true, false}) {
            auto d = fx.make(m);
            if (escape) d->escapePressed(); else d->dismiss();
            EXPECT_FALSE(d->isOpen());
            const MasterPasswordResult expected =
                m == Mode::create ? MasterPasswordResult::goBackResult() : MasterPasswordResult::cancelled();
            EXPECT_EQ(d->result(), expected) << int(m);
            EXPECT_FALSE(d->result().isSuccess());
        }
    }
}

TEST(MasterPasswordDialog, LocalRefusalsComeBeforeAnyCallbackAndCountNothing) {
    Fixture fx;
    for (Mode m : kAllModes) {
        int calls = 0;
        MasterPasswordDialogOptions o;
        o.onValidate = refuseAll(QStringLiteral("no"), &calls);
        auto d = fx.make(m, o);
        QSignalSpy shakes(d.get(), &State::shakeRequested);
        d->submit();
        EXPECT_EQ(d->errorText(), QStringLiteral("Please enter vault password")) << int(m);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(d->failedAttempts(), 0);
        EXPECT_EQ(shakes.count(), 1);
        if (State::needConfirm(m)) {
            d->setPassword(QStringLiteral("abc"));
            d->setConfirmation(QStringLiteral("abd"));
            EXPECT_EQ(d->matchState(), 2);
            d->submit();
            EXPECT_EQ(d->errorText(), QStringLiteral("Passwords do not match"));
            d->setConfirmation(QStringLiteral("abc"));
            EXPECT_EQ(d->matchState(), 1);
            EXPECT_EQ(d->errorText(), QString()) << "editing clears the error";
        }
    }
}

TEST(MasterPasswordDialog, CreateReturnsPasswordAndTrimmedHintAfterOneSimilarityWarning) {
    Fixture fx;
    auto d = fx.make(Mode::create);
    d->setPassword(QStringLiteral("Summer2024!"));
    EXPECT_TRUE(d->showStrength());
    EXPECT_EQ(d->strengthLabel(), QStringLiteral("Medium"));
    d->passwordReturnPressed();  // Enter moves on to the confirmation here
    EXPECT_TRUE(d->isOpen());
    d->setConfirmation(QStringLiteral("Summer2024!"));
    d->setHint(QStringLiteral(" born 2024 "));
    d->submit();
    EXPECT_TRUE(d->isOpen());
    EXPECT_TRUE(d->hintSimilarWarned());
    // Editing the hint clears the warning; still similar, it stops again.
    d->setHint(QStringLiteral(" year 2024 "));
    EXPECT_FALSE(d->hintSimilarWarned());
    d->submit();
    EXPECT_TRUE(d->isOpen());
    EXPECT_TRUE(d->hintSimilarWarned());
    // Submitting again keeps it knowingly.
    d->submit();
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(d->result(), (MasterPasswordResult{QStringLiteral("Summer2024!"), false, QStringLiteral("year 2024")}));

    auto e = fx.make(Mode::setNewMaster);
    e->setPassword(QStringLiteral("x"));
    e->setConfirmation(QStringLiteral("x"));
    e->setHint(QStringLiteral("   "));
    e->submit();
    EXPECT_EQ(e->result(), (MasterPasswordResult{QStringLiteral("x"), false, std::nullopt})) << "blank hint: none";
}

TEST(MasterPasswordDialog, InkLookOnlyForNotePasswords) {
    Fixture fx;
    for (Mode m : kAllModes) {
        MasterPasswordDialogOptions o;
        o.paperColorHex = QStringLiteral("#FBF3DC");
        auto d = fx.make(m, o);
        const bool ink = State::isNotePasswordMode(m);
        EXPECT_EQ(d->useInk(), ink) << int(m);
        EXPECT_EQ(d->theme()->ink(), ink);
        if (ink) {
            EXPECT_EQ(d->theme()->surface(), QColor(0xFB, 0xF3, 0xDC));
            // Black at 87 % on light paper.
            EXPECT_EQ(d->theme()->onSurface().rgb() & 0xFFFFFF, 0u);
            EXPECT_NEAR(d->theme()->onSurface().alphaF(), 0.87, 0.01);
            EXPECT_NEAR(d->theme()->fieldFill().alphaF(), 0.06, 0.01);
            EXPECT_FALSE(d->theme()->dark());
        }
        EXPECT_EQ(d->amberAccents(), m == Mode::unlockNote && !ink);
    }
    MasterPasswordDialogOptions dark;
    dark.paperColorHex = QStringLiteral("#202124");
    auto n = fx.make(Mode::unlockNote, dark);
    EXPECT_TRUE(n->theme()->dark());
    EXPECT_EQ(n->theme()->onSurface().rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_FALSE(n->amberAccents());
}

TEST(MasterPasswordDialog, RecoveryKeyButtonClosesFirstThenHandsOver) {
    Fixture fx;
    std::optional<bool> closedWhenCalled;
    State* raw = nullptr;
    MasterPasswordDialogOptions o;
    o.hasRecoveryKey = true;
    o.onUseRecoveryKey = [&] { closedWhenCalled = !raw->isOpen(); };
    auto d = fx.make(Mode::unlock, o);
    raw = d.get();
    EXPECT_TRUE(d->showRecoveryButton());
    EXPECT_FALSE(d->showNoRecoveryKeyNote());
    d->useRecoveryKey();
    EXPECT_EQ(closedWhenCalled, true);
    EXPECT_EQ(d->result(), MasterPasswordResult::cancelled());

    // Without a key, or in another mode, the button is absent and the note shows.
    o.hasRecoveryKey = false;
    EXPECT_FALSE(fx.make(Mode::unlock, o)->showRecoveryButton());
    EXPECT_TRUE(fx.make(Mode::unlock, o)->showNoRecoveryKeyNote());
    o.hasRecoveryKey = true;
    EXPECT_FALSE(fx.make(Mode::enterOldMaster, o)->showRecoveryButton());
    EXPECT_FALSE(fx.make(Mode::unlockNote, o)->showNoRecoveryKeyNote());
}

TEST(MasterPasswordDialog, CapsLockWarningFollowsTypedLetters) {
    // No Shift held: the window system's state is the last key event's, and
    // an earlier test's shifted key turned the letters round.
    KeyboardState::setInstance(std::make_unique<MemoryKeyboardState>());
    Fixture fx;
    auto d = fx.make(Mode::unlock);
    EXPECT_FALSE(d->capsLockWarning());
    QKeyEvent upper(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
    d->observeKey(upper);
    EXPECT_TRUE(d->capsLockWarning());
    QKeyEvent lower(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    d->observeKey(lower);
    EXPECT_FALSE(d->capsLockWarning());
    KeyboardState::setInstance(std::make_unique<GuiKeyboardState>());
}

TEST(MasterPasswordDialog, TextsFollowTheInterfaceLanguage) {
    Fixture fx;
    setInterfaceChinese(true);
    MasterPasswordDialogOptions o;
    o.vaultName = QStringLiteral("工作");
    auto d = fx.make(Mode::unlock, o);
    EXPECT_EQ(d->texts().value(QStringLiteral("title")).toString(), QStringLiteral("解锁笔记库"));
    EXPECT_EQ(d->texts().value(QStringLiteral("subtitle")).toString(), QStringLiteral("「工作」"));
    EXPECT_EQ(d->confirmLabel(), QStringLiteral("解锁"));
    auto c = fx.make(Mode::create);
    EXPECT_EQ(c->texts().value(QStringLiteral("dismiss")).toString(), QStringLiteral("返回上一步"));
    EXPECT_EQ(c->confirmLabel(), QStringLiteral("确认并创建库"));
    setInterfaceChinese(false);
    auto e = fx.make(Mode::unlock);
    EXPECT_EQ(e->texts().value(QStringLiteral("subtitle")).toString(), QString()) << "no name, no subtitle";
}
