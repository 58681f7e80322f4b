#include "core/diagram/backends/placeholder_backend.h"

QCoro::Task<bool> PlaceholderBackend::isAvailable() { co_return true; }

QCoro::Task<DiagramRenderResult> PlaceholderBackend::render(QString, Json) {
    DiagramRenderResult r;
    r.backend = QStringLiteral("placeholder");
    r.diagnostics << DiagramDiagnostic{DiagramDiagnosticLevel::info,
                                       QStringLiteral("No diagram renderer available. Showing source code preview.")};
    co_return r;
}
