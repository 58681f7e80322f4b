#include "widgets/backlinks_panel/backlinks_panel.h"

#include "core/links/note_links.h"

#include "core/derived/derived_service.h"
#include "models/note_model.h"
#include "services/knowledge_service/knowledge_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <QtCore/QSet>
#include <QtCore/QVariantMap>

BacklinksPanelController::BacklinksPanelController(BacklinksPanelInputs inputs, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)) {
    connect(&KnowledgeService::instance(), &KnowledgeService::changed, this, &BacklinksPanelController::refresh);
    // The page does not rebuild its panes when the link index changes (a note
    // saved a moment ago): without this the lists stay as they were drawn.
    connect(&DerivedService::instance(), &DerivedService::updates, this, &BacklinksPanelController::refresh);
    connect(&DerivedService::instance(), &DerivedService::loaded, this, &BacklinksPanelController::refresh);
    refresh();
}

void BacklinksPanelController::setInputs(BacklinksPanelInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

void BacklinksPanelController::refresh() {
    incoming_.clear();
    outgoing_.clear();
    if (inputs_.note) {
        const links::NoteFinder find =
            links::findInList(inputs_.allNotes ? inputs_.allNotes() : QList<std::shared_ptr<NoteEntry>>());
        incoming_ = links::incomingLinks(inputs_.note->id(), inputs_.note->title(), find);
        outgoing_ = links::outgoingLinks(inputs_.note->id(), find);
    }
    Q_EMIT changed();
}

bool BacklinksPanelController::outgoingWarning() const {
    for (const BacklinkRow& r : outgoing_) {
        if (!r.exists) return true;
    }
    return false;
}

QVariantList BacklinksPanelController::rows() const {
    QVariantList out;
    const QString title = inputs_.note ? inputs_.note->title() : QString();
    for (const BacklinkRow& r : outgoingShown_ ? outgoing_ : incoming_) {
        QVariantMap m;
        m.insert(QStringLiteral("title"), r.title.isEmpty() ? bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")) : r.title);
        m.insert(QStringLiteral("blockId"), r.blockId ? shortBlockId(*r.blockId) : QString());
        m.insert(QStringLiteral("exists"), r.exists);
        m.insert(QStringLiteral("notCreated"), bilingual(QStringLiteral("Not Created"), QStringLiteral("未创建")));
        const bool withContext = !outgoingShown_ && r.context && !r.context->isEmpty();
        m.insert(QStringLiteral("hasContext"), withContext);
        if (withContext) {
            const BacklinkContextSnippet s = contextSnippet(*r.context, title);
            m.insert(QStringLiteral("before"), s.before);
            m.insert(QStringLiteral("match"), s.match);
            m.insert(QStringLiteral("after"), s.after);
        }
        out << m;
    }
    return out;
}

QString BacklinksPanelController::caption() const {
    return outgoingShown_ ? bilingual(QStringLiteral("Notes referenced by this page"), QStringLiteral("此页引用的笔记"))
                          : bilingual(QStringLiteral("Notes referencing this page"), QStringLiteral("引用此页的笔记"));
}

QString BacklinksPanelController::emptyText() const {
    return outgoingShown_ ? bilingual(QStringLiteral("No outgoing links"), QStringLiteral("暂无出站链接"))
                          : bilingual(QStringLiteral("No incoming links"), QStringLiteral("暂无入站链接"));
}

QString BacklinksPanelController::incomingLabel() { return bilingual(QStringLiteral("Incoming"), QStringLiteral("入站")); }

QString BacklinksPanelController::outgoingLabel() { return bilingual(QStringLiteral("Outgoing"), QStringLiteral("出站")); }

QColor BacklinksPanelController::ink() const { return QVgetHighContrastInkColor(QVcolorWithFallback(inputs_.paperColorHex, Qt::white)); }

QColor BacklinksPanelController::paper() const { return QVcolorWithFallback(inputs_.paperColorHex, Qt::white); }

QColor BacklinksPanelController::subtle() const { return QVgetSubtleInkColor(QVcolorWithFallback(inputs_.paperColorHex, Qt::white)); }

void BacklinksPanelController::toggleExpanded() {
    expanded_ = !expanded_;
    Q_EMIT changed();
}

void BacklinksPanelController::selectDirection(bool outgoing) {
    outgoingShown_ = outgoing;
    expanded_ = true;
    Q_EMIT changed();
}

void BacklinksPanelController::openRow(int index) {
    const QList<BacklinkRow>& list = outgoingShown_ ? outgoing_ : incoming_;
    if (index < 0 || index >= list.size()) return;
    const BacklinkRow& r = list.at(index);
    // Only the note opens; the block is shown, not scrolled to.
    if (r.exists && r.note && inputs_.onOpenNote) inputs_.onOpenNote(r.note);
}

QString BacklinksPanelController::shortBlockId(const QString& blockId) {
    return blockId.size() > 8 ? blockId.left(8) + QStringLiteral("…") : blockId;
}

BacklinkContextSnippet BacklinksPanelController::contextSnippet(const QString& context, const QString& title) {
    if (title.isEmpty()) return {context, {}, {}};
    // Matched in the context itself (case folding keeps lengths), so the
    // highlight covers the context's own characters even where lower-casing
    // would change a length ("İ").
    const qsizetype at = context.indexOf(title, 0, Qt::CaseInsensitive);
    if (at < 0) return {context, {}, {}};
    return {context.left(at), context.mid(at, title.size()), context.mid(at + title.size())};
}
