#include "app/sub_window_apps.h"

#include "app/editor_window/editor_window.h"
#include "app/guide_window/guide_window.h"
#include "app/slides_window/slides_window.h"

namespace sub_window_apps {

Runner runnerFor(SubWindowLaunch::Kind kind) {
    switch (kind) {
    case SubWindowLaunch::Kind::userGuide: return &guide_window::run;
    case SubWindowLaunch::Kind::editor: return &editor_window::run;
    case SubWindowLaunch::Kind::slides: return &slides_window::run;
    }
    return {};
}

}  // namespace sub_window_apps
