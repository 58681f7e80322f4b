// The web page backend against the browser itself: each diagram kind drawn by
// Qt's SVG renderer from the page's rewritten SVG, compared pixel by pixel
// with the page's own drawing of that SVG.
#include "core/diagram/backends/placeholder_backend.h"
#include "core/diagram/backends/webview/webview_backend.h"
#include "core/diagram/diagram_render_service.h"
#include "core/diagram/diagram_templates.h"
#include "support/json_text.h"
#include "utils/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

namespace tessik::test_webview_backend {

// WebEngine shares GL contexts with the application; set before it exists.
const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// One page for the suite, let go of while the application still runs.
std::unique_ptr<WebViewBackend>& sharedBackend() {
    static std::unique_ptr<WebViewBackend> b;
    return b;
}

WebViewBackend& backend() {
    if (!sharedBackend()) sharedBackend() = std::make_unique<WebViewBackend>();
    return *sharedBackend();
}

class WebViewBackendSuite : public ::testing::Environment {
public:
    void TearDown() override { sharedBackend().reset(); }
};
const auto* const kSuite = ::testing::AddGlobalTestEnvironment(new WebViewBackendSuite);

DiagramRenderResult render(const QString& source, const Json& options = Json()) {
    return coro::waitFor(backend().render(source, options));
}

QImage qtDrawing(const QString& svg, QSize px) {
    QImage image(px, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg.toUtf8());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(px)));
    return image;
}

// Share of pixels whose colour differs by more than 64 in a channel, after
// both are composed on white.
double mismatch(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1;
    const auto onWhite = [](const QImage& in) {
        QImage out(in.size(), QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        p.drawImage(0, 0, in);
        return out;
    };
    const QImage x = onWhite(a), y = onWhite(b);
    qint64 bad = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 || std::abs(qBlue(p) - qBlue(q)) > 64) ++bad;
        }
    }
    return double(bad) / (double(x.width()) * x.height());
}

struct Kind {
    const char* name;
    const char* source;
};

const Kind kKinds[] = {
    {"flowchart", "flowchart TD\n  A[Start] --> B{Is it?}\n  B -->|Yes| C[\"Line one<br/>Line two\"]\n  B -.->|No| D[End]\n  C ==> D"},
    {"sequence", "sequenceDiagram\n  Alice->>Bob: Hello Bob\n  Bob-->>Alice: Hi Alice\n  Note over Alice,Bob: A note"},
    {"class", "classDiagram\n  Animal <|-- Duck\n  Animal : +int age\n  Animal: +isMammal()\n  class Duck{\n    +String beak\n    +swim()\n  }"},
    {"state", "stateDiagram-v2\n  [*] --> Still\n  Still --> Moving\n  Moving --> Crash\n  Crash --> [*]"},
    {"er", "erDiagram\n  CUSTOMER ||--o{ ORDER : places\n  ORDER ||--|{ LINE-ITEM : contains"},
    {"gantt", "gantt\n  title A Gantt\n  dateFormat YYYY-MM-DD\n  section One\n  Task a :a1, 2024-01-01, 30d\n  Task b :after a1, 20d"},
    {"pie", "pie title Pets\n  \"Dogs\" : 386\n  \"Cats\" : 85\n  \"Rats\" : 15"},
    {"journey", "journey\n  title My day\n  section Work\n    Make tea: 5: Me\n    Do work: 1: Me, Cat"},
    {"gitGraph", "gitGraph\n  commit\n  branch develop\n  commit\n  checkout main\n  merge develop"},
    {"mindmap", "mindmap\n  root((Ideas))\n    Origins\n      Long history\n    Tools\n      Pen"},
    {"timeline", "timeline\n  title History\n  2002 : LinkedIn\n  2004 : Facebook\n  2005 : YouTube"},
    {"quadrant", "quadrantChart\n  title Reach\n  x-axis Low --> High\n  y-axis Low --> High\n  Campaign A: [0.3, 0.6]\n  Campaign B: [0.45, 0.23]"},
    {"xychart", "xychart-beta\n  title Sales\n  x-axis [jan, feb, mar]\n  y-axis \"Revenue\" 0 --> 100\n  bar [50, 60, 75]\n  line [50, 60, 75]"},
    {"sankey", "sankey-beta\n\nA,B,10\nA,C,5\nB,D,7"},
};

