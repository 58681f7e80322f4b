#include "widgets/diagram/diagram_surface_controller.h"

#include "core/diagram/diagram_render_service.h"
#include "core/diagram/diagram_templates.h"
#include "core/diagram/diagram_themes.h"
#include "utils/bilingual.h"
#include "platform/file_open_dialog.h"
#include "utils/color_utils.h"
#include "widgets/blocks/live_block_view.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/diagram/diagram_fullscreen_controller.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtGui/QFontDatabase>

#include <algorithm>
#include <chrono>

namespace tessik::detail_diagram_surface {

QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace tessik::detail_diagram_surface

DiagramSurfaceController::DiagramSurfaceController(Inputs inputs, DiagramViewHooks hooks, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), hooks_(std::move(hooks)) {
    if (!hooks_.timers) hooks_.timers = TimerSource::system();
    // Read only here: later builds keep the surface's own values.
    displayWidth_ = inputs_.displayWidth;
    renderWidth_ = inputs_.renderWidth;
    currentTheme_ = inputs_.themeId;
    accentColor_ = inputs_.accentColor;
    if (inputs_.layout) layout_ = *inputs_.layout;
    code_ = diagram_block::cleanZwsp(inputs_.code);
    lineCount_ = diagram_block::lineCount(code_);
    renderSignature_ = diagram_block::renderSignature(renderInputs());
}

DiagramSurfaceController::~DiagramSurfaceController() {
    *alive_ = false;
    // The view goes first, while what its bindings read still exists.
    delete item_.data();
    pending_.clear();
    delete fullscreen_.data();
}

void DiagramSurfaceController::start() {
    if (hooks_.registerMenu) {
        QPointer<DiagramSurfaceController> self(this);
        hooks_.registerMenu(inputs_.nodeId, [self](QPointF at) -> QCoro::Task<> {
            if (self) self->showContextMenu(at);
            co_return;
        });
    }
    auto pending = triggerRender(code_);
}

void DiagramSurfaceController::update(const Inputs& next) {
    const bool codeChanged = next.code != inputs_.code;
    const bool look = next.paperHex != inputs_.paperHex || next.inkHex != inputs_.inkHex || next.align != inputs_.align;
    inputs_.paperHex = next.paperHex;
    inputs_.inkHex = next.inkHex;
    inputs_.align = next.align;
    inputs_.language = next.language;
    if (codeChanged) {
        inputs_.code = next.code;
        // An outside change is taken over only in preview; in the edit states the field is the user's.
        if (viewState_ == ViewState::preview) {
            setCodeFromHere(diagram_block::cleanZwsp(next.code));
            lineCount_ = diagram_block::lineCount(code_);
            auto pending = triggerRender(code_);
        }
    }
    checkSignature();
    if (codeChanged || look) Q_EMIT changed();
}

// A new paper or ink colour renders again once.
void DiagramSurfaceController::checkSignature() {
    const QString signature = diagram_block::renderSignature(renderInputs());
    if (signature == renderSignature_) return;
    renderSignature_ = signature;
    if (!code_.trimmed().isEmpty()) {
        QPointer<DiagramSurfaceController> self(this);
        later([self] {
            if (self) auto pending = self->triggerRender(self->code_);
        });
    }
}

void DiagramSurfaceController::later(std::function<void()> fn) {
    std::erase_if(pending_, [](const auto& h) { return !h; });
    pending_.push_back(hooks_.timers->startSingleShot(std::chrono::milliseconds(0), std::move(fn)));
}

QString DiagramSurfaceController::viewStateName() const {
    switch (viewState_) {
    case ViewState::edit: return QStringLiteral("edit");
    case ViewState::split: return QStringLiteral("split");
    case ViewState::preview: break;
    }
    return QStringLiteral("preview");
}

bool DiagramSurfaceController::showPlaceholder() const { return cleanSource().trimmed().isEmpty(); }

QString DiagramSurfaceController::errorKind() const {
    switch (card_.kind) {
    case diagram_block::ErrorCard::Kind::simple: return QStringLiteral("simple");
    case diagram_block::ErrorCard::Kind::guidance: return QStringLiteral("guidance");
    case diagram_block::ErrorCard::Kind::none: break;
    }
    return QStringLiteral("none");
}

bool DiagramSurfaceController::guidanceShowsDetails() const {
    return card_.details.contains(QLatin1String("[1]")) || card_.details.contains(QLatin1String("diag:")) ||
           card_.details.contains(QLatin1String("Attempt"));
}

QString DiagramSurfaceController::themeIcon() const {
    const DiagramTheme* theme = getDiagramThemeById(currentTheme_);
    return theme ? theme->icon : QStringLiteral("palette");
}

void DiagramSurfaceController::setHovering(bool on) {
    if (hovering_ == on) return;
    hovering_ = on;
    Q_EMIT changed();
}

void DiagramSurfaceController::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    Q_EMIT changed();
}

