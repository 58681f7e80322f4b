#include "app/scene_graph_choice.h"

#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

TEST(SceneGraphChoice, TellsCpuRasterizersFromGpus) {
    struct Case {
        const char* renderer;
        bool cpu;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1660/PCIe/SSE2", false},
        {"virgl (LLVMPIPE (LLVM 15.0.6, 256 bits))", true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(scene_graph_choice::isCpuRasterizer(c.renderer), c.cpu) << c.renderer;
}

TEST(SceneGraphChoice, KeepsTheSceneGraphTheEnvironmentAsksFor) {
    // An empty value asks for Qt's default (a journey that checks OpenGL's
    // drawing): it is a choice too.
    for (const char* value : {"", "software"}) {
        qputenv("QT_QUICK_BACKEND", value);
        const auto before = QQuickWindow::graphicsApi();
        EXPECT_FALSE(scene_graph_choice::chooseBeforeApplication()) << value;
        EXPECT_FALSE(scene_graph_choice::chooseForDisplay()) << value;
        EXPECT_EQ(QQuickWindow::graphicsApi(), before) << value;
    }
    qputenv("QT_QUICK_BACKEND", "software");
}
