#pragma once
// The state of one diagram block's surface: the preview, edit and split
// states, when it renders (never on typing: Ctrl+Enter, the render button,
// leaving the edit states, a new width, theme or template), the last good
// picture kept while a new render fails, its toolbar's choices, its widths
// and sizes, its context menu and its error cards. The QML view only lays
// this out; tests drive it without a window.
#include "core/diagram/diagram_block.h"
#include "widgets/diagram/diagram_fullscreen_controller.h"
#include "widgets/diagram/diagram_render_slot.h"
#include "widgets/diagram/diagram_view_hooks.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <memory>
#include <optional>



class DiagramSurfaceController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the diagram block builder")
    Q_PROPERTY(QString viewState READ viewStateName NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY codeReset)
    Q_PROPERTY(bool showPlaceholder READ showPlaceholder NOTIFY changed)
    Q_PROPERTY(bool isRendering READ isRendering NOTIFY changed)
    Q_PROPERTY(bool codeModified READ codeModified NOTIFY changed)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QImage picture READ picture NOTIFY changed)
    Q_PROPERTY(double pictureWidth READ pictureWidth NOTIFY changed)
    Q_PROPERTY(double pictureHeight READ pictureHeight NOTIFY changed)
    Q_PROPERTY(QString cleanSource READ cleanSource NOTIFY changed)
    Q_PROPERTY(QString errorKind READ errorKind NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString errorDetails READ errorDetails NOTIFY changed)
    Q_PROPERTY(bool errorExpandable READ errorExpandable NOTIFY changed)
    Q_PROPERTY(bool errorExpanded READ errorExpanded NOTIFY changed)
    Q_PROPERTY(bool guidanceNamesBuiltIn READ guidanceNamesBuiltIn NOTIFY changed)
    Q_PROPERTY(bool guidanceShowsDetails READ guidanceShowsDetails NOTIFY changed)
    Q_PROPERTY(QString errorBarText READ errorBarText NOTIFY changed)
    Q_PROPERTY(QString themeId READ themeId NOTIFY changed)
    Q_PROPERTY(QString themeLabel READ themeLabel NOTIFY changed)
    Q_PROPERTY(QString themeIcon READ themeIcon NOTIFY changed)
    Q_PROPERTY(QString accentColor READ accentColorText NOTIFY changed)
    Q_PROPERTY(QString renderWidthLabel READ renderWidthLabel NOTIFY changed)
    Q_PROPERTY(double displayWidth READ displayWidthOrNone NOTIFY changed)
    Q_PROPERTY(double previewScale READ previewScale NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY changed)
    Q_PROPERTY(bool resizing READ resizing NOTIFY changed)
    Q_PROPERTY(bool selected READ selected NOTIFY changed)
    Q_PROPERTY(QString align READ align NOTIFY changed)
    Q_PROPERTY(QColor paperColor READ paperColor NOTIFY changed)
    Q_PROPERTY(QColor inkColor READ inkColor NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(double editorHeight READ editorHeight NOTIFY changed)
    Q_PROPERTY(double splitRatio READ splitRatio NOTIFY changed)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY changed)
    Q_PROPERTY(int cursorLine READ cursorLine NOTIFY changed)
    Q_PROPERTY(double codeFontSize READ codeFontSize NOTIFY changed)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(double previewBoxWidth READ previewBoxWidth NOTIFY changed)
    Q_PROPERTY(double previewPictureWidth READ previewPictureWidth NOTIFY changed)
    Q_PROPERTY(double previewPictureHeight READ previewPictureHeight NOTIFY changed)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QVariantList templates READ templates NOTIFY changed)
    Q_PROPERTY(QVariantList themes READ themes NOTIFY changed)
    Q_PROPERTY(QVariantList widthEntries READ widthEntries NOTIFY changed)
    Q_PROPERTY(QVariantList sliders READ sliders NOTIFY changed)
    Q_PROPERTY(QStringList swatches READ swatches CONSTANT)
    Q_PROPERTY(DiagramFullscreenController* fullscreen READ fullscreen NOTIFY fullscreenChanged)

