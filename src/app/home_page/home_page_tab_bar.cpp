// The tab bar's side of the tabs: the order, drag-out, the more menu, the
// tab context menu and the opened-notes list.
#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tabs.h"
#include "widgets/editor_pane/editor_pane_print.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "app/notes_app.h"
#include "models/note_model.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QVariantMap>

#include <algorithm>

namespace tessik::detail_home_page_tab_bar {

QVariantMap menuItem(const char* value, const char* icon, const QString& label, bool enabled) {
    return {{QStringLiteral("value"), QString::fromLatin1(value)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("label"), label},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("divider"), false},
            {QStringLiteral("trailing"), QString()}};
}

QVariantMap divider() { return {{QStringLiteral("divider"), true}, {QStringLiteral("enabled"), false}}; }

}  // namespace tessik::detail_home_page_tab_bar

QVariantList HomePageTabs::tabInfos() const {
    QVariantList out;
    // A vault's open lets go of its tabs before the library is listed: with
    // none, the theme is not built for a colour nothing uses.
    if (tabs_.isEmpty()) return out;
    const QColor surface = context().app().theme().scheme.surface;
    for (const auto& t : tabs_) {
        const QColor paper = peers_->paperColorFor(*t).value_or(surface);
        out << QVariantMap{{QStringLiteral("title"), t->title()},
                           {QStringLiteral("file"), t->file()},
                           {QStringLiteral("dirty"), t->isDirty()},
                           {QStringLiteral("paper"), paper},
                           {QStringLiteral("ink"), QVgetSubtleInkColor(paper)},
                           // Transparent: paper and bar differ enough to need no outline.
                           {QStringLiteral("edge"), notes_app::adaptivePaperEdgeColor(paper, surface).value_or(QColor(Qt::transparent))}};
    }
    return out;
}

void HomePageTabs::reorderTabs(int from, int to) {
    const int n = int(tabs_.size());
    if (from < 0 || from >= n || to < 0 || to > n || from == to) return;
    if (from < to) --to;
    tabs_.move(from, to);
    const int active = activeTabIndex_;
    if (active == from) activeTabIndex_ = to;
    else if (from < active && active <= to) --activeTabIndex_;
    else if (to <= active && active < from) ++activeTabIndex_;
    notifyRebuilt();
    // Kept at once: a crash or kill before the next tab change would lose it.
    saveSessionState();
}

bool HomePageTabs::dragLeavesBar(double imageTop, double barTop, double barBottom) {
    return imageTop < barTop - 60 || imageTop > barBottom + 60;
}

void HomePageTabs::endTabDrag(int index, double imageTop, double barTop, double barBottom) {
    if (!dragLeavesBar(imageTop, barTop, barBottom)) return;
    peers_->popoutTab(index);
}

QVariantList HomePageTabs::moreMenuItems() const {
    using namespace tessik::detail_home_page_tab_bar;
    const bool note = context().currentNote() != nullptr;
    QVariantList out;
    if (context().vaultFolder()) {
        out << menuItem("new_note", "note_add", bilingual(QStringLiteral("New Note"), QStringLiteral("新建笔记")), true)
            << divider();
    }
    if (context().vaultFolder()) {
        out << menuItem("import", "upload", bilingual(QStringLiteral("Import Documents..."), QStringLiteral("导入文档...")), true);
    }
    out << menuItem("export", "download", bilingual(QStringLiteral("Export..."), QStringLiteral("导出...")), note)
        << menuItem("print", "print", bilingual(QStringLiteral("Print Note"), QStringLiteral("打印笔记")), note)
        << menuItem("copy_markdown", "content_copy",
                    bilingual(QStringLiteral("Copy as Markdown"), QStringLiteral("复制为 Markdown")), note)
        << divider()
        << menuItem("duplicate", "copy_all", bilingual(QStringLiteral("Duplicate Note"), QStringLiteral("复制笔记")), note)
        << menuItem("history", "history", bilingual(QStringLiteral("Note History..."), QStringLiteral("笔记历史...")), note)
        << menuItem("trash", "delete_outline", bilingual(QStringLiteral("Move to Trash"), QStringLiteral("移到回收站")), note)
        << divider();
    QVariantMap opened = menuItem("opened_tabs", "tab", bilingual(QStringLiteral("Opened Notes"), QStringLiteral("已打开的笔记")),
                                  !tabs_.isEmpty());
    opened[QStringLiteral("trailing")] = QString::number(tabs_.size());
    out << opened;
    return out;
}

