#include "core/diagram/backends/mmdr_backend.h"

#include "core/diagram/backends/placeholder_backend.h"
#include "core/diagram/diagram_render_service.h"
#include "support/event_wait.h"
#include "support/json_text.h"
#include "utils/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace tessik::test_mmdr_backend {

// A folder of fake renderer programs, and a temporary folder of its own so
// that the backend's work folders can be counted.
struct FakePrograms {
    QTemporaryDir root;
    QString bin = root.filePath(QStringLiteral("bin"));
    QString home = root.filePath(QStringLiteral("home"));
    QString tmp = root.filePath(QStringLiteral("tmp"));
    QByteArray oldTmp = qgetenv("TMPDIR");
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();

    FakePrograms() {
        QDir().mkpath(bin);
        QDir().mkpath(home);
        QDir().mkpath(tmp);
        qputenv("TMPDIR", tmp.toUtf8());
    }
    ~FakePrograms() { qputenv("TMPDIR", oldTmp); }

    QString log() const { return root.filePath(QStringLiteral("calls.log")); }

    // A shell script; `body` runs after the arguments are logged.
    QString program(const QString& path, const QString& versionPart, const QString& renderPart) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"$0 $*\" >> '%1'\nif [ \"$1\" = --version ]; then\n%2\nfi\n%3\n")
                    .arg(log(), versionPart, renderPart)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    MmdrBackend::Environment env(QStringList searchPath = {}) const {
        MmdrBackend::Environment e;
        e.searchPath = searchPath.isEmpty() ? QStringList{bin} : searchPath;
        e.home = home;
        e.timers = timers;
        return e;
    }

    QStringList workFolders() const {
        return QDir(tmp).entryList({QStringLiteral("tessik_diagram_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString calls() const {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Runs `task`; once the hanging child has written `pidFile`, moves the
// test's timers on by `step`, so it meets its limit without the test sleeping.
template <typename T>
T runUntilHung(QCoro::Task<T> task, ManualTimerSource& timers, std::chrono::milliseconds step, const QString& pidFile) {
    bool done = false;
    bool advanced = false;
    std::optional<T> result;
    auto runner = [&]() -> QCoro::Task<> {
        result.emplace(co_await std::move(task));
        done = true;
    };
    auto running = runner();
    while (!done) {
        processEventsOrSleep(20);
        if (!advanced && !done && timers.pendingCount() > 0 && QFileInfo(pidFile).size() > 0) {
            advanced = true;
            timers.advance(step);
        }
    }
    return std::move(*result);
}

// Writes its process id to `pidFile`, then never ends.
QString hang(const QString& pidFile) { return QStringLiteral("echo $$ > '%1'\nexec sleep 600").arg(pidFile); }

QString pngFile(const QString& dir, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QString path = dir + QStringLiteral("/fixture.png");
    img.save(path, "PNG");
    return path;
}

TEST(MmdrBackend, NothingInstalledIsUnavailableOnce) {
    FakePrograms fake;
    MmdrBackend backend(fake.env());
    EXPECT_FALSE(coro::waitFor(backend.isAvailable()));
    // A program installed later is not looked for again.
    fake.program(fake.bin + QStringLiteral("/mmdr"), QStringLiteral("exit 0"), QString());
    EXPECT_FALSE(coro::waitFor(backend.isAvailable()));
    EXPECT_EQ(fake.calls(), QString());
    const DiagramRenderResult r = coro::waitFor(backend.render(QStringLiteral("graph A"), Json()));
    EXPECT_EQ(r.diagnostics.value(0).message, "CLI binary not found");
    EXPECT_EQ(r.backend, "mmdr");
}

TEST(MmdrBackend, RelativePathsAndFilesThatFailTheirProbeAreNotTaken) {
    FakePrograms fake;
    // Planted where a relative search path entry would find it.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(fake.root.path());
    const QString planted = fake.root.filePath(QStringLiteral("bin_tessik_planted"));
    fake.program(planted + QStringLiteral("/mmdc"), QStringLiteral("exit 0"), QStringLiteral("touch '%1/ran'").arg(fake.root.path()));
    // A file that is there but does not answer "--version".
    fake.program(fake.bin + QStringLiteral("/mmdr"), QStringLiteral("exit 3"), QString());
    MmdrBackend backend(fake.env({QStringLiteral("bin_tessik_planted"), QStringLiteral("."), fake.bin}));
    EXPECT_FALSE(coro::waitFor(backend.isAvailable()));
    EXPECT_FALSE(fake.calls().contains(QLatin1String("bin_tessik_planted")));
    EXPECT_TRUE(fake.calls().contains(fake.bin + QStringLiteral("/mmdr --version")));
    EXPECT_FALSE(backend.binaryPath());
    QDir::setCurrent(oldCwd);
    for (const auto& [path, mmdc] : backend.candidates()) EXPECT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
}

TEST(MmdrBackend, AHangingProbeIsKilledAndTheNextCandidateTaken) {
    FakePrograms fake;
    const QString pidFile = fake.root.filePath(QStringLiteral("hung.pid"));
    fake.program(fake.bin + QStringLiteral("/mmdc"), hang(pidFile), QString());
    fake.program(fake.bin + QStringLiteral("/mmdr"), QStringLiteral("exit 0"), QString());
    MmdrBackend backend(fake.env());
    EXPECT_TRUE(runUntilHung(backend.isAvailable(), *fake.timers, MmdrBackend::kProbeLimit, pidFile));
    EXPECT_EQ(backend.binaryPath(), fake.bin + QStringLiteral("/mmdr"));
    EXPECT_FALSE(backend.isMmdc());
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid.readAll().trimmed())));
}

TEST(MmdrBackend, MmdcUnderTheHomeFolderRendersPngAtScaleTwo) {
    FakePrograms fake;
    const QString png = pngFile(fake.root.path(), 1200, 800);
    // Copies the fixture to the path after "-o".
    const QString render = QStringLiteral(
        "while [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then cp '%1' \"$2\"; fi;"
        " if [ \"$1\" = -i ]; then cp \"$2\" '%2/input.copy'; fi; shift; done; exit 0").arg(png, fake.root.path());
    const QString mmdc = fake.program(fake.home + QStringLiteral("/.npm-global/bin/mmdc"), QStringLiteral("exit 0"), render);
    const QString browser = fake.program(fake.root.filePath(QStringLiteral("chromium")), QStringLiteral("exit 0"), QString());
    MmdrBackend::Environment env = fake.env({fake.root.filePath(QStringLiteral("empty"))});
    env.browserCandidates = {fake.root.filePath(QStringLiteral("no-such-browser")), browser};
    MmdrBackend backend(env);
    ASSERT_TRUE(coro::waitFor(backend.isAvailable()));
    EXPECT_EQ(backend.binaryPath(), mmdc);
    EXPECT_TRUE(backend.isMmdc());
    ASSERT_TRUE(backend.puppeteerConfigPath());
    QFile cfg(*backend.puppeteerConfigPath());
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_EQ(cfg.readAll(), QByteArray("{\"executablePath\":\"") + browser.toUtf8() + "\"}");

    const Json options = parseJson(R"({"paperColor":"#fdf6e3","inkColor":"#333333","theme":"blueprint","renderWidth":640.7})");
    const DiagramRenderResult r = coro::waitFor(backend.render(QStringLiteral("  Sankey-beta\nA,B,1"), options));
    EXPECT_TRUE(r.diagnostics.isEmpty()) << (r.diagnostics.isEmpty() ? "" : r.diagnostics[0].message.toStdString());
    ASSERT_TRUE(r.pngBytes);
    EXPECT_EQ(r.width, 600);
    EXPECT_EQ(r.height, 400);
    EXPECT_EQ(r.renderScale, 2);
    const QString calls = fake.calls();
    EXPECT_TRUE(calls.contains(QLatin1String("-e png --scale 2 --quiet -b #0d1b2a -c ")));
    EXPECT_TRUE(calls.contains(QLatin1String("--width 640 --puppeteerConfigFile ")));
    QFile input(fake.root.filePath(QStringLiteral("input.copy")));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(input.readAll());
    EXPECT_TRUE(written.startsWith(QLatin1String("%%{init: {\"theme\":\"base\",\"themeVariables\":{\"background\":\"#0d1b2a\"")));
    EXPECT_TRUE(written.contains(QLatin1String(".nodes .node:nth-child(1) rect { fill: #2868a0 !important; }")));
    EXPECT_TRUE(written.endsWith(QLatin1String("}%%\n  Sankey-beta\nA,B,1")));
    EXPECT_EQ(fake.workFolders(), QStringList());

    // Width 0 adds nothing.
    coro::waitFor(backend.render(QStringLiteral("graph A"), parseJson(R"({"renderWidth":0})")));
    EXPECT_FALSE(fake.calls().section(QLatin1Char('\n'), -2).contains(QLatin1String("--width")));
}

TEST(MmdrBackend, FailuresSayWhy) {
    FakePrograms fake;
    const struct {
        const char* render;
        const char* expected;
    } cases[] = {
        {"exit 0", "mmdc exited with code 0"},
        {"echo 'Parse error on line 2' >&2; echo more >&2; exit 1", "Parse error on line 2"},
        {"echo 'out only'; exit 4", "out only"},
        {"exit 7", "mmdc exited with code 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.render);
        fake.program(fake.bin + QStringLiteral("/mmdc"), QStringLiteral("exit 0"), QString::fromLatin1(c.render));
        MmdrBackend backend(fake.env());
        ASSERT_TRUE(coro::waitFor(backend.isAvailable()));
        const DiagramRenderResult r = coro::waitFor(backend.render(QStringLiteral("graph A"), Json()));
        EXPECT_FALSE(r.hasPicture());
        EXPECT_EQ(r.diagnostics.value(0).message, QString::fromLatin1(c.expected));
        EXPECT_EQ(r.diagnostics.value(0).level, DiagramDiagnosticLevel::error);
    }
    EXPECT_EQ(fake.workFolders(), QStringList());
}

TEST(MmdrBackend, AHangingRenderIsKilledAtItsLimit) {
    FakePrograms fake;
    const QString pidFile = fake.root.filePath(QStringLiteral("hung.pid"));
    fake.program(fake.bin + QStringLiteral("/mmdr"), QStringLiteral("exit 0"), hang(pidFile));
    MmdrBackend backend(fake.env());
    ASSERT_TRUE(coro::waitFor(backend.isAvailable()));
    const DiagramRenderResult r =
        runUntilHung(backend.render(QStringLiteral("graph A"), Json()), *fake.timers, MmdrBackend::kMmdrLimit, pidFile);
    EXPECT_EQ(r.diagnostics.value(0).message, "Diagram render timed out (5s)");
    EXPECT_EQ(fake.workFolders(), QStringList());
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid.readAll().trimmed())));
}

