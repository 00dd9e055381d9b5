// Who hears of every firmware update that wrote to a board (succeeded or failed), with
// the request and what came of it (the stoves' history keeps it). Told on the thread that
// ran it; nobody hears when no listener is set.
#pragma once

#include <functional>

namespace vestrel::firmware {

struct UpdateRequest;
struct UpdateOutcome;

using UpdateListener = std::function<void(const UpdateRequest& request, const UpdateOutcome& outcome)>;
void setUpdateListener(UpdateListener listener);
void tellUpdateRun(const UpdateRequest& request, const UpdateOutcome& outcome);

} // namespace vestrel::firmware
