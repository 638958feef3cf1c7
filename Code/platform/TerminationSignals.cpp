/*
 * Carries a Unix signal from its handler into the Qt event loop through a socket pair. The handler
 * writes one byte to signalPipe[1]; a QSocketNotifier on signalPipe[0] reads it and emits
 * terminationRequested. The pair and quitAsked belong to the process, not the object, so a byte
 * written before the object exists waits in the socket until the notifier watches it.
 */
#include "TerminationSignals.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int caught[] = {SIGTERM, SIGINT, SIGHUP};

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t quitAsked = 0;

void onSignal(int signalNumber)
{
    if (quitAsked) {
        // Asked again while quitting: end now. The signal stays blocked until this returns.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    quitAsked = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}
}   // namespace

void TerminationSignals::arm()
{
    // An open pair means the handlers are already in place, so the constructor's call after an
    // early arm changes nothing.
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    quitAsked = 0;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    // One handler at a time, so that two signals close together count as first and second.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : caught)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : caught)
        sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    arm();
    if (signalPipe[0] < 0)
        return;
    notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        Q_EMIT terminationRequested();
    });
}

TerminationSignals::~TerminationSignals()
{
    // The default actions come back before the descriptors close, so a later signal does not write
    // to a closed one.
    for (const int signalNumber : caught)
        std::signal(signalNumber, SIG_DFL);
    notifier.reset();
    if (signalPipe[0] >= 0) {
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
}