TEST(WebViewBackend, EveryKindDrawsInQtAsInTheBrowser) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const DiagramRenderResult r = render(QString::fromUtf8(k.source));
        ASSERT_TRUE(r.svg && r.pngBytes) << (r.diagnostics.isEmpty() ? "" : r.diagnostics[0].message.toStdString());
        EXPECT_EQ(r.renderScale, 1.5);
        // The PNG is the layout size at the render scale.
        const QImage png = QImage::fromData(*r.pngBytes, "PNG");
        EXPECT_EQ(png.width(), qRound(*r.width * 1.5));
        EXPECT_EQ(png.height(), qRound(*r.height * 1.5));
        const QSizeF layout = QSvgRenderer(r.svg->toUtf8()).viewBoxF().size();
        const int fullW = int(std::ceil(layout.width() * 1.5)), fullH = int(std::ceil(layout.height() * 1.5));
        EXPECT_FALSE(r.svg->contains(QLatin1String("<marker")));
        EXPECT_FALSE(r.svg->contains(QLatin1String("<style")));
        EXPECT_FALSE(r.svg->contains(QLatin1String("rgba(")));
        const QSize px(fullW, fullH);
        const std::optional<QByteArray> browser = coro::waitFor(backend().rasterizeInPage(*r.svg, px));
        ASSERT_TRUE(browser);
        const QImage theirs = QImage::fromData(*browser, "PNG");
        const QImage ours = qtDrawing(*r.svg, px);
        const double m = mismatch(ours, theirs);
        EXPECT_LT(m, 0.03) << k.name << " mismatch " << m;
        if (qEnvironmentVariableIsSet("TESSIK_DIAGRAM_DUMP")) {
            ours.save(QStringLiteral("/tmp/diagram_%1_qt.png").arg(QLatin1String(k.name)));
            theirs.save(QStringLiteral("/tmp/diagram_%1_browser.png").arg(QLatin1String(k.name)));
            QFile f(QStringLiteral("/tmp/diagram_%1.svg").arg(QLatin1String(k.name)));
            if (f.open(QIODevice::WriteOnly)) f.write(r.svg->toUtf8());
        }
    }
}

