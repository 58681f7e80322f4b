#include "widgets/note_list_menu/note_menu_items.h"

#include "models/note_model.h"
#include "utils/bilingual.h"

namespace NoteMenuItems {

namespace {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QString counted(const char* en, const char* zh, int count) {
    return tr2(en, zh) + QStringLiteral(" (%1)").arg(count);
}

NoteMenuEntry row(const char* id, QString label, const char* icon, QColor color = {}, const char* hint = "") {
    return NoteMenuEntry{QString::fromLatin1(id), std::move(label), QString::fromLatin1(icon), color,
                         QString::fromLatin1(hint), false};
}

NoteMenuEntry divider() {
    NoteMenuEntry e;
    e.divider = true;
    return e;
}

const QColor kDanger(0xFF, 0x53, 0x50);
const QColor kReminderSet(0xFF, 0x98, 0x00);

}  // namespace

QList<NoteMenuEntry> buildSingleSelect(const NoteEntry& entry, bool showOpenInNewWindow) {
    const NoteMeta& m = entry.meta();
    QList<NoteMenuEntry> out;
    if (showOpenInNewWindow) {
        out << row("open_in_new_window", tr2("Open in New Window", "在新窗口打开"), "open_in_new") << divider();
    }
    out << (m.pinned ? row("pin", tr2("Unpin", "取消置顶"), "push_pin") : row("pin", tr2("Pin", "置顶"), "push_pin"));
    out << (m.hidden ? row("toggle_hidden", tr2("Unhide", "取消隐藏"), "visibility")
                     : row("toggle_hidden", tr2("Hide", "隐藏"), "visibility_off"));
    out << divider();
    out << row("rename", tr2("Rename...", "修改标题..."), "drive_file_rename_outline", {}, "F2");
    out << row("edit_tags", tr2("Edit Tags", "编辑标签"), "label");
    out << divider();
    if (m.enc) {
        out << (m.hasNp ? row("clear_np", tr2("Unlock Note", "解锁笔记"), "lock_open")
                        : row("set_np", tr2("Lock Note...", "锁定笔记..."), "lock"));
        out << divider();
    }
    out << (m.remindAtMs ? row("set_reminder", tr2("Edit reminder", "编辑提醒"), "alarm_on", kReminderSet)
                         : row("set_reminder", tr2("Remind me...", "提醒我..."), "alarm"));
    out << divider();
    out << row("copy_link", tr2("Copy Internal Link", "复制内部链接"), "link", {}, "Ctrl+Shift+C");
    out << divider();
    out << row("delete", tr2("Move to Trash", "移到回收站"), "delete", kDanger);
    out << divider();
    out << row("more", tr2("More...", "更多..."), "more_horiz");
    return out;
}

QList<MoreMenuItem> buildSingleSelectMore() {
    const QString exportGroup = tr2("Export", "导出");
    const QString organize = tr2("Organize", "组织");
    const QString system = tr2("System", "系统");
    auto item = [](const char* id, QString label, const char* icon, const QString& group, const char* hint = "") {
        return MoreMenuItem{QString::fromLatin1(id), std::move(label), QString::fromLatin1(icon), group,
                            QString::fromLatin1(hint)};
    };
    return {
        item("export", tr2("Export...", "导出..."), "download", exportGroup),
        item("import_documents", tr2("Import Documents...", "导入文档..."), "upload", exportGroup),
        item("move_to_vault", tr2("Move to Another Vault", "移动到其他笔记库"), "drive_file_move", organize),
        item("copy_to_vault", tr2("Copy to Another Vault", "复制到其他笔记库"), "file_copy", organize),
        item("duplicate", tr2("Duplicate Note", "复制笔记"), "content_copy", organize, "Ctrl+Shift+D"),
        item("set_created_at", tr2("Set Created Time...", "修改创建时间..."), "today", organize),
        item("reveal", tr2("Reveal in Explorer", "在资源管理器中显示"), "folder_open", system),
        item("history", tr2("Note History", "笔记历史"), "history", system),
        item("properties", tr2("Properties", "查看属性"), "info", system),
    };
}

QList<NoteMenuEntry> buildMultiSelect(const QList<std::shared_ptr<NoteEntry>>& selectedNotes, int count) {
    bool allPinned = true;
    bool anyPinned = false;
    bool allHidden = true;
    bool anyHidden = false;
    for (const auto& n : selectedNotes) {
        if (!n) continue;
        allPinned = allPinned && n->meta().pinned;
        anyPinned = anyPinned || n->meta().pinned;
        allHidden = allHidden && n->meta().hidden;
        anyHidden = anyHidden || n->meta().hidden;
    }
    QList<NoteMenuEntry> out;
    if (!allPinned) out << row("batch_pin_all", tr2("Pin All", "全部置顶"), "push_pin");
    if (anyPinned) out << row("batch_unpin_all", tr2("Unpin All", "全部取消置顶"), "push_pin");
    if (!allHidden) out << row("batch_hide_all", tr2("Hide All", "全部隐藏"), "visibility_off");
    if (anyHidden) out << row("batch_unhide_all", tr2("Unhide All", "全部取消隐藏"), "visibility");
    out << divider();
    out << row("batch_tags", tr2("Manage Tags", "管理标签"), "label");
    out << row("batch_export", counted("Export...", "导出...", count), "download");
    out << divider();
    out << row("batch_delete", counted("Move to Trash", "移到回收站", count), "delete", kDanger);
    out << divider();
    out << row("more", tr2("More...", "更多..."), "more_horiz");
    out << row("cancel_selection", tr2("Cancel Selection", "取消选择"), "close");
    return out;
}

QList<MoreMenuItem> buildMultiSelectMore(int count) {
    const QString organize = tr2("Organize", "组织");
    return {
        MoreMenuItem{QStringLiteral("batch_move"), counted("Move to Another Vault", "移动到其他笔记库", count),
                     QStringLiteral("drive_file_move"), organize, QString()},
        MoreMenuItem{QStringLiteral("batch_copy"), counted("Copy to Another Vault", "复制到其他笔记库", count),
                     QStringLiteral("file_copy"), organize, QString()},
    };
}

QList<NoteMenuEntry> keepHandled(QList<NoteMenuEntry> entries, const std::function<bool(const QString&)>& handled,
                                 bool moreHasItems) {
    QList<NoteMenuEntry> out;
    for (NoteMenuEntry& e : entries) {
        if (e.divider) {
            if (!out.isEmpty() && !out.last().divider) out << std::move(e);
            continue;
        }
        const bool keep = e.id == QLatin1String("more") ? moreHasItems : handled(e.id);
        if (keep) out << std::move(e);
    }
    while (!out.isEmpty() && out.last().divider) out.removeLast();
    return out;
}

QList<MoreMenuItem> keepHandled(QList<MoreMenuItem> items, const std::function<bool(const QString&)>& handled) {
    QList<MoreMenuItem> out;
    for (MoreMenuItem& i : items) {
        if (handled(i.id)) out << std::move(i);
    }
    return out;
}

QList<MoreMenuRow> moreMenuRows(const QList<MoreMenuItem>& items) {
    QList<MoreMenuRow> rows;
    for (int i = 0; i < items.size(); ++i) {
        const MoreMenuItem& item = items[i];
        if (i == 0 || items[i - 1].group != item.group) {
            if (!rows.isEmpty()) rows << MoreMenuRow{MoreMenuRow::Kind::divider, {}, {}, {}, {}};
            rows << MoreMenuRow{MoreMenuRow::Kind::header, {}, item.group, {}, {}};
        }
        rows << MoreMenuRow{MoreMenuRow::Kind::item, item.id, item.label, item.icon, item.shortcutHint};
    }
    return rows;
}

}  // namespace NoteMenuItems
