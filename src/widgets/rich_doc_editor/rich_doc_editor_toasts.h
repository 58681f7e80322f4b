#pragma once
// A short message over the middle of the editor: one at a time, for 1,500 ms.
#include "utils/timer_source.h"

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EditorContext;

struct EditorToast {
    QString message;
    QString icon;
    QRectF globalBox;  // the editor's box when the toast appeared
};

class EditorToasts : public QObject {
    Q_OBJECT
public:
    explicit EditorToasts(EditorContext& context);
    ~EditorToasts() override;

    // Replaces any toast; nothing shows before the editor has a box.
    void showEditorToast(const QString& message, const QString& icon);
    const std::optional<EditorToast>& toast() const { return toast_; }
    // The editor goes: the toast goes with it, unannounced.
    void discard();

Q_SIGNALS:
    void toastChanged();

private:
    EditorContext& context_;
    std::optional<EditorToast> toast_;
    std::unique_ptr<TimerSource::Handle> toastTimer_;
};
