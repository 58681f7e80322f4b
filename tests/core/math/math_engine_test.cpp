#include "core/math/math_engine.h"

#include "support/math_formulas.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tessik::test_math_engine {

class MathEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { engine_ = std::make_unique<MathEngine>(); }
    static void TearDownTestSuite() { engine_.reset(); }
    static MathEngine& engine() { return *engine_; }
    static inline std::unique_ptr<MathEngine> engine_;
};

// Resident memory of this process in bytes.
qint64 residentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : -1;
}

TEST_F(MathEngineTest, EveryFormulaOfTheTableTypesetsToOneSelfContainedDrawing) {
    for (const auto& f : math_fixtures::formulaTable()) {
        SCOPED_TRACE(f.name);
        const TypesetFormula r = engine().typeset(f.tex, f.display ? MathMode::Display : MathMode::Inline);
        ASSERT_EQ(r.status, TypesetFormula::Status::Ok) << r.errorMessage.toStdString();
        EXPECT_GT(r.width, 0.1);
        EXPECT_GT(r.height(), 0.3);
        EXPECT_TRUE(r.svg.startsWith("<svg")) << r.svg.left(80).toStdString();
        // Qt's renderer skips nested viewports, so there must be none.
        EXPECT_EQ(r.svg.count("<svg"), 1);
    }
}

TEST_F(MathEngineTest, TheBoxComesFromTheBaseline) {
    const TypesetFormula x = engine().typeset(QStringLiteral("x"), MathMode::Inline);
    // An x stands on the baseline and reaches the x-height of the maths font.
    EXPECT_NEAR(x.ascent, 0.442, 0.01);
    EXPECT_NEAR(x.descent, 0.011, 0.01);
    const TypesetFormula frac = engine().typeset(QStringLiteral(R"(\frac{a}{b})"), MathMode::Display);
    EXPECT_GT(frac.ascent, 0.9);
    EXPECT_GT(frac.descent, 0.6);
    // Display style sets limits above and below the operator, text style beside it.
    const QString sum = QStringLiteral(R"(\sum_{i=1}^{n} i)");
    const TypesetFormula display = engine().typeset(sum, MathMode::Display);
    const TypesetFormula inlined = engine().typeset(sum, MathMode::Inline);
    EXPECT_GT(display.height(), inlined.height() * 1.5);
    EXPECT_LT(display.width, inlined.width);
}

struct ErrorCase {
    const char* tex;
    TypesetFormula::Status status;
    const char* id;
    QStringList args;
    const char* zh;
};

