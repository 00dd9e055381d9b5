// The procedures the service visit asks of the window, made of the subsystems that own
// them: the identification and the parameters page of the board connection, the
// comparison of the parameter tools, the recorder with the polling thread.
#pragma once

#include "service/serviceflow.h"

class BoardConnection;
class Recorder;
namespace vestrel {
class ParameterTools;
class Shell;
} // namespace vestrel

ServiceHost serviceHost(vestrel::Shell& shell, BoardConnection& connection, vestrel::ParameterTools& tools,
    Recorder& recorder);
