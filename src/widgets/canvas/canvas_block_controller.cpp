#include "widgets/canvas/canvas_block_controller.h"

#include "core/derived/derived_service.h"
#include "core/library/library_entries.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "platform/file_open_dialog.h"
#include "utils/errors.h"
#include "models/canvas/canvas_repair.h"
#include "widgets/canvas/canvas_export.h"
#include "widgets/canvas/canvas_prompt_dialog.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/blocks/live_block_view.h"
#include "widgets/dialogs/confirm_dialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

namespace tessik::detail_canvas_block {

QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

// The smallest rectangle holding every node, or nothing without nodes.
// The cards and the decorations over them: a fitted block shows both.
std::optional<QRectF> contentBounds(const CanvasData& data) {
    if (data.nodes.isEmpty() && data.decorations.isEmpty()) return std::nullopt;
    QRectF r;
    bool first = true;
    const auto add = [&](const QRectF& box) {
        r = first ? box : r.united(box);
        first = false;
    };
    for (const CanvasNode& n : data.nodes) add(QRectF(n.x, n.y, n.width, n.height));
    for (const Decoration& d : data.decorations) add(InfiniteCanvasWidgetState::decorationCanvasBounds(d));
    return r;
}

ConfirmDialogOptions deleteWhiteboardQuestion(const QColor& surface, const QColor& ink) {
    ConfirmDialogOptions s = deleteBlockQuestion(surface, ink);
    s.title = t("Delete this whiteboard?", "删除整个白板？");
    s.text = t("This removes the entire whiteboard block from the note (including all nodes and edges). You can undo once afterwards.",
               "此操作会从笔记中移除整个白板块（包括所有节点和连线）。删除后可撤销一次。");
    return s;
}

FileKinds jsonCanvasKinds() { return {QStringLiteral("JSON Canvas"), {QStringLiteral("canvas"), QStringLiteral("json")}}; }

}  // namespace tessik::detail_canvas_block

InfiniteCanvasSettings::ResourceLoader canvasResourceLoader(
    std::function<QCoro::Task<std::optional<QByteArray>>(QString url)> load) {
    if (!load) return {};
    return [load](const QString& resourceId, InfiniteCanvasSettings::BytesAnswer answer) {
        const QString url = resourceId.contains(QStringLiteral("://"))
                                ? resourceId
                                : QStringLiteral("att://") + QString::fromUtf8(QUrl::toPercentEncoding(resourceId));
        auto run = [](std::function<QCoro::Task<std::optional<QByteArray>>(QString)> load, QString url,
                      InfiniteCanvasSettings::BytesAnswer answer) -> QCoro::Task<> {
            std::optional<QByteArray> bytes;
            try {
                bytes = co_await load(url);
            } catch (const std::exception& e) {
                qWarning() << "[CanvasBlock] resource read failed:" << e.what();
            }
            answer(std::move(bytes));
        };
        auto pending = run(load, url, std::move(answer));
    };
}

InfiniteCanvasWidgetState* CanvasModeHandle::canvasState() const {
    InfiniteCanvasWidget* view = canvas();
    return view ? view->state() : nullptr;
}

CanvasBlockController::CanvasBlockController(Inputs inputs, CanvasBlockHooks hooks, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), hooks_(std::move(hooks)) {
    readStored(inputs_.canvasData);
}

CanvasBlockController::~CanvasBlockController() {
    *alive_ = false;
    delete item_.data();
}

void CanvasBlockController::readStored(const Json& stored) {
    lastWritten_ = stored;
    if (!stored.is_object()) {
        data_ = CanvasData{};
        readOnly_ = false;
    } else {
        // A board with parts that did not read is shown as it is and never
        // written back until the user repairs it: a write would store it
        // without them.
        CanvasRepairGate gate(stored);
        data_ = gate.data();
        readOnly_ = gate.readOnly();
    }
    height_ = data_.viewport.embedHeight.value_or(kDefaultHeight);
    viewport_.reset();
    // Taken once: the flag is never written back.
    layoutPending_ = data_.pendingAutoLayout && !readOnly_;
    data_.pendingAutoLayout = false;
}

void CanvasBlockController::openForPendingLayout() {
    if (!layoutPending_ || disposed_) return;
    if (!active_) {
        // Live without a handle for the shell and without taking the keyboard.
        active_ = true;
        configureCanvas();
        Q_EMIT changed();
        if (hooks_.embeddedFocus) hooks_.embeddedFocus();
    }
    runPendingLayoutSoon();
}

