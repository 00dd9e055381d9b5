// devsim: simulated devices on a pseudo-terminal.
//
//   devsim --device controller [--link PATH] [--version TEXT] [--answer-argument echo|zero|junk]
//
// Prints "PTY <path>" on its first line when ready, then serves until SIGTERM or
// SIGINT.
#include "controller.h"
#include "ptydevice.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The handler does nothing but set this flag, since little else may be done inside a signal
// handler; main() polls it.
volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

int usage()
{
    std::fprintf(stderr, "usage: devsim --device controller [--link PATH] [--version TEXT] "
                         "[--answer-argument echo|zero|junk]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string device;
    std::string link;
    std::string version;
    devsim::AnswerArgument answerArgument = devsim::AnswerArgument::Echo;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so a last argument without one ends in usage; this also keeps
        // argv[++i] below within range.
        if (i + 1 >= argc)
            return usage();
        if (arg == "--device")
            device = argv[++i];
        else if (arg == "--link")
            link = argv[++i];
        else if (arg == "--version")
            version = argv[++i];
        else if (arg == "--answer-argument") {
            if (!devsim::answerArgumentFromName(argv[++i], &answerArgument))
                return usage();
        } else
            return usage();
    }

    std::unique_ptr<devsim::Device> dev;
    if (device == "controller") {
        auto c = std::make_unique<devsim::ControllerDevice>();
        c->loadDemoLayout();
        // Without --version, or with an empty one, the device keeps its built-in text.
        if (!version.empty())
            c->setVersion(version);
        c->answerArgument = answerArgument;
        dev = std::move(c);
    } else {
        return usage();
    }

    // The peer holds a reference to the device; declared after dev, it is destroyed first.
    devsim::PtyPeer peer(*dev);
    if (!peer.start()) {
        std::perror("devsim: pseudo-terminal");
        return 1;
    }
    // symlink() fails on an existing path, so a link left by an earlier run is removed first.
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(peer.slavePath().c_str(), link.c_str()) != 0) {
            std::perror("devsim: link");
            return 1;
        }
    }
    // Handlers are in place before the PTY line appears, so a parent that sends SIGTERM right
    // after reading it still gets the orderly exit with status 0.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("PTY %s\n", peer.slavePath().c_str());
    // Output to a pipe is buffered in full; without the flush the waiting parent would not see the
    // line.
    std::fflush(stdout);

    // The peer's own thread does the serving; this loop just looks for the stop flag every 50 ms.
    while (!stopRequested)
        ::usleep(50 * 1000);
    peer.stop();
    if (!link.empty())
        ::unlink(link.c_str());
    return 0;
}
