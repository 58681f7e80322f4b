#include "core/diff_utils/diff_utils.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <vector>

namespace diff_utils_test {

QString render(const QList<DiffLineData>& lines) {
    QStringList out;
    for (const DiffLineData& l : lines) {
        out << (l.type == DiffType::added ? QStringLiteral("+") : l.type == DiffType::removed ? QStringLiteral("-") : QStringLiteral(" ")) + l.text;
    }
    return out.join(QLatin1Char('|'));
}

// The common lines as the whole (n + 1) × (m + 1) table gives them.
QStringList fullTableLcs(const QStringList& a, const QStringList& b) {
    const qsizetype n = a.size(), m = b.size();
    std::vector<std::vector<int>> t(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            t[size_t(i)][size_t(j)] = a[i - 1] == b[j - 1] ? t[size_t(i - 1)][size_t(j - 1)] + 1
                                                           : std::max(t[size_t(i - 1)][size_t(j)], t[size_t(i)][size_t(j - 1)]);
        }
    }
    QStringList common;
    qsizetype i = n, j = m;
    while (i > 0 && j > 0) {
        if (a[i - 1] == b[j - 1]) {
            common.prepend(a[i - 1]);
            --i;
            --j;
        } else if (t[size_t(i - 1)][size_t(j)] > t[size_t(i)][size_t(j - 1)]) {
            --i;
        } else {
            --j;
        }
    }
    return common;
}

TEST(LcsDiff, LinesOnlyOnOneSideAreAddedBeforeRemovedWithinAStretch) {
    struct Case {
        const char* oldText;
        const char* newText;
        const char* expected;
        int added, removed;
    };
    const Case cases[] = {
        {"a\nb\nc", "a\nb\nc", " a| b| c", 0, 0},
        {"", "", " ", 0, 0},
        {"", "x", "+x|-", 1, 1},
        {"a\nb\nc", "a\nx\nc", " a|+x|-b| c", 1, 1},
        {"a\nb", "b\na", "-a| b|+a", 1, 1},
        {"a\nb", "a\nb\n", " a| b|+", 1, 0},
        {"a \nB", "a\nb", "+a|+b|-a |-B", 2, 2},
        {"x\r\ny", "x\ny", "+x|-x\r| y", 1, 1},
    };
    for (const Case& c : cases) {
        const QList<DiffLineData> diff = computeLcsDiff(QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText));
        EXPECT_EQ(render(diff), QString::fromUtf8(c.expected)) << c.oldText << " → " << c.newText;
        const DiffStats stats = computeDiffStats(diff);
        EXPECT_EQ(stats.added, c.added) << c.oldText;
        EXPECT_EQ(stats.removed, c.removed) << c.oldText;
    }
    EXPECT_EQ(diffTypeName(DiffType::removed), QStringLiteral("DiffType.removed"));
}

TEST(LcsDiff, TheWalkOnBitRowsChoosesTheSameCommonLinesAsTheFullTable) {
    QRandomGenerator random(7);
    for (int round = 0; round < 600; ++round) {
        // Few distinct lines, so ties and repeated lines are common; lengths
        // on both sides of a word's 64 columns; some pairs share a start or
        // an end, which the walk does not see.
        const int letters = round % 3 == 0 ? 30 : 4;
        const int most = round % 2 == 0 ? 60 : 200;
        auto randomLines = [&](int count) {
            QStringList lines;
            for (int i = 0; i < count; ++i) lines << QString(QChar(u'a' + random.bounded(letters)));
            return lines;
        };
        QStringList a = randomLines(random.bounded(0, most));
        QStringList b = randomLines(random.bounded(0, most));
        if (round % 5 == 1) {
            const QStringList head = randomLines(random.bounded(1, 70));
            a = head + a;
            b = head + b;
        }
        if (round % 5 == 2) {
            const QStringList tail = randomLines(random.bounded(1, 70));
            a += tail;
            b += tail;
        }
        const QStringList expected = fullTableLcs(a, b);
        ASSERT_EQ(lcsLines(a, b), expected) << a.join(',').toStdString() << " / " << b.join(',').toStdString();
        // Rows kept only at every square-root-th, the rest computed again.
        ASSERT_EQ(lcsLines(a, b, 1), expected) << a.join(',').toStdString() << " / " << b.join(',').toStdString();
    }
}

