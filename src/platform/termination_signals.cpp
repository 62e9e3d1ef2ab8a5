/*
 * Turns SIGTERM and SIGINT into the Qt signal received(). The handler only writes the signal
 * number as one byte into a socket pair. A QSocketNotifier on the other end then lets readSignal()
 * read that byte in the event loop and emit it.
 */
#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ha {

namespace {

// Shared by the handler and the instance; -1 while no instance is installed.
int pipeFds[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

extern "C" void onTerminationSignal(int signalNumber)
{
    // errno is saved because write() can change it under the interrupted code.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // A second instance installs nothing and leaves installed_ false.
    if (pipeFds[0] >= 0)
        return;  // one instance at a time
    // The write end is made non-blocking below, so the handler never blocks; a byte that does not
    // fit is dropped.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0)
        return;
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action after the first delivery, so a second signal of the
    // same kind ends the program at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
    installed_ = true;
}

TerminationSignals::~TerminationSignals()
{
    // Handlers are put back before the sockets close, so no handler writes to a closed descriptor.
    if (!installed_)
        return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    // One byte per activation; unread bytes keep the notifier firing until they are read.
    if (::read(pipeFds[0], &byte, 1) == 1)
        emit received(byte);
}

} // namespace ha
