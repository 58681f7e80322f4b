#include "core/diagram/diagram_block.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "utils/bilingual.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessik::detail_diagram_block {

// A stored number as a finite double; anything else is absent.
std::optional<double> finiteNumber(const QVariant& v) {
    if (!doc_codec::metaIsNumber(v)) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Truncated towards zero, kept inside an int: a synced note may hold 1e300.
std::optional<int> wholeNumber(const QVariant& v) {
    const auto d = finiteNumber(v);
    if (!d) return std::nullopt;
    const double t = std::trunc(*d);
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(t, lo, hi));
}

std::optional<int> wholeJson(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    if (j.is_number_integer()) {
        const qint64 i = j.get<qint64>();
        return static_cast<int>(std::clamp<qint64>(i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (j.is_number_unsigned()) {
        return static_cast<int>(std::min<quint64>(j.get<quint64>(), std::numeric_limits<int>::max()));
    }
    return wholeNumber(QVariant(j.get<double>()));
}

std::optional<QString> jsonText(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return json::toQ(it->get_ref<const std::string&>());
}

}  // namespace tessik::detail_diagram_block

namespace diagram_block {

namespace detail = tessik::detail_diagram_block;

const QStringList& layoutKeys() {
    static const QStringList keys{QStringLiteral("layoutFontSize"), QStringLiteral("layoutNodeSpacing"),
                                  QStringLiteral("layoutRankSpacing"), QStringLiteral("layoutPadding")};
    return keys;
}

Json LayoutValues::toJson() const {
    if (!any()) return nullptr;
    Json o = Json::object();
    if (fontSize) o["layoutFontSize"] = *fontSize;
    if (nodeSpacing) o["layoutNodeSpacing"] = *nodeSpacing;
    if (rankSpacing) o["layoutRankSpacing"] = *rankSpacing;
    if (padding) o["layoutPadding"] = *padding;
    return o;
}

bool LayoutValues::set(const QString& key, int value) {
    if (key == u"layoutFontSize") fontSize = value;
    else if (key == u"layoutNodeSpacing") nodeSpacing = value;
    else if (key == u"layoutRankSpacing") rankSpacing = value;
    else if (key == u"layoutPadding") padding = value;
    else return false;
    return true;
}

std::optional<int> LayoutValues::get(const QString& key) const {
    if (key == u"layoutFontSize") return fontSize;
    if (key == u"layoutNodeSpacing") return nodeSpacing;
    if (key == u"layoutRankSpacing") return rankSpacing;
    if (key == u"layoutPadding") return padding;
    return std::nullopt;
}

bool isDiagramBlock(const docedit::DocumentNode& node) {
    return dynamic_cast<const docedit::ParagraphNode*>(&node) && doc_codec::blockTypeIs(node, QStringLiteral("diagram"));
}

std::optional<Settings> readSettings(const docedit::DocumentNode& node) {
    const auto* p = dynamic_cast<const docedit::ParagraphNode*>(&node);
    if (!p || !doc_codec::blockTypeIs(node, QStringLiteral("diagram"))) return std::nullopt;
    return readSettings(p->text().text(), p->metadata());
}

Settings readSettings(const QString& text, const docedit::Metadata& meta) {
    Settings s;
    s.source = text;
    const QVariant language = meta.value(QStringLiteral("diagramLanguage"));
    if (language.metaType().id() == QMetaType::QString) s.language = language.toString();
    if (auto options = doc_codec::metaObject(meta.value(QStringLiteral("diagramOptions")))) {
        s.theme = detail::jsonText(*options, "theme");
        s.accentColor = detail::jsonText(*options, "accentColor");
        LayoutValues layout;
        for (const QString& key : layoutKeys()) {
            auto it = options->find(json::toStd(key));
            if (it == options->end()) continue;
            if (auto v = detail::wholeJson(*it)) layout.set(key, *v);
        }
        if (layout.any()) s.layout = layout;
    }
    s.displayWidth = detail::finiteNumber(meta.value(QStringLiteral("diagramWidth")));
    s.renderWidth = detail::wholeNumber(meta.value(QStringLiteral("diagramRenderWidth")));
    const QVariant align = meta.value(QStringLiteral("diagramAlign"));
    if (align.metaType().id() == QMetaType::QString) s.align = align.toString();
    return s;
}

QString cleanZwsp(const QString& text) { return QString(text).remove(doc_codec::kZwsp); }

std::optional<QString> detectDiagramType(const QString& source) {
    static const std::pair<const char*, const char*> kinds[] = {
        {"graph ", "flowchart"},
        {"flowchart", "flowchart"},
        {"sequencediagram", "sequence"},
        {"classdiagram", "class"},
        {"statediagram", "state"},
        {"erdiagram", "er"},
        {"gantt", "gantt"},
        {"pie", "pie"},
        {"mindmap", "mindmap"},
        {"gitgraph", "gitgraph"},
        {"timeline", "timeline"},
        {"journey", "journey"},
        {"quadrantchart", "quadrant"},
        {"xychart", "xychart"},
        {"block-beta", "block"},
        {"sankey", "sankey"},
        {"requirementdiagram", "requirement"},
        {"c4context", "c4"},
        {"c4container", "c4"},
        {"c4component", "c4"},
        {"c4dynamic", "c4"},
        {"c4deployment", "c4"},
        {"zenuml", "zenuml"},
        {"packet", "packet"},
        {"architecture", "architecture"},
    };
    for (const QString& raw : source.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("%%")) || line.startsWith(QLatin1String("---"))) continue;
        const QString lower = line.toLower();
        for (const auto& [prefix, type] : kinds) {
            if (lower.startsWith(QLatin1String(prefix))) return QString::fromLatin1(type);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool isBackendInitFailure(const QString& message) {
    static const char* markers[] = {"WebView init failed",
                                    "WebView controller not ready",
                                    "WebView screenshot returned empty",
                                    "No diagram render backend",
                                    "All diagram backends failed",
                                    "mmdc not found",
                                    "mmdr not found",
                                    "Process error",
                                    "not installed",
                                    "not available"};
    for (const char* m : markers) {
        if (message.contains(QLatin1String(m), Qt::CaseInsensitive)) return true;
    }
    return false;
}

QColor parseHex(const std::optional<QString>& text, const QColor& fallback) {
    if (!text || text->isEmpty()) return fallback;
    QString digits = QString(*text).remove(QLatin1Char('#'));
    if (digits.size() == 6) digits.prepend(QStringLiteral("FF"));
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,16}\\z"));
    if (!hexDigits.match(digits).hasMatch()) return fallback;
    // The colour is the number's low four bytes: alpha, red, green, blue.
    const uint value = static_cast<uint>(digits.toULongLong(nullptr, 16) & 0xFFFFFFFFull);
    return QColor::fromRgba(value);
}

std::optional<QString> validateAccentHex(const QString& text) {
    QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('#'))) t.prepend(QLatin1Char('#'));
    t = t.toUpper();
    static const QRegularExpression six(QStringLiteral("^#[0-9A-F]{6}\\z"));
    static const QRegularExpression three(QStringLiteral("^#[0-9A-F]{3}\\z"));
    if (six.match(t).hasMatch()) return t;
    if (three.match(t).hasMatch()) {
        QString out = QStringLiteral("#");
        for (int i = 1; i < 4; ++i) out += QString(2, t.at(i));
        return out;
    }
    return std::nullopt;
}

std::optional<int> parseCustomRenderWidth(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,9}\\z"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch()) return std::nullopt;
    const int v = t.toInt();
    if (v < kMinCustomRenderWidth || v > kMaxCustomRenderWidth) return std::nullopt;
    return v;
}

