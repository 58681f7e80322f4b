#include "widgets/toolbar/symbol_formula_panel.h"

#include "core/math/latex_symbol_database.h"

#include <QtCore/QPointer>

namespace tessik::detail_symbol_formula_panel {

QStringList uniqueInOrder(const QStringList& ids) {
    QStringList out;
    for (const QString& id : ids) {
        if (!out.contains(id)) out << id;
    }
    return out;
}

}  // namespace tessik::detail_symbol_formula_panel

SymbolFormulaPanelState::SymbolFormulaPanelState(SymbolFormulaPanelOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      currentTab_(clampedTab(options_.initialTab)),
      category_(defaultCategory(currentTab_)),
      favorites_(tessik::detail_symbol_formula_panel::uniqueInOrder(options_.favoriteIds)) {
    if (!options_.clock) options_.clock = Clock::system();
    const auto text = [this](const char* key, const char* en, const char* zh) {
        texts_[QString::fromLatin1(key)] = dialogText(en, zh);
    };
    texts_[QStringLiteral("tabLatex")] = QStringLiteral("LaTeX ∑");
    texts_[QStringLiteral("tabUnicode")] = QStringLiteral("Unicode Ω");
    texts_[QStringLiteral("tabFavorites")] = QStringLiteral("★ ") + dialogText("Favorites", "收藏");
    text("searchHint", "Name, keyword, \\cmd...", "名称、关键词、\\命令...");
    text("close", "Close", "关闭");
    text("date", "Date", "日期");
    text("time", "Time", "时间");
    text("dateTooltip", "Insert current date", "插入当前日期");
    text("timeTooltip", "Insert current time", "插入当前时间");
}

std::optional<QString> SymbolFormulaPanelState::defaultCategory(int tab) {
    if (tab == 0) return QStringLiteral("templates");
    if (tab == 1) return QStringLiteral("unicode_math");
    return std::nullopt;
}

QString SymbolFormulaPanelState::dateText(const QDateTime& at) {
    const QDate d = at.date();
    return QStringLiteral("%1/%2/%3").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0')).arg(d.year());
}

QString SymbolFormulaPanelState::timeText(const QDateTime& at) {
    const QTime t = at.time();
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

void SymbolFormulaPanelState::setCurrentTab(int tab) {
    tab = clampedTab(tab);
    if (tab == currentTab_) return;
    currentTab_ = tab;
    query_.clear();
    category_ = defaultCategory(tab);
    Q_EMIT changed();
}

void SymbolFormulaPanelState::setQuery(const QString& text) {
    const QString q = text.trimmed();
    if (q == query_) return;
    query_ = q;
    Q_EMIT changed();
}

void SymbolFormulaPanelState::setSelectedCategory(std::optional<QString> category) {
    if (category == category_) return;
    category_ = std::move(category);
    Q_EMIT changed();
}

void SymbolFormulaPanelState::toggleCategory(const QString& id) {
    setSelectedCategory(category_ == id ? std::nullopt : std::optional<QString>(id));
}

QVariantList SymbolFormulaPanelState::categoryChips() const {
    QVariantList out;
    if (currentTab_ == 2) return out;
    const QStringList& ids =
        currentTab_ == 0 ? LatexSymbolDatabase::latexCategoryIds() : LatexSymbolDatabase::unicodeCategoryIds();
    for (const SymbolCategory& c : LatexSymbolDatabase::categories()) {
        if (!ids.contains(c.id)) continue;
        out << QVariantMap{{QStringLiteral("id"), c.id}, {QStringLiteral("name"), c.name()}, {QStringLiteral("on"), category_ == c.id}};
    }
    return out;
}

QStringList SymbolFormulaPanelState::rowIds() const {
    QList<SymbolEntry> found;
    if (!query_.isEmpty()) {
        found = LatexSymbolDatabase::search(query_);
    } else if (currentTab_ == 2) {
        for (const SymbolEntry& e : LatexSymbolDatabase::symbols()) {
            if (favorites_.contains(e.id)) found << e;
        }
    } else if (category_) {
        found = LatexSymbolDatabase::getByCategory(*category_);
    } else {
        found = LatexSymbolDatabase::inCategories(currentTab_ == 0 ? LatexSymbolDatabase::latexCategoryIds()
                                                                   : LatexSymbolDatabase::unicodeCategoryIds());
    }
    QStringList out;
    for (const SymbolEntry& e : found) out << e.id;
    return out;
}

QVariantList SymbolFormulaPanelState::rows() const {
    QVariantList out;
    for (const QString& id : rowIds()) {
        const SymbolEntry* e = LatexSymbolDatabase::byId(id);
        out << QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("glyph"), e->glyph},
                           {QStringLiteral("isTemplate"), e->isTemplate},
                           {QStringLiteral("favorite"), favorites_.contains(id)},
                           {QStringLiteral("tooltip"), chipTooltip(id)}};
    }
    return out;
}

