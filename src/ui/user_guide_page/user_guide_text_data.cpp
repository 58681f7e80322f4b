// The guide's sections on vaults, security, data and the keys.
#include "ui/user_guide_page/user_guide_builder.h"

namespace user_guide_text {

QList<GuideBlock> vaultSection(bool zh) {
    Builder b(zh);
    b.paragraph("A vault is an independent collection of notes with its own storage location and settings.",
                "笔记库是一组独立的笔记，拥有自己的存储位置和设置。");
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
              "Checks the integrity of all notes and quarantines damaged files; rebuilding the index repairs search, backlinks and tags. A backup is made before any repair.\n\n\"Rebuild Sync State\" clears the local .sync/ state files (notes and encryption keys are untouched) and starts a full realignment with the cloud, for when sync keeps showing \"↑0 ↓0\", conflicts repeat or the safety valve is stuck.",
              "检查所有笔记的完整性并隔离损坏的文件；重建索引可修复搜索、反向链接和标签。任何修复之前都会先做备份。\n\n“重建同步状态”会清除本地的 .sync/ 状态文件（笔记和加密密钥不受影响），并与云端完整重新对齐，适用于同步一直显示“↑0 ↓0”、冲突反复出现或安全阀卡住的情况。");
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
              "Vault password, trusted device and biometrics are managed in Vault Center → Security; biometric unlock (fingerprint, face, Windows Hello) exists on Windows, macOS, iOS and Android, not on Linux.",
              "库密码、信任设备和生物识别在 库中心 → 安全 中管理；生物识别解锁（指纹、面容、Windows Hello）支持 Windows、macOS、iOS 和 Android，Linux 不支持。");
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
    b.bullets({{"Loading: the brand background, a white logo and a minimal progress indicator.", "启动加载：品牌色背景、白色标志和简洁的进度指示。"},
               {"Password unlock: a white inline password form on the brand colour with a circular lock icon, a white unlock button, error retry, a cooldown timer and Caps Lock detection; the lock turns into a check mark on success.",
                "密码解锁：品牌色上的白色内嵌密码表单，带圆形锁图标、白色解锁按钮、错误重试、冷却计时和大写锁定检测；成功后锁变为对勾。"},
               {"Trusted device: the vault unlocks by itself when \"Trust This Device\" is chosen in Vault Center → Security.",
                "信任设备：在 库中心 → 安全 中选择“信任此设备”后自动解锁。"},
               {"First launch: a branded welcome page with three pillars (\"Simple · Secure · Smart\") that leads to creating the first vault.",
                "首次使用：带三大理念（“简单 · 安心 · 灵犀”）的品牌欢迎页，引导你创建第一个笔记库。"},
               {"Vault switching: the brand canvas shows right after the password is confirmed and passes into the new vault.",
                "切换笔记库：确认密码后立即显示品牌画布，并过渡到新的笔记库。"},
               {"Full-screen transitions: 400 ms eased animations between all startup states.", "全屏过渡：所有启动状态之间采用 400 ms 的缓动动画。"}});
    b.warning("Remember your password and keep the recovery key safe. Passwords are never stored in plain text; with both the password and the recovery key lost, the notes can never be opened again.",
              "请牢记密码并妥善保管恢复密钥。密码从不以明文保存；密码和恢复密钥都丢失后，笔记将永远无法打开。");
    return b.take();
}

QList<GuideBlock> shortcutsSection(bool zh) {
    Builder b(zh);
    b.heading("Common Operations", "常用操作");
    b.shortcutTable({{"Ctrl+N", "New note", "新建笔记", "file.newNote"},
                     {"Ctrl+P", "Search notes", "搜索笔记"},
                     {"Ctrl+S", "Save", "保存", "file.save"},
                     {"Ctrl+O", "Switch vault", "切换笔记库"},
                     {"Ctrl+K", "Insert link", "插入链接", "editor.insertLink"},
                     {"Ctrl+/", "AI Assistant (quick menu in Focus mode)", "AI 助手（专注模式下为快捷菜单）", "ai.openPopover"},
                     {"Ctrl+Shift+E", "Export", "导出", "file.export"},
                     {"Ctrl+Shift+B", "Toggle sidebar", "切换侧边栏", "view.toggleSidebar"},
                     {"Ctrl+Shift+P", "Command palette", "命令面板", "help.commandPalette"},
                     {"F1", "Shortcuts reference", "快捷键速查", "help.shortcuts"},
                     {"Ctrl+Tab", "Next tab", "下一个标签页", "tab.next"},
                     {"Ctrl+Shift+Tab", "Previous tab", "上一个标签页", "tab.previous"},
                     {"Ctrl+W", "Close tab", "关闭标签页", "tab.close"}});
    b.heading("Editing", "编辑");
    b.shortcutTable({{"Ctrl+Z", "Undo", "撤销"},
                     {"Ctrl+Shift+Z", "Redo", "重做"},
                     {"Ctrl+B", "Bold", "粗体", "editor.toggleBold"},
                     {"Ctrl+I", "Italic", "斜体", "editor.toggleItalic"},
                     {"Ctrl+F", "Find", "查找", "editor.find"},
                     {"Ctrl+H", "Find & Replace", "查找与替换", "editor.findReplace"},
                     {"F3", "Next match", "下一个匹配", "editor.findNext"},
                     {"Shift+F3", "Previous match", "上一个匹配", "editor.findPrevious"},
                     {"Ctrl+Shift+V", "Paste as plain text", "粘贴为纯文本", "editor.pastePlainText"},
                     {"Ctrl+Shift+Space", "Clear formatting", "清除格式", "editor.clearFormatting"},
                     {"Alt+↑", "Move block up", "上移当前块", "editor.moveBlockUp"},
                     {"Alt+↓", "Move block down", "下移当前块", "editor.moveBlockDown"},
                     {"F11", "Focus mode", "专注模式", "view.toggleFocusMode"}});
    b.heading("Paragraph Formatting", "段落格式");
    b.shortcutTable({{"Ctrl+Alt+1~6", "Heading 1~6", "标题 1~6"},
                     {"Ctrl+Shift+8", "Bullet list", "无序列表", "editor.bulletList"},
                     {"Ctrl+Shift+7", "Numbered list (5 styles: simple / academic / Chinese / numeric / outline)",
                      "有序列表（支持简单递进/学术/中式法规/纯数字/层级大纲 5 种样式）"},
                     {"Ctrl+T", "Task list", "任务列表", "editor.taskList"},
                     {"Ctrl+Q", "Blockquote", "引用", "editor.blockquote"},
                     {"Ctrl+Shift+`", "Code block", "代码块", "editor.insertCodeBlock"}});
    b.heading("Zoom", "缩放");
    GuideBlock zoom{QStringLiteral("shortcutTable")};
    zoom.grid = {{QString(), QStringLiteral("Ctrl+="), b.t("Increase font size", "放大字体"), QString(), QStringLiteral("editor.increaseFontSize")},
                 {QString(), QStringLiteral("Ctrl+-"), b.t("Decrease font size", "缩小字体"), QString(), QStringLiteral("editor.decreaseFontSize")},
                 {QString(), QStringLiteral("Ctrl+0"), b.t("Reset font size", "重置字体大小"), QString(), QStringLiteral("editor.resetFontSize")},
                 {QString(), b.t("Trackpad pinch", "触控板双指捏合"), b.t("Zoom font size (same as browser behavior)", "缩放字体（与浏览器行为一致）"), QString()},
                 {QString(), QStringLiteral("Ctrl+") + b.t("Scroll", "滚轮"), b.t("Zoom font size", "缩放字体"), QString()},
                 {QString(), b.t("Mobile pinch", "移动端双指捏合"), b.t("Zoom font size (haptic feedback at limits)", "缩放字体（到达边界时震动反馈）"), QString()}};
    b.add(zoom);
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
                  "Cloud sync with conflict detection and kept versions; conflicts are resolved in the Vault Center. A server with a self-signed certificate is trusted only by the certificate fingerprint you confirmed; certificate errors are never ignored.",
                  "带冲突检测和版本保留的云同步；冲突在库中心处理。使用自签名证书的服务器只按你确认过的证书指纹被信任；证书错误从不被忽略。");
    b.featureCard("folder_outlined", "External Folder Sync", "外部文件夹同步",
                  "Choose a local folder that OneDrive, Google Drive, a NAS or a USB drive keeps in step; no further account is needed.",
                  "选择一个由 OneDrive、Google Drive、NAS 或 U 盘保持同步的本地文件夹；无需其他账号。");
    b.heading("Conflict Resolution", "冲突处理");
    b.paragraph("When several devices edit the same note, sync resolves the conflict without losing data.",
                "多台设备编辑同一篇笔记时，同步会在不丢失数据的前提下解决冲突。");
    b.infoBox("auto_fix_high_outlined", "Auto Merge", "自动合并",
              "• Changes to different paragraphs merge automatically\n• The tag hierarchy and tag styles merge entry by entry, keeping the new tags of both devices\n• Tag changes and title changes are resolved independently\n• A notification is shown after a merge",
              "• 不同段落的修改自动合并\n• 标签层级和标签样式逐条合并，保留两台设备新增的标签\n• 标签修改与标题修改分别处理\n• 合并后会显示通知");
    b.featureCard("compare_arrows_outlined", "Conflict Copies", "冲突副本",
                  "When the same paragraph was changed on both sides, both versions are preserved; Vault Center → Sync → View Conflicts lists them.",
                  "同一段落在两边都被修改时，两个版本都会保留；库中心 → 同步 → 查看冲突 会列出它们。");
    b.tip("Deletion protection: when one device deletes a note that another device edited, the edited version survives.",
          "删除保护：一台设备删除了另一台设备编辑过的笔记时，编辑过的版本会保留下来。");
    b.featureCard("backup_outlined", "Local Backup", "本地备份",
                  "ZIP backups are made in Vault Center → Data (Backup Now) and, when turned on, every day in Settings → Backup; regular backups are recommended.",
                  "在 库中心 → 数据（立即备份）中创建 ZIP 备份，在 设置 → 备份 中开启后每天自动备份；建议定期备份。");
    b.heading("Note History", "笔记历史");
    b.paragraph("Every note has a history of its own: snapshots are saved automatically at key moments.",
                "每篇笔记都有自己的历史：在关键时刻自动保存快照。");
    b.infoBox("auto_mode_outlined", "Auto-snapshot Triggers", "自动快照时机",
              "• A manual save (Ctrl+S), marked as important\n• Switching to another note\n• A periodic checkpoint every 5 minutes\n• Closing the application",
              "• 手动保存（Ctrl+S），标记为重要\n• 切换到其他笔记\n• 每 5 分钟一次的定期检查点\n• 关闭应用");
    b.tip("Snapshots made by a manual save (Ctrl+S) are marked as important and are never removed by the automatic clean-up, so a habit of Ctrl+S protects important changes.",
          "手动保存（Ctrl+S）产生的快照标记为重要，自动清理从不删除它们；养成 Ctrl+S 的习惯可以保护重要修改。");
    b.tip("When the application is closed, its window disappears at once, and all unsaved content is written to disk in the background without loss.",
          "关闭应用时窗口立即消失，所有未保存的内容会在后台写入磁盘，不会丢失。");
    b.heading("Data Storage Safety", "数据存储安全");
    b.tip("On Linux, uninstalling the application does not delete note data.", "在 Linux 上，卸载应用不会删除笔记数据。");
    return b.take();
}