TEST(LcsDiff, UnchangedLinesAgreeWithGnuDiff) {
    QRandomGenerator random(11);
    QStringList a, b;
    for (int i = 0; i < 400; ++i) a << QStringLiteral("line %1").arg(i);
    b = a;
    for (int i = 0; i < 60; ++i) b[random.bounded(b.size())] = QStringLiteral("changed %1").arg(i);
    for (int i = 0; i < 20; ++i) b.insert(random.bounded(b.size()), QStringLiteral("new %1").arg(i));
    for (int i = 0; i < 20; ++i) b.removeAt(random.bounded(b.size()));
    QTemporaryDir dir;
    const auto save = [&](const char* name, const QStringList& lines) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    };
    save("old", a);
    save("new", b);
    QProcess diff;
    // Unchanged lines only, without GNU's heuristics that give up exactness.
    diff.start(QStringLiteral("diff"), {QStringLiteral("--minimal"), QStringLiteral("--unchanged-line-format=%L"),
                                        QStringLiteral("--old-line-format="), QStringLiteral("--new-line-format="),
                                        dir.filePath(QStringLiteral("old")), dir.filePath(QStringLiteral("new"))});
    ASSERT_TRUE(diff.waitForFinished(20000));
    const QStringList gnu = QString::fromUtf8(diff.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList ours;
    for (const DiffLineData& l : computeLcsDiff(a.join(QLatin1Char('\n')), b.join(QLatin1Char('\n')))) {
        if (l.type == DiffType::unchanged) ours << l.text;
    }
    EXPECT_EQ(ours.size(), gnu.size()) << "both find a longest common subsequence";
    EXPECT_EQ(ours.size(), fullTableLcs(a, b).size());
}

TEST(ExtractTextFromDraft, BlocksBecomeMarkdownLikeLines) {
    const Json doc = parseJson(R"J({"doc":{"root":["h","p","l","t1","t2","q","c","m","tab","raw","nocontent","gone"],"blocks":{
        "h":{"type":"heading","content":{"text":"Intro"},"attrs":{"level":3}},
        "p":{"type":"paragraph","content":{"text":"Body"}},
        "l":{"type":"list_item","content":{"text":"item"}},
        "t1":{"type":"todo_item","content":{"text":"done"},"attrs":{"checked":true}},
        "t2":{"type":"todo_item","content":{"text":"open"}},
        "q":{"type":"blockquote","content":{"text":"said"}},
        "c":{"type":"code_block","content":{"code":"print(1)","language":"python"}},
        "m":{"type":"math_block","content":{"latex":"x^2"}},
        "tab":{"type":"table","content":{"rows":1,"cols":1,"cells":[[{"text":"a"}]]}},
        "raw":{"type":"raw","content":{"text":"hidden"}},
        "nocontent":{"type":"paragraph"},
        "orphan":{"type":"paragraph","content":{"text":"not in root"}}}}})J");
    EXPECT_EQ(extractTextFromDraft(doc), QStringLiteral("### Intro\nBody\n• item\n☑ done\n☐ open\n> said\n```python\nprint(1)\n```\n$$\nx^2\n$$\n[Table]\n"));
}

TEST(ExtractTextFromDraft, MalformedDocumentsComeBackAsBracketedTexts) {
    struct Case {
        const char* doc;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"blocks":{}})", "[Invalid Draft JSON: missing doc]"},
        {R"({"doc":{"root":[]}})", "[Invalid Draft JSON: missing blocks]"},
        {R"({"doc":{"root":["a"],"blocks":{"a":{"type":"paragraph","content":{"text":""}}}}})", "[Empty document]"},
        {R"({"doc":{"blocks":{"b":{"type":"paragraph","content":{"text":"second"}},"a":{"type":"heading","content":{"text":"first"},"attrs":{"level":0}}}}})",
         "second\nfirst\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(extractTextFromDraft(parseJson(c.doc)), QString::fromUtf8(c.expected)) << c.doc;
    EXPECT_TRUE(extractTextFromDraft(parseJson(R"({"doc":{"root":["a"],"blocks":{"a":{"type":"paragraph","content":{"text":5}}}}})"))
                    .startsWith(QStringLiteral("[Error: ")));
}

}  // namespace diff_utils_test
