#include "widgets/dialogs/template_picker.h"

#include "core/templates/template_text.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/dialog_theme.h"

#include <QtCore/QDebug>



TemplatePickerState::TemplatePickerState(TemplateManager& library, QColor ink, QColor paper, QObject* parent)
    : DialogController(DialogTheme::forPaper(paper, ink), parent), library_(library), ink_(ink), paper_(paper) {
    // The library's own rescans show on the next build.
    connect(&library_, &TemplateManager::changed, this, &TemplatePickerState::changed);
}

TemplatePickerState::~TemplatePickerState() { *alive_ = false; }

void TemplatePickerState::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    Q_EMIT changed();
}

void TemplatePickerState::setTab(int tab) {
    tab = tab == 1 ? 1 : 0;
    if (tab == tab_) return;
    tab_ = tab;
    Q_EMIT changed();
}

void TemplatePickerState::setCategory(const QString& key) {
    if (key == category_) return;
    category_ = key;
    Q_EMIT changed();
}

QList<TemplateItem> TemplatePickerState::shown() const {
    if (tab_ == 1) return template_text::applyFilter(library_.snippetTemplates(), search_);
    return template_text::applyFilter(template_text::applyCategory(library_.fullTemplates(), category_), search_);
}

QString TemplatePickerState::previewOf(const TemplateItem& item) {
    if (item.type == TemplateType::full && item.summary && !item.summary->trimmed().isEmpty()) return item.summary->trimmed();
    return template_text::previewContent(item.content);
}

QVariantList TemplatePickerState::cards() const {
    QVariantList out;
    for (const TemplateItem& t : shown()) {
        QString title = t.name;
        if (t.subtitle && !t.subtitle->isEmpty()) title += QStringLiteral(" — ") + *t.subtitle;
        out << QVariantMap{{QStringLiteral("emoji"), t.emoji && !t.emoji->isEmpty() ? *t.emoji : QStringLiteral("🧩")},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("preview"), previewOf(t)},
                           {QStringLiteral("tags"), QStringList(t.tags.mid(0, 4))}};
    }
    return out;
}

QVariantList TemplatePickerState::categories() const { return template_text::categoryChips(); }

QString TemplatePickerState::emptyText() const {
    const QString root = rootText();
    return bilingual(QStringLiteral("No templates found\nPlease check: ") + root +
                         QStringLiteral("\nShould contain subdirectories: zh/ or en/ (by language) and snippets/\nWith .md files inside"),
                     QStringLiteral("没有找到模板\n请检查：") + root +
                         QStringLiteral("\n应包含子目录：zh/ 或 en/（按语言）和 snippets/\n并放置 .md 文件"));
}

void TemplatePickerState::choose(int index) {
    if (!isOpen()) return;
    const QList<TemplateItem> items = shown();
    if (index < 0 || index >= items.size()) return;
    chosen_ = items[index];
    finish();
}

void TemplatePickerState::pickFolder() {
    auto picking = library_.pickTemplateRoot();
    QCoro::connect(std::move(picking), this, [this] { Q_EMIT changed(); });
}

void TemplatePickerState::refresh() {
    auto scanning = library_.reload();
    QCoro::connect(std::move(scanning), this, [this] { Q_EMIT changed(); });
}

void TemplatePickerState::close() {
    if (isOpen()) finish();
}

QString TemplatePickerState::bilingualText(const QString& en, const QString& zh) const { return bilingual(en, zh); }

QCoro::Task<void> openTemplatePicker(QQuickItem* context, QColor inkColor, TemplateSelection onSelected, QColor paperColor,
                                     TemplateManager* library) {
    TemplateManager& lib = library ? *library : TemplateManager::instance();
    auto ensuring = lib.ensureRootOrPick();
    const bool hasRoot = co_await std::move(ensuring);
    if (!hasRoot) co_return;
    // What is on disk now; a failing scan reaches the caller.
    auto scanning = lib.reload();
    co_await std::move(scanning);
    auto* dialog = new TemplatePickerState(lib, inkColor, paperColor);
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    const std::optional<TemplateItem> none;
    auto running = runDialog<std::optional<TemplateItem>>(context, dialog, QStringLiteral("widgets/dialogs/TemplatePicker.qml"),
                                                          how, none);
    const std::optional<TemplateItem> chosen = co_await std::move(running);
    if (!chosen || !onSelected) co_return;
    auto selecting = onSelected(chosen->content, chosen->tags, chosen->type, chosen->kind);
    co_await std::move(selecting);
}
