#include "import/latex_to_markdown.h"

#include "import/reader_text.h"

#include <QtCore/QRegularExpression>

#include <functional>

namespace latex_import::detail_latex_to_markdown {

using reader_text::pattern;
using reader_text::trimmed;
constexpr auto kDotAll = QRegularExpression::DotMatchesEverythingOption;

// Every match replaced in one pass from the left; replaced text is not
// searched again.
QString replaceEach(const QString& text, const QRegularExpression& re,
                    const std::function<QString(const QRegularExpressionMatch&)>& with) {
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += with(m);
        last = m.capturedEnd();
    }
    if (last == 0) return text;
    out += QStringView(text).mid(last);
    return out;
}

QString wrapWith(const QString& open, const QString& close, const QRegularExpressionMatch& m) {
    return open + m.captured(1) + close;
}

}  // namespace latex_import::detail_latex_to_markdown

namespace latex_import {

using namespace detail_latex_to_markdown;

DocumentParseResult convertTexToMarkdown(const QString& tex) {
    LatexToMarkdown converter;
    return DocumentParseResult{converter.convert(tex), {}};
}

QString LatexToMarkdown::convert(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    text = protectCodeEnvironments(text);
    text = normalizeCheckboxItems(text);
    text = protectStructuralEscapes(text);
    text = stripComments(text);
    text = protectMath(text);
    static const QRegularExpression tilde = pattern(QStringLiteral("(?<!\\\\)~"));
    text.replace(tilde, QStringLiteral(" "));
    text = stripPreambleAndStructural(text);
    text = convertEnvironments(text);
    text = convertSectioning(text);
    text = convertInlineCommands(text);
    text = unescapeSpecials(text);
    text = degradeUnknownCommands(text);
    text = collapseBlankLines(text);
    text = restore(text);
    return trimmed(text);
}

QString LatexToMarkdown::protect(const QString& text) {
    placeholders_ << text;
    return QStringLiteral("@@LTXPH%1@@").arg(placeholders_.size() - 1);
}

QString LatexToMarkdown::protectCodeEnvironments(const QString& text) {
    static const QRegularExpression re = pattern(
        QStringLiteral("\\\\begin\\{(verbatim|lstlisting|minted)\\*?\\}(\\[[^\\]]*\\])?\\n?(.*?)\\\\end\\{\\1\\*?\\}"), kDotAll);
    return replaceEach(text, re, [this](const QRegularExpressionMatch& m) {
        QString code = m.captured(3);
        if (code.endsWith(u'\n')) code.chop(1);
        const QString block = QStringLiteral("```") + lstLanguage(m.captured(2)) + u'\n' + code + QStringLiteral("\n```");
        return QStringLiteral("\n\n") + protect(block) + QStringLiteral("\n\n");
    });
}

QString LatexToMarkdown::lstLanguage(const QString& options) {
    static const QRegularExpression re = pattern(QStringLiteral("language\\s*=\\s*\\{?([A-Za-z0-9+#]+)\\}?"));
    const auto m = re.match(options);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString LatexToMarkdown::normalizeCheckboxItems(QString text) {
    static const QRegularExpression done =
        pattern(QStringLiteral("\\\\item\\s*\\[\\s*\\$?\\\\(?:boxtimes|checkmark|checked)\\$?\\s*\\]"));
    static const QRegularExpression open = pattern(QStringLiteral("\\\\item\\s*\\[\\s*\\$?\\\\(?:square|Box)\\$?\\s*\\]"));
    text.replace(done, QStringLiteral("\\item ☑"));
    text.replace(open, QStringLiteral("\\item ☐"));
    return text;
}

QString LatexToMarkdown::protectStructuralEscapes(QString text) {
    text.replace(QStringLiteral("\\$"), protect(QStringLiteral("\\$")));
    text.replace(QStringLiteral("\\{"), protect(QStringLiteral("{")));
    text.replace(QStringLiteral("\\}"), protect(QStringLiteral("}")));
    return text;
}

QString LatexToMarkdown::stripComments(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) line = stripLineComment(line);
    return lines.join(u'\n');
}

QString LatexToMarkdown::stripLineComment(const QString& line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\') ++i;
        else if (line[i] == u'%') return line.left(i);
    }
    return line;
}

