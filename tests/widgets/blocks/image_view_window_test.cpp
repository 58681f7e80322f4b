// An image node in a real editor window on the offscreen platform: it loads
// and sizes, opens its own menu on a secondary click, resizes by its grip,
// and a double click opens the lightbox whose turn and Save repoint the node.
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "core/doc_editor/nodes.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "platform/clipboard.h"
#include "support/image_bytes.h"
#include "utils/coro.h"
#include "utils/timer_source.h"
#include "widgets/blocks/image_lightbox_view.h"
#include "widgets/blocks/qvnote_image_view.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtCore/QLineF>
#include <QtGui/QImage>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace image_view_window_test {

using namespace docedit;
using namespace std::chrono_literals;

QByteArray pngOf(int w, int h, QColor fill = Qt::red) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return test_images::encode(image, "PNG");
}

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

class ImageViewWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        // As in the app, the window's content belongs to a QML engine.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlEngine::setContextForObject(window.contentItem(), engine.rootContext());
        window.resize(900, 1100);
        editor = new RichDocEditor(window.contentItem());
        editor->setSize(QSizeF(900, 1100));
        editor->setTimerSource(timers, timers->clock());
        RichDocEditorParams p;
        p.noteId = QStringLiteral("note");
        p.initialMarkdown = QStringLiteral("Before");
        p.resolveResourceBytes = [this](QString url) -> QCoro::Task<std::optional<QByteArray>> {
            asked << url;
            if (!pictures.contains(url)) co_return std::nullopt;
            co_return pictures.value(url);
        };
        p.saveImageFromUrl = [this](QString path) -> QCoro::Task<std::optional<QString>> {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) co_return std::nullopt;
            imported << path;
            const QString url = QStringLiteral("att://") + QFileInfo(path).fileName();
            pictures.insert(url, f.readAll());
            co_return url;
        };
        editor->setParams(std::move(p));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        frames();
    }
    void TearDown() override {
        delete editor;
        editor = nullptr;
        Clipboard::setInstance(nullptr);
    }
    void frames() {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 5 && editor->state()->frames().hasPendingFrameCallbacks(); ++i)
                editor->state()->frames().runPostFrameCallbacks();
            timers->advance(0ms);
            QCoreApplication::processEvents();
            editor->surface()->updateLayout();
        }
    }
    RichDocEditorState* state() const { return editor->state(); }
    void insertImage(const QString& url, Metadata meta = {}) {
        auto node = std::make_shared<ImageNode>(QStringLiteral("img"), url, QStringLiteral("alt"), meta);
        state()->editor()->execute(request<InsertNodeAtIndexRequest>(1, node));
        frames();
    }
    std::shared_ptr<const ImageNode> image() const {
        return std::dynamic_pointer_cast<const ImageNode>(state()->document()->nodeById(QStringLiteral("img")));
    }
    QQuickItem* find(const QString& name) const { return findItem(window.contentItem(), name); }
    QPoint centreOf(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_TRUE(item);
        QTest::mouseClick(&window, button, Qt::NoModifier, centreOf(item));
        frames();
    }
    // Waits for work on the thread pool (turning pixels) to land.
    template <typename F>
    bool waitUntil(F done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            QTest::qWait(20);
            frames();
        }
        return done();
    }

    QQmlEngine engine;
    QQuickWindow window;
    RichDocEditor* editor = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    QHash<QString, QByteArray> pictures;
    QStringList asked;
    QStringList imported;
};

