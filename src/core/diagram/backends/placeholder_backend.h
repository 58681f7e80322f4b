#pragma once
// Last of the chain: always there, never draws, so every chain ends in a
// result the views can show as a source preview.
#include "core/diagram/diagram_render_types.h"

class PlaceholderBackend final : public DiagramRenderBackend {
public:
    QString name() const override { return QStringLiteral("placeholder"); }
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<DiagramRenderResult> render(QString source, Json options) override;
};