TEST(MmdrBackend, ScriptAndEventAttributesNeverLeaveTheService) {
    FakePrograms fake;
    // The renderer copies label text through as a careless one would.
    const QString svgOut = QStringLiteral(
        "cat <<'SVG'\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 320 180\"><g class=\"node\">"
        "<script>alert(1)</script><text onclick=\"alert(2)\">Start</text></g></svg>\nSVG\nexit 0");
    fake.program(fake.bin + QStringLiteral("/mmdr"), QStringLiteral("exit 0"), svgOut);
    std::vector<std::unique_ptr<DiagramRenderBackend>> chain;
    chain.push_back(std::make_unique<MmdrBackend>(fake.env()));
    chain.push_back(std::make_unique<PlaceholderBackend>());
    DiagramRenderService service(std::move(chain));
    const DiagramRenderResult r = coro::waitFor(service.renderAsync(
        QStringLiteral("graph TD\n  A[\"<script>alert(1)</script>\"] -->|<b onclick=x>go</b>| B")));
    ASSERT_TRUE(r.svg);
    EXPECT_FALSE(r.svg->contains(QLatin1String("<script")));
    EXPECT_FALSE(r.svg->contains(QLatin1String("onclick")));
    EXPECT_TRUE(r.svg->contains(QLatin1String(">Start</text>")));
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 180);
    EXPECT_TRUE(fake.calls().contains(QLatin1String("--output - --format svg")));
}

}  // namespace tessik::test_mmdr_backend
