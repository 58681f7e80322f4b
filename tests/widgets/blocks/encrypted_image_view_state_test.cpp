// One image of a note: its size, the retries of a failing load, resizing by
// the edge, the menu's marks and names, and Copy Image giving PNG.
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "support/image_bytes.h"
#include "utils/coro.h"
#include "widgets/blocks/encrypted_image_view_state.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace encrypted_image_view_state_test {

using namespace std::chrono_literals;

QByteArray picture(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    return test_images::encode(image, format);
}

TEST(EncryptedImageView, SizesNamesAndMenuMarks) {
    using V = EncryptedImageViewState;
    const QSizeF portrait(600, 1200);
    EXPECT_EQ(V::imageBoxSize(portrait, std::nullopt), QSizeF(400, 800));
    EXPECT_EQ(V::imageBoxSize(portrait, 1000.0), QSizeF(400, 800));
    EXPECT_EQ(V::imageBoxSize(portrait, 300.0), QSizeF(300, 600));
    EXPECT_EQ(V::imageBoxSize(QSizeF(640, 480), std::nullopt), QSizeF(640, 480));
    EXPECT_EQ(V::imageBoxSize(std::nullopt, std::nullopt), std::nullopt);

    const QList<std::pair<QString, QString>> names = {
        {"att://a%20b/photo.jpeg", "image_42.jpeg"}, {"att://x/p.JPG", "image_42.JPG"},
        {"att://x/p.tiff2", "image_42.png"},         {"att://x/noext", "image_42.png"},
        {"qv://asset/icons/a.gif", "image_42.gif"},
    };
    for (const auto& [url, name] : names) EXPECT_EQ(V::suggestedSaveName(url, 42), name) << url.toStdString();

    auto marked = [](const QString& align) {
        QStringList ids;
        for (const auto& r : V::menuRows(align)) {
            if (r.trailing == QStringLiteral("\u2713")) ids << r.id;
        }
        return ids;
    };
    EXPECT_EQ(marked("center"), QStringList{"align_center"});
    EXPECT_EQ(marked(""), QStringList{"align_left"}) << "no alignment reads as left";
    EXPECT_EQ(marked("right"), QStringList{"align_right"});
    EXPECT_FALSE(V::isLoadableUrl("/home/me/a.png"));
    EXPECT_FALSE(V::isLoadableUrl("https://x.org/a.png"));
}

TEST(EncryptedImageView, ThreeRetriesThenFailedAndSuccessOnTheThirdAttempt) {
    auto timers = std::make_shared<ManualTimerSource>();
    int asked = 0;
    int answerOn = 0;  // 0: never
    const QByteArray png = picture(600, 1200, "PNG");
    ImageViewHost host;
    host.resolve = [&](QString) -> QCoro::Task<std::optional<QByteArray>> {
        ++asked;
        if (asked == 2 && answerOn == 0) throw std::runtime_error("vault busy");
        if (answerOn != 0 && asked >= answerOn) co_return png;
        co_return QByteArray();
    };
    {
        EncryptedImageViewState view("att://r1", host, timers);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(view.display(), EncryptedImageViewState::Display::loading);
        timers->advance(119ms);
        EXPECT_EQ(asked, 1);
        timers->advance(1ms);
        EXPECT_EQ(asked, 2);
        timers->advance(300ms);
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(view.display(), EncryptedImageViewState::Display::loading) << "a retry keeps loading";
        timers->advance(600ms);
        EXPECT_EQ(asked, 4);
        EXPECT_EQ(view.display(), EncryptedImageViewState::Display::failed);
        timers->advance(5000ms);
        EXPECT_EQ(asked, 4) << "asked four times in all";
    }
    asked = 0;
    answerOn = 3;
    EncryptedImageViewState view("att://r2", host, timers);
    timers->advance(120ms);
    timers->advance(300ms);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(view.display(), EncryptedImageViewState::Display::shown);
    EXPECT_EQ(view.naturalSize(), QSizeF(600, 1200));

    EncryptedImageViewState plain("/tmp/a.png", host, timers);
    EXPECT_EQ(plain.display(), EncryptedImageViewState::Display::unsupported);
    EXPECT_EQ(asked, 3) << "no load for an unencrypted address";
}

TEST(EncryptedImageView, ResizeBoundsAndOnlyThePrimaryButton) {
    auto timers = std::make_shared<ManualTimerSource>();
    QList<QVariant> widths;
    ImageViewHost host;
    host.onMetadataChanged = [&widths](const QString& key, const QVariant& v) {
        if (key == QLatin1String("width")) widths << v;
    };
    EncryptedImageViewState view("/not/loaded.png", host, timers);
    view.startResize(100, 300, std::nullopt, false);
    view.moveResize(500);
    EXPECT_FALSE(view.liveWidth()) << "a secondary press starts nothing";
    view.startResize(100, 0, std::nullopt, true);
    EXPECT_EQ(view.liveWidth(), 200.0) << "no rendered or stored width: 200";
    view.moveResize(-1000);
    EXPECT_EQ(view.liveWidth(), 50.0);
    view.moveResize(5000);
    EXPECT_EQ(view.liveWidth(), 2000.0);
    view.endResize();
    ASSERT_EQ(widths.size(), 1);
    EXPECT_EQ(widths.first().typeId(), QMetaType::Double) << "stored as a number";
    EXPECT_EQ(widths.first().toDouble(), 2000.0);
    EXPECT_FALSE(view.liveWidth());
}

TEST(EncryptedImageView, CopyGivesPngAndSaveAsWritesTheBytes) {
    auto timers = std::make_shared<ManualTimerSource>();
    auto clipboard = std::make_unique<MemoryClipboard>();
    auto* board = clipboard.get();
    Clipboard::setInstance(std::move(clipboard));
    auto dialogs = std::make_unique<MemoryFileOpenDialog>();
    auto* files = dialogs.get();
    FileOpenDialog::setInstance(std::move(dialogs));
    QStringList toasts;
    const QByteArray jpeg = picture(30, 20, "JPG");
    ImageViewHost host;
    host.resolve = [&jpeg](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return jpeg; };
    host.toast = [&toasts](const QString& m) { toasts << m; };
    host.nowMs = [] { return qint64(77); };

    EncryptedImageViewState loading("att://x/a.jpg", ImageViewHost{}, timers);
    EXPECT_FALSE(loading.copyImage()) << "nothing to copy while loading";

    EncryptedImageViewState view("att://x/a.jpg", host, timers);
    ASSERT_EQ(view.display(), EncryptedImageViewState::Display::shown);
    ASSERT_TRUE(view.copyImage());
    const QByteArray copied = board->data(QStringLiteral("image/png"));
    EXPECT_TRUE(copied.startsWith("\x89PNG")) << "JPEG bytes are encoded as PNG";
    QImage back;
    EXPECT_TRUE(back.loadFromData(copied, "PNG"));
    EXPECT_EQ(back.size(), QSize(30, 20));

    QTemporaryDir dir;
    const QString target = dir.filePath("out.jpg");
    files->answer(target);
    EXPECT_TRUE(coro::waitFor(view.saveAs()));
    EXPECT_EQ(files->suggestedNames(), QStringList{"image_77.jpg"});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), jpeg) << "saved unchanged";
    EXPECT_EQ(toasts.size(), 2);

    FileOpenDialog::setInstance(nullptr);
    Clipboard::setInstance(nullptr);
}

}  // namespace encrypted_image_view_state_test
