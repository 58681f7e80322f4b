#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "core/editor/block_drag_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"

#include "widgets/common/scaled_layout_box.h"

#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/dialog_host.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_block_builders.h"
#include "widgets/rich_doc_editor/editor_menus_model.h"

#include "platform/platform_undo.h"
#include "utils/color_utils.h"
#include "widgets/blocks/qvnote_text_layers.h"
#include "widgets/dialogs/due_date_picker_dialog.h"
#include "widgets/math/formula_painter.h"
#include "widgets/rich_doc_editor/breathing_caret_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_insertion.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_layers.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/latex_preview_panel.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "widgets/toolbar/find_replace_panel.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtGui/QInputMethod>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QPointingDevice>
#include <QtGui/QWheelEvent>
#include <QtQuick/QQuickWindow>

#include <algorithm>

namespace tessik::detail_rich_doc_editor {
// Its values are parameters: the caller's function may go while the dialog is open.
QCoro::Task<bool> askToOpenLocalFile(QPointer<RichDocEditor> editor, QString path) {
    if (!editor) co_return false;
    const QString chosen = co_await showConfirmDialog(editor, openLocalFileQuestion(path));
    co_return chosen == QLatin1String("open");
}
}  // namespace tessik::detail_rich_doc_editor

RichDocEditor::RichDocEditor(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope, true);
    backdrop_ = new EditorBackdropItem(this);
    backdrop_->setZ(-1);
    surface_ = new docedit::DocumentEditorItem(this);
    // The paper and its ruled lines show through the text.
    surface_->setFillColor(Qt::transparent);
    surface_->setSize(size());
    // The caret is the breathing layer's; the surface draws none of its own.
    caret_ = BreathingCaretOverlayBuilder{}.build(surface_);
    formulas_ = new FormulaPainter(nullptr, this);
    // A formula's real size replaces its estimate: lay the lines out again.
    connect(formulas_, &FormulaPainter::formulaReady, this, [this] { surface_->invalidateComponents(); });
    loading_ = new EditorLoadingOverlayItem(this);
    loading_->setZ(10);
    loading_->setVisible(false);
    toast_ = new EditorToastItem(this);
    toast_->setZ(11);
    scrollBar_ = new EditorScrollBarItem(this);
    scrollBar_->setZ(5);
    scrollBar_->onScroll = [this](double offset) { surface_->setContentY(offset); };
    surface_->installEventFilter(this);
    // The surface takes the primary button only: secondary clicks reach the
    // editor, which opens its menus.
    setAcceptedMouseButtons(Qt::RightButton);
    // The editor's key handler and its actions run before the framework's
    // text input; the state decides, so keys behave the same without a view.
    surface_->keyboardActions().prepend(
        QStringLiteral("richEditorKeys"), [this](docedit::KeyContext& ctx, const docedit::KeyEventInfo& e) {
            if (!state_ || !state_->editor()) return docedit::ExecutionInstruction::NotHandled;
            return state_->typing().runKeyHandlers(ctx, e);
        });
    // Made with a parent already in a window, the scene change came before
    // this item could hear it: frames must still run the state's steps.
    if (window()) connectWindow(window());
    connect(surface_, &QQuickItem::activeFocusChanged, this, [this](bool focused) {
        if (!state_) return;
        state_->viewPorts().setEditorFocused(focused);
        state_->undo().handlePlatformUndoFocusChange();
        state_->viewPorts().onFocusChange(focused);
    });
}

EditorContext* RichDocEditor::editorContext() const { return state_ ? &state_->context() : nullptr; }

RichDocEditor::~RichDocEditor() {
    // The surface outlives the state (it goes with the base class): a focused
    // surface losing its focus then must not reach the state.
    if (surface_) disconnect(surface_, nullptr, this, nullptr);
    // Before the engine that may have made it.
    delete findPanel_;
    findPanel_ = nullptr;
    delete menusOverlay_.data();
    delete aiOverlay_.data();
    // The panel lives in the window's content and points at the state.
    delete latexPanelItem_.data();
    delete latexDismissLayer_.data();
    delete magnifier_.data();
    // Teardown closes the menus; nothing of this item may answer (it would
    // make the overlay again in a window that is going).
    if (state_) disconnect(state_.get(), nullptr, this, nullptr);
    if (state_) state_->dispose();
    if (surface_) surface_->setEditor(nullptr);
}