Json renderOptions(const RenderInputs& in) {
    Json o = Json::object();
    o["paperColor"] = json::toStd(in.paperHex);
    o["inkColor"] = json::toStd(in.inkHex);
    o["theme"] = json::toStd(in.theme);
    if (in.renderWidth) o["renderWidth"] = *in.renderWidth;
    if (in.theme == u"custom") {
        if (in.accentColor) o["accentColor"] = json::toStd(*in.accentColor);
        const Json layout = in.layout.toJson();
        if (layout.is_object()) {
            for (auto it = layout.begin(); it != layout.end(); ++it) o[it.key()] = it.value();
        }
    }
    return o;
}

QString renderSignature(const RenderInputs& in) {
    QStringList parts{in.paperHex, in.inkHex, in.theme,
                      in.renderWidth ? QString::number(*in.renderWidth) : QString()};
    if (in.theme == u"custom") parts << in.accentColor.value_or(QString());
    return parts.join(QLatin1Char('|'));
}

double clampDisplayWidth(double w) {
    if (!std::isfinite(w)) return kMinDisplayWidth;
    return std::clamp(w, kMinDisplayWidth, kMaxDisplayWidth);
}

double previewBoxWidth(std::optional<double> displayWidth, double available) {
    const double upper = std::max(0.0, available - 16);
    if (!displayWidth || !std::isfinite(*displayWidth)) return upper;
    // On a column narrower than 96 the upper bound wins.
    return std::min(std::max(*displayWidth, kMinDisplayWidth), upper);
}

