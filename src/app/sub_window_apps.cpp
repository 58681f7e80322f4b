#include "app/sub_window_apps.h"

namespace sub_window_apps {

Runner runnerFor(SubWindowLaunch::Kind kind) {
    switch (kind) {
    case SubWindowLaunch::Kind::editor:
    case SubWindowLaunch::Kind::userGuide:
    case SubWindowLaunch::Kind::slides:
        return {};
    }
    return {};
}

}  // namespace sub_window_apps
