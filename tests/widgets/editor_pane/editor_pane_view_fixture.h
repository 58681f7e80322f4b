#pragma once
// The pane's QML view in a window on the offscreen platform, with a real
// note of the test vault.
#include "editor_pane_fixture.h"

#include "support/quick_items.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace editor_pane_test {

class EditorPaneViewTest : public EditorPaneTest {
protected:
    void TearDown() override {
        delete view;
        view = nullptr;
        window.reset();
        EditorPaneTest::TearDown();
    }

    EditorPaneState& create(std::shared_ptr<NoteEntry> note, const std::function<void(EditorPaneArgs&)>& edit = {}) {
        EditorPaneArgs a = argsFor(std::move(note));
        a.paperColorHex = QStringLiteral("#EFF3E8");
        if (edit) edit(a);
        panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
        return *panes.back();
    }

    // The pane `paneSize` wide in a window `windowSize` wide.
    void showView(EditorPaneState& pane, QSize windowSize, std::optional<QSize> paneSize = std::nullopt,
                  const QVariantMap& extra = {}) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/editor_pane/EditorPane.qml")));
        // Qt crashes creating a component that failed to compile; say why instead.
        ASSERT_FALSE(component.isError()) << qPrintable(component.errorString());
        QVariantMap props = extra;
        props.insert(QStringLiteral("paneState"), QVariant::fromValue(&pane));
        QObject* made = component.createWithInitialProperties(props);
        ASSERT_NE(made, nullptr) << qPrintable(component.errorString());
        view = qobject_cast<QQuickItem*>(made);
        window = std::make_unique<QQuickWindow>();
        window->resize(windowSize);
        view->setParentItem(window->contentItem());
        view->setSize(paneSize.value_or(windowSize));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }

    void loadAndShow(EditorPaneState& pane, QSize windowSize = {800, 600}, std::optional<QSize> paneSize = std::nullopt,
                     const QVariantMap& extra = {}) {
        runSync(pane.load());
        showView(pane, windowSize, paneSize, extra);
        frame(pane);
        settle();
    }

    QQuickItem* part(const char* name) { return quick_items::find(view, QString::fromLatin1(name)); }
    // Shown, and every item above it shown too.
    bool shows(const char* name) {
        QQuickItem* item = part(name);
        return item && item->isVisible() && item->opacity() > 0;
    }

    // Waits for the window's next frame. Positioners and layouts place their
    // items only in a frame, so an item's place is the one the user sees only
    // after it; events alone can run out before the frame is due.
    void nextFrame() {
        QSignalSpy frames(window.get(), &QQuickWindow::afterFrameEnd);
        window->update();
        ASSERT_TRUE(frames.wait(5000)) << "the window drew no frame";
    }

    // A click where the item is drawn; what the click changed is laid out
    // before the test looks.
    void clickOn(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QPointer<QQuickItem> target = item;
        nextFrame();
        ASSERT_FALSE(target.isNull()) << "the item went before it was drawn";
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        settle();
        nextFrame();
    }

    void wheel(QPointF at, int deltaY, Qt::KeyboardModifiers mods) {
        QWheelEvent e(at, window->mapToGlobal(at), QPoint(), QPoint(0, deltaY), Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
        QCoreApplication::sendEvent(window.get(), &e);
        settle();
    }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* view = nullptr;
};

}  // namespace editor_pane_test