TEST(WebViewBackend, ArrowheadsDashesAndLinesSurviveTheRewrite) {
    const DiagramRenderResult r = render(QString::fromUtf8(kKinds[0].source));
    ASSERT_TRUE(r.svg);
    const QString& svg = *r.svg;
    // Arrowheads became shapes placed along their edge.
    EXPECT_GE(svg.count(QRegularExpression(QStringLiteral(R"(<g transform="translate\([^)]*\) rotate\()"))), 4);
    EXPECT_TRUE(svg.contains(QRegularExpression(QStringLiteral(R"(stroke-dasharray="[1-9])"))));
    EXPECT_TRUE(svg.contains(QLatin1String(">Line one</text>")));
    EXPECT_TRUE(svg.contains(QLatin1String(">Line two</text>")));
}

TEST(WebViewBackend, ScriptsInLabelsNeverReachThePicture) {
    std::vector<std::unique_ptr<DiagramRenderBackend>> chain;
    chain.push_back(std::make_unique<WebViewBackend>());
    chain.push_back(std::make_unique<PlaceholderBackend>());
    DiagramRenderService service(std::move(chain));
    const DiagramRenderResult r = coro::waitFor(service.renderAsync(QStringLiteral(
        "flowchart TD\n  A[\"<script>alert(1)</script>x\"] --> B[\"<img src=x onerror=alert(2)>\"]\n  click A call alert(3)\n"
        "  B --> C[\"<a href='javascript:alert(4)' onclick='alert(5)'>go</a>\"]")));
    ASSERT_TRUE(r.svg) << (r.diagnostics.isEmpty() ? "" : r.diagnostics[0].message.toStdString());
    for (const char* banned : {"<script", "onerror", "onclick", "javascript:"}) {
        EXPECT_FALSE(r.svg->contains(QLatin1String(banned), Qt::CaseInsensitive)) << banned;
    }
}

TEST(WebViewBackend, ThemeChangeInitialisesAgainAndTwentyRendersReloadThePage) {
    const int before = coro::waitFor(backend().initializeCount());
    render(QStringLiteral("graph LR\n  a-->b"));
    render(QStringLiteral("graph LR\n  a-->c"));
    const int same = coro::waitFor(backend().initializeCount());
    render(QStringLiteral("graph LR\n  a-->b"), parseJson(R"({"theme":"pastel"})"));
    const int changed = coro::waitFor(backend().initializeCount());
    EXPECT_LE(same - before, 1);
    EXPECT_EQ(changed, same + 1);

    const int starts = backend().pageStarts();
    for (int i = 0; i < WebViewBackend::kRecycleAfter + 1; ++i) {
        ASSERT_TRUE(render(QStringLiteral("graph LR\n  n%1-->m").arg(i)).pngBytes);
    }
    EXPECT_GE(backend().pageStarts(), starts + 1);
}

TEST(WebViewBackend, MermaidErrorsComeBackAsDiagnostics) {
    const DiagramRenderResult r = render(QStringLiteral("flowchart TD\n  A --> \n  ((("));
    EXPECT_FALSE(r.hasPicture());
    ASSERT_EQ(r.diagnostics.size(), 1);
    EXPECT_EQ(r.diagnostics[0].level, DiagramDiagnosticLevel::error);
    EXPECT_FALSE(r.diagnostics[0].message.isEmpty());
    // The page goes on drawing.
    EXPECT_TRUE(render(QStringLiteral("graph LR\n  ok-->fine")).pngBytes);
}

// Every template the pickers offer draws, in the theme a new block starts with.
// ZenUML is a plugin the bundled Mermaid does not carry (it draws HTML that
// Qt's SVG renderer cannot show): its template comes back as an error card.
TEST(WebViewBackend, EveryTemplateRendersWithoutAnError) {
    Json options = Json::object();
    options["paperColor"] = "#FFFFFF";
    options["inkColor"] = "#1F1F1F";
    options["theme"] = "modern";
    for (const DiagramTemplate& t : kDiagramTemplates()) {
        SCOPED_TRACE(t.key.toStdString());
        const DiagramRenderResult r = render(t.code, options);
        if (t.key == u"zenuml") {
            EXPECT_FALSE(r.hasPicture());
            EXPECT_TRUE(r.hasErrors());
            continue;
        }
        for (const auto& d : r.diagnostics) {
            EXPECT_NE(d.level, DiagramDiagnosticLevel::error) << d.message.toStdString();
        }
        ASSERT_TRUE(r.svg && r.pngBytes);
        const QImage png = QImage::fromData(*r.pngBytes, "PNG");
        EXPECT_GT(png.width(), 20);
        EXPECT_GT(png.height(), 20);
    }
}

TEST(WebViewBackend, TrimKeepsTwoPixelsAndLeavesUniformImages) {
    QImage framed(40, 30, QImage::Format_ARGB32);
    framed.fill(Qt::white);
    for (int y = 10; y < 20; ++y) {
        for (int x = 12; x < 25; ++x) framed.setPixel(x, y, qRgb(0, 0, 0));
    }
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        framed.save(&b, "PNG");
    }
    const QImage trimmed = QImage::fromData(WebViewBackend::trimUniformBackground(png), "PNG");
    EXPECT_EQ(trimmed.size(), QSize(13 + 4, 10 + 4));
    QImage plain(40, 30, QImage::Format_ARGB32);
    plain.fill(Qt::white);
    QByteArray plainPng;
    {
        QBuffer b(&plainPng);
        b.open(QIODevice::WriteOnly);
        plain.save(&b, "PNG");
    }
    EXPECT_EQ(WebViewBackend::trimUniformBackground(plainPng), plainPng);
}

}  // namespace tessik::test_webview_backend