void HomePageTabs::handleTabBarMoreMenu(const QString& value) {
    const std::shared_ptr<NoteEntry> note = context().currentNote();
    if (value == u"new_note") {
        peers_->newNote();
        return;
    }
    if (value == u"import") {
        peers_->importDocuments();
        return;
    }
    if (!note) return;
    if (value == u"export") {
        peers_->performPageOperation(PageOperation::showExportForCurrentNote);
    } else if (value == u"print") {
        if (EditorPaneState* pane = activeEditor()) pane->part<EditorPanePrint>()->handlePrint();
    } else if (value == u"copy_markdown") {
        EditorPaneState* pane = activeEditor();
        if (!pane) return;
        const QString text = pane->currentContent();
        if (text.isEmpty()) return;
        Clipboard::instance().setText(text);
        peers_->armClipClearTimer();
        showSnack(bilingual(QStringLiteral("Markdown copied to clipboard"), QStringLiteral("Markdown 已复制到剪贴板")), 2000);
    } else if (value == u"duplicate") {
        peers_->duplicateNote(note);
    } else if (value == u"history") {
        if (EditorPaneState* pane = activeEditor()) pane->showHistoryDialog();
    } else if (value == u"trash") {
        peers_->deleteCurrentToTrash();
    }
}

QVariantList HomePageTabs::tabContextMenuItems(int index) const {
    auto row = [](const char* value, const char* icon, const QString& label, const QString& shortcut, bool gap) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("shortcut"), shortcut},
                           {QStringLiteral("gap"), gap}};
    };
    QVariantList out;
    if (index < 0 || index >= tabs_.size()) return out;
    out << row("popout", "open_in_new", bilingual(QStringLiteral("Open in New Window"), QStringLiteral("在新窗口中打开")), {}, false)
        << row("close", "close", bilingual(QStringLiteral("Close Tab"), QStringLiteral("关闭标签页")), QStringLiteral("Ctrl+W"), true)
        << row("close_others", "close_fullscreen",
               bilingual(QStringLiteral("Close Other Tabs"), QStringLiteral("关闭其他标签页")), {}, false);
    if (index < tabs_.size() - 1) {
        out << row("close_right", "chevron_right",
                   bilingual(QStringLiteral("Close Tabs to the Right"), QStringLiteral("关闭右侧标签页")), {}, false);
    }
    if (tabsEnabled()) {
        out << row("merge", "call_merge", bilingual(QStringLiteral("Merge All Windows Here"), QStringLiteral("将所有窗口合并到此处")),
                   {}, true);
    }
    return out;
}

void HomePageTabs::runTabContextAction(const QString& file, const QString& value) {
    if (value == u"merge") {
        peers_->mergeAllWindows();
        return;
    }
    // Tabs may have closed or moved while the menu was open: act on the
    // menu's own note wherever it is now, and on nothing once it is gone.
    const auto at = std::find_if(tabs_.cbegin(), tabs_.cend(), [&](const auto& t) { return t->file() == file; });
    if (at == tabs_.cend()) return;
    const int index = int(at - tabs_.cbegin());
    if (value == u"popout") {
        peers_->popoutTab(index);
    } else if (value == u"close") {
        closeTab(index);
    } else if (value == u"close_others") {
        closeOtherTabs(index);
    } else if (value == u"close_right") {
        closeTabsToRight(index);
    }
}

QPointF HomePageTabs::tabContextMenuPosition(QPointF pointer, QSizeF screen) {
    QPointF at = pointer;
    if (at.x() + 240 > screen.width() - 8) at.setX(screen.width() - 240 - 8);
    if (at.y() + 220 > screen.height() - 8) at.setY(screen.height() - 220 - 8);
    return at;
}

QVariantList HomePageTabs::openedTabsList() const {
    QVariantList out;
    for (int i = 0; i < tabs_.size(); ++i) {
        const QString title = tabs_[i]->title();
        out << QVariantMap{{QStringLiteral("title"), title.isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")) : title},
                           {QStringLiteral("active"), i == activeTabIndex_},
                           {QStringLiteral("dirty"), tabs_[i]->isDirty()}};
    }
    return out;
}
