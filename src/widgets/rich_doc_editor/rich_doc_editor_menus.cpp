// The editor's context menu with its submenus, the header field menu, a
// block's own menu and the start number dialog: what they show when they
// open, where, and what their rows do.
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"

#include "core/doc_editor/edit_requests.h"
#include "platform/clipboard.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/virtual_blocks/note_header_builder.h"

#include <QtCore/QPointer>

#include <utility>

namespace detail_rich_doc_editor_menus {

void call(const std::function<void()>& fn) {
    if (fn) fn();
}

}  // namespace detail_rich_doc_editor_menus

EditorMenus::EditorMenus(EditorContext& context, EditorMenusHost& host) : context_(context), host_(host) {}

EditorMenus::~EditorMenus() = default;

QColor EditorMenus::menuPaperColor() const {
    const RichDocEditorParams& p = context_.params();
    return p.paperColorHex.isEmpty() ? QColor(Qt::white) : colorFromHex(p.paperColorHex, Qt::white);
}

QColor EditorMenus::menuInkColor() const {
    const RichDocEditorParams& p = context_.params();
    return inkColorFor(p.paperColorHex, p.fontColorHex);
}

bool EditorMenus::clipboardHasPasteable() {
    Clipboard& clipboard = Clipboard::instance();
    if (!clipboard.text().isEmpty()) return true;
    try {
        const QStringList formats = clipboard.formats();
        for (const char* type : {"image/png", "public.png", "image/jpeg", "public.jpeg", "text/uri-list",
                                 "public.file-url"}) {
            if (formats.contains(QLatin1String(type))) return true;
        }
    } catch (...) {
        // An unreadable clipboard offers nothing beyond its text.
    }
    return false;
}

void EditorMenus::maybeSelectAtomicNodeForContextMenu(const QPointF& globalPosition) {
    EditorLayoutPort* layoutPort = context_.layoutPort();
    docedit::Document* document = context_.document();
    docedit::DocumentComposer* composer = context_.composer();
    if (!layoutPort || !document || !composer) return;
    const auto pos = layoutPort->positionAtGlobal(globalPosition);
    if (!pos) return;
    const docedit::NodePtr node = document->nodeById(pos->nodeId);
    if (!node) return;
    bool accept = docedit::nodeAs<docedit::ImageNode>(node) != nullptr;
    if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
        accept = isAtomicParagraphNode(*p) && p->meta(QStringLiteral("qvBlockType")).toString() != QLatin1String("code_block");
    }
    if (!accept) return;
    const docedit::DocumentSelection whole{docedit::DocumentPosition{node->id(), node->beginningPosition()},
                                           docedit::DocumentPosition{node->id(), node->endPosition()}};
    if (composer->selection() != whole) composer->setSelection(whole, docedit::reason::kUserInteraction);
}

void EditorMenus::showWysContextMenuAt(const QPointF& globalPosition) {
    if (!context_.mounted()) return;
    hideWysContextMenu();
    host_.hideInsertMenu();
    hideHeaderFieldMenu();
    host_.removeSelectionToolbar();
    maybeSelectAtomicNodeForContextMenu(globalPosition);

    ContextMenu menu;
    docedit::Document* document = context_.document();
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    menu.flags.hasRange = sel && !sel->isCollapsed();
    if (sel && document) {
        const auto* item = docedit::nodeAs<docedit::ListItemNode>(document->nodeById(sel->base.nodeId));
        if (item && item->type() == docedit::ListItemType::Ordered) menu.orderedItemId = item->id();
        if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document->nodeById(sel->extent.nodeId))) {
            menu.headingLevel = host_.headingLevelOf(*p).value_or(0);
        }
    }
    menu.flags.orderedItem = menu.orderedItemId.has_value();
    menu.flags.hasPasteable = clipboardHasPasteable();
    menu.flags.aiAvailable = host_.aiActionsAvailable();
    menu.flags.canExport = bool(context_.params().onShowExport);
    const std::optional<QRectF> overlay = host_.overlayRect();
    if (!overlay || overlay->isEmpty()) return;
    menu.overlaySize = overlay->size();
    menu.topLimit = host_.overlayTopPadding() + 8;
    menu.bottomLimit = overlay->height() - host_.overlayBottomPadding() - 8;
    menu.placement = editor_menus::placeContextMenu(menu.overlaySize, host_.toOverlay(globalPosition), menu.topLimit,
                                                    menu.bottomLimit, menu.flags);
    menu.styles = host_.activeStylesAtSelection();
    contextMenu_ = menu;
    host_.menusChanged();
}

