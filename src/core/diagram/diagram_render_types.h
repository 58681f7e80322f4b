#pragma once
// What a diagram render yields, and the interface every renderer of the
// chain implements.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

enum class DiagramDiagnosticLevel { info, error };

struct DiagramDiagnostic {
    DiagramDiagnosticLevel level = DiagramDiagnosticLevel::info;
    QString message;

    // "[DiagramDiagnosticLevel.error] message"
    QString toString() const;
};

struct DiagramRenderResult {
    std::optional<QString> svg;
    std::optional<QByteArray> pngBytes;
    // Layout size in logical pixels; the PNG is renderScale times larger.
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> renderScale;
    QList<DiagramDiagnostic> diagnostics;
    // "webview", "mmdr", "placeholder", or "none" when no backend ran.
    QString backend = QStringLiteral("none");
    bool fromCache = false;

    bool hasPicture() const { return svg.has_value() || pngBytes.has_value(); }
    bool hasErrors() const;
    // The same values, marked as served from the cache (the bytes and the
    // list are shared, not copied: Qt's containers are implicitly shared).
    DiagramRenderResult asCached() const;

    static DiagramRenderResult failure(QString backend, QString errorMessage);
};

class DiagramRenderBackend {
public:
    virtual ~DiagramRenderBackend() = default;
    virtual QString name() const = 0;
    // Whether the backend can be used now; may cache its answer.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // `options` is the render options map (an object) or null. Foreseen
    // failures come back as a result with an error diagnostic; a throw means
    // a fault nobody foresaw, and the service skips the backend for a while.
    virtual QCoro::Task<DiagramRenderResult> render(QString source, Json options) = 0;
};
