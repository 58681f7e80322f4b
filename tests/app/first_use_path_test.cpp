// The application as a new user meets it, each start a new process: the
// window appears, quitting asks and then ends the process, a second start
// finds the first window, and the launch unlock form opens a real vault.
// The vault, library and editor subsystems add their steps to the same path
// (e2e/); on a real X server the same test runs under xvfb-run.
#include "support/helpers.h"
#include "support/shell_vault.h"
#include "utils/sanitizer_runtime.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <csignal>
#include <cstdio>

namespace {

class FirstUsePath : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"support", "home", "run"}) QDir().mkpath(QDir(tmp.path()).filePath(QString::fromLatin1(sub)));
        QFile::setPermissions(dir("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A 1000 × 700 screen for the offscreen platform.
        QFile screens(dir("screens.json"));
        screens.open(QIODevice::WriteOnly);
        screens.write(R"({"screens":[{"name":"e2e","x":0,"y":0,"width":1000,"height":700,"logicalDpi":96,"dpr":1}]})");
    }

    QString dir(const char* name) const { return QDir(tmp.path()).filePath(QString::fromLatin1(name)); }
    bool onX() const { return qEnvironmentVariable("E2E_PLATFORM") == QLatin1String("xcb"); }

    QProcessEnvironment environment(const QString& steps) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TESSIK_SUPPORT_DIR", dir("support"));
        env.insert("HOME", dir("home"));
        env.insert("XDG_RUNTIME_DIR", dir("run"));
        env.insert("E2E_STEPS", steps);
        if (onX()) {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.remove("QT_QUICK_BACKEND");
        } else {
            env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + dir("screens.json"));
            env.insert("QT_QUICK_BACKEND", "software");
            env.insert("E2E_EXPECT_WIDTH", "850");
            env.insert("E2E_EXPECT_HEIGHT", "595");
        }
        return env;
    }

    struct Outcome {
        int code = -1;
        QString out;
    };
    // One start of the application walking `steps`. What it prints goes on to
    // this test's output as it comes, so a start that never ends still shows
    // its last step when ctest stops the whole run; one that outlasts its
    // limit has its threads' stacks printed before it is killed.
    Outcome start(const QString& steps, QProcessEnvironment env = {}) {
        QProcess p;
        p.setProcessEnvironment(env.isEmpty() ? environment(steps) : env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(helperPath(QStringLiteral("first_use_e2e_helper")), {});
        const bool started = p.waitForStarted(10000);
        EXPECT_TRUE(started);
        QByteArray out;
        const auto pass = [&p, &out] {
            const QByteArray got = p.readAllStandardOutput();
            std::fwrite(got.constData(), 1, static_cast<size_t>(got.size()), stdout);
            std::fflush(stdout);
            out += got;
        };
        QElapsedTimer waited;
        waited.start();
        bool ended = false;
        while (started && !ended && waited.elapsed() < kStartLimitMs) {
            ended = p.waitForFinished(1000) || p.state() == QProcess::NotRunning;
            pass();
        }
        if (started && !ended) {
            std::printf("first_use_e2e_helper still running after %lld s\n", static_cast<long long>(waited.elapsed() / 1000));
            printStacks(p.processId());
            p.kill();
            p.waitForFinished(10000);
            pass();
        }
        Outcome o;
        o.code = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out = QString::fromUtf8(out);
        return o;
    }
    // The app's own steps wait four times longer in an instrumented build. Two
    // starts of the longest test stay within the run's limit (extra.cmake), so
    // a start that hangs is reported here rather than cut off from outside.
#if defined(TESSIK_SANITIZER_RUNTIME)
    static constexpr qint64 kStartLimitMs = 240000;
#else
    static constexpr qint64 kStartLimitMs = 120000;
#endif
    static void printStacks(qint64 pid) {
        const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
        if (gdb.isEmpty()) return;
        QProcess g;
        g.setProcessChannelMode(QProcess::MergedChannels);
        g.start(gdb, {QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(pid), QStringLiteral("-ex"),
                      QStringLiteral("thread apply all bt 30")});
        g.waitForFinished(120000);
        const QByteArray said = g.readAll();
        std::fwrite(said.constData(), 1, static_cast<size_t>(said.size()), stdout);
        std::fflush(stdout);
    }
    static QString app() { return helperPath(QStringLiteral("../tessik-notes")); }

    QTemporaryDir tmp;
};

