#include "markdown/md_actions.h"

#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <limits>

#include <map>

namespace mdsource {

namespace detail_md_actions {

const QRegularExpression& re(const QString& ecma, bool ignoreCase = false) {
    // Patterns are few and fixed; each is compiled once.
    static QMutex mutex;
    static std::map<std::pair<QString, bool>, QRegularExpression> cache;
    const QMutexLocker lock(&mutex);
    auto it = cache.find({ecma, ignoreCase});
    if (it == cache.end()) it = cache.emplace(std::pair{ecma, ignoreCase}, doc_codec::ecmaRegex(ecma, ignoreCase)).first;
    return it->second;
}

QString escapeEcma(const QString& literal) {
    static const QString specials = QStringLiteral("\\^$.*+?()[]{}|/");
    QString out;
    for (const QChar c : literal) {
        if (specials.contains(c)) out += u'\\';
        out += c;
    }
    return out;
}

QString removeFirst(const QString& s, const QString& ecma) {
    const auto m = re(ecma).match(s);
    if (!m.hasMatch()) return s;
    return s.left(m.capturedStart()) + s.mid(m.capturedEnd());
}

int indentLength(const QString& line) { return int(re(QStringLiteral("^(\\s*)")).match(line).capturedLength(1)); }

bool isBlank(const QString& line) { return doc_codec::codecTrimmed(line).isEmpty(); }

MdTextValue replaceRange(const MdTextValue& v, int start, int end, const QString& text, int base, int extent) {
    MdTextValue out;
    out.text = v.text.left(start) + text + v.text.mid(end);
    const int len = int(out.text.size());
    out.base = std::clamp(base, 0, len);
    out.extent = std::clamp(extent, 0, len);
    return out;
}

MdTextValue replaceCaret(const MdTextValue& v, int start, int end, const QString& text, int caretFromStart) {
    return replaceRange(v, start, end, text, start + caretFromStart, start + caretFromStart);
}

// Replaces the widened block and selects the whole new block.
MdTextValue replaceBlockSelectAll(const MdTextValue& v, const MdActions::Block& b, const QString& next) {
    return replaceRange(v, b.start, b.end, next, b.start, b.start + int(next.size()));
}

}  // namespace detail_md_actions

using namespace detail_md_actions;

QString MdActions::slice(const QString& text, int start, int end) {
    if (start < 0 || end < 0 || end < start || end > text.size()) return {};
    return text.mid(start, end - start);
}

std::pair<int, int> MdActions::expandToWord(const QString& text, int offset) {
    if (offset < 0 || offset > text.size()) return {offset, offset};
    auto word = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 128 && (c.isLetterOrNumber() || u == u'_')) || (u >= 0x4E00 && u <= 0x9FA5);
    };
    int s = offset;
    int e = offset;
    while (s > 0 && word(text.at(s - 1))) --s;
    while (e < text.size() && word(text.at(e))) ++e;
    return {s, e};
}

MdActions::Block MdActions::expandToFullLines(const QString& text, int start, int end) {
    int s = start > 0 ? int(text.lastIndexOf(u'\n', start - 1)) + 1 : 0;
    int e = int(text.indexOf(u'\n', end));
    if (e < 0) e = int(text.size());
    return {s, e, text.mid(s, e - s)};
}

MdTransform MdActions::wrapOrUnwrap(const QString& left, const QString& right) {
    return [left, right](const MdTextValue& v) {
        if (!v.isValid()) return v;
        const QString& t = v.text;
        const int ll = int(left.size());
        const int rl = int(right.size());
        int s = std::min(v.start(), int(t.size()));
        int e = std::min(v.end(), int(t.size()));
        if (s == e) {
            const auto [ws, we] = expandToWord(t, v.base);
            if (we > ws) {
                s = ws;
                e = we;
            }
        }
        if (s < e) {
            while (s < e && t.at(s) == u' ') ++s;
            while (e > s && t.at(e - 1) == u' ') --e;
        }
        auto wrapped = [&](int p, int q) {
            return p >= ll && q + rl <= t.size() && QStringView(t).mid(p - ll, ll) == left &&
                   QStringView(t).mid(q, rl) == right;
        };
        const QString inner = t.mid(s, e - s);
        if (s < e && wrapped(s, e)) {
            const int b = s - ll;
            return replaceRange(v, s - ll, e + rl, inner, b, b + int(inner.size()));
        }
        if (s == e && wrapped(s, s)) return replaceCaret(v, s - ll, s + rl, QString(), 0);
        return replaceRange(v, s, e, left + inner + right, s + ll, s + ll + int(inner.size()));
    };
}

