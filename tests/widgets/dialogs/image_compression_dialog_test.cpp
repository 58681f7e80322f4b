// The compression dialog: the sizes it shows, what its buttons give, the
// previews it keeps, and the import step that asks it or not by the settings.
#include "dialog_view_fixture.h"

#include "core/app_settings/app_settings.h"
#include "widgets/dialogs/image_compression_dialog.h"

#include <QtCore/QBuffer>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>

namespace image_compression_dialog_test {

using Result = std::optional<ImageCompressionDialogResult>;

TEST(ImageCompressionDialogSizes, SizesAndSavingAreWrittenAsTheUserReadsThem) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1536, "1.5 KB"}, Case{600 * 1024, "600.0 KB"},
                          Case{3 * 1048576, "3.00 MB"}})
        EXPECT_EQ(ImageCompressionDialogState::formatSize(c.bytes), QLatin1String(c.text));
    EXPECT_EQ(ImageCompressionDialogState::savingPercent(3 * 1048576, 600 * 1024), QStringLiteral("80"));
    EXPECT_EQ(ImageCompressionDialogState::savingPercent(100, 100), QStringLiteral("0"));
    EXPECT_EQ(ImageCompressionDialogState::savingPercent(0, 0), QStringLiteral("0"));
}

void pump() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A compressor the test finishes by hand, in any order.
struct HeldCompressor {
    struct Pending {
        int quality;
        std::shared_ptr<QPromise<CompressionResult>> promise;
    };
    QList<Pending> pending;
    ImageCompressionDialogState::Compressor fn() {
        return [this](QByteArray, int maxSide, int quality) -> QCoro::Task<CompressionResult> {
            EXPECT_EQ(maxSide, 2048);
            auto promise = std::make_shared<QPromise<CompressionResult>>();
            promise->start();
            pending << Pending{quality, promise};
            QFuture<CompressionResult> f = promise->future();
            co_return co_await f;
        };
    }
    void finish(int index, qsizetype size) {
        CompressionResult r{QByteArray(size, 'j'), size, true};
        pending[index].promise->addResult(r);
        pending[index].promise->finish();
    }
};

TEST(ImageCompressionDialogState, ALatePreviewIsDroppedAndTheButtonsGiveTheirChoice) {
    HeldCompressor held;
    ImageCompressionDialogState dialog(QByteArray(3 * 1048576, 'p'), QStringLiteral("photo.png"), 80);
    dialog.setCompressor(held.fn());
    dialog.updatePreview();
    EXPECT_TRUE(dialog.compressing());
    EXPECT_EQ(dialog.compressedText(), QStringLiteral("..."));
    EXPECT_EQ(dialog.badge(), QString());
    dialog.setQuality(60);
    dialog.updatePreview();
    // The newer preview ends first; the older one, ending later, is dropped.
    held.finish(1, 600 * 1024);
    pump();
    held.finish(0, 900 * 1024);
    pump();
    EXPECT_FALSE(dialog.compressing());
    EXPECT_EQ(dialog.originalText(), QStringLiteral("3.00 MB"));
    EXPECT_EQ(dialog.compressedText(), QStringLiteral("600.0 KB"));
    EXPECT_EQ(dialog.badge(), QStringLiteral("-80%"));
    dialog.setRemember(true);
    dialog.compress();
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->bytes.size(), 600 * 1024);
    EXPECT_EQ((std::tuple{dialog.result()->compress, dialog.result()->remember, dialog.result()->quality}), (std::tuple{true, true, 60}));

    ImageCompressionDialogState keep(QByteArray(2000, 'p'), QStringLiteral("a.png"), 80);
    keep.setRemember(true);
    keep.keepOriginal();
    EXPECT_EQ(keep.result(), (ImageCompressionDialogResult{QByteArray(2000, 'p'), true, false, 80}));
}

class ImageCompressionDialogView : public DialogViewTest {};

