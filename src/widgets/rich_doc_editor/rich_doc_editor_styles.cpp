// The state's stylesheet cache, its wrapping styler, link colour and line metrics.
#include "utils/color_utils.h"

#include <QtCore/QPointer>
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

const RichDocStylesheet& RichDocEditorState::getOrBuildStylesheet() {
    RichDocStyleInputs in;
    in.runtimeFontSize = runtimeFontSize_;
    in.fontFamily = params_.fontFamily;
    in.lineHeight = params_.lineHeight;
    in.ligature = params_.ligature;
    in.fontColorHex = params_.fontColorHex;
    in.paperColorHex = params_.paperColorHex;
    in.textAlign = params_.textAlign;
    if (cachedStylesheet_ && cachedStylesheet_->inputs().sameKey(in)) return *cachedStylesheet_;
    // Read through the state so a new parameter set or title list applies
    // without a rebuild.
    QPointer<RichDocEditorState> self(this);
    in.lined = [self] { return self && self->params_.lined; };
    in.titleExists = [self](const QString& lower) { return self && self->lowerTitles_.contains(lower); };
    in.linkColor = [self] { return self ? self->linkColor() : QColor(Qt::blue); };
    cachedStylesheet_.emplace(std::move(in));
    ++stylesheetBuilds_;
    return *cachedStylesheet_;
}

double RichDocEditorState::headingSizeForLevel(int level) const {
    static const double kScale[] = {2.0, 1.8, 1.6, 1.4, 1.2};
    return runtimeFontSize_ * (level >= 1 && level <= 5 ? kScale[level - 1] : 1.0);
}

QColor RichDocEditorState::linkColor() const {
    const auto key = std::make_pair(params_.paperColorHex, params_.fontColorHex);
    if (linkColorKey_ != key) {
        linkColorKey_ = key;
        linkColor_ = QVcomputeAdaptiveLinkColor(colorFromHex(params_.fontColorHex, Qt::black),
                                                QVcolorFromHex(params_.paperColorHex));
    }
    return linkColor_;
}

RichTextStyle RichDocEditorState::styleRunForSurface(const docedit::AttributionList& attrs, RichTextStyle st) const {
    const QColor ink = colorFromHex(params_.fontColorHex, Qt::black);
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
        if (lowerTitles_.contains(target) || textColour) continue;
        // Links to notes that do not exist are drawn faded.
        if (st.color) st.color = QVwithOpacity(*st.color, st.color->alphaF() * 0.65);
        else st.color = QColor(ink.red(), ink.green(), ink.blue(), 153);
    }
    return st;
}

docedit::Stylesheet RichDocEditorState::surfaceStylesheet() {
    const RichDocStylesheet& sheet = getOrBuildStylesheet();
    QPointer<RichDocEditorState> self(this);
    docedit::Stylesheet s = sheet.toFramework([self](const docedit::AttributionList& attrs, RichTextStyle st) {
        return self ? self->styleRunForSurface(attrs, std::move(st)) : st;
    });
    s.documentPadding = editorDocumentPadding(params_).value_or(QMarginsF(0, 0, 0, 0));
    const QColor ink = colorFromHex(params_.fontColorHex, inkColorFor(params_.paperColorHex, params_.fontColorHex));
    s.selectionColor = QVwithOpacity(ink, 0.3);
    s.caretColor = suppressEditorCaret_ ? QColor(ink.red(), ink.green(), ink.blue(), 0) : ink;
    return s;
}

EditorLineMetrics RichDocEditorState::lineMetrics(double textScale) {
    const double scaled = runtimeFontSize_ * textScale;
    const auto key = std::make_tuple(params_.fontFamily, scaled, params_.lineHeight);
    if (lineMetricsKey_ != key) {
        lineMetricsKey_ = key;
        cachedLineMetrics_ = measureEditorLineMetrics(params_.fontFamily, scaled, params_.lineHeight);
    }
    return cachedLineMetrics_;
}

EditorTypography RichDocEditorState::typography() {
    EditorTypography t;
    t.fontSize = runtimeFontSize_;
    t.lineHeight = params_.lineHeight;
    t.lined = params_.lined;
    t.paperColor = QVcolorWithFallback(params_.paperColorHex, Qt::white);
    t.inkColor = colorFromHex(params_.fontColorHex, inkColorFor(params_.paperColorHex, params_.fontColorHex));
    t.ruleUnitPx = lineMetrics().lineHeight;
    return t;
}
