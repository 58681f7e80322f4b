#include "ui/user_guide_page/user_guide_sections.h"

#include "ui/user_guide_page/user_guide_builder.h"

#include <algorithm>

namespace tessik::detail_user_guide_sections {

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
        QList<GuideBlock> (*content)(bool zh);
    };
    namespace t = user_guide_text;
    const Meta metas[] = {
        {"interface", "dashboard_outlined", "Interface Overview", "Understanding the layout", "界面概览", "了解应用布局",
         {"layout", "sidebar", "toolbox", "navigation", "mobile", "landscape"}, {"layout", "sidebar", "toolbar", "mobile", "landscape"}, &t::interfaceSection},
        {"writing", "edit_outlined", "Start Writing", "Create and edit notes", "开始写作", "创建和编辑笔记",
         {"edit", "format", "bold", "italic", "list", "quote", "link", "markdown", "WYSIWYG"},
         {"编辑", "格式", "粗体", "斜体", "列表", "引用", "链接", "markdown", "所见即所得"}, &t::writingSection},
        {"tags", "label_outlined", "Tag System", "Organize your notes", "标签系统", "组织你的笔记",
         {"category", "filter", "nested", "color", "dimension"}, {"分类", "筛选", "嵌套", "颜色", "维度"}, &t::tagsSection},
        {"reminders", "notifications_outlined", "Reminders & Due Dates", "Track important items", "提醒与截止日期", "追踪重要事项",
         {"notification", "date", "alarm", "todo", "calendar"}, {"通知", "日期", "闹钟", "待办", "日历"}, &t::remindersSection},
        {"advanced", "auto_awesome_outlined", "Advanced Features", "Formulas, tables, code blocks", "高级功能", "公式、表格、代码块",
         {"LaTeX", "math", "code", "table", "collapsible", "task list", "mermaid", "diagram", "wikilink", "embed"},
         {"LaTeX", "math", "code", "table", "mermaid", "diagram", "wikilink", "embed"}, &t::advancedSection},
        {"canvas", "dashboard_outlined", "Whiteboard", "Mind maps, flowcharts, node graphs, AI generation", "白板",
         "思维图、流程图、节点连线、AI 生成",
         {"canvas", "whiteboard", "mindmap", "flowchart", "node", "edge", "auto layout", "AI generate", "JSON Canvas", "align",
          "distribute", "style preset", "mermaid"},
         {"画板", "canvas", "白板", "whiteboard", "思维导图", "流程图", "节点", "连线", "自动布局", "auto layout", "AI 生成",
          "JSON Canvas", "对齐", "分布", "样式预设", "mermaid"}, &t::canvasSection},
        {"ink_canvas", "draw_outlined", "Drawing", "Ink, layers, shape snap, vector export", "画板", "笔迹、图层、形状识别、矢量导出",
         {"ink", "handwriting", "draw", "pen", "pencil", "marker", "highlighter", "layers", "shape recognition", "vector", "SVG",
          "eraser", "pressure", "Apple Pencil", "Surface Pen", "stylus", "sketch", "eyedropper"},
         {"手写", "笔迹", "画板", "钢笔", "铅笔", "马克笔", "荧光笔", "图层", "形状识别", "矢量", "SVG", "橡皮", "压感",
          "Apple Pencil", "Surface Pen", "触控笔", "手绘", "取色器"}, &t::inkCanvasSection},
        {"page_ink", "gesture", "Handwriting", "Write & draw over your text — ink and typing coexist", "手写",
         "在文字上随手写、画、圈点 — 墨水与打字共存",
         {"annotation", "annotate", "handwriting", "ink", "markup", "margin notes", "pen", "pencil", "marker", "highlighter",
          "eraser", "Apple Pencil", "Surface Pen", "stylus"},
         {"手写批注", "批注", "标注", "圈点", "墨水", "手写", "钢笔", "铅笔", "马克笔", "荧光笔", "橡皮", "Apple Pencil",
          "Surface Pen", "触控笔"}, &t::pageInkSection},
        {"decoration", "note_alt_outlined", "Decorations", "Stickers / tape / stamps / sticky notes — warm up your notes", "装饰",
         "贴纸 / 胶带 / 印章 / 便签 — 给笔记加点温度",
         {"decoration", "sticker", "tape", "stamp", "sticky note", "journal", "overlay", "drag", "delete", "Material Library",
          "upload image", "image formats", "JPG", "paste", "clipboard", "AI Suggest", "AI Generate", "draw stickers", "tint",
          "color picker"},
         {"装饰", "贴纸", "胶带", "印章", "便签", "sticker", "手账", "布局", "可拖动", "可删除", "素材库", "Material Library",
          "上传图片", "图片格式", "JPG", "粘贴", "paste", "AI 推荐", "AI Suggest", "AI 生成", "AI Generate", "画贴纸"}, &t::decorationSection},
        {"graph", "scatter_plot_outlined", "Knowledge Graph", "Visualize connections", "知识图谱", "可视化笔记关联",
         {"node", "relationship", "network", "backlink"}, {"节点", "关系", "网络", "反向链接", "backlink"}, &t::graphSection},
        {"search", "search_outlined", "Search & Commands", "Find content quickly", "搜索与命令", "快速找到内容",
         {"find", "replace", "Ctrl+F", "Ctrl+P", "command palette", "semantic search"},
         {"查找", "替换", "Ctrl+F", "Ctrl+P", "命令面板", "语义搜索"}, &t::searchSection},
        {"vault", "folder_outlined", "Multiple Vaults", "Independent note spaces", "多笔记库", "独立的笔记空间",
         {"workspace", "switch", "password", "independent"}, {"工作区", "切换", "密码", "独立"}, &t::vaultSection},
        {"security", "shield_outlined", "Security & Encryption", "Protect your privacy", "安全与加密", "保护你的隐私",
         {"password", "encrypt", "AES", "lock", "note password", "privacy"}, {"密码", "加密", "AES", "锁定", "笔记密码", "隐私"}, &t::securitySection},
        {"sync", "sync_outlined", "Sync, Backup & History", "Data safety & recovery", "同步、备份与笔记历史", "数据安全与恢复",
         {"WebDAV", "cloud", "backup", "restore", "conflict", "version", "history", "sandbox", "migration", "data safety"},
         {"WebDAV", "云同步", "备份", "恢复", "冲突", "版本", "历史", "沙盒", "迁移", "数据安全"}, &t::syncSection},
        {"export", "file_download_outlined", "Export", "PDF, Word, Markdown", "导出", "PDF、Word、Markdown",
         {"PDF", "Word", "HTML", "print", "share"}, {"PDF", "Word", "HTML", "打印", "分享"}, &t::exportSection},
        {"import", "file_upload_outlined", "Import Documents", "Word, PPT, PDF, HTML, CSV, JSON, code, images & more", "导入文档",
         "Word、PPT、PDF、HTML、CSV、JSON、代码、图片等",
         {"import", "HTML", "DOCX", "PPTX", "PDF", "TXT", "CSV", "JSON", "code", "image"},
         {"导入", "HTML", "DOCX", "PPTX", "PDF", "TXT", "CSV", "JSON", "代码", "图片"}, &t::importSection},
        {"ai", "auto_awesome", "AI Assistant", "Smart tags, summaries, writing assist, search, Q&A & topic board", "AI 助手",
         "智能标签、摘要、写作辅助、语义搜索、知识问答、主题看板",
         {"AI", "smart", "summary", "translate", "polish", "RAG", "Q&A", "topic"},
         {"AI", "智能", "摘要", "翻译", "润色", "RAG", "问答", "主题"}, &t::aiSection},
        {"note_style", "palette_outlined", "Note Style Customization", "Three-tier style priority system", "笔记样式定制",
         "三层样式优先级个性化", {"font", "color", "theme", "paper", "ink", "page", "drop cap", "cover"},
         {"字体", "颜色", "主题", "纸色", "墨色", "页面", "首字下沉", "封面", "首行缩进", "段首缩进"}, &t::noteStyleSection},
        {"shortcuts", "keyboard_outlined", "Keyboard Shortcuts", "Boost productivity", "快捷键", "提高效率",
         {"Ctrl", "Cmd", "shortcut", "undo", "redo", "Ctrl+Z", "Ctrl+B", "Ctrl+I"},
         {"Ctrl", "Cmd", "shortcut", "undo", "redo", "Ctrl+Z", "Ctrl+B", "Ctrl+I", "hotkey"}, &t::shortcutsSection},
    };
    QList<GuideSection> out;
    for (const Meta& m : metas) {
        GuideSection s;
        s.id = QString::fromLatin1(m.id);
        s.icon = QString::fromLatin1(m.icon);
        s.title = QString::fromUtf8(zh ? m.titleZh : m.titleEn);
        s.subtitle = QString::fromUtf8(zh ? m.subtitleZh : m.subtitleEn);
        s.keywords = zh ? m.keywordsZh : m.keywordsEn;
        s.blocks = m.content(zh);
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
                    if (!i.command.isEmpty()) row["command"] = i.command.toStdString();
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