TEST_F(FirstUsePath, StartShowsTheWindowAndQuittingAsksFirst) {
    const Outcome first = start("window_shown,gate_shown,quit_cancelled,quit_by_close_button");
    EXPECT_EQ(first.code, 0) << first.out.toStdString();
    for (const char* step : {"window_shown", "gate_shown", "quit_cancelled"}) {
        EXPECT_TRUE(first.out.contains(QStringLiteral("STEP %1 ok").arg(QLatin1String(step)))) << step;
    }
    EXPECT_FALSE(QFileInfo::exists(dir("support") + "/main_window.lock")) << "the lock goes with the window";

    // Started again: the quit shortcut takes the same road.
    const Outcome second = start("window_shown,quit_by_shortcut");
    EXPECT_EQ(second.code, 0) << second.out.toStdString();
}

TEST_F(FirstUsePath, TheUnlockFormOpensTheVaultWithItsPassword) {
    shell_test::ShellVault vault(QStringLiteral("Sesame 7 ✓"));
    vault.newNote(QStringLiteral("Kept"));
    QProcessEnvironment env = environment("window_shown,unlock_interim,quit_by_shortcut");
    env.insert("E2E_VAULT", vault.root);
    env.insert("E2E_PASSWORD", "Sesame 7 ✓");
    vault.repo.reset();
    const Outcome run = start({}, env);
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("STEP unlock_interim ok")) << run.out.toStdString();
}

TEST_F(FirstUsePath, ANewUserMakesAVaultAndFindsItsNoteAfterARestart) {
    const Outcome first = start("window_shown,vault_created,note_written,quit_by_shortcut");
    // A second start after a failed first would only use up the run's time limit.
    ASSERT_EQ(first.code, 0) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("STEP vault_created ok")) << first.out.toStdString();
    const QString vault = dir("home") + "/Documents/TesVaults/My Diary";
    EXPECT_TRUE(QFileInfo::exists(vault + "/mk.json"));

    EXPECT_TRUE(first.out.contains("STEP note_written ok")) << first.out.toStdString();

    const Outcome second = start("window_shown,vault_unlocked,tab_restored,note_reopened,quit_by_shortcut");
    EXPECT_EQ(second.code, 0) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains("STEP tab_restored ok")) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains("STEP note_reopened ok")) << second.out.toStdString();

    // What a reader of the vault format finds in it: one note, named by its
    // making time, holding the typed words.
    QProcess reader;
    reader.start(QStringLiteral("python3"), {testSourcePath(QStringLiteral("services/vault_interop.py")),
                                             QStringLiteral("--read"), vault, QStringLiteral("tulip-river-42"),
                                             QStringLiteral("--text")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    const QStringList fields = lines.front().split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 2) << lines.front().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} \\d{1,2}, \\d{4} \\d{2}:\\d{2}$")).match(fields[0]).hasMatch())
        << fields[0].toStdString();
    EXPECT_EQ(fields[1], QStringLiteral("typed words"));
}

// Left alone with a note open and the pointer over it, the window draws
// nothing once the caret has stopped breathing; and again with the library's
// search field focused, once its cursor has stopped blinking.
TEST_F(FirstUsePath, AnIdleWindowWithANoteOpenDrawsNothing) {
    const Outcome run =
        start("window_shown,vault_created,note_written,window_rests,search_field_rests,quit_by_shortcut");
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("STEP window_rests ok")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("STEP search_field_rests ok")) << run.out.toStdString();
}

TEST_F(FirstUsePath, ASecondStartBringsTheFirstWindowForwardAndEnds) {
    QProcessEnvironment env = environment({});
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(app(), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString lock = dir("support") + "/main_window.lock";
    // An instrumented start on a loaded machine took more than ten seconds.
    QElapsedTimer starting;
    starting.start();
    while (!QFileInfo::exists(lock) && starting.elapsed() < 120'000 && first.state() == QProcess::Running) QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(lock)) << "after " << starting.elapsed() << " ms";

    // Also with sub-window arguments that no window can use.
    for (const QStringList& args : {QStringList{}, QStringList{"multi_window", "7", "{\"type\":\"settings\"}"}}) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(app(), args);
        ASSERT_TRUE(second.waitForFinished(20000));
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains("already running; brought it to the front"))
            << said.toStdString() << "\nfirst process:\n" << first.readAllStandardError().toStdString();
        EXPECT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    }

    // The system stopping the first: its data is written and it ends cleanly.
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(lock));
}

}  // namespace
