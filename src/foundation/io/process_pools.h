#pragma once
// Worker pools that live as long as the process. Their jobs hand writes to
// the process's file writer, so they must be idle before the application
// object and the statics those jobs use go away; drainProcessPools() waits
// for them and runs on its own when the application object is destroyed.
#include <QtCore/QThreadPool>

// A pool of at most `maxThreads` workers that is never destroyed.
QThreadPool* newProcessPool(int maxThreads);

// The one worker that lets go of large values no one waits for (a document a
// save replaced, an index a rebuild replaced): freeing them on a shared pool
// held up the work queued there behind them.
QThreadPool* releasePool();

// Waits until every process pool (and the file writer's own) is idle,
// including jobs that one pool's job queued on another.
void drainProcessPools();
