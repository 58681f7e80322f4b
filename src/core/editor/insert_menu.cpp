#include "core/editor/insert_menu.h"

#include "utils/bilingual.h"

QString InsertMenuItem::label() const { return bilingual(labelEn, labelZh); }

const QList<InsertMenuItem>& kInsertMenuItems() {
    static const QList<InsertMenuItem> items = {
        {QStringLiteral("link"), QStringLiteral("link"), QStringLiteral("Link"), QStringLiteral("链接"), false},
        {QStringLiteral("image"), QStringLiteral("image"), QStringLiteral("Image"), QStringLiteral("图片"), false},
        {QStringLiteral("codeInline"), QStringLiteral("code"), QStringLiteral("Inline Code"), QStringLiteral("行内代码"),
         false},
        {QStringLiteral("hr"), QStringLiteral("horizontal_rule"), QStringLiteral("Horizontal Rule"),
         QStringLiteral("分隔线"), true},
        {QStringLiteral("table"), QStringLiteral("table"), QStringLiteral("Table"), QStringLiteral("表格"), false},
        {QStringLiteral("fenceCode"), QStringLiteral("braces"), QStringLiteral("Code Block"), QStringLiteral("代码块"),
         false},
        {QStringLiteral("quote"), QStringLiteral("quote"), QStringLiteral("Blockquote"), QStringLiteral("引用"), false},
        {QStringLiteral("fold"), QStringLiteral("unfold"), QStringLiteral("Collapsible Block"), QStringLiteral("折叠块"),
         false},
        {QStringLiteral("attach"), QStringLiteral("attach"), QStringLiteral("Attachment"), QStringLiteral("附件"), false},
        {QStringLiteral("math"), QStringLiteral("function"), QStringLiteral("Math Formula"), QStringLiteral("数学公式"),
         true},
        {QStringLiteral("diagram"), QStringLiteral("schema"), QStringLiteral("Diagram"), QStringLiteral("流程图"), false},
        {QStringLiteral("canvas"), QStringLiteral("dashboard"), QStringLiteral("Whiteboard"), QStringLiteral("白板"),
         false},
        {QStringLiteral("inkCanvas"), QStringLiteral("pen"), QStringLiteral("Drawing"), QStringLiteral("画板"), true},
        {QStringLiteral("decoration"), QStringLiteral("sticker"), QStringLiteral("Decorations"), QStringLiteral("装饰"),
         false},
    };
    return items;
}

QList<InsertMenuItem> filterInsertMenuItems(const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return kInsertMenuItems();
    QList<InsertMenuItem> out;
    for (const auto& item : kInsertMenuItems()) {
        if (item.label().toLower().contains(q) || item.id.toLower().contains(q)) out << item;
    }
    return out;
}

InsertMenuActions::Action InsertMenuActions::forId(const QString& id) const {
    const std::pair<const char*, const Action*> entries[] = {
        {"link", &link},       {"image", &image},   {"codeInline", &codeInline}, {"hr", &hr},
        {"table", &table},     {"fenceCode", &fenceCode}, {"quote", &quote},     {"fold", &fold},
        {"attach", &attach},   {"math", &math},     {"diagram", &diagram},       {"canvas", &canvas},
        {"inkCanvas", &inkCanvas}, {"decoration", &decoration},
    };
    for (const auto& [name, action] : entries) {
        if (id == QLatin1String(name)) return *action;
    }
    return {};
}