void RichDocEditor::setTimerSource(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock) {
    timers_ = std::move(timers);
    clock_ = std::move(clock);
    caret_->setTimerSource(timers_, clock_);
}

void RichDocEditor::setParams(RichDocEditorParams params) {
    if (state_) {
        state_->updateParams(std::move(params));
        buildersFor_ = nullptr;
        applyBody();
        return;
    }
    state_ = std::make_unique<RichDocEditorState>(std::move(params), timers_, clock_);
    RichDocEditorState* s = state_.get();
    s->viewPorts().setScrollPort(this);
    s->viewPorts().setLayoutPort(this);
    installMathEditDialogPresenter(this, s->math());
    // A click's selection change is heard while the surface handles it.
    s->math().pointerTimeInHand = [surface = QPointer(surface_)] {
        return surface ? surface->pointerTimeInHand() : std::nullopt;
    };
    // A second click beside a formula on the spot of the first moves no
    // selection, so the formula's click check hears it from the surface.
    connect(surface_, &docedit::DocumentEditorItem::pressedInPlace, s, [s] { s->math().checkInlineMathPlaceholderClick(); });
    // A local file opens only after the user saw its path and said yes.
    QPointer<RichDocEditor> self(this);
    s->links().confirmOpenLocalFile = [self](QString path) { return tessik::detail_rich_doc_editor::askToOpenLocalFile(self, path); };
    connect(s, &RichDocEditorState::documentInstalled, this, [this] {
        applyBody();
        surface_->setEditor(state_->editor());
        if (surface_->ime()) surface_->ime()->setDeltaInterceptor(state_->ime().imeInterceptor().asInterceptor());
    });
    connect(s, &RichDocEditorState::imeCommitRequested, this, [] {
        if (auto* im = QGuiApplication::inputMethod()) im->commit();
    });
    connect(s, &RichDocEditorState::focusReleaseRequested, this, [this] { surface_->setFocus(false); });
    connect(s, &RichDocEditorState::rebuildRequested, this, [this] {
        applyBody();
        surface_->setOpacity(state_->contentOpacity());
        surface_->update();
    });
    // The caret stays, fully transparent, while another layer takes input.
    connect(s, &RichDocEditorState::suppressEditorCaretChanged, this, [this] { applyBody(); });
    // The painter applies to the selection of the release, once it has settled.
    connect(surface_, &docedit::DocumentEditorItem::pointerReleased, s, [s] {
        if (!s->layers().isFormatPainterArmed()) return;
        s->frames().addPostFrameCallback([s, sel = s->getCurrentSelection()] { s->formatPainter().applyPainterOnPointerUp(sel); });
    });
    connect(surface_, &docedit::DocumentEditorItem::viewportChanged, s, [this, s] {
        if (hasPosition() && offset() != ghostScrollOffset_) {
            ghostScrollOffset_ = offset();
            s->ai().onScroll();
        }
        updateBackdrop();
        Q_EMIT s->viewportChanged();
        refreshOverlayGeometry();
        s->selectionReport().notifySelectionRect();
    });
    connect(&s->toasts(), &EditorToasts::toastChanged, this, [this] {
        const auto& t = state_->toasts().toast();
        if (!t) return toast_->hide();
        const QString paper = state_->params().paperColorHex;
        toast_->setPosition(QPointF(0, height() * 0.4));
        toast_->setSize(QSizeF(width(), 40));
        toast_->show(t->message, t->icon, paper.isEmpty() ? QColor(Qt::white) : QVcolorFromHex(paper));
    });
    connect(s, &RichDocEditorState::frameRequested, this, [this] {
        if (window()) window()->update();
    });
    // Not while hidden: Qt gives the keys to an item that is not shown, and
    // a hidden tab whose editor was built again (a sync round replaced its
    // note) took the shown note's typing into a note nobody sees.
    connect(s, &RichDocEditorState::focusRequested, this, [this] {
        if (isVisible()) surface_->takeKeyboardFocus();
    });
    s->ime().setFocusHeldElsewhere([self] {
        QQuickWindow* w = self ? self->window() : nullptr;
        QQuickItem* f = w ? w->activeFocusItem() : nullptr;
        if (!f || !f->isVisible() || f == self.data()) return false;
        // Within the editor (a table cell) or a frame around it: not elsewhere.
        return !self->isAncestorOf(f) && !f->isAncestorOf(self.data());
    });
    s->viewPorts().setTextFieldHasKeyboard([self] {
        QQuickWindow* w = self ? self->window() : nullptr;
        QQuickItem* f = w ? w->activeFocusItem() : nullptr;
        if (!f || !f->isVisible() || !f->isEnabled() || f == self.data() || self->isAncestorOf(f)) return false;
        return qobject_cast<docedit::DocumentEditorItem*>(f) || f->inherits("QQuickTextInput") || f->inherits("QQuickTextEdit");
    });
    s->viewPorts().setDialogOver([self] {
        QQuickWindow* w = self ? self->window() : nullptr;
        const QList<DialogController*> open = DialogController::openDialogs();
        return w && std::any_of(open.cbegin(), open.cend(), [w](const DialogController* d) { return d->window() == w; });
    });
    surface_->setContentCursorDelegates(s->pointer().contentCursorDelegates());
    connect(s, &RichDocEditorState::mouseCursorChanged, this, [this] { surface_->setDefaultCursor(state_->pointer().mouseCursor()); });
    connect(&s->latexPreview(), &EditorLatexPreview::latexPanelChanged, this, [this] { updateLatexPanel(); });
    findModel_ = new FindReplacePanelModel(s, this);
    menusModel_ = new EditorMenusModel(s, this);
    connect(s, &RichDocEditorState::menusChanged, this, [this] { updateMenusOverlay(); });
    installGhostText();
    connect(s, &RichDocEditorState::wikiCompletionChanged, this, [this] { updateMenusOverlay(); });
    connect(s, &RichDocEditorState::linkDialogChanged, this, [this] { updateMenusOverlay(); });
    connect(s, &RichDocEditorState::linkCardChanged, this, [this] { updateMenusOverlay(); });
    installStartNumberDialog();
    connect(&s->find(), &EditorFind::findStateChanged, this, [this] { updateFindPanel(); });
    s->embeddedBlocks().setDueDatePicker([this](std::optional<QDateTime> due, std::optional<int> minutes) {
        return DueDatePickerDialog::show(this, due, minutes);
    });
    applyBody();
    s->initState();
    if (surface_->hasActiveFocus()) {
        s->viewPorts().setEditorFocused(true);
        s->undo().handlePlatformUndoFocusChange();
    }
}