TEST_F(ImageViewWindowTest, APortraitPictureShowsAt400By800AndItsMenuChangesTheNode) {
    pictures.insert(QStringLiteral("att://tall.png"), pngOf(600, 1200));
    insertImage(QStringLiteral("att://tall.png"));
    QQuickItem* box = find(QStringLiteral("imageBox"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->isVisible());
    EXPECT_DOUBLE_EQ(box->width(), 400);
    EXPECT_DOUBLE_EQ(box->height(), 800);
    EXPECT_EQ(asked, QStringList{"att://tall.png"});

    // A secondary click opens the image's own menu, not the editor's.
    click(find(QStringLiteral("imageArea")), Qt::RightButton);
    timers->advance(0ms);
    frames();
    EXPECT_FALSE(state()->menus().contextMenu());
    ASSERT_TRUE(state()->menus().blockCleanMenu());
    QQuickItem* centre = findItem(editor->menusOverlay(), QStringLiteral("blockRow_align_center"));
    ASSERT_TRUE(centre);
    EXPECT_TRUE(centre->isVisible());
    click(centre);
    EXPECT_FALSE(state()->menus().blockCleanMenu());
    EXPECT_EQ(image()->meta(QStringLiteral("align")).toString(), QStringLiteral("center"));
    // The picture moved to the middle of the column.
    EXPECT_TRUE(waitUntil([this] {
        QQuickItem* moved = find(QStringLiteral("imageBox"));
        return moved && moved->x() > 100;
    }));

    // Copy Image puts PNG bytes on the clipboard.
    click(find(QStringLiteral("imageArea")), Qt::RightButton);
    timers->advance(0ms);
    frames();
    ASSERT_TRUE(waitUntil([this] { return findItem(editor->menusOverlay(), QStringLiteral("blockRow_copy")) &&
                                          findItem(editor->menusOverlay(), QStringLiteral("blockRow_copy"))->isVisible(); }));
    click(findItem(editor->menusOverlay(), QStringLiteral("blockRow_copy")));
    const QImage copied = QImage::fromData(Clipboard::instance().data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(copied.size(), QSize(600, 1200));
}

// The pointer already rests where a pasted picture shows: the picture shows
// under it with its grip, and showing it notifies nothing twice (Qt would
// report a binding loop, a warning of the application's own).
TEST_F(ImageViewWindowTest, APictureShowingUnderThePointerShowsItsGripWithoutABindingLoop) {
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type >= QtWarningMsg) warnings << text;
    });
    pictures.insert(QStringLiteral("att://wide.png"), pngOf(600, 300));
    QTest::mouseMove(&window, QPoint(60, 120));
    frames();
    insertImage(QStringLiteral("att://wide.png"));
    QTest::mouseMove(&window, QPoint(61, 120));
    frames();
    qInstallMessageHandler(previous);
    QQuickItem* box = find(QStringLiteral("imageBox"));
    ASSERT_TRUE(box && box->isVisible());
    ASSERT_TRUE(box->contains(box->mapFromScene(QPointF(61, 120)))) << "the pointer is over the picture";
    EXPECT_TRUE(find(QStringLiteral("imageResizeHandle"))->isVisible());
    EXPECT_EQ(warnings, QStringList());
}

// The pane hands the editor new params whenever the header or the link
// targets change, and the editor then makes a new builder list; the picture
// it laid out must stay, without a second load.
TEST_F(ImageViewWindowTest, ThePictureStaysWhenTheEditorRebuildsItsBuilders) {
    pictures.insert(QStringLiteral("att://wide.png"), pngOf(300, 150));
    insertImage(QStringLiteral("att://wide.png"));
    QPointer<QQuickItem> box = find(QStringLiteral("imageBox"));
    ASSERT_TRUE(box && box->isVisible());
    for (const QString& title : {QStringLiteral("Trip"), QStringLiteral("Photo")}) {
        RichDocEditorParams p = state()->params();
        p.existingNoteTitles = links::NoteTitleSet(p.existingNoteTitles.titles() + QStringList{title});
        editor->setParams(std::move(p));
        frames();
        ASSERT_TRUE(box) << "the picture's view went with the old builders";
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->window(), &window);
        EXPECT_DOUBLE_EQ(box->width(), 300);
    }
    EXPECT_EQ(asked, QStringList{"att://wide.png"});
}

