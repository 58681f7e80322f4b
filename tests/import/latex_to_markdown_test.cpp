// LaTeX to Markdown, input to output lines: the passes in their order, the
// placeholders that keep code and mathematics whole, and captions kept.
#include "import/latex_to_markdown.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace tessik::detail_latex_to_markdown_test {

QString md(const QString& tex) { return latex_import::convertTexToMarkdown(tex).markdown; }

TEST(LatexToMarkdown, EachPassAsInputToOutputLines) {
    struct Case {
        const char* name;
        QString tex;
        QString markdown;
    };
    const QList<Case> cases{
        {"title, maketitle and a section",
         "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n\\title{My Notes}\n\\begin{document}\n\\maketitle\n\\section{Intro}\nBody text.\n\\end{document}\ntrailing",
         "# My Notes\n\n# Intro\n\nBody text."},
        {"comments and escaped percent", "50\\% done % a remark\n\\\\% after a break", "50% done\n\\\\"},
        {"tildes", "a~b and \\~", "a b and ~"},
        {"nested styles, two sweeps", "\\textbf{a \\textit{b}}", "**a *b***"},
        {"every text style", "\\emph{e} \\texttt{t} \\textsc{s} \\underline{u} \\uline{v} \\sout{x} \\st{y} \\textsuperscript{2} \\textsubscript{0}",
         "*e* `t` s <u>u</u> <u>v</u> ~~x~~ ~~y~~ <sup>2</sup> <sub>0</sub>"},
        {"nested lists", "\\begin{itemize}\n\\item one\n\\begin{enumerate}\n\\item a\n\\item b\n\\end{enumerate}\n\\item two\n\\end{itemize}",
         "- one\n  1. a\n  2. b\n- two"},
        {"check boxes and labels",
         "\\begin{itemize}\n\\item[$\\boxtimes$] done\n\\item[$\\square$] open\n\\item[Term] text\n\\end{itemize}",
         "- [x] done\n- [ ] open\n- **Term** text"},
        {"a listing keeps its lines", "before\n\\begin{lstlisting}[language=Python]\ndef f():\n\n\n\n    return 100 % 7  # \\textbf{x}\n\\end{lstlisting}\nafter",
         "before\n\n```python\ndef f():\n\n\n\n    return 100 % 7  # \\textbf{x}\n```\n\nafter"},
        {"minted keeps its argument", "\\begin{minted}{python}\nx = 1\n\\end{minted}", "```\n{python}\nx = 1\n```"},
        {"aligned display mathematics", "\\begin{align*} a&=b \\\\ c&=d \\label{eq} \\end{align*}",
         "$$\n\\begin{aligned}\na&=b \\\\ c&=d\n\\end{aligned}\n$$"},
        {"inline and display forms", "\\(x^2\\) and \\[x\\] and $a_b$ and $$y$$", "$x^2$ and $$\nx\n$$ and $a_b$ and $$\ny\n$$"},
        {"escaped braces and dollars", "costs \\$5 in \\{set\\}", "costs \\$5 in {set}"},
        {"a table", "\\begin{tabular}{|l|c|r|}\n\\hline\nA & B & C \\\\\n1 & 2 & 3 \\\\\nx \\& y & | & \\\\\n\\end{tabular}",
         "| A | B | C |\n| :--- | :---: | ---: |\n| 1 | 2 | 3 |\n| x & y | \\| |  |"},
        {"a quotation", "\\begin{quote}\n  first\n  second\n\\end{quote}", "> first\n> second"},
        {"links and pictures", "\\href{notes/a~b.html}{site} \\url{notes/a.html}\n\\includegraphics[width=5cm]{figs/a.png}",
         "[site](notes/a b.html) <notes/a.html>\n\n![](figs/a.png)"},
        // A caption keeps its text now; the float around it goes.
        {"captions in a float", "\\begin{figure}[h]\n\\centering\n\\caption{Results}\n\\end{figure}\n\\caption{Other\\label{t1}}",
         "*Results*\n\n*Other*"},
        {"unknown commands and braces", "\\foo{bar} \\baz and {text} \\textcolor{red}{warm} \\color{blue}cold", "bar  and text warm cold"},
        {"special characters", "\\textbackslash{} \\& \\_ \\# \\^ a\\,b a\\;b a\\ b", "\\ & _ # ^ a b a b a b"},
        {"blank lines collapse", "a\n\n\n\nb   \n", "a\n\nb"},
        {"sectioning levels", "\\subsection*{S}\\subsubsection{T}\\paragraph{P}\\subparagraph{Q}\\chapter{C}",
         "## S\n\n### T\n\n#### P\n\n##### Q\nC"},
        {"a rule", "above\\rule{\\linewidth}{0.4pt}below", "above\n\n---\n\nbelow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(md(c.tex), c.markdown);
        EXPECT_TRUE(latex_import::convertTexToMarkdown(c.tex).images.isEmpty());
    }
}

TEST(LatexToMarkdown, UnbalancedInputFallsThroughAsText) {
    EXPECT_EQ(md("\\begin{itemize}\n\\item open \\textbf{bold\n\\section{Half"), QStringLiteral("- open {bold\n{Half"));
    EXPECT_EQ(md(QString()), QString());
    QString deep;
    for (int i = 0; i < 5000; ++i) deep += QStringLiteral("\\textbf{");
    deep += QStringLiteral("core");
    for (int i = 0; i < 5000; ++i) deep += u'}';
    // Twenty sweeps unwrap twenty levels; the rest lose their commands.
    EXPECT_TRUE(md(deep).contains(QStringLiteral("core")));
}

}  // namespace tessik::detail_latex_to_markdown_test
