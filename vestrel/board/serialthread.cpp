#include "board/serialthread.h"

SerialThread::SerialThread() = default;
SerialThread::~SerialThread() { stopAndWait(); }
void SerialThread::setMode(int mode) { mode_.store(mode); }
void SerialThread::stopAndWait() { setMode(4); wait(); }
void SerialThread::run() {}