MdTransform MdActions::toggleLinePrefix(const QString& prefix, const QString& matchRe, const QStringList& cleanRes) {
    const QString match = matchRe.isEmpty() ? QStringLiteral("^") + escapeEcma(prefix) : matchRe;
    return [prefix, match, cleanRes](const MdTextValue& v) {
        if (!v.isValid()) return v;
        const Block b = expandToFullLines(v.text, v.start(), v.end());
        const QStringList lines = b.text.split(u'\n');
        bool any = false;
        bool all = true;
        for (const QString& line : lines) {
            if (isBlank(line)) continue;
            any = true;
            if (!re(match).match(line.mid(indentLength(line))).hasMatch()) all = false;
        }
        const bool on = any && all;
        QStringList out;
        for (const QString& line : lines) {
            if (isBlank(line)) {
                out << line;
                continue;
            }
            const int ind = indentLength(line);
            QString rest = line.mid(ind);
            if (on) {
                rest = removeFirst(rest, match);
            } else {
                for (const QString& c : cleanRes) rest = removeFirst(rest, c);
                rest = prefix + removeFirst(rest, match);
            }
            out << line.left(ind) + rest;
        }
        return replaceBlockSelectAll(v, b, out.join(u'\n'));
    };
}

MdTransform MdActions::toggleQuote() { return toggleLinePrefix(QStringLiteral("> ")); }

MdTransform MdActions::toggleBullet() {
    return toggleLinePrefix(QStringLiteral("- "), QStringLiteral("^[-*+]\\s+"),
                            {QStringLiteral("^\\d+[.)]\\s+"), QStringLiteral("^[-*+]\\s+\\[[ xX]\\]\\s+")});
}

MdTransform MdActions::toggleOrdered() {
    return [](const MdTextValue& v) {
        if (!v.isValid()) return v;
        const QString& t = v.text;
        const int selStart = std::min(v.start(), int(t.size()));
        const int selEnd = std::min(v.end(), int(t.size()));
        const int bs = selStart > 0 ? int(t.lastIndexOf(u'\n', selStart - 1)) + 1 : 0;
        int be = int(t.indexOf(u'\n', selEnd));
        if (be < 0) be = int(t.size());
        const QStringList lines = t.mid(bs, be - bs).split(u'\n');
        bool numbered = true;
        for (const QString& line : lines)
            if (!isBlank(line) && !re(QStringLiteral("^\\s*\\d+[.)]\\s+")).match(line).hasMatch()) numbered = false;
        std::map<int, int> counters;
        QStringList out;
        for (const QString& line : lines) {
            if (isBlank(line)) {
                out << line;
                continue;
            }
            const int ind = indentLength(line);
            const QString rest = removeFirst(line.mid(ind), QStringLiteral("^(?:[-*+]|\\d+[.)])\\s+"));
            if (numbered) {
                out << line.left(ind) + rest;
            } else {
                const int n = ++counters[ind];
                out << line.left(ind) + QString::number(n) + QStringLiteral(". ") + rest;
            }
        }
        const QString next = out.join(u'\n');
        const int delta = int(next.size()) - (be - bs);
        return replaceRange(v, bs, be, next, v.base + delta, v.extent + delta);
    };
}

