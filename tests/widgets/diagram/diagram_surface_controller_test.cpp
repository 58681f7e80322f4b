// A diagram block's surface without a window: when it renders (never on
// typing), what it writes into the block and when, the last good picture
// kept through a failure, its toolbar's choices, and the full-screen
// editor's 800 ms pause on a driven clock.
#include "widgets/diagram/diagram_surface_controller.h"

#include "utils/timer_source.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtGui/QKeySequence>

#include <deque>

namespace tessik::test_diagram_surface_controller {

using namespace std::chrono_literals;
using Controller = DiagramSurfaceController;

const QString kSvg = QStringLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60" viewBox="0 0 120 60"><rect width="120" height="60" fill="#e0e0e0"/></svg>)");

DiagramRenderResult picture() {
    DiagramRenderResult r;
    r.svg = kSvg;
    r.width = 120;
    r.height = 60;
    r.backend = QStringLiteral("test");
    return r;
}

// What the surface told its block, in order.
struct Block {
    QStringList calls;
    QStringList rendered;
    QList<Json> options;
    // Renders answer at once unless held; held ones wait for `finish`.
    bool hold = false;
    std::deque<std::shared_ptr<QPromise<DiagramRenderResult>>> held;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();

    DiagramRenderResult answerFor(const QString& source) const {
        if (source.contains(QLatin1String("bad"))) return DiagramRenderResult::failure(QStringLiteral("test"), QStringLiteral("Parse error on line 2"));
        return picture();
    }

    DiagramViewHooks hooks() {
        DiagramViewHooks h;
        h.timers = timers;
        h.render = [this](QString source, QString, Json options) -> QCoro::Task<DiagramRenderResult> {
            rendered << source;
            this->options << options;
            if (!hold) co_return answerFor(source);
            auto p = std::make_shared<QPromise<DiagramRenderResult>>();
            p->start();
            held.push_back(p);
            co_return co_await p->future();
        };
        h.codeChanged = [this](const QString& s) { calls << QStringLiteral("code:") + s; };
        h.widthChanged = [this](std::optional<double> w) {
            calls << QStringLiteral("width:") + (w ? QString::number(*w) : QStringLiteral("none"));
        };
        h.themeChanged = [this](const QString& theme, std::optional<QString> accent, std::optional<Json> layout) {
            calls << QStringLiteral("theme:%1|%2|%3").arg(theme, accent.value_or(QStringLiteral("-")),
                                                         layout ? json::dumpString(*layout) : QStringLiteral("-"));
        };
        h.metadataChanged = [this](const QString& key, std::optional<QVariant> v) {
            calls << QStringLiteral("meta:%1=%2").arg(key, v ? v->toString() : QStringLiteral("none"));
        };
        h.embeddedFocus = [this] { calls << QStringLiteral("focus"); };
        h.focusReturn = [this] { calls << QStringLiteral("return"); };
        h.duplicate = [this] { calls << QStringLiteral("duplicate"); };
        h.copyText = [this](const QString& t) { calls << QStringLiteral("copy:") + t; };
        return h;
    }

