// The crop editor's controller: screen drags become normalised steps of the
// cut, a whole-picture cut or Cancel closes with nothing, and a picture that
// does not decode leaves the editor loading with Cancel working.
#include "support/coro.h"
#include "support/missing_package.h"
#include "support/image_bytes.h"
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/dialogs/image_crop_editor.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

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

TEST(ImageCropEditorState, ACutThatFailsIsSaidAndTheEditorStaysOpen) {
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        ImageCropEditor editor(png(400, 300));
        runSync(editor.loadSize());
        ASSERT_TRUE(editor.sizeKnown());
        editor.setCutter([](const QByteArray&, QRect) { return std::optional<QByteArray>(); });
        runSync(editor.confirmAsync());
        EXPECT_TRUE(editor.isOpen());
        EXPECT_FALSE(editor.busy());
        EXPECT_EQ(editor.failure(), chinese ? QStringLiteral("裁剪失败") : QStringLiteral("Crop failed"));
        // A new try that works closes with the cut; the message went with the try.
        editor.setCutter([](const QByteArray&, QRect cut) { return std::optional<QByteArray>(QByteArray::number(cut.width())); });
        runSync(editor.confirmAsync());
        EXPECT_FALSE(editor.isOpen());
        EXPECT_EQ(editor.result(), QByteArray("336"));
        setInterfaceChinese(false);
    }
}

class ImageCropEditorView : public DialogViewTest {};

// In a window: edge handles only with Free, and 16:9 saves a PNG of the
// computed size.
TEST_F(ImageCropEditorView, TheRatioChipsShapeTheCutAndSaveGivesThePng) {
    openWindow(1000, 700);
    auto task = showImageCropEditor(page(), png(1000, 500));
    shown();
    auto* editor = top<ImageCropEditor>();
    ASSERT_TRUE(editor);
    QElapsedTimer waited;
    waited.start();
    while (!editor->sizeKnown() && waited.elapsed() < 5000) settle(20);
    ASSERT_TRUE(editor->sizeKnown());
    for (const char* edge : {"cropHandle_t", "cropHandle_b", "cropHandle_l", "cropHandle_r", "cropHandle_tl"})
        EXPECT_TRUE(shownItem(find(QString::fromLatin1(edge)))) << edge;
    click(find(QStringLiteral("cropChip_4")));
    EXPECT_EQ(editor->aspectIndex(), 4);
    for (const char* edge : {"cropHandle_t", "cropHandle_b", "cropHandle_l", "cropHandle_r"})
        EXPECT_FALSE(shownItem(find(QString::fromLatin1(edge)))) << edge;
    EXPECT_TRUE(shownItem(find(QStringLiteral("cropHandle_br"))));
    keep(grab(), QStringLiteral("image_crop_editor_16_9"));
    EXPECT_EQ(images::cropNormToPixels(editor->crop(), 1000, 500), QRect(80, 14, 840, 473));
    click(find(QStringLiteral("cropSaveButton")));
    const std::optional<QByteArray> cut = runSync(std::move(task));
    ASSERT_TRUE(cut);
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (identify.isEmpty()) GTEST_SKIP() << missingPackage("imagemagick", QStringLiteral("identify is not installed"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.png"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*cut);
    f.close();
    QProcess p;
    p.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %m"), path});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("840 473 PNG"));
}

}  // namespace image_crop_editor_test
