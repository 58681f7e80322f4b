// One start of the application, driven through the steps in E2E_STEPS (see
// e2e_driver.h). The first-use path test starts it once per start.
#include "e2e_driver.h"
#include "e2e_steps_idle.h"
#include "e2e_steps_notes.h"
#include "e2e_steps_pane.h"
#include "e2e_steps_shell.h"
#include "e2e_steps_vault.h"

#include <QtCore/QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

QCoro::Task<void> drive(MainWindowRun* run) {
    std::map<QString, e2e::Step> steps;
    e2e::shell::addSteps(steps);
    e2e::vault::addSteps(steps);
    e2e::notes::addSteps(steps);
    e2e::pane::addSteps(steps);
    e2e::idle::addSteps(steps);
    e2e::Driver driver(*run);
    co_await driver.runAll(std::move(steps));
}

// The steps run for the life of the process: a quit step is still waiting
// when the application ends it, so the driving task is held here rather than
// dropped, and its frame is not taken for a leak at exit.
std::optional<QCoro::Task<void>> driving;

}  // namespace

int main(int argc, char** argv) {
    return app_entry::mainImpl(argc, argv, [](MainWindowRun& run) {
        QTimer::singleShot(0, &run, [&run] { driving.emplace(drive(&run)); });
    });
}
