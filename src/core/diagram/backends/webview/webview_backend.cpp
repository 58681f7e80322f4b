#include "core/diagram/backends/webview/webview_backend.h"

#include "core/diagram/diagram_themes.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QDebug>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>
#include <QtWebChannel/QWebChannel>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineSettings>
#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>

#include <unistd.h>

#include <algorithm>
#include <cmath>

class DiagramPageBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void ready(const QString& info) { Q_EMIT pageReady(info); }
    Q_INVOKABLE void done(const QString& id, const QString& json) { Q_EMIT answered(id, json); }

Q_SIGNALS:
    void pageReady(const QString& info);
    void answered(const QString& id, const QString& json);
};

// Refuses every navigation but to its own page.
class DiagramPage : public QWebEnginePage {
    Q_OBJECT
public:
    DiagramPage(QWebEngineProfile* profile, QUrl home, QObject* parent)
        : QWebEnginePage(profile, parent), home_(std::move(home)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return isMainFrame && url == home_;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString&) override {
        Q_EMIT consoleLine(QStringLiteral("[JS %1] %2 (line %3)").arg(int(level)).arg(message).arg(line));
    }

Q_SIGNALS:
    void consoleLine(const QString& line);

private:
    QUrl home_;
};

// Only the page's own resources, and inline data, load.
class DiagramPageInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("qrc") && scheme != QLatin1String("data")) info.block(true);
    }
};

namespace tessik::detail_webview_backend {

const QUrl kPageUrl(QStringLiteral("qrc:/tessik/diagram/render.html"));

// One awaited answer of the page: its text, or why there is none.
struct Pending {
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
    QString value;
    bool timedOut = false;
    bool crashed = false;

    Pending() { promise->start(); }
    void finish() {
        if (!promise->future().isFinished()) promise->finish();
    }
};

QString b64(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

}  // namespace tessik::detail_webview_backend

struct WebViewBackend::Impl {
    using Pending = tessik::detail_webview_backend::Pending;

    std::shared_ptr<TimerSource> timers;
    QWebEngineProfile* profile = nullptr;
    DiagramPageInterceptor* interceptor = nullptr;
    DiagramPage* page = nullptr;
    QWebChannel* channel = nullptr;
    DiagramPageBridge* bridge = nullptr;
    bool ready = false;
    bool contentDead = false;
    bool available = true;
    int renderCount = 0;
    int starts = 0;
    quint64 nextId = 0;
    QStringList log;
    QStringList console;
    std::shared_ptr<Pending> starting;
    QList<QPointer<DiagramPage>> retired;
    std::unique_ptr<QObject> quitGuard;
    QHash<QString, std::shared_ptr<Pending>> answers;

    explicit Impl(std::shared_ptr<TimerSource> t) : timers(std::move(t)) {
        // Chromium's sandbox cannot run as root (CI containers); it stays on
        // for everyone else.
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
    }

    ~Impl() {
        // After the application is gone WebEngine is too: nothing to let go.
        if (QCoreApplication::instance()) shutdown();
    }

    // Pages go before their profile, or WebEngine warns of trouble at exit.
    void shutdown() {
        dropPage();
        for (const QPointer<DiagramPage>& old : retired) delete old.data();
        retired.clear();
        delete profile;
        profile = nullptr;
        interceptor = nullptr;
        available = false;
    }

    void ensureProfile() {
        if (profile) return;
        if (!quitGuard) {
            quitGuard = std::make_unique<QObject>();
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, quitGuard.get(),
                             [this] { shutdown(); });
        }
        // Off the record: nothing on disk.
        profile = new QWebEngineProfile();
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        interceptor = new DiagramPageInterceptor(profile);
        profile->setUrlRequestInterceptor(interceptor);
    }

    void dropPage() {
        for (auto& p : answers) {
            p->crashed = true;
            p->finish();
        }
        answers.clear();
        if (starting) {
            starting->crashed = true;
            starting->finish();
            starting.reset();
        }
        if (page) {
            page->deleteLater();
            retired << QPointer<DiagramPage>(page);
        }
        page = nullptr;
        delete channel;
        channel = nullptr;
        delete bridge;
        bridge = nullptr;
        ready = false;
        contentDead = false;
        renderCount = 0;
    }

