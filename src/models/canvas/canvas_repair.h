#pragma once
// A stored board as the whiteboard opens it. When parts of it do not read,
// the rest is shown read-only: saving what was read would drop those parts
// for good, so the stored JSON stays as it is until the user confirms a
// repair, which stores the board without them.
#include "models/canvas/canvas_data.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class CanvasRepairGate {
public:
    explicit CanvasRepairGate(Json stored);

    // What the board shows: all of it, or what the lenient read kept.
    const CanvasData& data() const { return data_; }
    const Json& stored() const { return stored_; }
    bool readOnly() const { return !dropped_.isEmpty(); }
    const QList<CanvasDropped>& dropped() const { return dropped_; }

    // Texts of the banner, its action and the question it asks, in the
    // interface language; the banner is empty when nothing was dropped.
    QString banner() const;
    static QString repairLabel();
    QString repairQuestion() const;

    // What to store for a change the view reports: nothing while read-only.
    std::optional<Json> jsonForChange(const CanvasData& changed) const;
    // The user's answer to repairQuestion(): confirmed, the cleaned board
    // becomes the stored one and its JSON is returned to be saved; declined,
    // nothing changes.
    std::optional<Json> repair(bool confirmed);

private:
    Json stored_;
    CanvasData data_;
    QList<CanvasDropped> dropped_;
};
