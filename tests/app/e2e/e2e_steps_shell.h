#pragma once
// Steps of the shell: the window appears, quitting (cancelled, by the close
// button, by the quit shortcut), and the launch unlock form.
#include "e2e_driver.h"

#include "core/unlock_throttle/unlock_throttle.h"
#include "services/enc_store/encrypted_repo.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace e2e::shell {

// The window shows once the launch ran: its title, its place on the
// screen, and a first frame drawn.
inline QCoro::Task<void> windowShown(Driver& d) {
    auto shown = [&d] { return d.window() && d.window()->isVisible() && d.window()->isExposed(); };
    auto wait1 = d.waitUntil(shown, QStringLiteral("the main window to show"));
    co_await std::move(wait1);
    Driver::check(d.window()->title() == QStringLiteral("Tessik Notes"), "title is " + d.window()->title());
    Driver::check(d.window()->minimumSize() == QSize(680, 480), QStringLiteral("minimum size"));
    const QImage frame = d.window()->grabWindow();
    Driver::check(!frame.isNull(), QStringLiteral("no frame drawn"));
    const QSize expected(qEnvironmentVariableIntValue("E2E_EXPECT_WIDTH"), qEnvironmentVariableIntValue("E2E_EXPECT_HEIGHT"));
    if (expected.width() > 0) {
        Driver::check(d.window()->size() == expected,
                      QStringLiteral("window is %1x%2").arg(d.window()->width()).arg(d.window()->height()));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint centre = d.window()->geometry().center();
        Driver::check((centre - screen.center()).manhattanLength() <= 2, QStringLiteral("window not centred"));
    }
}

// Without a vault the page shows its gate.
inline QCoro::Task<void> gateShown(Driver& d) {
    auto gate = [&d] { return d.page().screen() == QStringLiteral("gate"); };
    auto wait2 = d.waitUntil(gate, QStringLiteral("the gate"));
    co_await std::move(wait2);
    co_await d.waitShown(QStringLiteral("vaultGate"));
}

// In the editor Ctrl+Q makes a quote: the quit key goes from the library's
// search field, where there is one.
inline void pressQuitKey(Driver& d) {
    if (d.shows(QStringLiteral("explorerSearchField"))) d.click(QStringLiteral("explorerSearchField"));
    d.key(Qt::Key_Q, Qt::ControlModifier);
}

// The quit shortcut asks; "Cancel" keeps everything as it was.
inline QCoro::Task<void> quitCancelled(Driver& d) {
    pressQuitKey(d);
    co_await d.waitShown(QStringLiteral("quitDialog"));
    Driver::check(d.item(QStringLiteral("quitTitle"))->property("text").toString() == QStringLiteral("Quit Tessik Notes"),
                  QStringLiteral("dialog title"));
    d.click(QStringLiteral("quitCancel"));
    auto closed = [&d] { return !d.shows(QStringLiteral("quitDialog")); };
    auto wait3 = d.waitUntil(closed, QStringLiteral("the dialog to close"));
    co_await std::move(wait3);
    Driver::check(d.window()->isVisible(), QStringLiteral("the window went away on Cancel"));
}

// Ends the process: the step never returns when the quit works.
inline QCoro::Task<void> confirmQuit(Driver& d) {
    co_await d.waitShown(QStringLiteral("quitDialog"));
    d.click(QStringLiteral("quitConfirm"));
    auto never = [] { return false; };
    // A loaded machine took longer than eight seconds to save and end.
    auto wait4 = d.waitUntil(never, QStringLiteral("the application to quit"), 60000);
    co_await std::move(wait4);
}

inline QCoro::Task<void> quitByCloseButton(Driver& d) {
    // What the window manager does for the title bar's close button.
    d.window()->close();
    co_await confirmQuit(d);
}

inline QCoro::Task<void> quitByShortcut(Driver& d) {
    pressQuitKey(d);
    co_await confirmQuit(d);
}

