#include "app/home_page/home_page_tab_snacks.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/page_snack.h"

void HomePageTabSnacks::showSnack(const QString& text, int ms) {
    snackId_ = 0;
    if (show_) {
        show_(text, ms);
        return;
    }
    page_.showSnack(text, std::chrono::milliseconds(ms));
}

int HomePageTabSnacks::showSnackBar(const QString& message, std::chrono::milliseconds duration) {
    showSnack(message, int(duration.count()));
    snackId_ = ++lastSnackId_;
    snackSerial_ = page_.snack()->serial();
    return snackId_;
}

void HomePageTabSnacks::closeSnackBar(int id) {
    // A message shown since then stays.
    if (id != snackId_) return;
    snackId_ = 0;
    // A host of its own shows messages for their time only.
    if (show_) return;
    if (page_.snack()->serial() == snackSerial_) page_.snack()->dismiss();
}
