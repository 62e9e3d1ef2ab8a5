// The owserver net against a real owserver with its fake thermometers: the
// pass, one connection kept open, a server that dies mid-pass and comes back,
// an unreachable and a silent server, and hostile answers.

#include "acquisition_rig.h"
#include "support/owserver_process.h"
#include "onewire/scratchpad.h"
#include "platform/owserver_net.h"
#include "platform/tmex_crc.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace ha {
namespace {

using namespace std::chrono_literals;
using test::AcquisitionRig;
using test::OwserverProcess;

// The degree sign, used to build expected texts such as 21.5°C.
const QString kDeg = QStringLiteral("\u00B0");

// A URL that does not parse records a non-fatal failure and falls back to a default address, so
// the test goes on and fails at its later checks.
std::shared_ptr<OwserverNet> netFor(const OwserverProcess& server, OwserverClient::Timeouts timeouts = {})
{
    const auto address = parseOwserverUrl(server.url());
    EXPECT_TRUE(address.has_value());
    return std::make_shared<OwserverNet>(address.value_or(OwserverAddress{}), timeouts);
}

// owserver's own listing of its devices, through the owdir program of ow-shell.
QStringList owdirDevices(const OwserverProcess& server)
{
    QProcess owdir;
    owdir.start(QStringLiteral("owdir"), {QStringLiteral("-s"), QStringLiteral("127.0.0.1:%1").arg(server.port()),
                                          QStringLiteral("--format"), QStringLiteral("f.i.c"), QStringLiteral("/")});
    // Without owdir the wait fails and the list comes back empty, which makes the caller's size
    // check fail.
    EXPECT_TRUE(owdir.waitForFinished(10000)) << "owdir (package ow-shell) is needed";
    QStringList ids;
    // Splitting on newlines leaves an empty last element, and any line that owserverDeviceRom does
    // not take as a device name is skipped.
    for (const QByteArray& line : owdir.readAllStandardOutput().split('\n'))
        if (const auto rom = owserverDeviceRom(QString::fromLatin1(line)))
            ids << formatRomId(*rom);
    return ids;
}

// Three fake thermometers that all read 21.5 °C.
QStringList fakeThermometers()
{
    // Equal low and high bounds keep every fake device at the same value.
    return {QStringLiteral("--fake=28,28,10"), QStringLiteral("--temperature_low=21.5"),
            QStringLiteral("--temperature_high=21.5")};
}

TEST(OwserverNet, PassReadsEveryThermometerOverOneConnection)
{
    OwserverProcess server;
    ASSERT_TRUE(server.start(fakeThermometers())) << server.error.toStdString();
    auto net = netFor(server);
    AcquisitionRig rig(net);
    SensorAcquisitionSettings settings;
    settings.intervalSeconds = 10;
    auto& thread = rig.start(settings);
    // Three passes on one net object. The final check on connectionsOpened shows that the
    // connection from the first pass was reused.
    for (int pass = 1; pass <= 3; ++pass) {
        ASSERT_TRUE(rig.completePass(pass)) << thread.status().Errormessage.toStdString();
        EXPECT_EQ(thread.status().tmxError, 0);
    }
    QStringList expected = owdirDevices(server);
    ASSERT_EQ(expected.size(), 3);
    const QStringList seen = thread.passSnapshot().SensorList;
    // Compared as sets, because the order in which the thread lists devices need not match the
    // order of owdir's listing.
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()), QSet<QString>(expected.begin(), expected.end()));
    for (const QString& id : expected) {
        ASSERT_NE(rig.row(id), nullptr) << id.toStdString();
        EXPECT_EQ(rig.row(id)->valueText, QStringLiteral("21.5") + kDeg + "C") << id.toStdString();
        EXPECT_FALSE(rig.row(id)->failed);
    }
    const auto status = thread.status();
    EXPECT_EQ(status.CRC, QStringLiteral("CRC check is OK!"));
    // This is the status text the thread is expected to report after a pass that succeeded.
    EXPECT_EQ(status.Errormessage, QStringLiteral("1-Wire network has been disconnected"));
    EXPECT_EQ(rig.acquisition().adapterText(), QStringLiteral("owserver at 127.0.0.1:%1").arg(server.port()));
    EXPECT_EQ(net->client().connectionsOpened(), 1) << "one connection for all passes";
}

