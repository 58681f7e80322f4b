#pragma once
// Formulas of the kinds notes hold, for the typesetter's tests.
#include <QtCore/QList>
#include <QtCore/QString>

namespace math_fixtures {

struct NamedFormula {
    const char* name;
    QString tex;
    bool display = true;
};

inline QList<NamedFormula> formulaTable() {
    return {
        {"fraction", QStringLiteral(R"(\frac{a+b}{c-d} + \dfrac{1}{1+\frac{1}{x}})")},
        {"roots", QStringLiteral(R"(\sqrt{x^2+y^2} + \sqrt[3]{8} + \sqrt{\frac{\frac{a}{b}}{\frac{c}{d}}})")},
        {"scripts", QStringLiteral(R"(x_i^2 + e^{-x^2} + a_{n+1}^{(k)} + {}^{14}_{6}C)"), false},
        {"pmatrix", QStringLiteral(R"(\begin{pmatrix}1&2\\3&4\\5&6\\7&8\end{pmatrix})")},
        {"bmatrix", QStringLiteral(R"(\begin{bmatrix}a\\b\\c\\d\\e\end{bmatrix})")},
        {"braces", QStringLiteral(R"(\left\{\begin{matrix}a\\b\\c\\d\end{matrix}\right.)")},
        {"bars", QStringLiteral(R"(\left|\frac{\frac{a}{b}}{\frac{c}{d}}\right| \left\|\begin{matrix}x\\y\\z\end{matrix}\right\|)")},
        {"aligned", QStringLiteral(R"(\begin{aligned} f(x) &= (x+1)^2 \\ &= x^2+2x+1 \end{aligned})")},
        {"cases", QStringLiteral(R"(|x| = \begin{cases} x, & x \ge 0 \\ -x, & x < 0 \end{cases})")},
        {"sum", QStringLiteral(R"(\sum_{i=1}^{n} i = \frac{n(n+1)}{2})")},
        {"integral", QStringLiteral(R"(\int_0^\infty e^{-x^2}\,dx = \frac{\sqrt{\pi}}{2})")},
        {"limit", QStringLiteral(R"(\lim_{x \to 0} \frac{\sin x}{x} = 1, \quad \prod_{k=1}^{m} k = m!)")},
        {"inline_sum", QStringLiteral(R"(\sum_{i=1}^{n} x_i \int_a^b f)"), false},
        {"colour", QStringLiteral(R"({\color{red} x} + \textcolor{blue}{y} + z)")},
        {"text_cjk", QStringLiteral(R"(\text{速度 } v = \frac{\text{距离}}{\text{时间}})")},
        {"text_accents", QStringLiteral(R"(\text{café, naïve, Ångström})"), false},
        {"chemistry", QStringLiteral(R"(\ce{2H2 + O2 -> 2H2O})")},
        {"chemistry_ions", QStringLiteral(R"(\ce{SO4^2- + Ba^2+ -> BaSO4 v})")},
        {"enclosures", QStringLiteral(R"(\cancel{x} + \boxed{y} + \enclose{circle}{z})")},
        {"arrows", QStringLiteral(R"(A \xrightarrow{\text{long label}} B \xleftarrow{f} C \xmapsto{g} D)")},
        {"braces_over", QStringLiteral(R"(\overbrace{a+b+c}^{3} + \underbrace{x+y}_{2})")},
        {"packages", QStringLiteral(R"(\braket{\psi|\phi} + \upalpha + 30\degree + x \coloneqq \boldsymbol{\beta})")},
        {"newcommand", QStringLiteral(R"(\newcommand{\R}{\mathbb{R}} x \in \R, \mathcal{A}, \mathfrak{g})")},
        {"array_lines", QStringLiteral(R"(\begin{array}{|c|c|}\hline a & b \\ \hline c & d \\ \hline\end{array})")},
        {"quadratic", QStringLiteral(R"(x = \frac{-b \pm \sqrt{b^2 - 4ac}}{2a})")},
        {"gauss", QStringLiteral(R"(\frac{1}{\sigma\sqrt{2\pi}} e^{-\frac{(x-\mu)^2}{2\sigma^2}})")},
        {"taylor", QStringLiteral(R"(f(x) = \sum_{n=0}^{\infty} \frac{f^{(n)}(a)}{n!}(x-a)^n)")},
        {"align_star", QStringLiteral("\\begin{align*}\n{·} &= {·} \\\\\n    &= {·}\n\\end{align*}")},
        {"binomial", QStringLiteral(R"(\binom{n}{k} = \frac{n!}{k!(n-k)!}, \tfrac{1}{2}, \cfrac{1}{1+\cfrac{1}{2}})")},
        {"accents", QStringLiteral(R"(\hat{a} \bar{b} \vec{v} \dot{x} \ddot{y} \tilde{n} \widehat{xyz} \widetilde{abc})"), false},
        {"delimiters", QStringLiteral(R"(\left( \frac{a}{b} \right) \langle x \rangle \lfloor y \rfloor \lceil z \rceil)")},
    };
}

// `count` formulas cycling through the table with their letters varied, so
// that no two are the same text.
inline QList<QString> variedFormulas(int count) {
    const QList<NamedFormula> table = formulaTable();
    const QString letters = QStringLiteral("uvwpqrst");
    QList<QString> out;
    for (int i = 0; i < count; ++i) {
        const NamedFormula& f = table.at(i % table.size());
        const int round = i / int(table.size());
        out << f.tex + QStringLiteral(" + %1_{%2}").arg(letters.at(round % letters.size())).arg(i);
    }
    return out;
}

}  // namespace math_fixtures