void CanvasBlockController::runPendingLayoutSoon() {
    if (!layoutPending_) return;
    QPointer<CanvasBlockController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // Without its view yet, the layout waits for the board to attach.
            if (!self || !self->layoutPending_ || self->disposed_ || !self->active_ || !self->canvas_ ||
                !self->canvas_->state())
                return;
            self->layoutPending_ = false;
            self->canvas_->state()->autoLayout();
            self->autoExpand();
        },
        Qt::QueuedConnection);
}

void CanvasBlockController::start() {
    openForPendingLayout();
    if (!hooks_.registerMenu) return;
    QPointer<CanvasBlockController> self(this);
    hooks_.registerMenu(inputs_.nodeId, [self](QPointF at) -> QCoro::Task<> {
        if (self) self->showContextMenu(at);
        co_return;
    });
}

void CanvasBlockController::update(const Inputs& next) {
    const bool look = next.paperHex != inputs_.paperHex || next.fontFamily != inputs_.fontFamily;
    inputs_.paperHex = next.paperHex;
    inputs_.fontFamily = next.fontFamily;
    inputs_.noteId = next.noteId;
    if (next.canvasData != lastWritten_) {
        readStored(next.canvasData);
        configureCanvas();
        Q_EMIT changed();
        Q_EMIT heightChanged();
        openForPendingLayout();
    } else if (look) {
        configureCanvas();
        Q_EMIT changed();
    }
}

QSizeF CanvasBlockController::windowSize() const {
    if (windowSize_) return *windowSize_;
    if (item_ && item_->window()) return item_->window()->size();
    return QSizeF(1000, 800);
}

double CanvasBlockController::maxHeight() const { return std::max(kMinHeight, 0.8 * windowSize().height()); }

// Whole pixels: a board's picture drawn at a fraction of a pixel shows a seam at its edge.
double CanvasBlockController::frameHeight() const { return std::round(std::clamp(height_, kMinHeight, maxHeight())); }

QString CanvasBlockController::summary() const {
    QStringList lines;
    for (const CanvasNode& n : data_.nodes) {
        if (n.text && !n.text->isEmpty()) lines << *n.text;
    }
    return lines.join(QLatin1Char('\n'));
}

QColor CanvasBlockController::paperColor() const { return QVcolorWithFallback(inputs_.paperHex, Qt::white); }

QColor CanvasBlockController::inkColor() const { return QVgetHighContrastInkColor(paperColor()); }

QVariantMap CanvasBlockController::texts() const {
    using tessik::detail_canvas_block::t;
    return {{QStringLiteral("aiBusy"), t("AI is generating...", "AI 正在生成...")},
            {QStringLiteral("emptyTitle"), t("Empty canvas", "空白白板")},
            {QStringLiteral("emptyHint"), t("Double-tap to enter edit mode, then double-click anywhere to add a card",
                                            "双击进入编辑模式，然后双击空白处创建卡片")},
            {QStringLiteral("editHint"), t("Double-tap to edit canvas", "双击进入白板编辑")}};
}

void CanvasBlockController::setHovering(bool on) {
    if (hovering_ == on) return;
    hovering_ = on;
    Q_EMIT changed();
}

void CanvasBlockController::setHandleHovered(bool on) {
    if (handleHovered_ == on) return;
    handleHovered_ = on;
    Q_EMIT changed();
}

// ---- The board -----------------------------------------------------------------------

void CanvasBlockController::attachCanvas(QQuickItem* canvas) {
    canvas_ = qobject_cast<InfiniteCanvasWidget*>(canvas);
    configureCanvas();
    runPendingLayoutSoon();
}