TEST(OwserverNet, ServerThatDiesDuringTheConversionAndComesBackIsReadOnANewConnection)
{
    OwserverProcess server;
    ASSERT_TRUE(server.start(fakeThermometers())) << server.error.toStdString();
    auto net = netFor(server);
    AcquisitionRig rig(net);
    SensorAcquisitionSettings settings;
    settings.intervalSeconds = 10;
    auto& thread = rig.start(settings);
    ASSERT_TRUE(rig.completePass(1)) << thread.status().Errormessage.toStdString();

    // Into the second pass's conversion wait, then a crash and a restart.
    ASSERT_TRUE(rig.clock().advanceToNextWakeup());
    // Returns once the thread sleeps in the conversion wait, so the kill lands between the
    // conversion and the reads.
    ASSERT_TRUE(rig.clock().waitForSleeper());
    server.kill();
    ASSERT_TRUE(server.restart()) << server.error.toStdString();
    ASSERT_TRUE(rig.completePass(2));
    for (const QString& id : thread.passSnapshot().SensorList) {
        EXPECT_EQ(rig.row(id)->valueText, QStringLiteral("21.5") + kDeg + "C");
        EXPECT_FALSE(rig.row(id)->failed);
    }
    EXPECT_EQ(thread.passSnapshot().SensorList.size(), 3);
    // The connection that the kill broke, plus a single reconnect after the restart.
    EXPECT_EQ(net->client().connectionsOpened(), 2);
}

TEST(OwserverNet, ServerGoneForTheRestOfThePassFailsItsReadingsThenComesBack)
{
    OwserverProcess server;
    ASSERT_TRUE(server.start(fakeThermometers())) << server.error.toStdString();
    AcquisitionRig rig(netFor(server));
    SensorAcquisitionSettings settings;
    settings.intervalSeconds = 10;
    auto& thread = rig.start(settings);
    ASSERT_TRUE(rig.completePass(1)) << thread.status().Errormessage.toStdString();
    const QStringList all = thread.passSnapshot().SensorList;

    ASSERT_TRUE(rig.clock().advanceToNextWakeup());
    ASSERT_TRUE(rig.clock().waitForSleeper());
    server.kill();
    ASSERT_TRUE(rig.completePass(2));
    // The pass ends with the server, like one that lost its adapter.
    const QStringList second = thread.passSnapshot().SensorList;
    // Only the first device is reached before the pass gives up, so the pass lists just one id.
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(rig.row(second[0])->failed);
    EXPECT_EQ(rig.row(second[0])->valueText, QStringLiteral("-100.0") + kDeg + "C");
    EXPECT_EQ(thread.status().CRC, QStringLiteral("Session_handle is no longer valid"));
    EXPECT_EQ(thread.status().Errormessage, QStringLiteral("Failure to communicate with hardware adapter"));

    ASSERT_TRUE(server.restart()) << server.error.toStdString();
    ASSERT_TRUE(rig.completePass(3)) << thread.status().Errormessage.toStdString();
    EXPECT_EQ(thread.status().tmxError, 0);
    // After the restart the full list comes back in the same order as in the first pass.
    EXPECT_EQ(thread.passSnapshot().SensorList, all);
    for (const QString& id : all)
        EXPECT_EQ(rig.row(id)->valueText, QStringLiteral("21.5") + kDeg + "C");
}

TEST(OwserverNet, UnreachableServerIsASessionStartFailureThatNamesIt)
{
    // Nothing accepts on this port, so the connect fails at once with a refusal and no wait is
    // involved.
    const std::uint16_t port = testing::deadLoopbackPort();
    AcquisitionRig rig(std::make_shared<OwserverNet>(OwserverAddress{QStringLiteral("127.0.0.1"), port}));
    auto& thread = rig.start();
    ASSERT_TRUE(test::waitUntil([&] { return thread.status().suspended; }));
    // Error 1 marks a failure at session start. The silent server below gives 2, because there the
    // connect works and the device listing fails.
    EXPECT_EQ(thread.status().tmxError, 1);
    EXPECT_EQ(thread.status().Errormessage,
              QStringLiteral("Cannot connect to owserver at 127.0.0.1:%1: Connection refused").arg(port));
}

