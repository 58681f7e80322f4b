#include "core/diagram/diagram_themes.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessik::detail_diagram_themes {

int channel8(double v) { return static_cast<int>(std::lround(v * 255.0)) & 0xff; }

struct Hsl {
    double h = 0, s = 0, l = 0;
};

Hsl rgbToHsl(const QColor& c) {
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out;
    out.l = (mx + mn) / 2;
    if (mx == mn) return out;
    const double d = mx - mn;
    out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r) {
        out.h = ((g - b) / d + (g < b ? 6 : 0)) / 6;
    } else if (mx == g) {
        out.h = ((b - r) / d + 2) / 6;
    } else {
        out.h = ((r - g) / d + 4) / 6;
    }
    return out;
}

int toByte(double v) { return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255); }

double hueChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

QColor hslToColor(double h, double s, double l) {
    if (s == 0) {
        const int grey = toByte(l);
        return QColor(grey, grey, grey);
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return QColor(toByte(hueChannel(p, q, h + 1.0 / 3)), toByte(hueChannel(p, q, h)),
                  toByte(hueChannel(p, q, h - 1.0 / 3)));
}

QColor surfaceTier(const QColor& base, bool dark, int k) {
    const Hsl hsl = rgbToHsl(base);
    double l = hsl.l;
    if (dark) {
        const double cap = (1 - l) * 0.45;
        const double step = (l < 0.08 && k >= 3) ? std::clamp(0.18, 0.0, cap) : std::clamp(0.09 * k, 0.0, cap);
        l += step;
    } else {
        const double cap = 0.35 * l;
        const double step = (l > 0.92 && k >= 3) ? std::clamp(0.12, 0.0, cap) : std::clamp(0.06 * k, 0.0, cap);
        l -= step;
    }
    l = std::clamp(l, 0.0, 1.0);
    const double c = dark ? 0.07 : 0.05;
    const double s = std::clamp(hsl.s * (1 - c * k), 0.0, 1.0);
    return hslToColor(hsl.h, s, l);
}

// Everything that differs between the themes, filled by each builder and
// assembled by one function in the shared order.
struct ThemeValues {
    // The 31 base variables, in the order Mermaid's table lists them.
    std::array<QString, 31> base;
    QStringList cScale;
    QString cLabel, cPeer;
    QStringList git;
    QString gitInv, gitCommitBg, gitBranchLabel, gitTagBg, gitTagBorder, gitTagColor;
    QString pieLegend, pieStroke, pieSectionText, pieTitle;
    QString ganttActiveBkg, ganttActiveBorder, ganttAltSection, ganttCritBkg, ganttCritBorder, ganttDoneBkg,
        ganttDoneBorder, ganttGrid, ganttSection, ganttTaskBkg, ganttTaskBorder, ganttTaskText, ganttTodayLine;
    QStringList journey;
    QStringList xyChart;  // custom only: key, value pairs
    QStringList css;
    // flowchart curve, then the numbers of the sub-configuration table in its row order.
    QString curve;
    std::array<int, 28> nums{};
    // node, labelR (empty: none), cluster, actor, note, state, entity
    std::array<QString, 7> radii;
    std::optional<QString> effectiveBackground;
};

const std::array<const char*, 31> kBaseNames = {
    "background",         "primaryColor",        "primaryTextColor",     "primaryBorderColor",
    "secondaryColor",     "secondaryTextColor",  "secondaryBorderColor", "tertiaryColor",
    "tertiaryTextColor",  "tertiaryBorderColor", "lineColor",            "textColor",
    "mainBkg",            "nodeBorder",          "clusterBkg",           "clusterBorder",
    "titleColor",         "edgeLabelBackground", "nodeTextColor",        "noteBkgColor",
    "noteBorderColor",    "actorBkg",            "actorBorder",          "actorTextColor",
    "signalColor",        "labelBoxBkgColor",    "labelBoxBorderColor",  "activationBkgColor",
    "activationBorderColor", "fontFamily",       "fontSize"};

const QString kF1 = QStringLiteral(R"(system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif)");
const QString kF2 = QStringLiteral(R"("JetBrains Mono", Consolas, "Courier New", monospace)");

void setVar(Json& vars, const QString& key, const QString& value) { vars[key.toStdString()] = value.toStdString(); }

QString cyc(const QStringList& list, int i) { return list[i % list.size()]; }

MermaidRenderConfig assemble(const ThemeValues& v) {
    MermaidRenderConfig cfg;
    Json& vars = cfg.themeVariables;
    for (size_t i = 0; i < kBaseNames.size(); ++i) vars[kBaseNames[i]] = v.base[i].toStdString();
    for (int i = 0; i < 12; ++i) {
        setVar(vars, QStringLiteral("cScale%1").arg(i), cyc(v.cScale, i));
        setVar(vars, QStringLiteral("cScaleLabel%1").arg(i), v.cLabel);
        setVar(vars, QStringLiteral("cScalePeer%1").arg(i), v.cPeer);
    }
    for (int i = 0; i < 8; ++i) {
        setVar(vars, QStringLiteral("git%1").arg(i), cyc(v.git, i));
        setVar(vars, QStringLiteral("gitBranchLabel%1").arg(i), v.gitBranchLabel);
        setVar(vars, QStringLiteral("gitInv%1").arg(i), v.gitInv);
    }
    vars["commitLabelColor"] = v.gitBranchLabel.toStdString();
    vars["commitLabelBackground"] = v.gitCommitBg.toStdString();
    vars["commitLabelFontSize"] = "11px";
    vars["tagLabelColor"] = v.gitTagColor.toStdString();
    vars["tagLabelBackground"] = v.gitTagBg.toStdString();
    vars["tagLabelBorder"] = v.gitTagBorder.toStdString();
    vars["tagLabelFontSize"] = "10px";

    vars["pieStrokeColor"] = v.pieStroke.toStdString();
    vars["pieStrokeWidth"] = "1px";
    vars["pieOuterStrokeWidth"] = "1px";
    vars["pieOuterStrokeColor"] = v.pieStroke.toStdString();
    vars["pieSectionTextColor"] = v.pieSectionText.toStdString();
    vars["pieSectionTextSize"] = "12px";
    vars["pieTitleTextColor"] = v.pieTitle.toStdString();
    vars["pieTitleTextSize"] = "16px";
    vars["pieLegendTextColor"] = v.pieLegend.toStdString();
    vars["pieLegendTextSize"] = "12px";

    const std::array<std::pair<const char*, const QString*>, 16> gantt = {{
        {"sectionBkgColor", &v.ganttSection},
        {"altSectionBkgColor", &v.ganttAltSection},
        {"sectionBkgColor2", &v.ganttSection},
        {"taskBkgColor", &v.ganttTaskBkg},
        {"taskTextColor", &v.ganttTaskText},
        {"taskTextLightColor", &v.ganttTaskText},
        {"taskBorderColor", &v.ganttTaskBorder},
        {"taskTextOutsideColor", &v.ganttTaskText},
        {"activeTaskBkgColor", &v.ganttActiveBkg},
        {"activeTaskBorderColor", &v.ganttActiveBorder},
        {"doneTaskBkgColor", &v.ganttDoneBkg},
        {"doneTaskBorderColor", &v.ganttDoneBorder},
        {"critBkgColor", &v.ganttCritBkg},
        {"critBorderColor", &v.ganttCritBorder},
        {"gridColor", &v.ganttGrid},
        {"todayLineColor", &v.ganttTodayLine},
    }};
    for (const auto& [key, value] : gantt) vars[key] = value->toStdString();
    for (int i = 0; i < 8; ++i) setVar(vars, QStringLiteral("fillType%1").arg(i), cyc(v.journey, i));
    for (int i = 0; i + 1 < v.xyChart.size(); i += 2) setVar(vars, v.xyChart[i], v.xyChart[i + 1]);

    cfg.themeCSS = v.css.join(QLatin1Char('\n'));

    const auto& n = v.nums;
    Json& sub = cfg.subConfig;
    sub["flowchart"] = Json::object();
    sub["flowchart"]["curve"] = v.curve.toStdString();
    sub["flowchart"]["padding"] = n[0];
    sub["flowchart"]["nodeSpacing"] = n[1];
    sub["flowchart"]["rankSpacing"] = n[2];
    sub["sequence"] = Json::object();
    sub["sequence"]["mirrorActors"] = false;
    sub["sequence"]["messageMargin"] = n[3];
    sub["sequence"]["boxMargin"] = n[4];
    sub["sequence"]["noteMargin"] = n[5];
    sub["sequence"]["actorMargin"] = n[6];
    sub["gantt"] = Json::object();
    sub["gantt"]["barHeight"] = n[7];
    sub["gantt"]["barGap"] = n[8];
    sub["gantt"]["fontSize"] = n[9];
    sub["gantt"]["sectionFontSize"] = n[10];
    sub["gantt"]["numberSectionStyles"] = 3;
    sub["gantt"]["topPadding"] = n[11];
    sub["class"] = Json::object();
    sub["class"]["padding"] = n[12];
    sub["state"] = Json::object();
    sub["state"]["padding"] = n[13];
    sub["state"]["dividerMargin"] = n[14];
    sub["er"] = Json::object();
    sub["er"]["fontSize"] = n[15];
    sub["er"]["entityPadding"] = n[16];
    sub["mindmap"] = Json::object();
    sub["mindmap"]["padding"] = n[17];
    sub["mindmap"]["maxNodeWidth"] = n[18];
    sub["gitGraph"] = Json::object();
    sub["gitGraph"]["showBranches"] = true;
    sub["gitGraph"]["showCommitLabel"] = true;
    sub["gitGraph"]["mainBranchName"] = "main";
    sub["gitGraph"]["rotateCommitLabel"] = false;
    sub["pie"] = Json::object();
    sub["pie"]["textPosition"] = 0.75;
    sub["quadrantChart"] = Json::object();
    sub["quadrantChart"]["chartWidth"] = 500;
    sub["quadrantChart"]["chartHeight"] = 500;
    sub["quadrantChart"]["titleFontSize"] = n[19];
    sub["quadrantChart"]["titlePadding"] = n[20];
    sub["quadrantChart"]["quadrantPadding"] = n[21];
    sub["quadrantChart"]["pointTextPadding"] = n[22];
    sub["quadrantChart"]["pointLabelFontSize"] = n[23];
    sub["quadrantChart"]["quadrantTextTopPadding"] = n[24];
    sub["xyChart"] = Json::object();
    sub["xyChart"]["width"] = 700;
    sub["xyChart"]["height"] = 400;
    sub["xyChart"]["titleFontSize"] = n[25];
    sub["xyChart"]["titlePadding"] = n[26];
    sub["sankey"] = Json::object();
    sub["sankey"]["showValues"] = false;
    sub["sankey"]["width"] = 600;
    sub["sankey"]["height"] = 400;
    sub["sankey"]["linkColor"] = "gradient";
    sub["sankey"]["nodeAlignment"] = "justify";
    sub["block"] = Json::object();
    sub["block"]["padding"] = n[27];

    const auto patch = [](QString selector, const QString& radius, std::optional<QString> tag = std::nullopt) {
        DomPatch p;
        p.selector = std::move(selector);
        p.attributes = {{QStringLiteral("rx"), radius}, {QStringLiteral("ry"), radius}};
        p.tag = std::move(tag);
        return p;
    };
    const auto& r = v.radii;
    cfg.domPatches << patch(QStringLiteral(".node rect, .node circle, .node ellipse, .node polygon"), r[0]);
    if (!r[1].isEmpty()) cfg.domPatches << patch(QStringLiteral(".label-container"), r[1]);
    cfg.domPatches << patch(QStringLiteral(".cluster rect"), r[2]);
    cfg.domPatches << patch(QStringLiteral(".actor"), r[3], QStringLiteral("rect"));
    cfg.domPatches << patch(QStringLiteral(".note rect, .note polygon"), r[4]);
    cfg.domPatches << patch(QStringLiteral(".statediagram-state rect"), r[5]);
    cfg.domPatches << patch(QStringLiteral(".entityBox"), r[6]);
    cfg.effectiveBackground = v.effectiveBackground;
    return cfg;
}

// Lines 6 to 9 of every theme's CSS.
const QStringList kCssTail = {
    QStringLiteral(".actor { stroke-width: 1 !important; }"),
    QStringLiteral(".note rect, .note polygon { stroke-width: 1 !important; }"),
    QStringLiteral(".statediagram-state rect { stroke-width: 1 !important; }"),
    QStringLiteral(".entityBox { stroke-width: 1 !important; }"),
};
const QString kCssNodeStroke1 =
    QStringLiteral(".node rect, .node circle, .node polygon, .node ellipse { stroke-width: 1 !important; }");
const QString kCssEdge15 = QStringLiteral(".edgePath .path, .flowchart-link { stroke-width: 1.5 !important; }");

QStringList modernCss(bool dark) {
    QStringList css = {kCssNodeStroke1, kCssEdge15, QStringLiteral(".cluster rect { stroke-width: 1 !important; }"),
                       QStringLiteral(".node rect, .node circle, .node polygon, .node ellipse, .actor, .note rect { "
                                      "filter: drop-shadow(") +
                           (dark ? QStringLiteral("0 2px 8px rgba(0,0,0,0.18)") : QStringLiteral("0 2px 6px rgba(0,0,0,0.08)")) +
                           QStringLiteral("); }"),
                       QStringLiteral(".messageText { font-size: 13px; }")};
    return css + kCssTail;
}

struct Inks {
    QColor ink;
    QString I;
    QString ia(double a) const { return diagram_colors::rgba(ink, a); }
};

// modern and custom share their shape; custom differs in its borders, tiers and palette.
ThemeValues modernLike(const QString& P, const Inks& I, const QString& T1, const QString& T2, const QString& T3,
                       bool dark) {
    ThemeValues v;
    const QString b = I.ia(0.1);
    v.base = {P,  T3, I.I, b,  T2,         I.I, b,          T1,          I.I, b,   I.ia(0.25),
              I.I, T3, b,   T1, I.ia(0.08), I.I, P,          I.I,         T1,  I.ia(0.12), T3,
              b,  I.I, I.I, P,  I.ia(0.08), T2,  b,          kF1,         QStringLiteral("14px")};
    v.cScale = {T3, T2, T1};
    v.cLabel = I.I;
    v.cPeer = b;
    v.git = {T3, T2, T1, T3, T2, T1, T3, T2};
    v.gitInv = P;
    v.gitCommitBg = T1;
    v.gitBranchLabel = I.I;
    v.gitTagBg = T2;
    v.gitTagBorder = b;
    v.gitTagColor = I.I;
    v.pieLegend = I.I;
    v.pieStroke = b;
    v.pieSectionText = I.I;
    v.pieTitle = I.I;
    v.ganttSection = T1;
    v.ganttAltSection = P;
    v.ganttTaskBkg = T3;
    v.ganttTaskBorder = b;
    v.ganttTaskText = I.I;
    v.ganttActiveBkg = T2;
    v.ganttActiveBorder = I.ia(0.25);
    v.ganttDoneBkg = T1;
    v.ganttDoneBorder = I.ia(0.08);
    v.ganttCritBkg = dark ? QStringLiteral("#5c2a2a") : QStringLiteral("#fce4ec");
    v.ganttCritBorder = dark ? QStringLiteral("#8c4444") : QStringLiteral("#e57373");
    v.ganttGrid = I.ia(0.08);
    v.ganttTodayLine = I.ia(0.35);
    v.journey = {T3, T2, T1};
    v.css = modernCss(dark);
    v.curve = QStringLiteral("basis");
    v.nums = {20, 45, 65, 45, 10, 14, 65, 24, 4, 12, 14, 40, 20, 20, 12, 13, 18, 20, 220, 20, 10, 5, 5, 12, 5, 16, 10, 8};
    v.radii = {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("8"),
               QStringLiteral("6"),  QStringLiteral("10"), QStringLiteral("6")};
    return v;
}

Inks inksOf(const QColor& ink) { return Inks{ink, diagram_colors::hex(ink)}; }

MermaidRenderConfig buildModern(const QColor& paper, const QColor& ink, const std::optional<QColor>&) {
    const bool dark = diagram_colors::isDark(ink);
    const Inks I = inksOf(ink);
    using diagram_colors::hex;
    return assemble(modernLike(hex(paper), I, hex(surfaceTier(paper, dark, 1)), hex(surfaceTier(paper, dark, 2)),
                               hex(surfaceTier(paper, dark, 3)), dark));
}

MermaidRenderConfig buildMinimal(const QColor& paper, const QColor& ink, const std::optional<QColor>&) {
    const bool dark = diagram_colors::isDark(ink);
    const Inks I = inksOf(ink);
    const QString P = diagram_colors::hex(paper);
    const QString T1 = diagram_colors::hex(surfaceTier(paper, dark, 1));
    const QString b = I.ia(0.3), f = I.ia(0.2);
    ThemeValues v;
    v.base = {P,   P,   I.I, b,   P,   I.I, b,   P,          I.I, b,   I.ia(0.5), I.I, P,  b,   QStringLiteral("transparent"),
              f,   I.I, P,   I.I, T1,  b,   P,   b,          I.I, I.ia(0.7), P,  f,   T1, b,   kF1,
              QStringLiteral("13px")};
    v.cScale = {P, T1, P};
    v.cLabel = I.I;
    v.cPeer = b;
    v.git = {P, T1, P, T1, P, T1, P, T1};
    v.gitInv = I.I;
    v.gitCommitBg = P;
    v.gitBranchLabel = I.I;
    v.gitTagBg = T1;
    v.gitTagBorder = b;
    v.gitTagColor = I.I;
    v.pieLegend = I.I;
    v.pieStroke = b;
    v.pieSectionText = I.I;
    v.pieTitle = I.I;
    v.ganttSection = T1;
    v.ganttAltSection = P;
    v.ganttTaskBkg = P;
    v.ganttTaskBorder = b;
    v.ganttTaskText = I.I;
    v.ganttActiveBkg = T1;
    v.ganttActiveBorder = I.ia(0.5);
    v.ganttDoneBkg = P;
    v.ganttDoneBorder = f;
    v.ganttCritBkg = P;
    v.ganttCritBorder = I.ia(0.5);
    v.ganttGrid = I.ia(0.1);
    v.ganttTodayLine = I.ia(0.45);
    v.journey = {T1, P, T1};
    v.css = QStringList{kCssNodeStroke1,
                        QStringLiteral(".edgePath .path, .flowchart-link { stroke-width: 1 !important; }"),
                        QStringLiteral(".cluster rect { stroke-dasharray: 5 5; stroke-width: 1 !important; }"),
                        QStringLiteral(".messageText { font-size: 12px; }")} +
            kCssTail;
    v.curve = QStringLiteral("linear");
    v.nums = {14, 35, 50, 38, 8, 12, 55, 22, 3, 11, 13, 36, 14, 14, 8, 12, 12, 14, 200, 18, 8, 4, 4, 11, 4, 14, 8, 6};
    const QString z = QStringLiteral("0");
    v.radii = {z, QString(), z, z, z, z, z};
    return assemble(v);
}

MermaidRenderConfig buildBlueprint(const QColor&, const QColor&, const std::optional<QColor>&) {
    const QString BG = QStringLiteral("#0d1b2a"), BP = QStringLiteral("#2868a0"), BS = QStringLiteral("#1e4a70"),
                  BT = QStringLiteral("#15304d"), BX = QStringLiteral("#d8ecf8"),
                  BB = QStringLiteral("rgba(90,160,220,0.35)"), BF = QStringLiteral("rgba(90,160,220,0.25)"),
                  BL = QStringLiteral("rgba(90,160,220,0.55)");
    ThemeValues v;
    v.base = {BG, BP, BX, BB, BS, BX, BB, BT, BX, BB, BL, BX, BP, BB, BT, BF,
              BX, BG, BX, BT, BB, BP, BB, BX, QStringLiteral("#5ba0d9"), BG, BF, BS, BB, kF2, QStringLiteral("13px")};
    v.cScale = {BP, BS, BT};
    v.cLabel = BX;
    v.cPeer = BB;
    v.git = {BP, BS, BT, QStringLiteral("#3a7cb8"), BP, BS, BT, QStringLiteral("#3a7cb8")};
    v.gitInv = BG;
    v.gitCommitBg = BT;
    v.gitBranchLabel = BX;
    v.gitTagBg = BS;
    v.gitTagBorder = BB;
    v.gitTagColor = BX;
    v.pieLegend = BX;
    v.pieStroke = BB;
    v.pieSectionText = BX;
    v.pieTitle = BX;
    v.ganttSection = BT;
    v.ganttAltSection = BG;
    v.ganttTaskBkg = BP;
    v.ganttTaskBorder = BB;
    v.ganttTaskText = BX;
    v.ganttActiveBkg = BS;
    v.ganttActiveBorder = BL;
    v.ganttDoneBkg = BT;
    v.ganttDoneBorder = BF;
    v.ganttCritBkg = QStringLiteral("#4a2030");
    v.ganttCritBorder = QStringLiteral("#7a3050");
    v.ganttGrid = QStringLiteral("rgba(90,160,220,0.10)");
    v.ganttTodayLine = BL;
    v.journey = {BP, BS, BT};
    v.css = QStringList{kCssNodeStroke1, kCssEdge15,
                        QStringLiteral(".cluster rect { stroke-dasharray: 4 8; stroke-width: 1 !important; }"),
                        QStringLiteral(".node rect, .node circle, .node polygon, .node ellipse, .actor { filter: "
                                       "drop-shadow(0 2px 8px rgba(80,140,200,0.12)); }"),
                        QStringLiteral(".messageText { font-size: 12px; }")} +
            kCssTail;
    v.curve = QStringLiteral("basis");
    v.nums = {16, 38, 55, 40, 8, 12, 60, 22, 4, 11, 13, 38, 16, 16, 10, 12, 14, 16, 200, 18, 10, 5, 5, 11, 5, 15, 8, 7};
    v.radii = {QStringLiteral("3"), QString(), QStringLiteral("2"), QStringLiteral("2"),
               QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2")};
    v.effectiveBackground = BG;
    return assemble(v);
}

MermaidRenderConfig buildPastel(const QColor& paper, const QColor& ink, const std::optional<QColor>&) {
    const bool dark = diagram_colors::isDark(ink);
    const Inks I = inksOf(ink);
    const QString P = diagram_colors::hex(paper);
    const QString T1 = diagram_colors::hex(surfaceTier(paper, dark, 1));
    const auto pick = [dark](const char* light, const char* darkValue) {
        return QString::fromLatin1(dark ? darkValue : light);
    };
    const QString PP = pick("#fce4ec", "#3d2233"), PT = pick("#880e4f", "#f0d0e0"),
                  PB = pick("rgba(244,143,177,0.30)", "rgba(122,68,96,0.30)"), SP = pick("#e8f5e9", "#1e3327"),
                  ST = pick("#1b5e20", "#c0e8c8"), SB = pick("rgba(129,199,132,0.30)", "rgba(78,136,106,0.30)"),
                  TP = pick("#ede7f6", "#2a2240"), TT = pick("#4a148c", "#d0c8e8"),
                  TB = pick("rgba(179,157,219,0.30)", "rgba(126,106,184,0.30)");
    ThemeValues v;
    v.base = {P,   PP,  PT, PB,  SP,         ST,  SB, TP, TT, TB, I.ia(0.3), I.I, PP, PB, T1, I.ia(0.15),
              I.I, P,   PT, TP,  TB,         PP,  PB, PT, I.ia(0.3), P, I.ia(0.15), SP, SB, kF1, QStringLiteral("14px")};
    v.cScale = {PP, SP, TP};
    v.cLabel = I.I;
    v.cPeer = I.ia(0.2);
    v.git = {PP, SP, TP, PP, SP, TP, PP, SP};
    v.gitInv = P;
    v.gitCommitBg = P;
    v.gitBranchLabel = I.I;
    v.gitTagBg = TP;
    v.gitTagBorder = TB;
    v.gitTagColor = I.I;
    v.pieLegend = I.I;
    v.pieStroke = I.ia(0.15);
    v.pieSectionText = I.I;
    v.pieTitle = I.I;
    v.ganttSection = PP;
    v.ganttAltSection = SP;
    v.ganttTaskBkg = TP;
    v.ganttTaskBorder = TB;
    v.ganttTaskText = TT;
    v.ganttActiveBkg = SP;
    v.ganttActiveBorder = SB;
    v.ganttDoneBkg = PP;
    v.ganttDoneBorder = PB;
    v.ganttCritBkg = pick("#fce4ec", "#5c2a2a");
    v.ganttCritBorder = pick("rgba(244,143,177,0.50)", "rgba(122,68,96,0.50)");
    v.ganttGrid = I.ia(0.08);
    v.ganttTodayLine = I.ia(0.3);
    v.journey = {PP, SP, TP};
    v.css = QStringList{
        QStringLiteral(".node rect, .node circle, .node polygon, .node ellipse { stroke-width: 1.5 !important; }"),
        kCssEdge15,
        QStringLiteral(".cluster rect { stroke-width: 1 !important; }"),
        QStringLiteral(".node rect, .node circle, .node polygon, .node ellipse, .actor { filter: drop-shadow(") +
            (dark ? QStringLiteral("0 2px 8px rgba(0,0,0,0.15)") : QStringLiteral("0 2px 8px rgba(0,0,0,0.06)")) +
            QStringLiteral("); }"),
        QStringLiteral(".messageText { font-size: 13px; }"),
        QStringLiteral(".actor { stroke-width: 1.5 !important; }"),
        kCssTail[1], kCssTail[2], kCssTail[3]};
    v.curve = QStringLiteral("basis");
    v.nums = {22, 50, 70, 45, 12, 14, 70, 26, 5, 12, 14, 42, 22, 22, 14, 13, 20, 22, 240, 20, 12, 6, 6, 12, 6, 16, 12, 10};
    v.radii = {QStringLiteral("16"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("12"),
               QStringLiteral("10"), QStringLiteral("14"), QStringLiteral("8")};
    return assemble(v);
}

MermaidRenderConfig buildCustom(const QColor& paper, const QColor& ink, const std::optional<QColor>& accentColor) {
    using diagram_colors::hex;
    const QColor accent = accentColor.value_or(QColor(0x3B, 0x82, 0xF6));
    const bool dark = diagram_colors::isDark(ink);
    const Inks I = inksOf(ink);
    const double ha = rgbToHsl(accent).h;
    const double lp = rgbToHsl(paper).l;
    const QColor base = hslToColor(ha, dark ? 0.2 : 0.15, std::clamp(lp, 0.05, 0.95));
    const QString P = hex(paper);
    const QString T1 = hex(surfaceTier(base, dark, 1)), T2 = hex(surfaceTier(base, dark, 2)),
                  T3 = hex(surfaceTier(base, dark, 3));
    QStringList palette;
    for (const double k : {0.0, 0.083, 0.167, 0.333, 0.5, 0.667, 0.75, 0.917}) {
        palette << hex(hslToColor(std::fmod(ha + k, 1.0), dark ? 0.55 : 0.5, dark ? 0.45 : 0.55));
    }
    const QString B = diagram_colors::rgba(accent, dark ? 0.35 : 0.25);
    const QString C = diagram_colors::rgba(accent, dark ? 0.2 : 0.12);
    const QString WD = dark ? QStringLiteral("#ffffff") : QStringLiteral("#1a1a1a");

    ThemeValues v = modernLike(P, I, T1, T2, T3, dark);
    v.base[3] = v.base[6] = v.base[9] = v.base[13] = v.base[22] = v.base[28] = B;
    v.base[15] = v.base[26] = C;
    v.base[20] = diagram_colors::rgba(accent, 0.15);
    v.cScale = palette;
    v.cLabel = WD;
    v.cPeer = B;
    v.git = palette;
    v.gitTagBorder = B;
    v.pieStroke = P;
    v.pieSectionText = WD;
    v.ganttTaskBorder = B;
    v.ganttDoneBorder = C;
    v.journey = palette;
    v.xyChart = {QStringLiteral("xyChart__plotColorPalette"), palette.mid(0, 6).join(QLatin1Char(',')),
                 QStringLiteral("xyChart__backgroundColor"), P,
                 QStringLiteral("xyChart__titleColor"), I.I,
                 QStringLiteral("xyChart__xAxisTitleColor"), I.I,
                 QStringLiteral("xyChart__xAxisLabelColor"), I.ia(0.7),
                 QStringLiteral("xyChart__xAxisTickColor"), I.ia(0.3),
                 QStringLiteral("xyChart__xAxisLineColor"), I.ia(0.15),
                 QStringLiteral("xyChart__yAxisTitleColor"), I.I,
                 QStringLiteral("xyChart__yAxisLabelColor"), I.ia(0.7),
                 QStringLiteral("xyChart__yAxisTickColor"), I.ia(0.3),
                 QStringLiteral("xyChart__yAxisLineColor"), I.ia(0.15)};
    return assemble(v);
}

std::optional<qint64> optionInt(const Json& options, const char* key) {
    if (!options.is_object()) return std::nullopt;
    auto it = options.find(key);
    if (it == options.end() || !it->is_number()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const quint64 value = it->get<quint64>();
        if (value > quint64(9'000'000'000'000'000)) return std::nullopt;
        return static_cast<qint64>(value);
    }
    if (it->is_number_integer()) return it->get<qint64>();
    // A stored size past any integer is no size: converting it would be undefined.
    const double value = it->get<double>();
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e15) return std::nullopt;
    return static_cast<qint64>(value);
}

Json& section(Json& subConfig, const char* name) {
    if (!subConfig.contains(name) || !subConfig[name].is_object()) subConfig[name] = Json::object();
    return subConfig[name];
}

QString optionText(const Json& options, const char* key, const QString& fallback) {
    if (!options.is_object()) return fallback;
    auto it = options.find(key);
    if (it == options.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace tessik::detail_diagram_themes

Json DomPatch::toMap() const {
    Json out = Json::object();
    out["s"] = selector.toStdString();
    Json attrs = Json::object();
    for (const auto& [k, v] : attributes) attrs[k.toStdString()] = v.toStdString();
    out["a"] = std::move(attrs);
    if (tag) out["t"] = tag->toStdString();
    return out;
}

QString MermaidRenderConfig::backgroundOrDefault() const {
    if (effectiveBackground) return *effectiveBackground;
    auto it = themeVariables.find("background");
    if (it != themeVariables.end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QStringLiteral("#ffffff");
}

Json MermaidRenderConfig::toJsonValue() const {
    Json out = Json::object();
    out["themeVariables"] = themeVariables;
    out["themeCSS"] = themeCSS.toStdString();
    out["subConfig"] = subConfig;
    Json patches = Json::array();
    for (const DomPatch& p : domPatches) patches.push_back(p.toMap());
    out["domPatches"] = std::move(patches);
    out["effectiveBackground"] = backgroundOrDefault().toStdString();
    return out;
}

QString MermaidRenderConfig::toJson() const { return json::dumpString(toJsonValue()); }

const QList<DiagramTheme>& kDiagramThemes() {
    namespace d = tessik::detail_diagram_themes;
    static const QList<DiagramTheme> themes = {
        {QStringLiteral("modern"), QStringLiteral("auto_awesome"), &d::buildModern},
        {QStringLiteral("minimal"), QStringLiteral("square"), &d::buildMinimal},
        {QStringLiteral("blueprint"), QStringLiteral("grid_on"), &d::buildBlueprint},
        {QStringLiteral("pastel"), QStringLiteral("palette"), &d::buildPastel},
        {QStringLiteral("custom"), QStringLiteral("color_lens"), &d::buildCustom},
    };
    return themes;
}

const DiagramTheme* getDiagramThemeById(const QString& id) {
    for (const DiagramTheme& t : kDiagramThemes()) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

namespace diagram_colors {

QColor parseHexColor(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char('#'));
    if (s.size() == 3) {
        const QChar doubled[6] = {s[0], s[0], s[1], s[1], s[2], s[2]};
        s = QString(doubled, 6);
    }
    if (s.size() == 6) s.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong v = s.toULongLong(&ok, 16);
    if (!ok || s.isEmpty() || v > 0xffffffffULL) return QColor(255, 255, 255, 255);
    return QColor(static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff),
                  static_cast<int>((v >> 24) & 0xff));
}

QString hex(const QColor& c) {
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'));
}

QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(QString::number(alpha, 'g', 12));
}

bool isDark(const QColor& c) { return (0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue()) / 255.0 > 0.5; }

}  // namespace diagram_colors

void applyDiagramLayoutOverrides(const Json& options, Json& themeVariables, Json& subConfig) {
    namespace d = tessik::detail_diagram_themes;
    if (!themeVariables.is_object()) themeVariables = Json::object();
    if (!subConfig.is_object()) subConfig = Json::object();
    if (auto n = d::optionInt(options, "layoutFontSize")) {
        themeVariables["fontSize"] = QStringLiteral("%1px").arg(*n).toStdString();
        d::section(subConfig, "gantt")["fontSize"] = *n;
        d::section(subConfig, "er")["fontSize"] = *n;
    }
    if (auto n = d::optionInt(options, "layoutNodeSpacing")) {
        d::section(subConfig, "flowchart")["nodeSpacing"] = *n;
        d::section(subConfig, "sequence")["actorMargin"] = *n;
    }
    if (auto n = d::optionInt(options, "layoutRankSpacing")) {
        d::section(subConfig, "flowchart")["rankSpacing"] = *n;
        d::section(subConfig, "sequence")["messageMargin"] = *n;
    }
    if (auto n = d::optionInt(options, "layoutPadding")) {
        for (const char* name : {"flowchart", "class", "state", "mindmap", "block"}) d::section(subConfig, name)["padding"] = *n;
        d::section(subConfig, "er")["entityPadding"] = *n;
        d::section(subConfig, "gantt")["topPadding"] = *n + 20;
    }
}

MermaidRenderConfig diagramConfigForOptions(const Json& options) {
    namespace d = tessik::detail_diagram_themes;
    const QString themeId = d::optionText(options, "theme", QStringLiteral("modern"));
    const QColor paper = diagram_colors::parseHexColor(d::optionText(options, "paperColor", QStringLiteral("#ffffff")));
    const QColor ink = diagram_colors::parseHexColor(d::optionText(options, "inkColor", QStringLiteral("#1a1a1a")));
    std::optional<QColor> accent;
    if (options.is_object() && options.contains("accentColor") && options["accentColor"].is_string()) {
        accent = diagram_colors::parseHexColor(QString::fromStdString(options["accentColor"].get<std::string>()));
    }
    MermaidRenderConfig cfg;
    if (const DiagramTheme* theme = getDiagramThemeById(themeId)) {
        cfg = theme->buildConfig(paper, ink, accent);
    } else {
        cfg = getDiagramThemeById(QStringLiteral("modern"))->buildConfig(paper, ink);
    }
    applyDiagramLayoutOverrides(options, cfg.themeVariables, cfg.subConfig);
    return cfg;
}
