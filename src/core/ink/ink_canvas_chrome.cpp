#include "core/ink/ink_canvas_chrome.h"

#include "core/ink/ink_canvas_selection.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"


#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_canvas_chrome {

bool penLike(InkTool t) {
    return t == InkTool::pen || t == InkTool::pencil || t == InkTool::marker || t == InkTool::highlighter;
}

constexpr double kButton = 36;
constexpr double kChipBoxW = 40;
constexpr double kChipBoxH = 36;
constexpr double kDivider = 9;

}  // namespace tessik::detail_ink_canvas_chrome

namespace chrome_detail = tessik::detail_ink_canvas_chrome;

InkChromeLayout inkChromeLayoutFor(std::optional<double> width) {
    return width && std::isfinite(*width) && *width < 500 ? InkChromeLayout::dock : InkChromeLayout::rail;
}

double inkActiveAlphaForPaper(const QColor& paper) { return QVrelativeLuminance(paper) > 0.5 ? 0.12 : 0.2; }

QString inkToolLabel(InkTool tool) {
    switch (tool) {
        case InkTool::pen: return bilingual(QStringLiteral("Pen"), QStringLiteral("画笔"));
        case InkTool::highlighter: return bilingual(QStringLiteral("Highlighter"), QStringLiteral("荧光笔"));
        case InkTool::eraserVector:
        case InkTool::eraserPixel: return bilingual(QStringLiteral("Eraser"), QStringLiteral("橡皮"));
        case InkTool::pencil: return bilingual(QStringLiteral("Pencil"), QStringLiteral("铅笔"));
        case InkTool::marker: return bilingual(QStringLiteral("Marker"), QStringLiteral("马克笔"));
        case InkTool::select: return bilingual(QStringLiteral("Select"), QStringLiteral("选择"));
        case InkTool::fill: return bilingual(QStringLiteral("Fill"), QStringLiteral("填充"));
        case InkTool::text: return bilingual(QStringLiteral("Text"), QStringLiteral("文字"));
        case InkTool::sticker: return bilingual(QStringLiteral("Decoration"), QStringLiteral("装饰"));
    }
    return {};
}

QString inkToolGlyph(InkTool tool) {
    switch (tool) {
        case InkTool::pen: return QStringLiteral("edit_outlined");
        case InkTool::highlighter: return QStringLiteral("border_color");
        case InkTool::eraserVector:
        case InkTool::eraserPixel: return QStringLiteral("auto_fix_off");
        case InkTool::pencil: return QStringLiteral("create_outlined");
        case InkTool::marker: return QStringLiteral("brush_outlined");
        case InkTool::select: return QStringLiteral("highlight_alt");
        case InkTool::fill: return QStringLiteral("format_color_fill");
        case InkTool::text: return QStringLiteral("title");
        case InkTool::sticker: return QStringLiteral("note_alt_outlined");
    }
    return {};
}

bool InkCanvasChrome::enabled() const { return s_.loadPhase() == InkLoadPhase::ready && !s_.readOnly(); }

const InkPenPreset& InkCanvasChrome::presetById(const QString& id) {
    const QList<InkPenPreset>& all = InkPenPreset::builtIn();
    for (const InkPenPreset& p : all)
        if (p.id == id) return p;
    return all.front();
}

bool InkCanvasChrome::isRailPenToolActive(InkTool tool) const {
    if (s_.tool() != tool) return false;
    if (!activePresetId_) return true;
    const InkPenPreset& p = presetById(*activePresetId_);
    if (tool == InkTool::pen) return p.family == InkPenFamily::fineTip;
    if (tool == InkTool::highlighter) return p.family == InkPenFamily::highlighters;
    return true;
}

bool InkCanvasChrome::isMorePensActive() const {
    if (s_.tool() == InkTool::pencil || s_.tool() == InkTool::marker) return true;
    if (!activePresetId_) return false;
    const InkPenFamily f = presetById(*activePresetId_).family;
    return f != InkPenFamily::fineTip && f != InkPenFamily::highlighters;
}

bool InkCanvasChrome::toolHasPrefs() const { return s_.hasPrefs(s_.tool()); }

quint32 InkCanvasChrome::chipColor() const { return toolHasPrefs() ? s_.prefsOf(s_.tool()).color : 0xFF111111; }

double InkCanvasChrome::chipWidth() const { return toolHasPrefs() ? s_.prefsOf(s_.tool()).width : 2.5; }

