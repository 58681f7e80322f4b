#pragma once
// Which scene graph the process's windows draw with. Qt Quick's OpenGL
// renderer draws the whole window for every frame, which a GPU does in
// moments; Mesa's CPU rasterisers (a machine or a remote desktop without a
// GPU, Xvfb) took most of a core for a breathing caret alone. The software
// scene graph repaints only the rectangles that changed, so on such a
// display the windows use it, and frosted panels show their plain fill as
// they do wherever shader effects are missing.
#include <QtCore/QByteArrayView>

namespace scene_graph_choice {

// Whether an OpenGL renderer's name (GL_RENDERER) is one that rasterises on
// the CPU.
bool isCpuRasterizer(QByteArrayView renderer);

// Before the first window, with the application made: picks the software
// scene graph when OpenGL is drawn by the CPU or cannot be used at all.
// A scene graph asked for in the environment (QT_QUICK_BACKEND or
// QSG_RHI_BACKEND, even empty) is kept. Returns whether it chose software.
bool chooseForDisplay();

}  // namespace scene_graph_choice
