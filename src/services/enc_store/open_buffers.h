#pragma once
// What an unlock's read of a large index leaves behind (the parser's and the
// file's megabytes), let go of once the library is listed: unmapping them on
// the release worker while the library's entries were made took a core from
// those, on a machine of two.
#include <memory>

namespace open_buffers {

// Keeps `buffers` until release(). Any thread.
void hold(std::shared_ptr<void> buffers);
// Hands everything held to the release worker. Any thread; also done when
// the next index is made ready to open.
void release();

}  // namespace open_buffers