bool InkCanvasChrome::presetIsCurrent(const InkPenPreset& preset) const {
    if (preset.tool != s_.tool() || !toolHasPrefs()) return false;
    const InkToolPrefs p = s_.prefsOf(s_.tool());
    return p.color == preset.color && std::abs(p.width - preset.width) < 0.01;
}

void InkCanvasChrome::pickPreset(const InkPenPreset& preset) {
    activePresetId_ = preset.id;
    s_.setTool(preset.tool);
    s_.setPrefs(preset.tool, {preset.color, preset.width});
    layOut(block_, offered_);
}

void InkCanvasChrome::selectTool(InkTool tool) {
    s_.setTool(tool);
    layOut(block_, offered_);
}

void InkCanvasChrome::toggleToolBack(InkTool tool) { selectTool(s_.tool() == tool ? InkTool::pen : tool); }

InkChromeRequest InkCanvasChrome::tap(const QString& id) {
    const InkChromeControl* c = control(id);
    if (!c || !c->enabled || c->kind == InkChromeControl::Kind::divider) return InkChromeRequest::none;
    if (id == u"pen" || id == u"highlighter" || id == u"pencil" || id == u"marker") {
        activePresetId_.reset();
        selectTool(id == u"pen"           ? InkTool::pen
                   : id == u"highlighter" ? InkTool::highlighter
                   : id == u"pencil"      ? InkTool::pencil
                                          : InkTool::marker);
    } else if (id == u"eraserVector") {
        toggleToolBack(InkTool::eraserVector);
    } else if (id == u"eraserPixel") {
        toggleToolBack(InkTool::eraserPixel);
    } else if (id == u"select") {
        s_.selection().clearAll();
        selectTool(s_.tool() == InkTool::select ? InkTool::pen : InkTool::select);
    } else if (id == u"fill") {
        toggleToolBack(InkTool::fill);
    } else if (id == u"text") {
        toggleToolBack(InkTool::text);
    } else if (id == u"sticker") {
        return InkChromeRequest::stickerPanel;
    } else if (id == u"selectMode") {
        s_.selection().toggleMode();
        layOut(block_, offered_);
    } else if (id == u"morePens") {
        return InkChromeRequest::morePensMenu;
    } else if (id == u"colorChip") {
        return InkChromeRequest::colorPopover;
    } else if (id == u"widthChip") {
        return InkChromeRequest::widthPopover;
    } else if (id == u"settings") {
        return InkChromeRequest::canvasSettingsPopover;
    } else if (id == u"more") {
        return InkChromeRequest::moreActionsPopover;
    } else if (id == u"layers") {
        return InkChromeRequest::layersPopover;
    } else if (id == u"fitWidth") {
        s_.viewport().setMatrix(s_.viewport().fitWidthMatrix());
    } else if (id == u"fitAll") {
        s_.resetView();
    } else if (id == u"panMode") {
        s_.setNavMode(!s_.navMode());
        layOut(block_, offered_);
    } else if (id == u"undo") {
        s_.undo();
        layOut(block_, offered_);
    } else if (id == u"redo") {
        s_.redo();
        layOut(block_, offered_);
    } else if (id == u"expand") {
        dockExpanded_ = !dockExpanded_;
        layOut(block_, offered_);
    }
    return InkChromeRequest::none;
}

InkChromeControl InkCanvasChrome::button(const QString& id, const QString& glyph, const QString& tooltip, bool active,
                                         bool on) const {
    InkChromeControl c;
    c.id = id;
    c.glyph = glyph;
    c.tooltip = tooltip;
    c.active = active;
    c.enabled = on;
    return c;
}

InkChromeControl InkCanvasChrome::settingsButton(bool on) const {
    InkChromeControl c = button(QStringLiteral("settings"), QStringLiteral("tune"),
                                bilingual(QStringLiteral("Drawing settings"), QStringLiteral("画板设置")), false, on);
    c.kind = InkChromeControl::Kind::popoverButton;
    return c;
}

InkChromeControl InkCanvasChrome::moreButton(bool on) const {
    InkChromeControl c =
        button(QStringLiteral("more"), QStringLiteral("more_horiz"), bilingual(QStringLiteral("More"), QStringLiteral("更多")), false, on);
    c.kind = InkChromeControl::Kind::popoverButton;
    return c;
}

