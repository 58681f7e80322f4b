#pragma once
// What the tag menus and a tag drop need of the view that started them:
// whether it is still shown, where its dialogs open, how it shows a snack
// bar, and the store and timers to use (tests give their own).
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQuick/QQuickItem>

#include <functional>
#include <memory>
#include <optional>

class TagServiceV2;

namespace tag_center {

// The questions of the tag actions. An unset one opens the tag dialog over
// the context's window.
struct TagActionPrompts {
    // The trimmed name of a new tag (under `parentId` when given), or none.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> parentId)> addTag;
    // The new name, never empty nor the unchanged id, or none.
    std::function<QCoro::Task<std::optional<QString>>(QString tagId)> rename;
    // The chosen parents in the order they were checked, or none.
    std::function<QCoro::Task<std::optional<QStringList>>(QString tagId)> memberships;
    // A number, -1 to clear, or none for no change.
    std::function<QCoro::Task<std::optional<qint64>>(std::optional<qint64> current)> sortOrder;
    std::function<QCoro::Task<std::optional<bool>>(QString tagId)> confirmDelete;
};

struct TagActionContext {
    QPointer<QQuickItem> item;
    // Replaces the item test where there is no item (tests).
    std::function<bool()> mountedTest;
    // Unset: nothing is shown.
    std::function<void(const QString& text, bool error, int ms)> snack;
    TagServiceV2* store = nullptr;
    std::shared_ptr<TimerSource> timers;
    TagActionPrompts prompts;

    // The view still exists, sits in a window and is visible.
    bool mounted() const;
    TagServiceV2& tags() const;
    std::shared_ptr<TimerSource> timerSource() const;
    void showSnack(const QString& text, bool error, int ms) const;
};

}  // namespace tag_center