TEST_F(MathEngineTest, MalformedTexComesBackAsAnErrorWithItsIdArgumentsAndDrawing) {
    const QList<ErrorCase> cases = {
        {R"(\frac{1}{2)", TypesetFormula::Status::TexError, "MissingCloseBrace", {}, "缺少右花括号"},
        {R"(\unknowncommand + 1)", TypesetFormula::Status::TexError, "UndefinedControlSequence",
         {QStringLiteral(R"(\unknowncommand)")}, "未定义的控制序列 \\unknowncommand"},
        {"x}", TypesetFormula::Status::TexError, "ExtraCloseMissingOpen", {}, "多余的右花括号或缺少左花括号"},
        {"x^1^2", TypesetFormula::Status::TexError, "DoubleExponent", {}, "上标重复：请用花括号分组"},
        {R"(\begin{matrix} a \end{pmatrix})", TypesetFormula::Status::TexError, "EnvBadEnd",
         {QStringLiteral("matrix"), QStringLiteral("pmatrix")}, "\\begin{matrix} 以 \\end{pmatrix} 结束"},
        {R"(\begin{nosuchenv} a \end{nosuchenv})", TypesetFormula::Status::TexError, "UnknownEnv",
         {QStringLiteral("nosuchenv")}, "未知的环境“nosuchenv”"},
        {R"(\sqrt)", TypesetFormula::Status::TexError, "MissingArgFor", {QStringLiteral(R"(\sqrt)")}, "\\sqrt 缺少参数"},
        {R"(\def\a{\a}\a)", TypesetFormula::Status::TexError, "MaxMacroSub1", {},
         "宏替换次数超过上限：是否有递归的宏？"},
        {"x^", TypesetFormula::Status::TexError, "MissingScript", {}, "缺少上标或下标的参数"},
        {R"(a \end{matrix})", TypesetFormula::Status::TexError, "MissingBeginExtraEnd", {QStringLiteral("matrix")},
         "缺少 \\begin{matrix} 或多余的 \\end{matrix}"},
        // Equation numbers are the app's; a \tag cannot be drawn.
        {R"(E = mc^2 \tag{1})", TypesetFormula::Status::Unsupported, "UnsupportedTag", {QStringLiteral(R"(\tag)")},
         "不支持公式编号（\\tag）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tex);
        const TypesetFormula r = engine().typeset(QString::fromUtf8(c.tex), MathMode::Display);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.errorId, QString::fromLatin1(c.id));
        EXPECT_EQ(r.errorArgs, c.args);
        EXPECT_FALSE(r.errorMessage.isEmpty());
        EXPECT_EQ(r.messageEn(), r.errorMessage);
        EXPECT_EQ(r.messageZh(), QString::fromUtf8(c.zh));
        // The typesetter's own error display: the message on a marked background.
        EXPECT_TRUE(r.hasDrawing());
        EXPECT_TRUE(r.svg.contains("data-mjx-error")) << r.svg.left(200).toStdString();
    }
}

// The formula is handed to the script as a string, whatever it holds: text
// that reads as script stays text, and nothing is cut at a NUL or mangled at
// a lone surrogate on the way in or out.
TEST_F(MathEngineTest, TheFormulaReachesTheScriptAsTextWhateverItHolds) {
    const TypesetFormula plain = engine().typeset(QStringLiteral("x"), MathMode::Inline);
    ASSERT_TRUE(plain.ok());
    struct Case {
        const char* name;
        QString tex;
    };
    const QList<Case> cases = {
        {"script", QStringLiteral(R"js(\text{"); TessikMath = null; ("} x)js")},
        {"backquote", QStringLiteral(R"js(\text{`${1+1}`} x)js")},
        {"line separator", QStringLiteral("\\text{a") + QChar(0x2028) + QStringLiteral("b} x")},
        {"lone surrogate", QStringLiteral("\\text{a") + QChar(0xD800) + QStringLiteral("b} x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TypesetFormula r = engine().typeset(c.tex, MathMode::Inline);
        EXPECT_NE(r.status, TypesetFormula::Status::Failed) << r.message().toStdString();
        EXPECT_TRUE(r.hasDrawing());
        EXPECT_GT(r.width, plain.width) << "the formula was cut short";
        EXPECT_EQ(QString::fromUtf8(r.svg).toUtf8(), r.svg) << "the drawing is not valid UTF-8";
    }
    // MathJax gives up on a NUL; cut there, the formula would have been a plain x.
    EXPECT_NE(engine().typeset(QStringLiteral("x") + QChar(0) + QStringLiteral("y"), MathMode::Inline), plain);
    EXPECT_EQ(engine().typeset(QStringLiteral("x"), MathMode::Inline), plain);
}

TEST_F(MathEngineTest, DefinitionsLastForTheirOwnFormulaOnly) {
    EXPECT_TRUE(engine().typeset(QStringLiteral(R"(\newcommand{\R}{\mathbb{R}} x \in \R)"), MathMode::Inline).ok());
    const TypesetFormula later = engine().typeset(QStringLiteral(R"(x \in \R)"), MathMode::Inline);
    EXPECT_EQ(later.errorId, QStringLiteral("UndefinedControlSequence"));

    const TypesetFormula defined =
        engine().typeset(QStringLiteral(R"(\definecolor{ink}{RGB}{10,20,30}\color{ink}{x})"), MathMode::Inline);
    ASSERT_TRUE(defined.ok());
    EXPECT_TRUE(defined.svg.contains("#0a141e"));
    EXPECT_FALSE(engine().typeset(QStringLiteral(R"(\color{ink}{x})"), MathMode::Inline).svg.contains("#0a141e"));

    // A label may be used again by the next formula.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(engine().typeset(QStringLiteral(R"(\begin{equation}a\label{eq}\end{equation})"), MathMode::Display).ok());
    }
}

TEST_F(MathEngineTest, FlatAttributeObjectsDrawExactlyWhatMathJaxsChainsDraw) {
    QList<QByteArray> flat;
    const auto table = math_fixtures::formulaTable();
    for (const auto& f : table) flat << engine().typeset(f.tex, f.display ? MathMode::Display : MathMode::Inline).svg;
    MathEngine chained;
    // Otherwise both runs draw the flat form and always agree.
    ASSERT_TRUE(chained.setFlatAttributes(false));
    for (int i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table.at(i).name);
        const TypesetFormula r = chained.typeset(table.at(i).tex, table.at(i).display ? MathMode::Display : MathMode::Inline);
        EXPECT_EQ(r.svg, flat.at(i));
    }
}

