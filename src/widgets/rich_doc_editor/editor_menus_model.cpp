#include "widgets/rich_doc_editor/editor_menus_model.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"
#include "widgets/rich_doc_editor/wiki_completion_list_model.h"

#include "core/blocks/text_style_palettes.h"
#include "core/editor/insert_menu.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/link_preview_text.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_toolbar.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"

#include <cmath>

namespace detail_editor_menus_model {

// Rows without an action are left out, and with them a gap that would then
// follow another gap or end the list.
QList<editor_menus::MenuRow> withoutRows(const QList<editor_menus::MenuRow>& rows, const QSet<QString>& hidden) {
    QList<editor_menus::MenuRow> kept;
    for (const auto& r : rows) {
        if (r.kind != editor_menus::MenuRow::Gap && hidden.contains(r.id)) continue;
        if (r.kind == editor_menus::MenuRow::Gap && !kept.isEmpty() && kept.last().kind == editor_menus::MenuRow::Gap)
            continue;
        kept << r;
    }
    return kept;
}

QVariantList rowsToList(const QList<editor_menus::MenuRow>& rows) {
    QVariantList out;
    for (const auto& r : rows) {
        const char* kind = r.kind == editor_menus::MenuRow::Action    ? "action"
                           : r.kind == editor_menus::MenuRow::Submenu ? "submenu"
                           : r.kind == editor_menus::MenuRow::Gap     ? "gap"
                                                                      : "caption";
        out << QVariantMap{{"kind", QString::fromLatin1(kind)}, {"id", r.id},           {"label", r.label},
                           {"icon", r.icon},                   {"enabled", r.enabled}, {"selected", r.selected},
                           {"gap", r.gap},                     {"danger", r.danger}};
    }
    return out;
}

QVariantList buttonsToList(const QList<EditorSelectionToolbar::ToolbarButton>& row) {
    QVariantList out;
    for (const auto& b : row) {
        out << QVariantMap{{"id", b.id},           {"icon", b.icon},           {"tooltip", b.tooltip},
                           {"active", b.active},   {"gapBefore", b.gapBefore}, {"barHex", b.barHex}};
    }
    return out;
}

QVariantList swatches(const QList<std::pair<QString, QString>>& row, const std::optional<QString>& active) {
    QVariantList out;
    for (const auto& [hex, name] : row) {
        const bool on = active && active->compare(hex, Qt::CaseInsensitive) == 0;
        const auto color = blocks::parseColorHex(hex).value_or(QColor(Qt::black));
        out << QVariantMap{{"hex", hex}, {"name", name}, {"active", on}, {"light", color.lightnessF() > 0.5}};
    }
    return out;
}

QVariantMap colorPanel(const QList<blocks::PaletteEntry>& palette, const QStringList& recent,
                       const std::optional<QString>& active) {
    QList<std::pair<QString, QString>> recentRow;
    for (const QString& hex : recent) recentRow.append({hex, editor_menus::recentColorName(hex)});
    return {{"recent", swatches(recentRow, active)},
            {"warm", swatches(editor_menus::buildColorRow(palette, editor_menus::warmKeys(palette)), active)},
            {"cool", swatches(editor_menus::buildColorRow(palette, editor_menus::coolKeys(palette)), active)},
            {"recentCaption", bilingual(QStringLiteral("Recent"), QStringLiteral("最近"))},
            {"clearTip", bilingual(QStringLiteral("Clear Formatting"), QStringLiteral("清除格式"))}};
}

}  // namespace detail_editor_menus_model

using namespace detail_editor_menus_model;

EditorMenusModel::EditorMenusModel(RichDocEditorState* state, QObject* parent) : QObject(parent), state_(state) {
    if (state) connect(state, &RichDocEditorState::menusChanged, this, &EditorMenusModel::changed);
    wikiList_ = new WikiCompletionListModel(state, this);
    if (state) connect(state, &RichDocEditorState::linkDialogChanged, this, &EditorMenusModel::linkDialogChanged);
    if (state) connect(state, &RichDocEditorState::linkCardChanged, this, &EditorMenusModel::linkCardChanged);
}

QColor EditorMenusModel::paper() const { return state_ ? state_->menus().menuPaperColor() : QColor(Qt::white); }
QColor EditorMenusModel::ink() const { return state_ ? state_->menus().menuInkColor() : QColor(Qt::black); }

bool EditorMenusModel::contextMenuVisible() const { return state_ && state_->menus().contextMenu().has_value(); }

QRectF EditorMenusModel::contextMenuBox() const {
    if (!contextMenuVisible()) return {};
    const auto& p = state_->menus().contextMenu()->placement;
    return {p.left, p.top, editor_menus::kContextMenuWidth, std::min(p.estimatedHeight, p.availableHeight)};
}

