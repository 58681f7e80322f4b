#include "core/math/latex_symbol_database.h"

#include "utils/bilingual.h"

#include <algorithm>
#include <iterator>

namespace tessik::detail_latex_symbol_database {

struct RawSymbol {
    const char* id;
    const char* glyph;
    const char* latex;
    const char* category;
    const char* keywords;  // joined by "|"
};

struct RawCategory {
    const char* id;
    const char* en;
    const char* zh;
};

constexpr RawCategory kCategories[] = {
    {"basic", "Basic", "基础"},
    {"greek", "Greek Letters", "希腊字母"},
    {"operators", "Operators", "运算符"},
    {"relations", "Relations / Arrows", "关系 / 箭头"},
    {"set_theory", "Set Theory", "集合论"},
    {"logic", "Logic", "逻辑"},
    {"arrows", "Arrows", "箭头"},
    {"calculus", "Calculus", "微积分"},
    {"linear_algebra", "Linear Algebra", "线性代数"},
    {"accents", "Accents", "重音符号"},
    {"delimiters", "Delimiters", "界定符"},
    {"misc", "Misc", "其他"},
    {"unicode_currency", "Currency", "货币"},
    {"unicode_arrows", "Arrows", "箭头"},
    {"unicode_math", "Math", "数学"},
    {"unicode_punctuation", "Punctuation", "标点"},
    {"unicode_numbers", "Numbers", "数字"},
    {"unicode_shapes", "Shapes", "图形"},
    {"unicode_marks", "Marks", "标记"},
    {"unicode_legal", "Legal", "法律"},
    {"unicode_technical", "Technical", "技术"},
    {"unicode_emoji", "Emoji", "表情"},
    {"templates", "Templates", "公式模板"},
};

constexpr RawSymbol kSymbols[] = {
    {"frac", "a⁄b", "\\frac{·}{·}", "basic", "fraction|divide"},
    {"cfrac", "a⫽b", "\\cfrac{·}{·}", "basic", "continued fraction|fraction"},
    {"sqrt", "√", "\\sqrt{·}", "basic", "square root|root|radical"},
    {"nsqrt", "ⁿ√", "\\sqrt[n]{·}", "basic", "nth root|root|radical"},
    {"sup", "a^·", "a^{·}", "basic", "superscript|power|exponent"},
    {"sub", "a_·", "a_{·}", "basic", "subscript|index"},
    {"supsub", "a_·^·", "a_{·}^{·}", "basic", "subscript and superscript|index|power"},
    {"binom", "C(n,k)", "\\binom{n}{k}", "basic", "binomial|combination|choose"},
    {"overline", "x̄", "\\overline{·}", "basic", "overline|bar|line above"},
    {"underline", "x̲", "\\underline{·}", "basic", "underline|line below"},
    {"pm", "±", "\\pm", "basic", "plus minus|plus or minus"},
    {"mp", "∓", "\\mp", "basic", "minus plus|minus or plus"},
    {"cdot", "·", "\\cdot", "basic", "center dot|dot product|multiply"},
    {"times", "×", "\\times", "basic", "times|multiply|cross product"},
    {"div", "÷", "\\div", "basic", "divide|division"},
    {"infty", "∞", "\\infty", "basic", "infinity|infinite"},
    {"text", "text", "\\text{·}", "basic", "text|words|plain text"},
    {"mathrm", "rm", "\\mathrm{·}", "basic", "roman|upright|text"},
    {"alpha", "α", "\\alpha", "greek", "alpha"},
    {"beta", "β", "\\beta", "greek", "beta"},
    {"gamma", "γ", "\\gamma", "greek", "gamma"},
    {"Gamma", "Γ", "\\Gamma", "greek", "Gamma"},
    {"delta", "δ", "\\delta", "greek", "delta"},
    {"Delta", "Δ", "\\Delta", "greek", "Delta"},
    {"epsilon", "ε", "\\varepsilon", "greek", "epsilon"},
    {"zeta", "ζ", "\\zeta", "greek", "zeta"},
    {"eta", "η", "\\eta", "greek", "eta"},
    {"theta", "θ", "\\theta", "greek", "theta"},
    {"Theta", "Θ", "\\Theta", "greek", "Theta"},
    {"iota", "ι", "\\iota", "greek", "iota"},
    {"kappa", "κ", "\\kappa", "greek", "kappa"},
    {"lambda", "λ", "\\lambda", "greek", "lambda"},
    {"Lambda", "Λ", "\\Lambda", "greek", "Lambda"},
    {"mu", "μ", "\\mu", "greek", "mu"},
    {"nu", "ν", "\\nu", "greek", "nu"},
    {"xi", "ξ", "\\xi", "greek", "xi"},
    {"Xi", "Ξ", "\\Xi", "greek", "Xi"},
    {"pi", "π", "\\pi", "greek", "pi"},
    {"Pi", "Π", "\\Pi", "greek", "Pi"},
    {"rho", "ρ", "\\rho", "greek", "rho"},
    {"sigma", "σ", "\\sigma", "greek", "sigma"},
    {"Sigma", "Σ", "\\Sigma", "greek", "Sigma"},
    {"tau", "τ", "\\tau", "greek", "tau"},
    {"upsilon", "υ", "\\upsilon", "greek", "upsilon"},
    {"phi", "φ", "\\varphi", "greek", "phi"},
    {"Phi", "Φ", "\\Phi", "greek", "Phi"},
    {"chi", "χ", "\\chi", "greek", "chi"},
    {"psi", "ψ", "\\psi", "greek", "psi"},
    {"Psi", "Ψ", "\\Psi", "greek", "Psi"},
    {"omega", "ω", "\\omega", "greek", "omega"},
    {"Omega", "Ω", "\\Omega", "greek", "Omega"},
    {"sum", "∑", "\\sum_{·}^{·}", "operators", "sum|summation|sigma"},
    {"prod", "∏", "\\prod_{·}^{·}", "operators", "product|pi product"},
    {"coprod", "∐", "\\coprod_{·}^{·}", "operators", "coproduct"},
    {"int", "∫", "\\int_{·}^{·}", "operators", "integral|integrate"},
    {"iint", "∬", "\\iint", "operators", "double integral"},
    {"iiint", "∭", "\\iiint", "operators", "triple integral"},
    {"oint", "∮", "\\oint", "operators", "contour integral|line integral"},
    {"bigcup", "⋃", "\\bigcup_{·}^{·}", "operators", "big union|union"},
    {"bigcap", "⋂", "\\bigcap_{·}^{·}", "operators", "big intersection|intersection"},
    {"bigoplus", "⨁", "\\bigoplus_{·}^{·}", "operators", "big direct sum|direct sum"},
    {"bigotimes", "⨂", "\\bigotimes_{·}^{·}", "operators", "big tensor product|tensor product"},
    {"bigsqcup", "⨆", "\\bigsqcup_{·}^{·}", "operators", "big square union|disjoint union"},
    {"bigvee", "⋁", "\\bigvee_{·}^{·}", "operators", "big or|big join|disjunction"},
    {"bigwedge", "⋀", "\\bigwedge_{·}^{·}", "operators", "big and|big meet|conjunction"},
    {"le", "≤", "\\le", "relations", "less equal|less than or equal|leq"},
    {"ge", "≥", "\\ge", "relations", "greater equal|greater than or equal|geq"},
    {"ne", "≠", "\\ne", "relations", "not equal|neq|unequal"},
    {"approx", "≈", "\\approx", "relations", "approximately|approx|about"},
    {"sim", "∼", "\\sim", "relations", "similar|tilde"},
    {"simeq", "≃", "\\simeq", "relations", "similar equal|asymptotically equal"},
    {"cong", "≅", "\\cong", "relations", "congruent|isomorphic"},
    {"equiv", "≡", "\\equiv", "relations", "equivalent|identical|congruence"},
    {"propto", "∝", "\\propto", "relations", "proportional|proportional to"},
    {"prec", "≺", "\\prec", "relations", "precedes"},
    {"succ", "≻", "\\succ", "relations", "succeeds"},
    {"ll", "≪", "\\ll", "relations", "much less than"},
    {"gg", "≫", "\\gg", "relations", "much greater than"},
    {"perp", "⊥", "\\perp", "relations", "perpendicular|orthogonal"},
    {"parallel", "∥", "\\parallel", "relations", "parallel"},
    {"mid", "∣", "\\mid", "relations", "divides|mid"},
    {"in_set", "∈", "\\in", "set_theory", "in|element|member"},
    {"notin", "∉", "\\notin", "set_theory", "not in|not element|not member"},
    {"ni", "∋", "\\ni", "set_theory", "contains|owns|has member"},
    {"subset", "⊂", "\\subset", "set_theory", "subset"},
    {"supset", "⊃", "\\supset", "set_theory", "superset"},
    {"subseteq", "⊆", "\\subseteq", "set_theory", "subset or equal|subseteq"},
    {"supseteq", "⊇", "\\supseteq", "set_theory", "superset or equal|supseteq"},
    {"cup", "∪", "\\cup", "set_theory", "union|cup"},
    {"cap", "∩", "\\cap", "set_theory", "intersection|cap"},
    {"setminus", "∖", "\\setminus", "set_theory", "set minus|difference"},
    {"emptyset", "∅", "\\emptyset", "set_theory", "empty set|null set"},
    {"mathbb_R", "ℝ", "\\mathbb{R}", "set_theory", "real numbers|reals|blackboard r"},
    {"mathbb_N", "ℕ", "\\mathbb{N}", "set_theory", "natural numbers|naturals|blackboard n"},
    {"mathbb_Z", "ℤ", "\\mathbb{Z}", "set_theory", "integers|blackboard z"},
    {"mathbb_Q", "ℚ", "\\mathbb{Q}", "set_theory", "rational numbers|rationals|blackboard q"},
    {"mathbb_C", "ℂ", "\\mathbb{C}", "set_theory", "complex numbers|blackboard c"},
    {"land", "∧", "\\land", "logic", "logical and|and|conjunction"},
    {"lor", "∨", "\\lor", "logic", "logical or|or|disjunction"},
    {"lnot", "¬", "\\lnot", "logic", "logical not|not|negation"},
    {"implies", "⟹", "\\implies", "logic", "implies|implication"},
    {"iff", "⟺", "\\iff", "logic", "if and only if|iff|equivalence"},
    {"forall", "∀", "\\forall", "logic", "for all|universal"},
    {"exists", "∃", "\\exists", "logic", "exists|existential"},
    {"nexists", "∄", "\\nexists", "logic", "does not exist|not exists"},
    {"therefore", "∴", "\\therefore", "logic", "therefore|hence"},
    {"because", "∵", "\\because", "logic", "because|since"},
    {"top", "⊤", "\\top", "logic", "top|true|tautology"},
    {"bot", "⊥", "\\bot", "logic", "bottom|false|contradiction"},
    {"vdash", "⊢", "\\vdash", "logic", "proves|turnstile|entails"},
    {"models", "⊨", "\\models", "logic", "models|satisfies|double turnstile"},
    {"to", "→", "\\to", "arrows", "right arrow|to|maps"},
    {"gets", "←", "\\gets", "arrows", "left arrow|gets"},
    {"leftrightarrow", "↔", "\\leftrightarrow", "arrows", "left right arrow|both ways"},
    {"Rightarrow", "⇒", "\\Rightarrow", "arrows", "double right arrow|implies"},
    {"Leftarrow", "⇐", "\\Leftarrow", "arrows", "double left arrow|implied by"},
    {"Leftrightarrow", "⇔", "\\Leftrightarrow", "arrows", "double left right arrow|equivalent"},
    {"uparrow", "↑", "\\uparrow", "arrows", "up arrow"},
    {"downarrow", "↓", "\\downarrow", "arrows", "down arrow"},
    {"mapsto", "↦", "\\mapsto", "arrows", "maps to|mapping"},
    {"hookrightarrow", "↪", "\\hookrightarrow", "arrows", "hook right arrow|injection|embedding"},
    {"xrightarrow", "x→", "\\xrightarrow{·}", "arrows", "extensible right arrow|arrow with label"},
    {"xleftarrow", "←x", "\\xleftarrow{·}", "arrows", "extensible left arrow|arrow with label"},
    {"nearrow", "↗", "\\nearrow", "arrows", "northeast arrow|up right arrow"},
    {"searrow", "↘", "\\searrow", "arrows", "southeast arrow|down right arrow"},
    {"rightharpoonup", "⇀", "\\rightharpoonup", "arrows", "right harpoon|harpoon"},
    {"lim", "lim", "\\lim_{·}", "calculus", "limit|lim"},
    {"limsup", "lim sup", "\\limsup_{·}", "calculus", "limit superior|lim sup"},
    {"liminf", "lim inf", "\\liminf_{·}", "calculus", "limit inferior|lim inf"},
    {"deriv", "d/dx", "\\frac{d{·}}{d{·}}", "calculus", "derivative|differential"},
    {"pderiv", "∂/∂x", "\\frac{\\partial {·}}{\\partial {·}}", "calculus", "partial derivative|partial"},
    {"nabla", "∇", "\\nabla", "calculus", "nabla|gradient|del"},
    {"partial", "∂", "\\partial", "calculus", "partial|partial derivative"},
    {"intdef", "∫ₐᵇ", "\\int_{·}^{·} {·}\\, d{·}", "calculus", "definite integral|integral"},
    {"dx", "dx", "\\, dx", "calculus", "differential|dx"},
    {"max", "max", "\\max", "calculus", "maximum|max"},
    {"min", "min", "\\min", "calculus", "minimum|min"},
    {"sup_op", "sup", "\\sup", "calculus", "supremum|sup"},
    {"inf_op", "inf", "\\inf", "calculus", "infimum|inf"},
    {"pmat", "( )", "\\begin{pmatrix} · & · \\\\ · & · \\end{pmatrix}", "linear_algebra", "parenthesis matrix|matrix"},
    {"bmat", "[ ]", "\\begin{bmatrix} · & · \\\\ · & · \\end{bmatrix}", "linear_algebra", "bracket matrix|matrix"},
    {"vmat", "| |", "\\begin{vmatrix} · & · \\\\ · & · \\end{vmatrix}", "linear_algebra", "determinant matrix|matrix"},
    {"Bmat", "{ }", "\\begin{Bmatrix} · & · \\\\ · & · \\end{Bmatrix}", "linear_algebra", "brace matrix|matrix"},
    {"vec2", "⃗", "\\begin{bmatrix} · \\\\ · \\end{bmatrix}", "linear_algebra", "column vector|vector"},
    {"mxn", "m×n", "__MATRIX__", "linear_algebra", "matrix generator|matrix|m by n"},
    {"det", "det", "\\det", "linear_algebra", "determinant|det"},
    {"rank", "rank", "\\text{rank}", "linear_algebra", "rank"},
    {"tr", "tr", "\\text{tr}", "linear_algebra", "trace|tr"},
    {"cdots", "⋯", "\\cdots", "linear_algebra", "center dots|horizontal dots|ellipsis"},
    {"vdots", "⋮", "\\vdots", "linear_algebra", "vertical dots|ellipsis"},
    {"ddots", "⋱", "\\ddots", "linear_algebra", "diagonal dots|ellipsis"},
    {"hat", "â", "\\hat{·}", "accents", "hat|accent"},
    {"bar", "ā", "\\bar{·}", "accents", "bar|accent|mean"},
    {"vec_acc", "→a", "\\vec{·}", "accents", "vector|arrow accent"},
    {"dot", "ȧ", "\\dot{·}", "accents", "dot|derivative accent"},
    {"ddot", "ä", "\\ddot{·}", "accents", "double dot|second derivative"},
    {"tilde", "ã", "\\tilde{·}", "accents", "tilde|accent"},
    {"widehat", "ŵ", "\\widehat{·}", "accents", "wide hat|accent"},
    {"widetilde", "~w", "\\widetilde{·}", "accents", "wide tilde|accent"},
    {"overbrace", "⏞", "\\overbrace{·}^{·}", "accents", "over brace|brace above"},
    {"underbrace", "⏟", "\\underbrace{·}_{·}", "accents", "under brace|brace below"},
    {"paren", "(·)", "\\left( · \\right)", "delimiters", "parentheses|round brackets"},
    {"brack", "[·]", "\\left[ · \\right]", "delimiters", "square brackets|brackets"},
    {"brace", "{·}", "\\left\\{ · \\right\\}", "delimiters", "curly braces|braces"},
    {"angle", "⟨·⟩", "\\langle · \\rangle", "delimiters", "angle brackets|inner product"},
    {"floor", "⌊·⌋", "\\lfloor · \\rfloor", "delimiters", "floor|round down"},
    {"ceil", "⌈·⌉", "\\lceil · \\rceil", "delimiters", "ceiling|round up"},
    {"abs", "|·|", "\\left| · \\right|", "delimiters", "absolute value|modulus"},
    {"norm", "‖·‖", "\\left\\| · \\right\\|", "delimiters", "norm|length"},
    {"star", "⋆", "\\star", "misc", "star"},
    {"circ", "∘", "\\circ", "misc", "circle|composition"},
    {"bullet", "∙", "\\bullet", "misc", "bullet"},
    {"dagger", "†", "\\dagger", "misc", "dagger|adjoint"},
    {"ddagger", "‡", "\\ddagger", "misc", "double dagger"},
    {"ell", "ℓ", "\\ell", "misc", "script l|ell"},
    {"hbar", "ℏ", "\\hbar", "misc", "h bar|planck"},
    {"Re", "ℜ", "\\Re", "misc", "real part"},
    {"Im", "ℑ", "\\Im", "misc", "imaginary part"},
    {"aleph", "ℵ", "\\aleph", "misc", "aleph|cardinal"},
    {"wp", "℘", "\\wp", "misc", "weierstrass p"},
    {"angle_sym", "∠", "\\angle", "misc", "angle"},
    {"triangle", "△", "\\triangle", "misc", "triangle"},
    {"diamond", "◇", "\\diamond", "misc", "diamond"},
    {"square", "□", "\\square", "misc", "square|box"},
    {"oplus", "⊕", "\\oplus", "misc", "circled plus|direct sum|xor"},
    {"otimes", "⊗", "\\otimes", "misc", "circled times|tensor product"},
    {"u_dollar", "$", "$", "unicode_currency", "dollar|usd|money|currency"},
    {"u_euro", "€", "€", "unicode_currency", "euro|eur|money|currency"},
    {"u_pound", "£", "£", "unicode_currency", "pound|gbp|sterling|money|currency"},
    {"u_yen", "¥", "¥", "unicode_currency", "yen|yuan|jpy|cny|money|currency"},
    {"u_cent", "¢", "¢", "unicode_currency", "cent|money|currency"},
    {"u_rupee", "₹", "₹", "unicode_currency", "rupee|inr|money|currency"},
    {"u_ruble", "₽", "₽", "unicode_currency", "ruble|rub|money|currency"},
    {"u_won", "₩", "₩", "unicode_currency", "won|krw|money|currency"},
    {"u_bitcoin", "₿", "₿", "unicode_currency", "bitcoin|btc|crypto|money|currency"},
    {"u_dong", "₫", "₫", "unicode_currency", "dong|vnd|money|currency"},
    {"u_hryvnia", "₴", "₴", "unicode_currency", "hryvnia|uah|money|currency"},
    {"u_larrow", "←", "←", "unicode_arrows", "left arrow"},
    {"u_rarrow", "→", "→", "unicode_arrows", "right arrow"},
    {"u_uarrow", "↑", "↑", "unicode_arrows", "up arrow"},
    {"u_darrow", "↓", "↓", "unicode_arrows", "down arrow"},
    {"u_lrarrow", "↔", "↔", "unicode_arrows", "left right arrow"},
    {"u_udarrow", "↕", "↕", "unicode_arrows", "up down arrow"},
    {"u_dbl_larrow", "⇐", "⇐", "unicode_arrows", "double left arrow"},
    {"u_dbl_rarrow", "⇒", "⇒", "unicode_arrows", "double right arrow"},
    {"u_dbl_uarrow", "⇑", "⇑", "unicode_arrows", "double up arrow"},
    {"u_dbl_darrow", "⇓", "⇓", "unicode_arrows", "double down arrow"},
    {"u_dbl_lrarrow", "⇔", "⇔", "unicode_arrows", "double left right arrow"},
    {"u_ne_arrow", "↗", "↗", "unicode_arrows", "northeast arrow"},
    {"u_se_arrow", "↘", "↘", "unicode_arrows", "southeast arrow"},
    {"u_sw_arrow", "↙", "↙", "unicode_arrows", "southwest arrow"},
    {"u_nw_arrow", "↖", "↖", "unicode_arrows", "northwest arrow"},
    {"u_heavy_rarrow", "➜", "➜", "unicode_arrows", "heavy right arrow"},
    {"u_pm", "±", "±", "unicode_math", "plus minus|plus or minus"},
    {"u_times", "×", "×", "unicode_math", "times|multiply"},
    {"u_divide", "÷", "÷", "unicode_math", "divide|division"},
    {"u_approx", "≈", "≈", "unicode_math", "approximately|about|almost equal"},
    {"u_ne", "≠", "≠", "unicode_math", "not equal|unequal"},
    {"u_le", "≤", "≤", "unicode_math", "less equal"},
    {"u_ge", "≥", "≥", "unicode_math", "greater equal"},
    {"u_inf", "∞", "∞", "unicode_math", "infinity|infinite"},
    {"u_sqrt", "√", "√", "unicode_math", "square root|root|radical"},
    {"u_sum", "∑", "∑", "unicode_math", "summation|sigma"},
    {"u_product", "∏", "∏", "unicode_math", "product"},
    {"u_integral", "∫", "∫", "unicode_math", "integral|integrate"},
    {"u_partial", "∂", "∂", "unicode_math", "partial"},
    {"u_delta", "∆", "∆", "unicode_math", "delta"},
    {"u_nabla", "∇", "∇", "unicode_math", "nabla"},
    {"u_element", "∈", "∈", "unicode_math", "element of|member|in"},
    {"u_not_element", "∉", "∉", "unicode_math", "not element of"},
    {"u_subset", "⊂", "⊂", "unicode_math", "subset"},
    {"u_superset", "⊃", "⊃", "unicode_math", "superset"},
    {"u_deg", "°", "°", "unicode_math", "degree|degrees|temperature"},
    {"u_degc", "°C", "°C", "unicode_math", "celsius|degrees celsius|temperature"},
    {"u_degf", "°F", "°F", "unicode_math", "fahrenheit|degrees fahrenheit|temperature"},
    {"u_permille", "‰", "‰", "unicode_math", "per mille|per thousand"},
    {"u_permyriad", "‱", "‱", "unicode_math", "per ten thousand"},
    {"u_emdash", "—", "—", "unicode_punctuation", "em dash|dash|long dash"},
    {"u_endash", "–", "–", "unicode_punctuation", "en dash|dash|range"},
    {"u_ellipsis", "…", "…", "unicode_punctuation", "ellipsis|dots|three dots"},
    {"u_middot", "·", "·", "unicode_punctuation", "middle dot|dot|interpunct"},
    {"u_bullet", "•", "•", "unicode_punctuation", "bullet"},
    {"u_pilcrow", "¶", "¶", "unicode_punctuation", "pilcrow|paragraph"},
    {"u_section", "§", "§", "unicode_punctuation", "section|section sign|paragraph"},
    {"u_dagger_p", "†", "†", "unicode_punctuation", "dagger"},
    {"u_ddagger_p", "‡", "‡", "unicode_punctuation", "double dagger"},
    {"u_reference", "※", "※", "unicode_punctuation", "reference mark|komejirushi|note"},
    {"u_laquo", "«", "«", "unicode_punctuation", "left guillemet|quote|chevron"},
    {"u_raquo", "»", "»", "unicode_punctuation", "right guillemet|quote|chevron"},
    {"u_lsaquo", "‹", "‹", "unicode_punctuation", "left single angle quote|quote"},
    {"u_rsaquo", "›", "›", "unicode_punctuation", "right single angle quote|quote"},
    {"u_bdquo", "„", "„", "unicode_punctuation", "double low-9 quote|quote"},
    {"u_ldquo", "“", "“", "unicode_punctuation", "left double quote|quote"},
    {"u_sup0", "⁰", "⁰", "unicode_numbers", "superscript 0"},
    {"u_sup1", "¹", "¹", "unicode_numbers", "superscript 1"},
    {"u_sup2", "²", "²", "unicode_numbers", "superscript 2"},
    {"u_sup3", "³", "³", "unicode_numbers", "superscript 3"},
    {"u_sup4", "⁴", "⁴", "unicode_numbers", "superscript 4"},
    {"u_sup5", "⁵", "⁵", "unicode_numbers", "superscript 5"},
    {"u_sup6", "⁶", "⁶", "unicode_numbers", "superscript 6"},
    {"u_sup7", "⁷", "⁷", "unicode_numbers", "superscript 7"},
    {"u_sup8", "⁸", "⁸", "unicode_numbers", "superscript 8"},
    {"u_sup9", "⁹", "⁹", "unicode_numbers", "superscript 9"},
    {"u_supn", "ⁿ", "ⁿ", "unicode_numbers", "superscript n"},
    {"u_sub0", "₀", "₀", "unicode_numbers", "subscript 0"},
    {"u_sub1", "₁", "₁", "unicode_numbers", "subscript 1"},
    {"u_sub2", "₂", "₂", "unicode_numbers", "subscript 2"},
    {"u_sub3", "₃", "₃", "unicode_numbers", "subscript 3"},
    {"u_sub4", "₄", "₄", "unicode_numbers", "subscript 4"},
    {"u_sub5", "₅", "₅", "unicode_numbers", "subscript 5"},
    {"u_sub6", "₆", "₆", "unicode_numbers", "subscript 6"},
    {"u_sub7", "₇", "₇", "unicode_numbers", "subscript 7"},
    {"u_sub8", "₈", "₈", "unicode_numbers", "subscript 8"},
    {"u_sub9", "₉", "₉", "unicode_numbers", "subscript 9"},
    {"u_frac12", "½", "½", "unicode_numbers", "half"},
    {"u_frac13", "⅓", "⅓", "unicode_numbers", "one third"},
    {"u_frac23", "⅔", "⅔", "unicode_numbers", "two thirds"},
    {"u_frac14", "¼", "¼", "unicode_numbers", "one quarter"},
    {"u_frac34", "¾", "¾", "unicode_numbers", "three quarters"},
    {"u_frac15", "⅕", "⅕", "unicode_numbers", "one fifth"},
    {"u_frac25", "⅖", "⅖", "unicode_numbers", "two fifths"},
    {"u_frac35", "⅗", "⅗", "unicode_numbers", "three fifths"},
    {"u_frac45", "⅘", "⅘", "unicode_numbers", "four fifths"},
    {"u_frac16", "⅙", "⅙", "unicode_numbers", "one sixth"},
    {"u_frac56", "⅚", "⅚", "unicode_numbers", "five sixths"},
    {"u_frac18", "⅛", "⅛", "unicode_numbers", "one eighth"},
    {"u_frac38", "⅜", "⅜", "unicode_numbers", "three eighths"},
    {"u_frac58", "⅝", "⅝", "unicode_numbers", "five eighths"},
    {"u_frac78", "⅞", "⅞", "unicode_numbers", "seven eighths"},
    {"u_black_square", "■", "■", "unicode_shapes", "black square"},
    {"u_white_square", "□", "□", "unicode_shapes", "white square"},
    {"u_sm_black_square", "▪", "▪", "unicode_shapes", "small black square"},
    {"u_sm_white_square", "▫", "▫", "unicode_shapes", "small white square"},
    {"u_up_triangle", "▲", "▲", "unicode_shapes", "up triangle"},
    {"u_up_triangle_w", "△", "△", "unicode_shapes", "up triangle"},
    {"u_down_triangle", "▼", "▼", "unicode_shapes", "down triangle"},
    {"u_down_triangle_w", "▽", "▽", "unicode_shapes", "down triangle"},
    {"u_black_diamond", "◆", "◆", "unicode_shapes", "black diamond"},
    {"u_white_diamond", "◇", "◇", "unicode_shapes", "white diamond"},
    {"u_white_circle", "○", "○", "unicode_shapes", "white circle"},
    {"u_black_circle", "●", "●", "unicode_shapes", "black circle"},
    {"u_bullseye", "◎", "◎", "unicode_shapes", "bullseye"},
    {"u_black_star", "★", "★", "unicode_shapes", "black star|favorite|rating"},
    {"u_white_star", "☆", "☆", "unicode_shapes", "white star|rating"},
    {"u_spade", "♠", "♠", "unicode_shapes", "spade|cards|suit"},
    {"u_club", "♣", "♣", "unicode_shapes", "club|cards|suit"},
    {"u_heart", "♥", "♥", "unicode_shapes", "heart|cards|suit|love"},
    {"u_diamond_card", "♦", "♦", "unicode_shapes", "diamond|cards|suit"},
    {"u_check", "✓", "✓", "unicode_marks", "check mark|tick|done|yes"},
    {"u_cross", "✗", "✗", "unicode_marks", "cross mark|no|wrong"},
    {"u_multi_x", "✕", "✕", "unicode_marks", "multiplication x"},
    {"u_heavy_check", "✔", "✔", "unicode_marks", "heavy check mark|tick|done"},
    {"u_heavy_cross", "✖", "✖", "unicode_marks", "heavy multiplication x|no|wrong"},
    {"u_heavy_plus", "✚", "✚", "unicode_marks", "heavy plus"},
    {"u_four_star", "✦", "✦", "unicode_marks", "four pointed star"},
    {"u_four_star_w", "✧", "✧", "unicode_marks", "four pointed star"},
    {"u_diamond_ornament", "❖", "❖", "unicode_marks", "diamond ornament|fleuron"},
    {"u_ballot_box", "☐", "☐", "unicode_marks", "ballot box|checkbox|todo"},
    {"u_ballot_check", "☑", "☑", "unicode_marks", "ballot box check|checkbox|done"},
    {"u_ballot_x", "☒", "☒", "unicode_marks", "ballot box x|checkbox|cancelled"},
    {"u_copyright", "©", "©", "unicode_legal", "copyright|copy|rights"},
    {"u_registered", "®", "®", "unicode_legal", "registered|registered trademark"},
    {"u_trademark", "™", "™", "unicode_legal", "trademark|tm|brand"},
    {"u_servicemark", "℠", "℠", "unicode_legal", "service mark"},
    {"u_soundrec", "℗", "℗", "unicode_legal", "sound recording"},
    {"u_numero", "№", "№", "unicode_legal", "numero|number|no"},
    {"u_cmd", "⌘", "⌘", "unicode_technical", "command|cmd|mac|apple"},
    {"u_option", "⌥", "⌥", "unicode_technical", "option|alt|mac"},
    {"u_shift", "⇧", "⇧", "unicode_technical", "shift|key"},
    {"u_control", "⌃", "⌃", "unicode_technical", "control|ctrl|key"},
    {"u_escape", "⎋", "⎋", "unicode_technical", "escape|esc|key"},
    {"u_return", "⏎", "⏎", "unicode_technical", "return|enter|key"},
    {"u_backspace", "⌫", "⌫", "unicode_technical", "backspace|key|erase"},
    {"u_delete", "⌦", "⌦", "unicode_technical", "delete forward|key|erase"},
    {"u_eject", "⏏", "⏏", "unicode_technical", "eject"},
    {"u_keyboard", "⌨", "⌨", "unicode_technical", "keyboard|keys|typing"},
    {"u_smile", "😊", "😊", "unicode_emoji", "smile|happy|face"},
    {"u_laugh", "😂", "😂", "unicode_emoji", "laugh|tears of joy|lol|face"},
    {"u_grin", "😄", "😄", "unicode_emoji", "grin|happy|face"},
    {"u_wink", "😉", "😉", "unicode_emoji", "wink|face"},
    {"u_think", "🤔", "🤔", "unicode_emoji", "think|thinking|hmm|face"},
    {"u_cool", "😎", "😎", "unicode_emoji", "cool|sunglasses|face"},
    {"u_love_eyes", "😍", "😍", "unicode_emoji", "love|heart eyes|face"},
    {"u_cry", "😢", "😢", "unicode_emoji", "cry|sad|tear|face"},
    {"u_angry", "😡", "😡", "unicode_emoji", "angry|mad|face"},
    {"u_surprise", "😮", "😮", "unicode_emoji", "surprise|wow|face"},
    {"u_thumbup", "👍", "👍", "unicode_emoji", "thumb up|like|ok|good"},
    {"u_thumbdown", "👎", "👎", "unicode_emoji", "thumb down|dislike|bad"},
    {"u_clap", "👏", "👏", "unicode_emoji", "clap|applause|bravo"},
    {"u_wave", "👋", "👋", "unicode_emoji", "wave|hello|bye"},
    {"u_pray", "🙏", "🙏", "unicode_emoji", "pray|thanks|please"},
    {"u_muscle", "💪", "💪", "unicode_emoji", "muscle|strong|flex"},
    {"u_fire", "🔥", "🔥", "unicode_emoji", "fire|hot|lit"},
    {"u_sparkles", "✨", "✨", "unicode_emoji", "sparkles|shine|new"},
    {"u_heart_emoji", "❤️", "❤️", "unicode_emoji", "heart|love|red heart"},
    {"u_broken_heart", "💔", "💔", "unicode_emoji", "broken heart|heartbreak|sad"},
    {"u_star_emoji", "⭐", "⭐", "unicode_emoji", "star|favorite"},
    {"u_bulb", "💡", "💡", "unicode_emoji", "bulb|idea|light"},
    {"u_rocket", "🚀", "🚀", "unicode_emoji", "rocket|launch|fast"},
    {"u_check_emoji", "✅", "✅", "unicode_emoji", "check|done|yes"},
    {"u_cross_emoji", "❌", "❌", "unicode_emoji", "cross|no|wrong"},
    {"u_warning", "⚠️", "⚠️", "unicode_emoji", "warning|caution|alert"},
    {"u_info", "ℹ️", "ℹ️", "unicode_emoji", "info|information"},
    {"u_question_emoji", "❓", "❓", "unicode_emoji", "question|ask|help"},
    {"u_exclamation", "❗", "❗", "unicode_emoji", "exclamation|important|alert"},
    {"u_pin", "📌", "📌", "unicode_emoji", "pin|pushpin|pinned"},
    {"u_memo", "📝", "📝", "unicode_emoji", "memo|note|write"},
    {"u_book", "📖", "📖", "unicode_emoji", "book|read"},
    {"u_link", "🔗", "🔗", "unicode_emoji", "link|chain|url"},
    {"u_lock", "🔒", "🔒", "unicode_emoji", "lock|locked|secure"},
    {"u_unlock", "🔓", "🔓", "unicode_emoji", "unlock|unlocked|open"},
    {"u_calendar", "📅", "📅", "unicode_emoji", "calendar|date|schedule"},
    {"u_clock", "🕐", "🕐", "unicode_emoji", "clock|time"},
    {"u_bell", "🔔", "🔔", "unicode_emoji", "bell|notification|alarm"},
    {"u_gear", "⚙️", "⚙️", "unicode_emoji", "gear|settings|cog"},
    {"u_eye", "👁️", "👁️", "unicode_emoji", "eye|see|view"},
    {"u_party", "🎉", "🎉", "unicode_emoji", "party|celebrate|tada"},
    {"u_gift", "🎁", "🎁", "unicode_emoji", "gift|present"},
    {"u_trophy", "🏆", "🏆", "unicode_emoji", "trophy|win|award"},
    {"u_flag", "🚩", "🚩", "unicode_emoji", "flag|mark"},
    {"u_target", "🎯", "🎯", "unicode_emoji", "target|goal|bullseye"},
    {"tpl_superscript", "xⁿ", "x^{n}", "templates", "superscript|power"},
    {"tpl_subscript", "xₙ", "x_{n}", "templates", "subscript|index"},
    {"tpl_quadratic", "x=−b±√", "x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}", "templates", "quadratic formula|roots"},
    {"tpl_binomial", "C(n,k)", "\\binom{n}{k} = \\frac{n!}{k!(n-k)!}", "templates", "binomial coefficient|combination|choose"},
    {"tpl_defint", "∫ₐᵇf", "\\int_a^b f(x)\\, dx", "templates", "definite integral|integral"},
    {"tpl_taylor", "Taylor", "f(x) = \\sum_{n=0}^{\\infty} \\frac{f^{(n)}(a)}{n!}(x-a)^n", "templates", "taylor series|series expansion"},
    {"tpl_limit", "lim def", "\\lim_{x \\to a} f(x) = L", "templates", "limit definition|limit"},
    {"tpl_pderiv", "∂f/∂x", "\\frac{\\partial f}{\\partial x}", "templates", "partial derivative|partial"},
    {"tpl_cases", "cases", "\\begin{cases}\n{·}, & {·} \\\\\n{·}, & {·}\n\\end{cases}", "templates", "cases|piecewise function"},
    {"tpl_align", "align", "\\begin{align*}\n{·} &= {·} \\\\\n    &= {·}\n\\end{align*}", "templates", "align|aligned equations"},
    {"tpl_euler", "e^iπ", "e^{i\\pi} + 1 = 0", "templates", "euler identity|euler"},
    {"tpl_gauss", "Gauss", "\\frac{1}{\\sigma\\sqrt{2\\pi}} e^{-\\frac{(x-\\mu)^2}{2\\sigma^2}}", "templates", "gaussian|normal distribution|bell curve"},
    {"tpl_matrix22", "2×2", "\\begin{bmatrix} a & b \\\\ c & d \\end{bmatrix}", "templates", "matrix|2x2"},
    {"tpl_matrix33", "3×3", "\\begin{bmatrix} a & b & c \\\\ d & e & f \\\\ g & h & i \\end{bmatrix}", "templates", "matrix|3x3"},
    {"tpl_bayes", "Bayes", "P(A|B) = \\frac{P(B|A) \\cdot P(A)}{P(B)}", "templates", "bayes theorem|probability"},
    {"tpl_pythagorean", "a²+b²", "a^2 + b^2 = c^2", "templates", "pythagorean theorem|pythagoras"},
};

const RawCategory* rawCategory(const QString& id) {
    for (const RawCategory& c : kCategories) {
        if (id == QLatin1String(c.id)) return &c;
    }
    return nullptr;
}

// Per row, the lower-cased texts a search looks in: glyph, LaTeX, id, keywords.
const QList<QStringList>& searchTexts() {
    static const QList<QStringList> texts = [] {
        QList<QStringList> out;
        for (const SymbolEntry& e : LatexSymbolDatabase::symbols()) {
            QStringList t{e.glyph.toLower(), e.latex.toLower(), e.id.toLower()};
            for (const QString& k : e.keywords) t << k.toLower();
            out << t;
        }
        return out;
    }();
    return texts;
}

}  // namespace tessik::detail_latex_symbol_database

