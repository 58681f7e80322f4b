#include "widgets/editor_pane/editor_pane_side_panel.h"
#include "widgets/editor_pane/editor_pane_insert_menu.h"
#include "widgets/editor_pane/editor_pane_style.h"
#include "widgets/editor_pane/pane_toolbar.h"

#include "core/editor/insert_menu.h"
#include "markdown/md_actions.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_ai.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/editor_pane/editor_pane_templates.h"
#include "widgets/editor_pane/editor_pane_note_lock.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/toolbar/symbol_formula_panel.h"

namespace {

QVariantMap entry(const QString& value, const QString& label, const QString& icon = {}) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}, {QStringLiteral("icon"), icon},
            {QStringLiteral("enabled"), true}};
}

QVariantMap dividerEntry() { return {{QStringLiteral("divider"), true}}; }

}  // namespace

PaneToolbarState::PaneToolbarState(EditorPaneState* pane)
    : QObject(pane), pane_(pane), pen_(pane->part<EditorPanePen>()) {
    connect(pane_, &EditorPaneState::noteSwitched, this, &PaneToolbarState::refresh);
    connect(pane_->part<EditorPaneAi>(), &EditorPaneAi::aiPopoverRequested, this, &PaneToolbarState::aiPopoverRequested);
    connect(pane_, &EditorPaneState::toolbarInputsChanged, this, &PaneToolbarState::refresh);
    connect(pane_->part<EditorPaneNoteLock>(), &EditorPaneNoteLock::noteLockChanged, this,
            &PaneToolbarState::refresh);
    connect(pen_, &EditorPanePen::penModeChanged, this, &PaneToolbarState::refresh);
    connect(pane_->source(), &MarkdownSourceMode::painterChanged, this, &PaneToolbarState::refresh);
    connect(pane_->source(), &MarkdownSourceMode::undoChanged, this, &PaneToolbarState::refresh);
    // A rebuilt rich editor comes with a new controller.
    auto wire = [this] {
        if (WysController* c = pane_->controller()) {
            connect(c, &WysController::undoStateChanged, this, &PaneToolbarState::refresh, Qt::UniqueConnection);
            connect(c, &WysController::activeFormattingChanged, this, &PaneToolbarState::refresh,
                    Qt::UniqueConnection);
        }
        refresh();
    };
    connect(pane_, &EditorPaneState::editorItemChanged, this, wire);
    wire();
}

void PaneToolbarState::refresh() {
    if (paneGone_) return;
    // The caret moves often; the strip is redrawn only when what it shows changed.
    QVariantList now = buttons();
    const bool nowShown = shown();
    const bool nowRich = rich();
    if (now == shown_ && nowShown == wasShown_ && nowRich == wasRich_) return;
    shown_ = std::move(now);
    wasShown_ = nowShown;
    wasRich_ = nowRich;
    Q_EMIT changed();
}

bool PaneToolbarState::shown() const {
    if (paneGone_) return wasShown_;
    return pane_->args().settings.showMiniToolbar && !pane_->args().focusMode;
}

bool PaneToolbarState::rich() const { return paneGone_ ? wasRich_ : pane_->isWysiwyg(); }

QString PaneToolbarState::tip(const QString& en, const QString& zh, const char* commandId) const {
    QString label = bilingual(en, zh);
    if (commandId) {
        const QString keys = pane_->shortcutText(QString::fromLatin1(commandId));
        if (!keys.isEmpty()) label += QStringLiteral(" (") + keys + QLatin1Char(')');
    }
    return label;
}

