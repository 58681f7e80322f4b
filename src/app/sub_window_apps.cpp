#include "app/sub_window_apps.h"

#include "app/guide_window/guide_window.h"

namespace sub_window_apps {

Runner runnerFor(SubWindowLaunch::Kind kind) {
    switch (kind) {
    case SubWindowLaunch::Kind::userGuide: return &guide_window::run;
    case SubWindowLaunch::Kind::editor:
    case SubWindowLaunch::Kind::slides:
        return {};
    }
    return {};
}

}  // namespace sub_window_apps
