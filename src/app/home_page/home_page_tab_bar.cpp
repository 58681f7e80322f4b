#include "app/home_page/home_page_tab_bar.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tabs_context.h"
#include "app/home_page/home_page_tabs_peers.h"
#include "app/home_page/keyed_list_model.h"
#include "app/home_page/tab_preview.h"
#include "widgets/editor_pane/editor_pane_print.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "app/notes_app.h"
#include "models/note_model.h"
#include "platform/clipboard.h"
#include "services/note_thumbnail_service/note_thumbnail_service.h"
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

HomePageTabBar::HomePageTabBar(HomePageTabsContext& tabs, QObject* parent) : QObject(parent), tabs_(tabs) {
    tabModel_ = new KeyedListModel({"title", "file", "dirty", "paper", "ink", "edge"}, this);
    preview_ = new TabPreviewController(tabs.page().services().timers, [this](int index) -> std::shared_ptr<NoteEntry> {
        const auto& list = tabs_.tabs();
        return index >= 0 && index < list.size() ? list[index] : nullptr;
    }, this);
    preview_->setThumbnailFetch([](std::shared_ptr<NoteEntry> note) {
        return NoteThumbnailService::instance().getThumbnail(std::move(note));
    });
}

HomePageTabBar::~HomePageTabBar() = default;

void HomePageTabBar::sync() {
    QList<KeyedListModel::Row> tabRows;
    for (const QVariant& info : tabInfos()) {
        const QVariantMap m = info.toMap();
        tabRows << KeyedListModel::Row{m.value(QStringLiteral("file")).toString(), m};
    }
    tabModel_->sync(tabRows);
    Q_EMIT changed();
}

QVariantList HomePageTabBar::tabInfos() const {
    QVariantList out;
    const auto& tabs = tabs_.tabs();
    // A vault's open lets go of its tabs before the library is listed: with
    // none, the theme is not built for a colour nothing uses.
    if (tabs.isEmpty()) return out;
    const QColor surface = tabs_.page().app().theme().scheme.surface;
    for (const auto& t : tabs) {
        const QColor paper = tabs_.peers().paperColorFor(*t).value_or(surface);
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

void HomePageTabBar::reorderTabs(int from, int to) {
    const int n = int(tabs_.tabs().size());
    if (from < 0 || from >= n || to < 0 || to > n || from == to) return;
    if (from < to) --to;
    int active = tabs_.activeTabIndex();
    if (active == from) active = to;
    else if (from < active && active <= to) --active;
    else if (to <= active && active < from) ++active;
    tabs_.moveTab(from, to, active);
    // Kept at once: a crash or kill before the next tab change would lose it.
    tabs_.saveSessionState();
}

double HomePageTabBar::tabWidth(double stripWidth, int count) {
    if (count <= 0) return 0;
    const double room = stripWidth - 45;
    if (count == 1) return std::clamp(room, 80.0, 200.0);
    return std::clamp(room / count, 48.0, 200.0);
}

bool HomePageTabBar::dragLeavesBar(double imageTop, double barTop, double barBottom) {
    return imageTop < barTop - 60 || imageTop > barBottom + 60;
}

void HomePageTabBar::endTabDrag(int index, double imageTop, double barTop, double barBottom) {
    if (!dragLeavesBar(imageTop, barTop, barBottom)) return;
    tabs_.peers().popoutTab(index);
}

QVariantList HomePageTabBar::moreMenuItems() const {
    using namespace tessik::detail_home_page_tab_bar;
    const bool note = tabs_.page().currentNote() != nullptr;
    QVariantList out;
    if (tabs_.page().vaultFolder()) {
        out << menuItem("new_note", "note_add", bilingual(QStringLiteral("New Note"), QStringLiteral("新建笔记")), true)
            << divider();
    }
    if (tabs_.page().vaultFolder()) {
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
                                  !tabs_.tabs().isEmpty());
    opened[QStringLiteral("trailing")] = QString::number(tabs_.tabs().size());
    out << opened;
    return out;
}

void HomePageTabBar::handleTabBarMoreMenu(const QString& value) {
    const std::shared_ptr<NoteEntry> note = tabs_.page().currentNote();
    if (value == u"new_note") {
        tabs_.peers().newNote();
        return;
    }
    if (value == u"import") {
        tabs_.peers().importDocuments();
        return;
    }
    if (!note) return;
    if (value == u"export") {
        tabs_.peers().performPageOperation(PageOperation::showExportForCurrentNote);
    } else if (value == u"print") {
        if (EditorPaneState* pane = tabs_.activeEditor()) pane->part<EditorPanePrint>()->handlePrint();
    } else if (value == u"copy_markdown") {
        EditorPaneState* pane = tabs_.activeEditor();
        if (!pane) return;
        const QString text = pane->currentContent();
        if (text.isEmpty()) return;
        Clipboard::instance().setText(text);
        tabs_.peers().armClipClearTimer();
        tabs_.showSnack(bilingual(QStringLiteral("Markdown copied to clipboard"), QStringLiteral("Markdown 已复制到剪贴板")), 2000);
    } else if (value == u"duplicate") {
        tabs_.peers().duplicateNote(note);
    } else if (value == u"history") {
        if (EditorPaneState* pane = tabs_.activeEditor()) pane->showHistoryDialog();
    } else if (value == u"trash") {
        tabs_.peers().deleteCurrentToTrash();
    }
}

QVariantList HomePageTabBar::tabContextMenuItems(int index) const {
    auto row = [](const char* value, const char* icon, const QString& label, const QString& shortcut, bool gap) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("shortcut"), shortcut},
                           {QStringLiteral("gap"), gap}};
    };
    QVariantList out;
    const int count = int(tabs_.tabs().size());
    if (index < 0 || index >= count) return out;
    out << row("popout", "open_in_new", bilingual(QStringLiteral("Open in New Window"), QStringLiteral("在新窗口中打开")), {}, false)
        << row("close", "close", bilingual(QStringLiteral("Close Tab"), QStringLiteral("关闭标签页")), QStringLiteral("Ctrl+W"), true)
        << row("close_others", "close_fullscreen",
               bilingual(QStringLiteral("Close Other Tabs"), QStringLiteral("关闭其他标签页")), {}, false);
    if (index < count - 1) {
        out << row("close_right", "chevron_right",
                   bilingual(QStringLiteral("Close Tabs to the Right"), QStringLiteral("关闭右侧标签页")), {}, false);
    }
    if (tabs_.tabsEnabled()) {
        out << row("merge", "call_merge", bilingual(QStringLiteral("Merge All Windows Here"), QStringLiteral("将所有窗口合并到此处")),
                   {}, true);
    }
    return out;
}