QList<GuideBlock> exportSection(bool zh) {
    Builder b(zh);
    b.grid({b.item("picture_as_pdf", "PDF", "PDF", "Style-accurate", "样式保真", "primary"),
            b.item("html", "HTML", "HTML", "Web publishing", "网页发布", "primary"),
            b.item("description", "Word (.docx)", "Word (.docx)", "Native OOXML format", "原生 OOXML 格式", "primary"),
            b.item("code", "Markdown", "Markdown", "Plain text", "纯文本", "primary"),
            b.item("functions", "LaTeX (.tex)", "LaTeX (.tex)", "Compilable paper", "可编译论文", "primary")});
    b.tip("Ctrl+Shift+E opens the export panel for the open note; a note's right-click menu (More... → Export...) and a selection of notes open it too.",
          "Ctrl+Shift+E 为当前笔记打开导出面板；笔记的右键菜单（更多... → 导出...）和多选的笔记也可以打开它。");
    b.paragraph("Exporting one note takes that note's paper size, orientation and margins as the defaults; a batch export of several notes takes the global defaults. Changing these options in the export panel does not change the note's saved settings.",
                "导出单篇笔记时，默认使用该笔记的纸张大小、方向和边距；批量导出多篇笔记时使用全局默认值。在导出面板中修改这些选项不会改变笔记保存的设置。");
    b.paragraph("An export asks where to save it (a folder for Markdown), then shows its progress; \"Open Folder\" shows the result in the file manager.",
                "导出时会询问保存位置（Markdown 为文件夹），随后显示进度；“打开文件夹”会在文件管理器中显示结果。");
    b.heading("Color Mode", "配色模式");
    b.bullets({{"Standard: white background and black text, for printing, sharing and archiving.", "标准模式：白底黑字，适合打印、分享和归档。"},
               {"As Editor: keeps the note's background colour, text colour and font; available for PDF, HTML and Word.",
                "原样模式：保留笔记的背景色、文字颜色和字体；适用于 PDF、HTML 和 Word。"}});
    b.paragraph("The file name defaults to the note's title; the metadata (tags and date) is switched by \"Show Metadata\".",
                "导出文件名默认为笔记标题；元数据（标签和日期）由“显示元数据”开关控制。");
    b.heading("PDF Vector Export", "PDF 矢量导出");
    b.paragraph("PDF is rendered as vectors by default, so its text is searchable and selectable. Its main features:",
                "PDF 默认以矢量方式渲染，文字可搜索、可选择。主要特性：");
    b.bullets({{"Syntax highlighting: code blocks are coloured by their language.", "语法高亮：代码块按语言着色。"},
               {"Clickable links: hyperlinks open in the browser.", "可点击链接：超链接在浏览器中打开。"},
               {"PDF bookmarks: headings make the outline in the reader's sidebar.", "PDF 书签大纲：标题生成阅读器侧栏中的大纲。"},
               {"6 header styles: default, minimal, classic, magazine, newspaper and academic, as in the editor.",
                "6 种 Header 风格：默认、简约、经典、杂志、报纸和学术，与编辑器一致。"},
               {"Cover image cropping: the covers of the magazine and newspaper styles are centre-cropped as in the editor.",
                "封面图裁剪：杂志和报纸风格的封面图与编辑器一样居中裁剪。"},
               {"Drop cap: when enabled, the first letter of the first paragraph is enlarged, following the editor setting.",
                "首字下沉：开启后，首段首字放大，跟随编辑器设置。"},
               {"Table header repeat: a long table repeats its header row on every page.", "表格跨页表头重复：长表格在每页重复表头行。"},
               {"Figure auto-numbering: captions get \"Figure 1:\", \"Figure 2:\" and so on.", "图片自动编号：图注自动加上“图 1:”“图 2:”等前缀。"},
               {"Highlight background: highlights are drawn as a background colour, not as a text colour.",
                "高亮背景色：高亮以背景色绘制，而不是文字颜色。"}});
    b.heading("Word DOCX Export", "Word DOCX 导出");
    b.paragraph("Word export writes native .docx files (OOXML) with the full page setup and every block type.",
                "Word 导出生成原生 .docx 文件（OOXML），包含完整的页面设置和所有块类型。");
    b.bullets({{"Native OOXML: real .docx files that Word, WPS and LibreOffice open.", "原生 OOXML：Word、WPS 和 LibreOffice 都能打开的真正 .docx 文件。"},
               {"Page setup: paper size, orientation and margins as Word's own settings.", "页面设置：纸张大小、方向和边距写为 Word 原生设置。"},
               {"Syntax highlighting: code blocks are coloured by their language.", "语法高亮：代码块按语言着色。"},
               {"Math formulas: LaTeX formulas are embedded as high-resolution pictures.", "数学公式：LaTeX 公式以高清图片嵌入。"},
               {"Heading mapping: H1 to H6 map to Word's built-in heading styles, so Word can build a table of contents.",
                "标题映射：H1 至 H6 映射为 Word 内置标题样式，可生成自动目录。"},
               {"6 header styles: the same as the PDF export.", "6 种 Header 风格：与 PDF 导出相同。"},
               {"Cover image cropping: the same as the PDF export.", "封面图裁剪：与 PDF 导出相同。"},
               {"Mermaid diagrams: embedded as pre-rendered PNG.", "Mermaid 图表：以预渲染的 PNG 嵌入。"}});
    b.heading("LaTeX Export", "LaTeX 导出");
    b.paragraph("The export writes one ready-to-compile .tex file with its preamble, for papers and submissions; it compiles in Overleaf or a local TeX installation.",
                "导出生成一个带导言区、可直接编译的 .tex 文件，适合论文和投稿；可在 Overleaf 或本地 TeX 中编译。");
    b.bullets({{"Math: inline $…$ and display formulas are written out unchanged.", "数学公式：行内 $…$ 和独立公式原样写出。"},
               {"Mixed CJK/Latin: when Chinese text is found the ctex package is loaded; compile with XeLaTeX or LuaLaTeX.",
                "中英文混排：检测到中文时加载 ctex 宏包，请用 XeLaTeX 或 LuaLaTeX 编译。"},
               {"Full blocks: headings, lists, quotes, code (listings), tables (booktabs) and images (\\includegraphics).",
                "完整块支持：标题、列表、引用、代码（listings）、表格（booktabs）和图片（\\includegraphics）。"},
               {"Images bundled: the pictures it refers to are copied into an assets/ folder beside the .tex file.",
                "图片随附：引用的图片会复制到 .tex 文件旁的 assets/ 文件夹。"}});
    b.heading("HTML Export", "HTML 导出");
    b.bullets({{"6 header styles: the same as PDF and Word, with cover images, subtitles and abstract boxes.",
                "6 种 Header 风格：与 PDF 和 Word 相同，含封面图、副标题和摘要框。"},
               {"Cover images: centre-cropped with object-fit: cover, as in the editor.", "封面图：通过 object-fit: cover 居中裁剪，与编辑器一致。"},
               {"CSS theme variables: colours, fonts and spacing come from CSS custom properties and are easy to change.",
                "CSS 主题变量：颜色、字体和间距来自 CSS 自定义属性，便于修改。"},
               {"MathJax formulas: mathematics is rendered live in the browser.", "MathJax 公式：数学公式在浏览器中实时渲染。"},
               {"Mermaid diagrams: diagrams are rendered live in the browser.", "Mermaid 图表：图表在浏览器中实时渲染。"}});
    b.heading("Markdown Export", "Markdown 导出");
    b.bullets({{"YAML Frontmatter: title, tags, dates, header style, cover image id, subtitle and other metadata.",
                "YAML Frontmatter：标题、标签、日期、Header 风格、封面图 ID、副标题等元数据。"},
               {"Three image modes: \"Reference Only\" keeps the internal links; \"Copy to Subfolder\" copies the pictures into an assets subfolder referenced by relative paths; \"Embed in File\" writes them into the Markdown as Base64, so no other file is needed.",
                "三种图片模式：“仅保留引用”保留内部链接；“拷贝到子文件夹”把图片复制到 assets 子文件夹并用相对路径引用；“嵌入到文件中”把图片以 Base64 写入 Markdown，无需其他文件。"},
               {"ZIP compression: the export becomes one .zip file that holds the pictures too.", "支持压缩为 ZIP：导出为一个同时包含图片的 .zip 文件。"}});
    b.paragraph("A whole vault is exported as one package (.nbk) in Vault Center → Data → Vault Migration, for a full backup or for moving the vault to another computer, where the same place imports it and switches to it.",
                "在 库中心 → 数据 → 笔记库迁移 中可把整个笔记库导出为一个笔记库包（.nbk），用于完整备份或迁移到另一台电脑；在那里的同一位置导入并切换到它。");
    b.tip("Backups in Vault Center → Data and the daily backup of Settings → Backup are ZIP files of the vault, restored from \"Restore Backup\".",
          "库中心 → 数据 中的备份和 设置 → 备份 中的每日备份都是笔记库的 ZIP 文件，可通过“恢复备份”恢复。");
    return b.take();
}

QList<GuideBlock> importSection(bool zh) {
    Builder b(zh);
    b.paragraph("Tessik Notes imports documents in many formats and turns them into notes, in several ways:",
                "Tessik Notes 可以导入多种格式的文档并转换为笔记，方式有以下几种：");
    b.bullets({{"Drag and drop files into the window.", "把文件拖放到窗口中。"},
               {"In the note list, context menu → \"Import Documents...\".", "在笔记列表中，右键菜单 → “导入文档...”。"},
               {"In the editor, the menu ··· at the top right → \"Import Documents...\".", "在编辑器中，右上角的 ··· 菜单 → “导入文档...”。"},
               {"Into one tag: in the tag hierarchy view, drop a file onto a tag (or onto its expanded note list), or right-click the tag and choose \"Import File to This Tag\"; the imported notes are filed under that tag directly.",
                "导入到某个标签：在标签层级视图中，把文件拖放到标签上（或其展开的笔记列表上），或右键标签选择“导入文件到此标签”，导入的笔记会直接归入该标签。"}});
    b.heading("Supported Formats", "支持的格式");
    b.bullets({{"TXT / Markdown: .txt and .md, imported as they are.", "TXT / Markdown：.txt 和 .md，直接导入。"},
               {"LaTeX: .tex; headings, bold, italic and strikethrough, lists, tables, code blocks, quotes and links are converted, inline and display mathematics pass through unchanged, unknown commands degrade gracefully, and images keep only a reference (their files are saved separately).",
                "LaTeX：.tex；转换标题、粗体、斜体和删除线、列表、表格、代码块、引用和链接，行内和独立公式原样保留，无法识别的命令平稳降级，图片只保留引用（图片文件需另行保存）。"},
               {"HTML: .html and .htm; tags become Markdown and inline Base64 images are saved as attachments.",
                "HTML：.html 和 .htm；标签转换为 Markdown，内嵌的 Base64 图片提取为附件。"},
               {"DOCX: .docx; headings, bold, italic, underline and strikethrough, tables, ordered and unordered lists, hyperlinks and embedded images.",
                "DOCX：.docx；读取标题、粗体、斜体、下划线和删除线、表格、有序和无序列表、超链接以及嵌入的图片。"},
               {"PPTX: .pptx; slide titles, body text and tables, with speaker notes and embedded images.",
                "PPTX：.pptx；提取幻灯片标题、正文和表格，以及演讲者备注和嵌入的图片。"},
               {"PDF: .pdf; the text, with heading levels rebuilt from font sizes, paragraphs from the layout, and bold and italic; page numbers are left out, and images inside a PDF are not imported (add them by hand).",
                "PDF：.pdf；提取文字，按字号重建标题层级，按版面重建段落，并保留粗体和斜体；过滤页码；PDF 中的图片不会导入（请手动添加）。"},
               {"Tabular data: .csv and .tsv, turned into a table.", "表格数据：.csv 和 .tsv，转换为表格。"},
               {"Data & config: .json, .yaml, .xml, .toml, .ini, .log and others, imported as a code block; JSON is formatted first.",
                "数据与配置：.json、.yaml、.xml、.toml、.ini、.log 等，导入为代码块；JSON 会先格式化。"},
               {"Source code: .py, .js, .ts, .java, .go, .sql and others, imported as a code block marked with the file's language.",
                "源代码：.py、.js、.ts、.java、.go、.sql 等，导入为标注了文件语言的代码块。"},
               {"Images: .png, .jpg, .gif, .webp, .svg and others; each becomes a new note with the image in it.",
                "图片：.png、.jpg、.gif、.webp、.svg 等；每张图片生成一篇嵌入该图片的新笔记。"}});
    b.paragraph("Several files can be chosen at once. A progress view shows while they are imported and a summary at the end; files that cannot be read are skipped and listed in the summary with the reason, and never become a note holding an error message.",
                "可以一次选择多个文件。导入时显示进度，结束时显示汇总；无法读取的文件会被跳过，并在汇总中列出原因，不会生成内容为错误信息的笔记。");
    b.tip("The old .doc and .ppt formats are not supported: save such files as .docx or .pptx in Office first.",
          "不支持旧的 .doc 和 .ppt 格式：请先在 Office 中把这类文件另存为 .docx 或 .pptx。");
    return b.take();
}

QList<GuideBlock> searchSection(bool zh) {
    Builder b(zh);
    b.paragraph("The search box at the top of the left sidebar is the main search entry of the library; results update while you type, and with AI configured semantic search runs at the same time, the results grouped into \"Keyword\" and \"Semantic (AI)\".",
                "左侧边栏顶部的搜索框是笔记库的主要搜索入口；结果随输入更新；配置 AI 后会同时进行语义搜索，结果分为“关键词”和“语义 (AI)”两组。");
    b.heading("Search Bar Interaction", "搜索框交互");
    b.bullets({{"Ctrl+F puts the cursor in the search box.", "Ctrl+F 把光标放进搜索框。"},
               {"The chip at the right of the box counts the matches; tapping it clears the search.", "搜索框右侧的标签显示匹配数；点击它清空搜索。"},
               {"The chip is red when nothing matches and blue when something does.", "没有结果时标签为红色，有结果时为蓝色。"},
               {"The magnifier at the left of the box opens a menu that leads to the settings of \"Semantic search\" or of \"General search\"; the New Note button at the right is always there.",
                "点击搜索框左侧的放大镜会打开菜单，可进入“语义搜索”或“一般搜索”的设置；右侧的新建笔记按钮始终可用。"}});
    b.heading("Semantic Search (AI)", "语义搜索（AI）");
    b.paragraph("With the AI assistant configured, semantic search always runs beside keyword search, with no switch; it finds notes by meaning rather than by exact words.",
                "配置 AI 助手后，语义搜索总是与关键词搜索并行，无需开关；它按含义而不是按字面查找笔记。");
    b.bullets({{"It starts 0.5 s after typing stops, with a thin progress bar below the search box.", "停止输入 0.5 秒后开始，搜索框下方显示细进度条。"},
               {"The results come in two groups headed \"Keyword N · Semantic (AI) M\".", "结果分为两组，标题为“关键词搜索 N · 语义搜索 (AI) M”。"},
               {"On first use the library's embedding index is built in the background, with its progress below the search box.",
                "首次使用时会在后台为笔记库建立向量索引，进度显示在搜索框下方。"},
               {"The magnifier menu's \"Semantic search\" entry opens the semantic search settings (similarity threshold, number of results and more).",
                "放大镜菜单中的“语义搜索”打开语义搜索设置（相似度阈值、结果数量等）。"},
               {"A local Ollama is enough and the data never leaves the device; without AI only keyword search works.",
                "本地 Ollama 即可，数据不会离开设备；没有 AI 时只有关键词搜索。"}});
    b.heading("Command Palette", "命令面板");
    b.shortcutTable({{"Ctrl+Shift+P", "Open Command Palette", "打开命令面板", "help.commandPalette"},
                     {"F1", "View all shortcuts", "查看所有快捷键", "help.shortcuts"}});
    b.tip("The command palette searches fuzzily: \"tb\" finds Toggle Bold, and typing \"ghost\", \"rag\" or \"tag\" finds the switches of the AI modes; the commands you run from it head its Recent list.",
          "命令面板支持模糊搜索：输入“tb”即可找到粗体，输入“ghost”“rag”或“tag”可直接找到 AI 模式的开关；从这里执行过的命令会排在“最近使用”的最前面。");
    return b.take();
}

