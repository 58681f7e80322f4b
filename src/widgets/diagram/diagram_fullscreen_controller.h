#pragma once
// The full-screen diagram editor: its own copies of the block's code, theme,
// accent, layout and render width, and a render 800 ms after the last edit
// when the code names a diagram kind. What it holds goes back to the block
// when it closes with its exit button or Escape.
#include "core/diagram/diagram_block.h"
#include "widgets/diagram/diagram_render_slot.h"
#include "widgets/diagram/diagram_view_hooks.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class DiagramFullscreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by a diagram block")
    Q_PROPERTY(QString code READ code NOTIFY codeReset)
    Q_PROPERTY(bool isRendering READ isRendering NOTIFY changed)
    Q_PROPERTY(bool codeModified READ codeModified NOTIFY changed)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY changed)
    Q_PROPERTY(QImage picture READ picture NOTIFY changed)
    Q_PROPERTY(double pictureWidth READ pictureWidth NOTIFY changed)
    Q_PROPERTY(double pictureHeight READ pictureHeight NOTIFY changed)
    Q_PROPERTY(QStringList errors READ errors NOTIFY changed)
    Q_PROPERTY(QString errorBarText READ errorBarText NOTIFY changed)
    Q_PROPERTY(QString themeId READ themeId NOTIFY changed)
    Q_PROPERTY(QString themeLabel READ themeLabel NOTIFY changed)
    Q_PROPERTY(QString accentColor READ accentColorText NOTIFY changed)
    Q_PROPERTY(QString renderWidthLabel READ renderWidthLabel NOTIFY changed)
    Q_PROPERTY(QVariantList widthEntries READ widthEntries NOTIFY changed)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY changed)
    Q_PROPERTY(int cursorLine READ cursorLine NOTIFY changed)
    Q_PROPERTY(double codeFontSize READ codeFontSize NOTIFY changed)
    Q_PROPERTY(double splitRatio READ splitRatio NOTIFY changed)
    Q_PROPERTY(QColor paperColor READ paperColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(bool dark READ dark CONSTANT)

public:
    struct Config {
        QString code;
        QString language = QStringLiteral("mermaid");
        QString paperHex;
        QString inkHex;
        QString theme = QStringLiteral("modern");
        std::optional<QString> accentColor;
        std::optional<int> renderWidth;
        diagram_block::LayoutValues layout;
    };
    struct Result {
        QString code;
        QString theme;
        std::optional<QString> accentColor;
        std::optional<int> renderWidth;
        diagram_block::LayoutValues layout;
    };

    DiagramFullscreenController(Config config, DiagramViewHooks hooks, QObject* parent = nullptr);
    ~DiagramFullscreenController() override;

    // The first render of the code.
    void start();
    Result result() const;

    QString code() const { return code_; }
    bool isRendering() const { return renders_.isRendering(); }
    bool codeModified() const { return codeModified_; }
    bool hasPicture() const { return renders_.shown() != nullptr; }
    QImage picture() const { return renders_.picture(); }
    double pictureWidth() const { return renders_.pictureWidth(); }
    double pictureHeight() const { return renders_.pictureHeight(); }
    QStringList errors() const;
    QString errorBarText() const { return renders_.errorBarText(); }
    QString themeId() const { return theme_; }
    QString themeLabel() const { return diagram_block::themeLabel(theme_); }
    QString accentColorText() const { return accent_.value_or(QString()); }
    QString renderWidthLabel() const { return diagram_block::renderWidthLabel(renderWidth_); }
    QVariantList widthEntries() const { return diagramWidthEntries(renderWidth_, true); }
    int lineCount() const { return lineCount_; }
    int cursorLine() const { return cursorLine_; }
    double codeFontSize() const { return codeFontSize_; }
    double splitRatio() const { return splitRatio_; }
    QColor paperColor() const;
    QColor inkColor() const;
    bool dark() const;
    int renderGeneration() const { return renders_.generation(); }
    bool debouncePending() const { return debounceArmed_; }

    // Every edit: by typing, by the key handler or by a template.
    Q_INVOKABLE void codeEdited(const QString& text);
    Q_INVOKABLE void caretMoved(int position);
    Q_INVOKABLE QVariantMap handleCodeKey(int key, int modifiers, int selectionStart, int selectionEnd);
    Q_INVOKABLE void manualRender();
    Q_INVOKABLE void chooseTheme(const QString& id);
    Q_INVOKABLE void chooseAccent(const QString& hex);
    Q_INVOKABLE void chooseRenderWidth(int value);
    Q_INVOKABLE bool submitCustomWidth(const QString& text);
    Q_INVOKABLE void applyTemplate(const QString& key);
    Q_INVOKABLE void dragSplit(double dx, double bodyWidth);
    Q_INVOKABLE void zoomCode(double deltaY);
    Q_INVOKABLE void openDocs();
    // Exit button or Escape: the block takes what is here.
    Q_INVOKABLE void close() { Q_EMIT closed(true); }

    QCoro::Task<> triggerRender(QString source);

Q_SIGNALS:
    void changed();
    void codeReset();
    void accentPickerRequested();
    void customWidthRequested();
    void closed(bool keep);

private:
    void setCodeFromHere(const QString& text);
    Json renderOptions() const;

    Config config_;
    DiagramViewHooks hooks_;
    QString code_;
    QString theme_;
    std::optional<QString> accent_;
    std::optional<int> renderWidth_;
    diagram_block::LayoutValues layout_;
    DiagramRenderSlot renders_;
    bool codeModified_ = false;
    int lineCount_ = 1;
    int cursorLine_ = 0;
    double codeFontSize_ = diagram_block::kDefaultCodeFontSize;
    double splitRatio_ = 0.5;
    std::unique_ptr<TimerSource::Handle> debounce_;
    bool debounceArmed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The picture a result shows: its PNG at its render scale, else its SVG drawn.
QImage diagramPictureOf(const DiagramRenderResult& r);
// Key handling shared by both code editors: the edit to apply, if any.
// Answers {"handled": bool, "text", "selectionStart", "selectionEnd"} (edits),
// {"render": true}, {"zoom": steps} or {"selectAll": true}.
QVariantMap diagramCodeKey(const QString& text, int key, int modifiers, int selectionStart, int selectionEnd,
                           bool fullscreen);