bool EditorMenusModel::contextMenuScrolls() const {
    return contextMenuVisible() && state_->menus().contextMenu()->placement.needsScroll;
}

QVariantList EditorMenusModel::contextRows() const {
    if (!contextMenuVisible()) return {};
    return rowsToList(withoutRows(editor_menus::contextMenuRows(state_->menus().contextMenu()->flags),
                                  state_->menus().menuRowsWithoutAction()));
}

QString EditorMenusModel::submenu() const { return contextMenuVisible() ? state_->menus().contextMenu()->submenu : QString(); }

QString EditorMenusModel::submenuTitle() const {
    return submenu().isEmpty() ? QString() : editor_menus::submenuFrame(submenu()).title;
}

QRectF EditorMenusModel::submenuBox() const {
    if (submenu().isEmpty()) return {};
    const auto& m = *state_->menus().contextMenu();
    return {m.submenuPos, QSizeF(editor_menus::submenuFrame(m.submenu).width, m.placement.availableHeight)};
}

QVariantList EditorMenusModel::submenuRows() const {
    const QString id = submenu();
    if (id.isEmpty()) return {};
    const auto& m = *state_->menus().contextMenu();
    const QSet<QString> hidden = state_->menus().menuRowsWithoutAction();
    if (id == QLatin1String("format"))
        return rowsToList(withoutRows(editor_menus::formatSubmenuRows(m.flags.hasRange), hidden));
    if (id == QLatin1String("paragraph"))
        return rowsToList(withoutRows(editor_menus::paragraphSubmenuRows(m.headingLevel), hidden));
    if (id == QLatin1String("insert")) return rowsToList(withoutRows(editor_menus::insertSubmenuRows(), hidden));
    if (id == QLatin1String("ai")) return rowsToList(editor_menus::aiSubmenuRows(m.flags.hasRange));
    if (id == QLatin1String("listNumber")) {
        const bool own = m.orderedItemId && state_->sideTables().listStartNumber(*m.orderedItemId).has_value();
        return rowsToList(editor_menus::listNumberSubmenuRows(own));
    }
    return {};
}

QVariantMap EditorMenusModel::formatPanel() const {
    if (submenu() != QLatin1String("format")) return {};
    const auto& styles = state_->menus().contextMenu()->styles;
    QVariantList sizes;
    for (const auto& seg : editor_menus::formatFontSizeSegments()) {
        const bool active = styles.fontScale && std::abs(*styles.fontScale - seg.scale) < 0.01;
        sizes << QVariantMap{{"label", seg.label}, {"tooltip", seg.tooltip}, {"scale", seg.scale}, {"active", active}};
    }
    return {{"highlight", colorPanel(blocks::highlightColorPalette(), state_->formatting().recentHighlightColors_,
                                     styles.highlightHex)},
            {"textColor", colorPanel(blocks::textColorPalette(), state_->formatting().recentTextColors_, styles.textColorHex)},
            {"sizes", sizes}};
}

bool EditorMenusModel::toolbarVisible() const { return state_ && state_->selectionToolbar().selectionToolbarPlacement().has_value(); }

QRectF EditorMenusModel::toolbarBox() const {
    const auto p = state_ ? state_->selectionToolbar().selectionToolbarPlacement() : std::nullopt;
    return p ? QRectF(p->left, p->top, p->maxWidth, p->estimatedHeight) : QRectF();
}

QVariantList EditorMenusModel::toolbarFirstRow() const {
    return toolbarVisible() ? buttonsToList(state_->selectionToolbar().selectionToolbarFirstRow()) : QVariantList();
}

QVariantList EditorMenusModel::toolbarAiButtons() const {
    QVariantList out;
    const std::tuple<const char*, const char*, const char*, QString> buttons[] = {
        {"continueWriting", "arrow_forward", "Continue Writing", QStringLiteral("续写")},
        {"rewrite", "edit_note", "Rewrite", QStringLiteral("改写")},
        {"translate", "translate", "Translate", QStringLiteral("翻译")},
        {"summarize", "summarize", "Summarize", QStringLiteral("总结")},
        {"explain", "lightbulb", "Explain", QStringLiteral("解释")},
        {"custom", "tune", "Ask AI\u2026", QStringLiteral("告诉 AI 怎么做…")}};
    for (const auto& [id, icon, en, zh] : buttons) {
        out << QVariantMap{{"id", QStringLiteral("ai:") + QLatin1String(id)}, {"icon", QLatin1String(icon)},
                           {"tooltip", bilingual(QString::fromUtf8(en), zh)}, {"active", false}, {"gapBefore", 0},
                           {"barHex", QString()}};
    }
    return out;
}

QVariantList EditorMenusModel::toolbarSecondRow() const {
    return toolbarVisible() ? buttonsToList(state_->selectionToolbar().selectionToolbarSecondRow()) : QVariantList();
}

