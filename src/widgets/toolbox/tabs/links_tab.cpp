#include "widgets/toolbox/tabs/links_tab.h"

#include "core/derived/derived_service.h"
#include "models/note_model.h"
#include "services/knowledge_service/knowledge_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <algorithm>
#include <cmath>

namespace tessik::detail_links_tab {

QString indexedTextOf(const QString& noteId) {
    const DerivedService& derived = DerivedService::instance();
    if (!derived.isInitialized() || noteId.isEmpty()) return {};
    const std::optional<SearchIndexEntry> entry = derived.getSearchEntry(noteId);
    return entry ? entry->plainText.toString() : QString();
}

}  // namespace tessik::detail_links_tab

LinksTabState::LinksTabState(LinksTabInputs inputs, QObject* parent) : QObject(parent), inputs_(std::move(inputs)) {
    segment_ = std::clamp(inputs_.initialSegment, 0, 3);
    // Saves and other clients change the indexes: the lists follow.
    connect(&KnowledgeService::instance(), &KnowledgeService::changed, this, &LinksTabState::refreshLinks);
    const auto reread = [this] {
        refreshLinks();
        searchMentions();
    };
    connect(&DerivedService::instance(), &DerivedService::updates, this, reread);
    connect(&DerivedService::instance(), &DerivedService::loaded, this, reread);
    refreshLinks();
    searchMentions();
    refreshRelated();
}

void LinksTabState::setInputs(LinksTabInputs inputs) {
    const bool otherNote = inputs.noteId != inputs_.noteId;
    inputs_ = std::move(inputs);
    refreshLinks();
    searchMentions();
    if (otherNote) {
        related_.reset();
        refreshRelated();
    }
}

links::NoteFinder LinksTabState::finder() const {
    return links::findInList(inputs_.allNotes ? inputs_.allNotes() : QList<std::shared_ptr<NoteEntry>>());
}

void LinksTabState::selectSegment(int segment) {
    if (segment < 0 || segment > 3 || segment == segment_) return;
    segment_ = segment;
    Q_EMIT changed();
}

void LinksTabState::refreshLinks() {
    const links::NoteFinder find = finder();
    incoming_ = links::incomingLinks(inputs_.noteId, inputs_.noteTitle, find);
    outgoing_ = links::outgoingLinks(inputs_.noteId, find);
    Q_EMIT changed();
}

void LinksTabState::searchMentions() {
    suggestions_.clear();
    const DerivedService& derived = DerivedService::instance();
    if (derived.isInitialized() && !inputs_.noteId.isEmpty()) {
        const QString text = inputs_.indexedText ? inputs_.indexedText(inputs_.noteId)
                                                 : tessik::detail_links_tab::indexedTextOf(inputs_.noteId);
        if (!text.isEmpty()) {
            QStringList titles;
            for (const auto& n : inputs_.allNotes ? inputs_.allNotes() : QList<std::shared_ptr<NoteEntry>>()) {
                if (n) titles << n->title();
            }
            QSet<QString> linked;
            // A resolved link names its note by id; its title counts as
            // linked too, or a mention just converted would be offered again.
            const links::NoteFinder find = finder();
            for (const BacklinkIndexEntry& e : derived.getOutgoingLinksFrom(inputs_.noteId)) {
                linked.insert(e.targetNoteId.toLower());
                if (const std::shared_ptr<NoteEntry> target = find(e.targetNoteId)) linked.insert(target->title().toLower());
            }
            suggestions_ = links::findUnlinkedMentions(text, titles, inputs_.noteTitle, linked);
        }
    }
    Q_EMIT changed();
}

QList<links::SuggestedLink> LinksTabState::visibleSuggestions() const {
    QList<links::SuggestedLink> out;
    for (const links::SuggestedLink& s : suggestions_) {
        if (!dismissed_.contains(links::suggestionKey(s))) out << s;
    }
    return out;
}

QColor LinksTabState::ink() const {
    const QColor paper = QVcolorFromHex(inputs_.paperColorHex);
    const bool dark = paper.isValid() && QVrelativeLuminance(paper) < 0.5;
    return dark ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0, 0, 0, 0.87f);
}

QColor LinksTabState::accent() const {
    const QColor paper = QVcolorFromHex(inputs_.paperColorHex);
    return QVgetHighContrastInkColor(paper.isValid() ? paper : QColor(Qt::white));
}

