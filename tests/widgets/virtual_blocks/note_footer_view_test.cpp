// The links footer in a window: tabs, expansion, entries that open notes and
// entries of missing notes that do nothing.
#include "../quick_fixture.h"
#include "utils/bilingual.h"
#include "widgets/virtual_blocks/note_footer_builder.h"

#include <QtTest/QTest>

namespace note_footer_view_test {

using blocks::BacklinkEntry;

class NoteFooterViewTest : public QuickFixture {
protected:
    void TearDown() override {
        delete controller.data();
        root_.reset();
    }

    void show(QList<BacklinkEntry> incoming, QList<BacklinkEntry> outgoing) {
        load("import QtQuick\nWindow { width: 600; height: 400; color: 'white'\n"
             "  Item { objectName: 'host'; anchors.fill: parent } }");
        NoteFooterComponentBuilder builder;
        builder.paperColorHex = QStringLiteral("#FFFFFF");
        builder.callbacks.onOpenNote = [this](const QString& id, const QString& title) { log << "open:" + id + ":" + title; };
        builder.callbacks.onOpenNoteAtBlock = [this](const QString& id, const QString&, const QString& block) {
            log << "openAt:" + id + ":" + block;
        };
        auto node = std::make_shared<blocks::NoteFooterNode>(QStringLiteral("n1"), incoming, outgoing);
        docedit::Document doc({node});
        auto vm = std::dynamic_pointer_cast<NoteFooterViewModel>(builder.createViewModel(doc, 0, node));
        ASSERT_TRUE(vm);
        controller = new NoteFooterController(*vm, builder.callbacks);
        QQmlComponent component(&engine_,
                                QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/virtual_blocks/NoteFooter.qml")));
        QObject* obj = component.createWithInitialProperties({{"controller", QVariant::fromValue(controller.data())}});
        ASSERT_TRUE(obj) << component.errorString().toStdString();
        footer = qobject_cast<QQuickItem*>(obj);
        controller->setItem(footer);
        footer->setParentItem(find(QStringLiteral("host")));
        footer->setWidth(600);
        settle();
    }
    QQuickItem* part(const QString& name) { return findItem(footer, name); }
    void click(QQuickItem* item) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, itemPoint(item, item->width() / 2, item->height() / 2));
        settle(300);
    }

    QPointer<NoteFooterController> controller;
    QQuickItem* footer = nullptr;
    QStringList log;
};

TEST_F(NoteFooterViewTest, NoLinksShowNothing) {
    show({}, {});
    EXPECT_FALSE(footer->isVisible());
    EXPECT_EQ(footer->implicitHeight(), 0);
}

TEST_F(NoteFooterViewTest, TabsSelectAndExpandTheRowToggles) {
    setInterfaceChinese(false);
    show({}, {{"b", "Beta", std::nullopt, true}});
    EXPECT_FALSE(controller->expanded());
    EXPECT_FALSE(controller->outgoingSelected());
    EXPECT_EQ(controller->incomingCount(), 0);
    EXPECT_EQ(controller->outgoingCount(), 1);
    EXPECT_EQ(part("footerList")->height(), 0);

    click(part("outgoingTab"));
    EXPECT_TRUE(controller->expanded());
    EXPECT_TRUE(controller->outgoingSelected());
    EXPECT_GT(part("footerList")->height(), 0);
    click(part("outgoingTab"));  // the selected tab of an open footer changes nothing
    EXPECT_TRUE(controller->expanded());

    click(part("footerChevron"));
    EXPECT_FALSE(controller->expanded());
    EXPECT_TRUE(controller->outgoingSelected());

    click(part("incomingTab"));
    EXPECT_TRUE(controller->expanded());
    ASSERT_TRUE(part("footerEmpty"));
    EXPECT_TRUE(part("footerEmpty")->isVisible());
    EXPECT_EQ(part("footerEmpty")->property("text").toString(), QStringLiteral("No incoming links"));
}

TEST_F(NoteFooterViewTest, EntriesOpenNotesMissingOnesAreInert) {
    setInterfaceChinese(false);
    show({{"a", "", std::nullopt, true},
          {"n_gone", "n_gone", std::nullopt, false},
          {"c", "Gamma", QStringLiteral("n_1712345678901_3"), true}},
         {});
    click(part("incomingTab"));
    const QVariantList rows = controller->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap()["title"].toString(), QStringLiteral("Untitled"));
    EXPECT_TRUE(rows[1].toMap()["missing"].toBool());
    EXPECT_EQ(rows[2].toMap()["blockBadge"].toString(), QStringLiteral("n_171234\u2026"));
    click(part("footerEntry_0"));
    click(part("footerEntry_1"));
    click(part("footerEntry_2"));
    EXPECT_EQ(log, (QStringList{"open:a:", "openAt:c:n_1712345678901_3"}));
}

TEST_F(NoteFooterViewTest, ChineseLabels) {
    setInterfaceChinese(true);
    show({{"x", "x", std::nullopt, false}}, {});
    EXPECT_EQ(controller->incomingLabel(), QStringLiteral("入站"));
    EXPECT_EQ(controller->notCreatedLabel(), QStringLiteral("未创建"));
    EXPECT_EQ(controller->caption(), QStringLiteral("引用此页的笔记"));
    setInterfaceChinese(false);
}

}  // namespace note_footer_view_test
