#pragma once
// A whiteboard block's board over the whole window: the live board with its
// own history (100 steps back, 50 forward) and the leave button. Nothing
// reaches the note while it is open; closing (the button, or Esc with nothing
// selected) hands the board back to the block, which stores it as one change.
#include "models/canvas/canvas_data.h"
#include "utils/json.h"
#include "widgets/canvas/infinite_canvas_widget.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <optional>

class CanvasFullscreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by a whiteboard block")
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(QColor paperColor READ paperColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)

public:
    static constexpr int kUndoLimit = 100;
    static constexpr int kRedoLimit = 50;

    struct Inputs {
        CanvasData data;
        CanvasViewport viewport;
        QString paperHex;
        QString fontFamily;
        InfiniteCanvasSettings::ResourceLoader loadResource;
        // The note's pickers and openers, as the block's live board has them.
        std::function<void(std::function<void(InfiniteCanvasSettings::NotePick)>)> pickNote;
        std::function<void(const QString& filePath, InfiniteCanvasSettings::TextAnswer)> importFile;
        std::function<void(const QString& noteId)> onOpenNote;
        std::function<void(const QString& resourceId)> onOpenAttachment;
        std::function<std::optional<QString>(const QString& noteId)> notePreview;
    };
    // `onClose` receives the board with its last viewport.
    CanvasFullscreenController(Inputs inputs, std::function<void(CanvasData)> onClose, QObject* parent = nullptr);

    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    QColor paperColor() const;
    QColor inkColor() const;
    const CanvasData& data() const { return data_; }
    InfiniteCanvasWidget* canvas() const { return canvas_; }

    Q_INVOKABLE void attachCanvas(QQuickItem* canvas);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void requestClose();

    // The board reported a change: the board before it is one step back.
    void boardChanged();

Q_SIGNALS:
    void changed();

private:
    void configureCanvas();
    void restore(const Json& snapshot);

    Inputs inputs_;
    std::function<void(CanvasData)> onClose_;
    CanvasData data_;
    std::optional<CanvasViewport> viewport_;
    QList<Json> undo_;
    QList<Json> redo_;
    Json lastJson_;
    bool closed_ = false;
    QPointer<InfiniteCanvasWidget> canvas_;
};
