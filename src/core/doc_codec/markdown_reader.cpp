#include "core/doc_codec/markdown_reader.h"

#include "core/blocks/collapsible_block_node.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/hand_patterns.h"
#include "core/doc_codec/inline_styling.h"
#include "core/links/link_syntax.h"
#include "core/table/qv_table_node.h"
#include "models/resource_urls.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <cmath>

namespace doc_codec {

namespace detail_markdown_reader {

using docedit::AttributedText;
using docedit::Metadata;
using docedit::NodePtr;

QVariant namedMeta(const QString& id) { return QVariant::fromValue(docedit::named(id)); }

// By the literal that names it: a lookup by name makes a string and hashes it,
// for every pattern tried on every line.
const QRegularExpression& patternNamed(const char* pattern) {
    thread_local QHash<const char*, const QRegularExpression*> byLiteral;
    auto it = byLiteral.constFind(pattern);
    if (it == byLiteral.constEnd()) it = byLiteral.insert(pattern, &codecPattern(QString::fromLatin1(pattern)));
    return **it;
}

bool matches(const char* pattern, const QString& text) { return patternNamed(pattern).match(text).hasMatch(); }

QRegularExpressionMatch match(const char* pattern, const QString& text) { return patternNamed(pattern).match(text); }

QString withoutZwsp(const QString& line) {
    if (!line.contains(QChar(kZeroWidthSpace))) return line;
    QString s = line;
    s.remove(QChar(kZeroWidthSpace));
    return s;
}

// Backticks at the start of the line after its leading white space.
int leadingBacktickRun(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && isCodecSpace(line.at(i))) ++i;
    int run = 0;
    while (i + run < line.size() && line.at(i + run) == u'`') ++run;
    return run;
}

QString trimEnd(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && isCodecSpace(s.at(e - 1))) --e;
    return s.left(e);
}

