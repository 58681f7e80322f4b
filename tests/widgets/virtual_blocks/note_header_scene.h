#pragma once
// A note header shown in a window on the offscreen platform, its callbacks
// recorded as lines of text ("title:Hello", "requestEditorFocus").
#include "../quick_fixture.h"
#include "core/blocks/virtual_nodes.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/virtual_blocks/note_header_controller.h"

#include <QtTest/QTest>

namespace note_header_scene {

inline QString optText(const std::optional<QString>& v) { return v ? *v : QStringLiteral("<none>"); }

class HeaderScene : public QuickFixture {
protected:
    void TearDown() override {
        delete controller.data();
        root_.reset();
    }

    NoteHeaderCallbacks recordingCallbacks() {
        NoteHeaderCallbacks cb;
        cb.onTitleChanged = [this](const QString& t) { log << "title:" + t; };
        cb.onSubtitleChanged = [this](const std::optional<QString>& v) { log << "subtitle:" + optText(v); };
        cb.onAuthorLineChanged = [this](const std::optional<QString>& v) { log << "author:" + optText(v); };
        cb.onAbstractTextChanged = [this](const std::optional<QString>& v) { log << "abstract:" + optText(v); };
        cb.onRequestEditorFocus = [this] { log << "requestEditorFocus"; };
        cb.onFieldEditingStarted = [this] { ++editingStarted; };
        cb.onFieldEditingEnded = [this] { ++editingEnded; };
        cb.onTagsClicked = [this](QQuickItem*) { log << "tags"; };
        cb.onTogglePin = [this] { log << "pin"; };
        cb.onToggleHidden = [this] { log << "hidden"; };
        cb.onToggleLock = [this] { log << "lock"; };
        cb.onPickDate = [this] { log << "date"; };
        cb.onBacklinkBadgeTap = [this] { log << "backlinks"; };
        cb.onNoteKindChanged = [this](NoteKind k) { log << "kind:" + noteKindName(k); };
        cb.onHeaderMetaPinnedChanged = [this] { log << "fold"; };
        cb.onCoverImageRemove = [this] { log << "coverRemove"; };
        cb.onCoverImagePick = [this]() -> QCoro::Task<std::optional<QString>> {
            log << "coverPick";
            co_return std::nullopt;
        };
        cb.resolveResourceBytes = [this](QString id) -> QCoro::Task<std::optional<QByteArray>> {
            log << "resolve:" + id;
            co_return coverBytes;
        };
        return cb;
    }

    // Shows a header for the fields; `adjust` may change the builder first.
    void show(blocks::NoteHeaderFields fields,
              const std::function<void(NoteHeaderComponentBuilder&)>& adjust = {}) {
        if (!root_) {
            load("import QtQuick\nWindow { width: 800; height: 700; color: 'white'\n"
                 "  Item { objectName: 'host'; anchors.fill: parent } }");
            // The pointer starts below the header, where no test leaves it:
            // a move to where an earlier test left it is no move at all.
            QTest::mouseMove(window(), QPoint(4, 696));
        }
        builder = std::make_shared<NoteHeaderComponentBuilder>();
        builder->paperColorHex = QStringLiteral("#FFFFFF");
        builder->callbacks = recordingCallbacks();
        builder->headerMetaPinned = false;
        if (adjust) adjust(*builder);
        auto node = std::make_shared<blocks::NoteHeaderNode>(std::move(fields));
        docedit::Document doc({node});
        auto vm = std::dynamic_pointer_cast<NoteHeaderViewModel>(builder->createViewModel(doc, 0, node));
        controller = new NoteHeaderController(builder.get(), *vm, timers, timers->clock());
        QQmlComponent component(&engine_,
                                QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/virtual_blocks/NoteHeader.qml")));
        QObject* obj = component.createWithInitialProperties({{"controller", QVariant::fromValue(controller.data())}});
        ASSERT_TRUE(obj) << component.errorString().toStdString();
        header = qobject_cast<QQuickItem*>(obj);
        controller->setItem(header);
        header->setParentItem(find(QStringLiteral("host")));
        header->setWidth(800);
        settle();
    }

    QQuickItem* part(const QString& name) { return findItem(header, name); }
    QPoint centre(QQuickItem* item) { return itemPoint(item, item->width() / 2, item->height() / 2); }
    void click(QQuickItem* item) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(item));
        settle();
    }
    void hover(const QPoint& p) {
        QTest::mouseMove(window(), p);
        settle();
    }
    void type(const char* text) {
        for (const char* p = text; *p; ++p) QTest::keyClick(window(), *p);
    }
    QPointF global(QQuickItem* item) { return window()->mapToGlobal(QPointF(centre(item))); }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::shared_ptr<NoteHeaderComponentBuilder> builder;
    QPointer<NoteHeaderController> controller;
    QQuickItem* header = nullptr;
    QStringList log;
    int editingStarted = 0;
    int editingEnded = 0;
    std::optional<QByteArray> coverBytes;
};

}  // namespace note_header_scene
