// The simulated controller on a pseudo-terminal that port slot 0 (COM1) reaches,
// for the tests of the controller families. Header only: the tests that use it link
// the simulator themselves.
#pragma once

#include "controller.h"
#include "ptydevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace fxtest {

// The controllers every controller and access test runs against: their answers repeat
// the request's bytes 6 to 9, leave them at zero, or fill them with junk.
inline auto everyAnswerArgument()
{
    return ::testing::Values(devsim::AnswerArgument::Echo, devsim::AnswerArgument::Zero,
        devsim::AnswerArgument::Junk);
}
inline std::string answerArgumentName(const ::testing::TestParamInfo<devsim::AnswerArgument> &info)
{
    return devsim::answerArgumentName(info.param);
}

class ControllerRig {
protected:
    // Loads the demo memory layout, starts the device and points COM1 at it.
    bool startDevice()
    {
        dev.loadDemoLayout();
        if (!peer.start())
            return false;
        setenv("FXCOMM_COM1", peer.slavePath().c_str(), 1);
        return true;
    }
    // The requests the device has taken so far.
    std::vector<devsim::ControllerFrame> frames()
    {
        std::lock_guard<std::mutex> g(peer.lock());
        return dev.frames;
    }
    void clearFrames()
    {
        std::lock_guard<std::mutex> g(peer.lock());
        dev.frames.clear();
    }
    // Runs f on the device while its thread keeps out.
    template <typename F> void withDevice(F f)
    {
        std::lock_guard<std::mutex> g(peer.lock());
        f(dev);
    }

    devsim::ControllerDevice dev;
    devsim::PtyPeer peer{dev};
};

} // namespace fxtest