void CanvasBlockController::configureCanvas() {
    if (!canvas_) return;
    QPointer<CanvasBlockController> self(this);
    InfiniteCanvasSettings s;
    s.data = &data_;
    s.noteId = active_ ? inputs_.noteId : QString();
    s.readOnly = !active_;
    s.previewMode = !active_;
    s.initialViewport = viewport_ ? viewport_ : std::optional<CanvasViewport>(data_.viewport);
    s.paperColorHex = inputs_.paperHex.isEmpty() ? std::nullopt : std::optional<QString>(inputs_.paperHex);
    s.fontFamily = inputs_.fontFamily.isEmpty() ? std::nullopt : std::optional<QString>(inputs_.fontFamily);
    s.fontSize = 13;
    s.loadResource = canvasResourceLoader(hooks_.loadResource);
    s.notePreview = hooks_.notePreview;
    if (active_) {
        giveNotePicks(s);
        s.askWebAddress = [self](InfiniteCanvasSettings::TextAnswer answer) {
            auto ask = [](QPointer<CanvasBlockController> self, InfiniteCanvasSettings::TextAnswer answer) -> QCoro::Task<> {
                std::optional<QString> typed;
                if (self && self->hooks_.askWebAddress) {
                    typed = co_await self->hooks_.askWebAddress();
                } else if (self && self->item_) {
                    typed = co_await CanvasPromptDialog::show(self->item_, CanvasPromptDialogState::Kind::webAddress,
                                                              self->paperColor());
                }
                answer(self ? typed : std::nullopt);
            };
            auto pending = ask(self, std::move(answer));
        };
        if (hooks_.savePicture) {
            s.importBytes = [save = hooks_.savePicture](const QByteArray& bytes, InfiniteCanvasSettings::TextAnswer answer) {
                auto store = [](std::function<QCoro::Task<std::optional<QString>>(QByteArray)> save, QByteArray bytes,
                                InfiniteCanvasSettings::TextAnswer answer) -> QCoro::Task<> {
                    std::optional<QString> id;
                    try {
                        id = co_await save(std::move(bytes));
                    } catch (const std::exception& e) {
                        qWarning() << "[CanvasBlock] picture not stored:" << e.what();
                    }
                    answer(std::move(id));
                };
                auto pending = store(save, bytes, std::move(answer));
            };
        }
        s.askAiTopic = [self]() -> QCoro::Task<std::optional<QString>> {
            if (self && self->hooks_.askAiTopic) co_return co_await self->hooks_.askAiTopic();
            if (!self || !self->item_) co_return std::nullopt;
            co_return co_await CanvasPromptDialog::show(self->item_, CanvasPromptDialogState::Kind::aiTopic, self->paperColor());
        };
        s.onAiBusy = [self](bool busy) {
            if (!self || self->aiBusy_ == busy) return;
            self->aiBusy_ = busy;
            Q_EMIT self->changed();
        };
    }
    s.onChanged = [self](CanvasData&) {
        if (self) self->boardChanged();
    };
    s.onRequestEdit = [self] {
        if (self) self->activate();
    };
    s.onViewportChanged = [self](const CanvasViewport& v) {
        if (self) self->viewport_ = v;
    };
    s.onExit = [self] {
        if (self) self->deactivate();
    };
    s.onMessage = [self](const QString& message) {
        if (self) self->say(message);
    };
    s.onImportJsonCanvas = [self] {
        if (self) self->importJsonCanvas();
    };
    s.onExportJsonCanvas = [self] {
        if (self) self->exportJsonCanvas();
    };
    s.onExportPicture = [self] {
        if (self) self->exportPicture();
    };
    if (active_) {
        s.onUndo = hooks_.undo;
        s.onRedo = hooks_.redo;
    }
    canvas_->setWidget(std::move(s));
    if (!active_) canvas_->state()->clearSelection();
}

void CanvasBlockController::giveNotePicks(InfiniteCanvasSettings& s) {
    QPointer<CanvasBlockController> self(this);
    s.onOpenNote = hooks_.openNote;
    s.onOpenAttachment = hooks_.openResource;
    if (hooks_.pickNote) {
        s.pickNote = [pick = hooks_.pickNote](std::function<void(InfiniteCanvasSettings::NotePick)> answer) {
            auto ask = [](decltype(pick) pick, std::function<void(InfiniteCanvasSettings::NotePick)> answer) -> QCoro::Task<> {
                InfiniteCanvasSettings::NotePick chosen;
                try {
                    chosen = co_await pick();
                } catch (const std::exception& e) {
                    qWarning() << "[CanvasBlock] note picker failed:" << e.what();
                }
                answer(std::move(chosen));
            };
            auto pending = ask(pick, std::move(answer));
        };
    }
    if (hooks_.importFile) {
        s.importFile = [self, import = hooks_.importFile](const QString& path, InfiniteCanvasSettings::TextAnswer answer) {
            auto run = [](QPointer<CanvasBlockController> self, decltype(import) import, QString path,
                          InfiniteCanvasSettings::TextAnswer answer) -> QCoro::Task<> {
                std::optional<QString> id;
                try {
                    id = co_await import(std::move(path));
                } catch (const std::exception& e) {
                    // Said, not swallowed: the card is simply not made.
                    if (self) self->say(tessik::detail_canvas_block::t("Import failed: ", "导入失败：") + failureMessage(e));
                }
                answer(std::move(id));
            };
            auto pending = run(self, import, path, std::move(answer));
        };
    }
}