QString EditorMenusModel::toolbarPanel() const { return toolbarVisible() ? state_->selectionToolbar().selectionToolbarSubmenu_ : QString(); }

QVariantMap EditorMenusModel::toolbarColorPanel() const {
    const QString panel = toolbarPanel();
    const auto styles = state_ ? state_->formatting().getActiveStylesAtSelection() : EditorFormatting::ActiveStyles();
    if (panel == QLatin1String("highlight"))
        return colorPanel(blocks::highlightColorPalette(), state_->formatting().recentHighlightColors_, styles.highlightHex);
    if (panel == QLatin1String("textColor"))
        return colorPanel(blocks::textColorPalette(), state_->formatting().recentTextColors_, styles.textColorHex);
    return {};
}

QString EditorMenusModel::fontSizeLabel() const { return state_ ? state_->formatting().fontSizeLabel() : QString(); }

QVariantList EditorMenusModel::fontSizeChoices() const {
    QVariantList out;
    const double shown = state_ ? state_->formatting().shownFontSize() : 0;
    for (double size : editor_menus::fontSizePresets()) {
        out << QVariantMap{{"size", size}, {"label", editor_menus::formatFontSize(size)},
                           {"bold", std::abs(size - shown) <= 0.5}};
    }
    return out;
}

bool EditorMenusModel::headerMenuVisible() const { return state_ && state_->menus().headerFieldMenu().has_value(); }

QRectF EditorMenusModel::headerMenuBox() const {
    if (!headerMenuVisible()) return {};
    return QRectF(state_->overlay().toOverlay(state_->menus().headerFieldMenu()->box.topLeft()), state_->menus().headerFieldMenu()->box.size());
}

QVariantList EditorMenusModel::headerMenuRows() const {
    return headerMenuVisible() ? rowsToList(state_->menus().headerFieldMenu()->rows) : QVariantList();
}

bool EditorMenusModel::slashVisible() const { return state_ && state_->slashMenu().slashMenuPosition().has_value(); }
QPointF EditorMenusModel::slashPosition() const {
    const auto p = state_ ? state_->slashMenu().slashMenuPosition() : std::nullopt;
    return p.value_or(QPointF());
}

QVariantList EditorMenusModel::slashItems() const {
    QVariantList out;
    if (!slashVisible()) return out;
    const QStringList offered = state_->layers().filterInsertMenuItems(state_->slashMenu().slashMenu_.query);
    QList<InsertMenuItem> items;
    for (const auto& item : ::filterInsertMenuItems(state_->slashMenu().slashMenu_.query)) {
        if (offered.contains(item.id)) items << item;
    }
    const bool groups = state_->slashMenu().slashMenu_.query.trimmed().isEmpty();
    for (int i = 0; i < items.size(); ++i) {
        const auto& item = items.at(i);
        out << QVariantMap{{"id", item.id},
                           {"label", item.label()},
                           {"icon", item.icon},
                           {"gapAfter", groups && item.endsGroup && i + 1 < items.size() ? 7 : 0}};
    }
    return out;
}

int EditorMenusModel::slashHighlighted() const { return state_ ? state_->slashMenu().slashMenu_.highlighted : 0; }

QString EditorMenusModel::slashEmptyText() const {
    return bilingual(QStringLiteral("No matching block"), QStringLiteral("没有匹配的块"));
}

QString EditorMenusModel::customSizeTitle() const { return bilingual(QStringLiteral("Font Size"), QStringLiteral("字号")); }
QString EditorMenusModel::okText() const { return bilingual(QStringLiteral("OK"), QStringLiteral("确定")); }
QString EditorMenusModel::cancelText() const { return bilingual(QStringLiteral("Cancel"), QStringLiteral("取消")); }

void EditorMenusModel::tapContextRow(const QString& id) {
    if (state_) state_->menus().runContextMenuAction(id);
}

void EditorMenusModel::openSubmenu(const QString& id) {
    if (state_) state_->menus().openContextSubmenu(id);
}

void EditorMenusModel::closeAllMenus() {
    if (state_) state_->menus().closeAllContextMenus();
}

void EditorMenusModel::tapToolbar(const QString& id, qint64 pressedAtMs) {
    if (state_) state_->selectionToolbar().runToolbarAction(id, pressedAtMs);
}

void EditorMenusModel::setFontSizeMenuOpen(bool open) {
    if (state_) state_->selectionToolbar().setFontSizeDropdownOpen(open);
}

void EditorMenusModel::chooseFontSize(double size) {
    if (!state_) return;
    state_->selectionToolbar().setFontSizeDropdownOpen(false);
    if (size < 0) {
        state_->selectionToolbar().setFontSizeDropdownOpen(true);
        Q_EMIT customFontSizeRequested();
        return;
    }
    state_->formatting().chooseFontSize(size);
}

