#include "export/renderers/latex_renderer.h"

#include "export/export_fixture.h"
#include "export/renderers/renderer_fixture.h"
#include "support/coro.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace latex_renderer_test {

using namespace renderer_fixture;
using T = ExportSpanType;
using B = ExportBlockType;

QString tex(const QList<ExportBlock>& blocks, const QString& title = QStringLiteral("Note")) {
    LatexRenderer r;
    return r.render(document(blocks, title));
}

// The body between the preamble's empty line and "\end{document}".
QString body(const QList<ExportBlock>& blocks) {
    const QString t = tex(blocks);
    const qsizetype from = t.indexOf(QStringLiteral("\\maketitle\n\n")) + 12;
    return t.mid(from, t.lastIndexOf(QStringLiteral("\n\\end{document}")) - from);
}

struct Compiled {
    bool ok = false;
    QString log;
    QString text;  // pdftotext of the result
};

// pdflatex (Debian's texlive) run twice over the source, in a folder with
// the export's assets beside it, and the PDF's text.
Compiled compile(const QString& source, const OrderedMap<QString, ResolvedResource>& resources = {}) {
    Compiled c;
    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdflatex.isEmpty() || pdftotext.isEmpty()) {
        ADD_FAILURE() << "pdflatex or pdftotext is missing (scripts/install-deps.sh installs texlive and poppler-utils)";
        return c;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("assets"));
    for (const auto& [id, r] : resources) {
        QFile f(dir.filePath(QStringLiteral("assets/") + r.suggestedFileName()));
        if (f.open(QIODevice::WriteOnly)) f.write(r.data());
    }
    QFile f(dir.filePath(QStringLiteral("note.tex")));
    if (!f.open(QIODevice::WriteOnly)) return c;
    f.write(source.toUtf8());
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(pdflatex, {QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"), QStringLiteral("-no-shell-escape"),
                       QStringLiteral("note.tex")});
    p.waitForFinished(120000);
    c.log = QString::fromUtf8(p.readAllStandardOutput());
    c.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && QFile::exists(dir.filePath(QStringLiteral("note.pdf")));
    if (!c.ok) return c;
    QProcess t;
    t.setWorkingDirectory(dir.path());
    t.start(pdftotext, {QStringLiteral("note.pdf"), QStringLiteral("-")});
    t.waitForFinished(60000);
    c.text = QString::fromUtf8(t.readAllStandardOutput());
    return c;
}

TEST(LatexRenderer, EscapesTextAndSpans) {
    EXPECT_EQ(body({para(QStringLiteral("50% of $10 & more_x #1 {a} ~^\\"))}),
              QStringLiteral("50\\% of \\$10 \\& more\\_x \\#1 \\{a\\} \\textasciitilde{}\\textasciicircum{}\\textbackslash{}\n\n"));
    EXPECT_EQ(body({para(QStringLiteral("   "))}), QString()) << "a blank paragraph writes nothing";
    EXPECT_EQ(body({para(QStringLiteral("abcdefg"), {span(T::bold, 0, 4), span(T::italic, 2, 4)})}),
              QStringLiteral("\\textbf{ab\\textit{cde}}fg\n\n"));
    EXPECT_EQ(body({para(QStringLiteral("?x"), {span(T::mathInline, 0, 0, Json{{"latex", " a^2 "}})})}), QStringLiteral("$a^2$x\n\n"));
    EXPECT_EQ(body({para(QStringLiteral("h"), {span(T::highlight, 0, 0, Json{{"color", "#ffeb3b"}})})}),
              QStringLiteral("\\colorbox[HTML]{FFEB3B}{h}\n\n"));
    EXPECT_EQ(body({para(QStringLiteral("h"), {span(T::highlight, 0, 0, Json{{"color", "red"}})})}), QStringLiteral("\\colorbox{yellow}{h}\n\n"));
    EXPECT_EQ(body({para(QStringLiteral("h"), {span(T::textColor, 0, 0)})}), QStringLiteral("\\textcolor{black}{h}\n\n"));
    EXPECT_EQ(LatexRenderer::escapeUrl(QStringLiteral("https://x.org/a%20b#c")), QStringLiteral("https://x.org/a\\%20b\\#c"));
    // A brace or backslash of a URL would be TeX's: they are percent-encoded.
    EXPECT_EQ(LatexRenderer::escapeUrl(QStringLiteral("https://x/}\\input{/etc/passwd}{")),
              QStringLiteral("https://x/\\%7D\\%5Cinput\\%7B/etc/passwd\\%7D\\%7B"));
    EXPECT_EQ(LatexRenderer::lstLanguage(QStringLiteral("JS")), QStringLiteral("Java"));
    EXPECT_EQ(LatexRenderer::lstLanguage(QStringLiteral("go")), QString());
}

