/*
 * Holds one process-wide callback, which setting replaces and telling calls synchronously.
 */
#include "firmware/updatefeed.h"

namespace vestrel::firmware {

namespace {
UpdateListener& listener()
{
    // Built on first use, so static initialisers elsewhere can already set it.
    static UpdateListener l;
    return l;
}
} // namespace

void setUpdateListener(UpdateListener l) { listener() = std::move(l); }

void tellUpdateRun(const UpdateRequest& request, const UpdateOutcome& outcome)
{
    if (listener())
        listener()(request, outcome);
}

} // namespace vestrel::firmware
