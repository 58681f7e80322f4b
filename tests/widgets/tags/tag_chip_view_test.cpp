// Builds the chip views offscreen and checks what a person would see.
#include "core/tags/tag_domains.h"
#include "core/tags/tag_service.h"
#include "support/coro.h"
#include "widgets/tags/tag_chip_cache.h"
#include "widgets/tags/tag_chip_model.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>

#include <memory>

namespace {

class ChipViewTest : public ::testing::Test {
protected:
    void SetUp() override { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

    QQuickItem* create(const QByteArray& qml) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tessik\n" + qml, QUrl(QStringLiteral("inline.qml")));
        QObject* obj = component.create();
        if (!obj) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        item.reset(qobject_cast<QQuickItem*>(obj));
        return item.get();
    }
    template <typename T = QQuickItem>
    T* child(const char* name) const {
        return item ? item->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    QImage render(QQuickItem* root) {
        window = std::make_unique<QQuickWindow>();
        window->resize(200, 60);
        window->setColor(Qt::white);
        root->setParentItem(window->contentItem());
        window->show();
        return window->grabWindow();
    }

    QQmlEngine engine;
    std::unique_ptr<QQuickItem> item;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace

TEST_F(ChipViewTest, ChipShowsLabelCountAndSize) {
    QQuickItem* chip = create(R"(QVTagChip { label: "  Reading  "; count: 120 })");
    ASSERT_TRUE(chip);
    auto* label = child<QQuickItem>("label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), "Reading");
    EXPECT_TRUE(child<QQuickItem>("countBadge")->isVisible());
    EXPECT_FALSE(child<QQuickItem>("materialIcon")->isVisible());
    EXPECT_GT(chip->implicitWidth(), label->implicitWidth() + 16);
    EXPECT_GT(chip->implicitHeight(), 12);

    chip->setProperty("dense", true);
    const qreal dense = chip->implicitHeight();
    chip->setProperty("dense", false);
    EXPECT_LT(dense, chip->implicitHeight());
}

TEST_F(ChipViewTest, NarrowChipElidesItsLabel) {
    QStringList warnings;
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type != QtDebugMsg && sink) sink->append(msg);
        });
    QQuickItem* chip = create(R"(QVTagChip { width: 70; label: "A rather long tag name"; count: 3 })");
    qInstallMessageHandler(previous);
    sink = nullptr;
    ASSERT_TRUE(chip);
    auto* label = child<QQuickItem>("label");
    EXPECT_LT(label->width(), label->implicitWidth());
    EXPECT_TRUE(label->property("truncated").toBool());
    EXPECT_LE(child<QQuickItem>("content")->width(), 70);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ChipViewTest, StyleJsonDrivesIconCheckAndColours) {
    QQuickItem* chip = create(R"(QVTagChip {
        label: "Code"
        tagStyle: ({ semantic: "info", variant: "filled", icon: { type: "material", value: "code" } })
        selectable: true
        selected: true
    })");
    ASSERT_TRUE(chip);
    auto* model = chip->property("model").value<TagChipModel*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->variant(), "filled");
    EXPECT_TRUE(child<QQuickItem>("materialIcon")->isVisible());
    EXPECT_TRUE(child<QQuickItem>("checkSlot")->isVisible());
    EXPECT_EQ(child<QQuickItem>("label")->property("color").value<QColor>(), model->foreground());
    EXPECT_EQ(child<QQuickItem>("chipBody")->property("color").value<QColor>().rgba(), 0xFF2563EBu);
}

