#include "widgets/dialogs/confirm_dialog.h"

#include <algorithm>

ConfirmDialogState::ConfirmDialogState(ConfirmDialogSpec spec, QObject* parent)
    : DialogController(DialogTheme::forPaper(spec.surface, spec.ink), parent),
      spec_(std::move(spec)),
      result_(spec_.cancelId) {}

QColor ConfirmDialogState::panelColor() const {
    QColor c = theme()->surface();
    c.setAlphaF(float(std::clamp(spec_.surfaceOpacity, 0.0, 1.0)));
    return c;
}

QVariantList ConfirmDialogState::choices() const {
    QVariantList out;
    for (const ConfirmChoice& c : spec_.choices) {
        out << QVariantMap{{QStringLiteral("id"), c.id}, {QStringLiteral("label"), c.label}, {QStringLiteral("kind"), c.kind}};
    }
    return out;
}

void ConfirmDialogState::choose(const QString& id) {
    if (!isOpen()) return;
    result_ = spec_.cancelId;
    for (const ConfirmChoice& c : spec_.choices) {
        if (c.id == id) result_ = id;
    }
    finish();
}

QCoro::Task<QString> showConfirmDialog(QQuickItem* context, ConfirmDialogSpec spec) {
    const QString fallback = spec.cancelId;
    auto* dialog = new ConfirmDialogState(std::move(spec));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 115);
    how.dismissOnOutsideTap = true;
    QString chosen = co_await runDialog<QString>(context, dialog, QStringLiteral("widgets/dialogs/ConfirmDialog.qml"), how,
                                                 fallback);
    co_return chosen;
}

ConfirmDialogSpec openLocalFileQuestion(const QString& path) {
    ConfirmDialogSpec s;
    s.title = dialogText("Open this file?", "打开此文件？");
    s.text = dialogText("The link points to a file on this computer. It will open in the app your system uses for it.",
                        "此链接指向本机上的文件，将用系统为它指定的应用打开。");
    s.detail = path;
    s.iconName = QStringLiteral("folder_open");
    s.choices = {{QStringLiteral("cancel"), dialogText("Cancel", "取消")},
                 {QStringLiteral("open"), dialogText("Open", "打开"), QStringLiteral("filled")}};
    return s;
}

ConfirmDialogSpec deleteBlockQuestion(const QColor& surface, const QColor& ink) {
    ConfirmDialogSpec s;
    s.surface = surface;
    s.ink = ink;
    s.surfaceOpacity = 0.98;
    s.title = dialogText("Delete this block?", "删除此块？");
    s.text = dialogText("This action cannot be undone.", "此操作不可撤销。");
    s.iconName = QStringLiteral("delete_outline");
    s.choices = {{QStringLiteral("cancel"), dialogText("Cancel", "取消")},
                 {QStringLiteral("delete"), dialogText("Delete", "删除"), QStringLiteral("danger")}};
    return s;
}

ConfirmDialogSpec discardRotationQuestion() {
    ConfirmDialogSpec s;
    s.title = dialogText("Discard rotation?", "放弃旋转？");
    s.text = dialogText("You rotated this image but haven't saved yet. Save before closing?",
                        "你旋转了这张图片但还没保存。关闭前要保存吗？");
    s.iconName = QStringLiteral("rotate_right");
    s.choices = {{QStringLiteral("cancel"), dialogText("Cancel", "取消")},
                 {QStringLiteral("discard"), dialogText("Discard", "放弃"), QStringLiteral("danger")},
                 {QStringLiteral("save"), dialogText("Save", "保存"), QStringLiteral("filled")}};
    return s;
}