void RichDocEditor::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (surface_) layoutSurface();
}

EditorBodyGeometry RichDocEditor::bodyGeometry() const {
    const double windowWidth = window() ? window()->width() : width();
    const bool fixed = state_ && state_->params().fixedPageMode;
    return editorBodyGeometry(windowWidth, fixed);
}

void RichDocEditor::layoutSurface() {
    const EditorBodyGeometry g = bodyGeometry();
    backdrop_->setSize(size());
    loading_->setSize(size());
    // Outside the paddings, in the right gutter (or the right padding).
    const double barWidth = std::max(14.0, g.rightGutter);
    scrollBar_->setPosition(QPointF(width() - barWidth, 0));
    scrollBar_->setSize(QSizeF(barWidth, height()));
    surface_->setPosition(QPointF(g.left, g.top));
    surface_->setSize(QSizeF(std::max(0.0, width() - g.left - g.right - g.rightGutter),
                             std::max(0.0, height() - g.top - g.bottom)));
    if (state_ && surface_->width() > 0) state_->blockInsertion().lastContentWidth_ = surface_->width();
    surface_->setRenderScale(ScaledLayoutBox::scaleAbove(surface_));
    if (findPanel_) updateFindPanel();
    updateGutterStrip(g);
    refreshOverlayGeometry();
}

