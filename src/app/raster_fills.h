#pragma once
// Qt's raster engine hands every fill of a translucent colour taller than 95
// lines to the global thread pool in pieces and waits for them. The
// welcome's first frame made 17 such fills (the pillars' sides and middles,
// the leaf): 17 waits for a pool thread woken for a few microseconds of
// work, behind whatever the launch had queued on the pool, and half the
// start's context switches. Every later frame hands out its tall fills the
// same way, and waking the pool for them cost more processor time than the
// pieces took to draw. While a thread is held here the pools count it as one of
// theirs, and the engine fills in place on it, as it does on a pool's own
// threads; the pixels are the same.
class QThread;
class QThreadPool;

namespace raster_fills {

// From now until release(), `thread` counts as a thread of every pool.
void fillInPlaceOn(const QThread* thread);
void release();

// QThreadPool::contains as the program answers it: the held thread, else
// what the pool itself says. The program takes it in place of Qt's.
bool poolContains(const QThreadPool* pool, const QThread* thread);

}  // namespace raster_fills