QString LatexToMarkdown::protectMath(QString text) {
    static const QRegularExpression env = pattern(
        QStringLiteral("\\\\begin\\{(equation|displaymath|math|align|alignat|gather|multline|eqnarray)\\*?\\}(.*?)\\\\end\\{\\1\\*?\\}"),
        kDotAll);
    static const QRegularExpression label = pattern(QStringLiteral("\\\\label\\s*\\{[^{}]*\\}"));
    static const QRegularExpression aligned = pattern(QStringLiteral("^(align|alignat|gather|multline|eqnarray)"));
    static const QRegularExpression dollars = pattern(QStringLiteral("\\$\\$(.+?)\\$\\$"), kDotAll);
    static const QRegularExpression brackets = pattern(QStringLiteral("\\\\\\[(.+?)\\\\\\]"), kDotAll);
    static const QRegularExpression parens = pattern(QStringLiteral("\\\\\\((.+?)\\\\\\)"), kDotAll);
    static const QRegularExpression inlineDollar = pattern(QStringLiteral("\\$([^\\$\\n]+?)\\$"));
    text = replaceEach(text, env, [this](const QRegularExpressionMatch& m) {
        QString body = m.captured(2);
        body = trimmed(body.remove(label));
        if (aligned.match(m.captured(1)).hasMatch())
            body = QStringLiteral("\\begin{aligned}\n") + body + QStringLiteral("\n\\end{aligned}");
        return protect(QStringLiteral("$$\n") + body + QStringLiteral("\n$$"));
    });
    auto display = [this](const QRegularExpressionMatch& m) {
        return protect(QStringLiteral("$$\n") + trimmed(m.captured(1)) + QStringLiteral("\n$$"));
    };
    text = replaceEach(text, dollars, display);
    text = replaceEach(text, brackets, display);
    auto inlined = [this](const QRegularExpressionMatch& m) { return protect(u'$' + trimmed(m.captured(1)) + u'$'); };
    text = replaceEach(text, parens, inlined);
    text = replaceEach(text, inlineDollar, inlined);
    return text;
}

QString LatexToMarkdown::stripPreambleAndStructural(QString text) {
    static const QRegularExpression titleRe = pattern(QStringLiteral("\\\\title\\s*\\{([^{}]*)\\}"));
    static const QRegularExpression titleAll = pattern(QStringLiteral("\\\\title\\s*\\{[^{}]*\\}"));
    static const QRegularExpression begin = pattern(QStringLiteral("\\\\begin\\{document\\}"));
    static const QRegularExpression end = pattern(QStringLiteral("\\\\end\\{document\\}"));
    // "caption" is not among them: the float pass keeps a caption's text.
    static const QRegularExpression withArgument = pattern(QStringLiteral(
        "\\\\(documentclass|usepackage|author|date|institute|email|input|include|subfile|subfileinclude|label|ref|eqref|"
        "cite|citep|citet|bibliographystyle|bibliography|pagestyle|thispagestyle|setlength|geometry|hypersetup|"
        "setCJKmainfont|setmainfont|graphicspath)\\s*(\\[[^\\]]*\\])?\\s*\\{[^{}]*\\}"));
    static const QRegularExpression bare = pattern(QStringLiteral(
        "\\\\(maketitle|tableofcontents|newpage|clearpage|cleardoublepage|noindent|indent|par|centering|raggedright|"
        "raggedleft|hline|toprule|midrule|bottomrule|small|footnotesize|large|Large|huge|normalsize|bigskip|medskip|"
        "smallskip|linebreak|pagebreak)\\b\\*?"));
    const auto t = titleRe.match(text);
    const QString title = t.hasMatch() ? trimmed(t.captured(1)) : QString();
    text.remove(titleAll);
    if (const auto b = begin.match(text); b.hasMatch()) {
        text = text.mid(b.capturedEnd());
        if (const auto e = end.match(text); e.hasMatch()) text = text.left(e.capturedStart());
    }
    if (!title.isEmpty()) text = QStringLiteral("\n# ") + title + u'\n' + text;
    text.remove(withArgument);
    text.remove(bare);
    return text;
}

