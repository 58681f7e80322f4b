#include "core/math/typeset_formula.h"

#include "utils/bilingual.h"

#include <QtCore/QHash>

#include <optional>

namespace tessik::detail_typeset_formula {

struct Wording {
    const char* en;  // only for the typesetter's own ids; the parser words the others
    const char* zh;
};

// Chinese texts of the parser errors people meet while typing; "%1" and "%2"
// take the error's arguments. Errors not listed keep the parser's English.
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
