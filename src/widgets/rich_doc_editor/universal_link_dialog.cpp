#include "widgets/rich_doc_editor/universal_link_dialog.h"

#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <algorithm>

namespace detail_universal_link_dialog {

bool startsUrlMode(const QString& target) {
    return target.startsWith(QLatin1String("http")) || target.startsWith(QLatin1String("www.")) ||
           target.startsWith(QLatin1String("file:"));
}

}  // namespace detail_universal_link_dialog

UniversalLinkDialogState::UniversalLinkDialogState(QString displayText, QString target, std::optional<QString> title,
                                                   Sources sources, QObject* parent)
    : QObject(parent),
      sources_(std::move(sources)),
      title_(title.value_or(bilingual(QStringLiteral("Insert WikiLink"), QStringLiteral("插入双链")))),
      fieldText_(target),
      target_(target),
      displayText_(std::move(displayText)),
      urlMode_(detail_universal_link_dialog::startsUrlMode(target)) {}

bool UniversalLinkDialogState::isUrlTarget(const QString& t) {
    return t.startsWith(QLatin1String("http")) || t.startsWith(QLatin1String("www.")) ||
           t.contains(QLatin1String("://")) || t.startsWith(QLatin1String("mailto:")) ||
           t.startsWith(QLatin1String("file:"));
}

std::pair<QString, QString> UniversalLinkDialogState::prefillFromSelection(const QString& s) {
    static const QRegularExpression wiki(QStringLiteral("^\\[\\[([^\\]]+)\\]\\]\\z"));
    static const QRegularExpression markdown(QStringLiteral("^\\[([^\\]]+)\\]\\(([^)]+)\\)\\z"));
    if (const auto m = wiki.match(s); m.hasMatch()) {
        const QString inner = m.captured(1);
        const int bar = int(inner.indexOf(QLatin1Char('|')));
        if (bar < 0) return {inner, inner};
        return {inner.mid(bar + 1), inner.left(bar)};
    }
    if (const auto m = markdown.match(s); m.hasMatch()) return {m.captured(1), m.captured(2)};
    if (s.startsWith(QLatin1String("http")) || s.startsWith(QLatin1String("file:"))) return {s, s};
    return {s, QString()};
}

double UniversalLinkDialogState::blockListHeight(int blocks) { return std::clamp(blocks * 36.0 + 8, 40.0, 150.0); }

bool UniversalLinkDialogState::canPickFile() const { return FileOpenDialog::hasInstance(); }

QString UniversalLinkDialogState::hintLine() const {
    if (urlMode_ && target_.startsWith(QLatin1String("file:")))
        return bilingual(QStringLiteral("• Will insert local file link"), QStringLiteral("• 将插入本地文件链接"));
    if (urlMode_) return bilingual(QStringLiteral("• Will insert external web link"), QStringLiteral("• 将插入外部 Web 链接"));
    if (asBlock_)
        return bilingual(QStringLiteral("• Will insert block reference (standalone block)"),
                         QStringLiteral("• 将插入块引用 (独立块)"));
    return bilingual(QStringLiteral("• Will insert note reference (WikiLink)"),
                     QStringLiteral("• 将插入笔记引用 (WikiLink)"));
}

QString UniversalLinkDialogState::noteLine() const {
    if (blocks_.isEmpty())
        return bilingual(QStringLiteral("Click \"Load headings/blocks\" to browse headings and paragraphs"),
                         QStringLiteral("点击\"加载标题/块列表\"浏览目标笔记的标题和段落"));
    if (!selectedBlock_) {
        if (asBlock_)
            return bilingual(
                QStringLiteral("Click an item to select a block, or leave empty to reference the entire note"),
                QStringLiteral("点击列表项选择块，或留空引用整篇笔记"));
        return bilingual(QStringLiteral("Click a heading to quickly insert [[Note#Heading]] link"),
                         QStringLiteral("点击标题可快速插入 [[笔记#标题]] 链接"));
    }
    const QString preview = blocks_.value(*selectedBlock_).preview;
    const QString shown = preview.size() > 30 ? preview.left(30) + QStringLiteral("...") : preview;
    return bilingual(QStringLiteral("Selected: "), QStringLiteral("已选择: ")) + shown;
}