TEST_F(ImageViewWindowTest, TheGripStopsAt50AndStoresANumber) {
    pictures.insert(QStringLiteral("att://wide.png"), pngOf(400, 200));
    insertImage(QStringLiteral("att://wide.png"), {{QStringLiteral("width"), 300.0}});
    QQuickItem* area = find(QStringLiteral("imageArea"));
    ASSERT_TRUE(area);
    QTest::mouseMove(&window, centreOf(area));
    frames();
    QQuickItem* grip = find(QStringLiteral("imageResizeArea"));
    ASSERT_TRUE(grip);
    ASSERT_TRUE(grip->isVisible()) << "the grip shows while hovered";
    const QPoint start = centreOf(grip);
    // A secondary press on the grip starts nothing.
    QTest::mousePress(&window, Qt::RightButton, Qt::NoModifier, start);
    QTest::mouseRelease(&window, Qt::RightButton, Qt::NoModifier, start);
    frames();
    EXPECT_EQ(image()->meta(QStringLiteral("width")).toDouble(), 300.0);
    state()->menus().closeBlockCleanMenu();

    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, start);
    for (int x = start.x(); x > 0; x -= 40) QTest::mouseMove(&window, QPoint(x, start.y()));
    QTest::mouseMove(&window, QPoint(1, start.y()));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(1, start.y()));
    frames();
    const QVariant width = image()->meta(QStringLiteral("width"));
    EXPECT_EQ(width.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(width.toDouble(), 50);
}

TEST_F(ImageViewWindowTest, DoubleClickTurnAndSaveRepointsTheNodeAtItsNaturalWidth) {
    SecureTempManager::instance();
    pictures.insert(QStringLiteral("att://photo.jpg"), pngOf(400, 300, Qt::blue));
    insertImage(QStringLiteral("att://photo.jpg"), {{QStringLiteral("width"), 200.0}});
    QQuickItem* area = find(QStringLiteral("imageArea"));
    ASSERT_TRUE(area);
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(area));
    frames();
    QQuickItem* lightbox = find(QStringLiteral("imageLightbox"));
    ASSERT_TRUE(lightbox) << "the lightbox is drawn over the window";
    QQuickItem* save = find(QStringLiteral("saveButton"));
    ASSERT_TRUE(save);
    EXPECT_LT(save->opacity(), 1) << "nothing to save yet";
    click(find(QStringLiteral("rotateRightButton")));
    EXPECT_DOUBLE_EQ(find(QStringLiteral("lightboxPicture"))->rotation(), 90);
    EXPECT_DOUBLE_EQ(save->opacity(), 1);
    click(save);
    ASSERT_TRUE(waitUntil([this] { return image() && image()->imageUrl() != QStringLiteral("att://photo.jpg"); }));
    ASSERT_EQ(imported.size(), 1);
    const QString name = QFileInfo(imported.first()).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("imgedit_")) && name.endsWith(QStringLiteral(".png"))) << name.toStdString();
    EXPECT_TRUE(imported.first().startsWith(SecureTempManager::instance().rootPath()));
    EXPECT_EQ(image()->imageUrl(), QStringLiteral("att://") + name);
    EXPECT_FALSE(image()->meta(QStringLiteral("width")).isValid()) << "a quarter turn shows the natural size";
    EXPECT_EQ(QImage::fromData(pictures.value(image()->imageUrl())).size(), QSize(300, 400));
    // The view draws the new picture, not the one it showed before.
    ASSERT_TRUE(waitUntil([this] {
        QQuickItem* box = find(QStringLiteral("imageBox"));
        auto* view = box ? qobject_cast<EncryptedImageViewController*>(box->parentItem()->parent()) : nullptr;
        return view && view->image().size() == QSize(300, 400);
    }));
    ASSERT_TRUE(waitUntil([this] { return !find(QStringLiteral("imageLightbox")); })) << "saving closes the lightbox";
}

