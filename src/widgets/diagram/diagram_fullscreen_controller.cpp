#include "widgets/diagram/diagram_fullscreen_controller.h"

#include "core/diagram/diagram_render_service.h"
#include "core/diagram/diagram_templates.h"
#include "core/diagram/diagram_themes.h"
#include "core/diagram/mermaid_code_edits.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace tessik::detail_diagram_fullscreen {

QVariantMap editAnswer(const std::optional<mermaid_code_edits::Edit>& e) {
    if (!e) return {{QStringLiteral("handled"), false}};
    return {{QStringLiteral("handled"), true},
            {QStringLiteral("text"), e->text},
            {QStringLiteral("selectionStart"), e->selectionStart},
            {QStringLiteral("selectionEnd"), e->selectionEnd}};
}

}  // namespace tessik::detail_diagram_fullscreen

QImage diagramPictureOf(const DiagramRenderResult& r) {
    if (r.pngBytes) {
        QImage png = QImage::fromData(*r.pngBytes, "PNG");
        if (!png.isNull()) {
            png.setDevicePixelRatio(r.renderScale.value_or(1.0) > 0 ? r.renderScale.value_or(1.0) : 1.0);
            return png;
        }
    }
    if (r.svg) {
        QSvgRenderer renderer(r.svg->toUtf8());
        QSizeF size = renderer.viewBoxF().size();
        if (r.width && r.height && *r.width > 0 && *r.height > 0) size = QSizeF(*r.width, *r.height);
        if (!renderer.isValid() || size.isEmpty()) return {};
        // Twice the layout size, held to what a picture of the page may be.
        const double scale = std::min(2.0, 4096.0 / std::max(size.width(), size.height()));
        QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return {};
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
        p.end();
        image.setDevicePixelRatio(scale);
        return image;
    }
    return {};
}

QVariantMap diagramCodeKey(const QString& text, int key, int modifiers, int selectionStart, int selectionEnd,
                           bool fullscreen) {
    namespace detail = tessik::detail_diagram_fullscreen;
    const bool command = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool keypad = modifiers & Qt::KeypadModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool invalid = selectionStart < 0 || selectionEnd < 0;
    const QVariantMap notHandled{{QStringLiteral("handled"), false}};
    if (command) {
        if (key == Qt::Key_A) return {{QStringLiteral("handled"), true}, {QStringLiteral("selectAll"), true}};
        if (enter) return {{QStringLiteral("handled"), true}, {QStringLiteral("render"), true}};
        if (key == Qt::Key_Equal || (keypad && key == Qt::Key_Plus) || key == Qt::Key_Plus) {
            return {{QStringLiteral("handled"), true}, {QStringLiteral("zoom"), 1}};
        }
        if (key == Qt::Key_Minus) return {{QStringLiteral("handled"), true}, {QStringLiteral("zoom"), -1}};
        if (key == Qt::Key_0) return {{QStringLiteral("handled"), true}, {QStringLiteral("zoom"), 0}};
        // Copy, paste, cut, undo and redo stay the field's own; so does the rest.
        return notHandled;
    }
    (void)fullscreen;
    if (invalid) return notHandled;
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift)) {
        return detail::editAnswer(mermaid_code_edits::outdent(text, selectionStart, selectionEnd));
    }
    if (key == Qt::Key_Tab) return detail::editAnswer(mermaid_code_edits::indent(text, selectionStart, selectionEnd));
    if (enter) return detail::editAnswer(mermaid_code_edits::newline(text, selectionStart, selectionEnd));
    return notHandled;
}

DiagramFullscreenController::DiagramFullscreenController(Config config, DiagramViewHooks hooks, QObject* parent)
    : QObject(parent), config_(std::move(config)), hooks_(std::move(hooks)) {
    code_ = config_.code;
    theme_ = config_.theme;
    accent_ = config_.accentColor;
    renderWidth_ = config_.renderWidth;
    layout_ = config_.layout;
    lineCount_ = diagram_block::lineCount(code_);
    if (!hooks_.timers) hooks_.timers = TimerSource::system();
}

DiagramFullscreenController::~DiagramFullscreenController() {
    *alive_ = false;
    debounce_.reset();
}

void DiagramFullscreenController::start() {
    auto pending = triggerRender(code_);
}

DiagramFullscreenController::Result DiagramFullscreenController::result() const {
    return Result{code_, theme_, accent_, renderWidth_, layout_};
}

QStringList DiagramFullscreenController::errors() const {
    QStringList out;
    if (!renders_.last() || !renders_.last()->hasErrors()) return out;
    for (const auto& d : renders_.last()->diagnostics) {
        if (d.level == DiagramDiagnosticLevel::error) out << d.message;
    }
    return out;
}

QColor DiagramFullscreenController::paperColor() const {
    return diagram_block::parseHex(config_.paperHex.isEmpty() ? std::nullopt : std::optional<QString>(config_.paperHex),
                                   QColor(Qt::white));
}

QColor DiagramFullscreenController::inkColor() const { return QVgetHighContrastInkColor(paperColor()); }