bool EditorMenusModel::submitCustomFontSize(const QString& text) {
    const auto size = editor_menus::parseCustomFontSize(text);
    if (!size || !state_) return false;
    state_->selectionToolbar().setFontSizeDropdownOpen(false);
    state_->formatting().chooseFontSize(*size);
    return true;
}

void EditorMenusModel::tapHeaderRow(const QString& id) {
    if (state_) state_->menus().runHeaderFieldMenuAction(id);
}

void EditorMenusModel::chooseSlashItem(const QString& id) {
    if (state_) state_->layers().applySlashSelection(id);
}

void EditorMenusModel::closeHeaderMenu() {
    if (state_) state_->menus().hideHeaderFieldMenu();
}

bool EditorMenusModel::submitStartNumber(const QString& text, bool viaEnter) {
    const auto number = editor_menus::parseStartNumber(text);
    if (!number && viaEnter) return false;
    Q_EMIT startNumberFinished(number.value_or(-1));
    return true;
}

void EditorMenusModel::cancelStartNumber() { Q_EMIT startNumberFinished(-1); }

QVariantMap EditorMenusModel::startNumberTexts() const {
    return {{"title", bilingual(QStringLiteral("Set Start Value..."), QStringLiteral("设置起始值..."))},
            {"label", bilingual(QStringLiteral("Start Number"), QStringLiteral("起始编号"))},
            {"ok", okText()},
            {"cancel", cancelText()}};
}

QObject* EditorMenusModel::wikiList() const { return wikiList_; }

QObject* EditorMenusModel::linkDialog() const { return state_ ? state_->links().linkDialog() : nullptr; }

bool EditorMenusModel::linkMenuVisible() const { return state_ && state_->links().linkMenuOpen(); }

QRectF EditorMenusModel::linkMenuBox() const {
    if (!linkMenuVisible()) return {};
    const auto& menu = *state_->links().linkMenu();
    const QPointF at = state_->overlay().toOverlay(menu.globalPos);
    return QRectF(at, QSizeF(260, 48.0 * menu.rows.size()));
}

QVariantList EditorMenusModel::linkMenuRows() const {
    if (!linkMenuVisible()) return {};
    return rowsToList(state_->links().linkMenu()->rows);
}

bool EditorMenusModel::blockMenuVisible() const { return state_ && state_->menus().blockCleanMenu().has_value(); }

QRectF EditorMenusModel::blockMenuBox() const {
    if (!blockMenuVisible()) return {};
    const auto& menu = *state_->menus().blockCleanMenu();
    return block_menu::place(menu.items, state_->overlay().toOverlay(menu.globalPos), state_->overlay().overlayRect().value_or(QRectF()).size()).box;
}

bool EditorMenusModel::blockMenuScrolls() const {
    if (!blockMenuVisible()) return false;
    const auto& menu = *state_->menus().blockCleanMenu();
    return block_menu::place(menu.items, state_->overlay().toOverlay(menu.globalPos), state_->overlay().overlayRect().value_or(QRectF()).size())
        .scrolls;
}

QVariantList EditorMenusModel::blockMenuRows() const {
    if (!blockMenuVisible()) return {};
    // Each row carries its place, so a press right after opening finds it.
    QVariantList out;
    double top = block_menu::kPadding;
    for (const BlockMenuItem& i : state_->menus().blockCleanMenu()->items) {
        const double height = i.divider ? block_menu::kSeparatorHeight : block_menu::kRowHeight;
        out << QVariantMap{{"id", i.id},           {"icon", i.icon},     {"label", i.label},
                           {"enabled", i.enabled}, {"danger", i.danger}, {"divider", i.divider},
                           {"trailing", i.trailing.value_or(QString())}, {"top", top}, {"height", height}};
        top += height;
    }
    return out;
}

void EditorMenusModel::tapBlockMenuRow(const QString& id) {
    if (!state_) return;
    state_->menus().closeBlockCleanMenu(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

void EditorMenusModel::tapLinkMenuRow(const QString& id) {
    if (!state_) return;
    state_->links().closeLinkMenu(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

QVariantMap EditorMenusModel::linkCard() const {
    if (!state_ || !state_->links().linkCard()) return {{"visible", false}};
    const auto& card = *state_->links().linkCard();
    const QColor text = colorFromHex(state_->params().fontColorHex, Qt::black);
    return {{"visible", true},
            {"preview", card.preview},
            {"x", card.topLeft.x()},
            {"y", card.topLeft.y()},
            {"label", card.label},
            {"icon", card.icon},
            {"target", card.target},
            {"tags", card.tags},
            {"content", card.preview ? linkPreviewRichText(card.content, text, ink()) : QString()},
            {"text", text}};
}
