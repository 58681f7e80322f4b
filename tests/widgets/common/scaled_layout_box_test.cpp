// The zoomed page box on real items: the content's size and scale for a
// zoom, the box's height following the content, clicks mapped into the
// content, a painted editor inside drawn at the zoomed size, and a layout
// only when the zoom really changes.
#include "widgets/common/scaled_layout_box.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <gtest/gtest.h>

namespace scaled_layout_box_test {

struct Fixture {
    ScaleValue zoom;
    ScaledLayoutBox box;
    QQuickItem* content = new QQuickItem(&box);
    docedit::DocumentEditorItem* editor = new docedit::DocumentEditorItem(content);
    Fixture() {
        box.setWidth(800);
        editor->setSize(QSizeF(300, 200));
        content->setImplicitHeight(1000);
        box.setScaleListenable(&zoom);
    }
};

TEST(ScaledLayoutBox, TheContentIsLaidOutAtTheWidthDividedByTheZoomAndTheBoxFollowsItsHeight) {
    Fixture f;
    f.zoom.setValue(2);
    EXPECT_DOUBLE_EQ(f.content->width(), 400);
    EXPECT_DOUBLE_EQ(f.content->scale(), 2);
    EXPECT_DOUBLE_EQ(f.box.implicitHeight(), 2000);
    EXPECT_EQ(f.box.mapToItem(f.content, QPointF(100, 60)), QPointF(50, 30));
    // The editor inside draws its text at the zoomed size.
    EXPECT_DOUBLE_EQ(f.editor->renderScale(), 2);
    EXPECT_EQ(f.editor->textureSize(), QSize(600, 400));

    f.zoom.setValue(0.5);
    EXPECT_DOUBLE_EQ(f.content->width(), 1600);
    EXPECT_DOUBLE_EQ(f.box.implicitHeight(), 500);
    // The content grows taller: the box follows.
    f.content->setImplicitHeight(1200);
    EXPECT_DOUBLE_EQ(f.box.implicitHeight(), 600);

    // A height given to the box is the content's, divided by the zoom.
    f.zoom.setValue(2);
    f.box.setHeight(600);
    EXPECT_EQ(f.content->size(), QSizeF(400, 300));
    EXPECT_EQ(f.box.size(), QSizeF(800, 600));
}

TEST(ScaledLayoutBox, OnlyAChangedZoomLaysTheContentOutAgain) {
    Fixture f;
    f.zoom.setValue(1.5);
    const int laidOut = f.box.layoutCount();
    ScaleValue same;
    same.setValue(1.5);
    f.box.setScaleListenable(&same);
    EXPECT_EQ(f.box.layoutCount(), laidOut);
    f.zoom.setValue(3);
    EXPECT_EQ(f.box.layoutCount(), laidOut) << "the old holder is no longer heard";
    ScaleValue other;
    other.setValue(2);
    f.box.setScaleListenable(&other);
    EXPECT_EQ(f.box.layoutCount(), laidOut + 1);
    EXPECT_DOUBLE_EQ(f.content->scale(), 2);
    // Back at 1 the editor's texture is its own size again (the default).
    other.setValue(1);
    EXPECT_DOUBLE_EQ(f.editor->renderScale(), 1);
    EXPECT_FALSE(f.editor->textureSize().isValid());
}

}  // namespace scaled_layout_box_test