QString UniversalLinkDialogState::blockPickerHeading() const {
    return asBlock_ ? bilingual(QStringLiteral("Select block (optional)"), QStringLiteral("选择块 (可选)"))
                    : bilingual(QStringLiteral("Select heading/block (optional)"), QStringLiteral("选择标题/块 (可选)"));
}

QString UniversalLinkDialogState::refreshLabel() const {
    return blocks_.isEmpty() ? bilingual(QStringLiteral("Load headings/blocks"), QStringLiteral("加载标题/块列表"))
                             : bilingual(QStringLiteral("Refresh"), QStringLiteral("刷新"));
}

QString UniversalLinkDialogState::targetLabel() const {
    return urlMode_ ? bilingual(QStringLiteral("Link URL (URL / File)"), QStringLiteral("链接地址 (URL / File)"))
                    : bilingual(QStringLiteral("Note title / search"), QStringLiteral("笔记标题 / 搜索"));
}

QString UniversalLinkDialogState::targetIcon() const {
    if (!urlMode_) return QStringLiteral("search");
    return fieldText_.startsWith(QLatin1String("file:")) ? QStringLiteral("folder_open") : QStringLiteral("public");
}

void UniversalLinkDialogState::editTarget(const QString& text) {
    fieldText_ = text;
    target_ = text;
    const QString t = text.trimmed();
    suggestions_.clear();
    if (!t.isEmpty() && !isUrlTarget(t) && sources_.queryWikiLinks) suggestions_ = sources_.queryWikiLinks(t);
    Q_EMIT changed();
}

void UniversalLinkDialogState::settleTarget() {
    const QString t = fieldText_.trimmed();
    const bool url = isUrlTarget(t);
    if (target_ == t && url == urlMode_) return;
    target_ = t;
    urlMode_ = url;
    Q_EMIT changed();
}

void UniversalLinkDialogState::chooseSuggestion(const QString& suggestion) {
    fieldText_ = suggestion;
    target_ = suggestion;
    urlMode_ = false;
    suggestions_.clear();
    if (displayText_.isEmpty()) {
        const int hash = int(suggestion.indexOf(QLatin1Char('#')));
        displayText_ = hash >= 0 && hash < suggestion.size() - 1 ? suggestion.mid(hash + 1) : suggestion;
    }
    Q_EMIT changed();
}

void UniversalLinkDialogState::editDisplayText(const QString& text) {
    displayText_ = text;
    Q_EMIT changed();
}

void UniversalLinkDialogState::setAsBlock(bool on) {
    asBlock_ = on;
    Q_EMIT changed();
}

void UniversalLinkDialogState::setRefMode(const QString& mode) {
    if (mode == QLatin1String("reference") || mode == QLatin1String("embed")) refMode_ = mode;
    Q_EMIT changed();
}

void UniversalLinkDialogState::setRefPreview(const QString& preview) {
    if (preview == QLatin1String("title") || preview == QLatin1String("snippet") || preview == QLatin1String("full"))
        refPreview_ = preview;
    Q_EMIT changed();
}

