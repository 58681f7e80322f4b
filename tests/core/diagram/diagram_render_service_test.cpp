#include "core/diagram/diagram_render_service.h"

#include "core/diagram/backends/placeholder_backend.h"
#include "diagram_fakes.h"
#include "support/event_wait.h"
#include "support/json_text.h"
#include "utils/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>

namespace tessik::test_diagram_render_service {

struct Chain {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    FakeDiagramBackend* first = nullptr;
    FakeDiagramBackend* second = nullptr;
    std::unique_ptr<DiagramRenderService> service;

    Chain() {
        std::vector<std::unique_ptr<DiagramRenderBackend>> backends;
        auto a = std::make_unique<FakeDiagramBackend>(QStringLiteral("webview"));
        auto b = std::make_unique<FakeDiagramBackend>(QStringLiteral("mmdr"));
        first = a.get();
        second = b.get();
        backends.push_back(std::move(a));
        backends.push_back(std::move(b));
        backends.push_back(std::make_unique<PlaceholderBackend>());
        service = std::make_unique<DiagramRenderService>(std::move(backends), clock);
    }

    DiagramRenderResult render(const QString& source, const Json& options = Json()) {
        return coro::waitFor(service->renderAsync(source, QStringLiteral("mermaid"), options));
    }
};

DiagramRenderResult await(QFuture<DiagramRenderResult> f) {
    while (!f.isFinished()) processEventsOrSleep();
    return f.result();
}

QStringList texts(const DiagramRenderResult& r) {
    QStringList out;
    for (const DiagramDiagnostic& d : r.diagnostics) out << d.toString();
    return out;
}

QString sha256sum(const QByteArray& bytes) {
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {QStringLiteral("-")});
    p.write(bytes);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

TEST(DiagramRenderService, BlankSourceStartsNothing) {
    Chain c;
    const DiagramRenderResult r = c.render(QStringLiteral("  \n\t"));
    EXPECT_EQ(texts(r), QStringList{"[DiagramDiagnosticLevel.info] Empty diagram code"});
    EXPECT_EQ(r.backend, "none");
    EXPECT_FALSE(r.hasPicture());
    EXPECT_EQ(c.first->availabilityChecks, 0);
    EXPECT_EQ(c.service->cachedCount(), 0);
}

TEST(DiagramRenderService, EqualRequestsShareOneRenderAndTheQueueIsSerial) {
    Chain c;
    c.first->hold();
    QFuture<DiagramRenderResult> a = c.service->render(QStringLiteral("graph TD; A-->B"));
    QFuture<DiagramRenderResult> b = c.service->render(QStringLiteral("graph TD; A-->B"));
    QFuture<DiagramRenderResult> other = c.service->render(QStringLiteral("graph TD; X-->Y"));
    EXPECT_TRUE(c.service->isProcessing());
    while (c.first->renders == 0) processEventsOrSleep();
    // The second key waits behind the first.
    EXPECT_EQ(c.first->renders, 1);
    c.first->release();
    const DiagramRenderResult ra = await(a), rb = await(b), ro = await(other);
    EXPECT_EQ(c.first->renders, 2);
    EXPECT_EQ(c.first->maxRunning, 1);
    EXPECT_EQ(ra.svg, rb.svg);
    EXPECT_FALSE(ra.fromCache);
    EXPECT_FALSE(rb.fromCache);
    EXPECT_TRUE(ro.svg->contains(QStringLiteral("X--&gt;Y")));
    while (c.service->isProcessing()) processEventsOrSleep();

    // Now the cache answers, marked as such, without a render.
    const DiagramRenderResult again = c.render(QStringLiteral("graph TD; A-->B"));
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.svg, ra.svg);
    EXPECT_EQ(c.first->renders, 2);
}