InkChromeControl InkCanvasChrome::layersButton(bool on) const {
    bool anyHidden = false;
    for (const InkLayer& l : s_.effectiveLayers()) anyHidden = anyHidden || !l.visible;
    InkChromeControl c = button(QStringLiteral("layers"), anyHidden ? QStringLiteral("layers_outlined") : QStringLiteral("layers"),
                                bilingual(QStringLiteral("Layers"), QStringLiteral("图层")), false, on);
    c.kind = InkChromeControl::Kind::popoverButton;
    return c;
}

InkChromeControl InkCanvasChrome::selectButton(bool on) const {
    const bool lasso = s_.selection().mode() == InkSelectMode::lasso;
    const QString mode = lasso ? bilingual(QStringLiteral("Lasso select"), QStringLiteral("套索框选"))
                               : bilingual(QStringLiteral("Rectangle select"), QStringLiteral("矩形框选"));
    return button(QStringLiteral("select"), QStringLiteral("highlight_alt"),
                  bilingual(QStringLiteral("Select"), QStringLiteral("选择")) + QStringLiteral(" · ") + mode,
                  s_.tool() == InkTool::select, on);
}

InkChromeControl InkCanvasChrome::fillButton(bool on) const {
    return button(QStringLiteral("fill"), QStringLiteral("format_color_fill"), bilingual(QStringLiteral("Fill"), QStringLiteral("填充")),
                  s_.tool() == InkTool::fill, on);
}

InkChromeControl InkCanvasChrome::selectModeButton(bool on) const {
    const bool lasso = s_.selection().mode() == InkSelectMode::lasso;
    return button(QStringLiteral("selectMode"), lasso ? QStringLiteral("gesture") : QStringLiteral("tab_unselected"),
                  lasso ? bilingual(QStringLiteral("Lasso select"), QStringLiteral("套索框选"))
                        : bilingual(QStringLiteral("Rectangle select"), QStringLiteral("矩形框选")),
                  lasso, on);
}

InkChromeControl InkCanvasChrome::penButton(InkTool tool) const {
    return button(inkToolName(tool), inkToolGlyph(tool), inkToolLabel(tool), isRailPenToolActive(tool), enabled());
}

QList<InkChromeControl> InkCanvasChrome::railControls() const {
    using K = InkChromeControl::Kind;
    const bool on = enabled();
    const InkTool t = s_.tool();
    QList<InkChromeControl> out;
    InkChromeControl divider;
    divider.kind = K::divider;
    out << penButton(InkTool::pen) << penButton(InkTool::highlighter);
    InkChromeControl more = button(QStringLiteral("morePens"), QStringLiteral("draw_outlined"),
                                   bilingual(QStringLiteral("More pens"), QStringLiteral("更多笔具")), isMorePensActive(), on);
    more.badge = true;
    out << more << divider;
    const bool colour = chrome_detail::penLike(t) || t == InkTool::fill || t == InkTool::text;
    if (colour) {
        InkChromeControl chip = button(QStringLiteral("colorChip"), {}, bilingual(QStringLiteral("Color"), QStringLiteral("颜色")),
                                       false, on);
        chip.kind = K::colorChip;
        out << chip;
    }
    if (chrome_detail::penLike(t)) {
        InkChromeControl chip = button(QStringLiteral("widthChip"), {},
                                       bilingual(QStringLiteral("Width"), QStringLiteral("画笔宽度")), false, on);
        chip.kind = K::widthChip;
        out << chip;
    }
    if (colour) out << divider;
    out << button(QStringLiteral("eraserVector"), QStringLiteral("auto_fix_off"),
                  bilingual(QStringLiteral("Whole stroke"), QStringLiteral("整笔")), t == InkTool::eraserVector, on)
        << button(QStringLiteral("eraserPixel"), QStringLiteral("cleaning_services_outlined"),
                  bilingual(QStringLiteral("Partial"), QStringLiteral("局部")), t == InkTool::eraserPixel, on)
        << divider << selectButton(on);
    if (t == InkTool::select) out << selectModeButton(on);
    out << fillButton(on)
        << button(QStringLiteral("text"), inkToolGlyph(InkTool::text), inkToolLabel(InkTool::text), t == InkTool::text, on)
        << button(QStringLiteral("sticker"), inkToolGlyph(InkTool::sticker), inkToolLabel(InkTool::sticker), false, on)
        << divider << layersButton(on) << divider;
    out << button(QStringLiteral("fitWidth"), QStringLiteral("width_full"),
                  bilingual(QStringLiteral("Fit width"), QStringLiteral("适合宽度")), false, on)
        << button(QStringLiteral("fitAll"), QStringLiteral("center_focus_strong_outlined"),
                  bilingual(QStringLiteral("Fit all"), QStringLiteral("适应全部")), false, on)
        << button(QStringLiteral("panMode"), QStringLiteral("open_with"),
                  bilingual(QStringLiteral("Pan mode"), QStringLiteral("平移模式")), s_.navMode(), on)
        << divider;
    out << button(QStringLiteral("undo"), QStringLiteral("undo_rounded"),
                  bilingual(QStringLiteral("Undo last stroke"), QStringLiteral("撤销上一笔")), false, on && s_.canUndo())
        << button(QStringLiteral("redo"), QStringLiteral("redo_rounded"),
                  bilingual(QStringLiteral("Redo last undone stroke"), QStringLiteral("恢复已撤销的一笔")), false,
                  on && s_.canRedo())
        << divider << settingsButton(on) << moreButton(on);
    return out;
}