QList<GuideBlock> tagsSection(bool zh) {
    Builder b(zh);
    b.paragraph("Tags are the main tool for organising notes; the tag system of Tessik Notes supports hierarchies and custom styles.",
                "标签是整理笔记的主要工具；Tessik Notes 的标签系统支持层级和自定义样式。");
    b.featureCard("label_outlined", "Adding Tags", "添加标签",
                  "Click the tag area above the editor: tick existing tags, or type a new tag name to create it.",
                  "点击编辑器上方的标签区域：勾选已有标签，或输入新标签名来创建。");
    b.featureCard("hub_outlined", "Tag Center", "标签管理中心",
                  "Right-click a tag → \"Manage Tags...\" opens the Tag Center, which manages all tags in four views: Tree, Card, Cloud and List.",
                  "右键标签 → “管理标签...”打开标签管理中心，以树形、卡片、云和列表四种视图管理全部标签。");
    b.bulletPanel({{"Add New: create a tag.", "新建标签：创建一个标签。"},
                   {"Rename: rename a tag everywhere at once.", "重命名：一次性在所有地方重命名标签。"},
                   {"Batch: select several tags to delete them or to set where they belong.", "批量：选中多个标签后删除，或设置它们的所属。"}});
    b.featureCard("auto_awesome", "Smart Tag Classification", "智能标签分类",
                  "In the Tags view, the \"Category\" tab groups your tags into domains; its button \"Smart Classify\" lets the AI find the natural domains of your tag library, such as software development, book notes or health. The result opens in a preview where you check it before \"Apply\" saves it; without AI a rule-based classification is made offline.",
                  "在标签视图的“分类”页中，标签按领域分组；点其中的“智能分类”按钮，AI 会找出标签库中自然形成的领域，例如软件开发、读书笔记或健康。结果先在预览中打开，确认后点“应用分类”才会保存；没有 AI 时会离线进行基于规则的分类。");
    b.bulletPanel({{"Dynamic domains: the AI finds 3 to 15 domains from your own tags rather than a fixed set of categories; a library needs at least 3 tags.",
                    "动态领域：AI 根据你自己的标签找出 3 到 15 个领域，而不是固定的分类；标签库至少需要 3 个标签。"},
                   {"Offline fallback: without AI, tags that are used together on notes, and keyword rules, form the domains.",
                    "离线降级：没有 AI 时，按标签在笔记中的共同出现和关键词规则组成领域。"},
                   {"Editable: in the preview, double-click a domain's name to rename it; \"Reclassify\" runs the classification again later.",
                    "可编辑：在预览中双击领域名称即可重命名；之后可用“重新分类”再次分类。"},
                   {"AI audit: ask the AI chat \"optimize my tag system\" for proposals to merge, clean up and improve your tags.",
                    "AI 审计：在 AI 对话中说“帮我优化标签体系”，即可获得合并、清理和优化标签的建议。"}});
    b.featureCard("label", "Tags of Several Notes", "批量编辑标签",
                  "In the library, select notes with Ctrl+click or Shift+click, then right-click → \"Manage Tags\": type or pick tags to add to all of them and tick the tags to take off. Apply writes every note at once, and Undo in the snack bar puts each note's tags back for 5 minutes; if a note cannot be written, the dialog says so and offers to undo what was written.",
                  "在笔记库中按住 Ctrl 或 Shift 点击选择多篇笔记，然后右键 → “管理标签”：输入或选择要添加到全部笔记的标签，勾选要移除的标签。“应用”一次写入所有笔记，5 分钟内可用提示条中的“撤销”恢复每篇笔记的标签；若有笔记无法写入，对话框会说明并提供撤销已写入部分的选项。");
    b.featureCard("account_tree_rounded", "Tag Hierarchy", "标签层级",
                  "A tag may belong to several parent tags, and a parent includes its child tags; tags that belong to no parent are top-level tags.",
                  "一个标签可以归属多个父标签，父标签包含其子标签；不归属任何父标签的是顶级标签。");
    b.bulletPanel({{"Ctrl/Cmd + Drag: make the dragged tag a child of the target, which gets a highlighted border.",
                    "Ctrl/Cmd + 拖拽：把拖动的标签设为目标标签的子标签，目标会显示高亮边框。"},
                   {"Right-click → \"Set Membership\": choose several parents in a pop-up; \"Add Included Tag\" adds a child.",
                    "右键 → “设置所属”：在弹出框中选择多个父标签；“添加包含项”添加子标签。"},
                   {"Precise ordering: right-click a tag, \"Set Sort Order\"; lower numbers come first.", "精确排序：右键标签，选择“设置排序序号”；数字越小越靠前。"}});
    b.featureCard("auto_awesome", "Smart Tag Recommendations", "智能标签推荐",
                  "Tag suggestions come from the AI and from a rule engine, which suggests even without AI; each suggestion carries its source badge, \"AI\" or \"RULE\".",
                  "标签建议来自 AI 和规则引擎，没有 AI 时规则引擎也会给出建议；每条建议都带有来源标记“AI”或“RULE”。");
    b.bulletPanel({{"Dual engine: the AI reads what the note means; the rule engine matches its words against your tag names, its structure and the tags often used together. Notes shorter than 20 characters get no AI suggestion.",
                    "双引擎推荐：AI 分析笔记的含义；规则引擎把笔记的文字与标签库中的名称、文档结构和常一起使用的标签进行匹配。少于 20 个字符的笔记不会获得 AI 建议。"},
                   {"Local model optimized: local models such as Ollama get a shorter prompt and a tolerant reading of their answer.",
                    "本地模型优化：Ollama 等本地模型使用更简短的提示词，并宽松解析其回答。"},
                   {"Tag Popover: the tag area below the note's title lists \"Smart Suggestions\" by itself; a tap adds one.",
                    "标签弹出面板：笔记标题下方的标签区域会自动列出“智能推荐”，点一下即可添加。"},
                   {"AI Assistant: \"Suggest Tags\" under \"More\" shows each suggestion as a chip, confirmed with ✓ or rejected with ✕.",
                    "AI 助手：“更多”中的“推荐标签”把每条建议显示为一个标签，用 ✓ 确认或用 ✕ 拒绝。"},
                   {"Smart Tag Bubble: after 8 seconds of editing a new note without tags, a suggestion bubble shows at the bottom right, with \"Accept all\" and \"Don't show again\"; drag it by its title bar.",
                    "智能标签气泡：编辑没有标签的新笔记 8 秒后，右下角会出现建议气泡，提供“全部接受”和“不再提示”；可拖动其标题栏移动。"},
                   {"Tag Center: its tool \"AI Tag Recommendations\" analyses untagged notes in a batch; choose the suggested chips and confirm them.",
                    "标签管理中心：其中的“AI 标签推荐”工具批量分析没有标签的笔记；选择建议的标签后确认。"},
                   {"A note with a note password is never sent for suggestions, except when you ask on the note you have open; otherwise it gets rule suggestions only.",
                    "设有笔记密码的笔记不会被发送去获取建议，除非你在打开的这篇笔记上主动请求；否则只获得规则建议。"}});
    return b.take();
}