QVariantList PaneToolbarState::buttons() const {
    const bool isRich = rich();
    WysController* c = isRich ? pane_->controller() : nullptr;
    MarkdownSourceMode* src = pane_->source();
    const bool dim = pen_->chromeDisabled();
    QVariantList out;
    auto add = [&](const QString& id, const QString& kind, const QString& icon, const QString& tooltip,
                   bool gapBefore = false, bool active = false, bool enabled = true, int menuWidth = 0) {
        out << QVariantMap{{QStringLiteral("id"), id},           {QStringLiteral("kind"), kind},
                           {QStringLiteral("icon"), icon},       {QStringLiteral("tooltip"), tooltip},
                           {QStringLiteral("gapBefore"), gapBefore}, {QStringLiteral("active"), active},
                           {QStringLiteral("enabled"), enabled}, {QStringLiteral("dimmed"), dim},
                           {QStringLiteral("menuWidth"), menuWidth}};
    };
    const QString button = QStringLiteral("button");
    const QString menu = QStringLiteral("menu");
    const bool canUndo = isRich ? (c && c->canUndo()) : src->canUndo();
    const bool canRedo = isRich ? (c && c->canRedo()) : src->canRedo();
    add(QStringLiteral("undo"), button, QStringLiteral("undo"), tip(QStringLiteral("Undo"), QStringLiteral("撤销"), "editor.undo"),
        false, false, canUndo);
    add(QStringLiteral("redo"), button, QStringLiteral("redo"), tip(QStringLiteral("Redo"), QStringLiteral("重做"), "editor.redo"),
        false, false, canRedo);
    const bool brushOn = src->formatBrushOn();
    QString painterTip = bilingual(QStringLiteral("Format Painter"), QStringLiteral("格式刷"));
    if (src->formatBrushLocked()) painterTip += QStringLiteral(" (ESC)");
    add(QStringLiteral("painter"), button, brushOn ? QStringLiteral("format_paint") : QStringLiteral("brush"), painterTip,
        false, brushOn);
    if (isRich) {
        add(QStringLiteral("clear"), button, QStringLiteral("format_clear"),
            bilingual(QStringLiteral("Clear Formatting"), QStringLiteral("清除格式")));
    }
    if (pen_->isPenAvailable()) {
        const bool pen = pen_->penMode();
        add(QStringLiteral("handwrite"), button, pen ? QStringLiteral("edit") : QStringLiteral("edit_note"),
            bilingual(QStringLiteral("Handwrite"), QStringLiteral("手写")), true, pen);
        // The pen can always be switched off again.
        out.last() = [m = out.last().toMap(), dim, pen]() mutable {
            m[QStringLiteral("dimmed")] = dim && !pen;
            return QVariant(m);
        }();
    }
    // Tinted while one of its switches is on.
    if (pane_->part<EditorPaneAi>()->aiMenuShown()) {
        add(QStringLiteral("ai"), menu, QStringLiteral("auto_awesome"),
            bilingual(QStringLiteral("AI Assistant"), QStringLiteral("AI 助手")), true, pane_->part<EditorPaneAi>()->aiMenuTinted(), true, 240);
    }
    add(QStringLiteral("heading"), menu, QStringLiteral("text_fields"), bilingual(QStringLiteral("Heading"), QStringLiteral("标题")),
        true, false, true, 180);
    add(QStringLiteral("bold"), button, QStringLiteral("format_bold"),
        tip(QStringLiteral("Bold"), QStringLiteral("加粗"), "editor.toggleBold"), true, c && c->isBold());
    add(QStringLiteral("italic"), button, QStringLiteral("format_italic"),
        tip(QStringLiteral("Italic"), QStringLiteral("斜体"), "editor.toggleItalic"), false, c && c->isItalic());
    add(QStringLiteral("underline"), button, QStringLiteral("format_underlined"),
        bilingual(QStringLiteral("Underline"), QStringLiteral("下划线")), false, c && c->isUnderline());
    add(QStringLiteral("strike"), button, QStringLiteral("format_strikethrough"),
        bilingual(QStringLiteral("Strikethrough"), QStringLiteral("删除线")), false, c && c->isStrikethrough());
    add(QStringLiteral("list"), menu, QStringLiteral("format_list_bulleted"), bilingual(QStringLiteral("List"), QStringLiteral("列表")),
        true, false, true, 180);
    add(QStringLiteral("symbols"), button, QStringLiteral("functions"),
        bilingual(QStringLiteral("Symbols & Formula"), QStringLiteral("符号与公式")), true, symbolPanelOpen_);
    add(QStringLiteral("insert"), menu, QStringLiteral("add_box"), bilingual(QStringLiteral("Insert"), QStringLiteral("插入")), true,
        false, true, 220);
    add(QStringLiteral("more"), menu, QStringLiteral("more_horiz"), bilingual(QStringLiteral("More"), QStringLiteral("更多")), false,
        false, true, 220);
    return out;
}