QColor DiagramSurfaceController::paperColor() const {
    return diagram_block::parseHex(inputs_.paperHex.isEmpty() ? std::nullopt : std::optional<QString>(inputs_.paperHex),
                                   QColor(Qt::white));
}

QColor DiagramSurfaceController::inkColor() const {
    if (!inputs_.inkHex.isEmpty()) return QVcolorFromHex(inputs_.inkHex);
    return QVgetHighContrastInkColor(paperColor());
}

bool DiagramSurfaceController::dark() const { return QVrelativeLuminance(paperColor()) < 0.5; }

void DiagramSurfaceController::setAvailableWidth(double w) {
    if (qFuzzyCompare(w + 1, availableWidth_ + 1)) return;
    availableWidth_ = w;
    Q_EMIT changed();
}

double DiagramSurfaceController::previewBoxWidth() const {
    const double available = std::max(0.0, availableWidth_ - 16);
    if (displayWidth_) return diagram_block::previewBoxWidth(displayWidth_, availableWidth_);
    return std::min(available, pictureWidth() > 0 ? pictureWidth() : available);
}

double DiagramSurfaceController::previewPictureWidth() const { return previewBoxWidth() * previewScale_; }

double DiagramSurfaceController::previewPictureHeight() const {
    if (pictureWidth() <= 0) return 0;
    return previewPictureWidth() * pictureHeight() / pictureWidth();
}

