// The editor's context menu with its submenus, the header field menu and the
// start number dialog: what they show when they open, where, and what their
// rows do. Views draw from the state's menu records and hand taps back.
#include "core/doc_editor/edit_requests.h"
#include "platform/clipboard.h"
#include "core/ai/ai_service.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QPointer>

#include <utility>

namespace detail_rich_doc_editor_menus {

void call(const std::function<void()>& fn) {
    if (fn) fn();
}

}  // namespace detail_rich_doc_editor_menus

void RichDocEditorState::setOverlayGeometry(const QRectF& globalRect, double topPadding, double bottomPadding) {
    overlayRect_ = globalRect;
    overlayTopPadding_ = topPadding;
    overlayBottomPadding_ = bottomPadding;
}

QPointF RichDocEditorState::toOverlay(const QPointF& global) const {
    return overlayRect_ ? global - overlayRect_->topLeft() : global;
}

bool RichDocEditorState::clipboardHasPasteable() {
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

void RichDocEditorState::maybeSelectAtomicNodeForContextMenu(const QPointF& globalPosition) {
    if (!layoutPort_ || !document_ || !composer_) return;
    const auto pos = layoutPort_->positionAtGlobal(globalPosition);
    if (!pos) return;
    const docedit::NodePtr node = document_->nodeById(pos->nodeId);
    if (!node) return;
    bool accept = docedit::nodeAs<docedit::ImageNode>(node) != nullptr;
    if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
        accept = isAtomicParagraphNode(*p) && p->meta(QStringLiteral("qvBlockType")).toString() != QLatin1String("code_block");
    }
    if (!accept) return;
    const docedit::DocumentSelection whole{docedit::DocumentPosition{node->id(), node->beginningPosition()},
                                           docedit::DocumentPosition{node->id(), node->endPosition()}};
    if (composer_->selection() != whole) composer_->setSelection(whole, docedit::reason::kUserInteraction);
}

void RichDocEditorState::showWysContextMenuAt(const QPointF& globalPosition) {
    if (!mounted_) return;
    hideWysContextMenu();
    hideWysInsertMenu();
    hideHeaderFieldMenu();
    removeSelectionToolbarWys();
    maybeSelectAtomicNodeForContextMenu(globalPosition);

    ContextMenu menu;
    const auto sel = getCurrentSelection();
    menu.flags.hasRange = sel && !sel->isCollapsed();
    if (sel && document_) {
        const auto* item = docedit::nodeAs<docedit::ListItemNode>(document_->nodeById(sel->base.nodeId));
        if (item && item->type() == docedit::ListItemType::Ordered) menu.orderedItemId = item->id();
        if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document_->nodeById(sel->extent.nodeId))) {
            menu.headingLevel = headingLevelOf(*p).value_or(0);
        }
    }
    menu.flags.orderedItem = menu.orderedItemId.has_value();
    menu.flags.hasPasteable = clipboardHasPasteable();
    menu.flags.aiAvailable = kEditorAiActionsBuilt && AiService::instance().provider() != nullptr;
    menu.flags.canExport = bool(params_.onShowExport);
    if (!overlayRect_ || overlayRect_->isEmpty()) return;
    menu.overlaySize = overlayRect_->size();
    menu.topLimit = overlayTopPadding_ + 8;
    menu.bottomLimit = overlayRect_->height() - overlayBottomPadding_ - 8;
    menu.placement = editor_menus::placeContextMenu(menu.overlaySize, toOverlay(globalPosition), menu.topLimit,
                                                    menu.bottomLimit, menu.flags);
    const ActiveStyles styles = getActiveStylesAtSelection();
    menu.styles = {styles.fontScale, styles.highlightHex, styles.textColorHex};
    contextMenu_ = menu;
    Q_EMIT menusChanged();
}

void RichDocEditorState::hideWysContextMenu() {
    if (!contextMenu_) return;
    contextMenu_.reset();
    Q_EMIT menusChanged();
}

void RichDocEditorState::openContextSubmenu(const QString& id) {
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
    Q_EMIT menusChanged();
}

void RichDocEditorState::closeContextSubmenu() {
    if (!contextMenu_ || contextMenu_->submenu.isEmpty()) return;
    contextMenu_->submenu.clear();
    Q_EMIT menusChanged();
}

void RichDocEditorState::closeAllContextMenus() {
    closeContextSubmenu();
    hideWysContextMenu();
}

