#include "widgets/backlinks_panel/backlinks_panel.h"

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
    refresh();
}

void BacklinksPanelController::setInputs(BacklinksPanelInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

std::shared_ptr<NoteEntry> BacklinksPanelController::findNote(const QList<std::shared_ptr<NoteEntry>>& notes,
                                                              const QString& id) const {
    for (const auto& n : notes) {
        if (n && n->id() == id) return n;
    }
    return nullptr;
}

void BacklinksPanelController::refresh() {
    incoming_.clear();
    outgoing_.clear();
    if (inputs_.note) {
        const QString self = inputs_.note->id();
        const QList<std::shared_ptr<NoteEntry>> notes = inputs_.allNotes ? inputs_.allNotes() : QList<std::shared_ptr<NoteEntry>>();
        auto row = [&](const QString& id) {
            BacklinkRow r;
            r.noteId = id;
            r.note = findNote(notes, id);
            r.exists = r.note != nullptr;
            r.title = r.note ? r.note->title() : id;
            return r;
        };
        const DerivedService& derived = DerivedService::instance();
        QSet<QString> seen;
        if (derived.isInitialized()) {
            // The first link of each note stands for it.
            for (const BacklinkIndexEntry& e : derived.getBacklinksTo(self)) {
                if (seen.contains(e.noteId)) continue;
                seen.insert(e.noteId);
                BacklinkRow r = row(e.noteId);
                r.blockId = e.targetBlockId;
                r.context = e.context;
                incoming_ << r;
            }
            seen.clear();
            for (const BacklinkIndexEntry& e : derived.getOutgoingLinksFrom(self)) {
                const QString key = e.targetNoteId + QLatin1Char(':') + e.targetBlockId.value_or(QString());
                if (seen.contains(key)) continue;
                seen.insert(key);
                BacklinkRow r = row(e.targetNoteId);
                r.blockId = e.targetBlockId;
                outgoing_ << r;
            }
        } else {
            // Until the link index is loaded, wiki links by title; no blocks.
            for (const QString& id : KnowledgeService::instance().getBacklinksFor(inputs_.note->title())) {
                if (seen.contains(id)) continue;
                seen.insert(id);
                incoming_ << row(id);
            }
        }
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