void EditorMenus::hideWysContextMenu() {
    if (!contextMenu_) return;
    contextMenu_.reset();
    host_.menusChanged();
}

void EditorMenus::openContextSubmenu(const QString& id) {
    if (!contextMenu_) return;
    if ((id == QLatin1String("ai") && !contextMenu_->flags.aiAvailable) ||
        (id == QLatin1String("listNumber") && !contextMenu_->flags.orderedItem))
        return;
    const auto frame = editor_menus::submenuFrame(id);
    if (frame.width <= 0) return;
    ContextMenu& m = *contextMenu_;
    m.submenu = id;
    m.submenuPos = editor_menus::placeSubmenu(m.placement.left, m.placement.top,
                                              editor_menus::contextSubmenuItemTop(id, m.flags), frame.width,
                                              frame.height, m.overlaySize.width(), m.topLimit, m.bottomLimit);
    host_.menusChanged();
}

void EditorMenus::closeContextSubmenu() {
    if (!contextMenu_ || contextMenu_->submenu.isEmpty()) return;
    contextMenu_->submenu.clear();
    host_.menusChanged();
}

void EditorMenus::closeAllContextMenus() {
    closeContextSubmenu();
    hideWysContextMenu();
}

void EditorMenus::runContextMenuAction(const QString& id) {
    using detail_rich_doc_editor_menus::call;
    if (!contextMenu_ || !context_.mounted()) return;
    const ContextMenu menu = *contextMenu_;
    const RichDocEditorParams& params = context_.params();
    WysController* c = params.controller;
    auto closeLater = [this] {
        QPointer<EditorMenus> self(this);
        host_.post([self] {
            if (self) self->closeAllContextMenus();
        });
    };
    auto run = [&](const std::function<void()>& fn) {
        fn();
        closeLater();
    };
    auto fire = [](QCoro::Task<> task) { Q_UNUSED(task) };

    if (id == QLatin1String("cut")) {
        if (!menu.flags.hasRange) return;
        return run([&] { fire(c ? c->cut() : host_.cutSelection()); });
    }
    if (id == QLatin1String("copy")) {
        if (!menu.flags.hasRange) return;
        return run([&] { fire(c ? c->copy() : host_.copySelection()); });
    }
    if (id == QLatin1String("paste") || id == QLatin1String("pastePlain")) {
        if (!menu.flags.hasPasteable) return;
        if (id == QLatin1String("paste")) return run([&] { fire(c ? c->paste() : host_.paste()); });
        return run([&] { fire(c ? c->pasteAsPlainText() : host_.pasteAsPlainText()); });
    }
    if (id.startsWith(QLatin1String("ai")) && id.size() > 2 && id.at(2).isUpper()) {
        if (!menu.flags.aiAvailable) return;
        host_.removeSelectionToolbar();
        return run([&] { host_.runAiAction(id); });
    }
    if (id == QLatin1String("find")) return run([&] { call(params.onActivateSearchBar); });
    if (id == QLatin1String("print")) return run([&] { call(params.onPrint); });
    if (id == QLatin1String("export")) {
        if (!params.onShowExport) return;
        return run([&] { call(params.onShowExport); });
    }
    if (id == QLatin1String("history")) return run([&] { call(params.onShowHistory); });

    // Format submenu.
    auto inlineStyle = [&](void (WysController::*cmd)(), const QString& attr) {
        run([&] {
            if (c) {
                (c->*cmd)();
            } else {
                host_.toggleInlineAttribution(attr);
            }
        });
    };
    if (id == QLatin1String("bold")) return inlineStyle(&WysController::bold, docedit::attr::kBold);
    if (id == QLatin1String("italic")) return inlineStyle(&WysController::italic, docedit::attr::kItalics);
    if (id == QLatin1String("underline")) return inlineStyle(&WysController::underline, docedit::attr::kUnderline);
    if (id == QLatin1String("strike")) return inlineStyle(&WysController::strike, docedit::attr::kStrikethrough);
    if (id == QLatin1String("inlineCode")) return run([&] { call(params.onInlineCode); });
    if (id == QLatin1String("clearFormatting")) {
        if (!menu.flags.hasRange) return;
        return run([&] { host_.clearInlineFormatting(); });
    }
    if (id.startsWith(QLatin1String("highlight:")) || id.startsWith(QLatin1String("textColor:"))) {
        const QString hex = id.mid(id.indexOf(QLatin1Char(':')) + 1);
        const std::optional<QString> value = hex.isEmpty() ? std::nullopt : std::optional<QString>(hex);
        if (id.startsWith(QLatin1String("highlight:"))) return run([&] { host_.applyHighlightFromMenu(value); });
        return run([&] { host_.applyTextColorFromMenu(value); });
    }
    if (id.startsWith(QLatin1String("fontScale:"))) {
        const double scale = id.mid(10).toDouble();
        return run([&] {
            if (c) {
                c->fontSize(scale);
            } else if (std::abs(scale - 1.0) >= 0.01) {
                host_.toggleColorAttribution(std::make_shared<docedit::QvFontSizeAttribution>(scale));
            } else {
                host_.removeAttributionOfType(QStringLiteral("font_size"));
            }
        });
    }

    // Paragraph submenu.
    if (id.startsWith(QLatin1String("heading"))) {
        const int level = id.mid(7).toInt();
        return run([&] {
            if (params.onSetHeading) params.onSetHeading(level);
        });
    }
    if (id == QLatin1String("bullet")) return run([&] { call(params.onBullet); });
    if (id == QLatin1String("ordered")) return run([&] { call(params.onOrdered); });
    if (id == QLatin1String("task")) return run([&] { call(params.onTask); });
    if (id == QLatin1String("quote")) return run([&] { call(params.onQuote); });
    if (id == QLatin1String("fold")) return run([&] { call(params.onInsertFoldMarker); });
    if (id.startsWith(QLatin1String("align"))) {
        const QString value = id.mid(5).toLower();
        return run([&] { host_.setBlockAlign(value); });
    }

    // Insert submenu.
    if (id == QLatin1String("link")) return run([&] { c ? c->link() : host_.insertLink(); });
    if (id == QLatin1String("image")) return run([&] { call(params.onInsertImage); });
    if (id == QLatin1String("codeInline")) {
        return run([&] {
            if (c) {
                c->codeInline();
            } else {
                host_.toggleInlineAttribution(docedit::attr::kCode);
            }
        });
    }
    if (id == QLatin1String("hr")) return run([&] { c ? c->insertHrBlock() : host_.insertHrBlock(); });
    if (id == QLatin1String("table")) return run([&] { call(params.onInsertTable); });
    if (id == QLatin1String("fenceCode")) return run([&] { call(params.onInsertCodeBlock); });
    if (id == QLatin1String("attach")) return run([&] { call(params.onInsertAttachment); });
    if (id == QLatin1String("math")) return run([&] { call(params.onOpenMathFormulaPanel); });
    if (id == QLatin1String("formulaEditor")) return run([&] { fire(host_.openFormulaEditorFromMenu()); });
    if (id == QLatin1String("diagram")) return run([&] { call(params.onInsertDiagram); });
    if (id == QLatin1String("canvas")) return run([&] { call(params.onInsertWhiteboard); });
    if (id == QLatin1String("inkCanvas")) return run([&] { call(params.onInsertDrawing); });
    if (id == QLatin1String("decoration")) return run([&] { call(params.onOpenStickerPanel); });

    // List Number submenu.
    if (menu.orderedItemId && context_.document()) {
        const docedit::NodePtr item = context_.document()->nodeById(*menu.orderedItemId);
        if (!item) return;
        if (id == QLatin1String("listContinue")) {
            if (!host_.listStartNumber(item->id())) return;
            return run([&] { host_.setListStartNumber(item, std::nullopt); });
        }
        if (id == QLatin1String("listRestart")) return run([&] { host_.setListStartNumber(item, 1); });
        if (id == QLatin1String("listSetStart")) {
            closeAllContextMenus();
            fire(showSetListStartNumberDialog(item->id()));
            return;
        }
    }
}

