// The editor's inline AI on screen: one QML item over the window's content
// for the result overlay, the instruction input and the template dialog,
// and the ghost text painted after the caret by the surface's overlay pass.
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

void RichDocEditor::updateAiOverlay() {
    if (!state_ || !window()) return;
    EditorAi& ai = state_->ai();
    const bool any = ai.suggestion() || ai.instructionInput() || ai.templateDialog();
    if (!aiOverlay_ && any) {
        QQmlComponent component(viewEngine(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ai/inline/AiInlineOverlay.qml")));
        QObject* made = component.isReady() ? component.create() : nullptr;
        aiOverlay_ = qobject_cast<QQuickItem*>(made);
        if (!aiOverlay_) {
            qWarning().noquote() << "[WYS] AI overlay:" << component.errorString();
            delete made;
            return;
        }
        QQmlEngine::setObjectOwnership(aiOverlay_, QQmlEngine::CppOwnership);
        aiOverlay_->setParent(window()->contentItem());
        aiOverlay_->setParentItem(window()->contentItem());
    }
    if (!aiOverlay_) return;
    aiOverlay_->setProperty("suggestion", QVariant::fromValue(ai.suggestion()));
    aiOverlay_->setProperty("instruction", QVariant::fromValue(ai.instructionInput()));
    aiOverlay_->setProperty("templateDialog", QVariant::fromValue(ai.templateDialog()));
    // Closed, the editor takes the keys again, once the click that closed it is handled.
    if (!any && surface_) {
        QPointer<docedit::DocumentEditorItem> surface = surface_;
        QMetaObject::invokeMethod(this, [surface] { if (surface) surface->takeKeyboardFocus(); }, Qt::QueuedConnection);
    }
}

void RichDocEditor::installGhostText() {
    if (!state_) return;
    connect(&state_->ai(), &EditorAi::overlaysChanged, this, [this] { updateAiOverlay(); });
    connect(&state_->ai().ghost(), &AiGhostTextController::changed, this, [this] {
        if (surface_) surface_->update();
    });
}

void RichDocEditor::paintGhostText(QPainter* painter) {
    if (!state_ || !surface_) return;
    const AiGhostTextController& ghost = state_->ai().ghost();
    if (!ghost.isVisible() || !ghost.shown()) return;
    const auto sel = state_->getCurrentSelection();
    if (!sel || !sel->isCollapsed()) return;
    const auto caret = surface_->rectForPosition(sel->extent);
    if (!caret) return;
    const QString line = AiGhostTextController::displayLine(ghost.shown()->text);
    if (line.isEmpty()) return;
    const RichDocEditorParams& p = state_->params();
    QFont font;
    if (!p.fontFamily.isEmpty()) font.setFamily(p.fontFamily);
    font.setPixelSize(qRound(state_->styles().runtimeFontSize()));
    font.setItalic(true);
    font.setUnderline(false);
    font.setStrikeOut(false);
    QColor color = ghost.shown()->color.isValid() ? ghost.shown()->color : QColor(Qt::black);
    color.setAlphaF(AiGhostTextController::kOpacity);
    const double room = AiGhostTextController::clampWidth(surface_->width() - caret->right());
    const QString shown = QFontMetricsF(font).elidedText(line, Qt::ElideRight, room);
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(QRectF(caret->right() + 1, caret->top(), room, caret->height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

QVariantList RichDocEditor::itemMapParts() const {
    QVariantList parts;
    if (!state_ || !surface_) return parts;
    const AiGhostTextController& ghost = state_->ai().ghost();
    if (!ghost.isVisible() || !ghost.shown()) return parts;
    const auto sel = state_->getCurrentSelection();
    const auto caret = sel ? surface_->rectForPosition(sel->extent) : std::nullopt;
    if (!caret) return parts;
    const QPointF at = surface_->mapToItem(this, surface_->documentToItem(caret->topRight()));
    parts << QVariantMap{{QStringLiteral("name"), QStringLiteral("aiGhostText")},
                         {QStringLiteral("x"), at.x()},
                         {QStringLiteral("y"), at.y()},
                         {QStringLiteral("width"), AiGhostTextController::clampWidth(width() - at.x())},
                         {QStringLiteral("height"), caret->height()},
                         {QStringLiteral("text"), AiGhostTextController::displayLine(ghost.shown()->text)}};
    return parts;
}