double editorHeight(int lines, std::optional<double> override) {
    if (override) return *override;
    return std::clamp(lines * 19.5 + 40, 160.0, 480.0);
}

double clampEditorHeight(double h) { return std::clamp(h, kMinEditorHeight, kMaxEditorHeight); }

double splitCodeWidth(double ratio, double bodyWidth) {
    const double w = bodyWidth - 6;
    return std::clamp(ratio * w, 120.0, std::max(120.0, w - 120));
}

double fullscreenCodeWidth(double ratio, double bodyWidth) {
    const double w = bodyWidth - 6;
    if (w < 400) return 200;
    return std::clamp(w * ratio, 200.0, w - 200);
}

double dragSplitRatio(double ratio, double bodyWidth, double dx) {
    const double w = bodyWidth - 6;
    if (w <= 0) return ratio;
    return std::clamp((ratio * w + dx) / w, 0.2, 0.8);
}

double scrolledPreviewScale(double scale, double deltaY) {
    const double next = scale + (deltaY > 0 ? -0.1 : 0.1);
    // Steps of a tenth stay on tenths (three steps down from 1.0 read 0.7).
    return std::clamp(std::round(next * 100) / 100, kMinPreviewScale, kMaxPreviewScale);
}

double zoomedCodeFontSize(double size, int steps) {
    if (steps == 0) return kDefaultCodeFontSize;
    return std::clamp(size + steps, kMinCodeFontSize, kMaxCodeFontSize);
}

int lineCount(const QString& text) { return int(text.count(QLatin1Char('\n'))) + 1; }

QString themeLabel(const QString& id) {
    if (id == u"modern") return bilingual(QStringLiteral("Modern"), QStringLiteral("现代"));
    if (id == u"minimal") return bilingual(QStringLiteral("Minimal"), QStringLiteral("极简"));
    if (id == u"blueprint") return bilingual(QStringLiteral("Blueprint"), QStringLiteral("蓝图"));
    if (id == u"pastel") return bilingual(QStringLiteral("Pastel"), QStringLiteral("柔彩"));
    if (id == u"custom") return bilingual(QStringLiteral("Custom"), QStringLiteral("自定义"));
    return id;
}

QString themeDescription(const QString& id) {
    if (id == u"modern") {
        return bilingual(QStringLiteral("Rounded corners, soft fills, smooth curves"), QStringLiteral("圆角、柔和填充、平滑曲线"));
    }
    if (id == u"minimal") return bilingual(QStringLiteral("Thin lines, no fills, monochrome"), QStringLiteral("细线条、无填充、黑白色调"));
    if (id == u"blueprint") {
        return bilingual(QStringLiteral("Deep navy background, technical style"), QStringLiteral("深蓝底色、工程图风格"));
    }
    if (id == u"pastel") return bilingual(QStringLiteral("Candy colors, rounded and playful"), QStringLiteral("糖果色系、圆润活泼"));
    if (id == u"custom") return bilingual(QStringLiteral("Choose your own accent color"), QStringLiteral("选择自定义主题色"));
    return {};
}

const QStringList& accentSwatches() {
    static const QStringList swatches{"#3B82F6", "#8B5CF6", "#EC4899", "#EF4444", "#F97316", "#EAB308",
                                      "#22C55E", "#14B8A6", "#06B6D4", "#6366F1", "#A855F7", "#F43F5E"};
    return swatches;
}

QList<LayoutSlider> layoutSliders() {
    const QStringList flowSeq{QStringLiteral("flowchart"), QStringLiteral("sequence")};
    return {
        {QStringLiteral("layoutFontSize"), bilingual(QStringLiteral("Font Size"), QStringLiteral("字号")), 10, 22, 14, {}},
        {QStringLiteral("layoutNodeSpacing"), bilingual(QStringLiteral("Node Gap"), QStringLiteral("节点间距")), 15, 120, 45,
         flowSeq},
        {QStringLiteral("layoutRankSpacing"), bilingual(QStringLiteral("Layer Gap"), QStringLiteral("层间距")), 20, 150, 65,
         flowSeq},
        {QStringLiteral("layoutPadding"), bilingual(QStringLiteral("Padding"), QStringLiteral("内边距")), 4, 50, 20,
         {QStringLiteral("flowchart"), QStringLiteral("class"), QStringLiteral("state"), QStringLiteral("mindmap"),
          QStringLiteral("block"), QStringLiteral("er"), QStringLiteral("gantt")}},
    };
}