TEST_F(ImageCompressionDialogView, TheDialogShowsTheSizesAndTheRememberedChoiceReachesTheSettings) {
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        openWindow(900, 700);
        AppSettings settings;
        std::optional<AppSettings> applied;
        auto prepare = imageCompressionPreparer([this] { return page(); }, [&settings] { return settings; },
                                                [&applied](const AppSettings& next) { applied = next; });
        // A picture of a noise pattern, large enough to be asked about.
        QImage noise(900, 700, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xff000000u);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG");
        ASSERT_GT(png.size(), 500 * 1024);
        auto task = prepare(QStringLiteral("noise.png"), png);
        shown();
        auto* dialog = top<ImageCompressionDialogState>();
        ASSERT_TRUE(dialog);
        QElapsedTimer waited;
        waited.start();
        while (dialog->compressing() && waited.elapsed() < 10000) settle(20);
        ASSERT_FALSE(dialog->compressing());
        EXPECT_EQ(dialog->quality(), 80);
        EXPECT_TRUE(dialog->badge().startsWith('-'));
        keep(grab(), chinese ? QStringLiteral("image_compression_dialog_zh") : QStringLiteral("image_compression_dialog_en"));
        click(find(QStringLiteral("rememberChoice")));
        click(find(QStringLiteral("compressButton")));
        const std::optional<QByteArray> stored = runSync(std::move(task));
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->startsWith("\xff\xd8")) << "a JPEG";
        ASSERT_TRUE(applied);
        EXPECT_TRUE(applied->imageAutoCompress);
        EXPECT_EQ(applied->imageCompressionQuality, 80);
        EXPECT_TRUE(applied->imageCompressionEnabled);
        ASSERT_TRUE(goneSoon(QStringLiteral("imageCompressionDialog")));
    }
}

TEST_F(ImageCompressionDialogView, KeepOriginalRememberedTurnsCompressionOffAndNoAnswerStoresNothing) {
    openWindow(900, 700);
    AppSettings settings;
    settings.imageCompressionThresholdKb = 1;
    std::optional<AppSettings> applied;
    auto prepare = imageCompressionPreparer([this] { return page(); }, [&settings] { return settings; },
                                            [&applied](const AppSettings& next) { applied = next; });
    const QByteArray bytes(4096, 'x');
    auto task = prepare(QStringLiteral("big.jpg"), bytes);
    shown();
    auto* dialog = top<ImageCompressionDialogState>();
    ASSERT_TRUE(dialog);
    dialog->setRemember(true);
    click(find(QStringLiteral("keepOriginalButton")));
    EXPECT_EQ(runSync(std::move(task)), bytes);
    ASSERT_TRUE(applied);
    EXPECT_FALSE(applied->imageCompressionEnabled);

    // A dialog that goes away without a button cancels the import.
    auto dropped = prepare(QStringLiteral("big.jpg"), bytes);
    shown();
    ASSERT_TRUE(top<ImageCompressionDialogState>());
    openWindow(900, 700);  // the window and its dialog are gone
    EXPECT_EQ(runSync(std::move(dropped)), std::nullopt);
}

TEST(ImageCompressionStep, TheSettingsDecideWhetherToAsk) {
    AppSettings s;
    s.imageCompressionThresholdKb = 500;
    EXPECT_EQ(compressionStepFor(s, QStringLiteral("a.PNG"), 500 * 1024), CompressionStep::store) << "exactly the threshold";
    EXPECT_EQ(compressionStepFor(s, QStringLiteral("a.PNG"), 500 * 1024 + 1), CompressionStep::ask);
    EXPECT_EQ(compressionStepFor(s, QStringLiteral("a.pdf"), 5000 * 1024), CompressionStep::store);
    s.imageAutoCompress = true;
    EXPECT_EQ(compressionStepFor(s, QStringLiteral("a.webp"), 5000 * 1024), CompressionStep::compress);
    s.imageCompressionEnabled = false;
    EXPECT_EQ(compressionStepFor(s, QStringLiteral("a.webp"), 5000 * 1024), CompressionStep::store);
}

}  // namespace image_compression_dialog_test