void RichDocEditor::updateGutterStrip(const EditorBodyGeometry& g) {
    BlockDragController* shown = state_ && state_->editorReady() && state_->mounted() ? &state_->blockDrag().blockDragController() : nullptr;
    if (shownDragController_ != shown) {
        shownDragController_ = shown;
        Q_EMIT blockDragControllerChanged();
    }
    const bool show = shown && !state_->params().fixedPageMode && g.left > 0;
    if (!show) {
        if (gutterStrip_) {
            gutterStrip_->setVisible(false);
            gutterStrip_->deleteLater();
            gutterStrip_ = nullptr;
        }
        return;
    }
    if (!gutterStrip_) {
        gutterStrip_ = new BlockDragGutterStrip(this);
        gutterStrip_->setZ(1);
    }
    const RichDocEditorParams& p = state_->params();
    BlockDragColors colors;
    colors.paperColor = QVcolorWithFallback(p.paperColorHex, Qt::white);
    colors.inkColor = QVgetHighContrastInkColor(colors.paperColor);
    colors.subtleInkColor = QVgetSubtleInkColor(colors.paperColor);
    colors.accentColor = state_->styles().linkColor();
    gutterStrip_->setColors(colors);
    gutterStrip_->setController(&state_->blockDrag().blockDragController());
    gutterStrip_->setPosition(QPointF(0, 0));
    gutterStrip_->setSize(QSizeF(g.left, height()));
}

void RichDocEditor::updateFindPanel() {
    if (!state_) return;
    if (!state_->find().panelVisible() || !isVisible()) {
        if (findPanel_) {
            findPanel_->setVisible(false);
            findPanel_->deleteLater();
            findPanel_ = nullptr;
        }
        return;
    }
    if (!findPanel_) {
        QQmlEngine* engine = viewEngine();
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/toolbar/FindReplacePanelOverlay.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << "[WYS] find panel:" << component.errorString();
            return;
        }
        QObject* made = component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(findModel_)}});
        findPanel_ = qobject_cast<QQuickItem*>(made);
        if (!findPanel_) {
            qWarning() << "[WYS] find panel:" << component.errorString();
            delete made;
            return;
        }
        QQmlEngine::setObjectOwnership(findPanel_, QQmlEngine::CppOwnership);
        findPanel_->setParentItem(this);
        findPanel_->setZ(100);
    }
    // Top right, moved by the user's drag but never above the window's top.
    const QPointF offset = state_->find().panelOffset();
    const double x = width() - 24 - findPanel_->width() + offset.x();
    double y = 10 + offset.y();
    const double topInWindow = mapToScene(QPointF(0, y)).y();
    if (topInWindow < 0) y -= topInWindow;
    findPanel_->setPosition(QPointF(x, y));
}

void RichDocEditor::applyBody() {
    if (!state_) return;
    // An editor in a hidden tab rebuilds too (a linked note's title or links
    // changed): only one on screen takes the find panel over.
    if (isVisible()) state_->find().build();
    const RichDocEditorParams& p = state_->params();
    // A new sheet or builder list drops every laid-out component: only when
    // something they depend on changed.
    state_->styles().getOrBuildStylesheet();
    const auto sheetKey = std::make_tuple(state_->styles().stylesheetBuilds(), state_->viewPorts().suppressEditorCaret_,
                                          editorDocumentPadding(p).value_or(QMarginsF()));
    if (sheetKey != appliedSheetKey_) {
        appliedSheetKey_ = sheetKey;
        docedit::Stylesheet sheet = state_->styles().surfaceStylesheet();
        sheet.placeholders = blocks::buildInlineMathWidgetBuilder(formulas_);
        surface_->setStylesheet(std::move(sheet));
    }
    if (buildersFor_ != &p || buildersFontSize_ != state_->styles().runtimeFontSize()) {
        buildersFor_ = &p;
        buildersFontSize_ = state_->styles().runtimeFontSize();
        QList<docedit::BuilderPtr> builders;
        for (const auto& named : editorComponentBuilders(p, makeBlockHost())) builders << named.builder;
        surface_->setComponentBuilders(builders);
        surface_->setOverlayPainters({blocks::superscriptSubscriptOverlay(surface_, p.fontColorHex),
                                      [this](QPainter* painter, const QRectF&) { paintGhostText(painter); }});
    }
    surface_->setInputRole(QStringLiteral("tessik_editor_") + p.noteId);
    layoutSurface();
    updateBackdrop();
    updateOverlays();
}