void HomePageTabBar::runTabContextAction(const QString& file, const QString& value) {
    if (value == u"merge") {
        tabs_.peers().mergeAllWindows();
        return;
    }
    // Tabs may have closed or moved while the menu was open: act on the
    // menu's own note wherever it is now, and on nothing once it is gone.
    const auto& tabs = tabs_.tabs();
    const auto at = std::find_if(tabs.cbegin(), tabs.cend(), [&](const auto& t) { return t->isFile(file); });
    if (at == tabs.cend()) return;
    const int index = int(at - tabs.cbegin());
    if (value == u"popout") {
        tabs_.peers().popoutTab(index);
    } else if (value == u"close") {
        tabs_.closeTab(index);
    } else if (value == u"close_others") {
        tabs_.closeOtherTabs(index);
    } else if (value == u"close_right") {
        tabs_.closeTabsToRight(index);
    }
}

QPointF HomePageTabBar::tabContextMenuPosition(QPointF pointer, QSizeF screen) {
    QPointF at = pointer;
    if (at.x() + 240 > screen.width() - 8) at.setX(screen.width() - 240 - 8);
    if (at.y() + 220 > screen.height() - 8) at.setY(screen.height() - 220 - 8);
    return at;
}

QVariantList HomePageTabBar::openedTabsList() const {
    QVariantList out;
    const auto& tabs = tabs_.tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        const QString title = tabs[i]->title();
        out << QVariantMap{{QStringLiteral("title"), title.isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")) : title},
                           {QStringLiteral("active"), i == tabs_.activeTabIndex()},
                           {QStringLiteral("dirty"), tabs[i]->isDirty()}};
    }
    return out;
}
