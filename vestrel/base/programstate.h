// Program-wide state shared by every subsystem: the port lock and the identified model.
#pragma once

#include <QMutex>
#include <atomic>

namespace vestrel {

// The one lock around every call into the link library, from either thread. It is held
// for exactly one call (one exchange, one attempt), never across a pause between
// attempts, a message box or another lock.
QMutex& portMutex();

// The model types. The numbers are stored (settings, journal) and sent to the polling
// thread, so they never change.
enum ModelType : int { NoModel = 0, Solis = 1, Unda = 2, VentoDuct = 3 };

// NoModel until a board has been identified, then its ModelType. Written by
// identification on the GUI thread, read by the polling thread at the start of a pass.
extern std::atomic<int> modelType;

// Variant selector of every parameter definition: 1 when the window is created, 0 from
// the first page build on (see ParameterPages). It only ever goes from 1 to 0. GUI
// thread only.
extern int hubaMode;

} // namespace vestrel
