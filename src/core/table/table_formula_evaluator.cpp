#include "core/table/table_formula_evaluator.h"

#include "core/table/table_number.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace table {

namespace detail_table_formula {

struct Ctx {
    const TableFormulaEvaluator::CellReader& getCell;
    int rows;
    int cols;
    std::optional<int> row;
    std::optional<int> col;
    int depth;

    bool inside(const CellRef& r) const { return r.row >= 0 && r.col >= 0 && r.row < rows && r.col < cols; }
    static bool isFormula(const QString& text) { return text.trimmed().startsWith(u'='); }
    // A referenced formula's result, or none past the depth limit (then its
    // text counts as plain text) or when it gives no result.
    std::optional<QString> evalRef(const CellRef& r, const QString& text, bool* tooDeep = nullptr) const {
        if (depth >= TableFormulaEvaluator::kMaxDepth) {
            if (tooDeep) *tooDeep = true;
            return std::nullopt;
        }
        return TableFormulaEvaluator::evaluate(text, getCell, cols, r.col, r.row, rows, depth + 1);
    }
    // The number a referenced cell holds: its own text, or its formula's result.
    std::optional<double> numberAt(const CellRef& r) const {
        const QString text = getCell(r.row, r.col);
        if (isFormula(text)) {
            bool tooDeep = false;
            auto result = evalRef(r, text, &tooDeep);
            if (tooDeep) return parseTableNumber(text);
            return parseTableNumber(result.value_or(QString()));
        }
        return parseTableNumber(text);
    }
};

// Dart-style shortest text of a double: "5.0", "0.25", "1e+21", "1e-7".
QString shortestText(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const bool negative = sci.front() == '-';
    if (negative) sci.erase(0, 1);
    const auto ePos = sci.find('e');
    std::string digits = sci.substr(0, ePos);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exp = std::stoi(sci.substr(ePos + 1));
    std::string out;
    if (exp >= 21 || exp < -6) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "e";
        out += exp >= 0 ? "+" : "-";
        out += std::to_string(std::abs(exp));
    } else if (exp < 0) {
        out = "0." + std::string(size_t(-exp - 1), '0') + digits;
    } else {
        if (digits.size() <= size_t(exp) + 1) {
            out = digits + std::string(size_t(exp) + 1 - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, size_t(exp) + 1) + "." + digits.substr(size_t(exp) + 1);
        }
    }
    return QString::fromLatin1((negative ? "-" : "") + out);
}

QString formatWhole(double v) {
    if (!std::isfinite(v)) return formatTableNumber(v);
    return formatTableNumber(std::trunc(v));
}

QString formatRounded(int decimals, double v) {
    if (!std::isfinite(v)) return formatTableNumber(v);
    if (decimals < 1) {
        const double r = std::round(v);
        return r == 0 ? QStringLiteral("0") : QString::number(r, 'f', 0);
    }
    QString s = QString::number(v, 'f', decimals);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    if (s.isEmpty() || s == u"-0") return QStringLiteral("0");
    return s;
}

std::optional<double> parseExpression(const QString& text, const Ctx& ctx);

std::optional<double> resolveNumericArg(const QString& raw, const Ctx& ctx) {
    const QString arg = raw.trimmed();
    if (auto n = parseTableNumber(arg)) return n;
    if (auto ref = TableFormulaEvaluator::parseCellRef(arg)) {
        if (!ctx.inside(*ref)) return std::nullopt;
        return ctx.numberAt(*ref);
    }
    return parseExpression(arg, ctx);
}

QStringList tokenize(const QString& text) {
    QStringList tokens;
    QString pending;
    static const QString ops = QStringLiteral("+-*/");
    for (QChar ch : text) {
        const bool symbol = ch == u'+' || ch == u'-' || ch == u'*' || ch == u'/' || ch == u'(' || ch == u')';
        if (!symbol) {
            pending += ch;
            continue;
        }
        if (ch == u'-' && pending.trimmed().isEmpty() &&
            (tokens.isEmpty() || tokens.last() == u"(" || (tokens.last().size() == 1 && ops.contains(tokens.last())))) {
            pending += ch;
            continue;
        }
        if (!pending.isEmpty()) tokens << pending;
        pending.clear();
        tokens << QString(ch);
    }
    if (!pending.isEmpty()) tokens << pending;
    return tokens;
}