QVariantList LinksTabState::segments() const {
    bool missing = std::any_of(outgoing_.cbegin(), outgoing_.cend(), [](const links::LinkedNote& l) { return !l.exists; });
    const auto seg = [](const char* icon, const QString& tip, int count, bool warning) {
        return QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("tooltip"), tip},
                           {QStringLiteral("count"), count},
                           {QStringLiteral("warning"), warning}};
    };
    return {seg("call_received", bilingual(QStringLiteral("Incoming"), QStringLiteral("入站")), int(incoming_.size()), false),
            seg("call_made", bilingual(QStringLiteral("Outgoing"), QStringLiteral("出站")), int(outgoing_.size()), missing),
            seg("link_off", bilingual(QStringLiteral("Unlinked"), QStringLiteral("未链接")), int(visibleSuggestions().size()), false),
            seg("hub", bilingual(QStringLiteral("Related Notes"), QStringLiteral("相关笔记")),
                related_ ? int(related_->size()) : 0, false)};
}

QVariantList LinksTabState::rowsOf(const QList<links::LinkedNote>& list, bool incomingList) const {
    QVariantList out;
    for (const links::LinkedNote& l : list) {
        QVariantMap m;
        m[QStringLiteral("title")] = l.title.isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")) : l.title;
        m[QStringLiteral("exists")] = l.exists;
        m[QStringLiteral("tappable")] = l.exists && l.note != nullptr;
        QString block;
        if (l.blockId) block = l.blockId->size() > 8 ? l.blockId->left(8) + QChar(0x2026) : *l.blockId;
        m[QStringLiteral("block")] = block;
        QString context = incomingList ? l.context.value_or(QString()) : QString();
        m[QStringLiteral("context")] = context;
        // The open note's title picked out in the context.
        const qsizetype at = inputs_.noteTitle.isEmpty() ? -1 : context.indexOf(inputs_.noteTitle, 0, Qt::CaseInsensitive);
        m[QStringLiteral("contextBefore")] = at < 0 ? context : context.left(at);
        m[QStringLiteral("contextMatch")] = at < 0 ? QString() : context.mid(at, inputs_.noteTitle.size());
        m[QStringLiteral("contextAfter")] = at < 0 ? QString() : context.mid(at + inputs_.noteTitle.size());
        QString tags;
        if (l.note) tags = l.note->tags().mid(0, 3).join(QStringLiteral(" · "));
        m[QStringLiteral("tags")] = tags;
        out << m;
    }
    return out;
}

QVariantList LinksTabState::suggestionRows() const {
    QVariantList out;
    for (const links::SuggestedLink& s : visibleSuggestions()) {
        out << QVariantMap{{QStringLiteral("text"), QLatin1Char('"') + s.text + QLatin1Char('"')},
                           {QStringLiteral("target"), bilingual(QStringLiteral("Link to: "), QStringLiteral("链接到：")) + s.targetTitle}};
    }
    return out;
}

QString LinksTabState::relatedTitle(const QString& id) const {
    if (const std::shared_ptr<NoteEntry> n = finder()(id)) return n->title();
    return id.size() <= 8 ? id : id.left(8) + QStringLiteral("...");
}

QVariantList LinksTabState::relatedRows() const {
    QVariantList out;
    if (!related_) return out;
    for (const auto& [id, score] : *related_) {
        const QString title = relatedTitle(id);
        out << QVariantMap{{QStringLiteral("title"), title.isEmpty() ? QStringLiteral("—") : title},
                           {QStringLiteral("score"), QString::number(int(std::lround(score * 100))) + QLatin1Char('%')}};
    }
    return out;
}

