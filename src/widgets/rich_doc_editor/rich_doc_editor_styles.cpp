#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"

#include "utils/color_utils.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QPointer>

#include <algorithm>

EditorStyles::EditorStyles(EditorContext& context, EditorStylesHost& host) : context_(context), host_(host) {}

const RichDocStylesheet& EditorStyles::getOrBuildStylesheet() {
    RichDocStyleInputs in;
    in.runtimeFontSize = runtimeFontSize_;
    in.fontFamily = context_.params().fontFamily;
    in.lineHeight = context_.params().lineHeight;
    in.ligature = context_.params().ligature;
    in.fontColorHex = context_.params().fontColorHex;
    in.paperColorHex = context_.params().paperColorHex;
    in.textAlign = context_.params().textAlign;
    if (cachedStylesheet_ && cachedStylesheet_->inputs().sameKey(in)) return *cachedStylesheet_;
    // Read through the state so a new parameter set or title list applies
    // without a rebuild.
    QPointer<EditorStyles> self(this);
    in.lined = [self] { return self && self->context_.params().lined; };
    in.titleExists = [self](const QString& lower) { return self && self->context_.params().existingNoteTitles.containsLowered(lower); };
    in.linkColor = [self] { return self ? self->linkColor() : QColor(Qt::blue); };
    cachedStylesheet_.emplace(std::move(in));
    ++stylesheetBuilds_;
    return *cachedStylesheet_;
}

double EditorStyles::headingSizeForLevel(int level) const {
    static const double kScale[] = {2.0, 1.8, 1.6, 1.4, 1.2};
    return runtimeFontSize_ * (level >= 1 && level <= 5 ? kScale[level - 1] : 1.0);
}

QColor EditorStyles::linkColor() const {
    const auto key = std::make_pair(context_.params().paperColorHex, context_.params().fontColorHex);
    if (linkColorKey_ != key) {
        linkColorKey_ = key;
        linkColor_ = QVcomputeAdaptiveLinkColor(colorFromHex(context_.params().fontColorHex, Qt::black),
                                                QVcolorFromHex(context_.params().paperColorHex));
    }
    return linkColor_;
}

RichTextStyle EditorStyles::styleRunForSurface(const docedit::AttributionList& attrs, RichTextStyle st) const {
    const QColor ink = colorFromHex(context_.params().fontColorHex, Qt::black);
    bool textColour = false, link = false, wikiSyntax = false;
    for (const auto& a : attrs) {
        if (dynamic_cast<const docedit::QvTextColorAttribution*>(a.get())) textColour = true;
        if (dynamic_cast<const docedit::LinkAttribution*>(a.get()) ||
            dynamic_cast<const docedit::WikiLinkAttribution*>(a.get()))
            link = true;
        if (dynamic_cast<const docedit::WikiSyntaxAttribution*>(a.get())) wikiSyntax = true;
    }
    if (st.color && st.color->alpha() != 0 && !textColour && !link) st.color = ink;
    if (wikiSyntax) {
        st.fontSize = 0.001;
        st.color = QColor(Qt::transparent);
        st.letterSpacing = 0;
        st.lineHeight = 0;
        st.collapsed = true;
        return st;
    }
    for (const auto& a : attrs) {
        auto wiki = dynamic_cast<const docedit::WikiLinkAttribution*>(a.get());
        if (!wiki) continue;
        QString target = wiki->target().toLower();
        const qsizetype hash = target.indexOf(QLatin1Char('#'));
        if (hash > 0) target.truncate(hash);
        if (context_.params().existingNoteTitles.containsLowered(target) || textColour) continue;
        // Links to notes that do not exist are drawn faded.
        if (st.color) st.color = QVwithOpacity(*st.color, st.color->alphaF() * 0.65);
        else st.color = QColor(ink.red(), ink.green(), ink.blue(), 153);
    }
    return st;
}

docedit::Stylesheet EditorStyles::surfaceStylesheet() {
    const RichDocStylesheet& sheet = getOrBuildStylesheet();
    QPointer<EditorStyles> self(this);
    docedit::Stylesheet s = sheet.toFramework([self](const docedit::AttributionList& attrs, RichTextStyle st) {
        return self ? self->styleRunForSurface(attrs, std::move(st)) : st;
    });
    s.documentPadding = editorDocumentPadding(context_.params()).value_or(QMarginsF(0, 0, 0, 0));
    const QColor ink = colorFromHex(context_.params().fontColorHex, inkColorFor(context_.params().paperColorHex, context_.params().fontColorHex));
    s.selectionColor = QVwithOpacity(ink, 0.3);
    s.caretColor = host_.suppressEditorCaret() ? QColor(ink.red(), ink.green(), ink.blue(), 0) : ink;
    return s;
}

EditorLineMetrics EditorStyles::lineMetrics(double textScale) {
    const double scaled = runtimeFontSize_ * textScale;
    const auto key = std::make_tuple(context_.params().fontFamily, scaled, context_.params().lineHeight);
    if (lineMetricsKey_ != key) {
        lineMetricsKey_ = key;
        cachedLineMetrics_ = measureEditorLineMetrics(context_.params().fontFamily, scaled, context_.params().lineHeight);
    }
    return cachedLineMetrics_;
}

EditorTypography EditorStyles::typography() {
    EditorTypography t;
    t.fontSize = runtimeFontSize_;
    t.lineHeight = context_.params().lineHeight;
    t.lined = context_.params().lined;
    t.paperColor = QVcolorWithFallback(context_.params().paperColorHex, Qt::white);
    t.inkColor = colorFromHex(context_.params().fontColorHex, inkColorFor(context_.params().paperColorHex, context_.params().fontColorHex));
    t.ruleUnitPx = lineMetrics().lineHeight;
    return t;
}

void EditorStyles::setRuntimeFontSize(double size) {
    size = std::clamp(size, 2.0, 128.0);
    if (size == runtimeFontSize_) return;
    runtimeFontSize_ = size;
    context_.requestRebuild();
    if (context_.params().onFontSizeChanged) context_.params().onFontSizeChanged(size);
}

bool EditorStyles::takeFontSize(double size) {
    if (size == runtimeFontSize_) return false;
    runtimeFontSize_ = size;
    return true;
}