int precedence(const QString& op) {
    if (op == u"+" || op == u"-") return 1;
    if (op == u"*" || op == u"/") return 2;
    return 0;
}

std::optional<double> parseExpression(const QString& text, const Ctx& ctx) {
    const QStringList tokens = tokenize(text.trimmed());
    QStringList output;
    QStringList stack;
    for (const QString& t : tokens) {
        if (precedence(t) > 0) {
            while (!stack.isEmpty() && precedence(stack.last()) >= precedence(t)) output << stack.takeLast();
            stack << t;
        } else if (t == u"(") {
            stack << t;
        } else if (t == u")") {
            while (!stack.isEmpty() && stack.last() != u"(") output << stack.takeLast();
            if (!stack.isEmpty()) stack.removeLast();  // an unmatched ")" is ignored
        } else {
            output << t;
        }
    }
    while (!stack.isEmpty()) {
        if (stack.last() == u"(") return std::nullopt;
        output << stack.takeLast();
    }
    std::vector<double> values;
    for (const QString& t : output) {
        if (precedence(t) > 0) {
            if (values.size() < 2) return std::nullopt;
            const double b = values.back();
            values.pop_back();
            const double a = values.back();
            values.pop_back();
            double r = 0;
            if (t == u"+") r = a + b;
            else if (t == u"-") r = a - b;
            else if (t == u"*") r = a * b;
            else r = b == 0 ? std::numeric_limits<double>::quiet_NaN() : a / b;
            values.push_back(r);
            continue;
        }
        const QString operand = t.trimmed();
        std::optional<double> v = parseTableNumber(operand);
        if (!v) {
            auto ref = TableFormulaEvaluator::parseCellRef(operand);
            if (!ref || !ctx.inside(*ref)) return std::nullopt;
            v = ctx.numberAt(*ref);
            if (!v) return std::nullopt;
        }
        values.push_back(*v);
    }
    if (values.size() != 1) return std::nullopt;
    return values.front();
}

std::optional<QString> evaluateArithmetic(QString body, const Ctx& ctx) {
    body.remove(u' ');
    if (body.isEmpty()) return std::nullopt;
    qsizetype letters = 0;
    while (letters < body.size() && body[letters] >= u'A' && body[letters] <= u'Z') ++letters;
    if (letters > 0 && letters < body.size() && body[letters] == u'(') return std::nullopt;
    if (auto n = parseTableNumber(body)) return TableFormulaEvaluator::formatNumber(*n);
    if (auto ref = TableFormulaEvaluator::parseCellRef(body)) {
        if (!ctx.inside(*ref)) return QStringLiteral("#REF!");
        const QString text = ctx.getCell(ref->row, ref->col);
        if (Ctx::isFormula(text)) {
            bool tooDeep = false;
            auto result = ctx.evalRef(*ref, text, &tooDeep);
            if (tooDeep || !result) return QStringLiteral("#VALUE!");
            return result;
        }
        auto n = parseTableNumber(text);
        if (!n) return QStringLiteral("#VALUE!");
        return TableFormulaEvaluator::formatNumber(*n);
    }
    auto value = parseExpression(body, ctx);
    if (!value) return std::nullopt;
    return TableFormulaEvaluator::formatNumber(*value);
}

