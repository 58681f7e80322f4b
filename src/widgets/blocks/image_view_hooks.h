#pragma once
// What the image view of one image node reads and changes of the editor.
#include "core/editor/block_menu.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>

class ImageLightboxController;

// What the view reads and changes of the editor for one image node.
struct ImageViewHooks {
    std::shared_ptr<TimerSource> timers;
    std::function<QCoro::Task<std::optional<QByteArray>>(QString url)> resolve;
    // The node's metadata: an invalid value removes the key.
    std::function<void(const QString& key, const QVariant& value)> setMetadata;
    std::function<void()> deleteNode;
    // Imports a file and points the node at it; the new address or none.
    std::function<QCoro::Task<std::optional<QString>>(QString path)> replace;
    // Selects the whole node.
    std::function<void()> selectNode;
    std::function<void(QList<BlockMenuItem> items, QPointF globalPos,
                       std::function<void(std::optional<QString>)> done)>
        showMenu;
    // "Delete this block?"; the dialog over the view when not given.
    std::function<QCoro::Task<bool>()> confirmDelete;
    std::function<void(const QString& message)> toast;
    std::function<qint64()> nowMs;
    // The editor's registry of block menus by node id: the view's menu is
    // registered there (none removes it) and opened through it.
    using MenuOpener = std::function<QCoro::Task<>(QPointF globalPos)>;
    std::function<void(const QString& nodeId, MenuOpener opener)> registerMenu;
    // Opens the menu registered for the node; false when there is none.
    std::function<bool(const QString& nodeId, QPointF globalPos)> openRegisteredMenu;
    // Shows an opened lightbox; over the view's window when not given.
    std::function<bool(ImageLightboxController* lightbox)> presentLightbox;
};

