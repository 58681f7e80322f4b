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

// Before the application is made: an X server without direct rendering
// (Xvfb, a VNC server, a forwarded display), or LIBGL_ALWAYS_SOFTWARE, leaves
// OpenGL nothing but the CPU rasteriser, so the software scene graph is taken
// before any OpenGL is loaded and no context is shared with the windows: the
// shared context alone kept about 50 MB of the rasteriser resident.
// Returns whether it chose software. It may set the environment, so it runs
// before the process starts any thread (another thread's getenv meanwhile
// reads an environment being moved).
bool chooseBeforeApplication();

// Once the application is made (the platform has read what was set for its
// start) and while no other thread reads the environment: takes back what
// chooseBeforeApplication set, so the processes this one starts make their
// own choice. setForPlatformStart says whether there is anything to take back.
bool setForPlatformStart();
void endPlatformStart();

// Before the first window, with the application made: picks the software
// scene graph when OpenGL is drawn by the CPU or cannot be used at all.
// Returns whether the process draws with software.
bool chooseForDisplay();

// In both: a scene graph asked for in the environment (QT_QUICK_BACKEND or
// QSG_RHI_BACKEND, even empty) is kept.

}  // namespace scene_graph_choice