    QCoro::Task<bool> start() {
        dropPage();
        ensureProfile();
        ++starts;
        log.clear();
        console.clear();
        log << QStringLiteral("[1] Creating the page");
        page = new DiagramPage(profile, tessik::detail_webview_backend::kPageUrl, nullptr);
        QWebEngineSettings* s = page->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        bridge = new DiagramPageBridge();
        channel = new QWebChannel();
        channel->registerObject(QStringLiteral("bridge"), bridge);
        page->setWebChannel(channel);
        auto pending = std::make_shared<Pending>();
        starting = pending;
        QObject::connect(bridge, &DiagramPageBridge::pageReady, bridge, [this, pending](const QString& info) {
            log << QStringLiteral("[2] Page ready, mermaid.render is %1").arg(info);
            pending->value = info;
            pending->finish();
        });
        QObject::connect(bridge, &DiagramPageBridge::answered, bridge, [this](const QString& id, const QString& json) {
            if (auto p = answers.take(id)) {
                p->value = json;
                p->finish();
            }
        });
        QObject::connect(page, &DiagramPage::consoleLine, page, [this](const QString& line) {
            console << line;
            while (console.size() > 20) console.removeFirst();
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [this, pending](bool ok) {
            log << QStringLiteral("[3] Load finished, ok=%1").arg(ok ? u"true" : u"false");
            if (!ok) {
                pending->crashed = true;
                pending->finish();
            }
        });
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                         [this](QWebEnginePage::RenderProcessTerminationStatus, int code) {
                             log << QStringLiteral("[CRASH] WebContent process terminated (%1)").arg(code);
                             contentDead = true;
                             ready = false;
                             for (auto& p : answers) {
                                 p->crashed = true;
                                 p->finish();
                             }
                             answers.clear();
                         });
        page->load(tessik::detail_webview_backend::kPageUrl);
        std::unique_ptr<TimerSource::Handle> limit =
            timers->startSingleShot(kStartLimit, [pending] {
                pending->timedOut = true;
                pending->finish();
            });
        QFuture<void> waiting = pending->promise->future();
        co_await waiting;
        limit.reset();
        if (starting == pending) starting.reset();
        if (pending->timedOut) log << QStringLiteral("[FATAL] The page did not start within 12 s");
        if (pending->crashed) log << QStringLiteral("[FATAL] The page failed to load");
        ready = !pending->timedOut && !pending->crashed && pending->value == u"function";
        if (!ready) log << QStringLiteral("[FATAL] JS console: ") + console.join(QStringLiteral(" | "));
        co_return ready;
    }

    // Runs `script`, which answers under `id`, within the render limit.
    QCoro::Task<std::shared_ptr<Pending>> ask(QString id, QString script) {
        auto pending = std::make_shared<Pending>();
        answers.insert(id, pending);
        page->runJavaScript(script);
        std::unique_ptr<TimerSource::Handle> limit = timers->startSingleShot(kRenderLimit, [pending] {
            pending->timedOut = true;
            pending->finish();
        });
        QFuture<void> waiting = pending->promise->future();
        co_await waiting;
        limit.reset();
        answers.remove(id);
        co_return pending;
    }

    QCoro::Task<bool> ensureReady(QString& failure) {
        if (contentDead) {
            log << QStringLiteral("[CRASH] recycling a dead page");
            if (!co_await start()) {
                failure = QStringLiteral("WebView re-init failed after WebContent crash");
                co_return false;
            }
        }
        if (ready && renderCount >= kRecycleAfter) {
            // A fresh load of the same page lets go of what twenty renders left behind.
            if (co_await start()) co_return true;
        }
        if (ready) co_return true;
        if (co_await start()) co_return true;
        const QString first = log.join(QLatin1Char('\n'));
        if (co_await start()) co_return true;
        const QString second = log.join(QLatin1Char('\n'));
        available = false;
        dropPage();
        failure = QStringLiteral("WebView init failed (2 attempts).\n--- Attempt 1 ---\n") + first +
                  QStringLiteral("\n--- Attempt 2 ---\n") + second;
        co_return false;
    }
};

