#include "widgets/ai/chat/ai_chat_message_model.h"

#include "markdown/md_preview.h"
#include "platform/clipboard.h"
#include "widgets/ai/chat/ai_chat_controller.h"

#include <QtCore/QVariantMap>

QVariantList chatAnswerBlocks(const QString& markdown, const QColor& textColor) {
    mdpreview::Look look;
    look.fontSize = 14;
    look.lineHeight = 1.5;
    look.color = textColor;
    mdpreview::TexNumbering numbering;
    QVariantList out;
    // The GitHub set alone: the app's own note syntaxes and pictures are not an answer's.
    for (const mdpreview::Block& b : mdpreview::render(markdown, look, numbering, mdpreview::Dialect::plain)) {
        QVariantMap m;
        switch (b.kind) {
        case mdpreview::Block::Kind::rich:
            m[QStringLiteral("kind")] = QStringLiteral("rich");
            m[QStringLiteral("html")] = b.html;
            break;
        case mdpreview::Block::Kind::code:
            m[QStringLiteral("kind")] = QStringLiteral("code");
            m[QStringLiteral("text")] = b.text.endsWith(QLatin1Char('\n')) ? b.text.chopped(1) : b.text;
            break;
        case mdpreview::Block::Kind::rule:
            m[QStringLiteral("kind")] = QStringLiteral("rule");
            break;
        case mdpreview::Block::Kind::details:
            m[QStringLiteral("kind")] = QStringLiteral("rich");
            m[QStringLiteral("html")] = b.html;
            break;
        default:
            // Formulas, pictures and placeholders as their source text.
            m[QStringLiteral("kind")] = QStringLiteral("plain");
            m[QStringLiteral("text")] = b.text;
            break;
        }
        out << m;
    }
    return out;
}

namespace detail_ai_chat_message_model {

// Code fences: the character and run length that opened one, or none.
struct Fence {
    QChar mark;
    qsizetype length = 0;
};

qsizetype indentOf(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ') ++i;
    return i;
}

bool blank(QStringView line) { return line.trimmed().isEmpty(); }

// A fence line's mark and length (three or more backticks or tildes after at most three spaces).
Fence fenceOf(QStringView line) {
    const qsizetype at = indentOf(line);
    if (at > 3 || at >= line.size() || (line[at] != u'`' && line[at] != u'~')) return {};
    qsizetype n = at;
    while (n < line.size() && line[n] == line[at]) ++n;
    if (n - at < 3) return {};
    return {line[at], n - at};
}

// Lines that reach other parts of the text or run across blank lines.
bool readsWhole(QStringView line) {
    const QStringView t = line.mid(indentOf(line));
    if (indentOf(line) > 3) return false;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u"]:");
        if (close > 0) return true;
    }
    if (!t.startsWith(u'<')) return false;
    static const QStringList spanning{QStringLiteral("<!--"), QStringLiteral("<?"), QStringLiteral("<!"),
                                      QStringLiteral("<script"), QStringLiteral("<pre"), QStringLiteral("<style"),
                                      QStringLiteral("<textarea")};
    for (const QString& s : spanning) {
        if (t.startsWith(s, Qt::CaseInsensitive)) return true;
    }
    return false;
}

// A line after a blank one that can continue nothing before it: not
// indented, no list, quote, table, HTML or definition marker, no digit
// (an ordered item may continue a list).
bool opensFresh(QStringView line) {
    if (line.isEmpty()) return false;
    const QChar c = line[0];
    if (c.isSpace() || c.isDigit()) return false;
    static const QString markers = QStringLiteral("-*+>|<[:=");
    return !markers.contains(c);
}

}  // namespace detail_ai_chat_message_model

qsizetype chatAnswerStableEnd(const QString& markdown, qsizetype from) {
    namespace d = detail_ai_chat_message_model;
    qsizetype end = from;
    d::Fence open;
    bool afterBlank = false;
    qsizetype at = from;
    while (at < markdown.size()) {
        const qsizetype nl = markdown.indexOf(u'\n', at);
        // The last line, maybe cut: its first character is all a boundary needs.
        if (nl < 0) {
            const QStringView last = QStringView(markdown).mid(at);
            if (!open.length && afterBlank && d::opensFresh(last)) end = at;
            if (!open.length && d::readsWhole(last)) return -1;
            break;
        }
        const QStringView line = QStringView(markdown).mid(at, nl - at);
        if (open.length) {
            const d::Fence f = d::fenceOf(line);
            if (f.mark == open.mark && f.length >= open.length && line.mid(d::indentOf(line) + f.length).trimmed().isEmpty())
                open = {};
            afterBlank = false;
        } else {
            if (d::readsWhole(line)) return -1;
            if (afterBlank && d::opensFresh(line)) end = at;
            open = d::fenceOf(line);
            afterBlank = !open.length && d::blank(line);
        }
        at = nl + 1;
    }
    return end;
}

