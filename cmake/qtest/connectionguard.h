#pragma once

#include <QString>

namespace vestrel::testing {

// True for the warnings Qt prints, instead of failing, when a connection or a call made
// by name finds no such signal, slot or method (or no object to connect): the connection
// silently does nothing, so a test that meets one must not pass.
bool isBrokenConnectionWarning(const QString& message);

} // namespace vestrel::testing