QList<GuideBlock> remindersSection(bool zh) {
    Builder b(zh);
    b.paragraph("Tessik Notes has a reminder system in which standalone reminders, note reminders and task due dates are managed together.",
                "Tessik Notes 拥有提醒系统，独立提醒、笔记提醒和任务截止日期统一管理。");
    b.featureCard("alarm_outlined", "Note Reminder", "笔记提醒",
                  "Right-click a note → \"Remind me...\" sets the note's reminder: a preset such as \"Tonight\" or \"Tomorrow morning\", or a typed date and time; \"More...\" adds all-day and a repeat (daily, weekdays, weekly, monthly, custom days) with an end date. \"Edit reminder\" changes it later, and \"Clear\" removes it.",
                  "右键笔记 → “提醒我...”设置笔记的提醒：选择“今晚”“明天早上”等预设，或输入日期和时间；“更多…”可设全天和重复（每天、工作日、每周、每月、自定义星期）及结束日期。之后可用“编辑提醒”修改，“清空”移除。");
    b.featureCard("alarm_add", "Quick Reminder", "快速提醒",
                  "Ctrl+Shift+R opens the quick reminder from anywhere in the library: type what to be reminded of, pick a time, and choose Create. Under \"More...\" you also choose how long before the time it alerts and a colour.",
                  "在资料库中任意位置按 Ctrl+Shift+R 打开快速提醒：输入要提醒的事，选择时间，然后点“创建”。在“更多…”中还可选择提前提醒的时间和颜色。");
    b.featureCard("calendar_month", "Reminders in the Calendar", "日历中的提醒",
                  "In the Calendar, right-click a day → \"Remind me on this day...\", or tap a day and choose \"+ Set reminder on this day\": the quick reminder opens at 09:00 of that day. A day with a reminder shows a dot under its number (a ring when it repeats), and the day's reminders are listed under the month.",
                  "在日历中右键某天 → “在此日提醒我...”，或点选某天后选择“+ 在这天设置提醒”：快速提醒会以当天 09:00 打开。有提醒的日子在日期下方显示圆点（重复提醒为圆环），当天的提醒列在月历下方。");
    b.featureCard("checklist", "The Agenda", "日程",
                  "The bell in the signals bar, or Calendar → Agenda, lists everything due: Needs Action (fired or overdue), Today, Tomorrow, This Week and Later. Hover a reminder to dismiss, skip, snooze or reschedule it, or right-click it for the whole menu; a dismissal or skip can be undone for 3 seconds. The magnifier searches and filters by kind (note, standalone, due date).",
                  "信号栏的铃铛或“日历 → 日程”会列出所有到期事项：需要处理（已触发或已过期）、今天、明天、本周和更晚。鼠标悬停可完成、跳过、延后或改期，右键打开完整菜单；完成或跳过后 3 秒内可撤销。放大镜可搜索并按类型（笔记、独立、截止日）筛选。");
    b.featureCard("done_all", "Several at Once", "批量处理",
                  "Press and hold a reminder to start selecting, then tap others or use \"Select all\": Complete, Snooze and Delete act on all of them. A batch completion can be undone with \"Undo all\" for 5 seconds; if some could not be saved, the message says how many were done and how many failed.",
                  "长按某个提醒开始多选，再点选其他提醒或用“全选”：完成、推迟和删除会作用于全部选中项。批量完成后 5 秒内可用“全部撤销”恢复；若有未能保存的项，提示会说明完成了几项、失败了几项。");
    b.featureCard("edit", "Editing the Agenda", "编辑日程",
                  "\"Edit\" turns every entry into a row: retitle standalone reminders; tap a row's time chip for 1h, Tonight, Tomorrow or +1W, a typed date (3/15) and time (9pm, 21:30) with their pickers, and all-day; tap its repeat chip for a pattern, the weekdays of Custom and an end date. Each change shows on the row at once; Escape or a click elsewhere closes it. Tick rows complete, delete rows and type new reminders in \"New reminder...\" (Ctrl+N; Ctrl+S saves). Nothing is written until \"Done\", which saves all changes at once and tells how many were saved; Cancel asks before discarding. The Completed tab lists what was completed or dismissed, with Restore.",
                  "“编辑”会把每一项变成可编辑的一行：重命名独立提醒；点时间标签可选 1小时、今晚、明天或 +1周，输入日期（3/15）和时间（9pm、21:30）或用选择器选取，并可设全天；点重复标签可选重复方式、自定义的星期和结束日期。每项修改立即显示在该行；按 Esc 或点别处即可关闭。勾选完成、删除行，并在“新建提醒...”中输入新提醒（Ctrl+N；Ctrl+S 保存）。点“完成”前不会写入任何内容，完成时一次保存全部修改并告知保存了几项；取消前会先确认。“已完成”页列出已完成或已忽略的提醒，可恢复。");
    b.featureCard("notifications_outlined", "Notification Delivery", "通知方式",
                  "A firing reminder shows as a desktop notification; on Linux it is delivered at once, while the application runs. Its card also appears at the top of the window: View opens its note, Snooze puts it off (5 minutes to tomorrow at 9:00) and Done completes it; the three newest are shown, and the rest are counted.",
                  "到期的提醒以桌面通知显示；在 Linux 上，应用运行时会立即送达。窗口顶部也会出现它的卡片：“查看”打开其笔记，“延后”推迟提醒（5 分钟到明早 9:00），“完成”将其完成；显示最新的三张，其余计数显示。");
    b.featureCard("cloud_sync_outlined", "Reminder Sync Across Devices", "提醒跨设备同步",
                  "When enabled, standalone reminders synchronise across devices through cloud sync; the feature is off by default and is switched on in the Vault Center.",
                  "开启后，独立提醒通过云同步在设备间同步；该功能默认关闭，在库中心中开启。");
    b.bulletPanel({{"Vault Center → Sync → Sync Reminders is the switch.", "库中心 → 同步 → 同步提醒 是开关。"},
                   {"Reminders use the same AES-256-GCM encryption as notes, so the server stores only ciphertext.", "提醒使用与笔记相同的 AES-256-GCM 加密，服务器只保存密文。"},
                   {"Delivery receipts and the reminder action history stay on the device and are never synchronised.", "送达回执和提醒操作历史只保存在本设备，从不同步。"},
                   {"When two devices change the same reminder it merges automatically: the last writer wins for single values, the exceptions of both sides are kept, and completed or dismissed states are never undone.",
                    "两台设备修改同一提醒时自动合并：单值字段以最后写入为准，两边的例外日期都保留，已完成或已忽略的状态不会被撤销。"},
                   {"Each device sends its notifications itself, so none is missed.", "每台设备自行发送通知，不会遗漏。"}});
    return b.take();
}
QList<GuideBlock> advancedSection(bool zh) {
    Builder b(zh);
    b.featureCard("image_outlined", "Images", "图片", "Insert, crop, rotate and caption images; they are stored encrypted in the vault.",
                  "插入、裁剪、旋转图片并添加图注；图片加密保存在笔记库中。");
    b.bulletPanel({{"🔄 Rotate & crop: a double-click opens the image full screen, where it is rotated and cropped; saving writes the result into the image.",
                    "🔄 旋转与裁剪：双击图片全屏打开，可旋转和裁剪；保存后结果写入图片。"},
                   {"📋 Rich paste: content with images and text copied from browsers, Word and other applications is pasted with its images downloaded, encrypted and shown as image blocks, not as link text.",
                    "📋 富文本粘贴：从浏览器、Word 等应用复制的图文内容粘贴时，图片会被下载、加密并显示为图片块，而不是链接文字。"},
                   {"📎 Cross-note copy-paste: copy and paste between notes keeps all formatting (headings, lists, code blocks, mathematics) and the image attachments; Ctrl+Shift+V pastes plain text.",
                    "📎 跨笔记复制粘贴：笔记之间复制粘贴保留全部格式（标题、列表、代码块、数学公式）和图片附件；Ctrl+Shift+V 粘贴纯文本。"}});
    b.featureCard("functions", "Math Formulas", "数学公式", "LaTeX syntax: $...$ for inline formulas and $$...$$ for block formulas.",
                  "LaTeX 语法：$...$ 为行内公式，$$...$$ 为块级公式。", "E = mc^2");
    b.bulletPanel({{"📝 Block formula: a single click selects it with a highlighted border, a double-click opens the editor.", "📝 块级公式：单击选中并高亮边框，双击打开编辑器。"},
                   {"📝 Inline formula: a single click places the cursor, a double-click opens the editor.", "📝 行内公式：单击放置光标，双击打开编辑器。"},
                   {"🔄 Mode switch: the formula editor switches between inline and block.", "🔄 模式转换：公式编辑器可在行内与块级之间切换。"}});
    b.featureCard("table_chart_outlined", "Tables", "表格", "A full spreadsheet with formulas, auto-fill and cell styling.", "完整的电子表格，支持公式、自动填充和单元格样式。");
    b.bulletPanel({{"🔢 Formulas: formulas such as =SUM(A1:A10); clicking or dragging over cells inserts references.", "🔢 公式计算：支持 =SUM(A1:A10) 等公式；点击或拖选单元格即可插入引用。"},
                   {"📋 Auto-fill: dragging the fill handle continues a sequence (1→2→3, or Item 1→Item 2).", "📋 自动填充：拖动填充柄延续序列（1→2→3，或 项目 1→项目 2）。"},
                   {"🖼 Cell images: an image inserted from the context menu shares its cell with text; copying, cutting and pasting a cell carries its image, and the menu can clear the image alone.",
                    "🖼 单元格图片：从右键菜单插入的图片与文字共用单元格；复制、剪切和粘贴单元格时图片随之移动，菜单也可单独清除图片。"},
                   {"🔗 Merged cells: merging across rows and columns; the merge structure survives pasting from Excel and importing through the Agent API.",
                    "🔗 合并单元格：可跨行、跨列合并；从 Excel 粘贴或通过 Agent API 导入时保留合并结构。"},
                   {"🔀 Sort: right-click a column header to sort by that column ascending or descending; the first row counts as the header and stays in place.",
                    "🔀 排序：右键列标题可按该列升序或降序排序；第一行视为表头，保持不动。"},
                   {"📊 Cell text alignment: right-click a column header and choose left, centre or right to align the text of the whole column.",
                    "📊 单元格文本对齐：右键列标题，选择左对齐、居中或右对齐，对齐整列文字。"},
                   {"🎯 Table alignment: the left, centre and right buttons of a selected table's menu move the whole table within the page.",
                    "🎯 整张表对齐：选中表格后，菜单中的左、中、右按钮可移动整张表在页面中的位置。"},
                   {"📐 Auto-fit: \"Auto-fit columns\" and \"Auto-fit rows\" in the context menu fit every column or row to its content.",
                    "📐 适应内容：右键菜单中的“自动适应列宽”和“自动适应行高”让每列或每行贴合其内容。"}});
    b.featureCard("code", "Code Blocks", "代码块", "Code in a monospace block with its language shown; pasted multi-line code stays in one code block.",
                  "等宽字体的代码块，并显示其语言；粘贴的多行代码保持在同一个代码块中。");
    b.featureCard("schema_outlined", "Mermaid Diagrams", "Mermaid 图表",
                  "A built-in Mermaid renderer with 20+ diagram types: flowchart, sequence, class, state, ER, Gantt, pie, mindmap, Git graph, timeline, journey, quadrant, XY chart, Sankey, requirement, C4, packet, block, architecture and more.",
                  "内置 Mermaid 渲染器，支持 20 多种图表：流程图、时序图、类图、状态图、ER 图、甘特图、饼图、思维导图、Git 图、时间线、用户旅程、象限图、XY 图、桑基图、需求图、C4、数据包图、方块图、架构图等。");
    b.bulletPanel({{"➕ Insert: type / and choose Diagram, use Insert → Diagram, or \"Insert Diagram\" in the command palette (Ctrl+Shift+P).",
                    "➕ 插入：输入 / 后选择图表，或使用 插入 → 图表，或在命令面板（Ctrl+Shift+P）中选择“插入图表”。"},
                   {"✏️ Edit: a double-click on the diagram opens the split view (code on the left, preview on the right); Ctrl+Enter or the render button draws the code, typing alone never does; Esc or a click elsewhere in the note returns to the preview.",
                    "✏️ 编辑：双击图表打开分屏（左侧代码，右侧预览）；Ctrl+Enter 或渲染按钮绘制代码，仅输入不会触发渲染；按 Esc 或点击笔记其他位置回到预览。"},
                   {"⛶ Fullscreen: the fullscreen button of the edit box; the diagram renders 800 ms after typing stops; dragging the centre divider changes the code-to-preview ratio; the exit button at the top right or Esc keeps the changes and leaves.",
                    "⛶ 全屏：编辑框的全屏按钮；停止输入 800 毫秒后自动渲染；拖动中间分隔线调整代码与预览的比例；右上角的退出按钮或 Esc 保存并退出。"},
                   {"⇥ Multi-line indent: with several lines selected, Tab indents them all by 2 spaces and Shift+Tab removes one level.",
                    "⇥ 多行缩进：选中多行后，Tab 整体缩进 2 个空格，Shift+Tab 减少一级缩进。"},
                   {"🎨 Themes: the theme chip chooses one of 5 themes, Modern, Minimal, Blueprint, Pastel and Custom, which adapt to the note's colours.",
                    "🎨 主题：主题按钮可选择 5 种主题：现代、极简、蓝图、粉彩、自定义，并随笔记颜色自适应。"},
                   {"🎯 Custom theme: 12 accent presets (the pencil icon changes the accent) from which the whole palette is derived; font size, node gap, layer gap and inner spacing can be tuned.",
                    "🎯 自定义主题：12 种强调色预设（铅笔图标可更换强调色），整套配色由此生成；可调节字号、节点间距、层间距和内边距。"},
                   {"📋 Templates: 21 templates inserted with one click (flowchart, sequence, class, C4, packet and others).",
                    "📋 模板：21 个模板一键插入（流程图、时序图、类图、C4、数据包图等）。"},
                   {"📏 Render width: the width chip sets the Mermaid canvas width to Auto, 600, 800, 1200 or 1600 px, or a custom width, which sets the detail of the picture.",
                    "📏 渲染宽度：宽度按钮把 Mermaid 画布宽度设为自动、600、800、1200 或 1600 像素，或自定义宽度，决定图片的清晰度。"},
                   {"💾 Export: right-click → \"Save As...\" (PNG or SVG); the same menu copies the picture or the code.",
                    "💾 导出：右键 → “另存为...”（PNG 或 SVG）；同一菜单也可复制图片或代码。"},
                   {"🔍 Zoom: Ctrl and the scroll wheel zoom the preview in the note; in the split view and full screen the wheel zooms the picture and a drag pans it; over the code, Ctrl and the wheel change the font size.",
                    "🔍 缩放：在笔记中按住 Ctrl 滚动滚轮缩放预览；在分屏和全屏中滚轮缩放图片、拖动平移；在代码上按住 Ctrl 滚动滚轮调整字号。"},
                   {"📐 Alignment & size: right-click sets left, centre or right alignment; dragging the grip on the right edge sets the display width.",
                    "📐 对齐与大小：右键设置左对齐、居中或右对齐；拖动右侧边缘的手柄设置显示宽度。"}});
    b.featureCard("format_size", "Header Style & Drop Cap", "页眉样式与首字下沉",
                  "A note shows the header preset it carries (Default, Minimal, Classic, Magazine, Newspaper or Academic) and, where it is on, the drop cap.",
                  "笔记按其自带的页眉预设（默认、极简、经典、杂志、报纸或学术）显示，开启首字下沉时也会显示首字下沉。");
    b.bulletPanel({{"🅰️ Drop Cap: when on, the first letter of the first body paragraph becomes a large decorative capital; it suits the Classic, Magazine and Newspaper styles.",
                    "🅰️ 首字下沉：开启后，正文第一段的首字母变为大号装饰字母；适合经典、杂志和报纸风格。"},
                   {"📌 Applies to: only the first normal paragraph after the title; headings, lists, block quotes, code blocks and empty lines never get a drop cap.",
                    "📌 生效条件：只作用于标题后的第一个普通段落；标题、列表、引用、代码块和空行不会首字下沉。"},
                   {"✏️ Normal editing: selection, highlighting, bold, italic and all other formatting work as in any paragraph.",
                    "✏️ 正常编辑：选择、高亮、粗体、斜体等格式与普通段落一样可用。"}});
    b.featureCard("link", "Wiki Links", "Wiki 链接", "[[Note]] links notes with a connection in both directions; heading links and block references are supported.",
                  "[[笔记]] 建立双向链接；支持标题链接和块引用。");
    b.bulletPanel({{"➕ Quick insert: typing / at the start of a line opens the insert menu; further typing filters it, ↑↓ choose, Enter inserts, Esc closes.",
                    "➕ 快捷插入：在行首输入 / 打开插入菜单；继续输入可筛选，↑↓ 选择，Enter 插入，Esc 关闭。"},
                   {"🔗 Link: typing [[ starts title completion; Ctrl/Cmd+Click follows a link; links are also inserted through the \"Insert Link\" dialog (Ctrl+K).",
                    "🔗 链接：输入 [[ 开始标题补全；Ctrl/Cmd+单击跳转链接；也可通过“插入链接”对话框（Ctrl+K）插入。"},
                   {"📌 Heading link: typing [[Note# completes the headings of that note, and a click jumps to the heading.", "📌 标题链接：输入 [[笔记名# 补全该笔记的标题，点击即跳转到该标题。"},
                   {"🧩 Block ref (inline): typing [[Note#^ completes any structural block of that note; a click on the result jumps to that block.",
                    "🧩 块引用（内联）：输入 [[笔记名#^ 补全该笔记的任意结构块；点击即跳转到该块。"},
                   {"✏️ Edit link: a click on an existing wiki link edits its target and display text.", "✏️ 编辑链接：点击已有的 Wiki 链接可编辑其目标和显示文字。"},
                   {"🔍 Hover preview: hovering a wiki link shows a preview of the target note; a note with a note password must be unlocked first.",
                    "🔍 悬停预览：悬停在 Wiki 链接上显示目标笔记的预览；设有笔记密码的笔记需先解锁。"}});
    b.featureCard("format_quote", "Blockquotes", "引用块",
                  "> or Ctrl+Q turns a paragraph into a block quote with a vertical bar on its left, for citations, dialogue or side notes.",
                  "> 或 Ctrl+Q 把段落变为左侧带竖线的引用块，适合引文、对话或旁注。");
    b.featureCard("horizontal_rule", "Horizontal Rule", "分隔线", "Typing --- or *** makes a horizontal rule that separates parts of a note.",
                  "输入 --- 或 *** 生成分隔线，用于分隔笔记的各个部分。");
    b.featureCard("expand_more", "Collapsible Sections", "折叠块",
                  "A collapsible block has a summary line that expands or collapses its content on click, for supplementary information, long code or side notes.",
                  "折叠块有一行摘要，点击即可展开或收起内容，适合补充信息、长代码或旁注。");
    return b.take();
}

// Views this window does not have: the section says so rather than
// describing them.
QList<GuideBlock> notShownHere(bool zh, const char* en, const char* zhText) {
    Builder b(zh);
    b.paragraph(en, zhText);
    return b.take();
}

QList<GuideBlock> canvasSection(bool zh) {
    Builder b(zh);
    b.paragraph("A whiteboard is a block of its own inside a note: type \"/\" and pick Whiteboard, or choose Insert → Whiteboard. Right-click the \"+\" of the tab bar (or hold it) and pick New Whiteboard Note for a new note that starts with one. The block shows its cards and connections as a preview; double-click it to edit.",
                "白板是笔记中的一个独立块：输入“/”后选择白板，或选择 插入 → 白板。右键点击（或按住）标签栏的“+”并选择“新建白板笔记”，即可新建一篇自带白板的笔记。块以预览方式显示卡片和连线；双击即可编辑。");
    b.bullets({{"While editing, double-click empty space to add a card and type its text; drag a card to move it, its corners to resize it and the dots on its sides to connect it to another card.",
                "编辑时，双击空白处添加卡片并输入文字；拖动卡片移动，拖动四角调整大小，拖动边上的圆点连接到另一张卡片。"},
               {"The wheel zooms about the pointer, dragging empty space or holding Space pans; the minimap in the corner jumps to a place.",
                "滚轮以指针为中心缩放，拖动空白处或按住空格平移；角落的小地图可跳转到任意位置。"},
               {"Esc with nothing selected, or a click in the note's text, ends editing: the block's height then fits its content. Drag the grip under the block to change its height.",
                "未选中任何内容时按 Esc，或点击笔记正文，即结束编辑：块的高度随之适应内容。拖动块下方的手柄可调整高度。"},
               {"While editing, the button in the block's top right corner shows the board over the whole window, with its own undo (Ctrl+Z, Ctrl+Shift+Z); its button in the same corner, or Esc with nothing selected, brings it back into the note as one change.",
                "编辑时，块右上角的按钮可将白板铺满整个窗口，全屏时有独立的撤销（Ctrl+Z、Ctrl+Shift+Z）；点击同一角落的按钮，或未选中任何内容时按 Esc，即可回到笔记，所有修改记为一步。"},
               {"Right-click the block for Edit, Fit All, Copy (paste it into any note) and Delete; every change is one step of the note's undo.",
                "右键点击白板可选择编辑、适应全部、复制（可粘贴到任意笔记）和删除；每次修改都是笔记撤销中的一步。"},
               {"The same menu saves the board as a picture (a name ending in .jpg or .jpeg gives JPEG, any other PNG) or as a JSON Canvas file that other whiteboard tools open, and Import JSON Canvas adds such a file's cards (as many as fit under 200) with their connections.",
                "同一菜单可将白板保存为图片（文件名以 .jpg 或 .jpeg 结尾时为 JPEG，否则为 PNG），或保存为其他白板工具可打开的 JSON Canvas 文件；“导入 JSON Canvas”会加入此类文件中的卡片（总数不超过 200）及其连线。"},
               {"A board with parts that could not be read is shown read-only and kept as stored; Repair on its banner asks first, then saves it without those parts so it can be edited again.",
                "含有无法读取内容的白板以只读方式显示，并保持原样；点击横幅上的“修复”会先询问，确认后去掉这些内容并保存，白板即可再次编辑。"},
               {"Settings → Editor → Whiteboard turns the smart alignment guides shown while dragging cards on or off.",
                "设置 → 编辑器 → 白板 可开启或关闭拖动卡片时显示的智能对齐线。"}});
    return b.take();
}