std::optional<double> parseFinite(const QString& s) {
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The query of a reference ("preview=full&x=y") read like a URL query.
QString previewOf(const QString& query) {
    for (const QString& part : query.split(u'&')) {
        const qsizetype eq = part.indexOf(u'=');
        const QString rawKey = eq < 0 ? part : part.left(eq);
        const QString rawValue = eq < 0 ? QString() : part.mid(eq + 1);
        auto decode = [](QString s) {
            s.replace(u'+', u' ');
            return QUrl::fromPercentEncoding(s.toUtf8());
        };
        if (decode(rawKey) == u"preview") return decode(rawValue);
    }
    return QStringLiteral("snippet");
}

QString lastPathSegment(const QString& url) {
    const QUrl u(url);
    if (!u.isValid()) return url;
    QString path = u.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/')) path.remove(0, 1);
    if (path.isEmpty()) return url;
    return path.split(u'/').last();
}

// A task reminder from a due comment's date and minutes; none when the date
// does not read.
std::optional<blocks::TaskReminderData> reminderFrom(const QString& due, const QString& minutes) {
    QDateTime at = QDateTime::fromString(due, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(due, Qt::ISODate);
    if (!at.isValid()) return std::nullopt;
    blocks::TaskReminderData data;
    data.dueDateMs = at.toMSecsSinceEpoch();
    bool ok = false;
    const qint64 m = minutes.toLongLong(&ok);
    if (ok) data.reminderMinutesBefore = m;
    return data;
}

void storeReminder(const MarkdownReadContext& ctx, const QString& id, const blocks::TaskReminderData& data) {
    if (ctx.setTaskReminder) {
        ctx.setTaskReminder(id, data);
    } else {
        blocks::qvSetTaskReminder(id, data);
    }
}

class Scanner {
public:
    Scanner(const QString& markdown, const MarkdownReadContext& ctx) : ctx_(ctx) {
        if (markdown.contains(u'\r')) {
            QString text = markdown;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            lines_ = text.split(u'\n');
        } else {
            lines_ = markdown.split(u'\n');
        }
    }

    QList<NodePtr> run() {
        const qsizetype n = lines_.size();
        for (i_ = 0; i_ < n; ++i_) scanLine();
        finish();
        convertLegacyPrefixParagraphsToListTask(out_, ctx_);
        if (out_.isEmpty()) out_.append(paragraph(AttributedText(), {}));
        return out_;
    }

private:
    QString nid() { return ctx_.nid ? ctx_.nid() : docedit::newNodeId(); }
    QString tableId() { return ctx_.uniqueNid ? ctx_.uniqueNid() : nid(); }

    NodePtr paragraph(const AttributedText& text, Metadata meta) {
        // Shared by the plain paragraphs: most blocks are one.
        static const Metadata plain{{QStringLiteral("blockType"), namedMeta(ids::kParagraph)}};
        if (meta.isEmpty()) {
            meta = plain;
        } else if (!meta.contains(QStringLiteral("blockType"))) {
            meta.insert(QStringLiteral("blockType"), plain.first());
        }
        return std::make_shared<docedit::ParagraphNode>(nid(), text, meta);
    }

    void emitEmptyLineMarker() { out_.append(paragraph(AttributedText(kZwsp), {})); }

    // Paragraphs, tasks, list items and cells: the inline reader only when
    // the text holds a character that may start inline syntax.
    static AttributedText readInline(const QString& text) {
        if (hasInlineStyles(text)) return toDisplayWithStyling(text);
        AttributedText plain(text);
        links::applyWikiLinkSyntax(plain);
        return plain;
    }

    void scanLine() {
        const QString& line = lines_.at(i_);
        const QString raw = withoutZwsp(line);
        const QString trimmed = codecTrimmed(raw);

        if (!inDetails_ && !inFence_ && !inMath_ && raw.size() != line.size() && trimmed.isEmpty()) {
            emitEmptyLineMarker();
            seenContent_ = true;
            blankRun_ = 0;
            return;
        }
        if (trimmed.startsWith(QStringLiteral("<details"))) {
            // A block left open keeps what it gathered.
            if (inDetails_) closeDetails();
            inDetails_ = true;
            detailsExpanded_ = line.contains(QStringLiteral("open"));
            detailsTitle_ = ctx_.collapsibleTitle;
            detailsContent_.clear();
            return;
        }
        if (inDetails_) {
            if (trimmed == u"</details>") {
                closeDetails();
            } else if (auto m = match("md_summary", raw); m.hasMatch()) {
                detailsTitle_ = m.captured(1);
            } else {
                if (!detailsContent_.isEmpty()) detailsContent_ += u'\n';
                if (!raw.isEmpty()) detailsContent_ += raw;
            }
            return;
        }
        if (alignedImage(trimmed)) return;
        // Most patterns start with a fixed character after optional white
        // space: the first one rules most of them out without a match.
        const QChar lead = trimmed.isEmpty() ? QChar() : trimmed.at(0);
        if (!inFence_ && !inMath_) {
            if (trimmed.isEmpty() && hand_patterns::blank(raw)) {
                ++blankRun_;
                if (seenContent_ && blankRun_ > 1) emitEmptyLineMarker();
                return;
            }
            seenContent_ = true;
            blankRun_ = 0;
        }
        if (lead == u'$' && hand_patterns::mathFence(raw)) {
            if (inMath_) {
                closeMath();
            } else {
                inMath_ = true;
                mathOpenLine_ = raw;
                mathLines_.clear();
            }
            return;
        }
        if (inMath_) {
            mathLines_.append(raw);
            return;
        }
        if (!inFence_ && (lead == u'[' || lead == u'!')) {
            if (attachment(trimmed) || reference(trimmed) || embed(trimmed)) return;
        }
        if (lead == u'`' && hand_patterns::lineFence(raw)) {
            const int run = leadingBacktickRun(raw);
            if (!inFence_) {
                inFence_ = true;
                fenceLength_ = run;
                fenceOpenLine_ = raw;
                codeLines_.clear();
                // The language follows the whole backtick run, so a longer
                // fence that guards backticks inside names no language.
                qsizetype at = 0;
                while (at < raw.size() && isCodecSpace(raw.at(at))) ++at;
                fenceLanguage_ = codecTrimmed(trimEnd(raw).mid(at + run));
                return;
            }
            // Only a run at least as long as the opener closes the fence, so
            // code that holds a shorter fence line keeps it.
            if (run >= fenceLength_) {
                closeFence();
                return;
            }
        }
        if (inFence_) {
            codeLines_.append(raw);
            return;
        }
        if (table(raw)) return;
        if (raw.startsWith(u'!') && image(raw)) return;
        if (lead == u'>' && quote(raw)) return;
        if (lead == u'|' && matches("md_table_line", raw)) {
            AttributedText t(raw);
            t.addAttribution(docedit::named(ids::kTableLine), 0, t.length() - 1);
            out_.append(paragraph(t, {}));
            return;
        }
        const bool listLead = lead == u'-' || lead == u'*' || lead == u'+';
        // A rule opens with three of its character; a list line does not.
        const bool ruleLead = (listLead || lead == u'_') && trimmed.size() >= 3 && trimmed.at(1) == lead &&
                              trimmed.at(2) == lead;
        if (ruleLead && hand_patterns::rule(raw)) {
            AttributedText t(kRuleText);
            t.addAttribution(docedit::named(ids::kHrLine), 0, t.length() - 1);
            out_.append(paragraph(t, {{QStringLiteral("qvBlockType"), QStringLiteral("hr")}}));
            return;
        }
        if (auto m = lead == u'#' ? hand_patterns::heading(raw) : std::nullopt) {
            const int level = int(m->lead);
            // Headings always go through the inline reader (it marks links too).
            AttributedText t = toDisplayWithStyling(raw.sliced(m->body));
            if (!t.isEmpty()) t.tryAddAttribution(docedit::named(headingBodyAttr(level)), 0, t.length() - 1);
            out_.append(paragraph(t, {{QStringLiteral("qvHeadingLevel"), level}}));
            return;
        }
        if (auto m = listLead && raw.contains(u'[') ? hand_patterns::task(raw) : std::nullopt) {
            QString body = raw.sliced(m->body);
            std::optional<blocks::TaskReminderData> reminder;
            // The export writes due dates as a trailing comment; read it back
            // as the reminder it was.
            if (auto due = body.endsWith(u"-->") ? match("task_due_comment", body) : QRegularExpressionMatch();
                due.hasMatch()) {
                reminder = reminderFrom(due.captured(1), due.captured(2));
                body.truncate(due.capturedStart(0));
            }
            const QString id = nid();
            if (reminder) storeReminder(ctx_, id, *reminder);
            static const Metadata taskMeta{{QStringLiteral("blockType"), namedMeta(QStringLiteral("task"))}};
            out_.append(std::make_shared<docedit::TaskNode>(id, readInline(body), m->mark != u' ', int(m->lead / 2),
                                                            taskMeta));
            return;
        }
        if (auto m = listLead ? hand_patterns::bullet(raw) : std::nullopt) {
            out_.append(listItem(docedit::ListItemType::Unordered, m->lead, raw.sliced(m->body)));
            return;
        }
        const bool digitLead = lead >= u'0' && lead <= u'9';
        if (auto m = digitLead ? hand_patterns::numbered(raw) : std::nullopt) {
            out_.append(listItem(docedit::ListItemType::Ordered, m->lead, raw.sliced(m->body)));
            return;
        }
        out_.append(paragraph(readInline(raw), {}));
    }

    NodePtr listItem(docedit::ListItemType type, qsizetype indent, const QString& body) {
        static const Metadata itemMeta{{QStringLiteral("blockType"), namedMeta(QStringLiteral("listItem"))}};
        return std::make_shared<docedit::ListItemNode>(nid(), type, readInline(body), int(indent / 2), itemMeta);
    }

    void closeDetails() {
        out_.append(std::make_shared<blocks::QVCollapsibleBlockNode>(AttributedText(codecTrimmed(detailsContent_)), nid(),
                                                                     detailsExpanded_, AttributedText(detailsTitle_)));
        inDetails_ = false;
        detailsContent_.clear();
    }

    void closeMath() {
        QString text = mathLines_.join(u'\n');
        text = trimEnd(text);
        out_.append(paragraph(AttributedText(text.isEmpty() ? kZwsp : text),
                              {{QStringLiteral("blockType"), namedMeta(QStringLiteral("math_block"))},
                               {QStringLiteral("qvBlockType"), QStringLiteral("math_block")}}));
        inMath_ = false;
        mathLines_.clear();
    }

    void closeFence() {
        const QString text = codeLines_.join(u'\n');
        if (fenceLanguage_ == u"mermaid") {
            out_.append(paragraph(AttributedText(text.isEmpty() ? kZwsp : text),
                                  {{QStringLiteral("blockType"), namedMeta(QStringLiteral("diagram"))},
                                   {QStringLiteral("qvBlockType"), QStringLiteral("diagram")},
                                   {QStringLiteral("diagramLanguage"), QStringLiteral("mermaid")}}));
        } else {
            Metadata meta{{QStringLiteral("blockType"), namedMeta(ids::kCodeBlock)},
                          {QStringLiteral("qvBlockType"), QStringLiteral("code_block")}};
            if (!fenceLanguage_.isEmpty()) meta.insert(QStringLiteral("language"), fenceLanguage_);
            out_.append(paragraph(buildCodeBlockText(text), meta));
        }
        inFence_ = false;
        codeLines_.clear();
    }

    // Blocks still open at the end keep every line they gathered.
    void finish() {
        if (inFence_) {
            AttributedText open(fenceOpenLine_);
            if (!open.isEmpty()) {
                open.addAttribution(docedit::named(ids::kCodeBlock), 0, open.length() - 1);
                open.addAttribution(docedit::named(QStringLiteral("code_fence_marker")), 0, open.length() - 1);
            }
            out_.append(paragraph(open, {}));
            for (const QString& l : std::as_const(codeLines_)) {
                AttributedText t(l);
                if (!t.isEmpty()) t.addAttribution(docedit::named(ids::kCodeBlock), 0, t.length() - 1);
                out_.append(paragraph(t, {}));
            }
            inFence_ = false;
        }
        if (inMath_) {
            out_.append(paragraph(AttributedText(mathOpenLine_), {}));
            for (const QString& l : std::as_const(mathLines_)) out_.append(paragraph(AttributedText(l), {}));
            inMath_ = false;
        }
        if (inDetails_) closeDetails();
    }

    bool alignedImage(const QString& trimmed) {
        // Only "<" lowers to "<": most lines are ruled out without a copy.
        if (!trimmed.startsWith(u'<')) return false;
        const QString lower = trimmed.toLower();
        if (!lower.startsWith(QStringLiteral("<div")) || !lower.endsWith(QStringLiteral("</div>"))) return false;
        const auto align = match("md_div_align", trimmed);
        const auto img = match("md_inline_image", trimmed);
        if (!align.hasMatch() || !img.hasMatch()) return false;
        const QString alt = img.captured(1);
        QString caption = alt;
        std::optional<double> width;
        if (alt.contains(u'|')) {
            QStringList parts = alt.split(u'|');
            if (auto w = parseFinite(codecTrimmed(parts.last()))) {
                width = w;
                parts.removeLast();
                caption = parts.join(u'|');
            }
        }
        emitImage(img.captured(2), width, align.captured(1).toLower(), caption);
        return true;
    }

    void emitImage(const QString& url, std::optional<double> width, const QString& align, const QString& caption) {
        Metadata meta;
        if (width) meta.insert(QStringLiteral("width"), *width);
        meta.insert(QStringLiteral("align"), align);
        meta.insert(QStringLiteral("blockType"), namedMeta(QStringLiteral("image")));
        const QString id = nid();
        out_.append(std::make_shared<docedit::ImageNode>(id, url, QString(), meta));
        if (!caption.isEmpty()) emitCaption(id, caption);
    }

    void emitCaption(const QString& imageId, const QString& text) {
        out_.append(paragraph(AttributedText(text), {{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")},
                                                     {QStringLiteral("_captionFor"), imageId}}));
    }

    bool attachment(const QString& trimmed) {
        const auto m = match("md_attachment", trimmed);
        if (!m.hasMatch()) return false;
        QString name = codecTrimmed(m.captured(1));
        const QString url = codecTrimmed(m.captured(2));
        if (name.isEmpty()) name = lastPathSegment(url);
        out_.append(paragraph(AttributedText(name.isEmpty() ? kZwsp : name),
                              {{QStringLiteral("blockType"), namedMeta(QStringLiteral("asset_block"))},
                               {QStringLiteral("qvBlockType"), QStringLiteral("asset")},
                               {QStringLiteral("resource_id"), url},
                               {QStringLiteral("mime"), links::guessMimeFromName(name)}}));
        return true;
    }

    bool reference(const QString& trimmed) {
        const auto m = match("md_reference", trimmed);
        if (!m.hasMatch()) return false;
        const bool bang = m.captured(1) == u"!";
        const QString note = m.captured(2);
        const bool hasBlock = m.capturedStart(3) >= 0;
        const bool hasQuery = m.capturedStart(4) >= 0 && !m.captured(4).isEmpty();
        if (!hasBlock && !(bang && !note.isEmpty() && hasQuery)) return false;
        const QString refId = nid();
        Metadata meta{{QStringLiteral("blockType"), namedMeta(QStringLiteral("ref_block"))},
                      {QStringLiteral("qvBlockType"), QStringLiteral("ref_block")},
                      {QStringLiteral("ref_id"), refId},
                      {QStringLiteral("ref_mode"), bang || !hasBlock ? QStringLiteral("embed") : QStringLiteral("reference")},
                      {QStringLiteral("target_note_id"), note},
                      {QStringLiteral("ref_preview"), hasQuery ? previewOf(m.captured(4)) : QStringLiteral("snippet")},
                      {QStringLiteral("target_title"), note}};
        if (hasBlock) meta.insert(QStringLiteral("target_block_id"), m.captured(3));
        out_.append(paragraph(AttributedText(note), meta));
        return true;
    }

    bool embed(const QString& trimmed) {
        const auto m = match("md_embed", trimmed);
        if (!m.hasMatch()) return false;
        const QString target = m.captured(1);
        out_.append(paragraph(AttributedText(QStringLiteral("![[") + target + QStringLiteral("]]")),
                              {{QStringLiteral("embedTarget"), target}}));
        return true;
    }

    bool table(const QString& raw) {
        if (!raw.contains(u'|') || i_ + 1 >= lines_.size() || !isTableSeparatorLine(lines_.at(i_ + 1))) return false;
        const QStringList header = splitTableRowCells(raw);
        if (header.size() < 2) return false;
        QList<table::CellRow> rows;
        auto readRow = [](const QStringList& cells) {
            table::CellRow row;
            for (const QString& c : cells) row.append(c.isEmpty() ? AttributedText() : readInline(c));
            return row;
        };
        rows.append(readRow(header));
        qsizetype j = i_ + 2;
        for (; j < lines_.size(); ++j) {
            const QString& l = lines_.at(j);
            const QString lr = withoutZwsp(l);
            // A fence line holds its marks; most rows hold neither.
            if (codecTrimmed(l).isEmpty() || !l.contains(u'|') ||
                (lr.contains(QStringLiteral("```")) && hand_patterns::lineFence(lr)) ||
                (lr.contains(QStringLiteral("$$")) && hand_patterns::mathFence(lr))) {
                break;
            }
            QStringList cells = splitTableRowCells(l);
            while (cells.size() < header.size()) cells.append(QString());
            cells = cells.mid(0, header.size());
            rows.append(readRow(cells));
        }
        out_.append(std::make_shared<table::QVTableNode>(std::move(rows), tableId()));
        i_ = j - 1;
        return true;
    }

    bool image(const QString& raw) {
        const auto m = match("md_image", raw);
        if (!m.hasMatch()) return false;
        QString alt = m.captured(1);
        const QString url = m.captured(2);
        std::optional<double> width;
        QString align = QStringLiteral("left");
        // The export writes stored images as "qv://asset/…" with width and
        // alignment in the alternative text; they read back like "att://".
        const bool attachment = url.startsWith(QStringLiteral("att://")) || url.startsWith(QStringLiteral("attachment://")) ||
                                url.startsWith(QStringLiteral("qv://asset/"));
        if (attachment && (alt.contains(u';') || alt.contains(QChar(0xFF1B)))) {
            static const QRegularExpression separators(QStringLiteral("[;\\x{FF1B}]"));
            QStringList kept;
            for (const QString& part : alt.split(separators)) {
                const QString t = codecTrimmed(part);
                if (t.isEmpty()) continue;
                if (auto w = parseFinite(t)) {
                    width = w;
                } else if (t.toLower().startsWith(QStringLiteral("align="))) {
                    const QString value = codecTrimmed(t.mid(6).section(u'=', 0, 0)).toLower();
                    align = value == u"center" || value == u"right" ? value : QStringLiteral("left");
                } else {
                    kept.append(part);
                }
            }
            alt = kept.join(u';');
        }
        Metadata meta;
        if (width) meta.insert(QStringLiteral("width"), *width);
        meta.insert(QStringLiteral("align"), align);
        meta.insert(QStringLiteral("blockType"), namedMeta(QStringLiteral("image")));
        const QString id = nid();
        out_.append(std::make_shared<docedit::ImageNode>(id, url, QString(), meta));

        qsizetype j = i_ + 1;
        while (j < lines_.size() && codecTrimmed(lines_.at(j)).isEmpty()) ++j;
        if (j < lines_.size()) {
            if (auto c = match("md_caption", codecTrimmed(lines_.at(j))); c.hasMatch()) {
                const QString caption = codecTrimmed(c.capturedStart(1) >= 0 ? c.captured(1) : c.captured(2));
                if (!caption.isEmpty()) {
                    emitCaption(id, caption);
                    i_ = j;
                    return true;
                }
            }
        }
        if (!alt.isEmpty()) emitCaption(id, alt);
        return true;
    }

    bool quote(const QString& raw) {
        const auto m = hand_patterns::quote(raw);
        if (!m) return false;
        QStringList parts{raw.sliced(m->body)};
        qsizetype j = i_ + 1;
        for (; j < lines_.size(); ++j) {
            const QString next = withoutZwsp(lines_.at(j));
            const auto nextMatch = hand_patterns::quote(next);
            if (!nextMatch) break;
            parts.append(next.sliced(nextMatch->body));
        }
        const QString text = parts.join(u'\n');
        const AttributedText t = toDisplayWithStyling(text.isEmpty() ? kZwsp : text);
        out_.append(paragraph(t, {{QStringLiteral("blockType"), namedMeta(ids::kBlockquote)}}));
        i_ = j - 1;
        return true;
    }

    const MarkdownReadContext& ctx_;
    QStringList lines_;
    qsizetype i_ = 0;
    QList<NodePtr> out_;

    bool inDetails_ = false;
    bool detailsExpanded_ = false;
    QString detailsTitle_;
    QString detailsContent_;

    bool inFence_ = false;
    int fenceLength_ = 3;
    QString fenceLanguage_;
    QString fenceOpenLine_;
    QStringList codeLines_;

    bool inMath_ = false;
    QString mathOpenLine_;
    QStringList mathLines_;

    bool seenContent_ = false;
    int blankRun_ = 0;
};

bool isHeading(const docedit::ParagraphNode& p) {
    if (p.metadata().contains(QStringLiteral("qvHeadingLevel"))) return true;
    static const QSet<QString> bodies = [] {
        QSet<QString> s;
        for (int level = 1; level <= 6; ++level) s.insert(headingBodyAttr(level));
        return s;
    }();
    for (const auto& s : p.text().spans()) {
        if (bodies.contains(s.attribution->id())) return true;
    }
    return false;
}

// The first characters of the prefixes a legacy paragraph is converted by:
// ballot boxes, "- [", a bullet symbol, "- ", "* ", "+ " and a number.
bool mayStartLegacyPrefix(QChar c, const QString& bullets) {
    return c == QChar(0x2610) || c == QChar(0x2611) || c == u'-' || c == u'*' || c == u'+' ||
           (c >= u'0' && c <= u'9') || bullets.contains(c);
}

bool carriesAttribution(const AttributedText& text, const QString& id) {
    for (const auto& s : text.spans()) {
        if (s.attribution->id() == id) return true;
    }
    return false;
}

}  // namespace detail_markdown_reader

QList<docedit::NodePtr> markdownToParagraphNodes(const QString& markdown, const MarkdownReadContext& context) {
    return detail_markdown_reader::Scanner(markdown, context).run();
}

bool hasInlineStyles(const QString& text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'$':
        case u'~':
        case u'<':
        case u'*':
        case u'[':
        case u'`':
            return true;
        default:
            break;
        }
    }
    return false;
}