public:
    enum class ViewState { preview, edit, split };

    struct Inputs {
        QString nodeId;
        QString code;  // as stored, zero-width spaces kept
        QString language = QStringLiteral("mermaid");
        QString paperHex;
        QString inkHex;
        std::optional<double> displayWidth;
        std::optional<int> renderWidth;
        QString themeId = QStringLiteral("modern");
        std::optional<QString> accentColor;
        std::optional<diagram_block::LayoutValues> layout;
        QString align = QStringLiteral("center");
    };

    DiagramSurfaceController(Inputs inputs, DiagramViewHooks hooks, QObject* parent = nullptr);
    ~DiagramSurfaceController() override;

    // Setup: the first render and the menu's registration; on the view's thread.
    void start();
    // The editor rebuilt the block: a new source in preview, new colours and
    // alignment; widths, theme and layout stay the surface's own.
    void update(const Inputs& inputs);
    const Inputs& inputs() const { return inputs_; }

    ViewState viewState() const { return viewState_; }
    QString viewStateName() const;
    QString code() const { return code_; }
    bool showPlaceholder() const;
    bool isRendering() const { return renders_.isRendering(); }
    bool codeModified() const { return codeModified_; }
    bool codeEdited() const { return codeEdited_; }
    bool hasPicture() const { return renders_.shown() != nullptr; }
    bool hasResult() const { return renders_.last() || renders_.lastGood(); }
    QImage picture() const { return renders_.picture(); }
    double pictureWidth() const { return renders_.pictureWidth(); }
    double pictureHeight() const { return renders_.pictureHeight(); }
    QString cleanSource() const { return diagram_block::cleanZwsp(inputs_.code); }
    QString errorKind() const;
    QString errorMessage() const { return card_.message; }
    QString errorDetails() const { return card_.details; }
    bool errorExpandable() const { return card_.expandable; }
    bool errorExpanded() const { return errorExpanded_; }
    bool guidanceNamesBuiltIn() const { return card_.namesBuiltInRenderer; }
    bool guidanceShowsDetails() const;
    QString errorBarText() const { return renders_.errorBarText(); }
    QString themeId() const { return currentTheme_; }
    QString themeLabel() const { return diagram_block::themeLabel(currentTheme_); }
    QString themeIcon() const;
    QString accentColorText() const { return accentColor_.value_or(QString()); }
    std::optional<QString> accentColor() const { return accentColor_; }
    const diagram_block::LayoutValues& layout() const { return layout_; }
    std::optional<int> renderWidth() const { return renderWidth_; }
    QString renderWidthLabel() const { return diagram_block::renderWidthLabel(renderWidth_); }
    std::optional<double> displayWidth() const { return displayWidth_; }
    double displayWidthOrNone() const { return displayWidth_.value_or(-1); }
    double previewScale() const { return previewScale_; }
    bool hovering() const { return hovering_; }
    void setHovering(bool on);
    bool resizing() const { return resizeStartWidth_.has_value(); }
    bool selected() const { return selected_; }
    void setSelected(bool on);
    QString align() const { return inputs_.align; }
    QColor paperColor() const;
    QColor inkColor() const;
    bool dark() const;
    double editorHeight() const { return diagram_block::editorHeight(lineCount_, editorHeightOverride_); }
    double splitRatio() const { return splitRatio_; }
    int lineCount() const { return lineCount_; }
    int cursorLine() const { return cursorLine_; }
    double codeFontSize() const { return codeFontSize_; }
    double availableWidth() const { return availableWidth_; }
    void setAvailableWidth(double w);
    // The preview's box (without its 8-pixel margin) and the picture in it, scale applied.
    double previewBoxWidth() const;
    double previewPictureWidth() const;
    double previewPictureHeight() const;
    static QString monoFamily();
    QVariantMap texts() const;
    QVariantList templates() const;
    QVariantList themes() const;
    QVariantList widthEntries() const;
    QVariantList sliders() const;
    QStringList swatches() const { return diagram_block::accentSwatches(); }
    DiagramFullscreenController* fullscreen() const { return fullscreen_.data(); }
    int renderGeneration() const { return renders_.generation(); }
    diagram_block::RenderInputs renderInputs() const;
    const std::optional<DiagramRenderResult>& lastResult() const { return renders_.last(); }
    const std::optional<DiagramRenderResult>& lastGoodResult() const { return renders_.lastGood(); }

    // ---- From the view
    Q_INVOKABLE void switchState(const QString& target, bool revertOnEscape = false);
    void switchState(ViewState target, bool revertOnEscape = false);
    // The user typed: the code counts as edited and modified, nothing renders.
    Q_INVOKABLE void codeEdited(const QString& text);
    Q_INVOKABLE void caretMoved(int position);
    // The code field's keys: true when handled. `composing` while an input method composes.
    Q_INVOKABLE QVariantMap handleCodeKey(int key, int modifiers, int selectionStart, int selectionEnd);
    Q_INVOKABLE void codeFocusChanged(bool focused);
    Q_INVOKABLE void setComposing(bool composing);
    Q_INVOKABLE void manualRender();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleErrorExpanded();
    Q_INVOKABLE void tapPreview();
    Q_INVOKABLE void doubleTapPreview() { switchState(ViewState::split); }
    Q_INVOKABLE void tapOutside();
    Q_INVOKABLE void escapePressed() { switchState(ViewState::preview, true); }
    Q_INVOKABLE void scrollPreview(double deltaY);
    Q_INVOKABLE void zoomCode(double deltaY);
    Q_INVOKABLE void dragSplit(double dx, double bodyWidth);
    Q_INVOKABLE void dragEditorHeight(double dy);
    Q_INVOKABLE void resizePress(double globalX, double boxWidth);
    Q_INVOKABLE void resizeMove(double globalX);
    Q_INVOKABLE void resizeRelease();
    Q_INVOKABLE void secondaryPress(QPointF globalPos);
    Q_INVOKABLE void pointerReleased();
    Q_INVOKABLE void chooseTheme(const QString& id);
    Q_INVOKABLE void applyAccentColor(const QString& hex);
    // Typed in the accent picker; an error text ("Invalid") or "" when applied.
    Q_INVOKABLE QString submitAccentHex(const QString& text);
    Q_INVOKABLE void applyLayoutParam(const QString& key, int value);
    Q_INVOKABLE void chooseRenderWidth(int value);
    // The custom width dialog's text; false leaves the dialog open.
    Q_INVOKABLE bool submitCustomWidth(const QString& text);
    Q_INVOKABLE void applyTemplate(const QString& key);
    Q_INVOKABLE void openDocs();
    Q_INVOKABLE void openFullscreen();
    Q_INVOKABLE void closeFullscreen(bool keep);
    Q_INVOKABLE void showContextMenu(QPointF globalPos);

    // A row of the context menu; the surface must still be shown.
    QCoro::Task<> runMenuChoice(QString id);
    QCoro::Task<> saveAs();
    QList<BlockMenuItem> contextMenuItems() const;
    // Renders `source` now; completes when the render ends.
    QCoro::Task<> triggerRender(QString source);
    void commitCodeToDocument();

    void setItem(QQuickItem* item);
    QQuickItem* item() const { return item_; }
    void adopt() { ++users_; }
    void release();
    bool disposed() const { return disposed_; }