QVariantMap LinksTabState::texts() const {
    const QString title = inputs_.noteTitle.isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")) : inputs_.noteTitle;
    const int visible = int(visibleSuggestions().size());
    return {
        {QStringLiteral("incomingEmpty"), bilingual(QStringLiteral("No incoming links"), QStringLiteral("暂无入站链接"))},
        {QStringLiteral("incomingHint"),
         bilingual(QStringLiteral("When other notes reference this page via [[") + title + QStringLiteral("]], they will appear here"),
                   QStringLiteral("其他笔记通过 [[") + title + QStringLiteral("]] 引用此页时会显示在这里"))},
        {QStringLiteral("outgoingEmpty"), bilingual(QStringLiteral("No outgoing links"), QStringLiteral("暂无出站链接"))},
        {QStringLiteral("outgoingHint"), bilingual(QStringLiteral("Use [[Note Name]] in this note to link others"),
                                                   QStringLiteral("在此笔记中使用 [[笔记名]] 链接其他笔记"))},
        {QStringLiteral("unlinkedEmpty"), bilingual(QStringLiteral("No link suggestions"), QStringLiteral("暂无链接建议"))},
        {QStringLiteral("unlinkedHint"), bilingual(QStringLiteral("When text matches other note titles, suggestions will appear here"),
                                                   QStringLiteral("当笔记中出现与其他笔记标题匹配的文字时，这里会显示链接建议"))},
        {QStringLiteral("showDismissed"),
         bilingual(QStringLiteral("Show dismissed (%1)"), QStringLiteral("显示已忽略的 (%1)")).arg(dismissed_.size())},
        {QStringLiteral("found"), bilingual(QStringLiteral("Found %1 linkable"), QStringLiteral("发现 %1 个可链接")).arg(visible)},
        {QStringLiteral("reset"), bilingual(QStringLiteral("Reset"), QStringLiteral("重置"))},
        {QStringLiteral("convert"), bilingual(QStringLiteral("Convert to Link"), QStringLiteral("转换为链接"))},
        {QStringLiteral("ignore"), bilingual(QStringLiteral("Ignore"), QStringLiteral("忽略"))},
        {QStringLiteral("notCreated"), bilingual(QStringLiteral("Not Created"), QStringLiteral("未创建"))},
        {QStringLiteral("relatedEmpty"),
         bilingual(QStringLiteral("Click refresh to find related notes"), QStringLiteral("点击刷新按钮查找相关笔记"))},
        {QStringLiteral("findRelated"), bilingual(QStringLiteral("Find related notes"), QStringLiteral("查找相关笔记"))},
        {QStringLiteral("relatedHeader"),
         QString::number(related_ ? related_->size() : 0) + QLatin1Char(' ') +
             bilingual(QStringLiteral("Related Notes"), QStringLiteral("相关笔记"))},
    };
}

void LinksTabState::openLink(bool incomingList, int index) {
    const QList<links::LinkedNote>& list = incomingList ? incoming_ : outgoing_;
    if (index < 0 || index >= list.size()) return;
    const links::LinkedNote& l = list[index];
    if (l.exists && l.note && inputs_.onOpenNote) inputs_.onOpenNote(l.note);
}

void LinksTabState::acceptSuggestion(int index) {
    const QList<links::SuggestedLink> shown = visibleSuggestions();
    if (index < 0 || index >= shown.size() || !inputs_.onApplySuggestion) return;
    const links::SuggestedLink s = shown[index];
    inputs_.onApplySuggestion(s.text, s.occurrence, s.targetTitle);
}

void LinksTabState::dismissSuggestion(int index) {
    const QList<links::SuggestedLink> shown = visibleSuggestions();
    if (index < 0 || index >= shown.size()) return;
    dismissed_.insert(links::suggestionKey(shown[index]));
    Q_EMIT changed();
}

void LinksTabState::resetDismissed() {
    if (dismissed_.isEmpty()) return;
    dismissed_.clear();
    Q_EMIT changed();
}

void LinksTabState::refreshRelated() {
    const int ticket = ++relatedTicket_;
    if (inputs_.noteId.isEmpty() || !inputs_.findRelated) {
        related_ = QList<std::pair<QString, double>>();
        loadingRelated_ = false;
        Q_EMIT changed();
        return;
    }
    loadingRelated_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    auto run = [](LinksTabState* self, std::weak_ptr<bool> alive, int ticket,
                  std::function<QCoro::Task<QList<std::pair<QString, double>>>(QString)> find, QString id) -> QCoro::Task<void> {
        QList<std::pair<QString, double>> found;
        try {
            auto finding = find(id);
            found = co_await std::move(finding);
        } catch (...) {
            found.clear();
        }
        // Only the answer for the note shown now.
        if (alive.expired() || ticket != self->relatedTicket_) co_return;
        self->related_ = found;
        self->loadingRelated_ = false;
        Q_EMIT self->changed();
    };
    QCoro::connect(run(this, alive, ticket, inputs_.findRelated, inputs_.noteId), this, [] {});
}

void LinksTabState::openRelated(int index) {
    if (!related_ || index < 0 || index >= related_->size() || !inputs_.onOpenNoteById) return;
    inputs_.onOpenNoteById(related_->at(index).first);
}