TEST(OwserverNet, SilentServerTimesOutAndAStopNeverWaitsForIt)
{
    testing::SilentLoopbackServer silent;
    OwserverClient::Timeouts timeouts;
    // The short idle limit lets the missing answer to the listing end the session in well under a
    // second.
    timeouts.idle = 300ms;
    AcquisitionRig rig(
        std::make_shared<OwserverNet>(OwserverAddress{QStringLiteral("127.0.0.1"), silent.port()}, timeouts));
    auto& thread = rig.start();
    ASSERT_TRUE(test::waitUntil([&] { return thread.status().suspended; }));
    EXPECT_EQ(thread.status().tmxError, 2);
    EXPECT_EQ(thread.status().Errormessage,
              QStringLiteral("owserver at 127.0.0.1:%1 could not list its 1-Wire devices: no answer from owserver at "
                             "127.0.0.1:%1")
                  .arg(silent.port()));

    // With the default timeouts a stop cuts the wait short.
    AcquisitionRig patient(std::make_shared<OwserverNet>(OwserverAddress{QStringLiteral("127.0.0.1"), silent.port()}));
    auto& waiting = patient.start();
    // Leaves the thread blocked on the listing under the default timeouts, which are far longer
    // than the 200 ms bound checked next.
    std::this_thread::sleep_for(50ms);  // inside the listing's wait
    const auto before = std::chrono::steady_clock::now();
    waiting.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
}

