#pragma once
// The tabs' passing messages and the editors': all share the one snack bar
// of the window, or a host of the tests' own; an editor's message closes
// only while it is the one shown.
#include "widgets/editor_pane/snack_bar_host.h"

#include <QtCore/QString>

#include <chrono>
#include <functional>

class HomePageContext;

class HomePageTabSnacks : public SnackBarHost {
public:
    explicit HomePageTabSnacks(HomePageContext& page) : page_(page) {}

    // Shows the messages instead of the page's snack bar (none: the page's).
    void setShowHook(std::function<void(QString text, int ms)> show) { show_ = std::move(show); }
    void showSnack(const QString& text, int ms);
    int showSnackBar(const QString& message, std::chrono::milliseconds duration) override;
    void closeSnackBar(int id) override;

private:
    HomePageContext& page_;
    std::function<void(QString text, int ms)> show_;
    // Ids of the editor's messages: the one shown and the last handed out;
    // the page's snack serial tells whether it is still the one up.
    int snackId_ = 0;
    int lastSnackId_ = 0;
    quint64 snackSerial_ = 0;
};
