#pragma once
// What a diagram block's surface reads and changes of its editor: the
// block's operations, the editor's menus and focus hand-over, and the render
// service (the process-wide one when not given).
#include "core/diagram/diagram_render_types.h"
#include "core/editor/block_menu.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>

struct DiagramViewHooks {
    std::shared_ptr<TimerSource> timers;
    std::function<QCoro::Task<DiagramRenderResult>(QString source, QString language, Json options)> render;
    // Writes the source (a zero-width space for an empty one), one undoable step.
    std::function<void(const QString& source)> codeChanged;
    std::function<void(std::optional<double> width)> widthChanged;
    std::function<void(const QString& theme, std::optional<QString> accent, std::optional<Json> layout)> themeChanged;
    std::function<void(const QString& key, std::optional<QVariant> value)> metadataChanged;
    std::function<void()> deleteBlock;
    std::function<void()> duplicate;
    // The keyboard went into the block's code editor, and came back to the text.
    std::function<void()> embeddedFocus;
    std::function<void()> focusReturn;
    // The block took a secondary click; the editor opens no menu of its own.
    std::function<void()> secondaryClick;
    using MenuOpener = std::function<QCoro::Task<>(QPointF globalPos)>;
    std::function<void(const QString& nodeId, MenuOpener opener)> registerMenu;
    std::function<void(QList<BlockMenuItem> items, QPointF globalPos, std::function<void(std::optional<QString>)> done)>
        showMenu;
    // "Delete this block?"; deleting without asking when not given is never done.
    std::function<QCoro::Task<bool>()> confirmDelete;
    std::function<void(const QString& message)> toast;
    std::function<void(const QString& text)> copyText;
    std::function<bool(const QByteArray& png)> copyPng;
    std::function<bool(const QString& url)> openUrl;
};