QList<InkChromeControl> InkCanvasChrome::dockRow1() const {
    using K = InkChromeControl::Kind;
    const QList<InkChromeControl> rail = railControls();
    auto find = [&](const char* id) {
        for (const InkChromeControl& c : rail)
            if (c.id == QLatin1String(id)) return c;
        return InkChromeControl{};
    };
    const InkTool t = s_.tool();
    InkChromeControl divider;
    divider.kind = K::divider;
    QList<InkChromeControl> out;
    out << penButton(chrome_detail::penLike(t) ? t : InkTool::pen) << find("eraserVector") << find("select") << divider;
    for (const InkChromeControl& c : rail)
        if (c.kind == K::colorChip || c.kind == K::widthChip) out << c;
    out << divider << find("layers") << find("undo") << find("redo") << divider;
    out << button(QStringLiteral("expand"), dockExpanded_ ? QStringLiteral("unfold_less") : QStringLiteral("unfold_more"),
                  dockExpanded_ ? bilingual(QStringLiteral("Show fewer"), QStringLiteral("收起工具"))
                                : bilingual(QStringLiteral("More tools"), QStringLiteral("更多工具")),
                  dockExpanded_, true);
    return out;
}

QList<InkChromeControl> InkCanvasChrome::dockRow2() const {
    using K = InkChromeControl::Kind;
    const QList<InkChromeControl> rail = railControls();
    auto find = [&](const char* id) {
        for (const InkChromeControl& c : rail)
            if (c.id == QLatin1String(id)) return c;
        return InkChromeControl{};
    };
    const InkTool t = s_.tool();
    const InkTool dockPen = chrome_detail::penLike(t) ? t : InkTool::pen;
    QList<InkChromeControl> out;
    for (InkTool pen : {InkTool::pen, InkTool::highlighter})
        if (pen != dockPen) out << penButton(pen);
    out << find("morePens") << find("eraserPixel") << find("fill") << find("text") << find("sticker");
    InkChromeControl divider;
    divider.kind = K::divider;
    out << divider << find("fitWidth") << find("fitAll") << find("settings");
    if (t == InkTool::select) out << find("selectMode");
    out << divider << find("more");
    return out;
}