void RichDocEditor::updateBackdrop() {
    if (!state_) return;
    if (surface_->editor()) scrollBar_->setExtent(surface_->contentY(), surface_->contentHeight(), surface_->height());
    const RichDocEditorParams& p = state_->params();
    const EditorLineMetrics metrics = state_->styles().lineMetrics();
    const double scroll = surface_->editor() ? surface_->contentY() : 0.0;
    PaperBackgroundSpec paper;
    paper.paperStyle = p.paperStyle;
    paper.paper = QVcolorWithFallback(p.paperColorHex, Qt::white);
    paper.lineColor = colorFromHex(p.lineColor, Qt::black);
    paper.lineStyle = p.lineStyle;
    paper.lineSpacing = state_->editorReady() ? metrics.lineHeight : 24;
    paper.scrollOffset = state_->editorReady() ? scroll : 0;
    backdrop_->setPaper(paper);
    std::optional<LinedBackgroundSpec> lines;
    if (state_->editorReady() && (p.lined || p.paperStyle == QLatin1String("grid"))) {
        LinedBackgroundSpec l;
        l.lineSpacing = metrics.lineHeight;
        l.baseline = metrics.baseline;
        l.scrollOffset = scroll;
        l.top = bodyGeometry().top + p.documentTopPadding;
        l.color = colorFromHex(p.lineColor, Qt::black);
        l.lineStyle = p.lineStyle;
        l.devicePixelRatio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        l.dropBelowBaseline = 0.12 * state_->styles().runtimeFontSize();
        lines = l;
    }
    backdrop_->setLines(lines);
}

void RichDocEditor::updateOverlays() {
    if (!state_) return;
    const RichDocEditorParams& p = state_->params();
    const QColor paper = QVcolorWithFallback(p.paperColorHex, Qt::white);
    const QColor ink = colorFromHex(p.fontColorHex, inkColorFor(p.paperColorHex, p.fontColorHex));
    loading_->setColors(ink, paper);
    // Hidden by another layer, the caret keeps its place, fully transparent.
    caret_->setColor(state_->viewPorts().suppressEditorCaret_ ? QColor(ink.red(), ink.green(), ink.blue(), 0) : ink);
    scrollBar_->setInk(ink, p.fixedPageMode);
    loading_->setLoadingText(state_->loading().loadingMarkdown_);
    loading_->setVisible(state_->loadingCardShown());
}

void RichDocEditor::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) connectWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void RichDocEditor::connectWindow(QQuickWindow* window) {
    QObject::disconnect(frameConnection_);
    if (window) frameConnection_ = connect(window, &QQuickWindow::frameSwapped, this, &RichDocEditor::onFrameSwapped);
}

void RichDocEditor::onFrameSwapped() {
    if (!state_) return;
    if (touchMode_ || touchHandles_[0]) updateTouchHandles();
    state_->frames().runPostFrameCallbacks();
    // Work added by these callbacks waits for a frame of its own.
    if (state_->frames().hasPendingFrameCallbacks() && window()) window()->update();
}