QString LatexToMarkdown::convertEnvironments(QString text) {
    static const QRegularExpression tabular = pattern(
        QStringLiteral("\\\\begin\\{(tabular|tabularx|array)\\}\\s*(?:\\{[^{}]*\\})?\\{([^{}]*)\\}(.*?)\\\\end\\{\\1\\}"), kDotAll);
    static const QRegularExpression quote =
        pattern(QStringLiteral("\\\\begin\\{(quote|quotation|abstract)\\}(.*?)\\\\end\\{\\1\\}"), kDotAll);
    static const QRegularExpression floats = pattern(
        QStringLiteral("\\\\begin\\{(figure|table|center)\\*?\\}(?:\\[[^\\]]*\\])?(.*?)\\\\end\\{\\1\\*?\\}"), kDotAll);
    static const QRegularExpression caption = pattern(QStringLiteral("\\\\caption\\s*\\{([^{}]*)\\}"));
    static const QRegularExpression rest =
        pattern(QStringLiteral("\\\\(?:begin|end)\\{[^{}]*\\}(?:\\[[^\\]]*\\])?(?:\\{[^{}]*\\})?"));
    text = replaceEach(text, tabular, [](const QRegularExpressionMatch& m) { return convertTabular(m.captured(2), m.captured(3)); });
    text = replaceEach(text, quote, [](const QRegularExpressionMatch& m) { return convertQuote(m.captured(2)); });
    text = replaceEach(text, floats, [](const QRegularExpressionMatch& m) { return u'\n' + m.captured(2) + u'\n'; });
    text = replaceEach(text, caption, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("\n*") + trimmed(m.captured(1)) + QStringLiteral("*\n");
    });
    text = convertLists(text);
    text.remove(rest);
    return text;
}

QString LatexToMarkdown::convertTabular(const QString& spec, const QString& body) {
    static const QRegularExpression rowEnd = pattern(QStringLiteral("\\\\\\\\"));
    static const QRegularExpression rules = pattern(QStringLiteral("\\\\hline|\\\\toprule|\\\\midrule|\\\\bottomrule"));
    static const QRegularExpression cellEnd = pattern(QStringLiteral("(?<!\\\\)&"));
    QStringList align;
    for (QChar c : spec) {
        if (c == u'l') align << QStringLiteral(":---");
        else if (c == u'c') align << QStringLiteral(":---:");
        else if (c == u'r') align << QStringLiteral("---:");
    }
    QList<QStringList> rows;
    for (QString piece : body.split(rowEnd)) {
        piece = trimmed(piece.remove(rules));
        if (piece.isEmpty()) continue;
        QStringList cells;
        for (const QString& cell : piece.split(cellEnd)) cells << trimmed(cell).replace(QStringLiteral("\\&"), QStringLiteral("&"));
        rows << cells;
    }
    if (rows.isEmpty()) return {};
    qsizetype cols = 0;
    for (const auto& r : rows) cols = std::max(cols, r.size());
    while (align.size() < cols) align << QStringLiteral("---");
    auto line = [cols](QStringList cells) {
        while (cells.size() < cols) cells << QString();
        for (QString& c : cells) c.replace(u'|', QStringLiteral("\\|"));
        return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    };
    QString out = QStringLiteral("\n");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        out += line(rows[i]);
        if (i == 0) out += QStringLiteral("| ") + align.mid(0, cols).join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    }
    return out + u'\n';
}

QString LatexToMarkdown::convertQuote(const QString& body) {
    QStringList lines = trimmed(body).split(u'\n');
    for (QString& l : lines) l = QStringLiteral("> ") + trimmed(l);
    return u'\n' + lines.join(u'\n') + u'\n';
}

