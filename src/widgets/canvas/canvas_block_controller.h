#pragma once
// One whiteboard block in a note: a read-only preview that a double tap (or
// "Edit" in its menu) turns into the live board, its height rules (shown
// within 200 and 0.8 × the window height, fitted to the content on leaving,
// grown by 100 when a node nears the bottom, dragged by its grip), its block
// menu and its clipboard text. Every change the live board reports reaches
// the note as one undoable change. The QML view only lays this out.
#include "core/editor/block_menu.h"
#include "models/canvas/canvas_data.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "widgets/canvas/canvas_fullscreen_controller.h"
#include "widgets/canvas/canvas_mode_handle.h"
#include "widgets/canvas/canvas_presentation.h"
#include "widgets/canvas/infinite_canvas_widget.h"

struct CanvasBlockHooks {
    // Writes the block's new "canvasData", one undoable step.
    std::function<void(const Json& canvasData)> dataChanged;
    std::function<void()> deleteBlock;
    std::function<void()> embeddedFocus;
    std::function<void()> focusReturn;
    // The block took a secondary click; the editor opens no menu of its own.
    std::function<void()> secondaryClick;
    using MenuOpener = std::function<QCoro::Task<>(QPointF globalPos)>;
    std::function<void(const QString& nodeId, MenuOpener opener)> registerMenu;
    std::function<void(QList<BlockMenuItem> items, QPointF globalPos, std::function<void(std::optional<QString>)> done)>
        showMenu;
    // "Delete this whiteboard?"; never deleted without an answer.
    std::function<QCoro::Task<bool>()> confirmDelete;
    // The repair's question (tests); a dialog over the block when not given.
    std::function<QCoro::Task<bool>(QString question)> confirmRepair;
    std::function<void(const QString& text)> copyText;
    // The note's undo and redo: Ctrl+Z and Ctrl+Y on the live board.
    std::function<void()> undo;
    std::function<void()> redo;
    // A short message over the note (an export's outcome, an import's failure).
    std::function<void(const QString& message)> toast;
    // The bytes of one of the note's attachments ("att://" and its name).
    std::function<QCoro::Task<std::optional<QByteArray>>(QString url)> loadResource;
    // Stores a picture as an attachment of the note; its "att://" address.
    std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes)> savePicture;
    // The address of a new web card (tests); a dialog over the block when not given.
    std::function<QCoro::Task<std::optional<QString>>()> askWebAddress;
    // The topic of an AI generation (tests); a dialog over the block when not given.
    std::function<QCoro::Task<std::optional<QString>>()> askAiTopic;
    // A note for a new reference card (note id, title), none when cancelled.
    std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>()> pickNote;
    // Stores the file at a path as an attachment of the note: its resource id.
    std::function<QCoro::Task<std::optional<QString>>(QString path)> importFile;
    std::function<void(const QString& noteId)> openNote;
    std::function<void(const QString& resourceId)> openResource;
    // The start of a note's text for its reference card, none without one.
    std::function<std::optional<QString>(const QString& noteId)> notePreview;
    // The board went live, with the handle the app shell keeps meanwhile,
    // and the editing ended (or the live block went away).
    std::function<void(CanvasModeHandle handle)> enterCanvasMode;
    std::function<void()> exitCanvasMode;
};

// The whiteboard's resource loader over the note's: image and thumbnail
// cards name an attachment of the note, bare or as its "att://" address.
InfiniteCanvasSettings::ResourceLoader canvasResourceLoader(
    std::function<QCoro::Task<std::optional<QByteArray>>(QString url)> load);