QString DiagramSurfaceController::monoFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* f : {"JetBrains Mono", "Consolas", "Courier New"}) {
            if (installed.contains(QLatin1String(f))) return QString::fromLatin1(f);
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

QVariantMap DiagramSurfaceController::texts() const {
    using tessik::detail_diagram_surface::t;
    return {
        {QStringLiteral("placeholder"), t("Click to add diagram", "点击添加流程图")},
        {QStringLiteral("doubleTap"), t("Double-tap to edit", "双击进入编辑")},
        {QStringLiteral("template"), t("Template", "模板")},
        {QStringLiteral("theme"), t("Diagram Theme", "图表主题")},
        {QStringLiteral("renderWidth"), t("Render Width", "渲染宽度")},
        {QStringLiteral("docs"), t("Mermaid Docs", "Mermaid 文档")},
        {QStringLiteral("renderTip"), t("Render preview (Ctrl+Enter)", "渲染预览 (Ctrl+Enter)")},
        {QStringLiteral("render"), t("Render", "渲染")},
        {QStringLiteral("edit"), t("Edit", "编辑")},
        {QStringLiteral("split"), t("Split View", "分屏")},
        {QStringLiteral("modified"), t("Code modified — press Ctrl+Enter to render preview", "代码已修改 — 按 Ctrl+Enter 渲染预览")},
        {QStringLiteral("noRenderer"), t("No diagram renderer available", "无可用的图表渲染器")},
        {QStringLiteral("builtInFailed"), diagram_block::builtInRendererFailureText()},
        {QStringLiteral("installCli"), t("Alternatively, install Mermaid CLI via npm:", "或者，通过 npm 安装 Mermaid CLI：")},
        {QStringLiteral("retry"), t("Retry", "重试")},
        {QStringLiteral("customWidthTitle"), t("Custom render width", "自定义渲染宽度")},
        {QStringLiteral("cancel"), t("Cancel", "取消")},
        {QStringLiteral("ok"), t("OK", "确定")},
        {QStringLiteral("accentTitle"), t("Accent Color", "主题色")},
        {QStringLiteral("layoutTitle"), t("Layout", "布局")},
        {QStringLiteral("hexHint"), t("e.g. #3B82F6", "例如 #3B82F6")},
        {QStringLiteral("fullscreenTitle"), QStringLiteral("Mermaid — ") + t("Fullscreen Edit", "全屏编辑")},
    };
}

QVariantList DiagramSurfaceController::templates() const {
    QVariantList out;
    for (const auto& tpl : kDiagramTemplates()) {
        out << QVariantMap{{QStringLiteral("key"), tpl.key},
                           {QStringLiteral("label"), diagramTemplateLabel(tpl.key)},
                           {QStringLiteral("icon"), diagramTemplateIcon(tpl.icon)},
                           {QStringLiteral("preview"), diagramTemplatePreview(tpl)}};
    }
    return out;
}

QVariantList DiagramSurfaceController::themes() const {
    QVariantList out;
    for (const auto& theme : kDiagramThemes()) {
        out << QVariantMap{{QStringLiteral("id"), theme.id},
                           {QStringLiteral("icon"), theme.icon},
                           {QStringLiteral("label"), diagram_block::themeLabel(theme.id)},
                           {QStringLiteral("description"), diagram_block::themeDescription(theme.id)},
                           {QStringLiteral("selected"), theme.id == currentTheme_}};
    }
    return out;
}

QVariantList DiagramSurfaceController::widthEntries() const { return diagramWidthEntries(renderWidth_, false); }

QVariantList DiagramSurfaceController::sliders() const {
    const auto type = diagram_block::detectDiagramType(code_);
    QVariantList out;
    for (const auto& s : diagram_block::layoutSliders()) {
        out << QVariantMap{{QStringLiteral("key"), s.key},
                           {QStringLiteral("label"), s.label},
                           {QStringLiteral("minimum"), s.minimum},
                           {QStringLiteral("maximum"), s.maximum},
                           {QStringLiteral("value"), layout_.get(s.key).value_or(s.fallback)},
                           {QStringLiteral("enabled"), diagram_block::sliderEnabled(s, type)}};
    }
    return out;
}

diagram_block::RenderInputs DiagramSurfaceController::renderInputs() const {
    diagram_block::RenderInputs in;
    in.paperHex = inputs_.paperHex;
    in.inkHex = inputs_.inkHex;
    in.theme = currentTheme_;
    in.renderWidth = renderWidth_;
    in.accentColor = accentColor_;
    in.layout = layout_;
    return in;
}

// ---- Rendering ---------------------------------------------------------------------

QCoro::Task<> DiagramSurfaceController::triggerRender(QString source) {
    if (source.trimmed().isEmpty()) {
        renders_.clear();
        card_ = {};
        Q_EMIT changed();
        co_return;
    }
    const Json options = diagram_block::renderOptions(renderInputs());
    auto pending = renders_.render(source, inputs_.language, options, hooks_.render);
    Q_EMIT changed();
    // Overtaken by a newer render, or the block went away.
    const std::optional<DiagramRenderResult> r = co_await std::move(pending);
    if (!r) co_return;
    card_ = diagram_block::errorCard(*r);
    codeModified_ = false;
    Q_EMIT changed();
    Q_EMIT heightChanged();
}

void DiagramSurfaceController::manualRender() {
    codeModified_ = false;
    auto pending = triggerRender(code_);
}

void DiagramSurfaceController::retry() {
    if (!code_.trimmed().isEmpty()) auto pending = triggerRender(code_);
}

// ---- States --------------------------------------------------------------------------

void DiagramSurfaceController::switchState(const QString& target, bool revertOnEscape) {
    if (target == u"edit") switchState(ViewState::edit, revertOnEscape);
    else if (target == u"split") switchState(ViewState::split, revertOnEscape);
    else switchState(ViewState::preview, revertOnEscape);
}

void DiagramSurfaceController::switchState(ViewState target, bool revertOnEscape) {
    const bool editing = viewState_ != ViewState::preview;
    if (!editing && target != ViewState::preview) codeAtEditStart_ = code_;
    if (editing && target == ViewState::preview && revertOnEscape) {
        setCodeFromHere(codeAtEditStart_);
        lineCount_ = diagram_block::lineCount(code_);
        codeEdited_ = false;
        if (hooks_.codeChanged) hooks_.codeChanged(code_);
        auto pending = triggerRender(code_);
    } else if (editing && target == ViewState::preview) {
        commitCodeToDocument();
        if (codeModified_) {
            auto pending = triggerRender(code_);
            codeModified_ = false;
        }
    }
    const bool changedState = viewState_ != target;
    viewState_ = target;
    Q_EMIT changed();
    if (changedState) Q_EMIT heightChanged();
    if (target != ViewState::preview) {
        if (hooks_.embeddedFocus) hooks_.embeddedFocus();
        Q_EMIT focusCodeRequested();
    } else if (editing) {
        if (hooks_.focusReturn) hooks_.focusReturn();
    }
}

void DiagramSurfaceController::commitCodeToDocument() {
    if (!codeEdited_) return;
    if (composing_) {
        // An input method still composes: write once it has committed.
        QPointer<DiagramSurfaceController> self(this);
        later([self] {
            if (self && !self->disposed_) self->commitCodeToDocument();
        });
        return;
    }
    codeEdited_ = false;
    if (hooks_.codeChanged) hooks_.codeChanged(code_);
}

void DiagramSurfaceController::setComposing(bool composing) { composing_ = composing; }

void DiagramSurfaceController::setCodeFromHere(const QString& text) {
    code_ = text;
    Q_EMIT codeReset();
}

void DiagramSurfaceController::codeEdited(const QString& text) {
    code_ = text;
    codeEdited_ = true;
    codeModified_ = true;
    const int lines = diagram_block::lineCount(code_);
    const bool taller = lines != lineCount_;
    lineCount_ = lines;
    Q_EMIT changed();
    if (taller) Q_EMIT heightChanged();
}

void DiagramSurfaceController::caretMoved(int position) {
    const int line = diagramCaretLine(code_, position);
    if (line == cursorLine_) return;
    cursorLine_ = line;
    Q_EMIT changed();
}

QVariantMap DiagramSurfaceController::handleCodeKey(int key, int modifiers, int selectionStart, int selectionEnd) {
    QVariantMap answer = diagramCodeKey(code_, key, modifiers, selectionStart, selectionEnd, false);
    if (answer.value(QStringLiteral("render")).toBool()) manualRender();
    if (answer.contains(QStringLiteral("zoom"))) {
        codeFontSize_ = diagram_block::zoomedCodeFontSize(codeFontSize_, answer.value(QStringLiteral("zoom")).toInt());
        Q_EMIT changed();
        Q_EMIT heightChanged();
    }
    if (answer.contains(QStringLiteral("text"))) {
        setCodeFromHere(answer.value(QStringLiteral("text")).toString());
        codeEdited(code_);
    }
    return answer;
}

void DiagramSurfaceController::codeFocusChanged(bool focused) {
    if (focused == codeFocused_) return;
    codeFocused_ = focused;
    if (focused && hooks_.embeddedFocus) hooks_.embeddedFocus();
    if (!focused && hooks_.focusReturn) hooks_.focusReturn();
}

void DiagramSurfaceController::toggleErrorExpanded() {
    errorExpanded_ = !errorExpanded_;
    Q_EMIT changed();
    Q_EMIT heightChanged();
}

void DiagramSurfaceController::tapPreview() {
    if (showPlaceholder()) switchState(ViewState::split);
}

void DiagramSurfaceController::tapOutside() {
    if (viewState_ != ViewState::preview && !fullscreen_) switchState(ViewState::preview);
}

void DiagramSurfaceController::scrollPreview(double deltaY) {
    previewScale_ = diagram_block::scrolledPreviewScale(previewScale_, deltaY);
    Q_EMIT changed();
    Q_EMIT heightChanged();
}

void DiagramSurfaceController::zoomCode(double deltaY) {
    codeFontSize_ = diagram_block::zoomedCodeFontSize(codeFontSize_, deltaY > 0 ? -1 : 1);
    Q_EMIT changed();
    Q_EMIT heightChanged();
}

void DiagramSurfaceController::dragSplit(double dx, double bodyWidth) {
    splitRatio_ = diagram_block::dragSplitRatio(splitRatio_, bodyWidth, dx);
    Q_EMIT changed();
}

void DiagramSurfaceController::dragEditorHeight(double dy) {
    editorHeightOverride_ = diagram_block::clampEditorHeight(editorHeight() + dy);
    Q_EMIT changed();
    Q_EMIT heightChanged();
}

// ---- Width drag ----------------------------------------------------------------------

void DiagramSurfaceController::resizePress(double globalX, double boxWidth) {
    resizeStartX_ = globalX;
    resizeStartWidth_ = boxWidth > 0 ? boxWidth : displayWidth_.value_or(400);
    displayWidth_ = resizeStartWidth_;
    Q_EMIT changed();
}

void DiagramSurfaceController::resizeMove(double globalX) {
    if (!resizeStartX_ || !resizeStartWidth_) return;
    const double w = diagram_block::clampDisplayWidth(*resizeStartWidth_ + globalX - *resizeStartX_);
    if (displayWidth_ == w) return;
    displayWidth_ = w;
    Q_EMIT changed();
    Q_EMIT heightChanged();
}

void DiagramSurfaceController::resizeRelease() {
    if (!resizeStartX_) return;
    resizeStartX_.reset();
    resizeStartWidth_.reset();
    if (hooks_.widthChanged) hooks_.widthChanged(displayWidth_);
    Q_EMIT changed();
}

// ---- Menus and choices ---------------------------------------------------------------

void DiagramSurfaceController::secondaryPress(QPointF globalPos) {
    blocks::keepLiveBlockMenuPress(hooks_, pendingMenuPosition_, globalPos);
}

void DiagramSurfaceController::pointerReleased() {
    if (!pendingMenuPosition_) return;
    if (hooks_.secondaryClick) hooks_.secondaryClick();
    const QPointF at = *pendingMenuPosition_;
    pendingMenuPosition_.reset();
    QPointer<DiagramSurfaceController> self(this);
    later([self, at] {
        if (self && !self->disposed_) self->showContextMenu(at);
    });
}

QList<BlockMenuItem> DiagramSurfaceController::contextMenuItems() const {
    const bool png = renders_.lastGood() && renders_.lastGood()->pngBytes;
    const bool svg = renders_.lastGood() && renders_.lastGood()->svg;
    // Without a save dialog the picture cannot be saved: the row is left out.
    if (!FileOpenDialog::hasInstance()) {
        return diagram_block::contextMenu(png && hooks_.copyPng, false, inputs_.align, displayWidth_.has_value());
    }
    return diagram_block::contextMenu(png && hooks_.copyPng, svg, inputs_.align, displayWidth_.has_value());
}

void DiagramSurfaceController::showContextMenu(QPointF globalPos) { blocks::showLiveBlockMenu(this, hooks_, globalPos); }

QCoro::Task<> DiagramSurfaceController::runMenuChoice(QString id) {
    using tessik::detail_diagram_surface::t;
    if (id == u"edit") {
        switchState(ViewState::split);
    } else if (id == u"copy_image") {
        if (renders_.lastGood() && renders_.lastGood()->pngBytes && hooks_.copyPng && hooks_.copyPng(*renders_.lastGood()->pngBytes) &&
            hooks_.toast) {
            hooks_.toast(t("Diagram image copied to clipboard", "图表图片已复制到剪贴板"));
        }
    } else if (id == u"align_left" || id == u"align_center" || id == u"align_right") {
        if (hooks_.metadataChanged) hooks_.metadataChanged(QStringLiteral("diagramAlign"), QVariant(id.mid(6)));
    } else if (id == u"copy_code") {
        if (hooks_.copyText) hooks_.copyText(cleanSource());
        if (hooks_.toast) hooks_.toast(t("Diagram code copied to clipboard", "图表代码已复制到剪贴板"));
    } else if (id == u"duplicate") {
        if (hooks_.duplicate) hooks_.duplicate();
    } else if (id == u"reset_size") {
        displayWidth_.reset();
        previewScale_ = 1.0;
        if (hooks_.widthChanged) hooks_.widthChanged(std::nullopt);
        Q_EMIT changed();
        Q_EMIT heightChanged();
    } else if (id == u"save_as") {
        co_await saveAs();
    } else if (id == u"delete") {
        std::weak_ptr<bool> alive = alive_;
        const bool yes = co_await blocks::confirmBlockDelete(hooks_.confirmDelete, item_, deleteBlockQuestion(paperColor(), inkColor()));
        if (yes && !alive.expired() && !disposed_ && hooks_.deleteBlock) hooks_.deleteBlock();
    }
}

QCoro::Task<> DiagramSurfaceController::saveAs() {
    using tessik::detail_diagram_surface::t;
    if (!renders_.lastGood() || !FileOpenDialog::hasInstance()) co_return;
    const DiagramRenderResult picture = *renders_.lastGood();
    std::weak_ptr<bool> alive = alive_;
    std::optional<QString> path;
    try {
        const QString name = QStringLiteral("diagram_%1.png").arg(QDateTime::currentMSecsSinceEpoch());
        path = co_await FileOpenDialog::instance().pickSaveFile(t("Save As...", "另存为..."), name);
    } catch (const std::exception& e) {
        qWarning() << "[Diagram] save dialog failed:" << e.what();
        co_return;
    }
    if (!path || path->isEmpty() || alive.expired()) co_return;
    QByteArray bytes;
    if (path->endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) && picture.svg) bytes = picture.svg->toUtf8();
    else if (picture.pngBytes) bytes = *picture.pngBytes;
    if (bytes.isEmpty()) co_return;
    QFile out(*path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        if (hooks_.toast) hooks_.toast(t("Could not save the diagram", "未能保存图表"));
        co_return;
    }
    out.close();
    if (hooks_.toast) hooks_.toast(t("Saved to: ", "已保存到: ") + *path);
}