WebViewBackend::WebViewBackend(std::shared_ptr<TimerSource> timers)
    : d_(std::make_unique<Impl>(timers ? std::move(timers) : TimerSource::system())) {}

WebViewBackend::~WebViewBackend() = default;

int WebViewBackend::pageStarts() const { return d_->starts; }

QCoro::Task<bool> WebViewBackend::isAvailable() { co_return d_->available; }

QCoro::Task<DiagramRenderResult> WebViewBackend::render(QString source, Json options) {
    namespace d = tessik::detail_webview_backend;
    QString failure;
    if (!co_await d_->ensureReady(failure)) co_return DiagramRenderResult::failure(name(), failure);

    double scale = kMaxScale;
    if (options.is_object() && options.contains("scale") && options["scale"].is_number()) {
        scale = std::min(options["scale"].get<double>(), kMaxScale);
    }
    if (!(scale > 0)) scale = kMaxScale;
    Json config = diagramConfigForOptions(options).toJsonValue();
    if (options.is_object() && options.contains("renderWidth") && options["renderWidth"].is_number() &&
        options["renderWidth"].get<double>() > 0) {
        config["renderWidth"] = options["renderWidth"].get<double>();
    }
    if (source.trimmed().toLower().startsWith(QLatin1String("sankey"))) {
        Json colours = Json::array();
        for (int i = 0; i < 12; ++i) {
            const std::string key = "cScale" + std::to_string(i);
            if (config["themeVariables"].contains(key)) colours.push_back(config["themeVariables"][key]);
        }
        if (!colours.empty()) config["sankeyColors"] = colours;
        config["sankeyFontSize"] =
            config["themeVariables"].contains("fontSize") ? config["themeVariables"]["fontSize"] : Json("14px");
    }
    const QString id = QStringLiteral("r%1").arg(++d_->nextId);
    const QString script = QStringLiteral("tessikRender(\"%1\",\"%2\",\"%3\",%4)")
                               .arg(id, d::b64(source), d::b64(json::dumpString(config)), QString::number(scale, 'f', 1));
    std::shared_ptr<Impl::Pending> answer = co_await d_->ask(id, script);
    if (answer->crashed) co_return DiagramRenderResult::failure(name(), QStringLiteral("WebContent process terminated during render"));
    if (answer->timedOut) {
        d_->dropPage();
        co_return DiagramRenderResult::failure(name(), QStringLiteral("WebView render timed out after 15s"));
    }
    ++d_->renderCount;
    const std::optional<Json> parsed = json::parse(answer->value);
    if (!parsed) co_return DiagramRenderResult::failure(name(), QStringLiteral("WebView result parse error: not JSON"));
    if (!parsed->is_object()) {
        co_return DiagramRenderResult::failure(name(), QStringLiteral("WebView result unexpected type: ") + answer->value);
    }
    const Json& r = *parsed;
    if (r.contains("_diag")) qDebug().noquote() << "[DIAG] Mermaid page:" << json::dumpString(r["_diag"]);
    if (!r.value("success", false)) {
        const QString error = r.contains("error") && r["error"].is_string() ? QString::fromStdString(r["error"].get<std::string>())
                                                                             : QStringLiteral("Unknown render error");
        co_return DiagramRenderResult::failure(name(), error);
    }
    const double w = r.contains("width") && r["width"].is_number() ? r["width"].get<double>() : 0;
    const double h = r.contains("height") && r["height"].is_number() ? r["height"].get<double>() : 0;
    if (!(w > 0) || !(h > 0)) {
        co_return DiagramRenderResult::failure(
            name(), QStringLiteral("Rendered diagram has zero dimensions (%1 x %2)").arg(w, 0, 'f', 1).arg(h, 0, 'f', 1));
    }
    const QString svg = r.contains("svg") && r["svg"].is_string() ? QString::fromStdString(r["svg"].get<std::string>()) : QString();
    if (svg.isEmpty()) co_return DiagramRenderResult::failure(name(), QStringLiteral("WebView returned no SVG"));

    const int pw = std::clamp(static_cast<int>(std::ceil(w * scale)), 1, kMaxPixels);
    const int ph = std::clamp(static_cast<int>(std::ceil(h * scale)), 1, kMaxPixels);
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid()) co_return DiagramRenderResult::failure(name(), QStringLiteral("WebView SVG does not draw"));
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        renderer.render(&painter, QRectF(0, 0, pw, ph));
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    DiagramRenderResult out;
    out.backend = name();
    out.svg = svg;
    out.pngBytes = trimUniformBackground(png);
    // The trimmed picture's own layout size, so that the PNG stays renderScale
    // times the size the result gives.
    const std::optional<QSize> trimmed = QImage::fromData(*out.pngBytes, "PNG").size();
    out.width = trimmed && trimmed->width() > 0 ? trimmed->width() / scale : w;
    out.height = trimmed && trimmed->height() > 0 ? trimmed->height() / scale : h;
    out.renderScale = scale;
    co_return out;
}

