#include "core/math/typeset_formula.h"

#include "utils/bilingual.h"

#include <QtCore/QHash>

#include <optional>

namespace tessik::detail_typeset_formula {

struct Wording {
    const char* en;  // only for the typesetter's own ids; the parser words the others
    const char* zh;
};

// Chinese texts of every error the parser can raise; "%1" and "%2" take the
// error's arguments. An id not listed keeps the parser's English.
const QHash<QString, Wording>& wordings() {
    static const QHash<QString, Wording> table = {
        {QStringLiteral("MissingCloseBrace"), {nullptr, "缺少右花括号"}},
        {QStringLiteral("ExtraCloseMissingOpen"), {nullptr, "多余的右花括号或缺少左花括号"}},
        {QStringLiteral("ExtraOpenMissingClose"), {nullptr, "多余的左花括号或缺少右花括号"}},
        {QStringLiteral("UndefinedControlSequence"), {nullptr, "未定义的控制序列 %1"}},
        {QStringLiteral("UnknownEnv"), {nullptr, "未知的环境“%1”"}},
        {QStringLiteral("EnvBadEnd"), {nullptr, "\\begin{%1} 以 \\end{%2} 结束"}},
        {QStringLiteral("EnvMissingEnd"), {nullptr, "缺少 \\end{%1}"}},
        {QStringLiteral("MissingArgFor"), {nullptr, "%1 缺少参数"}},
        {QStringLiteral("DoubleExponent"), {nullptr, "上标重复：请用花括号分组"}},
        {QStringLiteral("DoubleExponentPrime"), {nullptr, "撇号使上标重复：请用花括号分组"}},
        {QStringLiteral("DoubleSubscripts"), {nullptr, "下标重复：请用花括号分组"}},
        {QStringLiteral("MissingOpenForSub"), {nullptr, "下标缺少左花括号"}},
        {QStringLiteral("MissingOpenForSup"), {nullptr, "上标缺少左花括号"}},
        {QStringLiteral("Misplaced"), {nullptr, "%1 的位置不对"}},
        {QStringLiteral("MisplacedLimits"), {nullptr, "%1 只能用在运算符上"}},
        {QStringLiteral("MissingLeftExtraRight"), {nullptr, "缺少 \\left 或多余的 \\right"}},
        {QStringLiteral("ExtraLeftMissingRight"), {nullptr, "多余的 \\left 或缺少 \\right"}},
        {QStringLiteral("ExtraMiddle"), {nullptr, "多余的 \\middle"}},
        {QStringLiteral("MissingCloseBracket"), {nullptr, "找不到 %1 参数的右方括号“]”"}},
        {QStringLiteral("MissingOrUnrecognizedDelim"), {nullptr, "%1 缺少定界符或定界符无法识别"}},
        {QStringLiteral("MissingDimOrUnits"), {nullptr, "%1 缺少尺寸或单位"}},
        {QStringLiteral("MissingCS"), {nullptr, "%1 后面必须是控制序列"}},
        {QStringLiteral("ExtraAlignTab"), {nullptr, "\\cases 文本中有多余的对齐符"}},
        {QStringLiteral("ErroneousNestingEq"), {nullptr, "公式结构嵌套错误"}},
        {QStringLiteral("MaxMacroSub1"), {nullptr, "宏替换次数超过上限：是否有递归的宏？"}},
        {QStringLiteral("MaxMacroSub2"), {nullptr, "替换次数超过上限：是否有递归的 LaTeX 环境？"}},
        {QStringLiteral("MaxBufferSize"), {nullptr, "内部缓冲区超过上限：是否有递归的宏？"}},
        {QStringLiteral("UndefinedColorModel"), {nullptr, "未定义的颜色模型“%1”"}},
        {QStringLiteral("InvalidNumber"), {nullptr, "无效的数字"}},
        {QStringLiteral("InvalidDecimalNumber"), {nullptr, "无效的小数"}},
        {QStringLiteral("NotANumber"), {nullptr, "%1 的参数不是数字"}},
        {QStringLiteral("MultipleCommand"), {nullptr, "%1 重复"}},
        {QStringLiteral("MultipleLabel"), {nullptr, "标签“%1”重复定义"}},
        {QStringLiteral("RunawayArgument"), {nullptr, "%1 的参数没有结束？"}},
        {QStringLiteral("MathNotTerminated"), {nullptr, "文本中的公式没有结束"}},
        {QStringLiteral("UnsupportedTag"), {nullptr, "不支持公式编号（%1）"}},
        {QStringLiteral("MissingBeginExtraEnd"), {nullptr, "缺少 \\begin{%1} 或多余的 \\end{%1}"}},
        {QStringLiteral("MissingScript"), {nullptr, "缺少上标或下标的参数"}},
        {QStringLiteral("ExtraCloseLooking"), {nullptr, "查找 %1 时遇到多余的右花括号"}},
        {QStringLiteral("AmbiguousUseOf"), {nullptr, "%1 的用法有歧义"}},
        {QStringLiteral("BadMathStyleFor"), {nullptr, "%1 的数学样式不正确"}},
        {QStringLiteral("BetweenLines"), {nullptr, "%1 必须单独占一行"}},
        {QStringLiteral("BracketMustBeDimension"), {nullptr, "%1 的方括号参数必须是尺寸"}},
        {QStringLiteral("CantUseHash1"), {nullptr, "公式中不能使用宏参数字符 #"}},
        {QStringLiteral("CantUseHash2"), {nullptr, "%1 的模板中 # 的用法不合法"}},
        {QStringLiteral("CommandAtTheBeginingOfLine"), {nullptr, "%1 必须位于行首"}},
        {QStringLiteral("CommandInMultlined"), {nullptr, "%1 只能用在 multline 或 multlined 环境中"}},
        {QStringLiteral("CommandNotAllowedInEnv"), {nullptr, "%2 环境中不允许使用 %1"}},
        {QStringLiteral("CommandOnlyAllowedInEnv"), {nullptr, "%1 只能用在 %2 环境中"}},
        {QStringLiteral("DuplicateTagForm"), {nullptr, "编号格式重复：%1"}},
        {QStringLiteral("ExtraCasesAlignTab"), {nullptr, "numcases 环境的文本中有多余的对齐符"}},
        {QStringLiteral("ForbiddenMathtoolsSet"), {nullptr, "%1 已被禁用"}},
        {QStringLiteral("IllegalAlign"), {nullptr, "%1 中指定的对齐方式不合法"}},
        {QStringLiteral("IllegalControlSequenceName"), {nullptr, "%1 的控制序列名称不合法"}},
        {QStringLiteral("IllegalMacroParam"), {nullptr, "宏参数引用不合法"}},
        {QStringLiteral("IllegalParamNumber"), {nullptr, "%1 中指定的参数个数不合法"}},
        {QStringLiteral("IntegerArg"), {nullptr, "%1 的参数必须是整数"}},
        {QStringLiteral("PositiveIntegerArg"), {nullptr, "%1 的参数必须是正整数"}},
        {QStringLiteral("InvalidEnv"), {nullptr, "无效的环境名“%1”"}},
        {QStringLiteral("InvalidMathMLAttr"), {nullptr, "无效的 MathML 属性：%1"}},
        {QStringLiteral("InvalidOption"), {nullptr, "无效的选项：%1"}},
        {QStringLiteral("InvalidTagFormID"), {nullptr, "编号格式的名称不能为空"}},
        {QStringLiteral("MismatchUseDef"), {nullptr, "%1 的用法与其定义不符"}},
        {QStringLiteral("MisplacedMoveRoot"), {nullptr, "%1 只能出现在根式中"}},
        {QStringLiteral("MultipleMoveRoot"), {nullptr, "%1 使用了多次"}},
        {QStringLiteral("MissingBoxFor"), {nullptr, "%1 缺少盒子"}},
        {QStringLiteral("MissingReplacementString"), {nullptr, "%1 的定义缺少替换文本"}},
        {QStringLiteral("ModelArg1"), {nullptr, "%1 颜色模型的颜色值需要 3 个数"}},
        {QStringLiteral("ModelArg2"), {nullptr, "%1 颜色模型的颜色值必须在 %2 与 %3 之间"}},
        {QStringLiteral("MultlineRowsOneCol"), {nullptr, "%1 环境中的每一行只能有一列"}},
        {QStringLiteral("NewextarrowArg1"), {nullptr, "%1 的第一个参数必须是控制序列名"}},
        {QStringLiteral("NewextarrowArg2"), {nullptr, "%1 的第二个参数必须是用逗号分隔的两个整数"}},
        {QStringLiteral("NewextarrowArg3"), {nullptr, "%1 的第三个参数必须是 Unicode 字符编号"}},
        {QStringLiteral("NotInAlignment"), {nullptr, "%1 只能用在对齐环境中"}},
        {QStringLiteral("NotMathMLToken"), {nullptr, "%1 不是记号元素"}},
        {QStringLiteral("SequentialParam"), {nullptr, "%1 的参数必须按顺序编号"}},
        {QStringLiteral("TagsNotMT"), {nullptr, "%1 只能与 ams 或 mathtools 的编号一起使用"}},
        {QStringLiteral("TokenNotFoundForCommand"), {nullptr, "找不到 %2 所需的 %1"}},
        {QStringLiteral("UndefinedTagForm"), {nullptr, "未定义的编号格式：%1"}},
        {QStringLiteral("UnknownAttrForElement"), {nullptr, "%1 不是 %2 可识别的属性"}},
        {QStringLiteral("UnsupportedHFill"), {nullptr, "不支持这样使用 %1"}},
        {QStringLiteral("XalignOverflow"), {nullptr, "%2 的行中有多余的 %1"}},
        // The chemistry parser words its own errors, without arguments.
        {QStringLiteral("MhchemErrorBond"), {nullptr, "化学式中有未知的键类型"}},
        {QStringLiteral("MhchemBugA"), {nullptr, "化学式解析器内部错误（A），请报告"}},
        {QStringLiteral("MhchemBugP"), {nullptr, "化学式解析器内部错误（P），请报告"}},
        {QStringLiteral("MhchemBugT"), {nullptr, "化学式解析器内部错误（T），请报告"}},
        {QStringLiteral("MhchemBugU"), {nullptr, "化学式解析器内部错误（U），请报告"}},
        {QString::fromLatin1(TypesetFormula::kFailedId),
         {"The formula could not be typeset: %1", "无法排版这个公式：%1"}},
        {QString::fromLatin1(TypesetFormula::kTimeoutId), {"Typesetting the formula took too long", "公式排版超时"}},
    };
    return table;
}

// Fills %1, %2 …; nothing when the template asks for more than there is.
std::optional<QString> fill(const QString& pattern, const QStringList& args) {
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size() && pattern.at(i + 1).isDigit()) {
            const int n = pattern.at(i + 1).digitValue();
            if (n < 1 || n > args.size()) return std::nullopt;
            out += args.at(n - 1);
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace tessik::detail_typeset_formula

QString TypesetFormula::messageEn() const {
    using namespace tessik::detail_typeset_formula;
    if (status == Status::Ok) return {};
    const auto it = wordings().constFind(errorId);
    if (it != wordings().constEnd() && it->en) {
        if (auto s = fill(QString::fromUtf8(it->en), errorArgs)) return *s;
    }
    return errorMessage;
}

QString TypesetFormula::messageZh() const {
    using namespace tessik::detail_typeset_formula;
    if (status == Status::Ok) return {};
    const auto it = wordings().constFind(errorId);
    if (it != wordings().constEnd()) {
        if (auto s = fill(QString::fromUtf8(it->zh), errorArgs)) return *s;
    }
    return messageEn();
}

QString TypesetFormula::message() const {
    return bilingual(messageEn(), messageZh());
}

qint64 TypesetFormula::byteCost() const {
    qint64 args = 0;
    for (const QString& a : errorArgs) args += a.size() * 2;
    return svg.size() + (errorId.size() + errorMessage.size()) * 2 + args + 128;
}

TypesetFormula TypesetFormula::failure(const QString& id, const QString& detail) {
    TypesetFormula f;
    f.status = Status::Failed;
    f.errorId = id;
    if (!detail.isEmpty()) f.errorArgs = QStringList{detail};
    f.errorMessage = f.messageEn();
    return f;
}
