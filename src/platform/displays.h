#pragma once
// The displays of this desktop: what the slides window needs to pick a
// second screen and place itself on it.
#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <optional>

struct DisplayInfo {
    QString id;
    QString name;
    QSize size;
    // The corner and size of the part windows may use; none when unknown.
    std::optional<QPoint> visiblePosition;
    QSize visibleSize;
    double scaleFactor = 1.0;
};

class DisplayList {
public:
    virtual ~DisplayList() = default;
    // In the desktop's order.
    virtual QList<DisplayInfo> displays() const = 0;
    virtual std::optional<DisplayInfo> primary() const = 0;
};

// The screens Qt knows of; the id is the screen's name, unique per desktop.
class QtDisplayList final : public DisplayList {
public:
    QList<DisplayInfo> displays() const override;
    std::optional<DisplayInfo> primary() const override;
    static QtDisplayList& instance();
};

// Displays a test sets; failing throws from both calls.
class MemoryDisplayList final : public DisplayList {
public:
    QList<DisplayInfo> list;
    QString primaryId;
    bool failing = false;

    QList<DisplayInfo> displays() const override;
    std::optional<DisplayInfo> primary() const override;
};