QStringList PaneToolbarState::buttonIds() const {
    QStringList ids;
    for (const QVariant& b : buttons()) ids << b.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

void PaneToolbarState::press(const QString& id, qint64 pressedAtMs) {
    if (paneGone_) return;
    if (pen_->chromeDisabled() && !(id == u"handwrite" && pen_->penMode())) return;
    const bool isRich = rich();
    if (id == u"undo") {
        if (isRich) pane_->part<EditorPaneFormatting>()->undo();
        else pane_->source()->undo();
    } else if (id == u"redo") {
        if (isRich) pane_->part<EditorPaneFormatting>()->redo();
        else pane_->source()->redo();
    } else if (id == u"painter") {
        pane_->part<EditorPaneFormatting>()->formatPainterPress(pressedAtMs);
    } else if (id == u"clear") {
        if (!isRich) return;
        pane_->part<EditorPaneFormatting>()->clearFormatting();
        pane_->focusEditor();
    } else if (id == u"handwrite") {
        if (pen_->isPenAvailable()) pen_->togglePenMode();
    } else if (id == u"bold" || id == u"italic" || id == u"underline" || id == u"strike") {
        pane_->dispatchFormat(id);
    } else if (id == u"symbols") {
        toggleSymbolPanel();
    }
}

QVariantList PaneToolbarState::menuEntries(const QString& menuId) const {
    QVariantList out;
    if (paneGone_) return out;
    if (menuId == u"heading") {
        struct H {
            int level;
            int size;
            int weight;
        };
        const int current = rich() && pane_->controller() ? pane_->controller()->headingLevelOrMinusOne() : -1;
        for (const H h : {H{1, 22, 800}, H{2, 19, 700}, H{3, 17, 700}, H{4, 16, 700}, H{5, 15, 700}, H{6, 14, 600}}) {
            QVariantMap e = entry(QString(), bilingual(QStringLiteral("Heading %1").arg(h.level), QStringLiteral("标题 %1").arg(h.level)));
            e[QStringLiteral("value")] = h.level;
            e[QStringLiteral("fontSize")] = h.size;
            e[QStringLiteral("fontWeight")] = h.weight;
            e[QStringLiteral("checked")] = current == h.level;
            out << e;
        }
        out << dividerEntry();
        QVariantMap normal = entry(QString(), bilingual(QStringLiteral("Normal Text"), QStringLiteral("正文")));
        normal[QStringLiteral("value")] = 0;
        normal[QStringLiteral("fontSize")] = 14;
        normal[QStringLiteral("fontWeight")] = 400;
        normal[QStringLiteral("checked")] = current == 0;
        out << normal;
    } else if (menuId == u"list") {
        out << entry(QStringLiteral("bullet"), bilingual(QStringLiteral("Bullet List"), QStringLiteral("无序列表")),
                     QStringLiteral("format_list_bulleted"))
            << entry(QStringLiteral("ordered"), bilingual(QStringLiteral("Numbered List"), QStringLiteral("有序列表")),
                     QStringLiteral("format_list_numbered"))
            << entry(QStringLiteral("task"), bilingual(QStringLiteral("Checklist"), QStringLiteral("任务列表")),
                     QStringLiteral("check_box"));
    } else if (menuId == u"insert") {
        const InsertMenuActions actions = pane_->part<EditorPaneInsertMenu>()->actions();
        const bool isRich = rich();
        for (const InsertMenuItem& item : kInsertMenuItems()) {
            // Only what can be inserted here is offered.
            if (!actions.forId(item.id)) continue;
            QVariantMap e = entry(item.id, item.label(), item.icon);
            // Blocks the source text cannot hold.
            const bool blockOnly = item.id == u"diagram" || item.id == u"canvas" || item.id == u"inkCanvas" ||
                                   item.id == u"decoration";
            e[QStringLiteral("enabled")] = isRich || !blockOnly;
            out << e;
            if (item.endsGroup) out << dividerEntry();
        }
        while (!out.isEmpty() && out.last().toMap().value(QStringLiteral("divider")).toBool()) out.removeLast();
    } else if (menuId == u"ai") {
        for (const AiMenuEntry& e : pane_->part<EditorPaneAi>()->aiMenuEntries()) {
            if (e.divider) {
                out << dividerEntry();
                continue;
            }
            QVariantMap m = entry(e.id, e.label, e.icon);
            m[QStringLiteral("checked")] = e.checked;
            out << m;
        }
    } else if (menuId == u"more") {
        const bool isRich = rich();
        out << entry(QStringLiteral("find"), bilingual(QStringLiteral("Find"), QStringLiteral("查找")) + QStringLiteral(" (Ctrl+F)"),
                     QStringLiteral("search"));
        out << dividerEntry()
            << entry(QStringLiteral("history"), bilingual(QStringLiteral("Note History"), QStringLiteral("笔记历史")),
                     QStringLiteral("history"));
        if (!isRich) {
            out << dividerEntry()
                << entry(QStringLiteral("outline"), bilingual(QStringLiteral("Outline"), QStringLiteral("大纲")),
                         QStringLiteral("menu_open"))
                << entry(QStringLiteral("template"), bilingual(QStringLiteral("Insert template"), QStringLiteral("插入模板")),
                         QStringLiteral("grid_view"))
                << entry(QStringLiteral("style"), bilingual(QStringLiteral("Page Settings"), QStringLiteral("页面设置")),
                         QStringLiteral("auto_fix_high"));
        }
        out << dividerEntry()
            << entry(QStringLiteral("hide_toolbar"), bilingual(QStringLiteral("Hide Toolbar"), QStringLiteral("隐藏工具栏")),
                     QStringLiteral("visibility_off"));
    }
    return out;
}

void PaneToolbarState::choose(const QString& menuId, const QVariant& value) {
    if (paneGone_ || pen_->chromeDisabled()) return;
    if (menuId == u"heading") {
        bool ok = false;
        const int level = value.toInt(&ok);
        if (ok && level >= 0 && level <= 6) pane_->setHeading(level);
    } else if (menuId == u"list") {
        const QString v = value.toString();
        if (v == u"bullet" || v == u"ordered" || v == u"task") pane_->dispatchFormat(v);
    } else if (menuId == u"insert") {
        runInsert(value.toString());
    } else if (menuId == u"more") {
        runMore(value.toString());
    } else if (menuId == u"ai") {
        if (pane_->part<EditorPaneAi>()->aiMenuShown()) pane_->part<EditorPaneAi>()->onAiPopoverSelected(value.toString());
    }
}

void PaneToolbarState::runInsert(const QString& id) {
    if (!rich() && (id == u"diagram" || id == u"canvas" || id == u"inkCanvas" || id == u"decoration")) return;
    if (const InsertMenuActions::Action action = pane_->part<EditorPaneInsertMenu>()->actions().forId(id)) action();
}

void PaneToolbarState::runMore(const QString& id) {
    if (id == u"find") {
        pane_->perform(PaneOperation::activateSearchBar);
    } else if (id == u"history") {
        pane_->showHistoryDialog();
    } else if (id == u"outline" && !rich()) {
        if (pane_->windowWidth() > 900) {
            EditorPaneSidePanel& side = *pane_->part<EditorPaneSidePanel>();
            side.setShowSidePanel(!side.showSidePanel());
        } else {
            EditorPaneSidePanel& side = *pane_->part<EditorPaneSidePanel>();
            side.setOutlineDrawerOpen(!side.outlineDrawerOpen());
        }
    } else if (id == u"template") {
        pane_->part<EditorPaneTemplates>()->openTemplatePicker();
    } else if (id == u"style" && !rich()) {
        pane_->part<EditorPaneStyle>()->openEditorStyleDialog(QStringLiteral("global"));
    } else if (id == u"hide_toolbar") {
        AppSettings next = pane_->args().appSettings;
        next.showMiniToolbar = false;
        QCoro::connect(pane_->handleSettingsChanged(std::move(next)), this, [] {});
    }
}

// ---- Symbol and formula panel --------------------------------------------------------

void PaneToolbarState::toggleSymbolPanel() {
    if (symbolPanelOpen_) {
        closeSymbolPanel();
        return;
    }
    openPanelOn(1);
}

void PaneToolbarState::openMathFormulaPanel() { openPanelOn(0); }

void PaneToolbarState::openPanelOn(int tab) {
    symbolPanelTab_ = tab;
    if (panel_) panel_->deleteLater();
    SymbolFormulaPanelOptions options;
    options.initialTab = tab;
    options.favoriteIds = pane_->args().appSettings.latexFavoriteIds;
    QPointer<PaneToolbarState> self = this;
    options.onInsert = [self](const QString& text, bool isLatex) {
        if (self) self->insertSymbol(text, isLatex);
    };
    options.onFavoritesChanged = [self](const QStringList& ids) {
        if (!self) return;
        AppSettings next = self->pane_->args().appSettings;
        next.latexFavoriteIds = ids;
        QCoro::connect(self->pane_->handleSettingsChanged(std::move(next)), self.data(), [] {});
    };
    options.onClose = [self] {
        if (self) self->closeSymbolPanel();
    };
    options.clock = pane_->clock();
    panel_ = new SymbolFormulaPanelState(std::move(options), this);
    symbolPanelOpen_ = true;
    Q_EMIT symbolPanelChanged();
    refresh();
}

void PaneToolbarState::closeSymbolPanel() {
    if (!symbolPanelOpen_) return;
    symbolPanelOpen_ = false;
    if (panel_) panel_->deleteLater();
    panel_ = nullptr;
    Q_EMIT symbolPanelChanged();
    refresh();
}

void PaneToolbarState::insertSymbol(const QString& text, bool isLatex) {
    if (text.isEmpty() || !pane_->note() || pane_->note()->isMasked()) return;
    if (rich()) {
        WysController* c = pane_->controller();
        if (!c) return;
        if (isLatex) c->insertMathInline(text);
        else c->insertCharacter(text);
    } else if (!isLatex) {
        pane_->source()->insertTextAtCaret(text);
    } else {
        // Formulas go to the very end, whatever the caret, with the caret after them.
        pane_->source()->apply([text](const mdsource::MdTextValue& v) {
            mdsource::MdTextValue next = v;
            next.text = v.text + QLatin1Char('$') + text + QLatin1Char('$');
            next.base = next.extent = int(next.text.size());
            return next;
        });
    }
    pane_->focusEditor();
}