TEST(LatexRenderer, BlocksAndLists) {
    EXPECT_EQ(body({block(B::heading, QStringLiteral("H"), {}, Json{{"level", 4}})}), QStringLiteral("\\paragraph{H}\n\n"));
    EXPECT_EQ(body({block(B::heading, QStringLiteral("H"), {}, Json{{"level", 9}})}), QStringLiteral("\\subparagraph{H}\n\n"));
    EXPECT_EQ(body({block(B::heading, QStringLiteral("H"), {}, Json{{"level", 0}})}), QStringLiteral("\\section{H}\n\n"));
    EXPECT_EQ(body({block(B::codeBlock, QStringLiteral("x = 1"), {}, Json{{"language", "py"}})}),
              QStringLiteral("\\begin{lstlisting}[language=Python]\nx = 1\n\\end{lstlisting}\n\n"));
    EXPECT_EQ(body({item(QStringLiteral("a"), 0), item(QStringLiteral("b"), 1), item(QStringLiteral("c"), 1), item(QStringLiteral("d"), 0)}),
              QStringLiteral("\\begin{itemize}\n  \\item a\n\\begin{itemize}\n  \\item b\n  \\item c\n\\end{itemize}\n  \\item d\n\\end{itemize}\n\n"));
    EXPECT_EQ(body({item(QStringLiteral("a"), 0), item(QStringLiteral("b"), 2), item(QStringLiteral("c"), 1), item(QStringLiteral("d"), 0)}),
              QStringLiteral("\\begin{itemize}\n  \\item a\n\\begin{itemize}\n  \\item b\n\\end{itemize}\n\\end{itemize}\n"
                             "\\begin{itemize}\n  \\item c\n\\end{itemize}\n\\begin{itemize}\n  \\item d\n\\end{itemize}\n\n"));
    EXPECT_EQ(body({item(QStringLiteral("a"), 0), item(QStringLiteral("n"), 0, 1), block(B::todoItem, QStringLiteral("t"), {}, Json{{"checked", true}})}),
              QStringLiteral("\\begin{itemize}\n  \\item a\n\\end{itemize}\n\\begin{enumerate}\n  \\item n\n\\end{enumerate}\n"
                             "\\begin{itemize}\n  \\item[$\\boxtimes$] t\n\\end{itemize}\n\n"));
    Json cells = Json::array({Json::array({Json{{"text", "a"}, {"align", "center"}}, Json{{"text", "b"}}}), Json::array({Json{{"text", "c"}}})});
    EXPECT_EQ(body({block(B::table, {}, {}, Json{{"cells", cells}})}),
              QStringLiteral("\\begin{center}\n\\begin{tabular}{cl}\n\\toprule\na & b \\\\\n\\midrule\nc &  \\\\\n\\bottomrule\n\\end{tabular}\n\\end{center}\n\n"));
    EXPECT_EQ(body({block(B::image, {}, {}, Json{{"resourceId", "gone"}})}), QString());
    EXPECT_EQ(body({block(B::canvas)}), QStringLiteral("% [Canvas (node-based diagram / mind map)] \u2014 visual content not rendered in LaTeX.\n\n"));
}

TEST(LatexRenderer, CjkAndCharactersOutsideThePlaneNameTheirEngine) {
    const QString cjk = tex({para(QStringLiteral("你好"))});
    EXPECT_TRUE(cjk.startsWith(QStringLiteral("% !TEX program = xelatex\n% Generated by Tessik Notes\n% Compile with XeLaTeX or LuaLaTeX (required for CJK via ctex).\n")));
    EXPECT_TRUE(cjk.contains(QStringLiteral("\\usepackage{ctex}\n")));
    EXPECT_TRUE(tex({}, QStringLiteral("标题")).contains(QStringLiteral("\\usepackage{ctex}")));
    const QString inCode = tex({block(B::codeBlock, QStringLiteral("x = \"你好\""))});
    EXPECT_FALSE(inCode.contains(QStringLiteral("ctex"))) << "code is not scanned";
    const QString extB = tex({para(QStringLiteral("\U00020000 and \U0001F600"))});
    EXPECT_FALSE(extB.contains(QStringLiteral("ctex")));
    EXPECT_TRUE(extB.startsWith(QStringLiteral("% !TEX program = xelatex\n"))) << "pdflatex cannot set them";
    const QString plain = tex({para(QStringLiteral("plain"))});
    EXPECT_TRUE(plain.startsWith(QStringLiteral("% Generated by Tessik Notes\n\\documentclass[11pt]{article}\n")));
}