bool RichDocEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_ && state_ && filterPointerEvent(event)) return true;
    if (watched == surface_ && state_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifier key's own event may not carry its flag yet (or still carry it).
        const bool press = event->type() == QEvent::KeyPress;
        bool control = key->modifiers().testFlag(Qt::ControlModifier);
        bool meta = key->modifiers().testFlag(Qt::MetaModifier);
        if (key->key() == Qt::Key_Control) control = press;
        if (key->key() == Qt::Key_Meta) meta = press;
        state_->pointer().setModifierKeys(control, meta);
        if (press) {
            state_->drafts().noteUserInput();
            state_->math().keyPressed(qint64(key->timestamp()));
        }
    }
    if (watched == surface_ && state_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride ||
         event->type() == QEvent::InputMethod)) {
        state_->frames().runDueChangeReactions();
        // Before the surface makes the key's context of the editor it holds now.
        const auto* key = event->type() == QEvent::InputMethod ? nullptr : static_cast<QKeyEvent*>(event);
        if (key && EditorLoading::keyWantsWholeNote(key->key(), key->modifiers())) state_->loading().ensureWholeNote();
    }
    return QQuickItem::eventFilter(watched, event);
}

void RichDocEditor::mousePressEvent(QMouseEvent* event) {
    // Taken so that the release, which opens the menus, comes here.
    if (event->button() != Qt::RightButton || !state_) return QQuickItem::mousePressEvent(event);
    event->accept();
}

void RichDocEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton || !state_) return QQuickItem::mouseReleaseEvent(event);
    refreshOverlayGeometry();
    state_->pointer().onContentSecondaryClick(event->globalPosition());
    event->accept();
}

bool RichDocEditor::filterPointerEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverEnter: {
        const auto* hover = static_cast<QHoverEvent*>(event);
        // A repeat at the same place over the same scroll would bring back a
        // card that Escape closed.
        const std::pair<QPointF, double> at{hover->position(), surface_->contentY()};
        if (event->type() == QEvent::HoverMove && lastHover_ == at) return false;
        lastHover_ = at;
        state_->pointer().onContentHover(surface_->mapToGlobal(hover->position()));
        return false;
    }
    case QEvent::HoverLeave:
        lastHover_.reset();
        state_->pointer().onContentHoverLeft();
        return false;
    case QEvent::MouseButtonPress: {
        // Touch and mouse: whether the selection gets its touch handles. The
        // mouse events Qt Quick makes from touches are single-point events,
        // not QMouseEvents, so they are read as their common base.
        const auto* mouse = static_cast<QSinglePointEvent*>(event);
        const bool touch = mouse->pointingDevice() && mouse->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
        if (touch != touchMode_) {
            touchMode_ = touch;
            updateTouchHandles();
        }
        state_->pointer().onContentPointerDown();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QSinglePointEvent*>(event);
        if (mouse->button() == Qt::LeftButton) state_->pointer().onContentPointerUp(mouse->globalPosition(), mouse->modifiers());
        return false;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Positive is downwards, as the page zoom reads it.
        const double dy = !wheel->pixelDelta().isNull() ? -wheel->pixelDelta().y() : -wheel->angleDelta().y() / 120.0 * 60;
        if (!state_->pointer().onPointerScrollSignal(dy, wheel->modifiers())) return false;
        event->accept();
        return true;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        gesture->accept();
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            gestureScale_ = 1.0;
            state_->pointer().onPanZoomStart();
            return true;
        case Qt::ZoomNativeGesture:
            gestureScale_ *= 1.0 + gesture->value();
            state_->pointer().onPanZoomUpdate(gestureScale_);
            return true;
        case Qt::EndNativeGesture:
            state_->pointer().onPanZoomEnd();
            gestureScale_ = 1.0;
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

QObject* RichDocEditor::nearestOverlay() const { return window() ? window()->contentItem() : nullptr; }

bool RichDocEditor::hasPosition() const { return surface_ && surface_->editor(); }
double RichDocEditor::offset() const { return surface_ ? surface_->contentY() : 0.0; }
double RichDocEditor::maxExtent() const { return surface_ ? std::max(0.0, surface_->contentHeight() - surface_->height()) : 0.0; }
void RichDocEditor::jumpTo(double offset) {
    if (scrollAnimation_) scrollAnimation_->stop();
    if (surface_) surface_->setContentY(offset);
}
void RichDocEditor::animateTo(double offset, int durationMs) {
    if (!surface_) return;
    if (!scrollAnimation_) {
        scrollAnimation_ = new QVariantAnimation(this);
        scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(scrollAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (surface_) surface_->setContentY(value.toDouble());
        });
    }
    scrollAnimation_->stop();
    scrollAnimation_->setStartValue(surface_->contentY());
    scrollAnimation_->setEndValue(offset);
    scrollAnimation_->setDuration(durationMs);
    scrollAnimation_->start();
}
double RichDocEditor::viewportExtent() const { return surface_ ? surface_->height() : 0.0; }

