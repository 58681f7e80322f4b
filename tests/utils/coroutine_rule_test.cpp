#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tessik::detail_coroutine_rule_test {

struct Case {
    const char* what;
    const char* code;
    int flaggedLine;  // 0: clean
};

// g++ 12 destroys a lambda or an aggregate made in an expression that holds a
// co_await twice; the build's rule check must find each such expression and
// nothing else.
const Case kCases[] = {
    {"a lambda argument", "Task<> f() {\n  co_await g([this, alive] { return alive.lock(); });\n}\n", 2},
    {"an aggregate argument", "Task<> f() {\n  co_await rewrite(ids,\n    Edit{from, to});\n}\n", 3},
    {"an empty braced argument", "Task<> f() {\n  x = co_await read(id, {});\n}\n", 2},
    {"an aggregate before the co_await", "Task<> f() {\n  use(Holder{c, 1}, co_await g());\n}\n", 2},
    {"a condition", "Task<> f() {\n  int n = 0;\n  if (co_await g(Edit{a})) h(n);\n}\n", 3},
    {"a named lambda", "Task<> f() {\n  auto stillHere = [alive] { return true; };\n  co_await g(stillHere);\n}\n", 0},
    {"a coroutine lambda's own body",
     "void f() {\n  auto t = [x]() -> Task<> {\n    co_await g(x);\n  };\n}\n", 0},
    {"a block before and after",
     "Task<> f() {\n  if (a) { b({1}); }\n  const bool ok = co_await g();\n  if (ok) {\n    h(Edit{a});\n  }\n  co_await k();\n}\n",
     0},
    {"braces only in comments and text",
     "Task<> f() {\n  co_await g(QStringLiteral(\"{x}\")); // {y}\n  co_await h(/* {} */ 1);\n}\n", 0},
    // C++20 makes an aggregate from parentheses too; g++ 12 destroys that one twice as well.
    {"an aggregate made from parentheses",
     "struct Edit { QString from; QString to; };\nTask<> f() {\n  co_await rewrite(ids,\n    Edit(from, to));\n}\n", 4},
    {"a parenthesised aggregate in another file's header",
     "Task<> f() {\n  co_await g(u8'x', PendingTagEdit(a));\n}\n", 2},
    {"a class with a constructor, or an empty aggregate, made from parentheses",
     "struct Holder { Holder(int n); int n; };\nstruct Edit { QString from; };\nTask<> f() {\n"
     "  co_await g(Holder(1), Edit(), QString(\"{\"));\n  co_await h(x.Edit(a));\n}\n", 0},
    {"a named aggregate",
     "struct Edit { QString from; };\nTask<> f() {\n  auto e = Edit(a);\n  co_await g(e);\n}\n", 0},
};

// g++ 12 resumes a garbage continuation after an await in a condition when
// the coroutine declares nothing at all; any declaration, even in a nested
// block, avoids it, and coroutine lambdas are not affected.
const Case kConditionCases[] = {
    {"an if without locals", "Task<bool> C::f() const {\n  if (!co_await g()) co_return false;\n  co_return true;\n}\n", 2},
    {"an operand of a multi-line while", "Task<> f(int n) {\n  if (n) co_return;\n  while (n > 0 ||\n         !co_await g(n)) {}\n}\n", 3},
    {"an argument in a switch", "Task<int> f() {\n  co_await k();\n  switch (h(co_await g())) {\n  default: co_return 1;\n  }\n}\n", 3},
    {"a nested lambda's local is not the coroutine's",
     "Task<> f(QObject* o) {\n  QTimer::singleShot(1, o, [] { int n = 1; use(n); });\n  if (co_await g()) h();\n}\n", 3},
    {"the value bound first", "Task<> f() {\n  const bool ok = co_await g();\n  if (!ok) co_return;\n  h();\n}\n", 0},
    {"a local elsewhere in the body", "Task<> f() {\n  if (co_await g()) {\n    QString n;\n    h(n);\n  }\n}\n", 0},
    {"a declaration in the condition", "Task<> f() {\n  if (std::optional<Json> d = co_await g(); d) h(*d);\n}\n", 0},
    {"a coroutine lambda", "void f() {\n  auto t = [this]() -> Task<> {\n    if (co_await g()) h();\n  };\n}\n", 0},
    {"an await in the body, not the condition", "Task<> f(bool late) {\n  if (late) co_await g();\n}\n", 0},
};

// Runs the rule's script on one file, beside a header that defines an
// aggregate; what it printed and its exit code.
std::pair<QString, int> check(const QString& code) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("sample.cpp")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(code.toUtf8());
    file.close();
    QFile header(dir.filePath(QStringLiteral("tag_edits.h")));
    EXPECT_TRUE(header.open(QIODevice::WriteOnly));
    header.write("struct PendingTagEdit final : TagEditBase {\n  QString name;\n};\n");
    header.close();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {testSourcePath(QStringLiteral("../cmake/coroutine_temporaries.py")), dir.path()});
    EXPECT_TRUE(python.waitForFinished(30000));
    return {QString::fromUtf8(python.readAllStandardError()), python.exitCode()};
}

// Each case passes, or fails with one error, starting with `error`, at its line.
template <size_t N>
void expectVerdicts(const Case (&cases)[N], const QString& error) {
    for (const Case& c : cases) {
        const auto [printed, status] = check(QString::fromUtf8(c.code));
        if (c.flaggedLine == 0) {
            EXPECT_EQ(status, 0) << c.what << "\n" << printed.toStdString();
            EXPECT_TRUE(printed.isEmpty()) << c.what;
        } else {
            EXPECT_EQ(status, 1) << c.what;
            EXPECT_TRUE(printed.contains(QStringLiteral("sample.cpp:%1: error: ").arg(c.flaggedLine) + error))
                << c.what << "\n" << printed.toStdString();
            EXPECT_EQ(printed.count(QStringLiteral(": error: ")), 1) << c.what;
        }
    }
}

}  // namespace tessik::detail_coroutine_rule_test

TEST(CoroutineRule, FindsBracesInAnExpressionThatAwaitsAndNothingElse) {
    using namespace tessik::detail_coroutine_rule_test;
    expectVerdicts(kCases, QString());
}

TEST(CoroutineRule, FindsAnAwaitInAConditionOfACoroutineThatDeclaresNothing) {
    using namespace tessik::detail_coroutine_rule_test;
    expectVerdicts(kConditionCases, QStringLiteral("a co_await in a condition"));
}
