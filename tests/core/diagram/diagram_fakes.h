#pragma once
// A renderer of the diagram chain whose answers, availability and faults a
// test sets, and which can hold its renders until the test lets them go.
#include "core/diagram/diagram_render_types.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QPromise>

#include <functional>
#include <memory>

class FakeDiagramBackend final : public DiagramRenderBackend {
public:
    explicit FakeDiagramBackend(QString name) : name_(std::move(name)) {}

    QString name() const override { return name_; }
    QCoro::Task<bool> isAvailable() override {
        ++availabilityChecks;
        if (throwOnAvailable) throw StateError(QStringLiteral("cannot write the browser configuration"));
        co_return available;
    }
    QCoro::Task<DiagramRenderResult> render(QString source, Json options) override {
        ++renders;
        ++running;
        maxRunning = std::max(maxRunning, running);
        sources << source;
        lastOptions = options;
        if (gate_) {
            QFuture<void> wait = gate_->future();
            co_await wait;
        }
        --running;
        if (throwOnRender) throw StateError(QStringLiteral("renderer crashed"));
        if (answer) co_return answer(source);
        DiagramRenderResult r;
        r.backend = name_;
        r.svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><text>%1</text></svg>")
                    .arg(source.toHtmlEscaped());
        r.width = 10;
        r.height = 10;
        co_return r;
    }

    // Holds every render until `release`.
    void hold() {
        gate_ = std::make_shared<QPromise<void>>();
        gate_->start();
    }
    void release() {
        auto g = std::move(gate_);
        if (g) g->finish();
    }

    bool available = true;
    bool throwOnAvailable = false;
    bool throwOnRender = false;
    std::function<DiagramRenderResult(const QString&)> answer;
    int availabilityChecks = 0;
    int renders = 0;
    int running = 0;
    int maxRunning = 0;
    QStringList sources;
    Json lastOptions;

private:
    QString name_;
    std::shared_ptr<QPromise<void>> gate_;
};
