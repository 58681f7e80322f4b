// The light chip against the full chip: for each style it draws alone it
// must take the same size and the same pixels; any other style hands over
// to a full chip it holds, of the same size.
#include "widgets/tags/tag_chip_item.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace {

struct Case {
    const char* name;
    const char* style;  // a QML object literal
    bool dark;
    bool alone;
};

class TagChipItemTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

    // Both chips side by side on the window's background.
    QQuickItem* show(const Case& c, const QString& label) {
        const QString qml = QStringLiteral(R"(
import QtQuick
import Tessik
Item {
    id: scene
    property var s: %1
    QVTagChip { objectName: "full"; x: 10; y: 10; enabled: false; dense: true; dark: %2; label: "%3"; tagStyle: parent.s }
    TagChipItem { objectName: "one"; x: 10; y: 50; dense: true; dark: %2; label: "%3"; tagStyle: parent.s }
})").arg(QString::fromUtf8(c.style), c.dark ? QStringLiteral("true") : QStringLiteral("false"), label);
        QQmlComponent component(&engine);
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("inline.qml")));
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        window = std::make_unique<QQuickWindow>();
        window->resize(300, 100);
        window->setColor(c.dark ? QColor("#1C1B1F") : QColor("#F9FAF3"));
        root->setParentItem(window->contentItem());
        window->show();
        return root.get();
    }
    QQuickItem* named(const char* name) const { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); }

    QQmlEngine engine;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
};

// Pixels of the two chips' boxes that differ by more than a rounding step.
int differing(const QImage& shot, const QQuickItem* a, const QQuickItem* b) {
    int diff = 0;
    const int w = int(std::max(a->width(), b->width())) + 2, h = int(std::max(a->height(), b->height())) + 2;
    for (int y = -1; y < h - 1; ++y) {
        for (int x = -1; x < w - 1; ++x) {
            const QColor p = shot.pixelColor(int(a->x()) + x, int(a->y()) + y);
            const QColor q = shot.pixelColor(int(b->x()) + x, int(b->y()) + y);
            const int d = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
            if (d > 24) ++diff;
        }
    }
    return diff;
}

}  // namespace

TEST_P(TagChipItemTest, DrawsAsTheFullChipDoes) {
    const Case& c = GetParam();
    for (const QString& label : {QStringLiteral("r12_3"), QStringLiteral("Reading list"), QStringLiteral("读书笔记")}) {
        ASSERT_TRUE(show(c, label));
        auto* full = named("full");
        auto* one = qobject_cast<TagChipItem*>(named("one"));
        ASSERT_TRUE(full && one);
        EXPECT_EQ(one->plain(), c.alone) << c.name;
        EXPECT_DOUBLE_EQ(one->implicitWidth(), full->implicitWidth()) << c.name << " " << label.toStdString();
        EXPECT_DOUBLE_EQ(one->implicitHeight(), full->implicitHeight()) << c.name << " " << label.toStdString();
        // Exactly one of its label and its full chip shows.
        auto* text = one->findChild<QQuickItem*>(QStringLiteral("label"), Qt::FindDirectChildrenOnly);
        auto* held = one->findChild<QQuickItem*>(QStringLiteral("fullChip"));
        EXPECT_EQ(text && text->isVisible(), c.alone) << c.name;
        EXPECT_EQ(held && held->isVisible(), !c.alone) << c.name;
        if (!c.alone) continue;
        const QImage shot = window->grabWindow();
        EXPECT_LE(differing(shot, full, one), 2) << c.name << " " << label.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, TagChipItemTest,
    ::testing::Values(
        Case{"none", "({})", false, true}, Case{"none_dark", "({})", true, true},
        Case{"filled", R"(({"color_hex": "#2563EB", "variant": "filled"}))", false, true},
        Case{"outlined_capsule", R"(({"semantic": "success", "variant": "outlined", "shape": "capsule"}))", true, true},
        Case{"square_wide_border", R"(({"color_hex": "#B91C1C", "variant": "outlined", "shape": "square", "border_width": 2}))", false, true},
        Case{"bold_spaced_scaled", R"(({"semantic": "warning", "font_weight": 800, "letter_spacing": 1.5, "font_scale": 1.3}))", false, true},
        Case{"faded_custom_colours", R"(({"bg_hex": "#FFE4E6", "text_hex": "#9F1239", "opacity": 0.6, "border_radius": 3}))", false, true},
        Case{"glass_without_backdrop", R"(({"color_hex": "#0EA5E9", "variant": "glass"}))", true, true},
        Case{"gradient", R"(({"variant": "gradient", "gradient": {"colors": ["#F43F5E", "#8B5CF6"], "angle": 45}}))", false, false},
        Case{"glow", R"(({"color_hex": "#22C55E", "glow_intensity": 0.8}))", false, false},
        Case{"raised", R"(({"color_hex": "#22C55E", "elevation": 3}))", false, false},
        Case{"emoji", R"(({"icon": {"type": "emoji", "value": "📚"}}))", false, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
