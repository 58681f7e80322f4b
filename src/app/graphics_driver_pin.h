#pragma once
// Under the leak checker only: keeps the OpenGL driver the process loaded
// (Mesa's, on an X server) loaded to the end. The driver is unloaded when
// the last window's context goes at quit; what it still held then was
// reported as leaked from a module the checker could no longer name, and its
// memory was no longer searched for the pointers it kept. Elsewhere nothing.
namespace graphics_driver_pin {

// Once the driver is loaded (after a window's first frame); again is harmless.
void keepLoaded();

}  // namespace graphics_driver_pin
