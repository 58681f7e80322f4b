#include "widgets/toolbox/templates_tab.h"

#include "core/templates/template_text.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"
#include "widgets/dialogs/dialog_theme.h"

#include <QtCore/QDebug>



TemplatesTabState::TemplatesTabState(Inputs inputs, QObject* parent) : QObject(parent), inputs_(std::move(inputs)) {
    // The library's own rescans (folder watch, another tab, the picker)
    // reach the cards too.
    connect(&library(), &TemplateManager::changed, this, [this] {
        if (loading_ || library().loading()) return;
        full_ = library().fullTemplates();
        snippets_ = library().snippetTemplates();
        Q_EMIT changed();
    });
}

TemplatesTabState::~TemplatesTabState() { *alive_ = false; }

TemplateManager& TemplatesTabState::library() const {
    return inputs_.library ? *inputs_.library : TemplateManager::instance();
}

void TemplatesTabState::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    Q_EMIT changed();
}

void TemplatesTabState::setPage(int page) {
    page = page == 1 ? 1 : 0;
    if (page == page_) return;
    page_ = page;
    Q_EMIT changed();
}

void TemplatesTabState::setCategory(const QString& key) {
    if (key == category_) return;
    category_ = key;
    Q_EMIT changed();
}

QList<TemplateItem> TemplatesTabState::shownFull() const {
    return template_text::applyFilter(template_text::applyCategory(full_, category_), search_);
}

QList<TemplateItem> TemplatesTabState::shownSnippets() const { return template_text::applyFilter(snippets_, search_); }

QString TemplatesTabState::previewOf(const TemplateItem& item) {
    if (item.summary && !item.summary->trimmed().isEmpty()) return item.summary->trimmed();
    return template_text::firstParagraph(item.content);
}

QColor TemplatesTabState::accentFor(const std::optional<QString>& category) {
    const QString c = category.value_or(QString());
    if (c == QLatin1String("work")) return QColor(0x4B7BEC);
    if (c == QLatin1String("study")) return QColor(0xFF9F43);
    if (c == QLatin1String("research")) return QColor(0xA29BFE);
    if (c == QLatin1String("life")) return QColor(0x00B894);
    return QColor(0x9BA4B5);
}

QVariantList TemplatesTabState::cardsOf(const QList<TemplateItem>& items) const {
    QVariantList out;
    for (const TemplateItem& t : items) {
        QStringList chips;
        for (const QString& tag : t.tags.mid(0, 2)) chips << tag;
        out << QVariantMap{{QStringLiteral("name"), t.name},
                           {QStringLiteral("emoji"), t.emoji && !t.emoji->isEmpty() ? *t.emoji : QStringLiteral("🧩")},
                           {QStringLiteral("preview"), previewOf(t)},
                           {QStringLiteral("category"), t.category ? template_text::categoryLabel(*t.category) : QString()},
                           {QStringLiteral("accent"), accentFor(t.category)},
                           {QStringLiteral("tags"), chips}};
    }
    return out;
}

QVariantList TemplatesTabState::fullCards() const { return cardsOf(shownFull()); }

QVariantList TemplatesTabState::snippetCards() const { return cardsOf(shownSnippets()); }

QVariantList TemplatesTabState::categories() const { return template_text::categoryChips(); }

QString TemplatesTabState::folderText() const {
    const std::optional<QString> dir = library().templateDir();
    if (!dir || dir->isEmpty()) return bilingual(QStringLiteral("Not Set"), QStringLiteral("未设置"));
    return *dir;
}

void TemplatesTabState::setPaper(const QString& paperHex) {
    const bool dark = QVrelativeLuminance(QVcolorWithFallback(paperHex, Qt::white)) < 0.5;
    if (dark == darkPaper_) return;
    darkPaper_ = dark;
    Q_EMIT colorsChanged();
}

QColor TemplatesTabState::textColor() const {
    return darkPaper_ ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0, 0, 0, 0.87f);
}

QColor TemplatesTabState::accent() const { return darkPaper_ ? QColor(0x82B1FF) : DialogTheme::current().primary; }

void TemplatesTabState::load() {
    auto loading = loadTemplates();
    QCoro::connect(std::move(loading), this, [] {});
}

QCoro::Task<void> TemplatesTabState::loadTemplates() {
    if (loading_) co_return;
    loading_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    TemplateManager& lib = library();
    try {
        auto restoring = lib.initPersistentTemplateDir(false);
        co_await std::move(restoring);
        if (alive.expired()) co_return;
        if (const std::optional<QString> dir = lib.templateDir(); dir && !dir->isEmpty()) {
            auto reading = lib.setRootDir(*dir);
            co_await std::move(reading);
            if (alive.expired()) co_return;
        }
        full_ = lib.fullTemplates();
        snippets_ = lib.snippetTemplates();
    } catch (...) {
        // The pages keep what they showed.
        qWarning().noquote() << "[TemplatesTab] loading the templates failed:" << failureMessage(std::current_exception());
    }
    if (alive.expired()) co_return;
    loading_ = false;
    Q_EMIT changed();
}

void TemplatesTabState::pickFolder() {
    std::weak_ptr<bool> alive = alive_;
    auto picking = [](TemplatesTabState* self, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
        auto choosing = self->library().pickTemplateRoot();
        co_await std::move(choosing);
        if (alive.expired()) co_return;
        auto reading = self->loadTemplates();
        co_await std::move(reading);
    }(this, alive);
    QCoro::connect(std::move(picking), this, [] {});
}

void TemplatesTabState::insert(int page, int index) {
    const QList<TemplateItem> items = page == 1 ? shownSnippets() : shownFull();
    if (index < 0 || index >= items.size() || !inputs_.onInsertTemplate) return;
    const TemplateItem& t = items[index];
    auto inserting = inputs_.onInsertTemplate(t.content, t.tags, page == 1 ? TemplateType::snippet : TemplateType::full);
    QCoro::connect(std::move(inserting), this, [] {});
}

void TemplatesTabState::openAiAssistant() {
    if (inputs_.onOpenAiAssistant) inputs_.onOpenAiAssistant();
}

QString TemplatesTabState::bilingualText(const QString& en, const QString& zh) const { return bilingual(en, zh); }