MdTransform MdActions::toggleTaskSmart() {
    return [](const MdTextValue& v) {
        if (!v.isValid()) return v;
        const QString& t = v.text;
        const int caret = std::min(v.isCollapsed() ? v.start() : v.base, int(t.size()));
        const int ls = caret > 0 ? int(t.lastIndexOf(u'\n', caret - 1)) + 1 : 0;
        int le = int(t.indexOf(u'\n', caret));
        if (le < 0) le = int(t.size());
        const QString taskRe = QStringLiteral("^[-*+]\\s+\\[( |x|X)\\]\\s*");
        auto restOf = [](const QString& line) { return line.mid(indentLength(line)); };
        int ts = ls;
        int te = le;
        if (!re(taskRe).match(restOf(t.mid(ls, le - ls))).hasMatch() && ls > 0) {
            const int ps = ls >= 2 ? int(t.lastIndexOf(u'\n', ls - 2)) + 1 : 0;
            if (re(taskRe).match(restOf(t.mid(ps, ls - 1 - ps))).hasMatch()) {
                ts = ps;
                te = ls - 1;
            }
        }
        const QString line = t.mid(ts, te - ts);
        const int ind = indentLength(line);
        QString rest = line.mid(ind);
        const auto m = re(QStringLiteral("^([-*+]\\s+\\[)( |x|X)(\\])")).match(rest);
        if (m.hasMatch()) {
            const int at = int(m.capturedStart(2));
            rest[at] = rest.at(at) == u' ' ? u'x' : u' ';
        } else {
            rest = QStringLiteral("- [ ] ") + removeFirst(rest, QStringLiteral("^(?:\\d+[.)]|[-*+])\\s+"));
        }
        const QString next = line.left(ind) + rest;
        const int c = caret + int(next.size()) - int(line.size());
        return replaceRange(v, ts, te, next, c, c);
    };
}

MdTransform MdActions::setHeading(int level) {
    return [level](const MdTextValue& v) {
        if (!v.isValid()) return v;
        const Block b = expandToFullLines(v.text, v.start(), v.end());
        const QStringList lines = b.text.split(u'\n');
        int target = level;
        if (level > 0) {
            const QString exact = QStringLiteral("^\\s*#{%1}\\s").arg(level);
            bool any = false;
            bool all = true;
            for (const QString& line : lines) {
                if (isBlank(line)) continue;
                any = true;
                if (!re(exact).match(line).hasMatch()) all = false;
            }
            if (any && all) target = 0;
        }
        QStringList out;
        for (const QString& line : lines) {
            if (isBlank(line)) {
                out << line;
                continue;
            }
            QString rest = removeFirst(line, QStringLiteral("^\\s{0,3}(#{1,6})\\s+"));
            if (target > 0) rest = QString(target, u'#') + u' ' + rest;
            out << rest;
        }
        return replaceBlockSelectAll(v, b, out.join(u'\n'));
    };
}

MdTransform MdActions::indent() {
    return [](const MdTextValue& v) {
        if (!v.isValid()) return v;
        const Block b = expandToFullLines(v.text, v.start(), v.end());
        const QStringList lines = b.text.split(u'\n');
        QStringList out;
        for (const QString& line : lines) out << QStringLiteral("  ") + line;
        const int base = v.base == b.start ? v.base : v.base + 2;
        return replaceRange(v, b.start, b.end, out.join(u'\n'), base, v.extent + 2 * int(lines.size()));
    };
}

MdTransform MdActions::outdent() {
    return [](const MdTextValue& v) {
        if (!v.isValid()) return v;
        const Block b = expandToFullLines(v.text, v.start(), v.end());
        const QStringList lines = b.text.split(u'\n');
        QStringList out;
        int lineStart = b.start;
        int baseLost = 0;
        int baseLineStart = b.start;
        for (const QString& line : lines) {
            int cut = 0;
            if (line.startsWith(u'\t')) {
                cut = 1;
            } else {
                while (cut < 2 && cut < line.size() && line.at(cut) == u' ') ++cut;
            }
            const int lineEnd = lineStart + int(line.size());
            if (v.base >= lineStart && v.base <= lineEnd) {
                baseLost = cut;
                baseLineStart = lineStart;
            }
            out << line.mid(cut);
            lineStart = lineEnd + 1;
        }
        const QString next = out.join(u'\n');
        const int delta = int(next.size()) - int(b.text.size());
        // The base goes back by what its own line lost, never before that line.
        const int base = v.base == b.start ? v.base : std::max(baseLineStart, v.base - baseLost);
        return replaceRange(v, b.start, b.end, next, base, v.extent + delta);
    };
}

