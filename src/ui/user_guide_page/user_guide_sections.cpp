#include "ui/user_guide_page/user_guide_sections.h"

#include <algorithm>

namespace tessik::detail_user_guide_sections {

// Builds one language's blocks: every text is given in both languages and
// the flag picks one, so both languages have the same blocks in order.
class Builder {
public:
    explicit Builder(bool zh) : zh_(zh) {}
    QString t(const char* en, const char* zh) const { return QString::fromUtf8(zh_ ? zh : en); }

    void paragraph(const char* en, const char* zh) { add({QStringLiteral("paragraph"), {}, {}, t(en, zh)}); }
    void tip(const char* en, const char* zh) { add({QStringLiteral("tip"), {}, {}, t(en, zh)}); }
    void warning(const char* en, const char* zh) { add({QStringLiteral("warning"), {}, {}, t(en, zh)}); }
    void heading(const char* en, const char* zh, int size = 15) {
        GuideBlock b{QStringLiteral("heading"), {}, t(en, zh)};
        b.size = size;
        add(b);
    }
    void infoBox(const char* icon, const char* titleEn, const char* titleZh, const char* en, const char* zh) {
        add({QStringLiteral("infoBox"), QString::fromLatin1(icon), t(titleEn, titleZh), t(en, zh)});
    }
    void featureCard(const char* icon, const char* titleEn, const char* titleZh, const char* en, const char* zh,
                     const char* example = nullptr) {
        GuideBlock b{QStringLiteral("featureCard"), QString::fromLatin1(icon), t(titleEn, titleZh), t(en, zh)};
        if (example) b.example = QString::fromUtf8(example);
        add(b);
    }
    void bullets(std::initializer_list<std::pair<const char*, const char*>> items) { list(QStringLiteral("bullets"), items); }
    void steps(std::initializer_list<std::pair<const char*, const char*>> items) { list(QStringLiteral("steps"), items); }
    void grid(std::initializer_list<GuideInfoItem> items) {
        GuideBlock b{QStringLiteral("infoGrid")};
        b.grid = items;
        add(b);
    }
    GuideInfoItem item(const char* icon, const char* titleEn, const char* titleZh, const char* en, const char* zh,
                       const char* color) const {
        return {QString::fromLatin1(icon), t(titleEn, titleZh), t(en, zh), QString::fromLatin1(color)};
    }
    // Rows of keys and what they do; the keys are the same in both languages.
    void shortcutTable(std::initializer_list<std::tuple<const char*, const char*, const char*>> rows) {
        GuideBlock b{QStringLiteral("shortcutTable")};
        for (const auto& [keys, en, zh] : rows) {
            b.grid << GuideInfoItem{QString(), QString::fromUtf8(keys), t(en, zh), QString()};
        }
        add(b);
    }
    void add(GuideBlock b) { blocks_ << std::move(b); }
    QList<GuideBlock> take() { return std::move(blocks_); }

private:
    void list(const QString& kind, std::initializer_list<std::pair<const char*, const char*>> items) {
        GuideBlock b{kind};
        for (const auto& [en, zh] : items) b.items << t(en, zh);
        add(b);
    }
    bool zh_;
    QList<GuideBlock> blocks_;
};

QList<GuideBlock> interfaceSection(bool zh) {
    Builder b(zh);
    GuideBlock diagram{QStringLiteral("layoutDiagram")};
    diagram.items = {b.t("Nav", "导航栏"), b.t("Sidebar", "侧边栏"), b.t("Editor", "编辑器"), b.t("Panel", "面板"),
                     b.t("System Area", "系统区域"), b.t("Editor Area", "编辑区域")};
    b.add(diagram);
    b.grid({b.item("menu", "Activity Bar", "导航栏", "Library, Calendar, Tags, Topics, Graph + Vault, Center, Settings, Help",
                   "笔记库、日历、标签、主题、图谱 + 切库、库中心、设置、帮助", "primary"),
            b.item("list_alt", "Sidebar", "侧边栏", "Search, Notes, View modes", "搜索、笔记列表、视图切换", "secondary"),
            b.item("edit_note", "Editor", "编辑器", "Writing area, Toolbar", "写作区域、工具栏", "tertiary"),
            b.item("info_outline", "Info Panel", "信息面板", "Outline, Properties, Links, Templates, Page",
                   "大纲、属性、链接、模板、页面", "outline")});
    b.featureCard("view_sidebar_outlined", "Activity Bar", "导航栏（Activity Bar）",
                  "The narrow strip at the far left: its upper half holds the five dimension icons, its lower half the system buttons.",
                  "最左侧的窄条：上半部分是 5 个维度图标，下半部分是系统按钮。");
    b.bullets({{"Switch Vault (📁): switch to another vault; the current vault's name stands beside the icon.",
                "切库（📁）：切换到另一个笔记库，图标旁显示当前库名。"},
               {"Vault Center (🗄): the maintenance center for sync, backup, statistics and more.",
                "库中心（🗄）：同步、备份、统计等的维护中心。"},
               {"Settings (⚙): the settings panel (editor, appearance, AI, shortcuts and more).",
                "设置（⚙）：设置面板（编辑器、外观、AI、快捷键等）。"},
               {"Help (❓): the user guide, the feature tour, the shortcut cheat sheet and About; the guide's search box finds sections by keyword.",
                "帮助（❓）：用户指南、功能导览、快捷键速查和关于；指南的搜索框可按关键词查找章节。"}});
    b.featureCard("list_alt_outlined", "Sidebar", "侧边栏（Sidebar）",
                  "Right of the activity bar: the search box, the focus area, the note list and the signal panel; its content follows the chosen dimension.",
                  "位于导航栏右侧：搜索框、焦点区、笔记列表和信号面板；内容随所选维度变化。");
    b.tip("Ctrl+Shift+B folds or unfolds the sidebar.", "Ctrl+Shift+B 折叠或展开侧边栏。");
    b.featureCard("tab_outlined", "Multi-Tab", "多标签页",
                  "Several notes open at once in a tab bar; each tab's background takes its note's paper colour.",
                  "多篇笔记同时在标签栏中打开；每个标签的背景取其笔记的纸色。");
    b.bullets({{"New note: the + button at the end of the tab bar or Ctrl+N.", "新建笔记：标签栏末尾的 + 按钮或 Ctrl+N。"},
               {"Switch tabs: a click, or Ctrl+Tab / Ctrl+Shift+Tab.", "切换 Tab：点击，或 Ctrl+Tab / Ctrl+Shift+Tab。"},
               {"Close tab: the × on the tab, Ctrl+W or a middle click.", "关闭 Tab：标签上的 ×、Ctrl+W 或鼠标中键。"}});
    b.tip("A dot (●) marks tabs with unsaved changes.", "圆点（●）标记有未保存修改的标签页。");
    b.featureCard("fullscreen_outlined", "Focus Mode", "专注模式",
                  "F11 (⌘⇧F on Mac) hides the sidebar, the navigation bar and the toolbox and shows only the editor; the same key leaves it.",
                  "F11（Mac 上为 ⌘⇧F）隐藏侧边栏、导航栏和工具箱，只显示编辑器；再按一次即退出。");
    return b.take();
}

QList<GuideBlock> vaultSection(bool zh) {
    Builder b(zh);
    b.paragraph("A vault is an independent collection of notes with its own storage location and settings.",
                "笔记库是一组独立的笔记，拥有自己的存储位置和设置。");
    b.infoBox("import_contacts_outlined", "Start with the Example Library", "从示例库开始",
              "On first launch the welcome screen offers \"Open Example Library\": a demo vault in which every note shows one feature and can be edited freely. It is an ordinary vault that can be deleted or given another password at any time.",
              "首次启动时，欢迎页提供“打开示例库”：一个演示库，每篇笔记展示一项功能，可随意编辑。它是普通笔记库，随时可以删除或更换密码。");
    b.infoBox("dashboard_outlined", "Vault Center", "库中心",
              "The vault icon in the navigation bar opens the vault center for security, data, sync and trash.",
              "导航栏中的库图标打开库中心，管理安全、数据、同步和回收站。");
    b.heading("Vault Center Features", "库中心功能");
    b.bullets({{"🛡️ Security: change the vault password, trusted device, biometrics", "🛡️ 安全：修改库密码、信任设备、生物识别"},
               {"💾 Data: backup, import and export, attachment cleanup", "💾 数据：备份、导入导出、附件清理"},
               {"🔧 Diagnostics & Repair: check note integrity, rebuild the index", "🔧 诊断与修复：检查笔记完整性、重建索引"},
               {"🔁 Sync: enable sync, set the interval, manage conflicts", "🔁 同步：启用同步、设置间隔、管理冲突"},
               {"🗑️ Trash: restore notes or delete them for good", "🗑️ 回收站：恢复笔记或永久删除"},
               {"🧹 Auto maintenance: each time a vault opens, index records whose files are gone are pruned, except while a sync runs",
                "🧹 自动维护：每次打开笔记库时清理文件已不存在的索引记录（同步进行中除外）"}});
    b.infoBox("build_outlined", "Diagnostics & Repair", "诊断与修复",
              "Checks the integrity of all notes and quarantines damaged files; rebuilding the index repairs search, backlinks and tags. A backup is made before any repair.",
              "检查所有笔记的完整性并隔离损坏的文件；重建索引可修复搜索、反向链接和标签。任何修复之前都会先做备份。");
    b.infoBox("bug_report_outlined", "Diagnostic Log & Export", "诊断日志与导出",
              "\"Storage Diagnostic Log\" in Settings → History → Diagnostics records note saves and reads, and \"Export Diagnostic Package\" packs the logs for support; logging is off by default.",
              "设置 → 历史 → 诊断中的“存储诊断日志”记录笔记的保存与读取，“导出诊断包”打包日志以便支持；日志默认关闭。");
    b.infoBox("restore_rounded", "Restore Backup", "恢复备份",
              "The whole vault is restored from a backup file, replacing all current content, after a double confirmation.",
              "经两次确认后，从备份文件恢复整个笔记库，替换当前全部内容。");
    b.heading("Use Cases", "使用场景");
    b.bullets({{"Separate personal and work notes", "个人/工作笔记分离"},
               {"Share specific vaults for collaboration", "团队协作共享特定笔记库"},
               {"Entire folder can be copied for migration", "整个文件夹可复制迁移"}});
    return b.take();
}

QList<GuideBlock> securitySection(bool zh) {
    Builder b(zh);
    b.paragraph("Notes are protected by two layers of encryption with AES-256-GCM.", "笔记由两层 AES-256-GCM 加密保护。");
    GuideBlock cards{QStringLiteral("securityCards")};
    cards.grid = {b.item("shield_outlined", "Vault Password", "库密码", "Vault level, encrypts entire vault", "笔记库级别，加密整个库", "primary"),
                  b.item("lock_outlined", "Note Password", "笔记密码", "Note level — a quick access lock within an unlocked vault",
                         "笔记级别，已解锁库内的快速访问锁", "primary")};
    b.add(cards);
    b.infoBox("settings_outlined", "Security Management", "安全管理",
              "Vault password, trusted device and biometrics are managed in Vault Center → Security; biometric unlock exists on Windows, macOS, iOS and Android, not on Linux.",
              "库密码、信任设备和生物识别在 库中心 → 安全 中管理；生物识别解锁支持 Windows、macOS、iOS 和 Android，Linux 不支持。");
    b.infoBox("vpn_key_outlined", "Secrets in the Keychain", "密钥存于钥匙串",
              "Sync passwords, AI API keys and the Agent API token are kept only in the system keychain, never in the settings file; without a keychain service they are not remembered after you quit.",
              "同步密码、AI API 密钥和 Agent API 令牌只保存在系统钥匙串中，从不写入设置文件；没有钥匙串服务时，退出后不会记住它们。");
    b.infoBox("refresh_outlined", "Password Error Retry", "密码错误重试",
              "After a wrong password the dialog stays open with an error message; after several failures a cooldown is enforced.",
              "密码错误后对话框保持打开并显示错误信息；多次失败后需要等待冷却时间。");
    b.infoBox("lightbulb_outline_rounded", "Password Hints", "密码提示",
              "An optional hint set when a password is created or changed; it can be revealed after 3 wrong attempts in a row. Hints are stored in plain text and must not contain the password.",
              "创建或修改密码时可设置提示；连续输错 3 次后可以查看。提示以明文保存，不可包含密码本身。");
    b.infoBox("key_rounded", "Recovery Key", "恢复密钥",
              "The last resort when the vault password is forgotten: generated after an encrypted vault is created and managed in Settings → Security; it resets the vault password and keeps all notes.",
              "忘记库密码时的最后手段：加密库创建后生成，在 设置 → 安全 中管理；它可重置库密码并保留全部笔记。");
    b.bullets({{"Changing the vault password invalidates the old recovery key, which must be generated again.",
                "修改库密码会使旧的恢复密钥失效，需要重新生成。"},
               {"When the vault has a recovery key, the unlock screen shows a \"Use recovery key\" button.",
                "笔记库有恢复密钥时，解锁界面显示“使用恢复密钥”按钮。"},
               {"After a recovery a new password and a new recovery key must be set.", "恢复后必须设置新密码和新的恢复密钥。"}});
    b.infoBox("content_paste_off_outlined", "Clipboard Auto-Clear", "剪贴板定时清除",
              "\"Clear clipboard after N seconds\" in Settings → Security clears the system clipboard N seconds after any copy or cut inside the app; 0 turns it off.",
              "设置 → 安全 中的“N 秒后清除剪贴板”会在应用内复制或剪切 N 秒后清空系统剪贴板；0 表示关闭。");
    b.heading("Startup & Unlock Experience", "启动与解锁体验");
    b.paragraph("Every startup state uses a full-screen background in the brand colour with white foreground elements.",
                "所有启动状态都使用品牌色的全屏背景和白色前景元素。");
    b.warning("Remember your password and keep the recovery key safe. Passwords are never stored in plain text; with both the password and the recovery key lost, the notes can never be opened again.",
              "请牢记密码并妥善保管恢复密钥。密码从不以明文保存；密码和恢复密钥都丢失后，笔记将永远无法打开。");
    return b.take();
}

QList<GuideBlock> shortcutsSection(bool zh) {
    Builder b(zh);
    b.heading("Common Operations", "常用操作");
    b.shortcutTable({{"Ctrl+N", "New note", "新建笔记"},
                     {"Ctrl+P", "Search notes", "搜索笔记"},
                     {"Ctrl+S", "Save", "保存"},
                     {"Ctrl+O", "Switch vault", "切换笔记库"},
                     {"Ctrl+K", "Insert link", "插入链接"},
                     {"Ctrl+/", "AI Assistant (quick menu in Focus mode)", "AI 助手（专注模式下为快捷菜单）"},
                     {"Ctrl+Shift+E", "Export", "导出"},
                     {"Ctrl+Shift+B", "Toggle sidebar", "切换侧边栏"},
                     {"Ctrl+Shift+P", "Command palette", "命令面板"},
                     {"F1", "Shortcuts reference", "快捷键速查"},
                     {"Ctrl+Tab", "Next tab", "下一个标签页"},
                     {"Ctrl+Shift+Tab", "Previous tab", "上一个标签页"},
                     {"Ctrl+W", "Close tab", "关闭标签页"}});
    b.heading("Editing", "编辑");
    b.shortcutTable({{"Ctrl+Z", "Undo", "撤销"},
                     {"Ctrl+Shift+Z", "Redo", "重做"},
                     {"Ctrl+B", "Bold", "粗体"},
                     {"Ctrl+I", "Italic", "斜体"},
                     {"Ctrl+F", "Find", "查找"},
                     {"Ctrl+H", "Find & Replace", "查找与替换"},
                     {"F3", "Next match", "下一个匹配"},
                     {"Shift+F3", "Previous match", "上一个匹配"},
                     {"Ctrl+Shift+V", "Paste as plain text", "粘贴为纯文本"},
                     {"Ctrl+Shift+Space", "Clear formatting", "清除格式"},
                     {"Alt+↑", "Move block up", "上移当前块"},
                     {"Alt+↓", "Move block down", "下移当前块"},
                     {"F11", "Focus mode", "专注模式"}});
    b.heading("Paragraph Formatting", "段落格式");
    b.shortcutTable({{"Ctrl+Alt+1~6", "Heading 1~6", "标题 1~6"},
                     {"Ctrl+Shift+8", "Bullet list", "无序列表"},
                     {"Ctrl+Shift+7", "Numbered list (5 styles: simple / academic / Chinese / numeric / outline)",
                      "有序列表（支持简单递进/学术/中式法规/纯数字/层级大纲 5 种样式）"},
                     {"Ctrl+T", "Task list", "任务列表"},
                     {"Ctrl+Q", "Blockquote", "引用"},
                     {"Ctrl+Shift+`", "Code block", "代码块"}});
    b.heading("Zoom", "缩放");
    GuideBlock zoom{QStringLiteral("shortcutTable")};
    zoom.grid = {{QString(), QStringLiteral("Ctrl+="), b.t("Increase font size", "放大字体"), QString()},
                 {QString(), QStringLiteral("Ctrl+-"), b.t("Decrease font size", "缩小字体"), QString()},
                 {QString(), QStringLiteral("Ctrl+0"), b.t("Reset font size", "重置字体大小"), QString()},
                 {QString(), b.t("Trackpad pinch", "触控板双指捏合"), b.t("Zoom font size (same as browser behavior)", "缩放字体（与浏览器行为一致）"), QString()},
                 {QString(), QStringLiteral("Ctrl+") + b.t("Scroll", "滚轮"), b.t("Zoom font size", "缩放字体"), QString()},
                 {QString(), b.t("Mobile pinch", "移动端双指捏合"), b.t("Zoom font size (haptic feedback at limits)", "缩放字体（到达边界时震动反馈）"), QString()}};
    b.add(zoom);
    return b.take();
}

QList<GuideBlock> exportSection(bool zh) {
    Builder b(zh);
    GuideBlock formats{QStringLiteral("infoGrid")};
    formats.grid = {{QStringLiteral("picture_as_pdf"), QStringLiteral("PDF"), b.t("Style-accurate", "样式保真"), QStringLiteral("primary")},
                    {QStringLiteral("html"), QStringLiteral("HTML"), b.t("Web publishing", "网页发布"), QStringLiteral("primary")},
                    {QStringLiteral("description"), QStringLiteral("Word (.docx)"), b.t("Native OOXML format", "原生 OOXML 格式"), QStringLiteral("primary")},
                    {QStringLiteral("code"), QStringLiteral("Markdown"), b.t("Plain text", "纯文本"), QStringLiteral("primary")},
                    {QStringLiteral("functions"), QStringLiteral("LaTeX (.tex)"), b.t("Compilable paper", "可编译论文"), QStringLiteral("primary")}};
    b.add(formats);
    b.tip("Ctrl+Shift+E opens the export panel.", "Ctrl+Shift+E 打开导出面板。");
    b.paragraph("Exporting or printing one note takes that note's paper size, orientation and margins as defaults; changing them in the export dialog does not change the note's saved settings.",
                "导出或打印单篇笔记时，默认使用该笔记的纸张大小、方向和页边距；在导出对话框中修改这些选项不会改变笔记保存的设置。");
    b.heading("Color Mode", "配色模式");
    b.bullets({{"Standard: white background and black text, for printing, sharing and archiving.", "标准模式：白底黑字，适合打印、分享和归档。"},
               {"As Editor: keeps the note's background colour, text colour and font; available for PDF, HTML and Word.",
                "原样模式：保留笔记的背景色、文字颜色和字体；适用于 PDF、HTML 和 Word。"}});
    return b.take();
}

QList<GuideBlock> syncSection(bool zh) {
    Builder b(zh);
    b.paragraph("Sync follows \"global account + per-vault toggle\": the account is set once and each vault switches sync on or off by itself; the providers are WebDAV and an external folder (OneDrive, Google Drive, a NAS, USB drives and the like).",
                "同步采用“全局账号 + 库级开关”：账号只需设置一次，每个笔记库单独开启或关闭同步；同步方式有 WebDAV 和外部文件夹（OneDrive、Google Drive、NAS、U 盘等）。");
    b.heading("Configuration Steps", "配置步骤");
    b.steps({{"Settings → Sync: choose the provider and enter the credentials.", "设置中心 → 同步：选择同步方式并填写账号信息。"},
             {"Vault Center → Sync: enable sync for this vault and set the interval.", "库中心 → 同步：为当前笔记库开启同步并设置间隔。"},
             {"The cloud icon of the status bar shows the sync state.", "状态栏的云图标显示同步状态。"}});
    b.featureCard("cloud_sync_outlined", "WebDAV", "WebDAV",
                  "Cloud sync with conflict detection and kept versions. A server with a self-signed certificate is trusted only by the certificate fingerprint you confirmed; certificate errors are never ignored.",
                  "带冲突检测和版本保留的云同步。使用自签名证书的服务器只按你确认过的证书指纹被信任；证书错误从不被忽略。");
    b.featureCard("folder_outlined", "External Folder Sync", "外部文件夹同步",
                  "Choose a local folder that OneDrive, Google Drive, a NAS or a USB drive keeps in step; no further account is needed.",
                  "选择一个由 OneDrive、Google Drive、NAS 或 U 盘保持同步的本地文件夹；无需其他账号。");
    b.heading("Conflict Resolution", "冲突处理");
    b.paragraph("When several devices edit the same note, sync resolves the conflict without losing data.",
                "多台设备编辑同一篇笔记时，同步会在不丢失数据的前提下解决冲突。");
    b.infoBox("auto_fix_high_outlined", "Auto Merge", "自动合并",
              "• Changes to different paragraphs merge automatically\n• The tag hierarchy and tag styles merge entry by entry\n• Tag and title changes are resolved independently\n• A notification is shown after a merge",
              "• 不同段落的修改自动合并\n• 标签层级和标签样式逐条合并\n• 标签修改与标题修改分别处理\n• 合并后会显示通知");
    b.tip("Deletion protection: when one device deletes a note that another device edited, the edited version survives.",
          "删除保护：一台设备删除了另一台设备编辑过的笔记时，编辑过的版本会保留下来。");
    b.heading("Note History", "笔记历史");
    b.paragraph("Every note has a history of its own; snapshots are saved automatically at key moments, and any earlier version can be restored at any time.",
                "每篇笔记都有自己的历史；在关键时刻自动保存快照，随时可以恢复任一早期版本。");
    b.infoBox("auto_mode_outlined", "Auto-snapshot Triggers", "自动快照时机",
              "• A manual save (Ctrl+S), marked as important\n• Switching to another note\n• A periodic checkpoint every 5 minutes\n• Closing the application",
              "• 手动保存（Ctrl+S），标记为重要\n• 切换到其他笔记\n• 每 5 分钟一次的定期检查点\n• 关闭应用");
    b.tip("Snapshots made by a manual save (Ctrl+S) are marked as important and are never removed by the automatic clean-up.",
          "手动保存（Ctrl+S）产生的快照标记为重要，自动清理从不删除它们。");
    b.heading("Data Storage Safety", "数据存储安全");
    b.tip("On Linux, uninstalling the application does not delete note data.", "在 Linux 上，卸载应用不会删除笔记数据。");
    return b.take();
}

QList<GuideBlock> searchSection(bool zh) {
    Builder b(zh);
    b.paragraph("The search box at the top of the left sidebar stays visible in the Library, Calendar and Tags views; results update while you type, and with AI configured semantic search runs at the same time, the results grouped into \"Keyword\" and \"Semantic (AI)\".",
                "左侧边栏顶部的搜索框在笔记库、日历和标签视图中始终可见；结果随输入更新；配置 AI 后会同时进行语义搜索，结果分为“关键词”和“语义 (AI)”两组。");
    b.heading("Search Bar Interaction", "搜索框交互");
    b.bullets({{"Ctrl+F puts the cursor in the search box.", "Ctrl+F 把光标放进搜索框。"},
               {"The chip at the right of the box counts the matches; tapping it clears the search.", "搜索框右侧的标签显示匹配数；点击它清空搜索。"},
               {"The chip is red when nothing matches and blue when something does.", "没有结果时标签为红色，有结果时为蓝色。"},
               {"The New Note button at the right is always there.", "右侧的新建笔记按钮始终可用。"}});
    b.heading("Semantic Search (AI)", "语义搜索（AI）");
    b.paragraph("With the AI assistant configured, semantic search runs beside keyword search and finds notes by meaning rather than by exact words.",
                "配置 AI 助手后，语义搜索与关键词搜索并行，按含义而不是按字面查找笔记。");
    b.heading("Command Palette", "命令面板");
    b.shortcutTable({{"Ctrl+Shift+P", "Open Command Palette", "打开命令面板"}, {"F1", "View all shortcuts", "查看所有快捷键"}});
    b.tip("The command palette searches fuzzily: \"tb\" finds Bold (editor.toggleBold), and the commands you run from it head its Recent list.",
          "命令面板支持模糊搜索：输入“tb”即可找到粗体（editor.toggleBold）；从这里执行过的命令会排在“最近使用”的最前面。");
    return b.take();
}

// A section told in one paragraph.
QList<GuideBlock> opening(bool zh, const char* en, const char* zhText) {
    Builder b(zh);
    b.paragraph(en, zhText);
    return b.take();
}

QList<GuideSection> build(bool zh) {
    struct Meta {
        const char* id;
        const char* icon;
        const char* titleEn;
        const char* subtitleEn;
        const char* titleZh;
        const char* subtitleZh;
        QStringList keywordsEn;
        QStringList keywordsZh;
    };
    const Meta metas[] = {
        {"interface", "dashboard_outlined", "Interface Overview", "Understanding the layout", "界面概览", "了解应用布局",
         {"layout", "sidebar", "toolbox", "navigation", "mobile", "landscape"}, {"layout", "sidebar", "toolbar", "mobile", "landscape"}},
        {"writing", "edit_outlined", "Start Writing", "Create and edit notes", "开始写作", "创建和编辑笔记",
         {"edit", "format", "bold", "italic", "list", "quote", "link", "markdown", "WYSIWYG"},
         {"编辑", "格式", "粗体", "斜体", "列表", "引用", "链接", "markdown", "所见即所得"}},
        {"tags", "label_outlined", "Tag System", "Organize your notes", "标签系统", "组织你的笔记",
         {"category", "filter", "nested", "color", "dimension"}, {"分类", "筛选", "嵌套", "颜色", "维度"}},
        {"reminders", "notifications_outlined", "Reminders & Due Dates", "Track important items", "提醒与截止日期", "追踪重要事项",
         {"notification", "date", "alarm", "todo", "calendar"}, {"通知", "日期", "闹钟", "待办", "日历"}},
        {"advanced", "auto_awesome_outlined", "Advanced Features", "Formulas, tables, code blocks", "高级功能", "公式、表格、代码块",
         {"LaTeX", "math", "code", "table", "collapsible", "task list", "mermaid", "diagram", "wikilink", "embed"},
         {"LaTeX", "math", "code", "table", "mermaid", "diagram", "wikilink", "embed"}},
        {"canvas", "dashboard_outlined", "Whiteboard", "Mind maps, flowcharts, node graphs, AI generation", "白板",
         "思维图、流程图、节点连线、AI 生成",
         {"canvas", "whiteboard", "mindmap", "flowchart", "node", "edge", "auto layout", "AI generate", "JSON Canvas", "align",
          "distribute", "style preset", "mermaid"},
         {"画板", "canvas", "白板", "whiteboard", "思维导图", "流程图", "节点", "连线", "自动布局", "auto layout", "AI 生成",
          "JSON Canvas", "对齐", "分布", "样式预设", "mermaid"}},
        {"ink_canvas", "draw_outlined", "Drawing", "Ink, layers, shape snap, vector export", "画板", "笔迹、图层、形状识别、矢量导出",
         {"ink", "handwriting", "draw", "pen", "pencil", "marker", "highlighter", "layers", "shape recognition", "vector", "SVG",
          "eraser", "pressure", "Apple Pencil", "Surface Pen", "stylus", "sketch", "eyedropper"},
         {"手写", "笔迹", "画板", "钢笔", "铅笔", "马克笔", "荧光笔", "图层", "形状识别", "矢量", "SVG", "橡皮", "压感",
          "Apple Pencil", "Surface Pen", "触控笔", "手绘", "取色器"}},
        {"page_ink", "gesture", "Handwriting", "Write & draw over your text — ink and typing coexist", "手写",
         "在文字上随手写、画、圈点 — 墨水与打字共存",
         {"annotation", "annotate", "handwriting", "ink", "markup", "margin notes", "pen", "pencil", "marker", "highlighter",
          "eraser", "Apple Pencil", "Surface Pen", "stylus"},
         {"手写批注", "批注", "标注", "圈点", "墨水", "手写", "钢笔", "铅笔", "马克笔", "荧光笔", "橡皮", "Apple Pencil",
          "Surface Pen", "触控笔"}},
        {"decoration", "note_alt_outlined", "Decorations", "Stickers / tape / stamps / sticky notes — warm up your notes", "装饰",
         "贴纸 / 胶带 / 印章 / 便签 — 给笔记加点温度",
         {"decoration", "sticker", "tape", "stamp", "sticky note", "journal", "overlay", "drag", "delete", "Material Library",
          "upload image", "image formats", "JPG", "paste", "clipboard", "AI Suggest", "AI Generate", "draw stickers", "tint",
          "color picker"},
         {"装饰", "贴纸", "胶带", "印章", "便签", "sticker", "手账", "布局", "可拖动", "可删除", "素材库", "Material Library",
          "上传图片", "图片格式", "JPG", "粘贴", "paste", "AI 推荐", "AI Suggest", "AI 生成", "AI Generate", "画贴纸"}},
        {"graph", "scatter_plot_outlined", "Knowledge Graph", "Visualize connections", "知识图谱", "可视化笔记关联",
         {"node", "relationship", "network", "backlink"}, {"节点", "关系", "网络", "反向链接", "backlink"}},
        {"search", "search_outlined", "Search & Commands", "Find content quickly", "搜索与命令", "快速找到内容",
         {"find", "replace", "Ctrl+F", "Ctrl+P", "command palette", "semantic search"},
         {"查找", "替换", "Ctrl+F", "Ctrl+P", "命令面板", "语义搜索"}},
        {"vault", "folder_outlined", "Multiple Vaults", "Independent note spaces", "多笔记库", "独立的笔记空间",
         {"workspace", "switch", "password", "independent"}, {"工作区", "切换", "密码", "独立"}},
        {"security", "shield_outlined", "Security & Encryption", "Protect your privacy", "安全与加密", "保护你的隐私",
         {"password", "encrypt", "AES", "lock", "note password", "privacy"}, {"密码", "加密", "AES", "锁定", "笔记密码", "隐私"}},
        {"sync", "sync_outlined", "Sync, Backup & History", "Data safety & recovery", "同步、备份与笔记历史", "数据安全与恢复",
         {"WebDAV", "cloud", "backup", "restore", "conflict", "version", "history", "sandbox", "migration", "data safety"},
         {"WebDAV", "云同步", "备份", "恢复", "冲突", "版本", "历史", "沙盒", "迁移", "数据安全"}},
        {"export", "file_download_outlined", "Export", "PDF, Word, Markdown", "导出", "PDF、Word、Markdown",
         {"PDF", "Word", "HTML", "print", "share"}, {"PDF", "Word", "HTML", "打印", "分享"}},
        {"import", "file_upload_outlined", "Import Documents", "Word, PPT, PDF, HTML, CSV, JSON, code, images & more", "导入文档",
         "Word、PPT、PDF、HTML、CSV、JSON、代码、图片等",
         {"import", "HTML", "DOCX", "PPTX", "PDF", "TXT", "CSV", "JSON", "code", "image"},
         {"导入", "HTML", "DOCX", "PPTX", "PDF", "TXT", "CSV", "JSON", "代码", "图片"}},
        {"ai", "auto_awesome", "AI Assistant", "Smart tags, summaries, writing assist, search, Q&A & topic board", "AI 助手",
         "智能标签、摘要、写作辅助、语义搜索、知识问答、主题看板",
         {"AI", "smart", "summary", "translate", "polish", "RAG", "Q&A", "topic"},
         {"AI", "智能", "摘要", "翻译", "润色", "RAG", "问答", "主题"}},
        {"note_style", "palette_outlined", "Note Style Customization", "Three-tier style priority system", "笔记样式定制",
         "三层样式优先级个性化", {"font", "color", "theme", "paper", "ink", "page", "drop cap", "cover"},
         {"字体", "颜色", "主题", "纸色", "墨色", "页面", "首字下沉", "封面", "首行缩进", "段首缩进"}},
        {"shortcuts", "keyboard_outlined", "Keyboard Shortcuts", "Boost productivity", "快捷键", "提高效率",
         {"Ctrl", "Cmd", "shortcut", "undo", "redo", "Ctrl+Z", "Ctrl+B", "Ctrl+I"},
         {"Ctrl", "Cmd", "shortcut", "undo", "redo", "Ctrl+Z", "Ctrl+B", "Ctrl+I", "hotkey"}},
    };
    QList<GuideSection> out;
    for (const Meta& m : metas) {
        GuideSection s;
        s.id = QString::fromLatin1(m.id);
        s.icon = QString::fromLatin1(m.icon);
        s.title = QString::fromUtf8(zh ? m.titleZh : m.titleEn);
        s.subtitle = QString::fromUtf8(zh ? m.subtitleZh : m.subtitleEn);
        s.keywords = zh ? m.keywordsZh : m.keywordsEn;
        if (s.id == u"interface") s.blocks = interfaceSection(zh);
        else if (s.id == u"vault") s.blocks = vaultSection(zh);
        else if (s.id == u"security") s.blocks = securitySection(zh);
        else if (s.id == u"shortcuts") s.blocks = shortcutsSection(zh);
        else if (s.id == u"writing")
            s.blocks = opening(zh, "Create a note with the + button at the top of the sidebar or with Ctrl+N; new notes are saved automatically and take their title from the first line.",
                               "点击侧边栏顶部的 + 按钮或按 Ctrl+N 创建笔记；新笔记自动保存，标题取自第一行。");
        else if (s.id == u"tags")
            s.blocks = opening(zh, "Tags are the main tool for organising notes; the tag system supports hierarchies and custom styles.",
                               "标签是整理笔记的主要工具；标签系统支持层级和自定义样式。");
        else if (s.id == u"reminders")
            s.blocks = opening(zh, "Standalone reminders, note reminders and task due dates are managed together and shown in the Agenda view. On Linux a due reminder shows as a desktop notification.",
                               "独立提醒、笔记提醒和任务截止日期统一管理，并显示在日程视图中。在 Linux 上，到期的提醒以桌面通知显示。");
        else if (s.id == u"search") s.blocks = searchSection(zh);
        else if (s.id == u"sync") s.blocks = syncSection(zh);
        else if (s.id == u"ai")
            s.blocks = opening(zh, "The built-in AI assistant suggests tags, writes summaries and helps with writing. Outside AI clients reach your notes through the Agent API, which listens on this computer only; access from the local network is offered only over TLS.",
                               "内置 AI 助手可推荐标签、生成摘要并辅助写作。外部 AI 客户端通过 Agent API 访问笔记，它只在本机监听；局域网访问仅通过 TLS 提供。");
        else if (s.id == u"advanced")
            s.blocks = opening(zh, "Images, formulas (LaTeX), tables, code blocks, Mermaid diagrams, collapsible blocks, task lists and wiki links can go into any note.",
                               "任何笔记都可以插入图片、公式（LaTeX）、表格、代码块、Mermaid 图表、折叠块、任务列表和双链。");
        else if (s.id == u"canvas")
            s.blocks = opening(zh, "The whiteboard joins node graphs, mind maps and flowcharts in one zoomable space, embedded in a note or as a note of its own; ideas are dragged, connected, grouped and laid out in one click.",
                               "白板把节点图、思维导图和流程图放进同一个可缩放的空间，可嵌入笔记，也可单独成篇；想法可以拖动、连线、分组，并一键排版。");
        else if (s.id == u"ink_canvas")
            s.blocks = opening(zh, "The drawing canvas is a zoomable page inside a note with four pens (pen, pencil, marker, highlighter), layers, shape recognition and vector export; a plain mouse works.",
                               "画板是笔记中可缩放的页面，有四种笔（钢笔、铅笔、马克笔、荧光笔）、图层、形状识别和矢量导出；普通鼠标也可使用。");
        else if (s.id == u"page_ink")
            s.blocks = opening(zh, "Handwriting writes, draws and marks up directly over a note's text, anywhere on the page; ink and typed text stay side by side. Start it from the toolbar or with Ctrl+Shift+I.",
                               "手写可直接在笔记文字上书写、绘画和圈点，页面任何位置都可以；墨迹与打字内容并存。可从工具栏或按 Ctrl+Shift+I 开始。");
        else if (s.id == u"decoration")
            s.blocks = opening(zh, "Stickers, tape, stamps and sticky notes lie over a note's page; each can be dragged and deleted, and the material library keeps your own images.",
                               "贴纸、胶带、印章和便签叠放在笔记页面上；每个都可以拖动和删除，素材库保存你自己的图片。");
        else if (s.id == u"graph")
            s.blocks = opening(zh, "The knowledge graph shows how notes connect: each node is a note and each line a link; two notes that reference each other get one line.",
                               "知识图谱展示笔记之间的关联：每个节点是一篇笔记，每条线是一个链接；相互引用的两篇笔记只连一条线。");
        else if (s.id == u"export") s.blocks = exportSection(zh);
        else if (s.id == u"import")
            s.blocks = opening(zh, "Documents in many formats are imported and turned into notes: drop files into the window, or choose \"Import Documents\" in the note list's context menu.",
                               "多种格式的文档可以导入并转换为笔记：把文件拖入窗口，或在笔记列表的右键菜单中选择“导入文档”。");
        else if (s.id == u"note_style")
            s.blocks = opening(zh, "The \"Page\" tab of the toolbox is the style centre, with the segments Presets, Header, Paper and Text; every change applies at once and follows the three-tier priority.",
                               "工具箱的“页面”标签是样式控制中心，分为预设、页眉、纸张、文字四部分；每项修改立即生效，并遵循三层优先级。");
        out << s;
    }
    return out;
}

}  // namespace tessik::detail_user_guide_sections