TEST_F(ImageViewWindowTest, OtherAddressesAndFailedLoadsShowTheirMessage) {
    insertImage(QStringLiteral("/home/me/pic.png"));
    QQuickItem* message = find(QStringLiteral("imageMessage"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(asked.isEmpty()) << "no load for a plain path";
    state()->editor()->execute(request<DeleteNodeRequest>(QStringLiteral("img")));
    frames();

    insertImage(QStringLiteral("att://missing.png"));
    EXPECT_TRUE(find(QStringLiteral("imagePlaceholder"))->isVisible());
    for (auto step : {120ms, 300ms, 600ms}) {
        timers->advance(step);
        frames();
    }
    EXPECT_EQ(asked.size(), 4);
    message = find(QStringLiteral("imageMessage"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_FALSE(find(QStringLiteral("imagePlaceholder"))->isVisible());
}

TEST_F(ImageViewWindowTest, DeleteFromTheMenuAsksFirst) {
    pictures.insert(QStringLiteral("att://a.png"), pngOf(100, 100));
    insertImage(QStringLiteral("att://a.png"));
    for (const char* answer : {"choice_cancel", "choice_delete"}) {
        SCOPED_TRACE(answer);
        click(find(QStringLiteral("imageArea")), Qt::RightButton);
        timers->advance(0ms);
        frames();
        ASSERT_TRUE(waitUntil([this] { return state()->menus().blockCleanMenu().has_value(); }));
        // Delete is the last row: once the menu is laid out it sits below the others.
        ASSERT_TRUE(waitUntil([this] {
            QQuickItem* row = findItem(editor->menusOverlay(), QStringLiteral("blockRow_delete"));
            return row && row->isVisible() && row->y() > 0;
        }));
        click(findItem(editor->menusOverlay(), QStringLiteral("blockRow_delete")));
        ASSERT_TRUE(waitUntil([this, answer] { return find(QString::fromLatin1(answer)) != nullptr; }));
        QQuickItem* button = find(QString::fromLatin1(answer));
        ASSERT_TRUE(button) << "the question is shown";
        click(button);
        ASSERT_TRUE(waitUntil([this] { return !find(QStringLiteral("confirmDialog")); }));
        if (QLatin1String(answer) == QLatin1String("choice_cancel")) {
            EXPECT_TRUE(image()) << "Cancel keeps it";
        }
    }
    EXPECT_FALSE(image()) << "only Delete removed the image";
}

}  // namespace image_view_window_test

namespace image_view_window_test {

TEST(ImageLightboxLayout, ThePictureFitsThePageAndTheCutStaysUpright) {
    // A 400 × 300 picture: turned by 10° it keeps 363.77 × 240.49, by 100° the same turned.
    struct Case {
        QSizeF stage;
        int quarterTurns;
        double angle;
        QSizeF fitted;
        QSizeF cut;
    };
    const Case cases[] = {
        {{800, 600}, 0, 0, {800, 600}, {800, 600}},
        {{800, 600}, 1, 0, {600, 450}, {450, 600}},
        {{400, 300}, 0, 10, {400, 300}, {363.77, 240.49}},
        {{300, 400}, 1, 10, {400, 300}, {240.49, 363.77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quarterTurns * 90 + c.angle);
        ImageLightboxController box(pngOf(400, 300), ImageEditHost{}, nullptr);
        for (int i = 0; i < c.quarterTurns; ++i) box.rotateRight();
        box.setSliderAngle(c.angle);
        box.setStageSize(c.stage.width(), c.stage.height());
        EXPECT_NEAR(box.imageWidth(), c.fitted.width(), 0.01);
        EXPECT_NEAR(box.imageHeight(), c.fitted.height(), 0.01);
        EXPECT_NEAR(box.clipWidth(), c.cut.width(), 0.01);
        EXPECT_NEAR(box.clipHeight(), c.cut.height(), 0.01);
        EXPECT_EQ(box.previewClipped(), c.angle != 0);
    }
}

TEST(ImageLightboxLayout, WheelStepsZoomInUpAndOutDown) {
    ImageLightboxController box(pngOf(40, 30), ImageEditHost{}, nullptr);
    box.wheel(-120);
    EXPECT_DOUBLE_EQ(box.zoom(), 1.1);
    box.wheel(120);
    EXPECT_DOUBLE_EQ(box.zoom(), 1.1 * 0.9);
}

// The zoomed area moves under a drag but never leaves the stage.
TEST(ImageLightboxLayout, PanStaysWithinTheStageAtEveryZoom) {
    ImageLightboxController box(pngOf(40, 30), ImageEditHost{}, nullptr);
    box.setStageSize(800, 600);
    box.pan(50, 50);
    EXPECT_EQ(QPointF(box.panX(), box.panY()), QPointF(0, 0)) << "nothing to move at 1";
    box.wheel(-1);
    box.wheel(-1);  // 1.21: 168 × 126 of slack
    box.pan(-100, -50);
    EXPECT_NEAR(box.panX(), -100, 1e-9);
    EXPECT_NEAR(box.panY(), -50, 1e-9);
    box.pan(-500, -500);
    EXPECT_NEAR(box.panX(), -168, 1e-9);
    EXPECT_NEAR(box.panY(), -126, 1e-9);
    // Zooming out below 1 brings the area back inside.
    for (int i = 0; i < 3; ++i) box.wheel(1);
    EXPECT_NEAR(box.panX(), 0, 1e-9);
    EXPECT_NEAR(box.panY(), 0, 1e-9);
    box.pan(500, 500);
    EXPECT_NEAR(box.panX(), 800 - 800 * box.zoom(), 1e-9);
    EXPECT_NEAR(box.panY(), 600 - 600 * box.zoom(), 1e-9);
}

// A pinch scales the zoom it started from and stays within 0.1..5 (the wheel
// is not held to that range).
TEST(ImageLightboxLayout, PinchesStayBetweenATenthAndFiveTimes) {
    ImageLightboxController box(pngOf(40, 30), ImageEditHost{}, nullptr);
    box.setStageSize(800, 600);
    struct Case {
        double start, scale, want;
    };
    const Case cases[] = {{1, 2, 2}, {2, 4, 5}, {1, 0.05, 0.1}, {0.5, 1, 0.5}};
    for (const Case& c : cases) {
        box.pinchTo(c.start, c.scale);
        EXPECT_DOUBLE_EQ(box.zoom(), c.want) << c.start << " x " << c.scale;
    }
    for (int i = 0; i < 40; ++i) box.wheel(-1);
    EXPECT_GT(box.zoom(), 5);
}

}  // namespace image_view_window_test

namespace image_view_window_test {

// Crop from the lightbox: the editor opens over it, 1:1 cuts the middle
// square, and Save stores that square as a new PNG at its natural size.
TEST_F(ImageViewWindowTest, CropFromTheLightboxStoresTheCutSquare) {
    SecureTempManager::instance();
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::white);
    wide.setPixel(100, 0, qRgb(255, 0, 0));  // the cut's top-left corner
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    pictures.insert(QStringLiteral("att://wide.png"), bytes);
    insertImage(QStringLiteral("att://wide.png"), {{QStringLiteral("width"), 300.0}});
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(find(QStringLiteral("imageArea"))));
    frames();
    ASSERT_TRUE(find(QStringLiteral("imageLightbox")));

    // Escape leaves the editor with nothing stored, the lightbox still open.
    click(find(QStringLiteral("cropButton")));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("cropArea")) && find(QStringLiteral("cropArea"))->isVisible(); }));
    EXPECT_TRUE(find(QStringLiteral("cropHandle_t"))->isVisible()) << "edge handles with a free cut";
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return !find(QStringLiteral("imageCropEditor")); }));
    EXPECT_TRUE(find(QStringLiteral("imageLightbox")));
    EXPECT_TRUE(imported.isEmpty());

    click(find(QStringLiteral("cropButton")));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("cropArea")) && find(QStringLiteral("cropArea"))->isVisible(); }));
    click(find(QStringLiteral("cropChip_1")));
    EXPECT_FALSE(find(QStringLiteral("cropHandle_t"))->isVisible()) << "a ratio moves corners only";
    click(find(QStringLiteral("cropSaveButton")));
    ASSERT_TRUE(waitUntil([this] { return image() && image()->imageUrl() != QStringLiteral("att://wide.png"); }));
    ASSERT_EQ(imported.size(), 1);
    EXPECT_TRUE(QFileInfo(imported.first()).fileName().startsWith(QStringLiteral("imgedit_")));
    const QImage stored = QImage::fromData(pictures.value(image()->imageUrl()), "PNG");
    EXPECT_EQ(stored.size(), QSize(200, 200));
    EXPECT_EQ(stored.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(stored.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_FALSE(image()->meta(QStringLiteral("width")).isValid()) << "a cut shows at its natural size";
    ASSERT_TRUE(waitUntil([this] { return !find(QStringLiteral("imageLightbox")) && !find(QStringLiteral("imageCropEditor")); }));
}

// The view's menu sits in the editor's registry under the node id while
// the view exists; the editor opens it from there, and it goes with the view.
TEST_F(ImageViewWindowTest, TheImageMenuIsRegisteredByNodeIdWhileTheViewLives) {
    pictures.insert(QStringLiteral("att://a.png"), pngOf(100, 100));
    insertImage(QStringLiteral("att://a.png"));
    ASSERT_TRUE(state()->embeddedBlocks().embeddedBlockMenus().contains(QStringLiteral("img")));
    EXPECT_FALSE(state()->embeddedBlocks().openEmbeddedBlockMenu(QStringLiteral("other"), QPointF(10, 10)));
    EXPECT_TRUE(state()->embeddedBlocks().openEmbeddedBlockMenu(QStringLiteral("img"), QPointF(10, 10)));
    ASSERT_TRUE(state()->menus().blockCleanMenu());
    EXPECT_TRUE(findItem(editor->menusOverlay(), QStringLiteral("blockRow_replace")));
    state()->menus().closeBlockCleanMenu();
    frames();

    state()->editor()->execute(request<DeleteNodeRequest>(QStringLiteral("img")));
    ASSERT_TRUE(waitUntil([this] { return !state()->embeddedBlocks().embeddedBlockMenus().contains(QStringLiteral("img")); }));
    EXPECT_FALSE(state()->embeddedBlocks().openEmbeddedBlockMenu(QStringLiteral("img"), QPointF(10, 10)));
}

}  // namespace image_view_window_test

