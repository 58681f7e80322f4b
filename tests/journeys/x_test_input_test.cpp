// The journeys' input connection: which chains it sends itself, that the
// pointer lands where it was sent, and that an X error or a server gone
// fails the action without ending the test process.
#include "journeys/journey.h"
#include "journeys/x_test_input.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <string>
#include <thread>
#include <vector>

namespace journeys::x_test_input_test {

TEST(XTestInput, SendsItsOwnCommandsAndLeavesTheRestToTheProgram) {
    struct Case {
        std::vector<std::string> args;
        bool own;
    };
    const Case cases[] = {
        {{"mousemove", "--window", "4194310", "12", "30", "click", "1"}, true},
        {{"click", "--repeat", "3", "--delay", "80", "1"}, true},
        {{"keydown", "ctrl", "click", "4", "keyup", "ctrl"}, true},
        {{"key", "--delay", "40", "ctrl+a", "BackSpace"}, true},
        // Typed text is never read as commands.
        {{"type", "--delay", "15", "--", "search windowsize 中文"}, true},
        {{"mousemove", "10", "10", "type", "windowmove"}, true},
        // Window commands, alone or after input, run the program.
        {{"windowmove", "4194310", "560", "120"}, false},
        {{"search", "--onlyvisible", "--pid", "42", "windowsize", "%@", "560", "760"}, false},
        {{"getactivewindow", "getwindowname"}, false},
        {{"mousemove", "10", "10", "windowactivate", "--sync", "4194310"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& w : c.args) words += w + ' ';
        EXPECT_EQ(XTestInput::handles(c.args), c.own) << words;
    }
}

TEST(XTestInput, ThePointerGoesWhereSentAndAFailedActionLeavesTheNextOneWorking) {
    Desktop desktop;
    const auto pointer = [&desktop] {
        const ToolResult r = desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
        const QString out = QString::fromUtf8(r.out);
        return out.section(QStringLiteral("X="), 1).section(QLatin1Char('\n'), 0, 0) + QLatin1Char(',') +
               out.section(QStringLiteral("Y="), 1).section(QLatin1Char('\n'), 0, 0);
    };
    ToolResult r = desktop.xdo({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("200")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(pointer(), QStringLiteral("300,200"));

    // A window that does not exist: an X error, reported, the connection kept.
    r = desktop.xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QStringLiteral("0x7ffffff1"), QStringLiteral("5"),
                     QStringLiteral("5")});
    EXPECT_NE(r.code, 0);
    EXPECT_FALSE(r.err.isEmpty());
    r = desktop.xdo({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("480"), QStringLiteral("mousedown"),
                     QStringLiteral("1"), QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(pointer(), QStringLiteral("640,480"));

    EXPECT_NE(desktop.xdo({QStringLiteral("click"), QStringLiteral("--twice"), QStringLiteral("1")}).code, 0);
    EXPECT_NE(desktop.xdo({QStringLiteral("mousemove"), QStringLiteral("12")}).code, 0);

    // The display cut off: actions fail, the test process goes on.
    desktop.killServer();
    r = desktop.xdo({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_NE(r.code, 0);
    EXPECT_FALSE(r.err.isEmpty());
}

// The window manager takes a press on a window before the window does; a key
// sent after a click reaches the window after the click however long the
// manager takes to let the click go on.
TEST(XTestInput, AKeyAfterAClickComesAfterItWhileTheWindowManagerIsSlow) {
    Desktop desktop;
    QProcess events;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.display());
    events.setProcessEnvironment(env);
    events.start(QStringLiteral("xev"), {QStringLiteral("-geometry"), QStringLiteral("400x300+50+50")});
    ASSERT_TRUE(events.waitForStarted(10000)) << events.errorString().toStdString();
    QString window;
    QElapsedTimer t;
    t.start();
    while (window.isEmpty() && t.elapsed() < 20000) {
        const ToolResult r = desktop.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                    QStringLiteral("--name"), QStringLiteral("Event Tester")});
        window = QString::fromUtf8(r.out).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (window.isEmpty()) QThread::msleep(50);
    }
    ASSERT_FALSE(window.isEmpty()) << "xev's window never showed";
    ASSERT_EQ(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).code, 0);
    ToolResult r = desktop.xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("100"), QStringLiteral("100")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    desktop.holdWindowManager(true);
    std::thread resume([&desktop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        desktop.holdWindowManager(false);
    });
    r = desktop.xdo({QStringLiteral("click"), QStringLiteral("1")});
    const ToolResult typed = desktop.xdo({QStringLiteral("key"), QStringLiteral("a")});
    resume.join();
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(typed.code, 0) << typed.err.toStdString();

    QByteArray seen;
    t.restart();
    while (!(seen.contains("KeyRelease event") && seen.contains("ButtonRelease event")) && t.elapsed() < 20000) {
        events.waitForReadyRead(200);
        seen += events.readAllStandardOutput();
    }
    events.kill();
    events.waitForFinished(5000);
    const qsizetype press = seen.indexOf("ButtonPress event");
    const qsizetype key = seen.indexOf("KeyPress event");
    ASSERT_GE(press, 0) << "the click never arrived";
    ASSERT_GE(key, 0) << "the key never arrived";
    EXPECT_LT(press, key) << "the key overtook the click";
}

}  // namespace journeys::x_test_input_test