bool GuideSection::matchesQuery(const QString& query) const {
    if (query.isEmpty()) return true;
    const QString q = query.toLower();
    if (title.toLower().contains(q) || subtitle.toLower().contains(q)) return true;
    return std::any_of(keywords.cbegin(), keywords.cend(), [&q](const QString& k) { return k.toLower().contains(q); });
}

namespace user_guide {

const QStringList& sectionIds() {
    static const QStringList ids{"interface", "writing", "tags",   "reminders", "advanced", "canvas", "ink_canvas",
                                 "page_ink",  "decoration", "graph", "search", "vault",   "security", "sync",
                                 "export",    "import",  "ai",     "note_style", "shortcuts"};
    return ids;
}

const QList<GuideSection>& sections(bool chinese) {
    static const QList<GuideSection> en = tessik::detail_user_guide_sections::build(false);
    static const QList<GuideSection> zh = tessik::detail_user_guide_sections::build(true);
    return chinese ? zh : en;
}

Json structure(bool chinese) {
    Json out = Json::array();
    for (const GuideSection& s : sections(chinese)) {
        Json blocks = Json::array();
        for (const GuideBlock& b : s.blocks) {
            Json block{{"kind", b.kind.toStdString()}};
            if (b.kind == u"heading") {
                block["text"] = b.title.toStdString();
                block["size"] = b.size;
            } else if (!b.title.isEmpty()) {
                block["title"] = b.title.toStdString();
            }
            if (!b.icon.isEmpty()) block["icon"] = b.icon.toStdString();
            if (!b.items.isEmpty()) block["items"] = b.items.size();
            if (b.kind == u"layoutDiagram") {
                Json labels = Json::array();
                for (const QString& l : b.items) labels.push_back(l.toStdString());
                block["labels"] = labels;
            }
            if (!b.grid.isEmpty()) {
                Json rows = Json::array();
                for (const GuideInfoItem& i : b.grid) {
                    Json row{{"title", i.title.toStdString()}, {"description", i.description.toStdString()}};
                    if (!i.icon.isEmpty()) row["icon"] = i.icon.toStdString();
                    if (!i.color.isEmpty()) row["color"] = i.color.toStdString();
                    rows.push_back(row);
                }
                block["rows"] = rows;
            }
            blocks.push_back(block);
        }
        Json keywords = Json::array();
        for (const QString& k : s.keywords) keywords.push_back(k.toStdString());
        out.push_back(Json{{"id", s.id.toStdString()},
                           {"icon", s.icon.toStdString()},
                           {"title", s.title.toStdString()},
                           {"subtitle", s.subtitle.toStdString()},
                           {"keywords", keywords},
                           {"blocks", blocks}});
    }
    return out;
}

double infoGridTileWidth(double available) { return std::clamp((available - 12) / 2, 100.0, 160.0); }

}  // namespace user_guide
