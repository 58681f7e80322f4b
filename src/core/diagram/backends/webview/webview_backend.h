#pragma once
// The chain's first renderer: one long-lived hidden web page with the bundled
// Mermaid, answering over a web channel. It draws the SVG, which the page
// rewrites for Qt's SVG renderer; the PNG (scale 1.5, at most 3,072 px a side,
// its uniform border trimmed) is drawn from that SVG. The page reaches
// nothing outside its own resources: no network, no files, no navigation.
// Built in a library of its own (tessik_diagram_web): only what links it
// pulls in Qt WebEngine.
#include "core/diagram/diagram_render_types.h"
#include "utils/timer_source.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <optional>

class WebViewBackend final : public DiagramRenderBackend {
public:
    static constexpr std::chrono::milliseconds kStartLimit{12000};
    static constexpr std::chrono::milliseconds kRenderLimit{15000};
    static constexpr int kRecycleAfter = 20;
    static constexpr double kMaxScale = 1.5;
    static constexpr int kMaxPixels = 3072;

    explicit WebViewBackend(std::shared_ptr<TimerSource> timers = TimerSource::system());
    ~WebViewBackend() override;

    QString name() const override { return QStringLiteral("webview"); }
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<DiagramRenderResult> render(QString source, Json options) override;

    // For comparisons and measurements: the page's own drawing of an SVG as
    // PNG bytes, and a render with nothing but mermaid.render.
    QCoro::Task<std::optional<QByteArray>> rasterizeInPage(QString svg, QSize pixels);
    QCoro::Task<bool> renderBare(QString source);
    // Pages started so far (first start and every recycle) and how often the
    // page initialised Mermaid.
    int pageStarts() const;
    QCoro::Task<int> initializeCount();

    // Trims a uniform border (tolerance 8 on each of red, green and blue, the
    // bottom-right pixel's colour), keeping 2 pixels around the drawing.
    static QByteArray trimUniformBackground(const QByteArray& png);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
