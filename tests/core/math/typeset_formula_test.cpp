#include "core/math/typeset_formula.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>

namespace tessik::test_typeset_formula {

TypesetFormula texError(const QString& id, const QString& message, const QStringList& args) {
    TypesetFormula f;
    f.status = TypesetFormula::Status::TexError;
    f.errorId = id;
    f.errorMessage = message;
    f.errorArgs = args;
    return f;
}

TEST(TypesetFormulaMessages, KnownErrorsAreWordedInChineseAndOthersKeepTheParsersText) {
    struct Case {
        TypesetFormula formula;
        QString en;
        QString zh;
    };
    const QList<Case> cases = {
        {texError(QStringLiteral("UndefinedControlSequence"), QStringLiteral(R"(Undefined control sequence \foo)"),
                  {QStringLiteral(R"(\foo)")}),
         QStringLiteral(R"(Undefined control sequence \foo)"), QStringLiteral(R"(未定义的控制序列 \foo)")},
        // Arguments the Chinese text needs but the error lacks: the parser's text stands.
        {texError(QStringLiteral("UndefinedControlSequence"), QStringLiteral("Undefined control sequence"), {}),
         QStringLiteral("Undefined control sequence"), QStringLiteral("Undefined control sequence")},
        {texError(QStringLiteral("MhchemBugT"), QStringLiteral("mhchem bug T. Please report."), {}),
         QStringLiteral("mhchem bug T. Please report."), QStringLiteral("化学式解析器内部错误（T），请报告")},
        {texError(QStringLiteral("MissingBeginExtraEnd"), QStringLiteral(R"(Missing \begin{cases} or extra \end{cases})"),
                  {QStringLiteral("cases")}),
         QStringLiteral(R"(Missing \begin{cases} or extra \end{cases})"), QStringLiteral(R"(缺少 \begin{cases} 或多余的 \end{cases})")},
        // An id the table does not know keeps the parser's text in both languages.
        {texError(QStringLiteral("SomeFutureError"), QStringLiteral("Something new"), {}), QStringLiteral("Something new"),
         QStringLiteral("Something new")},
        {TypesetFormula::failure(QString::fromLatin1(TypesetFormula::kFailedId), QStringLiteral("out of memory")),
         QStringLiteral("The formula could not be typeset: out of memory"), QStringLiteral("无法排版这个公式：out of memory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en.toStdString());
        EXPECT_EQ(c.formula.messageEn(), c.en);
        EXPECT_EQ(c.formula.messageZh(), c.zh);
    }
    TypesetFormula ok;
    ok.status = TypesetFormula::Status::Ok;
    EXPECT_TRUE(ok.message().isEmpty());
}

TEST(TypesetFormulaMessages, TheMessageFollowsTheInterfaceLanguage) {
    const TypesetFormula f = texError(QStringLiteral("MissingCloseBrace"), QStringLiteral("Missing close brace"), {});
    const bool wasChinese = interfaceIsChinese();
    setInterfaceChinese(true);
    EXPECT_EQ(f.message(), QStringLiteral("缺少右花括号"));
    setInterfaceChinese(false);
    EXPECT_EQ(f.message(), QStringLiteral("Missing close brace"));
    setInterfaceChinese(wasChinese);
}

// The error ids the bundled typesetter can raise, read from its script: TeX
// errors made with an id and a text, the stack items' error tables, and the
// chemistry parser's thrown pairs.
QMap<QString, QString> errorIdsOfTheTypesetter() {
    QFile f(QStringLiteral(":/tessik/math/typesetter.js"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString script = QString::fromUtf8(f.readAll());
    const QString text = QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re");
    QMap<QString, QString> out;
    auto collect = [&](const QString& pattern) {
        const QRegularExpression re(pattern);
        for (auto it = re.globalMatch(script); it.hasNext();) {
            const auto m = it.next();
            out.insert(m.captured(1), m.captured(2));
        }
    };
    collect(QStringLiteral(R"re(new [A-Za-z_$][\w$]*(?:\.default)?\("([A-Z][A-Za-z0-9]+)",)re") + text);
    collect(QStringLiteral(R"re(throw\["([A-Z][A-Za-z0-9]+)",)re") + text);
    // errors={end:["Id","text"],close:[...]} and the Object.assign form.
    const QRegularExpression tables(QStringLiteral(R"re(\.errors=(?:Object\.assign\(Object\.create\([^)]*\),)?\{)re"));
    const QRegularExpression entry(QStringLiteral(R"re(\G,?\w+:\["([A-Z][A-Za-z0-9]+)",)re") + text + QStringLiteral("\\]"));
    for (auto it = tables.globalMatch(script); it.hasNext();) {
        qsizetype at = it.next().capturedEnd();
        for (auto m = entry.match(script, at); m.hasMatch(); m = entry.match(script, at)) {
            out.insert(m.captured(1), m.captured(2));
            at = m.capturedEnd();
        }
    }
    return out;
}

TEST(TypesetFormulaMessages, EveryErrorTheTypesetterCanRaiseHasAChineseText) {
    const QMap<QString, QString> ids = errorIdsOfTheTypesetter();
    ASSERT_GT(ids.size(), 70) << "the typesetter's script was not found or its errors were not read";
    // A few that only the tables or the chemistry parser raise.
    for (const char* id : {"MissingCloseBrace", "MissingBeginExtraEnd", "MissingScript", "MhchemErrorBond"})
        EXPECT_TRUE(ids.contains(QString::fromLatin1(id))) << id;
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const QStringList args{QStringLiteral("\\x"), QStringLiteral("y"), QStringLiteral("z")};
    QStringList english;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        const TypesetFormula f = texError(it.key(), it.value(), args);
        if (!f.messageZh().contains(han)) english << it.key();
    }
    for (const char* own : {TypesetFormula::kFailedId, TypesetFormula::kTimeoutId}) {
        if (!TypesetFormula::failure(QString::fromLatin1(own), QStringLiteral("x")).messageZh().contains(han))
            english << QString::fromLatin1(own);
    }
    EXPECT_TRUE(english.isEmpty()) << english.size() << " in English only: " << english.join(QLatin1Char(' ')).toStdString();
}

}  // namespace tessik::test_typeset_formula