std::optional<QString> evaluateAggregate(const QString& name, const QString& rawArg, const Ctx& ctx) {
    const QString arg = rawArg.trimmed();
    const auto range = TableFormulaEvaluator::parseCellRange(arg);
    if (!range) {
        auto ref = TableFormulaEvaluator::parseCellRef(arg);
        if (!ref) return std::nullopt;
        if (!ctx.inside(*ref)) return QStringLiteral("#REF!");
        const QString text = ctx.getCell(ref->row, ref->col);
        if (Ctx::isFormula(text)) {
            bool tooDeep = false;
            auto result = ctx.evalRef(*ref, text, &tooDeep);
            if (!tooDeep) return result.value_or(QStringLiteral("#VALUE!"));
        }
        auto n = parseTableNumber(text);
        if (!n) return QStringLiteral("#VALUE!");
        return shortestText(*n);
    }
    const int r0 = std::min(range->first.row, range->second.row);
    const int r1 = std::max(range->first.row, range->second.row);
    const int c0 = std::min(range->first.col, range->second.col);
    const int c1 = std::max(range->first.col, range->second.col);
    if (!ctx.inside({r0, c0}) || !ctx.inside({r1, c1})) return QStringLiteral("#REF!");
    std::vector<double> values;
    int nonEmpty = 0;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            QString text = ctx.getCell(r, c);
            if (!text.trimmed().isEmpty()) ++nonEmpty;
            if (Ctx::isFormula(text)) {
                bool tooDeep = false;
                auto result = ctx.evalRef({r, c}, text, &tooDeep);
                if (tooDeep || !result) continue;
                text = *result;
            }
            if (auto n = parseTableNumber(text)) values.push_back(*n);
        }
    }
    if (name == u"COUNTA") return QString::number(nonEmpty);
    if (values.empty()) return name == u"COUNT" ? QStringLiteral("0") : QStringLiteral("#VALUE!");
    const auto fmt = TableFormulaEvaluator::formatNumber;
    double sum = 0;
    for (double v : values) sum += v;
    const double n = double(values.size());
    if (name == u"SUM") return fmt(sum);
    if (name == u"AVG" || name == u"AVERAGE") return fmt(sum / n);
    if (name == u"COUNT") return QString::number(values.size());
    if (name == u"MIN") return fmt(*std::min_element(values.begin(), values.end()));
    if (name == u"MAX") return fmt(*std::max_element(values.begin(), values.end()));
    if (name == u"PRODUCT") {
        double p = 1;
        for (double v : values) p *= v;
        return fmt(p);
    }
    if (name == u"MEDIAN") {
        std::sort(values.begin(), values.end(), [](double a, double b) { return a < b || (std::isnan(b) && !std::isnan(a)); });
        const size_t mid = values.size() / 2;
        return fmt(values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2);
    }
    // STDEV: sample deviation.
    if (values.size() < 2) return QStringLiteral("#VALUE!");
    const double mean = sum / n;
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return fmt(std::sqrt(squares / (n - 1)));
}

// Splits "a, b" at its last comma; none without a comma.
std::optional<std::pair<double, double>> twoArgs(const QString& inner, const Ctx& ctx, bool* noValue) {
    const QString text = inner.trimmed();
    const int comma = int(text.lastIndexOf(u','));
    if (comma < 0) {
        *noValue = true;
        return std::nullopt;
    }
    auto a = resolveNumericArg(text.left(comma), ctx);
    auto b = resolveNumericArg(text.mid(comma + 1), ctx);
    if (!a || !b) {
        *noValue = true;
        return std::nullopt;
    }
    return std::pair{*a, *b};
}

// value * f, snapped to the whole number it misses only by binary rounding
// (1.1 * 10 is 11.000000000000002), so ROUNDUP(1.1, 1) stays 1.1.
// A few units in the last place of x: as far as binary rounding of value * f
// can move it.
double roundingSlack(double x) { return 8 * std::numeric_limits<double>::epsilon() * std::abs(x); }

double scaledForRounding(double value, double f) {
    const double x = value * f;
    const double nearest = std::round(x);
    if (std::abs(x - nearest) <= roundingSlack(x)) return nearest;
    return x;
}


// value * f rounded half away from zero, where a product that misses a half
// only by binary rounding (1.005 * 100 is 100.49999999999999) counts as one.
double roundHalfAway(double value, double f) {
    const double x = value * f;
    const double whole = std::trunc(x);
    const double frac = std::abs(x - whole);
    if (std::abs(frac - 0.5) <= roundingSlack(x)) return (whole + (x < 0 ? -1 : 1)) / f;
    return std::round(scaledForRounding(value, f)) / f;
}

}  // namespace detail_table_formula