QString SymbolEntry::tooltip() const {
    if (isTemplate) return glyph + QLatin1Char('\n') + latex;
    if (isUnicode()) return (keywords.isEmpty() ? id : keywords.first()) + QStringLiteral("  ") + glyph;
    return glyph + QStringLiteral("  ") + latex;
}

QString SymbolCategory::name() const {
    const auto* raw = tessik::detail_latex_symbol_database::rawCategory(id);
    if (!raw) return id;
    return bilingual(QString::fromUtf8(raw->en), QString::fromUtf8(raw->zh));
}

const QList<SymbolEntry>& LatexSymbolDatabase::symbols() {
    static const QList<SymbolEntry> rows = [] {
        QList<SymbolEntry> out;
        out.reserve(int(std::size(tessik::detail_latex_symbol_database::kSymbols)));
        for (const auto& raw : tessik::detail_latex_symbol_database::kSymbols) {
            SymbolEntry e;
            e.id = QString::fromUtf8(raw.id);
            e.glyph = QString::fromUtf8(raw.glyph);
            e.latex = QString::fromUtf8(raw.latex);
            e.category = QString::fromUtf8(raw.category);
            e.keywords = QString::fromUtf8(raw.keywords).split(QLatin1Char('|'), Qt::SkipEmptyParts);
            e.isTemplate = e.category == QLatin1String("templates");
            out << e;
        }
        return out;
    }();
    return rows;
}