void UniversalLinkDialogState::clickBlock(int index) {
    if (index < 0 || index >= blocks_.size()) return;
    if (selectedBlock_ == index) {
        selectedBlock_.reset();
        blockId_.clear();
        if (!asBlock_) target_ = loadedTitle_;
        Q_EMIT changed();
        return;
    }
    const auto& b = blocks_.at(index);
    selectedBlock_ = index;
    blockId_ = b.blockId;
    if (!asBlock_) {
        if (b.kind.startsWith(QLatin1String("heading"))) {
            const QString h = b.headingText.value_or(b.preview);
            target_ = loadedTitle_ + QLatin1Char('#') + h;
            if (displayText_.isEmpty()) displayText_ = h;
        } else {
            target_ = loadedTitle_ + QStringLiteral("#^") + b.blockId;
            if (displayText_.isEmpty()) displayText_ = b.preview;
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> UniversalLinkDialogState::loadBlocks() {
    QString title = target_.trimmed();
    const int hash = int(title.indexOf(QLatin1Char('#')));
    if (hash > 0) title = title.left(hash);
    title = title.trimmed();
    if (title.isEmpty() || (title == loadedTitle_ && !blocks_.isEmpty()) || !sources_.fetchNoteBlocks) co_return;
    QPointer<UniversalLinkDialogState> self(this);
    loading_ = true;
    Q_EMIT changed();
    std::optional<QList<links::NoteBlockInfo>> got;
    try {
        auto fetch = sources_.fetchNoteBlocks(title);
        got = co_await std::move(fetch);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[LinkDialog] loading blocks failed:" << e.what();
    }
    if (!self) co_return;
    if (got) {
        blocks_ = *got;
        loadedTitle_ = title;
        selectedBlock_.reset();
        blockId_.clear();
    } else {
        blocks_.clear();
    }
    loading_ = false;
    Q_EMIT changed();
}

QCoro::Task<> UniversalLinkDialogState::pickFile() {
    QPointer<UniversalLinkDialogState> self(this);
    std::optional<QString> path;
    try {
        auto picking = FileOpenDialog::instance().pickFile();
        path = co_await std::move(picking);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[LinkDialog] file dialog failed:" << e.what();
    }
    if (!self || !path || path->isEmpty()) co_return;
    const QString uri = QUrl::fromLocalFile(*path).toString(QUrl::FullyEncoded);
    fieldText_ = uri;
    target_ = uri;
    urlMode_ = true;
    suggestions_.clear();
    if (displayText_.isEmpty()) displayText_ = QFileInfo(*path).fileName();
    Q_EMIT changed();
}

bool UniversalLinkDialogState::confirm() {
    const QString t = target_.trimmed();
    if (t.isEmpty() || closed_) return false;
    UniversalLinkResult r;
    const bool url = isUrlTarget(t);
    r.type = url ? QStringLiteral("md") : QStringLiteral("wiki");
    r.target = t;
    r.text = displayText_.trimmed().isEmpty() ? t : displayText_.trimmed();
    r.asBlock = asBlock_ && !url;
    r.refMode = refMode_;
    r.refPreview = refPreview_;
    r.blockId = blockId_.trimmed();
    result_ = r;
    closed_ = true;
    Q_EMIT finished();
    return true;
}

void UniversalLinkDialogState::cancel() {
    if (closed_) return;
    closed_ = true;
    result_.reset();
    Q_EMIT finished();
}

QVariantList UniversalLinkDialogState::blockRows() const {
    QVariantList rows;
    for (int i = 0; i < blocks_.size(); ++i) {
        const auto& b = blocks_.at(i);
        QString icon = QStringLiteral("short_text");
        if (b.kind.startsWith(QLatin1String("heading"))) icon = QStringLiteral("title");
        else if (b.kind == QLatin1String("code")) icon = QStringLiteral("code");
        else if (b.kind == QLatin1String("list")) icon = QStringLiteral("format_list_bulleted");
        rows.append(QVariantMap{{QStringLiteral("icon"), icon},
                                {QStringLiteral("preview"), b.preview},
                                {QStringLiteral("tag"), QStringLiteral("^") + b.blockId},
                                {QStringLiteral("selected"), selectedBlock_ == i}});
    }
    return rows;
}

QVariantMap UniversalLinkDialogState::texts() const {
    auto t = [](const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    return {{QStringLiteral("displayLabel"), t("Display text (optional)", "显示文本 (可选)")},
            {QStringLiteral("targetHint"), t("Paste URL, select file, or enter title...", "粘贴网址、选择文件 或 输入标题...")},
            {QStringLiteral("selectFile"), t("Select local file", "选择本地文件")},
            {QStringLiteral("standalone"), t("Show as standalone block", "作为独立块显示")},
            {QStringLiteral("mode"), t("Mode:", "模式：")},
            {QStringLiteral("reference"), t("Reference", "引用")},
            {QStringLiteral("embed"), t("Embed", "嵌入")},
            {QStringLiteral("preview"), t("Preview:", "预览：")},
            {QStringLiteral("title"), t("Title only", "仅标题")},
            {QStringLiteral("snippet"), t("Title + Snippet", "标题+摘要")},
            {QStringLiteral("full"), t("Full content", "完整内容")},
            {QStringLiteral("cancel"), t("Cancel", "取消")},
            {QStringLiteral("insert"), t("Insert", "插入")}};
}

void UniversalLinkDialogState::refreshBlocks() { auto loading = loadBlocks(); }

void UniversalLinkDialogState::chooseFile() { auto picking = pickFile(); }