class CanvasBlockController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the whiteboard block builder")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY changed)
    // Why a board shows read-only, and the label of its repair.
    Q_PROPERTY(QString readOnlyBanner READ readOnlyBanner NOTIFY changed)
    Q_PROPERTY(QString repairLabel READ repairLabel CONSTANT)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY changed)
    Q_PROPERTY(bool handleHovered READ handleHovered WRITE setHandleHovered NOTIFY changed)
    Q_PROPERTY(bool resizing READ resizing NOTIFY changed)
    Q_PROPERTY(double frameHeight READ frameHeight NOTIFY changed)
    Q_PROPERTY(int nodeCount READ nodeCount NOTIFY changed)
    // Neither cards nor decorations: the preview says the board is empty.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // The cards' texts, one a line: what the board says, for whoever cannot see it.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QColor paperColor READ paperColor NOTIFY changed)
    Q_PROPERTY(QColor inkColor READ inkColor NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // The board over the whole window while it is open, else null.
    Q_PROPERTY(CanvasFullscreenController* fullscreen READ fullscreen NOTIFY changed)
    // The board's frames as slides while they are presented, else null.
    Q_PROPERTY(CanvasPresentationController* presentation READ presentation NOTIFY changed)
    // The board waits for the language model's cards.
    Q_PROPERTY(bool aiBusy READ aiBusy NOTIFY changed)

public:
    static constexpr double kDefaultHeight = 400;
    static constexpr double kMinHeight = 200;
    static constexpr double kGrowStep = 100;
    static constexpr double kGrowMargin = 40;
    static constexpr double kFitPadding = 40;

    struct Inputs {
        QString nodeId;
        QString noteId;
        Json canvasData;  // as stored; null when absent
        QString paperHex;
        QString fontFamily;
    };

    CanvasBlockController(Inputs inputs, CanvasBlockHooks hooks, QObject* parent = nullptr);
    ~CanvasBlockController() override;

    void start();
    // The editor rebuilt the block: a stored board other than the one this
    // block last wrote (an undo, a sync) is shown from now on.
    void update(const Inputs& inputs);

    bool active() const { return active_; }
    bool readOnly() const { return readOnly_; }
    QString readOnlyBanner() const;
    static QString repairLabel();
    // Asks whether to store the board without the parts that did not read;
    // a yes is one undoable change, after which the board can be edited.
    Q_INVOKABLE void repair();
    QCoro::Task<> askRepair();
    bool hovering() const { return hovering_; }
    void setHovering(bool on);
    bool handleHovered() const { return handleHovered_; }
    void setHandleHovered(bool on);
    bool resizing() const { return resizeStartY_.has_value(); }
    double height() const { return height_; }
    // The board's frame: the height within 200 and 0.8 × the window height.
    double frameHeight() const;
    int nodeCount() const { return int(data_.nodes.size()); }
    bool empty() const { return data_.nodes.isEmpty() && data_.decorations.isEmpty(); }
    QString summary() const;
    QColor paperColor() const;
    QColor inkColor() const;
    QVariantMap texts() const;
    const CanvasData& data() const { return data_; }
    InfiniteCanvasWidget* canvas() const { return canvas_; }
    CanvasFullscreenController* fullscreen() const { return fullscreen_; }
    CanvasPresentationController* presentation() const { return presentation_; }
    bool aiBusy() const { return aiBusy_; }
    // The window the block is shown in; tests set it, the view follows its window.
    void setWindowSize(QSizeF size) { windowSize_ = size; }
    QSizeF windowSize() const;

    // ---- From the view
    Q_INVOKABLE void attachCanvas(QQuickItem* canvas);
    Q_INVOKABLE void activate();
    Q_INVOKABLE void deactivate();
    Q_INVOKABLE void tapOutside();
    // The live board lost the keyboard: to something outside the block (the
    // note's text took a click) it ends the editing, as a tap outside does.
    Q_INVOKABLE void boardFocusLost();
    Q_INVOKABLE void resizePress(double globalY);
    Q_INVOKABLE void resizeMove(double globalY);
    Q_INVOKABLE void resizeRelease();
    Q_INVOKABLE void secondaryPress(QPointF globalPos);
    Q_INVOKABLE void pointerReleased();
    Q_INVOKABLE void showContextMenu(QPointF globalPos);
    // The live board over the whole window; its result is stored as one change.
    Q_INVOKABLE void openFullscreen();
    // Presents the board's frames; without one, says how to make one.
    Q_INVOKABLE void startPresentation();
    // A note dragged from the library may land on the live board below the
    // node limit; it becomes a reference card at the drop point (the
    // board's own coordinates).
    Q_INVOKABLE bool acceptsNoteDrop() const;
    Q_INVOKABLE void dropNote(QPointF boardPos, const QString& noteFile, const QString& title);

    QList<BlockMenuItem> contextMenuItems() const;
    QCoro::Task<> runMenuChoice(QString id);

    // The height that fits `data` in a view `viewWidth` wide (0: 0.7 × the
    // window's width), or `current` when the nodes span no area.
    static double fitHeight(const CanvasData& data, double viewWidth, QSizeF window, double current);
    // The height and viewport that show all of `data` in a view `viewWidth`
    // wide (0: the window's width) within `window`; nothing without nodes
    // or for content spanning no area.
    static std::optional<std::pair<double, CanvasViewport>> fitAllFor(const CanvasData& data, double viewWidth,
                                                                      QSizeF window);
    // A reference card's preview: the note's indexed text, its first 300
    // characters and "..." when longer; none for a note the index lacks.
    static std::optional<QString> notePreviewFor(const QString& noteId);
    // {"v":1,"qv_block":"canvas","data":{…}}, as the editor's paste reads it.
    static QString clipboardText(const CanvasData& data);

    void setItem(QQuickItem* item);
    QQuickItem* item() const { return item_; }
    void adopt() { ++users_; }
    void release();
    bool disposed() const { return disposed_; }

Q_SIGNALS:
    void changed();
    void heightChanged();

private:
    void configureCanvas();
    void boardChanged();
    void autoExpand();
    void writeBack(const CanvasData& data);
    double maxHeight() const;
    void readStored(const Json& stored);
    void fullscreenClosed(CanvasData result);
    QCoro::Task<> exportPicture();
    QCoro::Task<> exportJsonCanvas();
    QCoro::Task<> importJsonCanvas();
    void say(const QString& message) const;
    QSizeF pictureViewSize() const;
    CanvasModeHandle modeHandle();
    // The note's picker, import and openers for a live board of this block.
    void giveNotePicks(InfiniteCanvasSettings& s);
    // A board stored with its one-shot layout request (an assistant's
    // board) opens live and is laid out once its view is there.
    void openForPendingLayout();
    void runPendingLayoutSoon();

    Inputs inputs_;
    CanvasBlockHooks hooks_;
    CanvasData data_;
    Json lastWritten_;
    bool readOnly_ = false;
    bool active_ = false;
    bool hovering_ = false;
    bool handleHovered_ = false;
    double height_ = kDefaultHeight;
    std::optional<double> resizeStartY_;
    std::optional<double> resizeStartHeight_;
    std::optional<QPointF> pendingMenuPosition_;
    std::optional<CanvasViewport> viewport_;
    std::optional<QSizeF> windowSize_;
    QPointer<InfiniteCanvasWidget> canvas_;
    QPointer<CanvasFullscreenController> fullscreen_;
    QPointer<CanvasPresentationController> presentation_;
    QPointer<QQuickItem> item_;
    int users_ = 0;
    bool disposed_ = false;
    bool aiBusy_ = false;
    bool layoutPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
