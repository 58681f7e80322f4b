#include "export/syntax/code_highlighter.h"

#include "export/renderers/docx_renderer.h"

#include <gtest/gtest.h>

namespace code_highlighter_test {

// "class:text" for each token, the plain texts as they are.
QString tokens(const QString& code, const QString& language) {
    const auto nodes = code_highlighter::highlight(code, language);
    if (!nodes) return QStringLiteral("(none)");
    QStringList out;
    for (const CodeHighlightNode& n : *nodes) out.append(n.isText ? n.value.value_or(QString()) : *n.className + u':' + *n.value);
    return out.join(u'|');
}

QString joined(const QList<CodeHighlightNode>& nodes) {
    QString out;
    for (const CodeHighlightNode& n : nodes) out += n.value.value_or(QString());
    return out;
}

TEST(CodeHighlighter, MarksTheTokensOfEachLanguage) {
    struct Case {
        const char* language;
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"cpp", "#include <x>\nint main() { return 0x1F; } // done",
         "meta:#include <x>|\n|built_in:int| |title.function_:main|() { |keyword:return| |number:0x1F|; } |comment:// done"},
        {"python", "def f(s='#no'):\n    \"\"\"doc\nmore\"\"\" # yes\n    return None",
         "keyword:def| |title.function_:f|(s=|string:'#no'|):\n    |string:\"\"\"doc\nmore\"\"\"| |comment:# yes|\n    |keyword:return| |literal:None"},
        {"javascript", "const s = `a\nb` + 'c\\'d'; /* x\ny */",
         "keyword:const| s = |string:`a\nb`| + |string:'c\\'d'|; |comment:/* x\ny */"},
        {"sql", "SELECT count(*) FROM t WHERE a IS NULL -- q",
         "keyword:SELECT| |built_in:count|(*) |keyword:FROM| t |keyword:WHERE| a |keyword:IS| |literal:NULL| |comment:-- q"},
        {"json", "{\"a\": [1.5, true, null]}", "{|string:\"a\"|: [|number:1.5|, |literal:true|, |literal:null|]}"},
        {"rust", "let r: &'a str = \"unterminated\nnext", "keyword:let| r: &'a |built_in:str| = |string:\"unterminated|\nnext"},
        {"bash", "echo \"$HOME\n\" # c", "built_in:echo| |string:\"$HOME\n\"| |comment:# c"},
        {"cobol", "MOVE A TO B", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(QString::fromUtf8(c.code), QString::fromUtf8(c.language)), QString::fromUtf8(c.expected)) << c.language;
    EXPECT_EQ(code_highlighter::highlight(QStringLiteral("x"), std::nullopt), std::nullopt) << "it detects no language";
}

// Whatever the code, the tokens and the texts between them give it back whole.
TEST(CodeHighlighter, GivesEveryCharacterBack) {
    const QStringList codes{QStringLiteral("/* open"), QStringLiteral("\"\\"), QStringLiteral("'''"), QStringLiteral("x = 1e+5.e3_"),
                            QStringLiteral("中文 = f(😀)\r\n\t#x"), QStringLiteral(""), QStringLiteral("`\n`\n'")};
    for (const QString& language : code_highlighter::languages()) {
        for (const QString& code : codes) {
            const auto nodes = code_highlighter::highlight(code, language);
            ASSERT_TRUE(nodes) << language.toStdString();
            EXPECT_EQ(joined(*nodes), code) << language.toStdString() << ": " << code.toStdString();
        }
    }
    // Every name the Word writer's aliases lead to that has a lexer here is one.
    for (const char* alias : {"js", "ts", "py", "sh", "c++", "c#"}) {
        EXPECT_TRUE(code_highlighter::languages().contains(DocxRenderer::normalizeLanguage(QString::fromLatin1(alias)))) << alias;
    }
}

}  // namespace code_highlighter_test