QList<GuideBlock> inkCanvasSection(bool zh) {
    Builder b(zh);
    b.paragraph("A drawing is a block of its own inside a note: choose Insert → Drawing, or type \"/\" and pick Drawing. The block shows the drawing over dotted paper; double-click it to draw.",
                "画板是笔记中的一个独立块：选择 插入 → 画板，或输入“/”后选择画板。块以点阵纸显示画作；双击即可开始书写。");
    b.bullets({{"Draw with the mouse or a pen tablet; a pen's pressure and tilt are kept with each stroke. Touch fingers draw too, and a hand resting right after the pen lifts is ignored.",
                "可以用鼠标或数位板书写；笔的压力和倾斜随每一笔保存。手指也能书写，抬笔后立即落下的手掌会被忽略。"},
               {"Ctrl+Z undoes the last stroke or erasure, Ctrl+Shift+Z or Ctrl+Y redoes it; on a touch screen a two-finger tap undoes and a three-finger tap redoes.",
                "Ctrl+Z 撤销上一笔或上一次擦除，Ctrl+Shift+Z 或 Ctrl+Y 重做；在触摸屏上双指轻点撤销，三指轻点重做。"},
               {"The mouse wheel zooms about the pointer (25 % to 800 %), Ctrl+= and Ctrl+- zoom by a step, Ctrl+0 fits the drawing again; hold Space or the middle button to pan, or drag with two fingers.",
                "鼠标滚轮以指针为中心缩放（25% 到 800%），Ctrl+= 和 Ctrl+- 逐级缩放，Ctrl+0 重新适配画板；按住空格或鼠标中键平移，也可双指拖动。"},
               {"Escape or a click outside the block ends drawing; every stroke is saved encrypted with the note.",
                "按 Esc 或点击块外即结束书写；每一笔都随笔记加密保存。"}});
    b.paragraph("While you draw, a rail of tools runs down the left edge of a wide block, with a status line beside it (tool, layer, size, zoom and the number of strokes); a block narrower than 500 pixels shows a dock along its bottom instead, whose arrow button opens a second row.",
                "书写时，较宽的画板左侧会出现一列工具栏，旁边的状态栏显示当前工具、图层、尺寸、缩放和笔迹数；宽度不足 500 像素的画板改在底部显示工具坞，点击其箭头按钮可展开第二行。");
    b.bullets({{"Pen and Highlighter are one tap away; More pens offers the Pencil, the Marker and the Liner with their own colour and width.",
                "画笔和荧光笔一键可选；“更多笔具”提供铅笔、马克笔和勾线笔，各带自己的颜色和宽度。"},
               {"The colour chip opens the colour picker: a hex field, a square and strips for hue and opacity, 24 presets and your ten most recent colours. The width chip sets the stroke width from 0.5 to 20 with a slider, a number or five presets.",
                "颜色圆点打开取色面板：色值输入框、色块与色相、透明度滑条、24 种预设色和最近使用的 10 种颜色。宽度按钮可用滑条、数字或 5 个预设把笔宽设为 0.5 到 20。"},
               {"Whole stroke erases every stroke it touches, Partial cuts away only what it passes over; tap an active eraser again to return to the pen.",
                "“整笔”擦除触到的整条笔迹，“局部”只擦去经过的部分；再次点按已选中的橡皮即回到画笔。"},
               {"Fit width, Fit all and Pan mode move the view; the rail's undo and redo buttons do what Ctrl+Z and Ctrl+Shift+Z do.",
                "“适合宽度”“适应全部”和“平移模式”调整视图；工具栏上的撤销和恢复按钮与 Ctrl+Z、Ctrl+Shift+Z 相同。"},
               {"Hold the Pen or Highlighter button for its nib: every stroke is drawn with the round tip.",
                "按住画笔或荧光笔按钮可查看笔头：所有笔迹都以圆头绘制。"},
               {"Select picks strokes with a rectangle, or with a lasso after its mode button is switched; drag the selection to move it, a square handle to scale it and the round one above to turn it (Shift keeps the proportions, or turns in steps of 15 degrees). The bar above it copies, cuts, deletes and pastes; so do Ctrl+C, Ctrl+X, Delete and Ctrl+V, and the drawing's right-click menu. Pasted strokes land 16 pixels down and to the right. Strokes on hidden or locked layers are never picked.",
                "“选择”用矩形框选笔迹，切换其模式按钮后可用套索框选；拖动选区可移动，拖动方形手柄可缩放，拖动上方的圆形手柄可旋转（按住 Shift 保持比例，或以 15 度为一级旋转）。选区上方的工具条可复制、剪切、删除和粘贴；Ctrl+C、Ctrl+X、Delete、Ctrl+V 和画板的右键菜单也可以。粘贴的笔迹落在原处右下方 16 像素。隐藏或锁定图层上的笔迹不会被选中。"},
               {"Fill fills the closed shape around a tap on the active layer, bounded by the strokes of every shown layer; one undo takes it back. The colour popover's pipette then lets one tap on the drawing pick the colour under it for the current tool (always opaque); Escape ends it.",
                "“填充”会在当前图层上填满点按处四周的封闭区域，边界取自所有显示图层的笔迹；撤销一次即可移除。取色面板中的吸管可在画布上点按一次，把该处颜色取为当前工具的颜色（总是不透明）；按 Esc 结束取色。"},
               {"Text places a text box where you click, or opens the one under the click on the active layer. Type, Shift+Enter for a new line; Enter or a click elsewhere keeps it (one undo takes it back), Escape drops the changes. The toolbar above the box sets the font (search the list), size, bold, italic and alignment; drag its border to move it, a square handle to resize it and the round one to turn it; right-click its border for cut, copy, paste and select all. A box whose text is cleared is removed.",
                "“文字”会在点按处放置文本框，或打开当前图层上点按处的文本框。直接输入，Shift+Enter 换行；按 Enter 或点按别处即保留（撤销一次即可移除），按 Esc 放弃修改。文本框上方的工具条可设置字体（可搜索）、字号、加粗、斜体和对齐；拖动其边框可移动，拖动方形手柄可调整大小，拖动圆形手柄可旋转；右键点按边框可剪切、复制、粘贴和全选。清空文字的文本框会被删除。"},
               {"Decoration opens the sticker panel and puts your choice in the middle of the drawing. Drag it to move it, use its handles to scale and turn it, and its toolbar to edit, recolour, fade, bring forward or send back and delete it; Escape lets it go and Delete removes it. Undo in the note takes a whole drag back at once.",
                "“装饰”会打开贴纸面板，并把所选贴纸放在画板中央。拖动可移动，拖动手柄可缩放和旋转，工具条可编辑、改色、调透明度、上移或下移一层以及删除；按 Esc 取消选中，按 Delete 删除。笔记中的撤销会一次撤回整次拖动。"},
               {"The round button in the top-right corner, or a double-click on the status line, shows the drawing over the whole window; Escape or the same button brings it back. Outside drawing, drag the bar under a block to make it taller or shorter (200 to 1600 pixels).",
                "右上角的圆形按钮或双击状态栏可让画板铺满整个窗口；按 Esc 或再点该按钮即可返回。非书写状态下，拖动画板块下方的横条可调整其高度（200 到 1600 像素）。"},
               {"Drawing settings, at the end of the rail, sets the paper (blank, lined, grid, dot grid or Cornell), the style, colour and spacing of its lines and snapping to the grid, or copies the page's own paper; each change shows at once. Its Drawing size row offers an auto-height page that grows as you write, paper, tablet and drawing sizes in portrait or landscape, and a custom size from 200 to 10000.",
                "工具栏末端的“画板设置”可设置纸张（空白、横线、方格、点阵或康奈尔）、线条的样式、颜色和行间距以及对齐网格，也可复制当前页面的纸面；每项更改立即可见。其中的“画板尺寸”提供随书写自动加长的页面、纵向或横向的纸张、平板和绘画尺寸，以及 200 到 10000 之间的自定义尺寸。"},
               {"Layers adds up to ten layers; each can be hidden, locked, renamed, made fainter, dragged up or down, merged into the one below or deleted (both ask first). Select multiple shows, hides or deletes several at once. You draw on the active layer.",
                "“图层”最多可添加 10 个图层；每个图层都可隐藏、锁定、重命名、调低不透明度、上下拖动排序、向下合并或删除（合并和删除都会先询问）。“多选”可一次显示、隐藏或删除多个图层。笔迹画在当前图层上。"},
               {"More, below it, exports the drawing as SVG, PNG or JPG and clears it after asking.",
                "其下的“更多”可把画板导出为 SVG、PNG 或 JPG，也可在询问后清空。"},
               {"Right-click the drawing for its menu: Copy as PNG puts it on the clipboard with a transparent background; Export as PNG…, JPG… or SVG… saves a file (PNG and JPG on the drawing's paper, SVG with the strokes alone); Clear removes every stroke after asking, and one undo brings them back. Outside drawing the same menu also deletes the whole block.",
                "右键点击画板打开菜单：“复制为 PNG”以透明背景复制到剪贴板；“导出为 PNG…”“JPG…”或“SVG…”保存为文件（PNG 和 JPG 带画板纸张，SVG 只含笔迹）；“清空”会先询问再清除所有笔迹，撤销一次即可恢复。在非书写状态下，同一菜单还可删除整个画板块。"}});
    b.tip("A drawing in a locked note shows \"Unlock the note to draw here\" until the note is unlocked.",
          "锁定笔记中的画板会显示“请先解锁笔记以开始书写”，直到笔记解锁。");
    return b.take();
}

QList<GuideBlock> pageInkSection(bool zh) {
    Builder b(zh);
    b.paragraph("Handwriting writes, draws and marks up directly over a note's text, anywhere on the page: in blank space, in the margins, across paragraphs, ink and typed text side by side. Four lifelike pens have their own colour and width, and a plain mouse works. By default a stylus behaves like a finger and handwriting is started from the toolbar; a setting lets a pen tablet's stylus start writing the moment it touches the page.",
                "手写可以直接在笔记文字上书写、绘画和批注，页面任何位置都可以：空白处、页边、跨越段落，墨迹与打字内容并存。四支逼真的笔各有自己的颜色和粗细，普通鼠标也能写。默认情况下触控笔与手指一样，手写从工具条开启；打开一项设置后，数位板的触控笔一碰到页面即可开始书写。");
    b.tip("The \"Handwrite\" button is on the editor toolbar from the start. Handwriting starts from that button or with Ctrl+Shift+I; with \"Stylus auto-starts handwriting\" switched on in Settings, touching the page with a stylus starts it too. Esc or \"Done\" leaves handwriting. Switching \"Page handwriting\" off in Settings → \"Editor\" removes the button.",
          "“手写”按钮从一开始就在编辑器工具条上。点它或按 Ctrl+Shift+I 开始手写；在设置中打开“触控笔自动进入手写”后，用触控笔碰一下页面也会开始。按 Esc 或点“完成”退出手写。在 设置 →“编辑器”中关闭“页面手写”即可移除该按钮。");
    b.grid({b.item("gesture", "Handwrite", "进入手写", "Toolbar · Ctrl+Shift+I", "工具条 · Ctrl+Shift+I", "primary"),
            b.item("draw_outlined", "Stylus", "手写笔", "Optional auto-enter", "可设为一碰即写", "secondary"),
            b.item("keyboard_return", "Exit", "退出", "Esc or Done", "Esc 或「完成」", "tertiary"),
            b.item("swipe_outlined", "Scroll", "边写边滚", "Wheel · two-finger", "滚轮 · 双指平移", "outline"),
            b.item("brush_outlined", "Four pens", "四支笔", "Pen·Pencil·Marker·Hi", "钢笔·铅笔·马克·荧光", "error")});
    b.heading("Pens & eraser", "笔具与橡皮");
    b.bullets({{"Four pens: Pen (a solid stroke; a stylus's pressure is kept with it), Pencil (with the paper's grain), Marker (broad and opaque) and Highlighter (semi-transparent).",
                "四支笔：钢笔（实线笔迹，随笔保存触控笔的压力）、铅笔（带纸张纹理）、马克笔（宽而不透明）和荧光笔（半透明）。"},
               {"The colour dot and the width button change the pen's colour and width at any time; each pen remembers its own.",
                "颜色圆点和宽度按钮随时更改笔的颜色和粗细；每支笔记住自己的设置。"},
               {"Two erasers: \"Stroke\" removes every whole stroke it brushes across, \"Partial\" erases only what it passes over. Undo, redo and clear sit on the toolbar; clear asks first and can be undone.",
                "两种橡皮：“整笔”擦除经过的每一整条笔迹，“局部”只擦去经过的部分。撤销、重做和清空都在工具条上；清空会先询问，并且可以撤销。"},
               {"While handwriting, undo and redo (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y; on a touch screen a two-finger tap undoes and a three-finger tap redoes) act on the ink only, never on the typed text.",
                "手写时，撤销和重做（Ctrl+Z、Ctrl+Shift+Z 或 Ctrl+Y；触摸屏上双指轻点撤销、三指轻点重做）只作用于墨迹，不影响打字内容。"},
               {"Mouse, finger or stylus all draw; no special hardware is needed.",
                "鼠标、手指或触控笔都能书写，无需特殊硬件。"}});
    b.heading("It moves with your text", "和文字一起走");
    b.paragraph("Each stroke remembers the block of text it was written beside. When text above it is inserted or deleted and the page reflows, the ink moves up or down with that block. Long notes still scroll with the wheel or a two-finger swipe while handwriting.",
                "每一笔都记得它旁边的那段文字。上方插入或删除内容、文字重新排版时，墨迹随那段文字上下移动。手写时，长笔记仍可用滚轮或双指滑动滚动。");
    b.tip("Drag the handwriting toolbar by its handle wherever it suits; a double-click on the handle returns it to its place at the top right. Its orientation button turns it from a row into a column. Both are remembered.",
          "拖动手写工具条的手柄可把它放到任何合适的位置；双击手柄即回到右上角的默认位置。方向按钮可在横排和竖排之间切换。两者都会被记住。");
    b.heading("Export", "导出");
    b.paragraph("The export panel has an \"Include handwriting\" switch, off by default: switched on, the ink goes into the PDF, web page or Word document; switched off, only the text is exported.",
                "导出面板有“包含手写”开关，默认关闭：打开后墨迹会写入 PDF、网页或 Word 文档；关闭时只导出文字。");
    return b.take();
}

