// The guide's sections on the window's layout and on writing.
#include "ui/user_guide_page/user_guide_builder.h"

namespace user_guide_text {

QList<GuideBlock> interfaceSection(bool zh) {
    Builder b(zh);
    GuideBlock diagram{QStringLiteral("layoutDiagram")};
    diagram.items = {b.t("Nav", "导航栏"), b.t("Sidebar", "侧边栏"), b.t("Editor", "编辑器"), b.t("Panel", "面板"),
                     b.t("System Area", "系统区域"), b.t("Editor Area", "编辑区域")};
    b.add(diagram);
    b.grid({b.item("menu", "Activity Bar", "导航栏", "Library, Calendar, Tags, Topics, Graph + Vault, Center, Settings, Help",
                   "笔记库、日历、标签、主题、图谱 + 切库、库中心、设置、帮助", "primary"),
            b.item("list_alt", "Sidebar", "侧边栏", "Search, Notes, View modes", "搜索、笔记列表、视图切换", "secondary"),
            b.item("edit_document", "Editor", "编辑器", "Writing area, Toolbar", "写作区域、工具栏", "tertiary"),
            b.item("info_outline", "Info Panel", "信息面板", "Outline, Properties, Links, Templates, Page",
                   "大纲、属性、链接、模板、页面", "outline")});
    b.featureCard("view_sidebar_outlined", "Activity Bar", "导航栏（Activity Bar）",
                  "The narrow strip at the far left: its upper half holds the dimension icons, its lower half the system buttons.",
                  "最左侧的窄条：上半部分是维度图标，下半部分是系统按钮。");
    b.bullets({{"Library (🔍): the default view of all notes, in three list modes: title list, date tree and card grid (2 cards per row with a preview of the first paragraph, one column on narrow widths).",
                "笔记库（🔍）：默认视图，显示全部笔记，有三种列表模式：标题列表、日期树和卡片网格（每行 2 张卡片，预览首段；窄屏时为一列）。"},
               {"Tags (🏷): the tag hierarchy, where a tag may have several parents; a click shows the notes under a tag.",
                "标签（🏷）：标签层级，一个标签可以有多个父标签；点击即可查看标签下的笔记。"},
               {"Topics (⚛): browse notes by topic, with a search bar for quick filtering.", "主题（⚛）：按主题浏览笔记，搜索栏可快速筛选。"}});
    b.bullets({{"Switch Vault (📁): switch to another vault; the current vault's name stands beside the icon.",
                "切库（📁）：切换到另一个笔记库，图标旁显示当前库名。"},
               {"Vault Center (🗄): the maintenance center for sync, backup, statistics and more.",
                "库中心（🗄）：同步、备份、统计等的维护中心。"},
               {"Settings (⚙): the settings panel (editor, appearance, AI, shortcuts and more).",
                "设置（⚙）：设置面板（编辑器、外观、AI、快捷键等）。"},
               {"Help (❓): a menu with the user guide, the feature tour, the shortcut cheat sheet and About; the guide's search box finds sections by keyword.",
                "帮助（❓）：包含用户指南、功能导览、快捷键速查和关于的菜单；指南的搜索框可按关键词查找章节。"}});
    b.featureCard("system_update_alt_rounded", "Check for Updates", "检查更新",
                  "Help → About → Check for Updates checks by hand; when a new version exists, the About dialog names it and \"Download\" opens its download page, and a dot on the Help icon tells of it. \"Automatically check for updates\" in the About dialog lets the application check by itself.",
                  "帮助 → 关于 → 检查更新 可手动检查；有新版本时，关于对话框会显示它，“前往下载”打开下载页面，帮助图标上的圆点也会提示。关于对话框中的“自动检查更新”让应用自行检查。");
    b.featureCard("list_alt_outlined", "Sidebar", "侧边栏（Sidebar）",
                  "Right of the activity bar: the search box, the focus area, the note list and the signal panel; its content follows the chosen dimension.",
                  "位于导航栏右侧：搜索框、焦点区、笔记列表和信号面板；内容随所选维度变化。");
    b.bullets({{"Search box: filters notes as you type; with AI enabled it also searches by meaning and splits the results into \"Semantic Results\" and \"Keyword Results\". The ^ button beside the sort button hides or shows the search bar together with the focus area (compact mode, for landscape screens), and Ctrl+F shows it again.",
                "搜索框：随输入筛选笔记；启用 AI 后还会按语义搜索，并把结果分为“语义结果”和“关键词结果”。排序按钮旁的 ^ 按钮可隐藏或显示搜索栏和焦点区（紧凑模式，适合横屏），Ctrl+F 可再次显示。"},
               {"Focus area: under the search box, collapsed by default into one row with the counts of Today / Last 7 days / Pinned notes; expanded, it filters by Today, Last 7 days or Pinned (a second click clears the filter) and lists the notes edited last; whether it is expanded is remembered.",
                "焦点区：位于搜索框下方，默认折叠为一行，显示今天 / 最近 7 天 / 置顶笔记的数量；展开后可按今天、最近 7 天或置顶筛选（再次点击取消筛选），并列出最近编辑的笔记；展开或折叠状态会被记住。"},
               {"Filter: the filter icon beside the sort button opens and closes the filter panel (time range, note type, task status, tags and more); while filters are active a badge shows how many dimensions are in force. The command palette (Ctrl+Shift+P) finds it under \"Filter\".",
                "筛选：排序按钮旁的筛选图标打开或关闭筛选面板（时间范围、笔记类型、任务状态、标签等）；筛选生效时，角标显示生效的维度数。命令面板（Ctrl+Shift+P）中输入“筛选”也能找到它。"},
               {"View switching: the view buttons switch between title list, date tree and card grid, and each dimension remembers its last choice. Cards show the note's first page as the editor draws it, with its header style, paper and ink; notes locked by a note password show only a lock and are not decrypted.",
                "视图切换：视图按钮在标题列表、日期树和卡片网格之间切换，每个维度记住上次的选择。卡片按编辑器的样子展示笔记的第一页，包括页眉风格、纸色和墨色；设有笔记密码的笔记只显示锁，不会被解密。"},
               {"Sorting: the Library sorts by modified time, created time, title, reminder time or file size (notes with reminders first, in ascending order; file size largest first).",
                "排序：笔记库可按修改时间、创建时间、标题、提醒时间或文件大小排序（有提醒的笔记按时间升序排在最前；文件大小从大到小）。"},
               {"Note list: a click opens a note, Ctrl+click selects several, right-click opens the context menu (rename, tags, export, move and more).",
                "笔记列表：单击打开笔记，Ctrl+单击可多选，右键打开上下文菜单（重命名、标签、导出、移动等）。"}});
    b.featureCard("monitor_heart_outlined", "Signal Panel", "信号面板",
                  "The signal panel at the bottom of the sidebar shows the state of the system in three icons, from left to right:",
                  "侧边栏底部的信号面板用三个图标显示系统状态，从左到右依次为：");
    b.bullets({{"System: green ready, red error, blue syncing, orange saving.", "系统状态：绿色就绪，红色出错，蓝色同步中，橙色保存中。"},
               {"☁ Cloud Sync: opens the sync page of the maintenance center (enable sync, check the state, resolve conflicts); its colour shows the health of sync.",
                "☁ 云同步：打开维护中心的同步页（开启同步、查看状态、处理冲突）；颜色表示同步健康状况。"},
               {"🔔 Reminders: highlighted while reminders are pending; on hover it breaks them down into note reminders, overdue tasks and standalone reminders.",
                "🔔 提醒：有待处理提醒时高亮；悬停时按笔记提醒、逾期任务和独立提醒分别列出。"}});
    b.tip("Ctrl+Shift+B folds or unfolds the sidebar.", "Ctrl+Shift+B 折叠或展开侧边栏。");
    b.featureCard("tab_outlined", "Multi-Tab", "多标签页",
                  "Several notes open at once in a tab bar; each tab's background takes its note's paper colour.",
                  "多篇笔记同时在标签栏中打开；每个标签的背景取其笔记的纸色。");
    b.bullets({{"New note: the + button at the end of the tab bar or Ctrl+N.", "新建笔记：标签栏末尾的 + 按钮或 Ctrl+N。"},
               {"Switch tabs: a click, or Ctrl+Tab / Ctrl+Shift+Tab.", "切换 Tab：点击，或 Ctrl+Tab / Ctrl+Shift+Tab。"},
               {"Close tab: the × on the tab, Ctrl+W or a middle click.", "关闭 Tab：标签上的 ×、Ctrl+W 或鼠标中键。"}});
    b.tip("A dot (●) marks tabs with unsaved changes.", "圆点（●）标记有未保存修改的标签页。");
    b.featureCard("checklist_outlined", "Multi-Select & Batch Operations", "多选与批量操作",
                  "Select, pin, tag, export and delete many notes at once.", "一次选中多篇笔记进行置顶、打标签、导出和删除。");
    b.bullets({{"Enter multi-select: Ctrl+click a note.", "进入多选：Ctrl+单击笔记。"},
               {"Drag select: in multi-select mode, dragging over notes selects them and dragging over selected notes deselects them.",
                "拖拽选择：多选模式下，拖过笔记即选中，拖过已选中的笔记即取消选中。"},
               {"Range select: Shift+click selects every note between two.", "范围选择：Shift+单击选中两篇笔记之间的全部笔记。"},
               {"Toolbar actions: Select All, Invert Selection (↔ button) and Exit Multi-Select; right-click the selection to pin, tag, hide or move the notes together.",
                "工具栏操作：全选、反选（↔ 按钮）和退出多选；右键选中的笔记可一起置顶、打标签、隐藏或移动。"},
               {"Tag view: right-clicking a tag offers \"Select notes under this tag\" and \"Delete notes under this tag\".",
                "标签视图：右键标签可选择“选中此标签下的笔记”和“删除此标签下的笔记”。"},
               {"Batch Cross-Vault Transfer: right-click the selection for \"Move to Another Vault\" or \"Copy to Another Vault\"; the target vault's password is asked once, all notes go in one batch, and a note that fails does not stop the others.",
                "批量跨库转移：右键选中的笔记，选择“移动到其他笔记库”或“复制到其他笔记库”；目标库密码只需输入一次，全部笔记一次转移，某篇失败不会影响其他笔记。"}});
    b.featureCard("dashboard_customize_outlined", "Right Toolbox", "右侧工具箱（Toolbox）",
                  "A capsule-shaped handle on the editor's right edge opens the toolbox; Ctrl+; opens and closes it from the keyboard.",
                  "编辑器右边缘的胶囊形把手打开工具箱；键盘上按 Ctrl+; 打开或关闭。");
    b.bullets({{"Outline (≡): the heading tree (H1 to H6) of the note; a click jumps to the heading. Task items are listed too.",
                "大纲（≡）：笔记的标题树（H1 至 H6），点击即跳转到该标题；任务项也会列出。"}});
    b.featureCard("more_vert_outlined", "Note Context Menu", "笔记右键菜单", "Right-click a note in the list.", "在笔记列表中右键单击笔记。");
    b.bullets({{"Pin / Unpin: pinned notes stay at the top.", "置顶/取消置顶：置顶的笔记固定在最上方。"},
               {"Rename...: edit the title.", "修改标题...：修改笔记标题。"},
               {"Edit Tags", "编辑标签"},
               {"Remind me...: a reminder linked to the note.", "提醒我...：与笔记关联的提醒。"},
               {"Copy Internal Link: the note's wiki link to the clipboard.", "复制内部链接：把笔记的 Wiki 链接复制到剪贴板。"},
               {"Lock Note...: a note password for this note alone.", "锁定笔记...：为这篇笔记单独设置笔记密码。"},
               {"Move to Another Vault: tags and creation date are preserved; the target comes from the recent list or from \"Browse other location...\", and a folder that is not a vault gets a message while the confirm button stays disabled.",
                "移动到其他笔记库：保留标签和创建日期；目标可从最近列表选择或通过“浏览其他位置...”选择，所选文件夹不是笔记库时会给出提示，确认按钮保持禁用。"},
               {"Copy to Another Vault: the creation date is preserved by default; an option in the dialog resets it to now.",
                "复制到其他笔记库：默认保留创建日期；对话框中的选项可将其重置为当前时间。"},
               {"Move to Trash: recoverable from Vault Center → Trash.", "移到回收站：可在 库中心 → 回收站 中恢复。"}});
    b.featureCard("mouse_outlined", "Editor Context Menu", "编辑器右键菜单",
                  "Right-click in the editor opens a menu grouped by how often its entries are used.", "在编辑器中右键打开按使用频率分组的菜单。");
    b.bullets({{"Cut / Copy / Paste / Paste Plain at the top.", "剪切 / 复制 / 粘贴 / 纯文本粘贴 位于最上方。"},
               {"Format ▶: bold, italic, highlight, text colour, font size and other inline formats.", "格式 ▶：粗体、斜体、高亮、文字颜色、字号等行内格式。"},
               {"Paragraph ▶: heading levels, list types, quotes, collapsible blocks, alignment (left, center, right, justify).",
                "段落 ▶：标题级别、列表类型、引用、折叠块、对齐（左、中、右、两端）。"},
               {"Insert ▶: symbols, formulas, images, tables, links, attachments, code blocks.", "插入 ▶：符号、公式、图片、表格、链接、附件、代码块。"},
               {"Find & Replace and Print as document-wide entries.", "查找与替换、打印为整篇文档的操作。"}});
    b.featureCard("fullscreen_outlined", "Focus Mode", "专注模式",
                  "F11 hides the sidebar, the navigation bar and the toolbox and shows only the editor; the same key leaves it, and so does expanding the sidebar.",
                  "F11 隐藏侧边栏、导航栏和工具箱，只显示编辑器；再按一次即退出，展开侧边栏也会退出。");
    b.featureCard("short_text_rounded", "Footer Status Bar", "底部状态条",
                  "A discreet footer at the editor's bottom right shows the word count and the page zoom.",
                  "编辑器右下角的低调状态条显示字数和页面缩放。");
    return b.take();
}

QList<GuideBlock> writingSection(bool zh) {
    Builder b(zh);
    b.paragraph("Create a note with the + button at the top of the sidebar or with Ctrl+N; new notes are saved automatically and take their title from the first line.",
                "点击侧边栏顶部的 + 按钮或按 Ctrl+N 创建笔记；新笔记自动保存，标题取自第一行。");
    b.heading("Editor Toolbar", "编辑器工具栏", 16);
    GuideBlock demo{QStringLiteral("toolbarDemo")};
    demo.grid = {{QStringLiteral("format_bold"), b.t("Bold", "粗体"), QStringLiteral("Ctrl+B"), QString(), QStringLiteral("editor.toggleBold")},
                 {QStringLiteral("format_italic"), b.t("Italic", "斜体"), QStringLiteral("Ctrl+I"), QString(), QStringLiteral("editor.toggleItalic")},
                 {QStringLiteral("format_underline"), b.t("Underline", "下划线"), QStringLiteral("Ctrl+U"), QString(),
                  QStringLiteral("editor.toggleUnderline")},
                 {QStringLiteral("title"), b.t("Heading", "标题"), QStringLiteral("—"), QString()},
                 {QStringLiteral("format_list_bulleted"), b.t("List", "列表"), QStringLiteral("—"), QString()},
                 {QStringLiteral("code"), b.t("Code", "代码"), QStringLiteral("—"), QString()}};
    b.add(demo);
    b.paragraph("The Insert (＋) menu of the toolbar opens in full, with every entry visible at once and nothing hidden behind a scrollbar.",
                "工具栏的“插入”（＋）菜单完整展开，所有选项一目了然，不藏在滚动条后面。");
    b.bulletPanel({{"Insert (＋): the grouped insert menu: link, image, table, code, formula and more.",
                    "插入（＋）：分组的插入菜单：链接、图片、表格、代码、公式等。"}});
    b.heading("Handwriting", "页面手写", 16);
    b.paragraph("While \"Page handwriting\" is on in Settings → Editor, the editor toolbar has a \"Handwrite\" button: switched on, it lets you write or mark up anywhere on the page (over text, in the margins, in blank space) with a mouse, trackpad or stylus; switched off, typing resumes. Handwriting scrolls with the page and is saved, encrypted, with the note.",
                "在 设置 → 编辑器 中打开“页面手写”后，编辑器工具条上会有“手写”按钮：打开后可用鼠标、触控板或触控笔在页面任何位置（文字上、页边、空白处）书写或批注；关闭后恢复打字。手写随页面滚动，并随笔记加密保存。");
    b.bulletPanel({{"Four pens: pen, pencil, marker and highlighter, each remembering the colour and width last used with it.",
                    "四支笔：钢笔、铅笔、马克笔和荧光笔，各自记住上次使用的颜色和粗细。"},
                   {"The colour dot and the width button pick a colour and the stroke width.", "颜色圆点和宽度按钮用于选择颜色和笔迹粗细。"},
                   {"With \"Stylus auto-starts handwriting\" on, bringing a stylus to the page enters handwriting by itself; Done returns to typing.",
                    "打开“触控笔自动进入手写”后，触控笔靠近页面即自动进入手写；点“完成”回到打字。"},
                   {"Keyboard: Ctrl+Shift+I toggles handwriting, Esc leaves it.", "键盘：Ctrl+Shift+I 切换手写，Esc 退出。"},
                   {"In handwriting a long note still scrolls: mouse wheel or trackpad, or a two-finger swipe on a touch screen.",
                    "手写时长笔记仍可滚动：鼠标滚轮或触控板，触摸屏上双指滑动。"},
                   {"Writing near the bottom leaves more room below the text, so the page grows as you write.",
                    "在页面底部书写时，文字下方会留出更多空间，页面随书写变长。"},
                   {"Handwriting follows its paragraph: inserting or deleting text above it moves the ink up or down with the paragraph it belongs to.",
                    "手写跟随所在段落：在其上方插入或删除文字时，墨迹随所属段落上下移动。"},
                   {"Two erasers: \"Stroke\" removes a whole stroke at a touch, \"Partial\" erases only what it touches.",
                    "两种橡皮：“整笔”一碰即擦除整条笔迹，“局部”只擦去碰到的部分。"},
                   {"Undo, redo and clear are always at hand; clear asks first, and undo brings the ink back.",
                    "撤销、重做和清空随手可用；清空会先询问，撤销即可找回墨迹。"},
                   {"While handwriting, undo and redo (Ctrl+Z / Ctrl+Y) act on the ink only, never on the text.",
                    "手写时，撤销和重做（Ctrl+Z / Ctrl+Y）只作用于墨迹，不影响文字。"},
                   {"The handwriting toolbar can be dragged anywhere and its position is remembered; a double-click on the handle at its left end resets it.",
                    "手写工具条可拖到任意位置并记住位置；双击其左端的手柄即复位。"},
                   {"The toolbar lies in a row or a column, switched by its orientation button; the choice is remembered.",
                    "工具条可横排或竖排，用方向按钮切换；选择会被记住。"}});
    b.heading("Inline Formatting", "行内格式", 16);
    b.paragraph("Beyond bold, italic and underline, the editor offers further inline formats through the toolbar or the right-click menu.",
                "除了粗体、斜体和下划线，编辑器还通过工具栏或右键菜单提供更多行内格式。");
    b.bulletPanel({{"Strikethrough: draws a line through text to mark deletion or completion.", "删除线：在文字上画一条线，表示删除或已完成。"},
                   {"Inline code: shows text as a monospace code snippet.", "行内代码：以等宽字体显示代码片段。"},
                   {"Highlight: a background colour for emphasis, 16 preset highlight colours.", "高亮：用背景色强调，16 种预设高亮色。"},
                   {"Text color: the foreground colour, 16 preset colours.", "文字颜色：前景色，16 种预设颜色。"},
                   {"Font size: the size of the selected text: 0.85x / 1.0x / 1.2x / 1.5x.", "字号：所选文字的大小：0.85x / 1.0x / 1.2x / 1.5x。"},
                   {"Superscript / Subscript: written as inline LaTeX, for example $x^2$ or $H_2O$.", "上标 / 下标：用行内 LaTeX 书写，例如 $x^2$ 或 $H_2O$。"},
                   {"Clear formatting (Ctrl+Shift+Space): removes every inline style from the selected text.",
                    "清除格式（Ctrl+Shift+Space）：移除所选文字的全部行内样式。"}});
    b.heading("Block Reordering", "块排序", 16);
    b.paragraph("Paragraphs, tables, images, formulas and other content blocks can be reordered in two ways.",
                "段落、表格、图片、公式等内容块可以用两种方式调整顺序。");
    b.bulletPanel({{"🖱️ Mouse drag: hovering over the editor's left gutter reveals the drag handle ⠿; press and drag to move the block.",
                    "🖱️ 鼠标拖拽：悬停在编辑器左侧空白处会出现拖拽手柄 ⠿，按住拖动即可移动该块。"},
                   {"⌨️ Keyboard: put the cursor in a block and press Alt+↑ or Alt+↓ to move it up or down.",
                    "⌨️ 键盘：把光标放在块中，按 Alt+↑ 或 Alt+↓ 上移或下移。"}});
    b.heading("Find & Replace", "查找与替换", 16);
    b.paragraph("Find and replace text within the current note.", "在当前笔记中查找和替换文字。");
    b.bulletPanel({{"Ctrl+F: opens the find bar for the current note; selected text is filled in as the search term.",
                    "Ctrl+F：打开当前笔记的查找栏；已选中的文字自动填为搜索词。"},
                   {"Ctrl+H: opens the find and replace bar; the ▶ arrow at the left of the find bar also expands the replace row.",
                    "Ctrl+H：打开查找替换栏；查找栏左侧的 ▶ 箭头也可展开替换行。"},
                   {"F3 / Enter / ↓ and Shift+F3 / Shift+Enter / ↑: next match and previous match.", "F3 / Enter / ↓ 与 Shift+F3 / Shift+Enter / ↑：下一个与上一个匹配。"},
                   {"The search covers all text: paragraphs, headings, list items, tasks and the like.", "搜索覆盖所有文字：段落、标题、列表项、任务等。"},
                   {"Three option chips in the bar: Aa case-sensitive, whole word, .* regular expression.", "查找栏中的三个选项：Aa 区分大小写、全词匹配、.* 正则表达式。"},
                   {"The replace field's two icons: replace the current match, or replace every match.", "替换框的两个图标：替换当前匹配，或全部替换。"},
                   {"Esc closes the find bar; clicking outside it does not close it, so editing can go on.", "Esc 关闭查找栏；点击栏外不会关闭，可以继续编辑。"}});
    b.tip("Undo and redo reach back within the current editing session only; earlier versions are kept as automatic snapshots in the note's history.",
          "撤销和重做只在本次编辑会话内有效；更早的版本以自动快照的形式保存在笔记历史中。");
    return b.take();
}

QList<GuideBlock> noteStyleSection(bool zh) {
    Builder b(zh);
    b.paragraph("Each note has its own page: header style, paper colour and texture, ink colour and font. The editor draws the style a note carries, set on another device or through the Agent API; this version for Linux has no style editor of its own.",
                "每篇笔记都有自己的页面：页眉风格、纸张颜色与纹理、墨色和字体。编辑器按笔记自带的样式绘制（样式可在其他设备上或通过 Agent API 设置）；Linux 版的这一版本没有自己的样式编辑器。");
    b.featureCard("zoom_in_outlined", "Page Zoom — See the whole page or zoom into details", "页面缩放 — 看清整页或放大细节",
                  "Holding Ctrl and turning the wheel, or pinching on a trackpad, scales the page from 25% to 400%. The percentage button in the bottom-right corner opens a slider with a \"Reset\" link back to 100%. Zoom changes the view only: the font size stays and exports and prints keep the real size; Ctrl + +/- changes the font size instead.",
                  "按住 Ctrl 滚动滚轮或在触控板上双指捏合，可把页面缩放到 25% 至 400%。右下角的百分比按钮打开滑块，其中的“重置”链接回到 100%。缩放只改变视图：字号不变，导出和打印保持实际大小；要改变字号请用 Ctrl + +/-。");
    b.featureCard("layers_outlined", "Three-tier style priority", "三层样式优先级",
                  "Every style field falls back on its own: a note without its own paper colour takes its kind's, and a kind without one takes the global default.",
                  "每个样式字段都单独回退：笔记没有自己的纸色时使用其类型的纸色，类型也没有时使用全局默认值。");
    b.bulletPanel({{"Priority: note > kind > global: each field falls back on its own.", "优先级：单篇 > 类型 > 全局：每个字段单独回退。"},
                   {"📝 A note's own style is saved with the note and synchronised with it.", "📝 单篇笔记的样式随笔记保存并随笔记同步。"}});
    return b.take();
}

}  // namespace user_guide_text