Q_SIGNALS:
    void changed();
    // The code field's text was set from here (template, Escape, outside change).
    void codeReset();
    void heightChanged();
    void fullscreenChanged();
    // After a switch into an edit state the view puts the keyboard in the code.
    void focusCodeRequested();
    // A "custom" theme choice opens the accent picker after the frame.
    void accentPickerRequested();
    void customWidthRequested();

private:
    void setCodeFromHere(const QString& text);
    void later(std::function<void()> fn);
    void storeTheme();
    void checkSignature();

    Inputs inputs_;
    DiagramViewHooks hooks_;
    ViewState viewState_ = ViewState::preview;
    QString code_;
    QString codeAtEditStart_;
    bool codeEdited_ = false;
    bool codeModified_ = false;
    bool composing_ = false;
    bool codeFocused_ = false;
    DiagramRenderSlot renders_;
    diagram_block::ErrorCard card_;
    bool hovering_ = false;
    bool selected_ = false;
    bool errorExpanded_ = false;
    double previewScale_ = 1.0;
    std::optional<double> resizeStartX_;
    std::optional<double> resizeStartWidth_;
    std::optional<double> editorHeightOverride_;
    std::optional<double> displayWidth_;
    std::optional<int> renderWidth_;
    QString currentTheme_;
    std::optional<QString> accentColor_;
    diagram_block::LayoutValues layout_;
    int lineCount_ = 1;
    int cursorLine_ = 0;
    double codeFontSize_ = diagram_block::kDefaultCodeFontSize;
    double splitRatio_ = 0.5;
    double availableWidth_ = 0;
    QString renderSignature_;
    std::optional<QPointF> pendingMenuPosition_;
    QPointer<DiagramFullscreenController> fullscreen_;
    QString fullscreenStartCode_;
    std::vector<std::unique_ptr<TimerSource::Handle>> pending_;
    QPointer<QQuickItem> item_;
    int users_ = 0;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