QString SymbolFormulaPanelState::emptyText() const {
    if (currentTab_ == 2 && query_.isEmpty())
        return dialogText("Right-click a symbol to add to favorites", "右键点击符号可添加到收藏");
    return dialogText("No match", "无匹配");
}

QString SymbolFormulaPanelState::chipTooltip(const QString& id) const {
    const SymbolEntry* e = LatexSymbolDatabase::byId(id);
    if (!e) return {};
    const QString action = favorites_.contains(id) ? dialogText("Right-click to remove from favorites", "右键取消收藏")
                                                   : dialogText("Right-click to add to favorites", "右键添加到收藏");
    return e->tooltip() + QLatin1Char('\n') + action;
}

void SymbolFormulaPanelState::setHostFavorites(const QStringList& ids) {
    favorites_ = tessik::detail_symbol_formula_panel::uniqueInOrder(ids);
    Q_EMIT changed();
}

void SymbolFormulaPanelState::tapSymbol(const QString& id) {
    const SymbolEntry* e = LatexSymbolDatabase::byId(id);
    if (!e) return;
    // The panel has no matrix generator: its matrix row gives a 2 × 2 matrix with slots.
    if (e->latex == QLatin1String(LatexSymbolDatabase::kMatrixMarker)) {
        insert(QStringLiteral("\\begin{pmatrix} · & · \\\\ · & · \\end{pmatrix}"), true);
        return;
    }
    insert(e->latex, !e->isUnicode());
}

QDateTime SymbolFormulaPanelState::now() const { return options_.clock->nowLocal(); }

void SymbolFormulaPanelState::insertDate() { insert(dateText(now()), false); }

void SymbolFormulaPanelState::insertTime() { insert(timeText(now()), false); }

void SymbolFormulaPanelState::insert(const QString& text, bool isLatex) {
    if (options_.onInsert) options_.onInsert(text, isLatex);
}

void SymbolFormulaPanelState::toggleFavorite(const QString& id) {
    if (!favorites_.removeOne(id)) favorites_ << id;
    Q_EMIT changed();
    if (options_.onFavoritesChanged) options_.onFavoritesChanged(favorites_);
}

void SymbolFormulaPanelState::close() {
    if (options_.onClose) options_.onClose();
}

SymbolFormulaPanelDialog::SymbolFormulaPanelDialog(SymbolFormulaPanelOptions options, QColor surface, QColor ink,
                                                   QObject* parent)
    : DialogController(DialogTheme::forPaper(surface, ink), parent),
      panel_(new SymbolFormulaPanelState(std::move(options), this)),
      surface_(surface.isValid() ? surface : theme()->surface()),
      ink_(ink.isValid() ? ink : theme()->onSurface()) {}

void SymbolFormulaPanelDialog::dismiss() {
    if (isOpen()) finish();
}

QCoro::Task<> showSymbolFormulaPanelDialog(QQuickItem* context, SymbolFormulaPanelOptions options, QColor surface,
                                           QColor ink, std::function<void()>* closer) {
    auto* dialog = new SymbolFormulaPanelDialog(std::move(options), surface, ink);
    QPointer<SymbolFormulaPanelDialog> guarded(dialog);
    if (closer) *closer = [guarded] {
        if (guarded) guarded->dismiss();
    };
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    how.barrier = QColor(0, 0, 0, 66);
    auto shown = runDialog<bool>(context, dialog, QStringLiteral("widgets/toolbar/SymbolFormulaPanelDialog.qml"), how, false);
    co_await std::move(shown);
}
