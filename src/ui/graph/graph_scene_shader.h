#pragma once
// What the graph's layers on the scene graph share: a shader whose uniform
// block is the matrix and the opacity, and whether a window's scene graph
// draws custom geometry at all.
#include <QtQuick/QSGMaterialShader>

class QQuickItem;

namespace graph_scene {

class MatrixOpacityShader : public QSGMaterialShader {
public:
    // The baked stages "<name>.vert.qsb" and "<name>.frag.qsb" of the graph's.
    explicit MatrixOpacityShader(const QString& name);
    bool updateUniformData(RenderState& state, QSGMaterial* material, QSGMaterial* old) override;
};

// Whether the window of `item` draws custom geometry: the software scene
// graph does not. False until the window's scene graph is known.
bool drawsGeometry(const QQuickItem& item);

}  // namespace graph_scene