bool isTableSeparatorLine(const QString& line) {
    QString t = codecTrimmed(line);
    if (t.isEmpty()) return false;
    if (t.startsWith(u'|')) t.remove(0, 1);
    if (t.endsWith(u'|')) t.chop(1);
    const QStringList parts = t.split(u'|');
    if (parts.size() < 2) return false;
    for (const QString& p : parts) {
        const QString cell = codecTrimmed(p);
        if (cell.isEmpty() || (cell.front() != u'-' && cell.front() != u':') ||
            !hand_patterns::separatorCell(cell)) {
            return false;
        }
    }
    return true;
}

QStringList splitTableRowCells(const QString& line) {
    QString t = codecTrimmed(line);
    if (t.startsWith(u'|')) t.remove(0, 1);
    if (t.endsWith(u'|')) t.chop(1);
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'\\' && i + 1 < t.size() && t.at(i + 1) == u'|') {
            cell += u'|';
            ++i;
        } else if (c == u'|') {
            cells.append(codecTrimmed(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.append(codecTrimmed(cell));
    return cells;
}

QString defaultCollapsibleTitle(bool chinese) {
    return chinese ? QStringLiteral("点击展开详情") : QStringLiteral("Click to expand");
}

docedit::AttributedText stripPrefixPreserveAttributions(const docedit::AttributedText& text, int count) {
    if (count < 1) return text;
    if (count >= text.length()) return {};
    return text.copy(count, text.length());
}

void applyAttrRun(docedit::AttributedText& text, const docedit::AttributionList& attributions, int start, int end) {
    if (attributions.isEmpty() || end < start || text.isEmpty()) return;
    start = std::clamp(start, 0, text.length() - 1);
    end = std::clamp(end, 0, text.length() - 1);
    if (end < start) return;
    for (const auto& a : attributions) text.tryAddAttribution(a, start, end);
}

void convertLegacyPrefixParagraphsToListTask(QList<docedit::NodePtr>& nodes, const MarkdownReadContext& context) {
    using namespace detail_markdown_reader;
    static const QString bullets = QStringLiteral("\u2022\u25E6\u25CB\u25A0\u25A1\u25B6\u25B7\u25AA");
    for (qsizetype k = 0; k < nodes.size(); ++k) {
        // Most paragraphs start with nothing a prefix starts with: they are
        // ruled out by their first character, before the cast and the checks.
        const docedit::DocumentNode* node = nodes.at(k).get();
        if (!node || !node->isTextNode()) continue;
        const QString& s = static_cast<const docedit::TextNode*>(node)->text().text();
        int n = 0;
        while (n < s.size() && s.at(n) == u' ') ++n;
        if (n >= s.size() || !mayStartLegacyPrefix(s.at(n), bullets)) continue;
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(nodes.at(k));
        if (!p) continue;
        const AttributedText& text = p->text();
        if (text.isEmpty() || carriesAttribution(text, ids::kCodeBlock)) continue;
        // A heading that starts with a number, or a formula or caption that
        // starts like a list, keeps its kind.
        if (isHeading(*p) || p->metadata().contains(QStringLiteral("qvBlockType"))) continue;
        const QString rest = s.mid(n);
        const int indent = n / 2;
        static const Metadata taskMeta{{QStringLiteral("blockType"), namedMeta(QStringLiteral("task"))}};
        static const Metadata itemMeta{{QStringLiteral("blockType"), namedMeta(QStringLiteral("listItem"))}};

        if (rest.startsWith(QStringLiteral("\u2610 ")) || rest.startsWith(QStringLiteral("\u2611 "))) {
            nodes[k] = std::make_shared<docedit::TaskNode>(p->id(), stripPrefixPreserveAttributions(text, n + 2),
                                                           rest.at(0) == QChar(0x2611), indent, taskMeta);
            continue;
        }
        if (rest.size() >= 6 && rest.startsWith(QStringLiteral("- [")) &&
            (rest.at(3) == u' ' || rest.at(3) == u'x' || rest.at(3) == u'X') && rest.at(4) == u']' && rest.at(5) == u' ') {
            AttributedText body = stripPrefixPreserveAttributions(text, n + 6);
            if (auto due = match("task_due_comment", body.text()); due.hasMatch()) {
                const auto data = reminderFrom(due.captured(1), due.captured(2));
                body = body.copy(0, int(due.capturedStart(0)));
                if (data) storeReminder(context, p->id(), *data);
            }
            nodes[k] = std::make_shared<docedit::TaskNode>(p->id(), body, rest.at(3) != u' ', indent, taskMeta);
            continue;
        }
        const bool symbolBullet = rest.size() >= 2 && bullets.contains(rest.at(0)) && rest.at(1) == u' ';
        const bool dashBullet = rest.size() >= 2 &&
                                (rest.startsWith(QStringLiteral("- ")) || rest.startsWith(QStringLiteral("* ")) ||
                                 rest.startsWith(QStringLiteral("+ "))) &&
                                !rest.startsWith(QStringLiteral("- ["));
        if (symbolBullet || dashBullet) {
            nodes[k] = std::make_shared<docedit::ListItemNode>(p->id(), docedit::ListItemType::Unordered,
                                                               stripPrefixPreserveAttributions(text, n + 2), indent, itemMeta);
            continue;
        }
        if (auto m = match("prefix_numbering", rest); m.hasMatch()) {
            nodes[k] = std::make_shared<docedit::ListItemNode>(
                p->id(), docedit::ListItemType::Ordered,
                stripPrefixPreserveAttributions(text, n + int(m.capturedLength(0))), indent, itemMeta);
        }
    }
}

QString stripLeadingFullWidthSpacesFromParagraphs(const QString& markdown) {
    using namespace detail_markdown_reader;
    QStringList lines = markdown.split(u'\n');
    bool inFence = false;
    for (QString& line : lines) {
        qsizetype lead = 0;
        while (lead < line.size() && isCodecSpace(line.at(lead))) ++lead;
        const QString after = line.mid(lead);
        if (after.startsWith(QStringLiteral("```")) || after.startsWith(QStringLiteral("~~~"))) {
            inFence = !inFence;
            continue;
        }
        if (inFence) continue;
        if (after.startsWith(u'#') || after.startsWith(QStringLiteral("- ")) || after.startsWith(QStringLiteral("* ")) ||
            after.startsWith(QStringLiteral("+ ")) || after.startsWith(u'>') || matches("fullwidth_numbered", after)) {
            continue;
        }
        if (line.startsWith(QStringLiteral("\u3000\u3000"))) {
            line.remove(0, 2);
        } else if (line.startsWith(QChar(0x3000))) {
            line.remove(0, 1);
        }
    }
    return lines.join(u'\n');
}

}  // namespace doc_codec