void CanvasBlockController::writeBack(const CanvasData& data) {
    if (readOnly_) return;
    Json next = data.toJson();
    // A report that changed nothing writes nothing: it would be an undo step that undoes nothing.
    if (next == lastWritten_) return;
    lastWritten_ = std::move(next);
    if (hooks_.dataChanged) hooks_.dataChanged(lastWritten_);
}

void CanvasBlockController::boardChanged() {
    // The preview reports only what it lets the user do to decorations.
    writeBack(data_);
    if (active_) autoExpand();
    Q_EMIT changed();
}

void CanvasBlockController::autoExpand() {
    if (!canvas_ || !canvas_->state() || data_.nodes.isEmpty()) return;
    const InfiniteCanvasWidgetState& st = *canvas_->state();
    bool nearBottom = false;
    for (const CanvasNode& n : data_.nodes) {
        if ((n.y + n.height) * st.zoom() + st.panOffset().y() > height_ - kGrowMargin) nearBottom = true;
    }
    if (!nearBottom) return;
    const double next = std::clamp(height_ + kGrowStep, kMinHeight, maxHeight());
    if (next <= height_) return;
    height_ = next;
    Q_EMIT changed();
    Q_EMIT heightChanged();
}

double CanvasBlockController::fitHeight(const CanvasData& data, double viewWidth, QSizeF window, double current) {
    const double top = std::max(kMinHeight, 0.8 * window.height());
    const auto bounds = tessik::detail_canvas_block::contentBounds(data);
    if (!bounds) return kMinHeight;
    if (bounds->width() <= 0 || bounds->height() <= 0) return current;
    const double width = viewWidth > 0 ? viewWidth : 0.7 * window.width();
    return std::clamp(bounds->height() / bounds->width() * width + 80, kMinHeight, top);
}

void CanvasBlockController::activate() {
    if (active_ || readOnly_ || disposed_) return;
    active_ = true;
    configureCanvas();
    Q_EMIT changed();
    if (hooks_.embeddedFocus) hooks_.embeddedFocus();
    if (hooks_.enterCanvasMode) hooks_.enterCanvasMode(modeHandle());
    QPointer<CanvasBlockController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->active_ && self->canvas_ && self->canvas_->state()) self->canvas_->state()->requestKeyboardFocus();
        },
        Qt::QueuedConnection);
}

void CanvasBlockController::deactivate() {
    if (!active_) return;
    const double viewWidth = canvas_ && canvas_->state() ? canvas_->state()->viewSize().width() : 0;
    const double next = fitHeight(data_, viewWidth, windowSize(), height_);
    CanvasViewport stored = (viewport_ ? *viewport_ : data_.viewport).copyWith(std::nullopt, std::nullopt, std::nullopt, next);
    if (canvas_ && canvas_->state()) {
        InfiniteCanvasWidgetState& st = *canvas_->state();
        InfiniteCanvasWidgetState::FitOptions fit;
        fit.padding = kFitPadding;
        fit.viewSize = QSizeF(st.viewSize().width(), next);
        st.fitToView(fit);
        stored = data_.viewport.copyWith(st.panOffset().x(), st.panOffset().y(), st.zoom(), next);
    }
    height_ = next;
    active_ = false;
    data_.viewport = stored;
    viewport_ = stored;
    writeBack(data_);
    configureCanvas();
    Q_EMIT changed();
    Q_EMIT heightChanged();
    if (hooks_.focusReturn) hooks_.focusReturn();
    if (hooks_.exitCanvasMode) hooks_.exitCanvasMode();
}

CanvasModeHandle CanvasBlockController::modeHandle() {
    QPointer<CanvasBlockController> self(this);
    return CanvasModeHandle(
        [self]() -> InfiniteCanvasWidget* {
            return self && self->active_ && !self->disposed_ ? self->canvas_.data() : nullptr;
        },
        [self] {
            if (self && !self->disposed_) self->deactivate();
        });
}

void CanvasBlockController::tapOutside() {
    if (active_) {
        if (canvas_ && canvas_->state() && (canvas_->state()->popupOpen() || canvas_->state()->toolMenuOpen())) return;
        deactivate();
    } else if (canvas_ && canvas_->state()) {
        canvas_->state()->clearSelection();
    }
}