QSet<QString> EditorMenus::menuRowsWithoutAction() const {
    const RichDocEditorParams& p = context_.params();
    const std::pair<const char*, bool> rows[] = {
        {"find", bool(p.onActivateSearchBar)},   {"print", bool(p.onPrint)},
        {"history", bool(p.onShowHistory)},      {"inlineCode", bool(p.onInlineCode)},
        {"heading0", bool(p.onSetHeading)},      {"bullet", bool(p.onBullet)},
        {"ordered", bool(p.onOrdered)},          {"task", bool(p.onTask)},
        {"quote", bool(p.onQuote)},              {"fold", bool(p.onInsertFoldMarker)},
        {"image", bool(p.onInsertImage)},        {"table", bool(p.onInsertTable)},
        {"fenceCode", bool(p.onInsertCodeBlock)}, {"attach", bool(p.onInsertAttachment)},
        {"math", bool(p.onOpenMathFormulaPanel)}, {"formulaEditor", host_.formulaEditorAvailable()},
        {"diagram", bool(p.onInsertDiagram)},    {"canvas", bool(p.onInsertWhiteboard)},
        {"inkCanvas", bool(p.onInsertDrawing)},  {"decoration", bool(p.onOpenStickerPanel)},
    };
    QSet<QString> out;
    for (const auto& row : rows) {
        if (!row.second) out.insert(QString::fromLatin1(row.first));
    }
    if (!p.onSetHeading) {
        for (int level = 1; level <= 6; ++level) out.insert(QStringLiteral("heading%1").arg(level));
    }
    return out;
}