void RichDocEditorState::runContextMenuAction(const QString& id) {
    using detail_rich_doc_editor_menus::call;
    if (!contextMenu_ || !mounted_) return;
    const ContextMenu menu = *contextMenu_;
    WysController* c = params_.controller;
    auto closeLater = [this] {
        QPointer<RichDocEditorState> self(this);
        postTask([self] {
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
        return run([&] { fire(c ? c->cut() : cutSelectionToClipboardFromContextMenu()); });
    }
    if (id == QLatin1String("copy")) {
        if (!menu.flags.hasRange) return;
        return run([&] { fire(c ? c->copy() : copySelectionToClipboardFromContextMenu()); });
    }
    if (id == QLatin1String("paste") || id == QLatin1String("pastePlain")) {
        if (!menu.flags.hasPasteable) return;
        if (id == QLatin1String("paste")) return run([&] { fire(c ? c->paste() : pasteFromClipboardFromContextMenu()); });
        return run([&] { fire(c ? c->pasteAsPlainText() : pasteAsPlainText()); });
    }
    if (id == QLatin1String("find")) return run([&] { call(params_.onActivateSearchBar); });
    if (id == QLatin1String("print")) return run([&] { call(params_.onPrint); });
    if (id == QLatin1String("export")) {
        if (!params_.onShowExport) return;
        return run([&] { call(params_.onShowExport); });
    }
    if (id == QLatin1String("history")) return run([&] { call(params_.onShowHistory); });

    // Format submenu.
    auto inlineStyle = [&](void (WysController::*cmd)(), const QString& attr) {
        run([&] {
            if (c) {
                (c->*cmd)();
            } else {
                toggleInlineAttribution(attr);
            }
        });
    };
    if (id == QLatin1String("bold")) return inlineStyle(&WysController::bold, docedit::attr::kBold);
    if (id == QLatin1String("italic")) return inlineStyle(&WysController::italic, docedit::attr::kItalics);
    if (id == QLatin1String("underline")) return inlineStyle(&WysController::underline, docedit::attr::kUnderline);
    if (id == QLatin1String("strike")) return inlineStyle(&WysController::strike, docedit::attr::kStrikethrough);
    if (id == QLatin1String("inlineCode")) return run([&] { call(params_.onInlineCode); });
    if (id == QLatin1String("clearFormatting")) {
        if (!menu.flags.hasRange) return;
        return run([&] { clearInlineFormatting(); });
    }
    if (id.startsWith(QLatin1String("highlight:")) || id.startsWith(QLatin1String("textColor:"))) {
        const QString hex = id.mid(id.indexOf(QLatin1Char(':')) + 1);
        const std::optional<QString> value = hex.isEmpty() ? std::nullopt : std::optional<QString>(hex);
        if (id.startsWith(QLatin1String("highlight:"))) return run([&] { applyHighlightFromMenu(value); });
        return run([&] { applyTextColorFromMenu(value); });
    }
    if (id.startsWith(QLatin1String("fontScale:"))) {
        const double scale = id.mid(10).toDouble();
        return run([&] {
            if (c) {
                c->fontSize(scale);
            } else if (std::abs(scale - 1.0) >= 0.01) {
                toggleColorAttribution(std::make_shared<docedit::QvFontSizeAttribution>(scale));
            } else {
                removeAttributionOfType(QStringLiteral("font_size"));
            }
        });
    }

    // Paragraph submenu.
    if (id.startsWith(QLatin1String("heading"))) {
        const int level = id.mid(7).toInt();
        return run([&] {
            if (params_.onSetHeading) params_.onSetHeading(level);
        });
    }
    if (id == QLatin1String("bullet")) return run([&] { call(params_.onBullet); });
    if (id == QLatin1String("ordered")) return run([&] { call(params_.onOrdered); });
    if (id == QLatin1String("task")) return run([&] { call(params_.onTask); });
    if (id == QLatin1String("quote")) return run([&] { call(params_.onQuote); });
    if (id == QLatin1String("fold")) return run([&] { call(params_.onInsertFoldMarker); });
    if (id.startsWith(QLatin1String("align"))) {
        const QString value = id.mid(5).toLower();
        return run([&] { setBlockAlign(value); });
    }

    // Insert submenu.
    if (id == QLatin1String("link")) return run([&] { c ? c->link() : insertLink(); });
    if (id == QLatin1String("image")) return run([&] { call(params_.onInsertImage); });
    if (id == QLatin1String("codeInline")) {
        return run([&] {
            if (c) {
                c->codeInline();
            } else {
                toggleInlineAttribution(docedit::attr::kCode);
            }
        });
    }
    if (id == QLatin1String("hr")) return run([&] { c ? c->insertHrBlock() : insertHrBlock(); });
    if (id == QLatin1String("table")) return run([&] { call(params_.onInsertTable); });
    if (id == QLatin1String("fenceCode")) return run([&] { call(params_.onInsertCodeBlock); });
    if (id == QLatin1String("attach")) return run([&] { call(params_.onInsertAttachment); });
    if (id == QLatin1String("math")) return run([&] { call(params_.onOpenMathFormulaPanel); });
    if (id == QLatin1String("formulaEditor")) return run([&] { fire(openFormulaEditorFromMenu()); });
    if (id == QLatin1String("diagram")) return run([&] { call(params_.onInsertDiagram); });
    if (id == QLatin1String("canvas")) return run([&] { call(params_.onInsertWhiteboard); });
    if (id == QLatin1String("inkCanvas")) return run([&] { call(params_.onInsertDrawing); });
    if (id == QLatin1String("decoration")) return run([&] { call(params_.onOpenStickerPanel); });

    // List Number submenu.
    if (menu.orderedItemId && document_) {
        const docedit::NodePtr item = document_->nodeById(*menu.orderedItemId);
        if (!item) return;
        if (id == QLatin1String("listContinue")) {
            if (!sideTables_.listStartNumber(item->id())) return;
            return run([&] { setListStartNumber(item, std::nullopt); });
        }
        if (id == QLatin1String("listRestart")) return run([&] { setListStartNumber(item, 1); });
        if (id == QLatin1String("listSetStart")) {
            closeAllContextMenus();
            fire(showSetListStartNumberDialog(item->id()));
            return;
        }
    }
}

QSet<QString> RichDocEditorState::menuRowsWithoutAction() const {
    const RichDocEditorParams& p = params_;
    const std::pair<const char*, bool> rows[] = {
        {"find", bool(p.onActivateSearchBar)},   {"print", bool(p.onPrint)},
        {"history", bool(p.onShowHistory)},      {"inlineCode", bool(p.onInlineCode)},
        {"heading0", bool(p.onSetHeading)},      {"bullet", bool(p.onBullet)},
        {"ordered", bool(p.onOrdered)},          {"task", bool(p.onTask)},
        {"quote", bool(p.onQuote)},              {"fold", bool(p.onInsertFoldMarker)},
        {"image", bool(p.onInsertImage)},        {"table", bool(p.onInsertTable)},
        {"fenceCode", bool(p.onInsertCodeBlock)}, {"attach", bool(p.onInsertAttachment)},
        {"math", bool(p.onOpenMathFormulaPanel)}, {"formulaEditor", bool(mathEditDialogPresenter)},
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

QCoro::Task<> RichDocEditorState::showSetListStartNumberDialog(QString nodeId) {
    if (!startNumberDialogPresenter || !document_) co_return;
    const QString initial = QString::number(sideTables_.listStartNumber(nodeId).value_or(1));
    QPointer<RichDocEditorState> self(this);
    auto presenter = startNumberDialogPresenter;
    const std::optional<qint64> number = co_await presenter(initial);
    // The editor may have gone while the dialog was open.
    if (!self || !self->mounted_ || !number || !self->document_) co_return;
    const docedit::NodePtr item = self->document_->nodeById(nodeId);
    if (item) self->setListStartNumber(item, *number);
}

// ---- Header field menu -------------------------------------------------------

void RichDocEditorState::showHeaderFieldContextMenuAt(const QPointF& globalPosition) {
    if (!mounted_ || !headerBuilder_) return;
    hideHeaderFieldMenu();
    removeSelectionToolbarWys();
    const bool hasPaste = !Clipboard::instance().text().isEmpty();
    HeaderFieldMenu menu;
    menu.rows = editor_menus::headerFieldMenuRows(headerBuilder_->headerFieldHasSelection(), hasPaste);
    const QSizeF screen = overlayRect_ ? overlayRect_->size() : QSizeF();
    const QRectF local = editor_menus::placeHeaderFieldMenu(screen, toOverlay(globalPosition), int(menu.rows.size()));
    menu.box = overlayRect_ ? local.translated(overlayRect_->topLeft()) : local;
    menu.surface = menuPaperColor();
    menu.ink = menuInkColor();
    headerFieldMenu_ = menu;
    Q_EMIT menusChanged();
}

void RichDocEditorState::hideHeaderFieldMenu() {
    if (!headerFieldMenu_) return;
    headerFieldMenu_.reset();
    Q_EMIT menusChanged();
}

void RichDocEditorState::runHeaderFieldMenuAction(const QString& id) {
    if (!headerFieldMenu_) return;
    bool shown = false;
    for (const auto& row : headerFieldMenu_->rows) shown = shown || row.id == id;
    hideHeaderFieldMenu();
    if (!shown || !headerBuilder_) return;
    // The clipboard work finishes on its own; the menu is already closed.
    if (id == QLatin1String("cut")) (void)headerBuilder_->headerFieldCut();
    if (id == QLatin1String("copy")) (void)headerBuilder_->headerFieldCopy();
    if (id == QLatin1String("paste")) (void)headerBuilder_->headerFieldPaste();
    if (id == QLatin1String("selectAll")) headerBuilder_->headerFieldSelectAll();
}

void RichDocEditorState::handleSecondaryClick(const QPointF& globalPosition) { onContentSecondaryClick(globalPosition); }

void RichDocEditorState::closeMenusForTeardown() {
    closeAllContextMenus();
    hideHeaderFieldMenu();
    hideWysInsertMenu();
    removeSelectionToolbarWys(true);
    skipNextToolbarTimer_.reset();
}

void RichDocEditorState::showBlockCleanMenu(QList<BlockMenuItem> items, const QPointF& globalPos,
                                            std::function<void(std::optional<QString>)> done) {
    closeBlockCleanMenu();
    blockCleanMenu_ = BlockCleanMenu{globalPos, std::move(items), std::move(done)};
    Q_EMIT menusChanged();
}

void RichDocEditorState::closeBlockCleanMenu(const std::optional<QString>& chosen) {
    if (!blockCleanMenu_) return;
    const BlockCleanMenu menu = *std::exchange(blockCleanMenu_, std::nullopt);
    Q_EMIT menusChanged();
    if (menu.done) menu.done(chosen);
}