QCoro::Task<std::optional<QByteArray>> WebViewBackend::rasterizeInPage(QString svg, QSize pixels) {
    QString failure;
    if (!co_await d_->ensureReady(failure)) co_return std::nullopt;
    const QString id = QStringLiteral("p%1").arg(++d_->nextId);
    const QString script = QStringLiteral("tessikRasterize(\"%1\",\"%2\",%3,%4)")
                               .arg(id, tessik::detail_webview_backend::b64(svg))
                               .arg(pixels.width())
                               .arg(pixels.height());
    std::shared_ptr<Impl::Pending> answer = co_await d_->ask(id, script);
    if (answer->crashed || answer->timedOut) co_return std::nullopt;
    const std::optional<Json> parsed = json::parse(answer->value);
    if (!parsed || !parsed->is_object() || !parsed->value("success", false)) co_return std::nullopt;
    co_return QByteArray::fromBase64(QByteArray::fromStdString((*parsed)["png"].get<std::string>()));
}

QCoro::Task<bool> WebViewBackend::renderBare(QString source) {
    QString failure;
    if (!co_await d_->ensureReady(failure)) co_return false;
    const QString id = QStringLiteral("b%1").arg(++d_->nextId);
    const QString config = json::dumpString(diagramConfigForOptions(Json()).toJsonValue());
    const QString script = QStringLiteral("tessikRender(\"%1\",\"%2\",\"%3\",1.5,true)")
                               .arg(id, tessik::detail_webview_backend::b64(source), tessik::detail_webview_backend::b64(config));
    std::shared_ptr<Impl::Pending> answer = co_await d_->ask(id, script);
    co_return !answer->crashed && !answer->timedOut && answer->value.contains(QLatin1String("\"success\":true"));
}

QCoro::Task<int> WebViewBackend::initializeCount() {
    // Read through a render id so the answer comes over the channel.
    QString failure;
    if (!co_await d_->ensureReady(failure)) co_return -1;
    const QString id = QStringLiteral("i%1").arg(++d_->nextId);
    std::shared_ptr<Impl::Pending> answer =
        co_await d_->ask(id, QStringLiteral("bridge_answerCount(\"%1\")").arg(id));
    co_return answer->value.toInt();
}

QByteArray WebViewBackend::trimUniformBackground(const QByteArray& png) {
    const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() < 4 || image.height() < 4) return png;
    const QRgb bg = image.pixel(image.width() - 1, image.height() - 1);
    const auto isBackground = [bg](QRgb p) {
        return std::abs(qRed(p) - qRed(bg)) <= 8 && std::abs(qGreen(p) - qGreen(bg)) <= 8 && std::abs(qBlue(p) - qBlue(bg)) <= 8;
    };
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (isBackground(line[x])) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return png;
    const int left = std::max(minX - 2, 0), top = std::max(minY - 2, 0);
    const int right = std::min(maxX + 2, image.width() - 1), bottom = std::min(maxY + 2, image.height() - 1);
    if (right - left + 1 >= image.width() - 1 && bottom - top + 1 >= image.height() - 1) return png;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.copy(left, top, right - left + 1, bottom - top + 1).save(&buffer, "PNG")) return png;
    return out;
}

#include "webview_backend.moc"