void appendChatAnswerBlocks(QVariantList& to, const QVariantList& more) {
    qsizetype i = 0;
    if (!to.isEmpty() && !more.isEmpty()) {
        QVariantMap last = to.last().toMap();
        const QVariantMap first = more.first().toMap();
        const QString kind = QStringLiteral("kind");
        const QString html = QStringLiteral("html");
        if (last.value(kind).toString() == u"rich" && first.value(kind).toString() == u"rich") {
            // One run is one <div> of the same look: the two become one.
            const QString a = last.value(html).toString();
            const QString b = first.value(html).toString();
            const qsizetype open = b.indexOf(u'>');
            if (a.endsWith(QStringLiteral("</div>")) && b.startsWith(QStringLiteral("<div")) && open > 0) {
                last[html] = a.chopped(6) + b.mid(open + 1);
                to.last() = last;
                i = 1;
            }
        }
    }
    for (; i < more.size(); ++i) to << more[i];
}

AiChatMessageModel::AiChatMessageModel(QObject* parent) : QAbstractListModel(parent) {}

QVariantList AiChatMessageModel::streamingBlocks(const ChatMessage& m) const {
    Streamed& s = streamed_[m.id];
    if (!m.content.startsWith(s.settled)) s = Streamed();
    if (s.whole) return chatAnswerBlocks(m.content, textColor_);
    const qsizetype end = chatAnswerStableEnd(m.content, s.settled.size());
    if (end < 0) {
        s = Streamed();
        s.whole = true;
        return chatAnswerBlocks(m.content, textColor_);
    }
    if (end > s.settled.size()) {
        appendChatAnswerBlocks(s.blocks, chatAnswerBlocks(m.content.mid(s.settled.size(), end - s.settled.size()), textColor_));
        s.settled = m.content.left(end);
    }
    QVariantList out = s.blocks;
    if (end < m.content.size()) appendChatAnswerBlocks(out, chatAnswerBlocks(m.content.mid(end), textColor_));
    return out;
}

QObject* AiChatMessageModel::controllerObject() const { return controller_.data(); }

void AiChatMessageModel::setControllerObject(QObject* controller) {
    setController(qobject_cast<AiChatController*>(controller));
}

void AiChatMessageModel::setController(AiChatController* controller) {
    if (controller == controller_) return;
    disconnect(listening_);
    controller_ = controller;
    if (controller_) listening_ = connect(controller_, &AiChatController::changed, this, &AiChatMessageModel::sync);
    beginResetModel();
    rows_.clear();
    streamed_.clear();
    endResetModel();
    sync();
    Q_EMIT controllerChanged();
}

void AiChatMessageModel::setTextColor(const QColor& color) {
    if (color == textColor_) return;
    textColor_ = color;
    blocksCache_.clear();
    streamed_.clear();
    if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {BlocksRole});
    Q_EMIT textColorChanged();
}

bool AiChatMessageModel::waitingApproval() const { return controller_ && controller_->hasPendingApproval(); }

QString AiChatMessageModel::kindOf(const ChatMessage& m) {
    switch (m.messageType) {
    case ChatMessageType::templatePicker:
        return QStringLiteral("templatePicker");
    case ChatMessageType::actionApproval:
        return QStringLiteral("confirm");
    case ChatMessageType::toolCall:
        return m.toolPlanCalls && !m.toolPlanCalls->isEmpty() ? QStringLiteral("plan") : QStringLiteral("tool");
    case ChatMessageType::toolResult:
        return m.toolResultData ? QStringLiteral("result") : QStringLiteral("tool");
    default:
        break;
    }
    if (m.role == ChatMessageRole::user) return QStringLiteral("user");
    if (m.role == ChatMessageRole::system) return QStringLiteral("system");
    return QStringLiteral("assistant");
}

AiChatMessageModel::Row AiChatMessageModel::rowOf(const ChatMessage& m, bool waiting) const {
    return Row{m.id, m.content, m.isStreaming, waiting, m.hasError};
}