std::optional<QString> TableFormulaEvaluator::evaluate(const QString& formula, const CellReader& getCell, int colCount,
                                                       std::optional<int> formulaCol, std::optional<int> formulaRow,
                                                       int rowCount, int evalDepth) {
    using namespace detail_table_formula;
    const QString trimmed = formula.trimmed();
    if (!trimmed.startsWith(u'=')) return std::nullopt;
    const QString body = trimmed.mid(1).trimmed().toUpper();
    const Ctx ctx{getCell, rowCount, colCount, formulaRow, formulaCol, evalDepth};
    const QString ref = QStringLiteral("#REF!");
    const QString value = QStringLiteral("#VALUE!");

    static const QRegularExpression rowRe(QStringLiteral("^ROW\\s*(\\(\\s*\\))?$"));
    static const QRegularExpression colRe(QStringLiteral("^COL\\s*(\\(\\s*\\))?$"));
    static const QRegularExpression rowsRe(QStringLiteral("^ROWS\\s*(\\(\\s*\\))?$"));
    static const QRegularExpression colsRe(QStringLiteral("^COLS\\s*(\\(\\s*\\))?$"));
    static const QRegularExpression lineRe(
        QStringLiteral("^(SUMROW|SUMCOL|COUNTROW|COUNTCOL)\\s*\\(\\s*(.*?)\\s*\\)$"));
    static const QRegularExpression oneArgRe(QStringLiteral("^(ABS|SQRT|INT)\\s*\\((.*)\\)$"));
    static const QRegularExpression twoArgRe(QStringLiteral("^(ROUNDUP|ROUNDDOWN|ROUND|POWER|MOD)\\s*\\((.*)\\)$"));
    static const QRegularExpression lenRe(QStringLiteral("^LEN\\s*\\((.*)\\)$"));
    static const QRegularExpression aggRe(
        QStringLiteral("^(SUM|AVG|AVERAGE|COUNT|COUNTA|MIN|MAX|PRODUCT|MEDIAN|STDEV)\\s*\\((.*)\\)$"));
    static const QRegularExpression digitsRe(QStringLiteral("^[0-9]+$"));

    // The name in front picks the forms worth matching.
    qsizetype nameEnd = 0;
    while (nameEnd < body.size() && body[nameEnd] >= u'A' && body[nameEnd] <= u'Z') ++nameEnd;
    const QStringView name = QStringView(body).first(nameEnd);
    auto is = [&](std::initializer_list<const char16_t*> names) {
        for (const char16_t* n : names)
            if (name == QStringView(n)) return true;
        return false;
    };
    if (name.isEmpty() || !is({u"ROW", u"COL", u"ROWS", u"COLS", u"SUMROW", u"SUMCOL", u"COUNTROW", u"COUNTCOL", u"ABS",
                               u"SQRT", u"INT", u"ROUND", u"ROUNDUP", u"ROUNDDOWN", u"POWER", u"MOD", u"LEN"})) {
        if (auto arithmetic = evaluateArithmetic(body, ctx)) return arithmetic;
        if (name.isEmpty()) return std::nullopt;
        if (auto m = aggRe.match(body); m.hasMatch()) return evaluateAggregate(m.captured(1), m.captured(2), ctx);
        return std::nullopt;
    }

    if (rowRe.match(body).hasMatch()) return formulaRow ? QString::number(qint64(*formulaRow) + 1) : ref;
    if (colRe.match(body).hasMatch()) return formulaCol ? columnLabel(*formulaCol) : ref;
    if (rowsRe.match(body).hasMatch()) return QString::number(rowCount);
    if (colsRe.match(body).hasMatch()) return QString::number(colCount);

    if (auto m = lineRe.match(body); m.hasMatch()) {
        const QString fn = m.captured(1);
        const QString arg = m.captured(2);
        const bool byRow = fn.endsWith(u"ROW");
        int index = -1;
        if (byRow) {
            if (!digitsRe.match(arg).hasMatch() || arg.size() > 9) return ref;
            index = arg.toInt() - 1;
            if (index < 0 || index >= rowCount) return ref;
        } else {
            auto c = parseColumnLabel(arg);
            if (!c || *c >= colCount) return ref;
            index = *c;
        }
        double sum = 0;
        int count = 0;
        const int n = byRow ? colCount : rowCount;
        for (int i = 0; i < n; ++i) {
            const QString text = byRow ? getCell(index, i) : getCell(i, index);
            if (Ctx::isFormula(text)) continue;
            if (auto v = parseTableNumber(text)) {
                sum += *v;
                ++count;
            }
        }
        return fn.startsWith(u"SUM") ? formatNumber(sum) : QString::number(count);
    }

    if (auto m = oneArgRe.match(body); m.hasMatch()) {
        auto v = resolveNumericArg(m.captured(2), ctx);
        if (!v) return value;
        const QString fn = m.captured(1);
        if (fn == u"ABS") return formatNumber(std::abs(*v));
        if (fn == u"SQRT") return *v < 0 ? value : formatNumber(std::sqrt(*v));
        return formatWhole(*v);
    }

    if (auto m = twoArgRe.match(body); m.hasMatch()) {
        bool noValue = false;
        auto args = twoArgs(m.captured(2), ctx, &noValue);
        if (!args) return value;
        const auto [a, b] = *args;
        const QString fn = m.captured(1);
        if (fn == u"POWER") return formatNumber(std::pow(a, b));
        if (fn == u"MOD") {
            if (b == 0) return QStringLiteral("#DIV/0!");
            const double d = std::abs(b);
            double r = std::fmod(a, d);
            if (r < 0) r += d;
            if (r >= d) r = 0;
            return formatNumber(r);
        }
        // A count of decimals past what a double holds changes nothing but
        // the length of the text; 20 is the most written.
        if (!std::isfinite(b)) return value;
        const int decimals = int(std::min(std::abs(std::round(b)), 20.0));
        const double f = std::pow(10.0, decimals);
        double r = a;
        if (std::isfinite(a)) {
            if (fn == u"ROUND") r = roundHalfAway(a, f);
            else if (fn == u"ROUNDUP") r = std::ceil(scaledForRounding(a, f)) / f;
            else r = std::floor(scaledForRounding(a, f)) / f;
        }
        return formatRounded(decimals, r);
    }

    if (auto m = lenRe.match(body); m.hasMatch()) {
        auto cell = parseCellRef(m.captured(1));
        if (!cell || !ctx.inside(*cell)) return ref;
        return QString::number(getCell(cell->row, cell->col).size());
    }

    if (auto arithmetic = evaluateArithmetic(body, ctx)) return arithmetic;

    if (auto m = aggRe.match(body); m.hasMatch()) return evaluateAggregate(m.captured(1), m.captured(2), ctx);
    return std::nullopt;
}

