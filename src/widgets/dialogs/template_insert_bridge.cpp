#include "widgets/dialogs/template_insert_bridge.h"

#include "core/templates/template_text.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/template_picker.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

QCoro::Task<bool> TemplateInsertBridge::askReplace(QQuickItem* context, QColor paperColor) {
    ConfirmDialogOptions o;
    o.title = bilingual(QStringLiteral("Confirm Replace"), QStringLiteral("确认替换"));
    o.text = bilingual(QStringLiteral("This template will replace all current content. Continue?"),
                       QStringLiteral("应用此模板将替换当前全部内容，是否继续？"));
    o.choices = {{QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
                 {QStringLiteral("replace"), bilingual(QStringLiteral("Replace"), QStringLiteral("替换")), QStringLiteral("filled")}};
    o.cancelId = QStringLiteral("none");
    o.surface = paperColor;
    auto asking = showConfirmDialog(context, std::move(o));
    const QString answer = co_await std::move(asking);
    co_return answer == QLatin1String("replace");
}

QCoro::Task<void> TemplateInsertBridge::apply(TemplateInsertOps ops, QString content, QStringList tags, TemplateType type,
                                             std::optional<NoteKind> kind) {
    QString text = template_text::stripFrontMatter(content);
    if (type == TemplateType::snippet) {
        if (ops.isWysiwyg) ops.insertRich(text);
        else ops.insertSource(text);
    } else {
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
        const QString body = ops.getBody().trimmed();
        if (body.size() > 10 || body.contains(QLatin1Char('\n'))) {
            auto asking = ops.confirmReplace();
            const bool yes = co_await std::move(asking);
            if (!yes) co_return;
        }
        ops.replaceAll(text);
        auto storing = ops.applyTags(template_text::mergeTags(ops.getTags(), tags));
        co_await std::move(storing);
        if (kind) ops.setKind(*kind);
    }
    if (ops.afterInsert) ops.afterInsert();
}

void TemplateInsertBridge::openPicker(QQuickItem* context, QColor inkColor, QColor paperColor, TemplateInsertOps ops,
                                      TemplateManager* library) {
    QPointer<QQuickItem> where(context);
    if (!ops.confirmReplace) {
        ops.confirmReplace = [where, paperColor]() -> QCoro::Task<bool> {
            if (!where) co_return false;
            auto asking = askReplace(where.data(), paperColor);
            co_return co_await std::move(asking);
        };
    }
    TemplateSelection onSelected = [ops](QString content, QStringList tags, TemplateType type,
                                         std::optional<NoteKind> kind) {
        return apply(ops, std::move(content), std::move(tags), type, kind);
    };
    TemplateManager* lib = library ? library : &TemplateManager::instance();
    auto opening = openTemplatePicker(context, inkColor, std::move(onSelected), paperColor, lib);
    QCoro::connect(std::move(opening), lib, [] {});
}