void CanvasBlockController::boardFocusLost() {
    // The board over the whole window took the keyboard: the block stays live under it.
    if (!active_ || fullscreen_ || !item_ || !item_->window()) return;
    QQuickItem* now = item_->window()->activeFocusItem();
    // Focus left the window (another window, a dialog of the system): the board stays live.
    if (!now || now == item_->window()->contentItem()) return;
    for (QQuickItem* up = now; up; up = up->parentItem()) {
        if (up == item_) return;
    }
    tapOutside();
}

// ---- Full screen ---------------------------------------------------------------------

std::optional<std::pair<double, CanvasViewport>> CanvasBlockController::fitAllFor(const CanvasData& data, double viewWidth,
                                                                                  QSizeF window) {
    const auto bounds = tessik::detail_canvas_block::contentBounds(data);
    if (!bounds || bounds->width() <= 0 || bounds->height() <= 0) return std::nullopt;
    const double width = viewWidth > 0 ? viewWidth : window.width();
    const double h = std::clamp(bounds->height() / bounds->width() * width + 80, kMinHeight,
                                std::max(kMinHeight, 0.8 * window.height()));
    const double zoom = std::clamp(std::min((width - 80) / bounds->width(), (h - 80) / bounds->height()), 0.1, 1.0);
    const CanvasViewport v = data.viewport.copyWith(width / 2 - bounds->center().x() * zoom,
                                                    h / 2 - bounds->center().y() * zoom, zoom, h);
    return std::make_pair(h, v);
}

void CanvasBlockController::openFullscreen() {
    if (!active_ || fullscreen_ || disposed_) return;
    CanvasFullscreenController::Inputs in;
    in.data = data_;
    in.viewport = viewport_ ? *viewport_ : data_.viewport;
    in.paperHex = inputs_.paperHex;
    in.fontFamily = inputs_.fontFamily;
    in.loadResource = canvasResourceLoader(hooks_.loadResource);
    InfiniteCanvasSettings picks;
    giveNotePicks(picks);
    in.pickNote = std::move(picks.pickNote);
    in.importFile = std::move(picks.importFile);
    in.onOpenNote = std::move(picks.onOpenNote);
    in.onOpenAttachment = std::move(picks.onOpenAttachment);
    in.notePreview = hooks_.notePreview;
    // The board in the note hands over: no card stays half edited under the view.
    if (canvas_ && canvas_->state()) canvas_->state()->clearSelection();
    QPointer<CanvasBlockController> self(this);
    fullscreen_ = new CanvasFullscreenController(std::move(in), [self](CanvasData result) {
        if (self) self->fullscreenClosed(std::move(result));
    }, this);
    Q_EMIT changed();
}

void CanvasBlockController::fullscreenClosed(CanvasData result) {
    if (fullscreen_) fullscreen_->deleteLater();
    fullscreen_ = nullptr;
    Q_EMIT changed();
    if (disposed_) return;
    const double viewWidth = canvas_ && canvas_->state() ? canvas_->state()->viewSize().width() : 0;
    const auto fit = fitAllFor(result, viewWidth, windowSize());
    if (fit) {
        height_ = fit->first;
        result.viewport = fit->second;
    }
    data_ = std::move(result);
    viewport_ = data_.viewport;
    writeBack(data_);
    configureCanvas();
    if (fit && canvas_ && canvas_->state()) {
        InfiniteCanvasWidgetState::FitOptions f;
        f.padding = kFitPadding;
        f.viewSize = QSizeF(canvas_->state()->viewSize().width(), frameHeight() - 2);
        canvas_->state()->fitToView(f);
    }
    Q_EMIT changed();
    Q_EMIT heightChanged();
    // Back in the note the board is still live and takes the keys again.
    QPointer<CanvasBlockController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->active_ && self->canvas_ && self->canvas_->state()) self->canvas_->state()->requestKeyboardFocus();
        },
        Qt::QueuedConnection);
}

// ---- Presentation and dropped notes ----------------------------------------------------

void CanvasBlockController::startPresentation() {
    using tessik::detail_canvas_block::t;
    if (presentation_ || fullscreen_ || disposed_) return;
    QList<CanvasNode> frames = canvasPresentationFrames(data_);
    if (frames.isEmpty()) {
        say(t("No frames to present (mark a group as a frame first)", "没有可演示的帧（先标记 group 为帧）"));
        return;
    }
    CanvasPresentationController::Inputs in;
    in.data = data_;
    in.frames = std::move(frames);
    in.paperHex = inputs_.paperHex;
    in.fontFamily = inputs_.fontFamily;
    in.loadResource = canvasResourceLoader(hooks_.loadResource);
    QPointer<CanvasBlockController> self(this);
    presentation_ = new CanvasPresentationController(std::move(in), [self] {
        if (!self || !self->presentation_) return;
        self->presentation_->deleteLater();
        self->presentation_ = nullptr;
        Q_EMIT self->changed();
    }, this);
    Q_EMIT changed();
}