void InkCanvasChrome::layOut(const QSizeF& block, std::optional<double> offeredWidth) {
    using K = InkChromeControl::Kind;
    using namespace chrome_detail;
    block_ = block;
    offered_ = offeredWidth;
    layout_ = inkChromeLayoutFor(offeredWidth);
    controls_.clear();
    status_ = {};
    if (layout_ == InkChromeLayout::rail) {
        frame_ = QRectF(8, 8, kRailWidth, std::max(0.0, block.height() - 16));
        QList<InkChromeControl> list = railControls();
        double content = 8;
        for (const InkChromeControl& c : list)
            content += c.kind == K::divider ? kDivider : (c.kind == K::button ? kButton + 2 : kChipBoxH);
        railScroll_ = std::clamp(railScroll_, 0.0, std::max(0.0, content - frame_.height()));
        double y = frame_.top() + 4 - railScroll_;
        for (InkChromeControl& c : list) {
            if (c.kind == K::divider) {
                c.rect = QRectF(frame_.left() + 6, y + 4, kRailWidth - 12, 1);
                y += kDivider;
            } else if (c.kind == K::button) {
                c.rect = QRectF(frame_.left() + (kRailWidth - kButton) / 2, y + 1, kButton, kButton);
                y += kButton + 2;
            } else {
                c.rect = QRectF(frame_.left() + (kRailWidth - kChipBoxW) / 2, y, kChipBoxW, kChipBoxH);
                y += kChipBoxH;
            }
            controls_ << c;
        }
        const QString line = statusText();
        const double text = std::min(320.0, measureText ? measureText(line) : 6.5 * line.size());
        status_ = QRectF(60, 8, 10 + 13 + 6 + text + 10, kStatusHeight);
        return;
    }
    const double h = dockExpanded_ ? 2 * kRowHeight : kRowHeight;
    frame_ = QRectF(0, block.height() - h, block.width(), h);
    auto row = [&](QList<InkChromeControl> list, double top, double& scroll) {
        double content = 8;
        for (const InkChromeControl& c : list)
            content += c.kind == K::divider ? kDivider : (c.kind == K::button ? kButton + 4 : kChipBoxW);
        scroll = std::clamp(scroll, 0.0, std::max(0.0, content - block.width()));
        double x = 4 - scroll;
        for (InkChromeControl& c : list) {
            if (c.kind == K::divider) {
                c.rect = QRectF(x + 4, top + 8, 1, kRowHeight - 16);
                x += kDivider;
            } else if (c.kind == K::button) {
                c.rect = QRectF(x + 2, top + (kRowHeight - kButton) / 2, kButton, kButton);
                x += kButton + 4;
            } else {
                c.rect = QRectF(x, top + (kRowHeight - kChipBoxH) / 2, kChipBoxW, kChipBoxH);
                x += kChipBoxW;
            }
            controls_ << c;
        }
    };
    row(dockRow1(), block.height() - kRowHeight, rowScroll_[0]);
    if (dockExpanded_) row(dockRow2(), block.height() - 2 * kRowHeight, rowScroll_[1]);
}

const InkChromeControl* InkCanvasChrome::controlAt(const QPointF& p) const {
    if (!frame_.contains(p)) return nullptr;
    for (const InkChromeControl& c : controls_)
        if (c.kind != InkChromeControl::Kind::divider && c.rect.contains(p)) return &c;
    return nullptr;
}

const InkChromeControl* InkCanvasChrome::control(const QString& id) const {
    for (const InkChromeControl& c : controls_)
        if (c.id == id) return &c;
    return nullptr;
}

bool InkCanvasChrome::isPenButton(const QString& id) {
    return id == u"pen" || id == u"highlighter" || id == u"pencil" || id == u"marker";
}

bool InkCanvasChrome::covers(const QPointF& p) const { return frame_.contains(p) || status_.contains(p); }

bool InkCanvasChrome::scroll(const QPointF& at, double delta) {
    if (!frame_.contains(at)) return false;
    if (layout_ == InkChromeLayout::rail) railScroll_ += delta;
    else rowScroll_[at.y() >= block_.height() - kRowHeight ? 0 : 1] += delta;
    layOut(block_, offered_);
    return true;
}

QString InkCanvasChrome::statusText() const {
    QStringList parts;
    parts << inkToolLabel(s_.tool());
    const QList<InkLayer> layers = s_.effectiveLayers();
    if (layers.size() > 1) {
        int position = 1;
        for (int i = 0; i < layers.size(); ++i)
            if (layers[i].id == s_.effectiveActiveLayerId()) position = i + 1;
        parts << QStringLiteral("L %1/%2").arg(position).arg(layers.size());
    }
    const InkCanvasAttrs& a = s_.attrs();
    parts << QStringLiteral("%1×%2").arg(qint64(a.width)).arg(qint64(a.height));
    const long percent = std::lround(s_.viewport().matrix().scale * 100);
    if (percent != 100) parts << QStringLiteral("%1%").arg(percent);
    const qsizetype n = s_.strokes().size();
    if (n == 0) parts << bilingual(QStringLiteral("No strokes"), QStringLiteral("暂无笔迹"));
    else if (n == 1) parts << bilingual(QStringLiteral("1 stroke"), QStringLiteral("1 笔"));
    else parts << QString::number(n) + bilingual(QStringLiteral(" strokes"), QStringLiteral(" 笔"));
    return parts.join(QStringLiteral(" · "));
}
