#pragma once
// What the editor hands the ink canvas block builder: the note and its page
// settings, where block attribute changes, deletions, focus and block menus
// go, and the surfaces that outlive one build of the builders.
#include "models/ink/ink_canvas_attrs.h"
#include "utils/coro.h"

#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>

class CanvasInkRenderer;
class InkStrokeStore;

namespace blocks {

// The surfaces of one editor by block id: a rebuilt builder list finds the
// block's surface again, so its drawing, history and view stay.
class InkCanvasViews : public std::enable_shared_from_this<InkCanvasViews> {
public:
    InkCanvasViews() = default;
    InkCanvasViews(const InkCanvasViews&) = delete;
    InkCanvasViews& operator=(const InkCanvasViews&) = delete;
    // The surfaces go with the editor that showed them.
    ~InkCanvasViews();
    CanvasInkRenderer* find(const QString& key) const;
    void put(const QString& key, CanvasInkRenderer* view);
    // A component shows the key's surface; when the last one lets go and
    // none takes it again within the turn, the surface goes.
    void adopt(const QString& key) { ++users_[key]; }
    void release(const QString& key);
    int size() const { return int(views_.size()); }

private:
    QHash<QString, QPointer<CanvasInkRenderer>> views_;
    QHash<QString, int> users_;
};

struct InkCanvasBlockHooks {
    using MenuOpener = std::function<QCoro::Task<>(QPointF globalPosition)>;
    std::function<QString()> getNoteId;
    std::function<QString()> getPagePaperColorHex;
    std::function<QString()> getPagePaperStyle;
    std::function<QString()> getPageLineStyle;
    std::function<QString()> getPageLineColorHex;
    std::function<void(const QString& blockId, const InkCanvasAttrs& attrs)> onBlockAttrsChanged;
    // A later step of a gesture whose first step went to onBlockAttrsChanged:
    // stored without an undo entry of its own.
    std::function<void(const QString& blockId, const InkCanvasAttrs& attrs)> onBlockAttrsChangedLive;
    std::function<void()> onEmbeddedFocus;
    std::function<void()> onEmbeddedFocusReturn;
    std::function<void(const QString& blockId)> onBlockDelete;
    std::function<void(const QString& blockId, MenuOpener opener)> registerBlockMenu;
    std::function<void()> blockHandledSecondaryClick;
    // Ink storage can be reached (an open vault); the store's own test when not given.
    std::function<bool()> isInkIoAvailable;
    // The store the surfaces use; the process's when null.
    InkStrokeStore* store = nullptr;
    std::shared_ptr<InkCanvasViews> views = std::make_shared<InkCanvasViews>();
    // Tests: the surfaces are made as the component is (no view thread).

};

}  // namespace blocks