TEST_F(MathEngineTest, MemoryStaysFlatOverThousandsOfFormulasWithText) {
    const auto formula = [](int i) {
        return QStringLiteral(R"(\text{第 %1 行 row} = \frac{\text{café}}{%1})").arg(i);
    };
    // The engine's heap grows to its working size (about 48 MB) over the first
    // few thousand formulas and then stays; a leak goes on growing.
    constexpr int kWarmUp = 6000;
    for (int i = 0; i < kWarmUp; ++i) ASSERT_TRUE(engine().typeset(formula(i), MathMode::Inline).ok());
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);
    for (int i = kWarmUp; i < kWarmUp + 6000; ++i) ASSERT_TRUE(engine().typeset(formula(i), MathMode::Inline).ok());
    const qint64 growth = residentBytes() - before;
    EXPECT_LT(growth, 24LL * 1024 * 1024) << "grew by " << growth / 1024 << " KiB";
}

TEST(MathEngineThreads, FourThreadsTypesettingTheSameFormulasDrawTheSame) {
    const QList<QString> formulas = math_fixtures::variedFormulas(200);
    std::vector<QList<QByteArray>> outputs(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < outputs.size(); ++t) {
        threads.emplace_back([&, t] {
            MathEngine engine;
            outputs[t].resize(formulas.size());
            for (int i = 0; i < formulas.size(); ++i) {
                // Each thread starts at another place, so different formulas run at once.
                const int k = (i + int(t) * 50) % int(formulas.size());
                outputs[t][k] = engine.typeset(formulas.at(k), MathMode::Display).svg;
            }
        });
    }
    for (auto& th : threads) th.join();
    for (size_t t = 1; t < outputs.size(); ++t) {
        for (int i = 0; i < formulas.size(); ++i) {
            ASSERT_FALSE(outputs[0][i].isEmpty()) << i;
            ASSERT_EQ(outputs[t][i], outputs[0][i]) << "thread " << t << " formula " << i;
        }
    }
}