bool sliderEnabled(const LayoutSlider& slider, const std::optional<QString>& diagramType) {
    if (!diagramType || diagramType->isEmpty() || slider.types.isEmpty()) return true;
    return slider.types.contains(*diagramType);
}

QString renderWidthLabel(std::optional<int> width) {
    if (!width) return bilingual(QStringLiteral("Auto"), QStringLiteral("自适应"));
    return QString::number(*width) + QStringLiteral("px");
}

QList<WidthEntry> renderWidthMenu(std::optional<int> current, bool fullscreen) {
    const int now = current.value_or(-1);
    QList<WidthEntry> out{{-1, renderWidthLabel(std::nullopt), now == -1}};
    for (int w : {600, 800, 1200, 1600}) out << WidthEntry{w, renderWidthLabel(w), now == w};
    out << WidthEntry{-2, fullscreen ? bilingual(QStringLiteral("Custom..."), QStringLiteral("自定义..."))
                                     : QStringLiteral("Custom..."),
                      false};
    return out;
}

QList<BlockMenuItem> contextMenu(bool hasPng, bool hasSvg, const QString& align, bool hasDisplayWidth) {
    auto item = [](const char* id, const char* icon, const QString& en, const QString& zh) {
        return BlockMenuItem{QString::fromLatin1(id), QString::fromLatin1(icon), bilingual(en, zh)};
    };
    auto tick = [&](const char* which) -> std::optional<QString> {
        if (align == QLatin1String(which)) return QStringLiteral("✓");
        return std::nullopt;
    };
    QList<BlockMenuItem> out;
    out << item("edit", "edit", QStringLiteral("Edit"), QStringLiteral("编辑")) << BlockMenuItem::separator();
    if (hasPng) out << item("copy_image", "content_copy", QStringLiteral("Copy Image"), QStringLiteral("复制图片"));
    if (hasPng || hasSvg) {
        out << item("save_as", "save", QStringLiteral("Save As..."), QStringLiteral("另存为..."))
            << BlockMenuItem::separator();
    }
    BlockMenuItem left = item("align_left", "format_align_left", QStringLiteral("Align Left"), QStringLiteral("左对齐"));
    left.trailing = tick("left");
    BlockMenuItem centre = item("align_center", "format_align_center", QStringLiteral("Align Center"), QStringLiteral("居中"));
    centre.trailing = tick("center");
    BlockMenuItem right = item("align_right", "format_align_right", QStringLiteral("Align Right"), QStringLiteral("右对齐"));
    right.trailing = tick("right");
    out << left << centre << right << BlockMenuItem::separator();
    out << item("copy_code", "code", QStringLiteral("Copy Code"), QStringLiteral("复制代码"))
        << item("duplicate", "content_copy", QStringLiteral("Duplicate"), QStringLiteral("复制图表块"));
    if (hasDisplayWidth) out << item("reset_size", "aspect_ratio", QStringLiteral("Reset Size"), QStringLiteral("重置大小"));
    out << BlockMenuItem::separator();
    BlockMenuItem del = item("delete", "delete", QStringLiteral("Delete"), QStringLiteral("删除"));
    del.danger = true;
    out << del;
    return out;
}

QString builtInRendererFailureText() {
    return bilingual(QStringLiteral("The built-in diagram renderer could not start."),
                     QStringLiteral("内置图表渲染器未能启动。"));
}

bool messageExpandable(const QString& message) {
    return message.size() > 120 || message.contains(QLatin1Char('\n'));
}

ErrorCard errorCard(const DiagramRenderResult& result) {
    ErrorCard card;
    const DiagramDiagnostic* first = nullptr;
    for (const auto& d : result.diagnostics) {
        if (d.level == DiagramDiagnosticLevel::error) {
            first = &d;
            break;
        }
    }
    if (!first) return card;
    QStringList details;
    for (const auto& d : result.diagnostics) {
        details << QStringLiteral("[%1] %2").arg(d.level == DiagramDiagnosticLevel::error ? QStringLiteral("error")
                                                                                           : QStringLiteral("info"),
                                                  d.message);
    }
    card.details = details.join(QLatin1Char('\n'));
    card.message = first->message;
    if (isBackendInitFailure(first->message)) {
        card.kind = ErrorCard::Kind::guidance;
        card.namesBuiltInRenderer = card.details.contains(QLatin1String("WebView"));
    } else {
        card.kind = ErrorCard::Kind::simple;
        card.expandable = messageExpandable(first->message);
    }
    return card;
}

QString errorBarText(const DiagramRenderResult& result) {
    QStringList messages;
    for (const auto& d : result.diagnostics) messages << d.message;
    return messages.join(QStringLiteral("; "));
}

}  // namespace diagram_block
