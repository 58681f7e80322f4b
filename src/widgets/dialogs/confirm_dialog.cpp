#include "widgets/dialogs/confirm_dialog.h"

#include <algorithm>

ConfirmDialogState::ConfirmDialogState(ConfirmDialogOptions options, QObject* parent)
    : DialogController(DialogTheme::forPaper(options.surface, options.ink), parent),
      options_(std::move(options)),
      result_(options_.cancelId) {}

QColor ConfirmDialogState::panelColor() const {
    QColor c = theme()->surface();
    c.setAlphaF(float(std::clamp(options_.surfaceOpacity, 0.0, 1.0)));
    return c;
}

QVariantList ConfirmDialogState::choices() const {
    QVariantList out;
    for (const ConfirmChoice& c : options_.choices) {
        out << QVariantMap{{QStringLiteral("id"), c.id}, {QStringLiteral("label"), c.label}, {QStringLiteral("kind"), c.kind}};
    }
    return out;
}

void ConfirmDialogState::choose(const QString& id) {
    if (!isOpen()) return;
    result_ = options_.cancelId;
    for (const ConfirmChoice& c : options_.choices) {
        if (c.id == id) result_ = id;
    }
    finish();
}

QCoro::Task<QString> showConfirmDialog(QQuickItem* context, ConfirmDialogOptions options) {
    const QString fallback = options.cancelId;
    const bool outsideCloses = options.dismissOnOutsideTap;
    auto* dialog = new ConfirmDialogState(std::move(options));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 115);
    how.dismissOnOutsideTap = outsideCloses;
    QString chosen = co_await runDialog<QString>(context, dialog, QStringLiteral("widgets/dialogs/ConfirmDialog.qml"), how,
                                                 fallback);
    co_return chosen;
}

ConfirmDialogOptions openLocalFileQuestion(const QString& path) {
    ConfirmDialogOptions s;
    s.title = dialogText("Open this file?", "打开此文件？");
    s.text = dialogText("The link points to a file on this computer. It will open in the app your system uses for it.",
                        "此链接指向本机上的文件，将用系统为它指定的应用打开。");
    s.detail = path;
    s.iconName = QStringLiteral("folder_open");
    s.choices = {{QStringLiteral("cancel"), dialogText("Cancel", "取消")},
                 {QStringLiteral("open"), dialogText("Open", "打开"), QStringLiteral("filled")}};
    return s;
}

ConfirmDialogOptions deleteBlockQuestion(const QColor& surface, const QColor& ink) {
    ConfirmDialogOptions s;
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

ConfirmDialogOptions discardRotationQuestion() {
    ConfirmDialogOptions s;
    s.title = dialogText("Discard rotation?", "放弃旋转？");
    s.text = dialogText("You rotated this image but haven't saved yet. Save before closing?",
                        "你旋转了这张图片但还没保存。关闭前要保存吗？");
    s.iconName = QStringLiteral("rotate_right");
    s.choices = {{QStringLiteral("cancel"), dialogText("Cancel", "取消")},
                 {QStringLiteral("discard"), dialogText("Discard", "放弃"), QStringLiteral("danger")},
                 {QStringLiteral("save"), dialogText("Save", "保存"), QStringLiteral("filled")}};
    return s;
}