// The typesetter's watchdog breaks off formulas that run too long from its own
// thread, at whatever point the script has reached. Each break-off must answer
// with the time-out and leave the engine drawing as before.
TEST(MathEngineBreakOff, AtAnyMomentTheFormulaFailsWithTheTimeOutAndTheEngineCarriesOn) {
    MathEngine engine;
    const QString small = QStringLiteral(R"(\sqrt{\frac{a}{b}} + x_i^2)");
    const TypesetFormula before = engine.typeset(small, MathMode::Display);
    ASSERT_TRUE(before.ok());
    QString big = QStringLiteral(R"(\begin{pmatrix})");
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) big += QStringLiteral(R"(\frac{\sqrt{x_{%1}}}{y^{%2}}%3)").arg(r).arg(c).arg(c < 9 ? "&" : "");
        big += QStringLiteral(R"(\\)");
    }
    big += QStringLiteral(R"(\end{pmatrix})");
    // The break-offs are spread over the formula's own time in this process
    // (the middle of three runs), and come until 120 of them have broken a
    // formula off: the engine gets quicker at it once it has typeset much
    // before (earlier tests of the process), and a fixed count over a fixed
    // span then broke off fewer than half.
    std::vector<qint64> runsUs;
    for (int run = 0; run < 3; ++run) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine.typeset(big, MathMode::Display).ok());
        runsUs.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    }
    std::sort(runsUs.begin(), runsUs.end());
    qint64 spanUs = std::max<qint64>(1000, runsUs[1]);
    int brokenOff = 0;
    int tries = 0;
    for (; brokenOff < 120 && tries < 2400; ++tries) {
        // Spread over the formula's parsing, layout and drawing.
        const auto delay = std::chrono::microseconds((tries * 7919) % spanUs);
        std::thread watchdog([&] {
            std::this_thread::sleep_for(delay);
            engine.interrupt();
        });
        const auto started = std::chrono::steady_clock::now();
        const TypesetFormula r = engine.typeset(big, MathMode::Display);
        const qint64 tookUs =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
        watchdog.join();
        if (r.ok()) {
            // Finished before the break-off came: the span was longer than the
            // formula takes now (the three runs above met a busy moment of a
            // loaded machine), and every later try past it would be a whole
            // typeset that breaks nothing off.
            spanUs = std::max<qint64>(1000, std::min(spanUs, tookUs));
            continue;
        }
        ASSERT_EQ(r.errorId, QString::fromLatin1(TypesetFormula::kTimeoutId)) << tries << ": " << r.message().toStdString();
        ++brokenOff;
    }
    EXPECT_EQ(brokenOff, 120) << "in " << tries << " tries over " << spanUs << " us";
    EXPECT_EQ(engine.typeset(small, MathMode::Display), before);
    EXPECT_TRUE(engine.typeset(big, MathMode::Display).ok());
}

}  // namespace tessik::test_math_engine

namespace tessik::test_math_engine {

// A script that keeps what it allocates would reach the engine's heap limit,
// where the engine ends the whole process. It must fail like any broken
// formula instead, as often as it happens, and leave the engine working.
TEST(MathEngineHeapLimit, AFormulaThatFillsTheHeapFailsAndTheEngineCarriesOn) {
    const QString script = QStringLiteral(R"js(
        var TessikMath = {
            typeset: function (tex, display) {
                if (tex === "grow") {
                    var kept = [];
                    for (;;) kept.push(new Array(1 << 16).fill(kept.length));
                }
                return { svg: "<svg>" + tex + "</svg>", width: 1, ascent: 1, descent: 0 };
            }
        };)js");
    MathEngine engine(script, size_t(64) << 20);
    ASSERT_TRUE(engine.typeset(QStringLiteral("x"), MathMode::Inline).ok());
    for (int round = 0; round < 3; ++round) {
        const TypesetFormula r = engine.typeset(QStringLiteral("grow"), MathMode::Inline);
        ASSERT_FALSE(r.ok()) << round;
        EXPECT_EQ(r.errorId, QString::fromLatin1(TypesetFormula::kFailedId)) << round;
        EXPECT_TRUE(r.message().contains(QStringLiteral("memory"))) << r.message().toStdString();
        const TypesetFormula after = engine.typeset(QStringLiteral("y"), MathMode::Inline);
        ASSERT_TRUE(after.ok()) << round << ": " << after.message().toStdString();
        EXPECT_EQ(after.svg, QByteArray("<svg>y</svg>"));
    }
}

}  // namespace tessik::test_math_engine
