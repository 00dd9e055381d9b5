// Program-wide state shared by every subsystem: the port lock and the identified model.
#pragma once

#include <QMutex>
#include <atomic>

namespace vestrel {

// The one lock around every call into the link library, from either thread. It is held
// for exactly one call (one exchange, one attempt), never across a pause between
// attempts, a message box or another lock.
QMutex& portMutex();

// 0 until a board has been identified, then 1 SOLIS, 2 UNDA, 3 VENTO-DUCT. Written by
// identification on the GUI thread, read by the polling thread at the start of a pass.
extern std::atomic<int> modelType;

} // namespace vestrel