bool CanvasBlockController::acceptsNoteDrop() const {
    return active_ && !readOnly_ && !disposed_ && data_.nodes.size() < InfiniteCanvasWidgetState::kNodeLimit && canvas_ &&
           canvas_->state();
}

void CanvasBlockController::dropNote(QPointF boardPos, const QString& noteFile, const QString& title) {
    if (!acceptsNoteDrop()) return;
    const QString noteId = library::noteIdFromPath(noteFile);
    if (noteId.isEmpty()) return;
    canvas_->state()->createNoteRefFromDrop(boardPos, noteId, title);
}

// ---- Height grip ---------------------------------------------------------------------

void CanvasBlockController::resizePress(double globalY) {
    resizeStartY_ = globalY;
    resizeStartHeight_ = height_;
    Q_EMIT changed();
}

void CanvasBlockController::resizeMove(double globalY) {
    if (!resizeStartY_ || !resizeStartHeight_) return;
    const double next = std::clamp(*resizeStartHeight_ + globalY - *resizeStartY_, kMinHeight, maxHeight());
    if (next == height_) return;
    height_ = next;
    Q_EMIT changed();
    Q_EMIT heightChanged();
}

void CanvasBlockController::resizeRelease() {
    if (!resizeStartY_) return;
    resizeStartY_.reset();
    resizeStartHeight_.reset();
    Q_EMIT changed();
}

// ---- Menu ----------------------------------------------------------------------------

void CanvasBlockController::secondaryPress(QPointF globalPos) {
    blocks::keepLiveBlockMenuPress(hooks_, pendingMenuPosition_, globalPos);
}

void CanvasBlockController::pointerReleased() {
    if (!pendingMenuPosition_) return;
    const QPointF at = *pendingMenuPosition_;
    pendingMenuPosition_.reset();
    QPointer<CanvasBlockController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, at] {
            if (self && !self->disposed_) self->showContextMenu(at);
        },
        Qt::QueuedConnection);
}

QList<BlockMenuItem> CanvasBlockController::contextMenuItems() const {
    using tessik::detail_canvas_block::t;
    QList<BlockMenuItem> items;
    if (!readOnly_) items << BlockMenuItem{QStringLiteral("enterEdit"), QStringLiteral("edit_outlined"), t("Edit", "编辑")};
    items << BlockMenuItem::separator()
          << BlockMenuItem{QStringLiteral("fit"), QStringLiteral("filter_center_focus"), t("Fit All", "适应全部")}
          << BlockMenuItem{QStringLiteral("present"), QStringLiteral("slideshow"), t("Start Presentation", "开始演示")}
          << BlockMenuItem::separator()
          << BlockMenuItem{QStringLiteral("copy"), QStringLiteral("content_copy"), t("Copy", "复制")};
    // Without a file dialog nothing can be chosen to import or to save to: the rows are left out.
    if (FileOpenDialog::hasInstance()) {
        if (!readOnly_)
            items << BlockMenuItem{QStringLiteral("importJson"), QStringLiteral("file_download_outlined"),
                                   t("Import JSON Canvas", "导入 JSON Canvas")};
        items << BlockMenuItem{QStringLiteral("exportJson"), QStringLiteral("file_upload_outlined"),
                               t("Export JSON Canvas", "导出 JSON Canvas")}
              << BlockMenuItem{QStringLiteral("exportPng"), QStringLiteral("image_outlined"), t("Export as Image", "导出为图片")};
    }
    items << BlockMenuItem::separator();
    BlockMenuItem del{QStringLiteral("delete"), QStringLiteral("delete_outline"), t("Delete", "删除")};
    del.danger = true;
    items << del;
    if (items.first().divider) items.removeFirst();
    return items;
}

void CanvasBlockController::showContextMenu(QPointF globalPos) { blocks::showLiveBlockMenu(this, hooks_, globalPos); }