MdTransform MdActions::insertFence() {
    return [](const MdTextValue& v) {
        if (!v.isValid()) return v;
        const QString& t = v.text;
        const int s = std::min(v.start(), int(t.size()));
        const int e = std::min(v.end(), int(t.size()));
        const QString before = s == 0 || t.at(s - 1) == u'\n' ? QString() : QStringLiteral("\n");
        const QString after = e == t.size() || t.at(e) == u'\n' ? QString() : QStringLiteral("\n");
        if (s < e) {
            const QString ins = before + QStringLiteral("```\n") + t.mid(s, e - s) + QStringLiteral("\n```") + after;
            return replaceCaret(v, s, e, ins, int(ins.size()));
        }
        const QString ins = before + QStringLiteral("```\n\n```") + after;
        return replaceCaret(v, s, e, ins, int(before.size()) + 4);
    };
}

MdTransform MdActions::toggleFold(bool chinese) {
    return [chinese](const MdTextValue& v) {
        if (!v.isValid()) return v;
        const QString& t = v.text;
        const int s = std::min(v.start(), int(t.size()));
        const int e = std::min(v.end(), int(t.size()));
        const QString summary = QStringLiteral("<summary>") +
                                (chinese ? QStringLiteral("点击展开详情") : QStringLiteral("Click to expand")) +
                                QStringLiteral("</summary>\n\n");
        const QString open = QStringLiteral("<details>\n") + summary;
        if (s == e) {
            const QString placeholder =
                chinese ? QStringLiteral("在此处输入内容...") : QStringLiteral("Enter content here...");
            const int ps = s + int(open.size());
            return replaceRange(v, s, e, open + placeholder + QStringLiteral("\n</details>"), ps,
                                ps + int(placeholder.size()));
        }
        const QString sel = t.mid(s, e - s);
        int lead = 0;
        while (lead < sel.size() && doc_codec::isCodecSpace(sel.at(lead))) ++lead;
        const QString trimmed = sel.mid(lead);
        const auto tag = re(QStringLiteral("^<details(\\s+open)?\\s*>"), true).match(trimmed);
        if (!tag.hasMatch()) {
            const int ps = s + int(open.size());
            return replaceRange(v, s, e, open + sel + QStringLiteral("\n</details>"), ps, ps + int(sel.size()));
        }
        const bool isOpen = re(QStringLiteral("^<details\\s+open"), true).match(trimmed).hasMatch();
        const QString newTag = isOpen ? QStringLiteral("<details>") : QStringLiteral("<details open>");
        const QString changed = sel.left(lead) + newTag + trimmed.mid(tag.capturedEnd());
        const int afterTag = lead + int(newTag.size());
        const int summaryEnd = int(changed.indexOf(QStringLiteral("</summary>"), afterTag, Qt::CaseInsensitive));
        if (summaryEnd < 0) return replaceRange(v, s, e, changed, s, s + int(changed.size()));
        const int from = summaryEnd + int(QStringLiteral("</summary>").size());
        int to = int(changed.lastIndexOf(QStringLiteral("</details>"), -1, Qt::CaseInsensitive));
        if (to < from) to = int(changed.size());
        return replaceRange(v, s, e, changed, s + from, s + to);
    };
}

