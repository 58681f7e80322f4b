// The lightbox's rules: dirty and clean turns, the straighten slider, closing
// with unsaved turns, and storing an edit only when the note took it.
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "support/image_bytes.h"
#include "utils/coro.h"
#include "widgets/blocks/image_lightbox_state.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace image_lightbox_state_test {

QByteArray jpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return test_images::encode(image, "JPG");
}

struct Recorder {
    QStringList toasts;
    QStringList imported;  // paths handed to the note
    QList<QByteArray> importedBytes;
    QList<std::pair<QString, bool>> metadata;  // key, has value
    int closes = 0;
    bool importFails = false;
    QString answer = QStringLiteral("cancel");
    std::optional<QByteArray> cropped;

    ImageEditHost host() {
        ImageEditHost h;
        h.onMetadataChanged = [this](const QString& key, const std::optional<QVariant>& v) {
            metadata.append({key, v.has_value()});
        };
        h.replaceImage = [this](QString path) -> QCoro::Task<std::optional<QString>> {
            imported << path;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) importedBytes << f.readAll();
            if (importFails) co_return std::nullopt;
            co_return QStringLiteral("att://") + QFileInfo(path).fileName();
        };
        h.cropImage = [this](QByteArray) -> QCoro::Task<std::optional<QByteArray>> {
            std::optional<QByteArray> answer = cropped;  // a returned member would be moved from
            co_return answer;
        };
        h.askDiscardRotation = [this]() -> QCoro::Task<QString> {
            QString reply = answer;
            co_return reply;
        };
        h.toast = [this](const QString& m) { toasts << m; };
        h.close = [this] { ++closes; };
        h.nowMs = [] { return qint64(1700000000123); };
        return h;
    }
};

TEST(ImageLightbox, TurnsSliderAndWhatTheToolbarOffers) {
    Recorder r;
    ImageLightboxState s(jpeg(40, 30), r.host());
    EXPECT_TRUE(s.canCrop());
    EXPECT_FALSE(s.canSave());
    for (int i = 0; i < 4; ++i) s.rotateRight();
    EXPECT_FALSE(s.dirty()) << "four right turns are clean again";
    s.rotateLeft();
    EXPECT_EQ(s.quarterTurns(), 3);
    EXPECT_TRUE(s.canSave());
    EXPECT_FALSE(s.canCrop()) << "no crop while a turn is pending";
    s.rotateRight();

    const QList<std::pair<double, double>> slider = {{0.6, 0}, {-0.99, 0}, {-1, -1}, {12.4, 12.4}, {60, 45}, {-90, -45}};
    for (const auto& [in, stored] : slider) {
        s.setSliderAngle(in);
        EXPECT_DOUBLE_EQ(s.fineAngle(), stored) << in;
    }
    s.setSliderAngle(12.4);
    EXPECT_EQ(s.angleText(), QStringLiteral("12°"));
    EXPECT_TRUE(s.previewClipped());
    s.resetAngle();
    EXPECT_FALSE(s.dirty());
}

TEST(ImageLightbox, ClosingAsksOnlyWithPendingTurns) {
    Recorder r;
    ImageLightboxState clean(jpeg(40, 30), r.host());
    coro::waitFor(clean.askToClose());
    EXPECT_EQ(r.closes, 1);

    Recorder d;
    ImageLightboxState turned(jpeg(40, 30), d.host());
    turned.rotateRight();
    coro::waitFor(turned.askToClose());
    EXPECT_EQ(d.closes, 0) << "cancel stays";
    d.answer = QStringLiteral("discard");
    coro::waitFor(turned.askToClose());
    EXPECT_EQ(d.closes, 1);
    EXPECT_TRUE(d.imported.isEmpty()) << "discard stores nothing";
}

TEST(ImageLightbox, SavingStoresAPngThroughAPrivateFileAndResetsWidthOnlyWhenStored) {
    struct Case {
        const char* name;
        int quarterTurns;
        double fine;
        bool importFails;
        QSize stored;  // empty: nothing stored
        bool widthReset;
    };
    const QList<Case> cases = {
        {"half turn keeps the width", 2, 0, false, {40, 30}, false},
        {"quarter turn resets it", 1, 0, false, {30, 40}, true},
        {"fine turn crops", 0, 10, false, {36, 24}, true},
        {"failed import keeps the width", 1, 0, true, {}, false},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.importFails = c.importFails;
        ImageLightboxState s(jpeg(40, 30), r.host());
        for (int i = 0; i < c.quarterTurns; ++i) s.rotateRight();
        s.setSliderAngle(c.fine);
        coro::waitFor(s.saveRotation());
        EXPECT_EQ(r.closes, 1) << c.name;
        EXPECT_FALSE(s.busy()) << c.name;
        ASSERT_EQ(r.imported.size(), 1) << c.name;
        const QString path = r.imported.first();
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("imgedit_1700000000123.png")) << c.name;
        EXPECT_TRUE(path.startsWith(SecureTempManager::instance().rootPath())) << "never the shared temp folder";
        EXPECT_FALSE(QFileInfo::exists(path)) << "removed after the import";
        QImage stored;
        ASSERT_TRUE(stored.loadFromData(r.importedBytes.first(), "PNG")) << c.name;
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(stored.size(), c.stored) << c.name;
        }
        const bool reset = r.metadata.contains(std::pair(QStringLiteral("width"), false));
        EXPECT_EQ(reset, c.widthReset) << c.name;
        EXPECT_EQ(r.toasts.size(), c.importFails ? 1 : 0) << c.name;
    }
}

TEST(ImageLightbox, APictureThatCannotTurnStoresNothing) {
    Recorder r;
    ImageLightboxState s("broken bytes", r.host());
    s.rotateRight();
    coro::waitFor(s.saveRotation());
    EXPECT_TRUE(r.imported.isEmpty()) << "the original bytes are not stored as an edit";
    EXPECT_TRUE(r.metadata.isEmpty());
    EXPECT_EQ(r.toasts.size(), 1);
    EXPECT_EQ(r.closes, 1);
}

TEST(ImageLightbox, CropStoresTheCroppedBytesAtNaturalSize) {
    Recorder r;
    ImageLightboxState s(jpeg(40, 30), r.host());
    coro::waitFor(s.crop());
    EXPECT_EQ(r.closes, 0) << "backing out of the crop editor stays";
    r.cropped = jpeg(10, 10);
    coro::waitFor(s.crop());
    EXPECT_EQ(r.closes, 1);
    ASSERT_EQ(r.importedBytes.size(), 1);
    EXPECT_EQ(r.importedBytes.first(), *r.cropped);
    EXPECT_TRUE(r.metadata.contains(std::pair(QStringLiteral("width"), false)));
}

}  // namespace image_lightbox_state_test