std::optional<QRectF> RichDocEditor::rectForPosition(const docedit::DocumentPosition& position) {
    if (!surface_ || !surface_->editor()) return std::nullopt;
    const auto r = surface_->rectForPosition(position);
    if (!r) return std::nullopt;
    const QMarginsF pad = surface_->stylesheet().documentPadding;
    return r->translated(pad.left(), pad.top());
}

std::optional<double> RichDocEditor::blockTop(const QString& nodeId) const {
    if (!surface_ || !surface_->editor()) return std::nullopt;
    const std::optional<qreal> top = surface_->blockTop(nodeId);
    if (!top) return std::nullopt;
    return *top + surface_->stylesheet().documentPadding.top();
}

std::optional<docedit::DocumentPosition> RichDocEditor::positionAtGlobal(const QPointF& global) {
    if (!surface_ || !surface_->editor() || !window()) return std::nullopt;
    return surface_->positionAt(surface_->itemToDocument(surface_->mapFromGlobal(global)));
}

std::optional<QRectF> RichDocEditor::nodeGlobalRect(const QString& nodeId) {
    if (!surface_ || !surface_->editor() || !window()) return std::nullopt;
    const auto r = surface_->componentRect(nodeId);
    if (!r) return std::nullopt;
    const QPointF topLeft = surface_->mapToGlobal(surface_->documentToItem(r->topLeft()));
    return QRectF(topLeft, r->size());
}

std::optional<QRectF> RichDocEditor::editorGlobalRect() const {
    if (!surface_ || !window() || surface_->width() <= 0 || surface_->height() <= 0) return std::nullopt;
    return QRectF(surface_->mapToGlobal(QPointF(0, 0)), surface_->size());
}

QQuickItem* RichDocEditor::latexDismissLayer() const { return latexDismissLayer_; }
LatexPreviewPanelItem* RichDocEditor::latexPanelItem() const { return latexPanelItem_; }

void RichDocEditor::updateLatexPanel() {
    QQuickItem* overlay = window() ? window()->contentItem() : nullptr;
    const bool show = state_ && state_->latexPreview().latexPanel() && overlay;
    const bool layer = show && !state_->latexPreview().latexPreviewPinned();
    // Removed after the event that closed them: the dismiss layer may be in
    // its own press.
    auto drop = [](auto& pointer) {
        QQuickItem* item = pointer.data();
        pointer = nullptr;
        if (!item) return;
        item->setVisible(false);
        item->setParentItem(nullptr);
        item->deleteLater();
    };
    if (!layer) drop(latexDismissLayer_);
    if (!show) {
        drop(latexPanelItem_);
        return;
    }
    if (layer && !latexDismissLayer_) {
        latexDismissLayer_ = new LatexPreviewDismissLayer(&state_->latexPreview(), overlay);
        latexDismissLayer_->setZ(999);
    }
    if (latexDismissLayer_) latexDismissLayer_->setSize(overlay->size());
    if (!latexPanelItem_) {
        latexPanelItem_ = new LatexPreviewPanelItem(&state_->latexPreview(), formulas_, overlay);
        latexPanelItem_->setZ(1000);
    }
    latexPanelItem_->sync(overlay->size());
}