QCoro::Task<> EditorMenus::showSetListStartNumberDialog(QString nodeId) {
    if (!startNumberDialogPresenter || !context_.document()) co_return;
    const QString initial = QString::number(host_.listStartNumber(nodeId).value_or(1));
    QPointer<EditorMenus> self(this);
    auto presenter = startNumberDialogPresenter;
    const std::optional<qint64> number = co_await presenter(initial);
    // The editor may have gone while the dialog was open.
    if (!self || !self->context_.mounted() || !number || !self->context_.document()) co_return;
    const docedit::NodePtr item = self->context_.document()->nodeById(nodeId);
    if (item) self->host_.setListStartNumber(item, *number);
}

// ---- Header field menu -------------------------------------------------------

void EditorMenus::showHeaderFieldContextMenuAt(const QPointF& globalPosition) {
    NoteHeaderComponentBuilder* header = host_.headerBuilder();
    if (!context_.mounted() || !header) return;
    hideHeaderFieldMenu();
    host_.removeSelectionToolbar();
    const bool hasPaste = !Clipboard::instance().text().isEmpty();
    HeaderFieldMenu menu;
    menu.rows = editor_menus::headerFieldMenuRows(header->headerFieldHasSelection(), hasPaste);
    const std::optional<QRectF> overlay = host_.overlayRect();
    const QSizeF screen = overlay ? overlay->size() : QSizeF();
    const QRectF local =
        editor_menus::placeHeaderFieldMenu(screen, host_.toOverlay(globalPosition), int(menu.rows.size()));
    menu.box = overlay ? local.translated(overlay->topLeft()) : local;
    menu.surface = menuPaperColor();
    menu.ink = menuInkColor();
    headerFieldMenu_ = menu;
    host_.menusChanged();
}

void EditorMenus::hideHeaderFieldMenu() {
    if (!headerFieldMenu_) return;
    headerFieldMenu_.reset();
    host_.menusChanged();
}

void EditorMenus::runHeaderFieldMenuAction(const QString& id) {
    if (!headerFieldMenu_) return;
    bool shown = false;
    for (const auto& row : headerFieldMenu_->rows) shown = shown || row.id == id;
    hideHeaderFieldMenu();
    NoteHeaderComponentBuilder* header = host_.headerBuilder();
    if (!shown || !header) return;
    // The clipboard work finishes on its own; the menu is already closed.
    if (id == QLatin1String("cut")) (void)header->headerFieldCut();
    if (id == QLatin1String("copy")) (void)header->headerFieldCopy();
    if (id == QLatin1String("paste")) (void)header->headerFieldPaste();
    if (id == QLatin1String("selectAll")) header->headerFieldSelectAll();
}

void EditorMenus::showBlockCleanMenu(QList<BlockMenuItem> items, const QPointF& globalPos,
                                            std::function<void(std::optional<QString>)> done) {
    closeBlockCleanMenu();
    blockCleanMenu_ = BlockCleanMenu{globalPos, std::move(items), std::move(done)};
    host_.menusChanged();
}

void EditorMenus::closeBlockCleanMenu(const std::optional<QString>& chosen) {
    if (!blockCleanMenu_) return;
    const BlockCleanMenu menu = *std::exchange(blockCleanMenu_, std::nullopt);
    host_.menusChanged();
    if (menu.done) menu.done(chosen);
}
