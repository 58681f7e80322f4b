#include "widgets/editor_pane/source_link_dialog.h"

#include "platform/file_open_dialog.h"
#include "utils/color_utils.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

SourceLinkDialogState::SourceLinkDialogState(links::LinkDraft draft, QStringList titles, QColor paper, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      paper_(paper.isValid() ? paper : QColor(Qt::white)),
      ink_(QVgetHighContrastInkColor(paper_)),
      titles_(std::move(titles)),
      target_(draft.target),
      display_(draft.text),
      isAddress_(links::opensAsAddress(draft.target)) {
    texts_[QStringLiteral("title")] = dialogText("Insert Link", "插入链接");
    texts_[QStringLiteral("hint")] = dialogText("Paste URL, select file or enter title...", "粘贴网址、选择文件 或 输入标题...");
    texts_[QStringLiteral("display")] = dialogText("Display Text (Optional)", "显示文本 (可选)");
    texts_[QStringLiteral("file")] = dialogText("Select local file", "选择本地文件");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("insert")] = dialogText("Insert", "插入");
}

QString SourceLinkDialogState::kindLine() const {
    if (!isAddress_) return dialogText("• Will insert note reference (WikiLink)", "• 将插入笔记引用 (WikiLink)");
    if (target_.startsWith(QLatin1String("file:"))) return dialogText("• Will insert local file link", "• 将插入本地文件链接");
    return dialogText("• Will insert external web link", "• 将插入外部 Web 链接");
}

QString SourceLinkDialogState::targetLabel() const {
    return isAddress_ ? dialogText("Link Address (URL / File)", "链接地址 (URL / File)")
                      : dialogText("Note Title / Search", "笔记标题 / 搜索");
}

QString SourceLinkDialogState::targetIcon() const {
    if (!isAddress_) return QStringLiteral("search");
    return target_.startsWith(QLatin1String("file:")) ? QStringLiteral("folder_open") : QStringLiteral("public");
}

void SourceLinkDialogState::targetEdited(const QString& text) {
    const QString q = text.trimmed();
    target_ = q;
    isAddress_ = links::isLinkAddress(q);
    suggestions_.clear();
    if (!q.isEmpty() && !isAddress_) {
        const QString wanted = q.toLower();
        for (const QString& t : titles_) {
            if (t.toLower().contains(wanted)) suggestions_ << t;
        }
    }
    Q_EMIT changed();
}

void SourceLinkDialogState::displayEdited(const QString& text) {
    display_ = text;
    Q_EMIT changed();
}

void SourceLinkDialogState::chooseSuggestion(const QString& title) {
    target_ = title;
    isAddress_ = false;
    suggestions_.clear();
    ++targetSerial_;
    if (display_.isEmpty()) {
        display_ = title;
        ++displaySerial_;
    }
    Q_EMIT changed();
}

void SourceLinkDialogState::pickFile() {
    if (!FileOpenDialog::hasInstance()) return;
    QPointer<SourceLinkDialogState> self = this;
    auto run = [](QPointer<SourceLinkDialogState> self) -> QCoro::Task<void> {
        std::optional<QString> path;
        try {
            auto picking = FileOpenDialog::instance().pickFile();
            path = co_await std::move(picking);
        } catch (...) {
            co_return;
        }
        if (self && path && !path->isEmpty()) self->takeFile(*path);
    };
    QCoro::connect(run(self), this, [] {});
}

void SourceLinkDialogState::takeFile(const QString& path) {
    target_ = QUrl::fromLocalFile(path).toString();
    isAddress_ = true;
    suggestions_.clear();
    ++targetSerial_;
    if (display_.isEmpty()) {
        display_ = QFileInfo(path).fileName();
        ++displaySerial_;
    }
    Q_EMIT changed();
}

void SourceLinkDialogState::insert() {
    if (!isOpen()) return;
    const QString t = target_.trimmed();
    if (t.isEmpty()) return;
    const QString d = display_.trimmed();
    result_ = links::LinkChoice{links::isLinkAddress(t) ? QStringLiteral("md") : QStringLiteral("wiki"), t, d.isEmpty() ? t : d};
    finish();
}

void SourceLinkDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

namespace SourceLinkDialog {
QCoro::Task<std::optional<links::LinkChoice>> show(QQuickItem* context, links::LinkDraft draft, QStringList titles,
                                                   QColor paper) {
    auto* dialog = new SourceLinkDialogState(std::move(draft), std::move(titles), paper);
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<links::LinkChoice>>(
        context, dialog, QStringLiteral("widgets/editor_pane/SourceLinkDialog.qml"), how, std::nullopt);
}
}  // namespace SourceLinkDialog