void DiagramSurfaceController::storeTheme() {
    if (!hooks_.themeChanged) return;
    if (currentTheme_ != u"custom") {
        hooks_.themeChanged(currentTheme_, std::nullopt, std::nullopt);
        return;
    }
    const Json layout = layout_.toJson();
    hooks_.themeChanged(currentTheme_, accentColor_, layout.is_object() ? std::optional<Json>(layout) : std::nullopt);
}

void DiagramSurfaceController::chooseTheme(const QString& id) {
    if (id.isEmpty() || id == currentTheme_) return;
    currentTheme_ = id;
    if (id == u"custom" && !accentColor_) accentColor_ = diagram_block::kDefaultAccent;
    storeTheme();
    renderSignature_ = diagram_block::renderSignature(renderInputs());
    if (!code_.trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
    if (id == u"custom") {
        QPointer<DiagramSurfaceController> self(this);
        later([self] {
            if (self && !self->disposed_) Q_EMIT self->accentPickerRequested();
        });
    }
}

void DiagramSurfaceController::applyAccentColor(const QString& hex) {
    accentColor_ = hex;
    currentTheme_ = QStringLiteral("custom");
    storeTheme();
    renderSignature_ = diagram_block::renderSignature(renderInputs());
    if (!code_.trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
}

QString DiagramSurfaceController::submitAccentHex(const QString& text) {
    const auto hex = diagram_block::validateAccentHex(text);
    if (!hex) return QStringLiteral("Invalid");
    applyAccentColor(*hex);
    return {};
}

void DiagramSurfaceController::applyLayoutParam(const QString& key, int value) {
    if (!layout_.set(key, value)) return;
    currentTheme_ = QStringLiteral("custom");
    storeTheme();
    if (!code_.trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
}

void DiagramSurfaceController::chooseRenderWidth(int value) {
    if (value == -2) {
        Q_EMIT customWidthRequested();
        return;
    }
    const std::optional<int> next = value == -1 ? std::nullopt : std::optional<int>(value);
    if (next == renderWidth_) return;
    renderWidth_ = next;
    if (hooks_.metadataChanged) {
        hooks_.metadataChanged(QStringLiteral("diagramRenderWidth"),
                               renderWidth_ ? std::optional<QVariant>(*renderWidth_) : std::nullopt);
    }
    renderSignature_ = diagram_block::renderSignature(renderInputs());
    if (!code_.trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
}

bool DiagramSurfaceController::submitCustomWidth(const QString& text) {
    const auto w = diagram_block::parseCustomRenderWidth(text);
    if (!w) return false;
    renderWidth_ = *w;
    if (hooks_.metadataChanged) hooks_.metadataChanged(QStringLiteral("diagramRenderWidth"), QVariant(*w));
    renderSignature_ = diagram_block::renderSignature(renderInputs());
    if (!code_.trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
    return true;
}

void DiagramSurfaceController::applyTemplate(const QString& key) {
    for (const auto& tpl : kDiagramTemplates()) {
        if (tpl.key != key) continue;
        setCodeFromHere(tpl.code);
        codeEdited(tpl.code);
        auto pending = triggerRender(tpl.code);
        codeModified_ = false;
        Q_EMIT changed();
        Q_EMIT heightChanged();
        return;
    }
}

void DiagramSurfaceController::openDocs() {
    if (hooks_.openUrl) hooks_.openUrl(QStringLiteral("https://mermaid.js.org/intro/"));
}

// ---- Full screen ---------------------------------------------------------------------

void DiagramSurfaceController::openFullscreen() {
    if (fullscreen_) return;
    commitCodeToDocument();
    DiagramFullscreenController::Config config;
    config.code = code_;
    config.language = inputs_.language;
    config.paperHex = inputs_.paperHex;
    config.inkHex = inputs_.inkHex;
    config.theme = currentTheme_;
    config.accentColor = accentColor_;
    config.renderWidth = renderWidth_;
    config.layout = layout_;
    fullscreenStartCode_ = code_;
    fullscreen_ = new DiagramFullscreenController(std::move(config), hooks_, this);
    QObject::connect(fullscreen_, &DiagramFullscreenController::closed, this,
                     [this](bool keep) { closeFullscreen(keep); });
    fullscreen_->start();
    Q_EMIT fullscreenChanged();
}

void DiagramSurfaceController::closeFullscreen(bool keep) {
    if (!fullscreen_) return;
    const DiagramFullscreenController::Result r = fullscreen_->result();
    fullscreen_->deleteLater();
    fullscreen_ = nullptr;
    Q_EMIT fullscreenChanged();
    if (hooks_.focusReturn) hooks_.focusReturn();
    if (!keep) return;
    const bool codeChanged = r.code != fullscreenStartCode_;
    const bool styleChanged = r.theme != currentTheme_ || r.accentColor != accentColor_ || !(r.layout == layout_);
    const bool widthChanged = r.renderWidth != renderWidth_;
    if (codeChanged) {
        setCodeFromHere(r.code);
        codeEdited_ = true;
        lineCount_ = diagram_block::lineCount(code_);
        commitCodeToDocument();
    }
    if (styleChanged) {
        currentTheme_ = r.theme;
        accentColor_ = r.accentColor;
        layout_ = r.layout;
        storeTheme();
    }
    if (widthChanged) {
        renderWidth_ = r.renderWidth;
        if (hooks_.metadataChanged) {
            hooks_.metadataChanged(QStringLiteral("diagramRenderWidth"),
                                   renderWidth_ ? std::optional<QVariant>(*renderWidth_) : std::nullopt);
        }
    }
    renderSignature_ = diagram_block::renderSignature(renderInputs());
    if ((codeChanged || styleChanged || widthChanged) && !code_.trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
    Q_EMIT heightChanged();
}

// ---- Lifetime ------------------------------------------------------------------------

void DiagramSurfaceController::setItem(QQuickItem* item) { blocks::adoptLiveBlockItem(this, item_, item); }

void DiagramSurfaceController::release() {
    blocks::releaseLiveBlockController(this, users_, [this] {
        disposed_ = true;
        if (hooks_.registerMenu) hooks_.registerMenu(inputs_.nodeId, nullptr);
        // What was typed reaches the note; a commit waiting on an input method is dropped.
        composing_ = false;
        commitCodeToDocument();
        pending_.clear();
        deleteLater();
    });
}