namespace image_view_window_test {

// The lightbox's picture starts over the picture in the note and settles in
// the middle; zoomed in, a drag on it moves the area and does not close it.
TEST_F(ImageViewWindowTest, TheLightboxFliesFromTheNoteAndPansWhenZoomed) {
    pictures.insert(QStringLiteral("att://a.png"), pngOf(400, 300));
    insertImage(QStringLiteral("att://a.png"), {{QStringLiteral("width"), 200.0}});
    QQuickItem* box = find(QStringLiteral("imageBox"));
    ASSERT_TRUE(box);
    const QRectF inNote = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(find(QStringLiteral("imageArea"))));
    frames();
    auto* lightbox = qobject_cast<ImageLightboxController*>(DialogController::topDialog());
    ASSERT_TRUE(lightbox);
    EXPECT_EQ(lightbox->originRect(), inNote);
    QQuickItem* picture = find(QStringLiteral("lightboxPicture"));
    ASSERT_TRUE(picture);
    auto sceneRect = [picture] { return picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height())); };
    // Where the flight starts is the origin above; its first frames run on the wall clock, too fast to catch on a busy machine.
    ASSERT_TRUE(waitUntil([&] { return QLineF(sceneRect().center(), QPointF(450, 72 + (1100 - 72 - 88) / 2.0)).length() < 1; }))
        << "and settles in the middle of the page";

    for (int i = 0; i < 3; ++i) lightbox->wheel(-120);
    const QPoint from = centreOf(picture);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 5; ++step) QTest::mouseMove(&window, from - QPoint(10 * step, 6 * step));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, from - QPoint(50, 30));
    frames();
    EXPECT_NEAR(lightbox->panX(), -50, 0.5);
    EXPECT_NEAR(lightbox->panY(), -30, 0.5);
    EXPECT_DOUBLE_EQ(find(QStringLiteral("lightboxZoomArea"))->x(), lightbox->panX());
    EXPECT_TRUE(find(QStringLiteral("imageLightbox"))) << "a drag on the picture is no tap beside it";
    lightbox->requestClose();
    ASSERT_TRUE(waitUntil([this] { return !find(QStringLiteral("imageLightbox")); }));
}

}  // namespace image_view_window_test