// Sources from a synced or imported note that would leave their listing,
// their link or their comment and run as TeX: each compiles, and the text
// is printed rather than run.
TEST(LatexRenderer, HostileNotesStayText) {
    const QList<ExportBlock> blocks = {
        block(B::codeBlock, QStringLiteral("before\n\\end{lstlisting}\n\\typeout{ESCAPED-CODE}\\def\\x{"), {}, Json{{"language", "c"}}),
        block(B::diagram, QStringLiteral("graph\n\\end{lstlisting}\\end{tessikcode}\\typeout{ESCAPED-DIAGRAM}"),
              {}, Json{{"language", "mermaid\n\\typeout{ESCAPED-COMMENT}"}}),
        para(QStringLiteral("site"), {span(T::link, 0, 3, Json{{"url", "https://x/}\\typeout{ESCAPED-URL}{"}})}),
        para(QStringLiteral("ctrl\x01\x0b end")),
    };
    const QString source = tex(blocks);
    EXPECT_TRUE(source.contains(QStringLiteral("% Diagram (mermaid\\typeout{ESCAPED-COMMENT}) \u2014 not compiled in LaTeX; source below.\n")));
    EXPECT_EQ(LatexRenderer().render(document(blocks)), source) << "the same bytes twice";
    const Compiled c = compile(source);
    ASSERT_TRUE(c.ok) << c.log.toStdString() << source.toStdString();
    EXPECT_FALSE(c.log.contains(QStringLiteral("ESCAPED-"))) << c.log.toStdString();
    EXPECT_TRUE(c.text.contains(QStringLiteral("typeout{ESCAPED-CODE}"))) << c.text.toStdString();
    EXPECT_TRUE(c.text.contains(QStringLiteral("typeout{ESCAPED-DIAGRAM}"))) << c.text.toStdString();
}

// The export core's fixture note with its Chinese and emoji texts made Latin:
// pdflatex sets it, and the PDF's text holds every block's words.
TEST(LatexRenderer, TheFixtureNoteCompiles) {
    ExportDocument doc = export_fixture::everyBlockDocument();
    for (ExportBlock& b : doc.blocks) {
        for (QChar& c : b.run.text) {
            if (c.unicode() > 0x7F) c = u'x';
        }
    }
    LatexRenderer r;
    const QString source = r.render(doc);
    EXPECT_FALSE(r.hasCjk());
    EXPECT_TRUE(source.contains(QStringLiteral("\\texttt{assets/anim\\%20file.gif}"))) << "TeX includes no GIF";
    EXPECT_TRUE(source.contains(QStringLiteral("\\includegraphics[width=0.8\\linewidth]{assets/photo.png}")));
    const Compiled c = compile(source, doc.resources);
    ASSERT_TRUE(c.ok) << c.log.toStdString() << source.toStdString();
    for (const char* words : {"Every block", "Docs", "int **p** = 0;", "one.one", "ship it", "tea", "hidden", "Other note",
                              "graph TD; A-->B", "quoted"}) {
        EXPECT_TRUE(c.text.contains(QString::fromUtf8(words))) << words << "\n" << c.text.toStdString();
    }
    // The fixture as stored is Chinese: its preamble turns to XeLaTeX.
    LatexRenderer cjk;
    const QString chinese = cjk.render(export_fixture::everyBlockDocument());
    EXPECT_TRUE(cjk.hasCjk());
    EXPECT_TRUE(chinese.startsWith(QStringLiteral("% !TEX program = xelatex\n")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("\\usepackage[hidelinks]{hyperref}\n\\usepackage{ctex}\n\\lstset{")));
}

}  // namespace latex_renderer_test