QString LatexToMarkdown::convertLists(const QString& text) {
    static const QRegularExpression open = pattern(QStringLiteral("^\\s*\\\\begin\\{(itemize|enumerate)\\}\\s*$"));
    static const QRegularExpression close = pattern(QStringLiteral("^\\s*\\\\end\\{(itemize|enumerate)\\}\\s*$"));
    static const QRegularExpression item = pattern(QStringLiteral("^\\s*\\\\item\\s*"));
    static const QRegularExpression label = pattern(QStringLiteral("^\\[([^\\[\\]]*)\\]\\s*"));
    struct Level {
        bool ordered;
        int counter;
    };
    QList<Level> stack;
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        if (const auto m = open.match(line); m.hasMatch()) {
            stack.append({m.captured(1) == u"enumerate", 0});
            continue;
        }
        if (close.match(line).hasMatch()) {
            if (!stack.isEmpty()) stack.removeLast();
            continue;
        }
        if (stack.isEmpty() || !line.contains(QStringLiteral("\\item"))) {
            out << line;
            continue;
        }
        const QString indent((stack.size() - 1) * 2, u' ');
        QString body = line;
        if (const auto m = item.match(body); m.hasMatch()) body.remove(m.capturedStart(), m.capturedLength());
        body = trimmed(body);
        if (body.startsWith(u'☑')) {
            out << indent + QStringLiteral("- [x] ") + trimmed(body.mid(1));
            continue;
        }
        if (body.startsWith(u'☐')) {
            out << indent + QStringLiteral("- [ ] ") + trimmed(body.mid(1));
            continue;
        }
        QString bold;
        if (const auto m = label.match(body); m.hasMatch()) {
            bold = QStringLiteral("**") + trimmed(m.captured(1)) + QStringLiteral("** ");
            body = body.mid(m.capturedEnd());
        }
        Level& level = stack.last();
        if (level.ordered) out << indent + QString::number(++level.counter) + QStringLiteral(". ") + bold + body;
        else out << indent + QStringLiteral("- ") + bold + body;
    }
    return out.join(u'\n');
}

QString LatexToMarkdown::convertSectioning(QString text) {
    static const std::pair<const char*, const char*> levels[] = {
        {"section", "#"}, {"subsection", "##"}, {"subsubsection", "###"}, {"paragraph", "####"}, {"subparagraph", "#####"}};
    static const QList<QRegularExpression> res = [] {
        QList<QRegularExpression> list;
        for (const auto& [name, hashes] : levels)
            list << pattern(QStringLiteral("\\\\") + QLatin1String(name) + QStringLiteral("\\*?\\s*\\{([^{}]*)\\}"));
        return list;
    }();
    for (int i = 0; i < res.size(); ++i) {
        const QString hashes = QLatin1String(levels[i].second);
        text = replaceEach(text, res[i], [&hashes](const QRegularExpressionMatch& m) {
            return u'\n' + hashes + u' ' + trimmed(m.captured(1)) + u'\n';
        });
    }
    return text;
}

QString LatexToMarkdown::convertInlineCommands(QString text) {
    static const QRegularExpression rule = pattern(QStringLiteral("\\\\rule\\s*(\\[[^\\]]*\\])?\\s*\\{[^{}]*\\}\\s*\\{[^{}]*\\}"));
    static const QRegularExpression href = pattern(QStringLiteral("\\\\href\\s*\\{([^{}]*)\\}\\s*\\{([^{}]*)\\}"));
    static const QRegularExpression url = pattern(QStringLiteral("\\\\url\\s*\\{([^{}]*)\\}"));
    static const QRegularExpression textcolor = pattern(QStringLiteral("\\\\textcolor\\s*\\{[^{}]*\\}\\s*\\{([^{}]*)\\}"));
    static const QRegularExpression color = pattern(QStringLiteral("\\\\color\\s*\\{[^{}]*\\}"));
    static const QRegularExpression graphics = pattern(QStringLiteral("\\\\includegraphics\\s*(\\[[^\\]]*\\])?\\s*\\{([^{}]*)\\}"));
    struct Style {
        QRegularExpression re;
        QString open;
        QString close;
    };
    static const QList<Style> styles = [] {
        auto re = [](const char* name) { return pattern(QStringLiteral("\\\\") + QLatin1String(name) + QStringLiteral("\\s*\\{([^{}]*)\\}")); };
        return QList<Style>{
            {re("textbf"), QStringLiteral("**"), QStringLiteral("**")},
            {re("textit"), QStringLiteral("*"), QStringLiteral("*")},
            {re("emph"), QStringLiteral("*"), QStringLiteral("*")},
            {re("texttt"), QStringLiteral("`"), QStringLiteral("`")},
            {re("textsc"), QString(), QString()},
            {re("underline"), QStringLiteral("<u>"), QStringLiteral("</u>")},
            {re("uline"), QStringLiteral("<u>"), QStringLiteral("</u>")},
            {re("sout"), QStringLiteral("~~"), QStringLiteral("~~")},
            {re("st"), QStringLiteral("~~"), QStringLiteral("~~")},
            {re("textsuperscript"), QStringLiteral("<sup>"), QStringLiteral("</sup>")},
            {re("textsubscript"), QStringLiteral("<sub>"), QStringLiteral("</sub>")},
        };
    }();
    text.replace(rule, QStringLiteral("\n\n---\n\n"));
    text = replaceEach(text, href, [](const QRegularExpressionMatch& m) {
        return u'[' + trimmed(m.captured(2)) + QStringLiteral("](") + trimmed(m.captured(1)) + u')';
    });
    text = replaceEach(text, url, [](const QRegularExpressionMatch& m) { return u'<' + trimmed(m.captured(1)) + u'>'; });
    text = replaceEach(text, textcolor, [](const QRegularExpressionMatch& m) { return m.captured(1); });
    text.remove(color);
    text = replaceEach(text, graphics, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("\n![](") + trimmed(m.captured(2)) + QStringLiteral(")\n");
    });
    for (int sweep = 0; sweep < 20; ++sweep) {
        const QString before = text;
        for (const Style& s : styles)
            text = replaceEach(text, s.re, [&s](const QRegularExpressionMatch& m) { return wrapWith(s.open, s.close, m); });
        if (text == before) break;
    }
    return text;
}