std::optional<CellRef> TableFormulaEvaluator::parseCellRef(const QString& text) {
    // Read by hand: the grid evaluates every cell on each build.
    QStringView s = QStringView(text).trimmed();
    qsizetype i = 0;
    qint64 col = 0;
    auto upper = [](QChar ch) { return ch >= u'a' && ch <= u'z' ? QChar(ch.unicode() - 32) : ch; };
    while (i < s.size() && upper(s[i]) >= u'A' && upper(s[i]) <= u'Z') {
        col = std::min<qint64>(col * 26 + (upper(s[i]).unicode() - u'A' + 1), INT_MAX / 32);
        ++i;
    }
    if (i == 0 || i == s.size()) return std::nullopt;
    qint64 row = 0;
    for (qsizetype j = i; j < s.size(); ++j) {
        if (s[j] < u'0' || s[j] > u'9') return std::nullopt;
        // A number past int's range names a row no table has.
        row = std::min<qint64>(row * 10 + (s[j].unicode() - u'0'), qint64(INT_MAX));
    }
    if (row < 1) return std::nullopt;
    return CellRef{int(row - 1), int(col - 1)};
}

std::optional<std::pair<CellRef, CellRef>> TableFormulaEvaluator::parseCellRange(const QString& text) {
    const QStringList parts = text.split(u':');
    if (parts.size() != 2) return std::nullopt;
    auto a = parseCellRef(parts[0]);
    auto b = parseCellRef(parts[1]);
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

std::optional<int> TableFormulaEvaluator::parseColumnLabel(const QString& letters) {
    const QString up = letters.toUpper();
    if (up.isEmpty()) return std::nullopt;
    qint64 n = 0;
    for (QChar ch : up) {
        if (ch < u'A' || ch > u'Z') return std::nullopt;
        n = n * 26 + (ch.unicode() - u'A' + 1);
        // Far past any table; keeps the arithmetic in range.
        if (n > INT_MAX / 32) n = INT_MAX / 32;
    }
    return int(n - 1);
}

QString TableFormulaEvaluator::columnLabel(int column) {
    QString out;
    qint64 n = qint64(std::max(column, 0)) + 1;
    while (n > 0) {
        const qint64 rem = (n - 1) % 26;
        out.prepend(QChar(char16_t(u'A' + rem)));
        n = (n - 1) / 26;
    }
    return out;
}

QString TableFormulaEvaluator::formatNumber(double value) { return formatTableNumber(value); }

}  // namespace table