    void finish(int index, const DiagramRenderResult& r) {
        held[index]->addResult(r);
        held[index]->finish();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

Controller::Inputs inputs(const QString& code = QStringLiteral("graph TD\n    A[Start] --> B[End]")) {
    Controller::Inputs in;
    in.nodeId = QStringLiteral("d1");
    in.code = code;
    in.paperHex = QStringLiteral("#FFFFFF");
    in.inkHex = QStringLiteral("#1F1F1F");
    return in;
}

void settle(Block& b) {
    b.timers->advance(0ms);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(DiagramSurfaceController, RendersOnItsTriggersAndNeverOnTyping) {
    Block b;
    Controller c(inputs(), b.hooks());
    c.start();
    ASSERT_EQ(b.rendered.size(), 1);
    EXPECT_TRUE(c.hasPicture());
    EXPECT_EQ(c.pictureWidth(), 120);

    c.doubleTapPreview();
    EXPECT_EQ(c.viewStateName(), "split");
    EXPECT_EQ(b.calls, QStringList{"focus"});
    c.codeEdited(QStringLiteral("graph TD\n    A --> B\n    B --> C"));
    c.codeEdited(QStringLiteral("graph TD\n    A --> B\n    B --> C\n    C --> D"));
    EXPECT_EQ(b.rendered.size(), 1) << "typing renders nothing";
    EXPECT_TRUE(c.codeModified());
    EXPECT_EQ(c.lineCount(), 4);

    // Ctrl+Enter renders the field's text now; nothing is written yet.
    const QVariantMap answer = c.handleCodeKey(Qt::Key_Return, Qt::ControlModifier, 0, 0);
    EXPECT_TRUE(answer.value("handled").toBool());
    ASSERT_EQ(b.rendered.size(), 2);
    EXPECT_TRUE(b.rendered.last().endsWith(u"C --> D"));
    EXPECT_FALSE(c.codeModified());
    EXPECT_EQ(b.calls, QStringList{"focus"});

    // Leaving with nothing pending writes the source once and renders nothing more.
    c.tapOutside();
    EXPECT_EQ(c.viewStateName(), "preview");
    EXPECT_EQ(b.rendered.size(), 2);
    EXPECT_EQ(b.calls, (QStringList{"focus", "code:graph TD\n    A --> B\n    B --> C\n    C --> D", "return"}));

    // Leaving with an edit since the last render renders it too.
    c.switchState(QStringLiteral("edit"));
    c.codeEdited(QStringLiteral("graph LR\n    X --> Y"));
    c.tapOutside();
    EXPECT_EQ(b.rendered.size(), 3);
    EXPECT_EQ(b.rendered.last(), "graph LR\n    X --> Y");
    EXPECT_EQ(b.calls.count(QStringLiteral("code:graph LR\n    X --> Y")), 1);
}

TEST(DiagramSurfaceController, EscapeThrowsAwayTheEditAndWritesTheStartingSourceBack) {
    Block b;
    Controller c(inputs(QStringLiteral("pie\n  \"A\" : 1")), b.hooks());
    c.start();
    c.doubleTapPreview();
    c.codeEdited(QStringLiteral("pie\n  \"A\" : 1\n  \"B\" : 2"));
    c.escapePressed();
    EXPECT_EQ(c.code(), "pie\n  \"A\" : 1");
    EXPECT_FALSE(c.codeEdited());
    EXPECT_EQ(b.calls, (QStringList{"focus", "code:pie\n  \"A\" : 1", "return"}));
    EXPECT_EQ(b.rendered.last(), "pie\n  \"A\" : 1");

    // An empty block shows its placeholder and is never sent to the renderer.
    Block e;
    Controller empty(inputs(QString(QChar(0x200B))), e.hooks());
    empty.start();
    EXPECT_TRUE(empty.showPlaceholder());
    EXPECT_TRUE(e.rendered.isEmpty());
    empty.tapPreview();
    EXPECT_EQ(empty.viewStateName(), "split");
}

TEST(DiagramSurfaceController, AFailedRenderKeepsTheLastGoodPictureUnderItsErrorCard) {
    Block b;
    Controller c(inputs(), b.hooks());
    c.start();
    ASSERT_TRUE(c.hasPicture());
    c.switchState(QStringLiteral("split"));
    c.codeEdited(QStringLiteral("graph TD\n    bad -->"));
    c.manualRender();
    EXPECT_TRUE(c.hasPicture()) << "the last good picture stays";
    EXPECT_EQ(c.errorKind(), "simple");
    EXPECT_EQ(c.errorMessage(), "Parse error on line 2");
    EXPECT_FALSE(c.picture().isNull());

    // A first render that fails has no picture: the source listing with the card.
    Block f;
    Controller first(inputs(QStringLiteral("graph TD\n  bad")), f.hooks());
    first.start();
    EXPECT_FALSE(first.hasPicture());
    EXPECT_TRUE(first.hasResult());
    EXPECT_EQ(first.errorKind(), "simple");
}

TEST(DiagramSurfaceController, OnlyTheNewestRenderIsShown) {
    Block b;
    b.hold = true;
    Controller c(inputs(), b.hooks());
    c.start();
    c.chooseRenderWidth(800);
    c.chooseTheme(QStringLiteral("minimal"));
    ASSERT_EQ(b.held.size(), 3);
    EXPECT_EQ(json::dumpString(b.options.back()["theme"]), "\"minimal\"");
    DiagramRenderResult late = picture();
    late.width = 300;
    b.finish(2, picture());
    EXPECT_FALSE(c.isRendering());
    b.finish(1, DiagramRenderResult::failure(QStringLiteral("test"), QStringLiteral("overtaken")));
    b.finish(0, late);
    EXPECT_EQ(c.errorKind(), "none") << "an overtaken failure shows no card";
    EXPECT_EQ(c.pictureWidth(), 120) << "an overtaken picture is not shown";
    EXPECT_EQ(c.renderGeneration(), 3);
}

TEST(DiagramSurfaceController, WidthsAlignmentAndRenderWidthGoIntoTheBlock) {
    Block b;
    Controller c(inputs(), b.hooks());
    c.start();
    // A drag far to the right stops at 2000 and is stored once, at its end.
    c.resizePress(100, 300);
    c.resizeMove(2100);
    c.resizeMove(2500);
    EXPECT_EQ(c.displayWidth(), 2000);
    EXPECT_TRUE(b.calls.isEmpty());
    c.resizeRelease();
    EXPECT_EQ(b.calls, QStringList{"width:2000"});
    c.resizePress(500, 300);
    c.resizeMove(-4000);
    c.resizeRelease();
    EXPECT_EQ(b.calls.last(), "width:80");

    auto rows = [&] {
        QStringList out;
        for (const auto& i : c.contextMenuItems()) out << (i.divider ? QStringLiteral("-") : i.id);
        return out;
    };
    EXPECT_TRUE(rows().contains(QStringLiteral("reset_size")));
    EXPECT_FALSE(rows().contains(QStringLiteral("copy_image"))) << "an SVG picture has no PNG to copy";
    b.calls.clear();
    auto run = [&](const char* id) {
        auto task = c.runMenuChoice(QString::fromLatin1(id));
        settle(b);
    };
    run("align_left");
    run("reset_size");
    run("copy_code");
    run("duplicate");
    EXPECT_EQ(b.calls, (QStringList{"meta:diagramAlign=left", "width:none", "copy:graph TD\n    A[Start] --> B[End]",
                                    "duplicate"}));
    EXPECT_FALSE(c.displayWidth());
    EXPECT_FALSE(rows().contains(QStringLiteral("reset_size")));

    b.calls.clear();
    const int renders = b.rendered.size();
    c.chooseRenderWidth(800);
    c.chooseRenderWidth(800);  // the current value: nothing
    c.chooseRenderWidth(-1);
    EXPECT_FALSE(c.submitCustomWidth(QStringLiteral("399")));
    EXPECT_TRUE(c.submitCustomWidth(QStringLiteral("1000")));
    EXPECT_EQ(b.calls, (QStringList{"meta:diagramRenderWidth=800", "meta:diagramRenderWidth=none",
                                    "meta:diagramRenderWidth=1000"}));
    EXPECT_EQ(b.rendered.size(), renders + 3);
    EXPECT_EQ(json::dumpString(b.options.last()["renderWidth"]), "1000");
    EXPECT_EQ(c.renderWidthLabel(), "1000px");
}

TEST(DiagramSurfaceController, ThemesTemplatesAndTheCustomThemesValues) {
    Block b;
    Controller c(inputs(), b.hooks());
    c.start();
    bool pickerAsked = false;
    QObject::connect(&c, &Controller::accentPickerRequested, [&] { pickerAsked = true; });
    const int renders = b.rendered.size();
    c.chooseTheme(QStringLiteral("modern"));
    EXPECT_TRUE(b.calls.isEmpty()) << "the current theme again stores nothing";
    EXPECT_EQ(b.rendered.size(), renders);

    c.chooseTheme(QStringLiteral("custom"));
    EXPECT_EQ(b.calls.last(), "theme:custom|#3B82F6|-");
    EXPECT_FALSE(pickerAsked) << "after the frame";
    settle(b);
    EXPECT_TRUE(pickerAsked);
    c.applyLayoutParam(QStringLiteral("layoutNodeSpacing"), 80);
    EXPECT_EQ(b.calls.last(), R"(theme:custom|#3B82F6|{"layoutNodeSpacing":80})");
    EXPECT_EQ(c.submitAccentHex(QStringLiteral("12345")), "Invalid");
    EXPECT_EQ(c.submitAccentHex(QStringLiteral("abc")), "");
    EXPECT_EQ(b.calls.last(), R"(theme:custom|#AABBCC|{"layoutNodeSpacing":80})");
    EXPECT_EQ(json::dumpString(b.options.last()["accentColor"]), "\"#AABBCC\"");

    c.chooseTheme(QStringLiteral("minimal"));
    EXPECT_EQ(b.calls.last(), "theme:minimal|-|-");
    EXPECT_FALSE(b.options.last().contains("accentColor"));
    // Back to custom while in view: the accent and layout come back.
    c.chooseTheme(QStringLiteral("custom"));
    EXPECT_EQ(b.calls.last(), R"(theme:custom|#AABBCC|{"layoutNodeSpacing":80})");

    // A template replaces the code and renders at once, with no modified hint.
    c.switchState(QStringLiteral("split"));
    const int before = b.rendered.size();
    c.applyTemplate(QStringLiteral("sequence"));
    EXPECT_TRUE(c.code().startsWith(u"sequenceDiagram"));
    EXPECT_EQ(b.rendered.size(), before + 1);
    EXPECT_FALSE(c.codeModified());
    EXPECT_TRUE(c.codeEdited());
    c.tapOutside();
    EXPECT_TRUE(b.calls.contains(QStringLiteral("code:") + c.code())) << "written when the block leaves its edit state";
}

TEST(DiagramSurfaceController, TheCodeKeysIndentZoomAndRender) {
    Block b;
    Controller c(inputs(QStringLiteral("graph TD")), b.hooks());
    c.start();
    c.switchState(QStringLiteral("edit"));
    QVariantMap tab = c.handleCodeKey(Qt::Key_Tab, Qt::NoModifier, 0, 0);
    EXPECT_EQ(tab.value("text").toString(), "  graph TD");
    EXPECT_EQ(c.code(), "  graph TD");
    EXPECT_TRUE(c.codeModified());
    EXPECT_EQ(c.handleCodeKey(Qt::Key_Backtab, Qt::ShiftModifier, 2, 2).value("text").toString(), "graph TD");
    EXPECT_FALSE(c.handleCodeKey(Qt::Key_Tab, Qt::NoModifier, -1, -1).value("handled").toBool());
    EXPECT_FALSE(c.handleCodeKey(Qt::Key_C, Qt::ControlModifier, 0, 0).value("handled").toBool());
    for (int i = 0; i < 60; ++i) c.handleCodeKey(Qt::Key_Equal, Qt::ControlModifier, 0, 0);
    EXPECT_EQ(c.codeFontSize(), 60);
    c.handleCodeKey(Qt::Key_0, Qt::ControlModifier, 0, 0);
    EXPECT_EQ(c.codeFontSize(), 13);
    EXPECT_EQ(c.handleCodeKey(Qt::Key_Return, Qt::NoModifier, 8, 8).value("text").toString(), "graph TD\n");
}

TEST(DiagramSurfaceController, TheFullScreenEditorRendersAfter800msOfQuietAndHandsItsValuesBack) {
    Block b;
    Controller c(inputs(), b.hooks());
    c.start();
    c.chooseRenderWidth(800);
    b.calls.clear();
    c.openFullscreen();
    DiagramFullscreenController* fs = c.fullscreen();
    ASSERT_TRUE(fs);
    const int opened = b.rendered.size();
    EXPECT_EQ(opened, 3) << "the start, the width, and the editor's first render";

    fs->codeEdited(QStringLiteral("graph TD\n    A --> B"));
    b.timers->advance(500ms);
    fs->codeEdited(QStringLiteral("graph TD\n    A --> B\n    B --> C"));
    b.timers->advance(799ms);
    EXPECT_EQ(b.rendered.size(), opened) << "800 ms after the last keystroke, not the first";
    EXPECT_TRUE(fs->codeModified());
    b.timers->advance(1ms);
    ASSERT_EQ(b.rendered.size(), opened + 1);
    EXPECT_EQ(b.rendered.last(), "graph TD\n    A --> B\n    B --> C");
    EXPECT_FALSE(fs->codeModified());

    // Text that names no diagram kind waits for Ctrl+Enter.
    fs->codeEdited(QStringLiteral("not a diagram"));
    b.timers->advance(5s);
    EXPECT_EQ(b.rendered.size(), opened + 1);
    fs->handleCodeKey(Qt::Key_Return, Qt::ControlModifier, 0, 0);
    EXPECT_EQ(b.rendered.size(), opened + 2);

    fs->codeEdited(QStringLiteral("graph LR\n    P --> Q"));
    fs->chooseRenderWidth(-1);
    fs->close();
    EXPECT_FALSE(c.fullscreen());
    EXPECT_EQ(b.calls, (QStringList{"return", "code:graph LR\n    P --> Q", "meta:diagramRenderWidth=none"}));
    EXPECT_EQ(c.code(), "graph LR\n    P --> Q");
    EXPECT_FALSE(c.renderWidth());
    b.timers->advance(1s);
    EXPECT_EQ(b.rendered.last(), "graph LR\n    P --> Q");

    // Opening and closing without a change writes nothing and renders nothing more.
    c.openFullscreen();
    const int again = b.rendered.size();
    b.calls.clear();
    c.fullscreen()->close();
    EXPECT_EQ(b.calls, QStringList{"return"});
    EXPECT_EQ(b.rendered.size(), again);
}

}  // namespace tessik::test_diagram_surface_controller
