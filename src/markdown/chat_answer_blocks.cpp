// An assistant's answer read into the chat's blocks, whole or a settled
// part at a time while it streams.
#include "markdown/chat_answer_blocks.h"

#include "markdown/md_preview.h"

#include <QtCore/QStringList>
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

namespace detail_chat_answer_blocks {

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

// Spaces and tabs alone: another space character (a vertical tab) leaves the line in its paragraph.
bool blank(QStringView line) {
    for (const QChar c : line) {
        if (c != u' ' && c != u'\t') return false;
    }
    return true;
}

// A fence line's mark and length (three or more backticks or tildes after
// at most three spaces; a backtick fence's info holds no backtick), and its indent.
Fence fenceOf(QStringView line) {
    const qsizetype at = indentOf(line);
    if (at > 3 || at >= line.size() || (line[at] != u'`' && line[at] != u'~')) return {};
    qsizetype n = at;
    while (n < line.size() && line[n] == line[at]) ++n;
    if (n - at < 3) return {};
    if (line[at] == u'`' && line.mid(n).contains(u'`')) return {};
    return {line[at], n - at};
}

// Closes the open fence: its mark, as long or longer, then spaces or tabs alone.
bool closes(QStringView line, const Fence& open) {
    const Fence f = fenceOf(line);
    return f.mark == open.mark && f.length >= open.length && blank(line.mid(indentOf(line) + f.length));
}

// Lines that reach other parts of the text or run across blank lines: a
// link definition or footnote (its "]:" may end a label begun lines above,
// inside a list or quote too) and HTML blocks that blank lines do not end.
bool readsWhole(QStringView line) {
    // A carriage return ends lines too, where these scans see one line.
    if (line.contains(u"]:") || line.contains(u'\r')) return true;
    if (indentOf(line) > 3) return false;
    const QStringView t = line.mid(indentOf(line));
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

}  // namespace detail_chat_answer_blocks

qsizetype chatAnswerStableEnd(const QString& markdown, qsizetype from) {
    namespace d = detail_chat_answer_blocks;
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
            if (d::closes(line, open)) open = {};
            afterBlank = false;
        } else {
            if (d::readsWhole(line)) return -1;
            if (afterBlank && d::opensFresh(line)) end = at;
            open = d::fenceOf(line);
            // A fence opened indented may belong to a list item, which ends it early.
            if (open.length && d::indentOf(line) > 0) return -1;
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

ChatAnswerStreamReader::ChatAnswerStreamReader(QColor textColor) : color_(std::move(textColor)) {}

QVariantList ChatAnswerStreamReader::read(const QString& content) {
    if (!content.startsWith(settled_)) {
        settled_.clear();
        blocks_.clear();
        whole_ = false;
    }
    if (whole_) return chatAnswerBlocks(content, color_);
    const qsizetype end = chatAnswerStableEnd(content, settled_.size());
    if (end < 0) {
        settled_.clear();
        blocks_.clear();
        whole_ = true;
        return chatAnswerBlocks(content, color_);
    }
    if (end > settled_.size()) {
        appendChatAnswerBlocks(blocks_, chatAnswerBlocks(content.mid(settled_.size(), end - settled_.size()), color_));
        settled_ = content.left(end);
    }
    QVariantList out = blocks_;
    if (end < content.size()) appendChatAnswerBlocks(out, chatAnswerBlocks(content.mid(end), color_));
    return out;
}
