// The journeys' input connection: which chains it sends itself, that the
// pointer lands where it was sent, and that an X error or a server gone
// fails the action without ending the test process.
#include "journeys/journey.h"
#include "journeys/x_test_input.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace journeys::x_test_input_test