std::optional<MdTextValue> smartEnterAfterNewline(const QString& last, const MdTextValue& now) {
    if (!now.isValid() || !now.isCollapsed()) return std::nullopt;
    const QString& t = now.text;
    const int c = now.base;
    if (t.size() != last.size() + 1 || c < 1 || c > t.size() || t.at(c - 1) != u'\n') return std::nullopt;
    if (QStringView(t).left(c - 1) != QStringView(last).left(c - 1) ||
        QStringView(t).mid(c) != QStringView(last).mid(c - 1))
        return std::nullopt;
    const int typed = c - 1;
    const int ls = typed > 0 ? int(last.lastIndexOf(u'\n', typed - 1)) + 1 : 0;
    const QString prev = last.mid(ls, typed - ls);
    QString prefix;
    if (const auto m = re(QStringLiteral("^(\\s*)[-*]\\s+\\[( |x|X)\\]\\s+")).match(prev); m.hasMatch()) {
        prefix = m.captured(1) + QStringLiteral("- [ ] ");
    } else if (const auto b = re(QStringLiteral("^(\\s*)[-*+]\\s+")).match(prev); b.hasMatch()) {
        prefix = b.captured(1) + QStringLiteral("- ");
    } else if (const auto n = re(QStringLiteral("^(\\s*)(\\d+)\\.\\s+")).match(prev); n.hasMatch()) {
        bool ok = false;
        const qlonglong number = n.captured(2).toLongLong(&ok);
        if (!ok || number >= std::numeric_limits<qlonglong>::max()) return std::nullopt;
        prefix = n.captured(1) + QString::number(number + 1) + QStringLiteral(". ");
    } else {
        return std::nullopt;
    }
    MdTextValue out;
    out.text = t.left(c) + prefix + t.mid(c);
    out.base = out.extent = c + int(prefix.size());
    return out;
}

std::optional<MdTransform> transformForFormat(const QString& name) {
    if (name == u"bold") return MdActions::toggleBold();
    if (name == u"italic") return MdActions::toggleItalic();
    if (name == u"strike") return MdActions::toggleStrike();
    if (name == u"underline") return MdActions::toggleUnderline();
    if (name == u"code") return MdActions::toggleCodeInline();
    if (name == u"sup") return MdActions::toggleSuperscript();
    if (name == u"sub") return MdActions::toggleSubscript();
    if (name == u"quote") return MdActions::toggleQuote();
    if (name == u"bullet") return MdActions::toggleBullet();
    if (name == u"ordered") return MdActions::toggleOrdered();
    if (name == u"task") return MdActions::toggleTaskSmart();
    if (name == u"fence") return MdActions::insertFence();
    return std::nullopt;
}

}  // namespace mdsource

namespace mdsource {

std::optional<std::pair<QString, QString>> formatPaintCopy(const MdTextValue& v) {
    if (!v.isValid()) return std::nullopt;
    static const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("**"), QStringLiteral("**")}, {QStringLiteral("*"), QStringLiteral("*")},
        {QStringLiteral("~~"), QStringLiteral("~~")}, {QStringLiteral("`"), QStringLiteral("`")},
        {QStringLiteral("<u>"), QStringLiteral("</u>")}};
    const QString& t = v.text;
    const int s = std::min(v.start(), int(t.size()));
    const int e = std::min(v.end(), int(t.size()));
    const QStringView sel = QStringView(t).mid(s, e - s);
    for (const auto& [p, q] : pairs) {
        if (!sel.isEmpty() && sel.startsWith(p) && sel.endsWith(q)) return std::pair{p, q};
        if (s >= p.size() && e + q.size() <= t.size() && QStringView(t).mid(s - p.size(), p.size()) == p &&
            QStringView(t).mid(e, q.size()) == q)
            return std::pair{p, q};
    }
    return std::nullopt;
}

MdTextValue formatPaintApply(const MdTextValue& v, const QString& p, const QString& q) {
    if (!v.isValid()) return v;
    const QString& t = v.text;
    const int s = std::min(v.start(), int(t.size()));
    const int e = std::min(v.end(), int(t.size()));
    MdTextValue out;
    if (s == e) {
        out.text = t.left(s) + p + q + t.mid(s);
        out.base = out.extent = s + int(p.size());
        return out;
    }
    const QString x = t.mid(s, e - s);
    if (x.size() >= p.size() + q.size() && x.startsWith(p) && x.endsWith(q)) {
        const QString inner = x.mid(p.size(), x.size() - p.size() - q.size());
        out.text = t.left(s) + inner + t.mid(e);
        out.base = s;
        out.extent = s + int(inner.size());
        return out;
    }
    const QString wrapped = p + x + q;
    out.text = t.left(s) + wrapped + t.mid(e);
    out.base = s;
    out.extent = s + int(wrapped.size());
    return out;
}

}  // namespace mdsource