TEST_F(ChipViewTest, FilledChipPaintsItsColour) {
    QQuickItem* chip = create(R"(QVTagChip { label: "Work"; colorHex: "#DC2626"; filled: true })");
    ASSERT_TRUE(chip);
    const QImage shot = render(chip);
    ASSERT_FALSE(shot.isNull());
    const int y = static_cast<int>(chip->implicitHeight() / 2 * shot.devicePixelRatio());
    EXPECT_EQ(QColor(shot.pixel(4, y)).rgb(), QColor(0xDC2626).rgb());
    EXPECT_EQ(QColor(shot.pixel(static_cast<int>(chip->implicitWidth() + 10), y)).rgb(), QColor(Qt::white).rgb());
}

TEST_F(ChipViewTest, TapsReachTheRightSignal) {
    QQuickItem* chip = create(R"(QVTagChip { label: "x"; selectable: true; selected: true; selectionEnabled: true })");
    ASSERT_TRUE(chip);
    QSignalSpy toggled(chip, SIGNAL(selectionToggled(bool)));
    QSignalSpy tapped(chip, SIGNAL(tapped()));
    auto* model = chip->property("model").value<TagChipModel*>();
    model->tap();
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_FALSE(toggled.first().at(0).toBool());
    chip->setProperty("tapEnabled", true);
    model->tap();
    EXPECT_EQ(tapped.count(), 1);
    EXPECT_EQ(toggled.count(), 1);
}

TEST_F(ChipViewTest, CachedChipShowsTheTagName) {
    TagDomainService domains;
    TagServiceV2 store;
    store.setDomainService(&domains);
    TagServiceV2::setInstance(&store);
    TagFiles f;
    f.write = [](QString, QByteArray) -> QCoro::Task<void> { co_return; };
    runSync(store.loadWithFiles(f));
    runSync(store.createTag("Machine learning", "ml"));
    TagChipCache::clear();

    QQuickItem* chip = create(R"(CachedTagChip { tagId: "ml" })");
    ASSERT_TRUE(chip);
    EXPECT_EQ(child<QQuickItem>("label")->property("text").toString(), "Machine learning");
    EXPECT_EQ(chip->property("radius").toReal(), 12);
    EXPECT_GT(chip->implicitWidth(), 14);
    item.reset();
    TagChipCache::clear();
    TagServiceV2::setInstance(nullptr);
}

TEST_F(ChipViewTest, EffectChipsBuildWithoutErrors) {
    QStringList warnings;
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type != QtDebugMsg && sink) sink->append(msg);
        });
    QQuickItem* chip = create(R"(Item {
        width: 300; height: 80
        Rectangle { id: back; anchors.fill: parent; color: "orange" }
        QVTagChip { objectName: "gradientChip"; label: "Ocean"
            tagStyle: ({ variant: "gradient", gradient: { colors: ["#06B6D4", "#3B82F6"], angle: 135, type: "linear" },
                         glow_intensity: 0.3, elevation: 2 }) }
        QVTagChip { objectName: "glassChip"; x: 120; label: "Glass"; backdrop: back
            tagStyle: ({ semantic: "work", variant: "glass" }) }
        QVTagChip { objectName: "pulsing"; x: 200; label: "Soon"; deadline: new Date(Date.now() + 3600000)
            tagStyle: ({ semantic: "work", dynamic: { time_based: { urgent_color: "danger", pulse_when_urgent: true } } }) }
    })");
    ASSERT_TRUE(chip);
    const QImage shot = render(chip);
    qInstallMessageHandler(previous);
    sink = nullptr;
    EXPECT_FALSE(shot.isNull());
    auto* gradient = child<QQuickItem>("gradientChip");
    ASSERT_TRUE(gradient);
    const QColor painted(shot.pixel(4, static_cast<int>(gradient->implicitHeight() / 2 * shot.devicePixelRatio())));
    EXPECT_GT(painted.blue(), 150) << "the gradient is painted, not the orange behind it";
    EXPECT_LT(painted.red(), 100);
    EXPECT_TRUE(gradient->findChild<QObject*>("gradientFill")->property("active").toBool());
    EXPECT_TRUE(gradient->findChild<QObject*>("glow")->property("active").toBool());
    EXPECT_TRUE(child<QQuickItem>("glassChip")->findChild<QObject*>("backdropBlur")->property("active").toBool());
    auto* pulsing = child<QQuickItem>("pulsing");
    EXPECT_TRUE(pulsing->property("model").value<TagChipModel*>()->pulse());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