QList<SymbolCategory> LatexSymbolDatabase::categories() {
    QList<SymbolCategory> out;
    for (const auto& c : tessik::detail_latex_symbol_database::kCategories) out << SymbolCategory{QString::fromUtf8(c.id)};
    return out;
}

const QStringList& LatexSymbolDatabase::latexCategoryIds() {
    static const QStringList ids = {
        QStringLiteral("basic"),     QStringLiteral("greek"),          QStringLiteral("operators"),
        QStringLiteral("relations"), QStringLiteral("set_theory"),     QStringLiteral("logic"),
        QStringLiteral("arrows"),    QStringLiteral("calculus"),       QStringLiteral("linear_algebra"),
        QStringLiteral("accents"),   QStringLiteral("delimiters"),     QStringLiteral("misc"),
        QStringLiteral("templates")};
    return ids;
}

const QStringList& LatexSymbolDatabase::unicodeCategoryIds() {
    static const QStringList ids = {
        QStringLiteral("unicode_currency"), QStringLiteral("unicode_arrows"),    QStringLiteral("unicode_math"),
        QStringLiteral("unicode_punctuation"), QStringLiteral("unicode_numbers"), QStringLiteral("unicode_shapes"),
        QStringLiteral("unicode_marks"),    QStringLiteral("unicode_legal"),     QStringLiteral("unicode_technical"),
        QStringLiteral("unicode_emoji")};
    return ids;
}

QList<SymbolEntry> LatexSymbolDatabase::getByCategory(const QString& categoryId) {
    QList<SymbolEntry> out;
    for (const SymbolEntry& e : symbols()) {
        if (e.category == categoryId) out << e;
    }
    return out;
}

QList<SymbolEntry> LatexSymbolDatabase::inCategories(const QStringList& categoryIds) {
    QList<SymbolEntry> out;
    for (const SymbolEntry& e : symbols()) {
        if (categoryIds.contains(e.category)) out << e;
    }
    return out;
}

const SymbolEntry* LatexSymbolDatabase::byId(const QString& id) {
    for (const SymbolEntry& e : symbols()) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

QList<SymbolEntry> LatexSymbolDatabase::search(const QString& query) {
    const QString q = query.trimmed().toLower();
    QList<SymbolEntry> out;
    if (q.isEmpty()) return out;
    const QList<QStringList>& texts = tessik::detail_latex_symbol_database::searchTexts();
    const QList<SymbolEntry>& rows = symbols();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList& t = texts[i];
        if (std::any_of(t.begin(), t.end(), [&q](const QString& s) { return s.contains(q); })) out << rows[i];
    }
    return out;
}