QCoro::Task<> CanvasBlockController::runMenuChoice(QString id) {
    if (id == u"enterEdit") {
        activate();
    } else if (id == u"fit") {
        if (!active_ && canvas_ && canvas_->state()) {
            InfiniteCanvasWidgetState::FitOptions fit;
            fit.padding = kFitPadding;
            canvas_->state()->fitToView(fit);
        }
    } else if (id == u"present") {
        startPresentation();
    } else if (id == u"copy") {
        if (hooks_.copyText) hooks_.copyText(clipboardText(data_));
    } else if (id == u"importJson") {
        co_await importJsonCanvas();
    } else if (id == u"exportJson") {
        co_await exportJsonCanvas();
    } else if (id == u"exportPng") {
        co_await exportPicture();
    } else if (id == u"delete") {
        std::weak_ptr<bool> alive = alive_;
        const bool yes = co_await blocks::confirmBlockDelete(
            hooks_.confirmDelete, item_, tessik::detail_canvas_block::deleteWhiteboardQuestion(paperColor(), inkColor()));
        if (yes && !alive.expired() && !disposed_ && hooks_.deleteBlock) hooks_.deleteBlock();
    }
}

// ---- Repair ----------------------------------------------------------------------------

QString CanvasBlockController::readOnlyBanner() const {
    if (!readOnly_) return {};
    CanvasRepairGate gate(lastWritten_);
    return gate.banner();
}

QString CanvasBlockController::repairLabel() { return CanvasRepairGate::repairLabel(); }

void CanvasBlockController::repair() { auto pending = askRepair(); }

QCoro::Task<> CanvasBlockController::askRepair() {
    using tessik::detail_canvas_block::t;
    if (!readOnly_ || disposed_) co_return;
    std::weak_ptr<bool> alive = alive_;
    CanvasRepairGate gate(lastWritten_);
    bool yes = false;
    if (hooks_.confirmRepair) {
        yes = co_await hooks_.confirmRepair(gate.repairQuestion());
    } else {
        ConfirmDialogOptions q;
        q.surface = paperColor();
        q.ink = inkColor();
        q.surfaceOpacity = 0.98;
        q.title = t("Repair this whiteboard?", "修复此白板？");
        q.text = gate.repairQuestion();
        q.iconName = QStringLiteral("warning_amber");
        q.choices = {{QStringLiteral("cancel"), t("Cancel", "取消")},
                     {QStringLiteral("repair"), CanvasRepairGate::repairLabel(), QStringLiteral("filled")}};
        const QString chosen = co_await showConfirmDialog(item_, std::move(q));
        yes = chosen == u"repair";
    }
    if (alive.expired() || disposed_ || !readOnly_) co_return;
    // The board changed while the question was open: what was asked about is gone.
    if (gate.stored() != lastWritten_) co_return;
    const std::optional<Json> cleaned = gate.repair(yes);
    if (!cleaned) co_return;
    readOnly_ = false;
    lastWritten_ = *cleaned;
    if (hooks_.dataChanged) hooks_.dataChanged(lastWritten_);
    configureCanvas();
    Q_EMIT changed();
}

// ---- Export and import ---------------------------------------------------------------

void CanvasBlockController::say(const QString& message) const {
    if (hooks_.toast) hooks_.toast(message);
}

// The picture is the board's view as the block shows it.
QSizeF CanvasBlockController::pictureViewSize() const {
    if (canvas_ && canvas_->state() && !canvas_->state()->viewSize().isEmpty()) return canvas_->state()->viewSize();
    return QSizeF(std::max(200.0, 0.7 * windowSize().width()), frameHeight());
}

QCoro::Task<> CanvasBlockController::exportPicture() {
    using tessik::detail_canvas_block::t;
    if (data_.nodes.isEmpty()) {
        say(t("Canvas is empty, nothing to export", "白板为空，无法导出"));
        co_return;
    }
    if (!FileOpenDialog::hasInstance()) co_return;
    std::weak_ptr<bool> alive = alive_;
    std::optional<QString> chosen;
    const FileKinds pictures{t("Images", "图片"), {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}};
    try {
        chosen = co_await FileOpenDialog::instance().pickSaveFile(t("Export as Image", "导出为图片"),
                                                                  QStringLiteral("canvas.png"), pictures);
    } catch (const std::exception& e) {
        qWarning() << "[CanvasBlock] save dialog failed:" << e.what();
        co_return;
    }
    if (alive.expired() || disposed_ || !chosen || chosen->isEmpty()) co_return;
    const auto [path, kind] = canvas_export::picturePath(*chosen);
    CanvasData board = data_;
    InfiniteCanvasImageOptions look;
    look.paperColorHex = inputs_.paperHex.isEmpty() ? std::nullopt : std::optional<QString>(inputs_.paperHex);
    look.fontFamily = inputs_.fontFamily.isEmpty() ? std::nullopt : std::optional<QString>(inputs_.fontFamily);
    const std::optional<QByteArray> bytes = kind == canvas_export::PictureKind::jpeg
                                                ? canvas_export::jpeg(board, pictureViewSize(), look)
                                                : canvas_export::png(board, pictureViewSize(), 2, look);
    if (!bytes) {
        say(t("Image export failed", "图片导出失败"));
        co_return;
    }
    try {
        canvas_export::writeFile(path, *bytes);
    } catch (const std::exception& e) {
        say(t("Image export failed: ", "图片导出失败：") + failureMessage(e));
        co_return;
    }
    say(t("Image exported successfully", "图片导出成功"));
}

