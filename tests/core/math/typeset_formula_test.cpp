#include "core/math/typeset_formula.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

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
         QStringLiteral("mhchem bug T. Please report."), QStringLiteral("mhchem bug T. Please report.")},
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

}  // namespace tessik::test_typeset_formula
