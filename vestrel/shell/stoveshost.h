// What the STOVES page asks of the window: the graph viewer, the desktop's viewer and
// writing a backup through the parameters' safety net.
#pragma once

#include "history/stovespage.h"

class BoardConnection;
class GraphPage;
class ParameterPages;
namespace vestrel {
class ParameterTools;
class Shell;
} // namespace vestrel

vestrel::history::StovesHost stovesHost(vestrel::Shell& shell, BoardConnection& connection,
    ParameterPages& pages, vestrel::ParameterTools& tools, GraphPage& graphs);