QCoro::Task<> CanvasBlockController::exportJsonCanvas() {
    using tessik::detail_canvas_block::t;
    if (!FileOpenDialog::hasInstance()) co_return;
    std::weak_ptr<bool> alive = alive_;
    std::optional<QString> path;
    const FileKinds canvases = tessik::detail_canvas_block::jsonCanvasKinds();
    try {
        path = co_await FileOpenDialog::instance().pickSaveFile(t("Export JSON Canvas", "导出 JSON Canvas"),
                                                                QStringLiteral("canvas.canvas"), canvases);
    } catch (const std::exception& e) {
        qWarning() << "[CanvasBlock] save dialog failed:" << e.what();
        co_return;
    }
    if (alive.expired() || disposed_ || !path || path->isEmpty()) co_return;
    try {
        canvas_export::writeFile(*path, canvas_export::jsonCanvasText(data_));
    } catch (const std::exception& e) {
        say(t("JSON Canvas export failed: ", "JSON Canvas 导出失败：") + failureMessage(e));
    }
}

QCoro::Task<> CanvasBlockController::importJsonCanvas() {
    if (readOnly_ || !FileOpenDialog::hasInstance()) co_return;
    std::weak_ptr<bool> alive = alive_;
    std::optional<QString> path;
    const FileKinds canvases = tessik::detail_canvas_block::jsonCanvasKinds();
    try {
        path = co_await FileOpenDialog::instance().pickFile(canvases);
    } catch (const std::exception& e) {
        qWarning() << "[CanvasBlock] open dialog failed:" << e.what();
        co_return;
    }
    if (alive.expired() || disposed_ || !path || path->isEmpty()) co_return;
    // Read into a copy: a file that fails leaves the board as it was.
    CanvasData next = data_;
    canvas_export::Imported added;
    try {
        added = canvas_export::importJsonCanvas(*path, next, QDateTime::currentMSecsSinceEpoch() * 1000);
    } catch (const std::exception& e) {
        say(failureMessage(e));
        co_return;
    }
    data_ = std::move(next);
    writeBack(data_);
    configureCanvas();
    if (canvas_ && canvas_->state()) canvas_->state()->selectNodes(added.nodeIds);
    Q_EMIT changed();
}

std::optional<QString> CanvasBlockController::notePreviewFor(const QString& noteId) {
    const DerivedService& derived = DerivedService::instance();
    if (noteId.isEmpty() || !derived.isInitialized()) return std::nullopt;
    const std::optional<SearchIndexEntry> entry = derived.getSearchEntry(noteId);
    if (!entry) return std::nullopt;
    const QString text = entry->plainText.toString();
    if (text.size() > 300) return text.left(300) + QStringLiteral("...");
    return text;
}

QString CanvasBlockController::clipboardText(const CanvasData& data) {
    Json o = Json::object();
    o["v"] = 1;
    o["qv_block"] = "canvas";
    o["data"] = data.toJson();
    return json::dumpString(o);
}

// ---- Lifetime ------------------------------------------------------------------------

void CanvasBlockController::setItem(QQuickItem* item) { blocks::adoptLiveBlockItem(this, item_, item); }

void CanvasBlockController::release() {
    blocks::releaseLiveBlockController(this, users_, [this] {
        disposed_ = true;
        if (hooks_.registerMenu) hooks_.registerMenu(inputs_.nodeId, nullptr);
        // A live board removed from the note (an undo, a delete) gives the keyboard back to the text.
        if (active_ && hooks_.focusReturn) hooks_.focusReturn();
        // The shell hears of it once the removal has run; the block is gone by then.
        if (active_ && hooks_.exitCanvasMode)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [exit = hooks_.exitCanvasMode] { exit(); },
                                      Qt::QueuedConnection);
        active_ = false;
        deleteLater();
    });
}
