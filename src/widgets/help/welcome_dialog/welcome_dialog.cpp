#include "widgets/help/welcome_dialog/welcome_dialog.h"

#include <algorithm>

WelcomeDialogState::WelcomeDialogState(QObject* parent) : DialogController(DialogTheme::current(), parent) {}

void WelcomeDialogState::setPage(int page) {
    page = std::clamp(page, 0, kPages - 1);
    if (page == page_) return;
    page_ = page;
    Q_EMIT pageChanged();
}

QString WelcomeDialogState::nextLabel() const {
    return page_ >= kPages - 1 ? dialogText("Get Started", "开始使用") : dialogText("Next", "下一步");
}

void WelcomeDialogState::next() {
    if (page_ >= kPages - 1) {
        finish();
        return;
    }
    Q_EMIT pageRequested(page_ + 1);
}

void WelcomeDialogState::previous() {
    if (page_ > 0) Q_EMIT pageRequested(page_ - 1);
}

QVariantList WelcomeDialogState::shortcuts() {
    struct Row {
        const char* icon;
        const char* en;
        const char* zh;
        const char* keys;
    };
    // Fixed texts, the same in both languages, not read from the registry.
    static const Row rows[] = {
        {"add", "New note", "新建笔记", "⌘+N"},
        {"search", "Search notes", "搜索笔记", "⌘+P"},
        {"link", "Insert Wikilink", "插入双链", "⌘+K"},
        {"terminal", "Command palette", "命令面板", "⌘+Shift+P"},
        {"find_in_page", "Find & Replace", "搜索替换", "⌘+F"},
        {"keyboard", "Keyboard shortcuts", "快捷键速查", "F1"},
        {"save", "Save", "保存", "⌘+S"},
        {"folder_open", "Switch vault", "切换笔记库", "⌘+O"},
    };
    QVariantList out;
    for (const Row& r : rows) {
        QString keys = QString::fromUtf8(r.keys);
#ifndef Q_OS_MACOS
        // A keyboard here has no ⌘ key: the same command sits on Ctrl.
        keys.replace(QStringLiteral("⌘"), QStringLiteral("Ctrl"));
#endif
        out << QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(r.icon)},
                           {QStringLiteral("label"), dialogText(r.en, r.zh)},
                           {QStringLiteral("shortcut"), keys}};
    }
    return out;
}

QVariantList WelcomeDialogState::features() {
    struct Chip {
        const char* icon;
        const char* en;
        const char* zh;
    };
    static const Chip chips[] = {
        {"auto_awesome", "AI Writing Assistant", "AI 写作助手"},
        {"api", "AI Agent API", "AI Agent API"},
        {"build", "AI Tool Calling", "AI 工具调用"},
        {"dashboard", "25+ AI Templates", "AI 25+ 专业模板"},
        {"psychology", "RAG Knowledge Q&A", "RAG 知识问答"},
        {"auto_fix_high", "AI Knowledge Organizer", "AI 知识组织"},
        {"link", "Bidirectional Links", "双向链接"},
        {"scatter_plot", "Knowledge Graph", "知识图谱"},
        {"dashboard_customize", "Whiteboard", "白板"},
        {"lock", "End-to-End Encryption", "端到端加密"},
        {"functions", "Math Equations", "数学公式"},
        {"schema", "Mermaid Diagrams", "Mermaid 图表"},
        {"history", "Note History", "笔记历史"},
        {"notifications", "Reminders", "提醒系统"},
        {"unfold_more", "Collapsible Blocks", "折叠块"},
    };
    QVariantList out;
    for (const Chip& c : chips) {
        out << QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(c.icon)},
                           {QStringLiteral("label"), dialogText(c.en, c.zh)}};
    }
    return out;
}

QStringList WelcomeDialogState::tips() {
    return {
        dialogText("Press Ctrl+Shift+P to open the command palette for quick access to any action",
                   "按 Ctrl+Shift+P 打开命令面板，快速执行任何操作"),
        dialogText("Type [[ to create bidirectional links between your notes", "输入 [[ 创建双向链接，连接您的知识"),
        dialogText("Press Ctrl+F to open Find & Replace and quickly locate content",
                   "按 Ctrl+F 打开搜索替换，快速定位笔记内容"),
        dialogText("Press Ctrl+, to open settings and customize your experience",
                   "按 Ctrl+, 打开设置，自定义您的编辑体验"),
    };
}

QCoro::Task<void> showWelcomeDialog(QQuickItem* context) {
    auto* dialog = new WelcomeDialogState();
    DialogPresentation how;
    how.dismissOnOutsideTap = false;
    std::function<bool()> read = [] { return true; };
    QFuture<bool> future = dialogResult<bool>(dialog, read, false);
    if (!presentDialog(context, dialog, QStringLiteral("widgets/help/welcome_dialog/WelcomeDialog.qml"), how)) {
        delete dialog;
        co_return;
    }
    co_await future;
}