bool DiagramFullscreenController::dark() const { return QVrelativeLuminance(paperColor()) < 0.5; }

Json DiagramFullscreenController::renderOptions() const {
    diagram_block::RenderInputs in;
    in.paperHex = config_.paperHex;
    in.inkHex = config_.inkHex;
    in.theme = theme_;
    in.renderWidth = renderWidth_;
    in.accentColor = accent_;
    in.layout = layout_;
    return diagram_block::renderOptions(in);
}

QCoro::Task<> DiagramFullscreenController::triggerRender(QString source) {
    if (source.trimmed().isEmpty()) {
        renders_.clear();
        Q_EMIT changed();
        co_return;
    }
    auto pending = renders_.render(source, config_.language, renderOptions(), hooks_.render);
    Q_EMIT changed();
    if (!co_await std::move(pending)) co_return;
    codeModified_ = false;
    Q_EMIT changed();
}

void DiagramFullscreenController::manualRender() {
    codeModified_ = false;
    auto pending = triggerRender(code_);
}

void DiagramFullscreenController::codeEdited(const QString& text) {
    code_ = text;
    lineCount_ = diagram_block::lineCount(code_);
    codeModified_ = true;
    if (diagram_block::detectDiagramType(code_)) {
        debounce_.reset();
        debounceArmed_ = true;
        std::weak_ptr<bool> alive = alive_;
        debounce_ = hooks_.timers->startSingleShot(std::chrono::milliseconds(diagram_block::kFullscreenDebounceMs),
                                                   [this, alive] {
                                                       if (alive.expired()) return;
                                                       debounceArmed_ = false;
                                                       if (codeModified_) manualRender();
                                                   });
    }
    Q_EMIT changed();
}

void DiagramFullscreenController::setCodeFromHere(const QString& text) {
    code_ = text;
    Q_EMIT codeReset();
}

void DiagramFullscreenController::caretMoved(int position) {
    const int line = diagramCaretLine(code_, position);
    if (line == cursorLine_) return;
    cursorLine_ = line;
    Q_EMIT changed();
}

QVariantMap DiagramFullscreenController::handleCodeKey(int key, int modifiers, int selectionStart, int selectionEnd) {
    QVariantMap answer = diagramCodeKey(code_, key, modifiers, selectionStart, selectionEnd, true);
    if (answer.value(QStringLiteral("render")).toBool()) manualRender();
    if (answer.contains(QStringLiteral("zoom"))) {
        codeFontSize_ = diagram_block::zoomedCodeFontSize(codeFontSize_, answer.value(QStringLiteral("zoom")).toInt());
        Q_EMIT changed();
    }
    if (answer.contains(QStringLiteral("text"))) {
        setCodeFromHere(answer.value(QStringLiteral("text")).toString());
        codeEdited(code_);
    }
    return answer;
}

void DiagramFullscreenController::chooseTheme(const QString& id) {
    if (id == theme_ || !getDiagramThemeById(id)) return;
    theme_ = id;
    if (id == u"custom" && !accent_) accent_ = diagram_block::kDefaultAccent;
    if (!diagram_block::cleanZwsp(code_).trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
    if (id == u"custom") Q_EMIT accentPickerRequested();
}

void DiagramFullscreenController::chooseAccent(const QString& hex) {
    accent_ = hex;
    if (!diagram_block::cleanZwsp(code_).trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
}

void DiagramFullscreenController::chooseRenderWidth(int value) {
    if (value == -2) {
        Q_EMIT customWidthRequested();
        return;
    }
    const std::optional<int> next = value == -1 ? std::nullopt : std::optional<int>(value);
    if (next == renderWidth_) return;
    renderWidth_ = next;
    if (!diagram_block::cleanZwsp(code_).trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
}

bool DiagramFullscreenController::submitCustomWidth(const QString& text) {
    const auto w = diagram_block::parseCustomRenderWidth(text);
    if (!w) return false;
    renderWidth_ = *w;
    if (!diagram_block::cleanZwsp(code_).trimmed().isEmpty()) auto pending = triggerRender(code_);
    Q_EMIT changed();
    return true;
}

void DiagramFullscreenController::applyTemplate(const QString& key) {
    for (const auto& t : kDiagramTemplates()) {
        if (t.key != key) continue;
        setCodeFromHere(t.code);
        codeEdited(t.code);
        auto pending = triggerRender(t.code);
        // The render above covers the pause the edit started.
        codeModified_ = false;
        Q_EMIT changed();
        return;
    }
}

void DiagramFullscreenController::dragSplit(double dx, double bodyWidth) {
    splitRatio_ = diagram_block::dragSplitRatio(splitRatio_, bodyWidth, dx);
    Q_EMIT changed();
}

void DiagramFullscreenController::zoomCode(double deltaY) {
    codeFontSize_ = diagram_block::zoomedCodeFontSize(codeFontSize_, deltaY > 0 ? -1 : 1);
    Q_EMIT changed();
}

void DiagramFullscreenController::openDocs() {
    if (hooks_.openUrl) hooks_.openUrl(QStringLiteral("https://mermaid.js.org/intro/"));
}
