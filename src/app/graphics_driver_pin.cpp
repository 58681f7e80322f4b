#include "app/graphics_driver_pin.h"

#include "utils/sanitizer_runtime.h"

#if defined(TESSIK_SANITIZER_RUNTIME) && defined(__linux__)
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>
#endif

namespace graphics_driver_pin {

void keepLoaded() {
#if defined(TESSIK_SANITIZER_RUNTIME) && defined(__linux__)
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* path = info->dlpi_name;
            // Mesa's drivers (dri/*_dri.so) and its vendor library of GLX or EGL.
            if (path && (std::strstr(path, "/dri/") || std::strstr(path, "libGLX_mesa.") ||
                         std::strstr(path, "libEGL_mesa."))) {
                static_cast<std::vector<std::string>*>(out)->emplace_back(path);
            }
            return 0;
        },
        &drivers);
    // Already loaded: this only marks each as never to be unloaded. The
    // reference it takes is never given back, on purpose.
    for (const std::string& path : drivers) (void)dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace graphics_driver_pin
