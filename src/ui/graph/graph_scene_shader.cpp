#include "ui/graph/graph_scene_shader.h"

#include <QtGui/QMatrix4x4>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <cstring>

namespace graph_scene {

MatrixOpacityShader::MatrixOpacityShader(const QString& name) {
    const QString base = QStringLiteral(":/qt/qml/Tessik/ui/graph/") + name;
    setShaderFileName(VertexStage, base + QStringLiteral(".vert.qsb"));
    setShaderFileName(FragmentStage, base + QStringLiteral(".frag.qsb"));
}

bool MatrixOpacityShader::updateUniformData(RenderState& state, QSGMaterial*, QSGMaterial*) {
    QByteArray* buf = state.uniformData();
    bool changed = false;
    if (state.isMatrixDirty()) {
        const QMatrix4x4 m = state.combinedMatrix();
        std::memcpy(buf->data(), m.constData(), 64);
        changed = true;
    }
    if (state.isOpacityDirty()) {
        const float opacity = state.opacity();
        std::memcpy(buf->data() + 64, &opacity, 4);
        changed = true;
    }
    return changed;
}

bool drawsGeometry(const QQuickItem& item) {
    const QQuickWindow* w = item.window();
    const QSGRendererInterface* ri = w ? w->rendererInterface() : nullptr;
    if (!ri) return false;
    const auto api = ri->graphicsApi();
    return api != QSGRendererInterface::Software && api != QSGRendererInterface::Unknown;
}

}  // namespace graph_scene
