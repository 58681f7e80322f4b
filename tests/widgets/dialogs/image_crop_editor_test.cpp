// The crop editor's controller: screen drags become normalised steps of the
// cut, a whole-picture cut or Cancel closes with nothing, and a picture that
// does not decode leaves the editor loading with Cancel working.
#include "support/coro.h"
#include "support/image_bytes.h"
#include "widgets/dialogs/image_crop_editor.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace image_crop_editor_test {

QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return test_images::encode(image, "PNG");
}

TEST(ImageCropEditorState, ScreenDragsShapeTheCutAndAWholeCutClosesWithNothing) {
    ImageCropEditor editor(png(2000, 1000));
    editor.drag(QStringLiteral("l"), 100, 0);
    EXPECT_EQ(editor.crop(), images::CropEdges{}) << "nothing moves before the size is known";
    runSync(editor.loadSize());
    ASSERT_TRUE(editor.sizeKnown());
    editor.setAreaSize(1000, 600);  // the picture is drawn 1000 × 500 at y = 50
    EXPECT_EQ(editor.fitted(), QRectF(0, 50, 1000, 500));
    EXPECT_EQ(editor.cropRect(), QRectF(80, 90, 840, 420));
    // 100 screen pixels are a tenth of the drawn width.
    editor.drag(QStringLiteral("l"), 100, 0);
    EXPECT_NEAR(editor.crop().left, 0.18, 1e-9);
    editor.drag(QStringLiteral("nonsense"), 100, 0);
    EXPECT_NEAR(editor.crop().left, 0.18, 1e-9);

    editor.chooseAspect(1);
    EXPECT_FALSE(editor.edgeHandles());
    EXPECT_EQ(images::cropNormToPixels(editor.crop(), 2000, 1000).size(), QSize(1000, 1000));
    editor.chooseAspect(0);
    EXPECT_TRUE(editor.edgeHandles());

    // Dragged out to the whole picture: Save closes without a result.
    editor.drag(QStringLiteral("tl"), -5000, -5000);
    editor.drag(QStringLiteral("br"), 5000, 5000);
    runSync(editor.confirmAsync());
    EXPECT_FALSE(editor.isOpen());
    EXPECT_FALSE(editor.result());
}

TEST(ImageCropEditorState, AnUnreadablePictureStaysLoadingAndCancelCloses) {
    ImageCropEditor editor(QByteArrayLiteral("not a picture"));
    runSync(editor.loadSize());
    EXPECT_FALSE(editor.sizeKnown());
    runSync(editor.confirmAsync());
    EXPECT_TRUE(editor.isOpen()) << "Save does nothing";
    editor.escapePressed();
    EXPECT_FALSE(editor.isOpen());
    EXPECT_FALSE(editor.result());
    // Both languages' chip for a free cut.
    EXPECT_TRUE(editor.chipTexts().first() == QStringLiteral("Free") || editor.chipTexts().first() == QStringLiteral("自由"));
    EXPECT_EQ(editor.chipTexts().mid(1), (QStringList{"1:1", "4:3", "3:2", "16:9"}));
}

}  // namespace image_crop_editor_test