TEST(DiagramRenderService, CacheKeepsFiftyEntriesLeastRecentlyUsedFirst) {
    Chain c;
    for (int i = 0; i < 50; ++i) c.render(QStringLiteral("graph %1").arg(i));
    EXPECT_EQ(c.service->cachedCount(), 50);
    // A hit makes entry 0 the most recent; a peek does not move entry 1.
    EXPECT_TRUE(c.render(QStringLiteral("graph 0")).fromCache);
    ASSERT_TRUE(c.service->peekCacheAny(QStringLiteral("graph 1"), QStringLiteral("mermaid")));
    c.render(QStringLiteral("graph 50"));
    EXPECT_EQ(c.service->cachedCount(), 50);
    EXPECT_FALSE(c.service->peekCacheAny(QStringLiteral("graph 1"), QStringLiteral("mermaid")));
    const auto kept = c.service->peekCacheAny(QStringLiteral("graph 0"), QStringLiteral("mermaid"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->fromCache);
    EXPECT_TRUE(c.service->peekCacheAny(QStringLiteral("graph 2"), QStringLiteral("mermaid")));
    // The other language is another key.
    EXPECT_FALSE(c.service->peekCacheAny(QStringLiteral("graph 0"), QStringLiteral("plantuml")));
}

TEST(DiagramRenderService, CacheBytesBoundAndAnOversizedPictureKeptAlone) {
    Chain c;
    c.first->answer = [](const QString& source) {
        DiagramRenderResult r;
        r.backend = QStringLiteral("webview");
        const qsizetype size = source == u"huge" ? DiagramRenderService::kMaxBytes + 1 : 20 * 1024 * 1024;
        r.pngBytes = QByteArray(size, 'x');
        if (source == u"svg") {
            r.pngBytes.reset();
            r.svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        }
        return r;
    };
    c.render(QStringLiteral("one"));
    c.render(QStringLiteral("two"));
    EXPECT_EQ(c.service->cachedBytes(), 40 * 1024 * 1024);
    // A third 20 MiB picture passes 50 MiB: the oldest goes.
    c.render(QStringLiteral("three"));
    EXPECT_EQ(c.service->cachedCount(), 2);
    EXPECT_FALSE(c.service->peekCacheAny(QStringLiteral("one"), QStringLiteral("mermaid")));
    c.render(QStringLiteral("huge"));
    EXPECT_EQ(c.service->cachedCount(), 1);
    EXPECT_TRUE(c.service->peekCacheAny(QStringLiteral("huge"), QStringLiteral("mermaid")));
    // An SVG counts two bytes a character.
    DiagramRenderResult svg;
    svg.svg = QStringLiteral("abcd");
    svg.pngBytes = QByteArray(3, 'x');
    EXPECT_EQ(DiagramRenderService::entrySize(svg), 11);
}

TEST(DiagramRenderService, KeysAreSha256OfTheStatedTextWithOrderAndNumberForm) {
    Json options = Json::object();
    options["paperColor"] = "#ffffff";
    options["inkColor"] = nullptr;
    options["theme"] = "modern";
    options["renderWidth"] = 600;
    options["label"] = "café";
    const QString source = QStringLiteral("graph TD; A-->B");
    const QByteArray keyText =
        QByteArrayLiteral("mermaid|0.0|{\"paperColor\":\"#ffffff\",\"inkColor\":null,\"theme\":\"modern\",\"renderWidth\":600,"
                          "\"label\":\"caf\xc3\xa9\"}|graph TD; A-->B");
    EXPECT_EQ(DiagramRenderService::cacheKey(source, QStringLiteral("mermaid"), options), sha256sum(keyText));
    EXPECT_EQ(DiagramRenderService::cacheKey(source, QStringLiteral("mermaid"), Json()),
              sha256sum(QByteArrayLiteral("mermaid|0.0||graph TD; A-->B")));
    EXPECT_EQ(DiagramRenderService::sourceKey(source, QStringLiteral("mermaid"), Json()),
              sha256sum(QByteArrayLiteral("mermaid||graph TD; A-->B")));

    Json real = options;
    real["renderWidth"] = 600.0;
    Json reordered = Json::object();
    for (const char* k : {"theme", "paperColor", "inkColor", "renderWidth", "label"}) reordered[k] = options[k];
    const QString key = DiagramRenderService::cacheKey(source, QStringLiteral("mermaid"), options);
    EXPECT_NE(DiagramRenderService::cacheKey(source, QStringLiteral("mermaid"), real), key);
    EXPECT_NE(DiagramRenderService::cacheKey(source, QStringLiteral("mermaid"), reordered), key);

    Chain c;
    c.render(source, options);
    EXPECT_TRUE(c.service->peekCacheAny(source, QStringLiteral("mermaid"), options));
    EXPECT_FALSE(c.service->peekCacheAny(source, QStringLiteral("mermaid"), reordered));
    EXPECT_EQ(jsonText(c.first->lastOptions), jsonText(options));
}

TEST(DiagramRenderService, AThrowingBackendIsSkippedForTenSeconds) {
    Chain c;
    c.first->throwOnRender = true;
    c.second->answer = [](const QString&) { return DiagramRenderResult::failure(QStringLiteral("mmdr"), QStringLiteral("mmdr exited with code 1")); };
    const DiagramRenderResult crashed = c.render(QStringLiteral("graph A"));
    EXPECT_EQ(texts(crashed), (QStringList{"[DiagramDiagnosticLevel.error] webview: renderer crashed",
                                           "[DiagramDiagnosticLevel.error] mmdr exited with code 1",
                                           "[DiagramDiagnosticLevel.info] No diagram renderer available. Showing source code preview."}));
    EXPECT_EQ(crashed.backend, "placeholder");

    c.first->throwOnRender = false;
    c.clock->advanceMs(9'999);
    const DiagramRenderResult skipped = c.render(QStringLiteral("graph A"));
    EXPECT_EQ(c.first->renders, 1);
    ASSERT_FALSE(skipped.diagnostics.isEmpty());
    const QString until = QDateTime::fromMSecsSinceEpoch(c.clock->nowMs() + 1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    EXPECT_EQ(skipped.diagnostics[0].message, QStringLiteral("webview: skipped (degraded, retry after %1)").arg(until));
    EXPECT_EQ(skipped.diagnostics[0].level, DiagramDiagnosticLevel::info);

    // A failure result is not cached and does not degrade: the next request after the window renders.
    c.clock->advanceMs(1);
    const DiagramRenderResult back = c.render(QStringLiteral("graph A"));
    EXPECT_EQ(c.first->renders, 2);
    EXPECT_EQ(back.backend, "webview");
    EXPECT_TRUE(back.diagnostics.isEmpty());
    EXPECT_EQ(c.second->renders, 2);
}

TEST(DiagramRenderService, AThrowingAvailabilityCheckDoesNotStopTheQueue) {
    Chain c;
    c.first->throwOnAvailable = true;
    QFuture<DiagramRenderResult> a = c.service->render(QStringLiteral("graph A"));
    QFuture<DiagramRenderResult> b = c.service->render(QStringLiteral("graph B"));
    const DiagramRenderResult ra = await(a), rb = await(b);
    EXPECT_EQ(ra.backend, "mmdr");
    EXPECT_TRUE(ra.hasPicture());
    EXPECT_TRUE(rb.hasPicture());
    EXPECT_FALSE(c.service->isProcessing());
    // The first request's fault skips it for the second.
    EXPECT_EQ(c.first->availabilityChecks, 1);
    EXPECT_EQ(c.first->renders, 0);
}

TEST(DiagramRenderService, NothingAvailableEndsInThePlaceholderUncached) {
    Chain c;
    c.first->available = false;
    c.second->available = false;
    const DiagramRenderResult r = c.render(QStringLiteral("graph A"));
    EXPECT_EQ(texts(r), (QStringList{"[DiagramDiagnosticLevel.info] webview: not available",
                                     "[DiagramDiagnosticLevel.info] mmdr: not available",
                                     "[DiagramDiagnosticLevel.info] No diagram renderer available. Showing source code preview.",
                                     "[DiagramDiagnosticLevel.error] All diagram backends failed"}));
    EXPECT_EQ(r.backend, "placeholder");
    EXPECT_TRUE(r.hasErrors());
    EXPECT_FALSE(r.fromCache);
    EXPECT_EQ(c.service->cachedCount(), 0);
    DiagramRenderResult remarkOnly;
    remarkOnly.diagnostics << r.diagnostics[2];
    EXPECT_FALSE(remarkOnly.hasErrors());
    // Once a renderer works the same request draws.
    c.second->available = true;
    EXPECT_TRUE(c.render(QStringLiteral("graph A")).hasPicture());
}

TEST(DiagramRenderService, PicturesHandedOutRunNothing) {
    Chain c;
    c.first->answer = [](const QString&) {
        DiagramRenderResult r;
        r.backend = QStringLiteral("webview");
        r.svg = QStringLiteral(
            R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10">)x"
            R"x(<script>alert(1)</script><g onclick="steal()"><text onmouseover="x()">A</text></g>)x"
            R"x(<a xlink:href="javascript:alert(2)"><rect/></a><image href="https://example.org/t.png"/>)x"
            R"x(<use href="#m"/><style>@import url(https://example.org/x.css); .a{fill:url(#g)} .b{background:url(http://x/y)}</style></svg>)x");
        return r;
    };
    const DiagramRenderResult r = c.render(QStringLiteral("graph TD; A[\"<script>x</script>\"]"));
    ASSERT_TRUE(r.svg);
    const QString svg = *r.svg;
    for (const char* banned : {"<script", "onclick", "onmouseover", "javascript:", "https://example.org", "http://x", "@import"}) {
        EXPECT_FALSE(svg.contains(QLatin1String(banned), Qt::CaseInsensitive)) << banned << "\n" << svg.toStdString();
    }
    EXPECT_TRUE(svg.contains(QLatin1String("href=\"#m\"")));
    EXPECT_TRUE(svg.contains(QLatin1String("url(#g)")));
    EXPECT_TRUE(svg.contains(QLatin1String(">A</text>")));
}

}  // namespace tessik::test_diagram_render_service