QList<GuideBlock> decorationSection(bool zh) {
    Builder b(zh);
    b.paragraph("Stickers, washi tape, stamps and sticky notes lie over a note's page. Insert → Decorations, \"/\" followed by \"decorations\", or Ctrl+Shift+D while typing in the note opens the sticker panel; a choice is placed on the line under the top of the view and moves with that line.",
                "贴纸、胶带、印章和便签放在笔记页面之上。插入 → 装饰、输入 \"/\" 再输入 \"decorations\"，或在笔记中输入时按 Ctrl+Shift+D，即可打开装饰面板；选中的装饰放在视图上方的那一行上，并随该行移动。");
    b.bullets({{"The sticker panel: a chip for each pack (Dude, Stickers, Stamps, Tape, Sticky Notes) shows its stickers, and a tap places one. \"Recently used\" comes first once you have picked something, and the packs you use most and your favourite packs (page style) move to the front. The Chinese seal stamps are offered in the Chinese interface.",
                "装饰面板：每个素材包（墨墨、贴纸、印章、胶带、便签）一个标签，点开即显示其中的装饰，点一下即可放置。用过之后“最近用过”排在最前，常用的素材包和页面样式中收藏的素材包也会靠前。中文印章在中文界面中提供。"},
               {"My Library: \"Add image\" takes a picture from a file and \"Paste\" one from the clipboard (PNG or JPEG; pictures wider or taller than 1600 pixels are made smaller). The library is kept encrypted on this computer and shared by all its vaults, at most 100 pictures; point at one and press × to remove it from the library.",
                "我的素材：“上传图片”从文件添加图片，“粘贴”从剪贴板添加（PNG 或 JPEG；宽或高超过 1600 像素的图片会被缩小）。素材库加密保存在本机，所有笔记库共用，最多 100 张；指向一张图片并点 × 即可将其从素材库移除。"},
               {"Click a decoration to select it; drag it onto another line and it follows that line. Alt-click picks the one beneath in a stack.",
                "单击装饰即可选中；把它拖到另一行，它就会跟随那一行。在叠放处按住 Alt 单击可选中下面的一个。"},
               {"The square handles scale it, the round one above turns it; hold Shift to turn in steps of 15 degrees.",
                "方形手柄用于缩放，上方的圆形手柄用于旋转；按住 Shift 可按 15 度一档旋转。"},
               {"The toolbar above it edits a stamp or a sticky note, changes its colour and opacity, floats it on the page or anchors it to the text, brings it forward or sends it back (with Shift: to the front or the back) and deletes it.",
                "装饰上方的工具栏可编辑印章或便签、修改颜色和透明度、让它浮动在页面上或跟随文本、上移或下移一层（按住 Shift：置顶或置底），以及删除。"},
               {"Double-click a sticky note to write on it; a click elsewhere keeps the text, Escape drops it.",
                "双击便签即可在上面书写；单击别处保留文字，按 Escape 放弃。"},
               {"Ctrl+C and Ctrl+V copy a selected decoration and paste it a little to the right and below; Delete removes it; Ctrl+Z takes back the last decoration change before any typing.",
                "Ctrl+C 和 Ctrl+V 复制选中的装饰并粘贴到稍右下方；Delete 删除；Ctrl+Z 先撤销最近的装饰改动，再撤销输入。"}});
    b.tip("A note holds at most 50 decorations; the page style's Decoration Density Limit \"Minimal\" allows 5 and \"Normal\" 20.",
          "每篇笔记最多 50 个装饰；页面样式的装饰密度上限为“极简”时最多 5 个，“普通”时最多 20 个。");
    return b.take();
}

QList<GuideBlock> graphSection(bool zh) {
    Builder b(zh);
    b.paragraph("The knowledge graph shows how notes connect: each node is a note and each line a link. In the dot view a node grows with its number of links; in the pill view each node is a rounded label with the note's full title, as wide as the title. Two notes that reference each other get one line. The statistics panel, the colour legend and a node's info card count only the lines you see: valid links to existing notes, broken references left out, a two-way reference counted once, so every number matches the picture. Notes are clustered automatically by the tag hierarchy.",
                "知识图谱展示笔记之间的关联：每个节点是一篇笔记，每条线是一个链接。圆点视图中节点随链接数变大；药丸视图中每个节点是一个显示完整标题的圆角标签，宽度随标题。两篇互相引用的笔记只连一条线。统计面板、颜色图例和节点信息卡只计算看得见的连线：指向现有笔记的有效链接，不含失效引用，双向引用只算一次，所以每个数字都与画面一致。笔记按标签层级自动聚类。");
    b.paragraph("The toolbar has two groups. On the left: the \"Graph\" / \"Tag Map\" switch, the note count and the \"Overview\" / \"Current\" mode switch (\"总览\" / \"当前\"). On the right: generate a knowledge-graph whiteboard, search (Ctrl+F), reset view, rebuild the link index, display settings and close. Four colouring modes, \"Default\", \"By Tag\", \"By Link Count\" and \"By Created Date\", are chosen in the display settings; the tag panel on the left filters the graph by the tag hierarchy.",
                "工具栏分为两组。左侧：“知识图谱”/“标签图谱”切换、笔记数量和“总览”/“当前”模式切换（\"Overview\" / \"Current\"）。右侧：生成知识图谱白板、搜索（Ctrl+F）、重置视图、重建链接索引、显示设置和关闭。四种着色模式“默认”“按标签”“按链接数”“按创建日期”在显示设置中选择；左侧的标签面板按标签层级筛选图谱。");
    b.paragraph("\"Display Settings\" (\"显示设置\") hold the label display, the colouring, the node shape, the edge style and edge bundling; they open from the toolbar's display settings button, and every change applies at once.",
                "“显示设置”（\"Display Settings\"）包含节点标题显示、着色、节点形状、连线样式和连线捆绑；从工具栏的显示设置按钮打开，每项更改立即生效。");
    b.paragraph("The node shape pills turns every node into a rounded label with its full title, for following links one by one; dots sizes each node by its number of links. Either shape combines with any colouring mode.",
                "节点形状“药丸”把每个节点变成显示完整标题的圆角标签，便于逐条追踪链接；“圆点”按链接数决定节点大小。两种形状都可与任一着色模式搭配。");
    b.paragraph("A node dragged and released stays where it was dropped, marked with a small badge, while the others rearrange around it. Once any node was moved, \"Reset Positions\" (\"重置位置\") shows in the toolbar and returns every node to the automatic layout. The edge style follows the node shape by default (straight lines for dots, curves for pills) or is set to straight or curved in the display settings. Pinned positions last while the graph stays open and are laid out afresh the next time it opens.",
                "拖动并松开的节点会停在放下的位置，并带有一个小标记，其他节点围绕它重新排列。移动过任一节点后，工具栏会出现“重置位置”（\"Reset Positions\"），让所有节点回到自动布局。连线样式默认跟随节点形状（圆点用直线，药丸用曲线），也可在显示设置中设为直线或曲线。固定的位置在图谱打开期间保留，下次打开时重新布局。");
    b.paragraph("A click on a node keeps that note and its directly linked notes highlighted and dims the rest; a second click on the node or a click on empty space restores the view.",
                "单击一个节点会高亮这篇笔记及其直接链接的笔记，其余变暗；再次单击该节点或单击空白处恢复原样。");
    b.paragraph("The display setting \"Bundle similar edges\" (\"捆绑相近连线\") gathers lines that run the same way into strands; switching it off again allows tracing a single link.",
                "显示设置中的“捆绑相近连线”（\"Bundle similar edges\"）把走向相同的连线汇成一束；再次关闭即可追踪单条链接。");
    b.paragraph("The toolbar's \"Generate Knowledge Graph Whiteboard\" arranges the notes in view and the links between them into a new whiteboard note, \"Knowledge Graph\"; every node there stands for its note, nodes can be moved and connections and notes added; notes without any link are included too.",
                "工具栏的“生成知识图谱白板”把视图中的笔记及其之间的链接排列成一篇新的白板笔记“知识图谱”；其中每个节点代表对应的笔记，节点可以移动，也可以添加连线和笔记；没有任何链接的笔记也会包含在内。");
    b.grid({b.item("zoom_in", "Zoom", "缩放", "Wheel or gesture", "滚轮或手势", "primary"),
            b.item("pan_tool", "Drag", "拖拽", "Move nodes or canvas", "移动节点或画布", "secondary"),
            b.item("touch_app", "Tap", "单击", "Focus on node", "聚焦到节点", "tertiary"),
            b.item("more_vert", "Right-click/Hold", "右键/长按", "View note info", "查看笔记信息", "outline"),
            b.item("open_in_new", "Double-tap", "双击", "Open note", "打开笔记", "error")});
    return b.take();
}