void AiChatMessageModel::sync() {
    QList<Row> next;
    if (controller_) {
        const QList<ChatMessage>& ms = controller_->messages();
        // Only the newest approval can still be waiting.
        qsizetype lastApproval = -1;
        for (qsizetype i = ms.size() - 1; i >= 0; --i) {
            if (ms[i].messageType == ChatMessageType::actionApproval) {
                lastApproval = i;
                break;
            }
        }
        next.reserve(ms.size());
        for (qsizetype i = 0; i < ms.size(); ++i) {
            next << rowOf(ms[i], i == lastApproval && controller_->hasPendingApproval());
        }
    }
    // What streamed is kept only while its answer still streams.
    for (auto it = streamed_.begin(); it != streamed_.end();) {
        bool live = false;
        for (const Row& r : next) live = live || (r.id == it.key() && r.streaming);
        it = live ? std::next(it) : streamed_.erase(it);
    }
    // The rows kept in place while the ids agree; a longer list grows at its end.
    qsizetype same = 0;
    while (same < rows_.size() && same < next.size() && rows_[same].id == next[same].id) ++same;
    if (same < rows_.size()) {
        beginRemoveRows({}, int(same), int(rows_.size()) - 1);
        rows_.erase(rows_.begin() + same, rows_.end());
        endRemoveRows();
    }
    for (qsizetype i = 0; i < same; ++i) {
        const Row& was = rows_[i];
        const Row& now = next[i];
        if (was.content != now.content || was.streaming != now.streaming || was.waiting != now.waiting ||
            was.hasError != now.hasError) {
            rows_[i] = now;
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (next.size() > same) {
        beginInsertRows({}, int(same), int(next.size()) - 1);
        for (qsizetype i = same; i < next.size(); ++i) rows_ << next[i];
        endInsertRows();
    }
    Q_EMIT countChanged();
}

int AiChatMessageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant AiChatMessageModel::data(const QModelIndex& index, int role) const {
    if (!controller_ || !index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    const ChatMessage* m = nullptr;
    for (const ChatMessage& c : controller_->messages()) {
        if (c.id == row.id) {
            m = &c;
            break;
        }
    }
    if (!m) return {};
    switch (role) {
    case IdRole:
        return m->id;
    case KindRole:
        return kindOf(*m);
    case ContentRole:
        return m->hasError && m->errorMessage && m->content.isEmpty() ? *m->errorMessage : m->content;
    case BlocksRole: {
        if (kindOf(*m) != u"assistant") return QVariantList();
        auto it = blocksCache_.constFind(m->content);
        if (it != blocksCache_.constEnd()) return *it;
        if (m->isStreaming) return streamingBlocks(*m);
        // Finished, the answer is read whole once (what streamed is dropped).
        streamed_.remove(m->id);
        QVariantList blocks = chatAnswerBlocks(m->content, textColor_);
        blocksCache_.insert(m->content, blocks);
        return blocks;
    }
    case StreamingRole:
        return m->isStreaming;
    case ErrorRole:
        return m->hasError;
    case WaitingRole:
        return row.waiting;
    case SuccessRole:
        return m->toolResultData ? m->toolResultData->success : !m->hasError;
    case PlanRole: {
        QStringList names;
        if (m->toolPlanCalls) {
            for (const ParsedToolCall& c : *m->toolPlanCalls) names << c.toolName;
        }
        return names;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> AiChatMessageModel::roleNames() const {
    return {{IdRole, "messageId"},     {KindRole, "kind"},       {ContentRole, "content"},
            {BlocksRole, "blocks"},    {StreamingRole, "streaming"}, {ErrorRole, "failed"},
            {WaitingRole, "waiting"},  {SuccessRole, "success"}, {PlanRole, "plan"}};
}

void AiChatMessageModel::approve() {
    if (controller_) controller_->resolvePendingApproval(true);
    sync();
}

void AiChatMessageModel::reject() {
    if (controller_) controller_->resolvePendingApproval(false);
    sync();
}

void AiChatMessageModel::stop() {
    if (controller_) controller_->stopStreaming();
}

void AiChatMessageModel::copyText(const QString& text) const { Clipboard::instance().setText(text); }

void AiChatMessageModel::insertIntoNote(const QString& messageId) const {
    if (!controller_ || !controller_->insertAtCursor) return;
    for (const ChatMessage& m : controller_->messages()) {
        if (m.id == messageId) controller_->insertAtCursor(m.content);
    }
}
