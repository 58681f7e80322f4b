// The menus overlay of the editor: one QML item over the window's content,
// made the first time a menu, the toolbar or the slash menu shows.
#include "widgets/rich_doc_editor/editor_menus_model.h"
#include "widgets/rich_doc_editor/rich_doc_editor_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_toolbar.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

QQmlEngine* RichDocEditor::viewEngine() {
    QQmlEngine* engine = qmlEngine(this);
    if (!engine && window()) engine = qmlEngine(window()->contentItem());
    if (!engine) {
        if (!ownEngine_) {
            ownEngine_ = std::make_unique<QQmlEngine>();
            ownEngine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        }
        engine = ownEngine_.get();
    }
    return engine;
}

void RichDocEditor::refreshOverlayGeometry() {
    if (!state_ || !window() || !window()->contentItem()) return;
    QQuickItem* content = window()->contentItem();
    state_->overlay().setOverlayGeometry(QRectF(content->mapToGlobal(QPointF(0, 0)), content->size()));
}

void RichDocEditor::updateMenusOverlay(bool force) {
    if (!state_ || !menusModel_ || menusOverlay_ || !window()) return;
    const bool anything = force || state_->menus().contextMenu() || state_->menus().headerFieldMenu() ||
                          state_->slashMenu().slashMenu_.showing ||
                          state_->selectionToolbar().selectionToolbarShown() || state_->links().wikiCompletion().showing ||
                          state_->links().linkDialog() || state_->links().linkMenuOpen() || state_->links().linkCard() ||
                          state_->menus().blockCleanMenu().has_value();
    if (!anything) return;
    QQmlComponent component(viewEngine(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/rich_doc_editor/EditorMenusOverlay.qml")));
    if (!component.isReady()) {
        qWarning().noquote() << "[WYS] menus overlay:" << component.errorString();
        return;
    }
    QObject* made = component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(menusModel_)}});
    menusOverlay_ = qobject_cast<QQuickItem*>(made);
    if (!menusOverlay_) {
        qWarning().noquote() << "[WYS] menus overlay:" << component.errorString();
        delete made;
        return;
    }
    QQmlEngine::setObjectOwnership(menusOverlay_, QQmlEngine::CppOwnership);
    // Goes with the window's content when the window goes first.
    menusOverlay_->setParent(window()->contentItem());
    menusOverlay_->setParentItem(window()->contentItem());
    refreshOverlayGeometry();
    // The model's values were read before the overlay existed.
    Q_EMIT menusModel_->changed();
    Q_EMIT menusModel_->linkCardChanged();
}

void RichDocEditor::installStartNumberDialog() {
    if (!state_ || !menusModel_) return;
    QPointer<EditorMenusModel> model = menusModel_;
    state_->menus().startNumberDialogPresenter = [this, model](QString initial) -> QCoro::Task<std::optional<qint64>> {
        if (!model) co_return std::nullopt;
        // The overlay draws the dialog; it must exist before it is asked.
        updateMenusOverlay(true);
        Q_EMIT model->startNumberRequested(initial);
        const qint64 number = co_await qCoro(model.data(), &EditorMenusModel::startNumberFinished);
        co_return number >= 1 ? std::optional<qint64>(number) : std::nullopt;
    };
}