// Until the vault subsystem's launch opens the last vault itself, this step
// asks for the password of E2E_VAULT the way that launch will: through the
// unlock form, checked against the vault, counted by the unlock throttle.
inline QCoro::Task<void> unlockInterim(Driver& d) {
    const QString vault = Driver::env("E2E_VAULT");
    const QString password = Driver::env("E2E_PASSWORD");
    HomePageState::LaunchUnlockInputs inputs;
    inputs.vaultName = QFileInfo(vault).fileName();
    inputs.passwordHint = QStringLiteral("e2e hint");
    inputs.validate = [vault](QString candidate) -> QCoro::Task<std::optional<QString>> {
        const bool opens = co_await EncryptedRepo::verifyPasswordForVault(vault, candidate);
        if (opens) {
            co_await UnlockThrottle::instance().recordSuccess(vault);
            co_return std::nullopt;
        }
        co_await UnlockThrottle::instance().recordFail(vault);
        co_return QStringLiteral("Incorrect password. Please try again.");
    };
    auto asking = std::make_shared<std::optional<std::optional<QString>>>();
    auto ask = [](HomePageState* page, HomePageState::LaunchUnlockInputs in,
                  std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<void> {
        *out = co_await page->requestLaunchPassword(std::move(in));
    };
    ask(&d.page(), std::move(inputs), asking);

    co_await d.waitShown(QStringLiteral("bootstrapUnlockScreen"));
    auto focused = [&d] { return d.item(QStringLiteral("passwordField"))->hasActiveFocus(); };
    auto wait5 = d.waitUntil(focused, QStringLiteral("the password field to take the focus"));
    co_await std::move(wait5);
    Driver::check(d.item(QStringLiteral("vaultName"))->property("text").toString() == QFileInfo(vault).fileName(),
                  QStringLiteral("vault name"));
    d.type(QStringLiteral("wrong password"));
    d.key(Qt::Key_Return);
    co_await d.waitShown(QStringLiteral("errorRow"));
    Driver::check(d.item(QStringLiteral("errorText"))->property("text").toString() ==
                      QStringLiteral("Incorrect password. Please try again."),
                  QStringLiteral("wrong-password message"));
    Driver::check(d.item(QStringLiteral("passwordField"))->property("text").toString().isEmpty(),
                  QStringLiteral("field not cleared"));
    d.type(password);
    d.key(Qt::Key_Return);
    auto answered = [asking] { return asking->has_value(); };
    auto wait6 = d.waitUntil(answered, QStringLiteral("the form to answer"));
    co_await std::move(wait6);
    Driver::check(asking->value() == std::optional<QString>(password), QStringLiteral("the form answered another password"));
    auto gone = [&d] { return d.page().screen() != QStringLiteral("unlock"); };
    auto wait7 = d.waitUntil(gone, QStringLiteral("the unlock screen to go"));
    co_await std::move(wait7);
}

// The same form, left to whoever drives the window from outside (an X
// server and xdotool): ends once it answered with the vault's password.
inline QCoro::Task<void> unlockByHand(Driver& d) {
    const QString vault = Driver::env("E2E_VAULT");
    HomePageState::LaunchUnlockInputs inputs;
    inputs.vaultName = QFileInfo(vault).fileName();
    inputs.passwordHint = qEnvironmentVariableIsSet("E2E_HINT") ? std::optional<QString>(Driver::env("E2E_HINT")) : std::nullopt;
    inputs.hasRecoveryKey = true;
    inputs.useRecoveryKey = [] {};
    inputs.validate = [vault](QString candidate) -> QCoro::Task<std::optional<QString>> {
        const bool opens = co_await EncryptedRepo::verifyPasswordForVault(vault, candidate);
        if (opens) co_return std::nullopt;
        co_return QStringLiteral("Incorrect password. Please try again.");
    };
    auto answer = std::make_shared<std::optional<std::optional<QString>>>();
    auto ask = [](HomePageState* page, HomePageState::LaunchUnlockInputs in,
                  std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<void> {
        *out = co_await page->requestLaunchPassword(std::move(in));
    };
    ask(&d.page(), std::move(inputs), answer);
    auto answered = [answer] { return answer->has_value(); };
    auto waiting = d.waitUntil(answered, QStringLiteral("someone to unlock"), 600000);
    co_await std::move(waiting);
    Driver::check(answer->value().has_value(), QStringLiteral("cancelled"));
}

inline void addSteps(std::map<QString, Step>& table) {
    table[QStringLiteral("unlock_by_hand")] = unlockByHand;
    table[QStringLiteral("window_shown")] = windowShown;
    table[QStringLiteral("gate_shown")] = gateShown;
    table[QStringLiteral("quit_cancelled")] = quitCancelled;
    table[QStringLiteral("quit_by_close_button")] = quitByCloseButton;
    table[QStringLiteral("quit_by_shortcut")] = quitByShortcut;
    table[QStringLiteral("unlock_interim")] = unlockInterim;
}

}  // namespace e2e::shell