// A loopback server with one connection: each request gets the next of the
// given answers; with `repeat` the last one is sent again and again.
class ScriptedServer {
public:
    // Delegates to the list form with a single answer.
    ScriptedServer(QByteArray answer, bool repeat) : ScriptedServer(QList<QByteArray>{std::move(answer)}, repeat) {}
    ScriptedServer(QList<QByteArray> answers, bool repeat) : answers_(std::move(answers)), repeat_(repeat)
    {
        // Port 0 in the zeroed address lets the kernel choose a free port, and getsockname then
        // reads back the port it chose.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Sets the stop flag first so that a repeating send loop ends. Shutting down the listening
    // socket wakes an accept that is still blocked before the thread is joined.
    ~ScriptedServer()
    {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::uint16_t port() const { return port_; }
    // Counts bytes that send accepted. The value is atomic because the serving thread writes it
    // while the test reads it.
    std::uint64_t bytesSent() const { return sent_; }

private:
    void serve()
    {
        // Serves exactly one connection, and any later connects are never accepted.
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // A hard cap of 10 seconds on repeating, so a client that keeps reading cannot keep the
        // thread alive any longer.
        const auto end = std::chrono::steady_clock::now() + 10s;
        for (const QByteArray& answer : answers_) {
            char request[256];
            // Whatever arrives, up to 256 bytes, counts as one request. The code never parses
            // requests or checks their framing.
            if (::recv(client, request, sizeof request, 0) <= 0)
                break;
            do {
                const ssize_t w =
                    ::send(client, answer.constData(), static_cast<std::size_t>(answer.size()), MSG_NOSIGNAL);
                // A failed send ends only the repeats of this answer. The loop then waits for the
                // next request, whose recv fails on a closed peer.
                if (w <= 0)
                    break;
                sent_ += static_cast<std::uint64_t>(w);
            } while (repeat_ && &answer == &answers_.back() && !stop_ && std::chrono::steady_clock::now() < end);
        }
        ::close(client);
    }

    QList<QByteArray> answers_;
    bool repeat_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::thread thread_;
};

// Six 32-bit words, each written most significant byte first, make 24 bytes. With header(-1, 0, 0)
// the payload word goes out as four 0xFF bytes.
QByteArray header(std::int32_t payload, std::int32_t result, std::int32_t size)
{
    QByteArray h;
    for (const std::int32_t w : {0, payload, result, 0x104, size, 0})
        for (int shift = 24; shift >= 0; shift -= 8)
            h.append(static_cast<char>((static_cast<std::uint32_t>(w) >> shift) & 0xFF));
    return h;
}

TEST(OwserverClient, HostileAnswersAreRefusedWithinBoundedTimeAndMemory)
{
    OwserverClient::Timeouts timeouts;
    timeouts.idle = 500ms;
    timeouts.request = 1500ms;
    {
        // An answer that claims two gigabytes.
        ScriptedServer server(header(0x7FFFFFF0, 0, 0x7FFFFFF0), false);
        OwserverClient client({QStringLiteral("127.0.0.1"), server.port()}, timeouts);
        const auto reply = client.read(QStringLiteral("/28.000028D70000/temperature"));
        EXPECT_FALSE(reply.delivered);
        EXPECT_EQ(reply.problem, QStringLiteral("owserver at 127.0.0.1:%1 sent a malformed answer").arg(server.port()));
        // After a malformed answer the client has dropped its connection.
        EXPECT_FALSE(client.connected());
    }
    {
        // Keep-alives for ever: the whole request has a deadline.
        ScriptedServer server(header(-1, 0, 0), true);
        OwserverClient client({QStringLiteral("127.0.0.1"), server.port()}, timeouts);
        const auto before = std::chrono::steady_clock::now();
        const auto reply = client.read(QStringLiteral("/28.000028D70000/temperature"));
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_FALSE(reply.delivered);
        EXPECT_GE(took, 1400ms);
        EXPECT_LT(took, 3s);
        // More than 2400 bytes means that more than 100 headers of 24 bytes were sent before the
        // client gave up.
        EXPECT_GT(server.bytesSent(), 24u * 100);
    }
    {
        // A sound answer with a bad value is a failed reading, not a number.
        // (This server refuses the conversion of all, then answers the read.)
        const QByteArray value("not a number");
        // The second answer has payload, result and size all set to 12, the length of the text
        // that follows.
        ScriptedServer server({header(0, -EINVAL, 0), header(value.size(), value.size(), value.size()) + value}, false);
        OwserverNet net({QStringLiteral("127.0.0.1"), server.port()}, timeouts);
        RomCode rom = *owserverDeviceRom(QStringLiteral("28.000028D70000"));
        // The wait callback returns at once without sleeping, so the 750 ms conversion wait costs
        // no real time.
        const auto read = net.readScratchpad(rom, 750, [](std::int64_t) { return true; });
        EXPECT_EQ(read.outcome, ScratchpadRead::Outcome::Read);
        // Read as the expected error code for a value that could not be parsed.
        EXPECT_EQ(read.crc, -4);
    }
}

TEST(OwserverUrl, AddressesAndRefusals)
{
    const struct {
        const char* text;
        const char* host;
        int port;
    } good[] = {{"owserver://pi.local", "pi.local", 4304},
                {"owserver://192.168.1.20:4305", "192.168.1.20", 4305},
                {"OWSERVER://[::1]:4304/", "::1", 4304},
                {"  owserver://sensors  ", "sensors", 4304}};
    for (const auto& c : good) {
        const auto address = parseOwserverUrl(QString::fromLatin1(c.text));
        ASSERT_TRUE(address.has_value()) << c.text;
        EXPECT_EQ(address->host, QString::fromLatin1(c.host));
        EXPECT_EQ(address->port, c.port);
    }
    // Refused are an empty host, port 0, a port above 65535, a blank inside the host, a path,
    // another scheme and a plain device path.
    for (const char* bad : {"owserver://", "owserver://host:0", "owserver://host:70000", "owserver://a b",
                            "owserver://host/path", "http://host:4304", "/dev/ttyUSB0"})
        EXPECT_FALSE(parseOwserverUrl(QString::fromLatin1(bad)).has_value()) << bad;
    // text() puts the brackets back around an IPv6 host before it adds the port.
    EXPECT_EQ(parseOwserverUrl(QStringLiteral("owserver://[::1]"))->text(), QStringLiteral("[::1]:4304"));
}

TEST(OwserverNet, ScratchpadOfATemperatureReadsBackAsThatTemperature)
{
    // Through the decoding the acquisition thread uses for real scratchpads.
    for (const double t : {21.5, -10.125, 85.0, 0.0, -55.0, 125.0}) {
        const auto pad = scratchpadForTemperature(0x28, t);
        // A Dallas CRC-8 over the whole scratchpad, including its final CRC byte, comes out 0 when
        // that byte matches the bytes before it.
        EXPECT_EQ(dallasCrc8(pad.data(), pad.size()), 0);
        EXPECT_DOUBLE_EQ(decodeDs18b20(pad).celsius, t);
        EXPECT_EQ(decodeDs18b20(pad).resolution, QStringLiteral("12 bits resolution"));
    }
    for (const double t : {25.0, -10.125, 1.6875, 85.0, -55.0}) {
        const auto pad = scratchpadForTemperature(0x10, t);
        EXPECT_EQ(dallasCrc8(pad.data(), pad.size()), 0);
        EXPECT_DOUBLE_EQ(decodeDs18s20(pad).celsius, t) << t;
    }
}

} // namespace
} // namespace ha