QList<GuideBlock> aiSection(bool zh) {
    Builder b(zh);
    b.paragraph("Tessik Notes has a built-in AI assistant that helps with writing (continue, rewrite, translate, summarize, explain), writes notes from templates and extracts what matters from a note. It works with a local Ollama server, cloud OpenAI-compatible services and Anthropic (Claude); provider, model and connection are set in Settings → AI Assistant.",
                "Tessik Notes 内置 AI 助手，可辅助写作（续写、改写、翻译、总结、解释）、按模板生成笔记，并从笔记中提取要点。它支持本地 Ollama 服务、云端 OpenAI 兼容服务和 Anthropic（Claude）；提供方、模型和连接在 设置 → AI 助手 中配置。");
    b.tip("Ollama is recommended: free, it runs locally and the data stays on the device. Download it from ollama.com, then enable the AI assistant in Settings.",
          "推荐使用 Ollama：免费、本地运行、数据不离开设备。从 ollama.com 下载后，在设置中启用 AI 助手。");
    b.bullets({{"Smart Tag Suggestions: the AI matches the note against your whole tag library and recommends tags you have; while you edit a new note a suggestion bubble shows at the bottom right, to accept one or all; \"Don't show again\" turns it off, and Settings → AI Assistant → \"Suggest tags for new notes\" turns it on again.",
                "智能标签建议：AI 将笔记与整个标签库匹配，推荐已有的标签；编辑新笔记时右下角会出现建议气泡，可接受一个或全部；“不再提示”将其关闭，在 设置 → AI 助手 →“新建笔记时推荐标签”中可重新开启。"},
               {"Privacy: a local Ollama keeps the data on the device; cloud services have to be switched on by hand.", "隐私保护：本地 Ollama 让数据留在设备上；云服务需要手动开启。"},
               {"Backup provider (failover): a second service set in Settings → AI Assistant → Backup Provider takes over when the primary is unreachable; a local primary with a cloud backup (or the reverse) is advised.",
                "备选 Provider（故障转移）：在 设置 → AI 助手 → 备选 Provider 中配置的第二个服务会在主服务不可用时接管；建议本地为主、云端为备（或反之）。"},
               {"AI usage at a glance: Settings → AI Assistant → AI Usage shows the requests of this session with their token counts; the counts start again after a restart.",
                "AI 用量一览：设置 → AI 助手 → AI 用量 显示本次会话的请求及其 token 数；重启后重新计数。"},
               {"Context limit: Settings → AI Assistant → Note Context Limit sets the maximum number of characters of note content sent to the AI.",
                "上下文长度：设置 → AI 助手 → 笔记上下文长度 设置发送给 AI 的笔记内容的最大字符数。"}});
    b.heading("AI Assistant", "AI 助手");
    b.paragraph("The assistant is one entry to the AI in a floating window beside the note: free chat, quick actions, the context you add, and replies put into your notes.",
                "AI 助手是笔记旁浮动窗口中的统一入口：自由对话、快捷动作、添加的上下文，以及把回复写入笔记。");
    b.bullets({{"Open with: Ctrl+Shift+A, or \"AI Assistant\" in the AI menu of the note's toolbar (Ctrl+/).",
                "打开方式：Ctrl+Shift+A，或笔记工具栏 AI 菜单（Ctrl+/）中的“AI 助手”。"},
               {"Quick Actions: the actions row offers Continue Writing, Rewrite, Summarize and a translate button with its language picker; \"More\" holds the others.",
                "快捷动作：动作栏提供续写、改写、总结，以及带语言选择的翻译按钮；其余动作在“更多”中。"},
               {"Context Chips: \"Direct Chat\", \"Current Note\", \"Selected Text\" and \"All Notes\" above the input decide what the AI sees in this turn; with \"All Notes\" a number on the chip tells how many of the most relevant notes are read, and a tap changes it.",
                "上下文 Chips：输入框上方的“直接对话”“当前笔记”“选中文本”和“所有笔记”决定本轮 AI 能看到的内容；开启“所有笔记”时，标签上的数字表示读取多少篇最相关的笔记，点击可切换。"},
               {"Message layout: replies are formatted while they stream (headings, lists, tables, code); code blocks have a copy button; the buttons under a reply show on hover: Insert, Replace (with text selected), Copy, New Note with Content, Append to Note (to the end of a note you pick), Word (saves the reply as a .doc file) and Create Reminder (a reminder titled from the reply's first line).",
                "消息排版：回复在流式输出时即时排版（标题、列表、表格、代码）；代码块带复制按钮；回复下方的按钮在悬停时出现：插入到笔记、替换选区（选中文字时）、复制、新建笔记并写入、追加到笔记（追加到你选择的笔记末尾）、Word（把回复保存为 .doc 文件）和创建提醒（以回复第一行为标题的提醒）。"},
               {"Templates in the chat: \"More\" → \"AI Template...\" lists the built-in templates in the conversation, by category or by a search; a chosen one reorganises the current note, and \"Apply to Note\" under the reply puts it in place of the note, the former text kept below it in a folded block.",
                "对话中的模板：“更多”→“AI 模板...”在对话中列出内置模板，可按分类或搜索筛选；选中的模板会重新组织当前笔记，回复下方的“应用到笔记”用它替换笔记，原来的内容保留在下方的折叠块中。"},
               {"Suggestions in the chat: under \"More\", \"Improve Title\" lists better titles, each with its reason, and a tap renames the note; \"Suggest Tags\" shows each tag as a chip with its confidence, ✓ adds it and ✕ turns it down; \"Related Notes\" lists the notes closest in meaning (it needs an embedding model), and a tap opens one.",
                "对话中的建议：在“更多”中，“优化标题”列出更好的标题及各自的理由，点击即可重命名笔记；“推荐标签”把每个标签显示为带置信度的标签块，✓ 添加、✕ 拒绝；“相关笔记”列出含义最接近的笔记（需要嵌入模型），点击即可打开。"},
               {"Open, minimize & close: drag the title bar to move the panel and its edges to resize it, its place and size are remembered; \"—\" minimizes it into a floating capsule that a tap opens again and that fades when idle; \"✕\" closes it; switching notes keeps the conversation.",
                "打开、最小化与关闭：拖动标题栏移动面板，拖动边缘调整大小，位置和大小会被记住；“—”把面板最小化为悬浮胶囊，点击即可恢复，闲置时会变淡；“✕”关闭面板；切换笔记不会丢失对话。"},
               {"Chat history: conversations are saved on their own; the history lists them, a tap continues one, and each can be renamed or deleted, or all cleared with \"Clear All\"; on a wide panel the history sits at its side.",
                "对话历史：对话会自动保存；历史列表中点击即可继续某个对话，每个对话可重命名或删除，也可用“清空全部”全部清除；面板较宽时历史显示在侧边。"},
               {"Input History: ↑ and ↓ in the input browse the messages you sent, to send them again or edit them.",
                "输入历史：在输入框中按 ↑ 和 ↓ 浏览已发送的消息，可再次发送或修改。"}});
    b.heading("AI Q&A over Your Notes", "AI 笔记问答");
    b.paragraph("With the \"All Notes\" chip on, a question is answered from the notes that match it best by meaning, not from the open note alone.",
                "开启“所有笔记”标签后，问题会依据含义最相关的笔记来回答，而不只是当前笔记。");
    b.bullets({{"It needs an embedding model (see Semantic Search).", "需要配置嵌入模型（见“语义搜索”）。"},
               {"The number on the chip is how many notes are read, 3 to 20; a tap on it changes it.",
                "标签上的数字是读取的笔记篇数（3 到 20），点击可切换。"},
               {"Notes with a note password are never read.", "设有笔记密码的笔记不会被读取。"}});
    b.heading("AI Tool Calling", "AI 工具调用");
    b.paragraph("With tool calling the assistant acts on what you ask: it searches and creates notes, renames them and manages their tags.",
                "开启工具调用后，助手会按你的要求执行操作：搜索和创建笔记、重命名笔记并管理标签。");
    b.bullets({{"Enable: Settings → AI Assistant → \"AI Tool Calling\".", "开启方式：设置 → AI 助手 →“AI 工具调用”。"},
               {"Safety: actions that only read run at once; actions that change your notes wait on a \"Confirmation required\" card until you choose \"Approve\" or \"Reject\"; an Enter typed in the message field never approves one.",
                "安全机制：只读的操作会立即执行；会修改笔记的操作会显示“需要确认”卡片，等你选择“批准”或“拒绝”；在消息框中按 Enter 不会批准操作。"},
               {"Context-aware: tool calling uses the same context chips as the chat.", "上下文感知：工具调用使用与对话相同的上下文 Chips。"},
               {"Ask which note is open or how sync stands: the assistant reads them and answers from what it found.",
                "可以问当前打开的是哪篇笔记、同步状态如何：助手会读取这些信息并据此回答。"}});
    b.heading("AI Writing Assistant", "AI 写作辅助");
    b.paragraph("The writing assistant continues, rewrites, translates, summarizes and explains text: select text and use the AI button of the selection toolbar, or right-click → \"AI Operations\"; Ctrl+/ opens the AI menu with every action.",
                "写作辅助可续写、改写、翻译、总结和解释文字：选中文字后点选择工具栏的 AI 按钮，或右键 →“AI 操作”；Ctrl+/ 打开包含全部动作的 AI 菜单。");
    b.bullets({{"Continue Writing: continues from the cursor or the end of the selection in the same tone and style.",
                "续写：从光标或选区末尾起，以相同的语气和风格继续写。"},
               {"Rewrite: improves the clarity, conciseness and style of the selection.", "改写：让选中文字更清晰、更简洁、更有文采。"},
               {"Translate: 6 languages: Chinese, English, Japanese, Korean, French, Spanish; the language chip of the result card switches the target, and the choice is remembered.",
                "翻译：支持 6 种语言：中文、英语、日语、韩语、法语、西班牙语；结果卡片上的语言标签可切换目标语言，选择会被记住。"},
               {"Summarize: a concise summary of the selection.", "总结：对选中内容的简明概括。"},
               {"Explain: the selection explained in simpler words.", "解释：用更浅显的语言解释选中内容。"},
               {"Rich formatting: Summarize, Explain and Continue structure their results with headings, lists and tables when that reads better.",
                "富格式输出：总结、解释和续写在更易读时会用标题、列表和表格组织结果。"},
               {"Ask AI: a one-sentence instruction, for example making the text more formal, halving it or turning it into bullet points.",
                "告诉 AI 怎么做：一句话的指令，例如让文字更正式、缩短一半或改成要点列表。"},
               {"The result streams into a floating card beside the text: Apply, edit it first, copy it, retry or reject it; Esc or a click outside closes the card and changes nothing.",
                "结果以流式显示在文字旁的浮动卡片中：可应用、先编辑再应用、复制、重试或拒绝；Esc 或点击卡片外部会关闭卡片且不改动笔记。"},
               {"After applying, Ctrl+Z undoes the change in one step.", "应用后，Ctrl+Z 一步即可撤销改动。"}});
    b.heading("Semantic Search", "语义搜索");
    b.paragraph("Semantic search finds notes by meaning through AI embeddings; it is active whenever an AI assistant is configured and falls back to keyword search otherwise, with no switch to set.",
                "语义搜索通过 AI 向量按含义查找笔记；配置 AI 助手后自动生效，否则回退到关键词搜索，无需开关。");
    b.bullets({{"Embedding Provider: Settings → AI → Embedding Provider; by default the same as the chat AI; when the chat AI has no embeddings (DeepSeek, for example), a separate Ollama or OpenAI-compatible embedding provider is configured.",
                "嵌入提供方：设置 → AI → 嵌入提供方；默认与对话 AI 相同；对话 AI 不支持嵌入（如 DeepSeek）时，另行配置 Ollama 或 OpenAI 兼容的嵌入提供方。"},
               {"Embedding Model: \"Load models\" fetches the provider's list; with an empty list a model name can be typed.",
                "嵌入模型：“加载模型”获取提供方的模型列表；列表为空时可手动输入模型名。"},
               {"Recommended: bge-m3 for Chinese notes, nomic-embed-text for English notes.", "推荐模型：中文笔记用 bge-m3，英文笔记用 nomic-embed-text。"},
               {"Notes with a note password are left out of the semantic index.", "设有笔记密码的笔记不会进入语义索引。"}});
    b.heading("AI Multi-turn Conversation", "AI 多轮对话");
    b.paragraph("After an answer, a follow-up typed at the bottom of the result card refines it; the whole conversation stays in context.",
                "得到回答后，在结果卡片底部输入追问即可继续打磨；整个对话都保留在上下文中。");
    b.bullets({{"After a rewrite, ask for a more formal tone or a different angle.", "改写后，可要求更正式的语气或换个角度。"},
               {"After a translation, ask about a single word.", "翻译后，可就某个词追问。"},
               {"\"Apply\" writes the latest turn's result into the note.", "“应用”把最新一轮的结果写入笔记。"},
               {"\"Retry\" starts again from scratch.", "“重试”从头重新生成。"}});
    b.heading("AI Writing Suggestions", "AI 写作建议");
    b.paragraph("1.5 seconds after typing stops at the end of a paragraph, a translucent italic suggestion shows at the cursor; Tab accepts it; Esc, scrolling or further typing dismisses it.",
                "在段落末尾停止输入 1.5 秒后，光标处会显示半透明的斜体建议；按 Tab 接受；按 Esc、滚动或继续输入则取消。");
    b.bullets({{"Lowest latency with local models (Ollama).", "使用本地模型（Ollama）时延迟最低。"},
               {"Predictions are short: 1 to 2 sentences at most.", "预测很短：最多 1 到 2 句。"},
               {"Encrypted notes (note password, \"NP\") never get suggestions.", "加密笔记（笔记密码，“NP”）从不显示建议。"},
               {"Toggle: Settings → AI Assistant → Writing Suggestions, or \"Writing Suggestions\" in the AI menu of the note's toolbar.",
                "开关：设置 → AI 助手 → 写作建议，或笔记工具栏 AI 菜单中的“写作建议”。"}});
    b.heading("Knowledge-Enhanced Writing", "知识库增强写作");
    b.paragraph("When on, the writing assistant searches the note library for related context, so that the text it writes fits your knowledge and style.",
                "开启后，写作辅助会在笔记库中检索相关上下文，使生成的文字贴合你的知识和风格。");
    b.bullets({{"Toggle: Settings → AI Assistant → Knowledge-Enhanced Writing.", "开关：设置 → AI 助手 → 知识库增强写作。"},
               {"It needs an embedding model.", "需要配置嵌入模型。"},
               {"The notes it drew on are listed as \"Sources\" at the bottom of the result card.", "参考的笔记会以“参考来源”列在结果卡片底部。"},
               {"It helps every writing action: continue, rewrite, translate and the others.", "它适用于所有写作动作：续写、改写、翻译等。"}});
    b.heading("AI Note Templates", "AI 笔记模板");
    b.paragraph("\"AI Template...\" in the AI menu (Ctrl+/) writes a whole note in the structure of a template from a one-line description.",
                "AI 菜单（Ctrl+/）中的“AI 模板...”可根据一句话描述，按模板的结构写出整篇笔记。");
    b.bullets({{"27 built-in templates for work, study, research, management, development, writing and life.",
                "27 个内置模板，涵盖工作、学习、研究、管理、开发、写作和生活。"},
               {"Pick a template, describe what the note is about, then \"Generate\": the text streams into the dialog.",
                "选择模板，描述笔记的内容，再点“生成”：文字会流式显示在对话框中。"},
               {"\"Insert\" puts the text at the cursor, \"Copy\" copies it, \"New Note with Content\" makes a new note of it, titled from its first heading or line, and leaves the current note unchanged.",
                "“插入”把文字放到光标处，“复制”复制它，“新建笔记并写入”用它新建一篇笔记（标题取自第一个标题或第一行），当前笔记保持不变。"},
               {"\"Back\" returns to the templates with the choice and the description kept, to generate again.",
                "“返回”回到模板列表，保留所选模板和描述，可再次生成。"},
               {"Templates are written in the language of the interface.", "模板内容以界面语言生成。"}});
    b.heading("AI Content Extraction", "AI 内容提取");
    b.paragraph("Structured information is extracted from the whole note: action items, key points, outlines and summary cards; the result shows in the result card, and Apply writes it at the cursor.",
                "从整篇笔记中提取结构化信息：行动项、要点、大纲和摘要卡片；结果显示在结果卡片中，点“应用”写入光标处。");
    b.bullets({{"Extract Action Items: to-dos and tasks.", "提取行动项：待办事项和任务。"},
               {"Extract Key Points: the main ideas.", "提取要点：主要观点。"},
               {"Generate Outline: a table of contents for long notes.", "生成大纲：为长笔记生成目录。"},
               {"Summary Card: a compact summary.", "摘要卡片：简洁的概要。"},
               {"Access 1: right-click → AI Operations → Extract Action Items / Extract Key Points / Generate Outline / Summary Card.",
                "入口 1：右键 → AI 操作 → 提取行动项 / 提取要点 / 生成大纲 / 摘要卡片。"},
               {"Access 2: Command Palette (Ctrl+Shift+P) → search for the extraction command.", "入口 2：命令面板（Ctrl+Shift+P）→ 搜索提取命令。"}});
    b.heading("Knowledge Organizer", "知识库整理器");
    b.paragraph("The Knowledge Organizer reads the listed notes with the AI model and proposes tags, better titles, [[links]] between related notes, tag styles and, on a full rebuild, a tag hierarchy. Open a note, press its AI button and choose \"Knowledge Organizer\" (Ctrl+/ opens the same menu).",
                "知识库整理用 AI 模型阅读列表中的笔记，提议标签、更好的标题、相关笔记之间的 [[链接]]、标签样式，以及全库重建时的标签层级。打开一篇笔记，点它的 AI 按钮并选择“知识库整理”（Ctrl+/ 打开同一菜单）。");
    b.bullets({{"Smart Complete looks only at notes whose tags or title are missing and prefers the tags you have; Full Rebuild looks at every note and proposes a new taxonomy. Concise, Moderate or Detailed sets how many tags and levels are proposed; the title choice covers problem titles or all titles.",
                "智能补全只看缺少标签或标题的笔记，并优先使用已有标签；全库重建会查看每篇笔记并提议新的分类体系。简洁、适中、详细决定提议的标签和层级数量；标题选项可选问题标题或所有标题。"},
               {"Start Scan shows one card per kind of proposal. Everything starts selected: open a card to untick or reject what you do not want, or change a proposed title; nothing is written before Apply.",
                "“开始扫描”后每类提议显示为一张卡片。所有提议默认选中：打开卡片取消勾选或拒绝不需要的项，也可修改提议的标题；点“应用”前不会写入任何内容。"},
               {"Apply writes the selected proposals in one go and the result page counts them; Undo in the snack bar takes them all back for 5 minutes, while tags you add afterwards and words typed in an open note stay.",
                "“应用”一次写入所有选中的提议，结果页会统计数量；5 分钟内可用提示条中的“撤销”全部恢复，之后添加的标签和在打开的笔记中输入的文字会保留。"},
               {"Notes with a note password are skipped and never sent to the model.", "设有笔记密码的笔记会被跳过，从不发送给模型。"},
               {"Maintenance: \"Clean Duplicate Tags\" lists tags that differ only in case or language; the notes of a deleted duplicate take the tag that is kept. \"Delete All Tags\" removes every tag from every note, including those in the trash.",
                "维护工具：“清理重复标签”列出仅大小写或中英文不同的标签；被删除的重复标签所在的笔记会改用保留的标签。“删除所有标签”会从每篇笔记（包括回收站中的笔记）移除所有标签。"}});
    b.heading("AI Topic Board", "AI 主题看板");
    b.paragraph("The topic board is the heart of the Topics dimension: pick a topic (a tag) in the Topics list, and the AI sorts its notes into the lanes Tasks, Projects, Ideas, Diary, Reference and Other.",
                "主题看板是“主题”维度的核心：在“主题”列表中选择一个主题（标签），AI 会把其中的笔记分到任务、项目、灵感、日记、参考和其他几个泳道。");
    b.bullets({{"AI Classification: a note's lane comes from its type, its words and the AI, in the order your choice → the AI's answer (kept on the device) → the rules.",
                "AI 分类：笔记的泳道依据其类型、关键词和 AI 分析，优先级为 你的选择 → AI 结果（保存在本设备）→ 规则引擎。"},
               {"User Override: the icon at the right of a note's row (\"Classify as...\") puts it in another lane by hand, over the AI; the choice is saved in the note itself.",
                "用户覆盖：点笔记行右侧的图标（“分类为...”）可手动把它放到另一个泳道，优先于 AI；选择保存在笔记本身中。"},
               {"AI Insights Panel: the ✨ button at the top of the board writes an AI overview of the current topic with its activity.",
                "AI 洞察面板：看板顶部的 ✨ 按钮会为当前主题生成 AI 概述及其活动情况。"},
               {"Activity Badges: beside the topic's title, the notes active this week and the notes new this week.",
                "活动徽章：主题标题旁显示本周活跃和本周新增的笔记数。"},
               {"Timeline View: \"Topic Timeline\" groups the notes by This Week / Last Week / This Month / Older, and \"AI Summary\" sums up each phase.",
                "时间线视图：“主题时间线”按本周 / 上周 / 本月 / 更早分组，“AI 总结”概括每个阶段。"},
               {"Works without AI: without AI the rule engine sorts by note type and keywords.", "无需 AI 也可用：没有 AI 时规则引擎按笔记类型和关键词分类。"},
               {"Notes with a note password are never sent to the AI; the rules place them.", "设有笔记密码的笔记从不发送给 AI，由规则引擎分类。"}});
    b.heading("AI Agent API", "AI Agent API");
    b.paragraph("A local web API through which outside AI tools, such as Claude Code and Cursor, create, query and modify notes.",
                "一个本地 Web API，Claude Code、Cursor 等外部 AI 工具可通过它创建、查询和修改笔记。");
    b.bullets({{"Toggle: Settings → AI Assistant → Agent API Server; default port 9721, changeable; an automatically generated 256-bit token, made anew by the refresh button; the token is hidden until the eye icon shows it; after a port change \"Restart Server\" applies it. The server listens on this computer only; access from the local network is offered only over TLS, with the certificate's SHA-256 fingerprint pinned in the client.",
                "开关：设置 → AI 助手 → Agent API 服务器；默认端口 9721，可修改；自动生成 256 位令牌，刷新按钮可重新生成；令牌默认隐藏，点眼睛图标显示；修改端口后点“重启服务器”生效。服务器只在本机监听；局域网访问仅通过 TLS 提供，客户端需固定证书的 SHA-256 指纹。"}});
    b.paragraph("Available endpoints (require Authorization: Bearer <token> header):", "可用端点（需在请求头中携带 Authorization: Bearer <token>）：");
    {
        struct Endpoint {
            const char* route;
            const char* en;
            const char* zh;
        };
        static const Endpoint endpoints[] = {
            {"GET /api/v1/notes", "List all notes", "列出所有笔记"},
            {"GET /api/v1/notes/:id", "Get note details", "获取笔记详情"},
            {"POST /api/v1/notes", "Create note (full Markdown)", "创建笔记（支持完整 Markdown）"},
            {"PATCH /api/v1/notes/:id", "Update note (content/meta/tags)", "更新笔记（内容/元数据/标签）"},
            {"DELETE /api/v1/notes/:id", "Delete note", "删除笔记"},
            {"POST /api/v1/notes/:id/resources", "Upload resource", "上传附件资源"},
            {"GET /api/v1/notes/:id/backlinks", "Get backlinks", "获取反向链接"},
            {"GET /api/v1/tags", "List tags (DAG)", "标签列表（DAG 结构）"},
            {"POST /api/v1/tags/ensure", "Batch ensure tags", "批量创建标签"},
            {"PATCH /api/v1/tags/:id", "Update tag", "更新标签"},
            {"DELETE /api/v1/tags/:id", "Delete tag (cascade)", "删除标签（级联）"},
            {"GET /api/v1/reminders", "List reminders", "提醒列表"},
            {"POST /api/v1/reminders", "Create reminder", "创建提醒"},
            {"PATCH /api/v1/reminders/:id", "Update reminder", "更新提醒"},
            {"DELETE /api/v1/reminders/:id", "Delete reminder", "删除提醒"},
            {"POST /api/v1/links/resolve", "Resolve WikiLinks", "批量解析 WikiLink"},
            {"POST /api/v1/batch", "Batch operations", "批量操作"},
            {"GET /api/v1/search?q=...", "Full-text search", "全文搜索"},
            {"GET /api/v1/search/semantic?q=...", "Semantic search", "语义搜索"},
            {"GET /api/v1/events", "Real-time event stream (SSE)", "实时事件流（SSE）"},
            {"POST /api/v1/ai/chat", "AI chat (SSE streaming)", "AI 对话（SSE 流式）"},
            {"POST /api/v1/mcp", "MCP JSON-RPC adapter", "MCP JSON-RPC 适配器"},
            {"GET /api/v1/status", "Server status (no auth)", "服务器状态（无需认证）"},
        };
        GuideBlock rows{QStringLiteral("bullets")};
        for (const Endpoint& e : endpoints) rows.items << QString::fromLatin1(e.route) + QStringLiteral(" — ") + b.t(e.en, e.zh);
        b.add(rows);
    }
    b.paragraph("Table format: simple tables use the Markdown pipe syntax; tables with merged cells use an HTML table with colspan and rowspan, whose merge structure the API reads; the style attributes background-color, color and text-align of table cells are kept.",
                "表格格式：简单表格使用 Markdown 管道语法；含合并单元格的表格使用带 colspan 和 rowspan 的 HTML 表格，API 会解析其合并结构；单元格的 background-color、color 和 text-align 样式属性会被保留。");
    b.paragraph("Rich text styling: the API's Markdown reader accepts inline HTML beyond Markdown: text colour (a span with a color style), background highlight (a mark with a background style), font size (a span with a font-size in em), underline (u) and combinations; 16 preset text colours, 16 highlight colours and 4 font-size scales (0.85 / 1.0 / 1.2 / 1.5), nestable and mixable with Markdown emphasis.",
                "富文本样式：API 的 Markdown 解析器支持超出 Markdown 的行内 HTML：文字颜色（带 color 样式的 span）、背景高亮（带 background 样式的 mark）、字号（以 em 为单位的 font-size 的 span）、下划线（u）及其组合；16 种预设文字颜色、16 种高亮色和 4 种字号（0.85 / 1.0 / 1.2 / 1.5），可嵌套，并可与 Markdown 强调混用。");
    b.paragraph("Advanced: the SSE event stream reports note and tag changes in real time; the AI chat endpoint passes requests on to the configured AI provider; the MCP adapter implements the Model Context Protocol for tool discovery.",
                "高级功能：SSE 事件流实时推送笔记和标签的变化；AI 对话端点把请求转发给已配置的 AI 提供方；MCP 适配器实现 Model Context Protocol，用于工具发现。");
    b.paragraph("Security: 256-bit token authentication, rate limits of 60 writes and 300 reads per minute, request size limits, input sanitising, and permissions for read, create, modify and delete.",
                "安全特性：256 位令牌认证，每分钟 60 次写入和 300 次读取的速率限制，请求大小限制，输入清理，以及读取、创建、修改、删除的权限控制。");
    b.heading("Privacy Controls for AI Access", "AI 访问的隐私控制", 14);
    b.paragraph("Data-flow disclosure: the first time the Agent API is enabled or an AI client is connected, a confirmation dialog explains that notes read by an AI client go to that client's AI provider (such as Anthropic or OpenAI); confidential legal, medical or financial material should not be opened to AI access. The confirmation box must be ticked to go on.",
                "数据流向告知：首次启用 Agent API 或连接 AI 客户端时，确认对话框会说明 AI 客户端读取的笔记会发送给该客户端的 AI 提供方（如 Anthropic 或 OpenAI）；机密的法律、医疗或财务资料不应开放给 AI 访问。必须勾选确认框才能继续。");
    b.paragraph("Permission toggles (Read / Create / Modify / Delete): a new installation allows only Read; Create, Modify and Delete start off.",
                "权限开关（读 / 创建 / 修改 / 删除）：新安装只允许读取；创建、修改和删除默认关闭。");
    b.paragraph("Disable AI Access for a vault: the \"Disable AI Access for this vault\" switch of the Agent API settings turns AI off for one vault, after which every read, search and modify request for it is refused until it is turned on again; each vault has its own switch.",
                "禁用此库的 AI 访问：Agent API 设置中的“禁用此库的 AI 访问”开关为单个笔记库关闭 AI，之后对该库的所有读取、搜索和修改请求都会被拒绝，直到重新开启；每个笔记库有自己的开关。");
    b.paragraph("Emergency pause and activity panel: the \"Pause AI Access\" switch refuses every request until it is turned off; the \"Recent AI Activity\" panel lists time, method, path and status of the last 50 API calls. On unexpected access, pause first, then adjust the permissions.",
                "紧急暂停与活动面板：“暂停 AI 访问”开关在关闭前拒绝所有请求；“最近的 AI 活动”面板列出最近 50 次 API 调用的时间、方法、路径和状态。发现异常访问时，先暂停，再调整权限。");
    b.paragraph("Token storage: the API token lives only in the system keychain, never in the settings file; regenerating it invalidates the old token at once. Without a keychain service it is not remembered after you quit.",
                "Token 存储：API 令牌只保存在系统钥匙串中，从不写入设置文件；重新生成后旧令牌立即失效。没有钥匙串服务时，退出后不会记住它。");
    b.heading("Connect Tessik to AI Coding Assistants (MCP)", "Connect Tessik to AI Coding Assistants (MCP)");
    b.paragraph("Tessik supports the Model Context Protocol and acts as an MCP server for Claude Code, Cursor, Cline, Continue, Zed and other tools, which then read, search, create and update notes inside their conversations.",
                "Tessik 支持 Model Context Protocol，可作为 Claude Code、Cursor、Cline、Continue、Zed 等工具的 MCP 服务器，让它们在对话中读取、搜索、创建和更新笔记。");
    b.heading("Supported Clients", "支持的客户端", 13);
    b.bullets({{"Claude Code", "Claude Code"}, {"Cursor", "Cursor"}, {"Cline", "Cline"}, {"Continue", "Continue"}, {"Zed", "Zed"},
               {"Any tool that supports stdio MCP transport", "任何支持 stdio MCP transport 的工具"}});
    b.heading("Privacy & Security", "隐私与安全", 13);
    b.bullets({{"Data stays local: the connection goes only to this computer, and note content passes through no cloud service of ours.",
                "数据留在本地：连接只到本机，笔记内容不经过我们的任何云服务。"},
               {"Permissions are granular: Read / Create / Modify / Delete, each switched in Settings → AI Assistant → Agent API.",
                "权限细分：读 / 创建 / 修改 / 删除，分别在 设置 → AI 助手 → Agent API 中开关。"},
               {"~/.claude.json is made readable by the current user only (mode 600).", "~/.claude.json 仅当前用户可读（权限 600）。"}});
    return b.take();
}

}  // namespace user_guide_text