QString LatexToMarkdown::unescapeSpecials(QString text) {
    const QString marker = QStringLiteral("\x01" "BS" "\x01");
    text.replace(QStringLiteral("\\textbackslash"), marker);
    for (const char* c : {"&", "%", "_", "#", "~", "^"})
        text.replace(u'\\' + QLatin1String(c), QLatin1String(c));
    text.replace(QStringLiteral("\\,"), QStringLiteral(" "));
    text.replace(QStringLiteral("\\;"), QStringLiteral(" "));
    text.replace(QStringLiteral("\\ "), QStringLiteral(" "));
    text.replace(marker, QStringLiteral("\\"));
    return text;
}

QString LatexToMarkdown::degradeUnknownCommands(QString text) {
    static const QRegularExpression withArgument = pattern(QStringLiteral("\\\\[a-zA-Z]+\\*?\\s*(?:\\[[^\\]]*\\])?\\s*\\{([^{}]*)\\}"));
    static const QRegularExpression bare = pattern(QStringLiteral("\\\\[a-zA-Z]+\\*?"));
    static const QRegularExpression braces = pattern(QStringLiteral("\\{([^{}]*)\\}"));
    for (int round = 0; round < 20; ++round) {
        const QString before = text;
        text = replaceEach(text, withArgument, [](const QRegularExpressionMatch& m) { return m.captured(1); });
        if (text == before) break;
    }
    text.remove(bare);
    return replaceEach(text, braces, [](const QRegularExpressionMatch& m) { return m.captured(1); });
}

QString LatexToMarkdown::collapseBlankLines(const QString& text) {
    QStringList out;
    bool previousBlank = false;
    for (const QString& line : text.split(u'\n')) {
        const QString t = reader_text::trimmedEnd(line);
        const bool blank = t.isEmpty();
        if (blank && previousBlank) continue;
        out << t;
        previousBlank = blank;
    }
    return out.join(u'\n');
}

QString LatexToMarkdown::restore(QString text) const {
    // As if each token were replaced from the last index down to 0, in one
    // pass: a protected text brings back only tokens made before it.
    static const QRegularExpression token(QStringLiteral("@@LTXPH(\\d+)@@"));
    const std::function<QString(const QString&, qsizetype)> expand = [this, &expand](const QString& in, qsizetype limit) {
        return replaceEach(in, token, [&](const QRegularExpressionMatch& m) {
            bool ok = false;
            const qsizetype i = m.captured(1).toLongLong(&ok);
            if (!ok || i >= limit || (m.captured(1).startsWith(u'0') && m.capturedLength(1) > 1)) return m.captured(0);
            return expand(placeholders_[i], i);
        });
    };
    return expand(text, placeholders_.size());
}

}  // namespace latex_import
