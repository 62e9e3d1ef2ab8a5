/*
 * Wires a full AutomationEngine to simulated FTDI boards for tests. RecordingD2xx sits between the
 * relay driver and SimulatedD2xx and logs each open, bit-mode, write, reset and close call by
 * serial, so tests can compare the exact sequence of D2XX calls. Rig owns every part as a member,
 * and each member takes references to the ones declared before it: sim, then rec, driver, session,
 * clock and engine. The constructor writes the registry file, points the engine at it, switches
 * off the engine's own tick source and hooks up the notifiers. Tests then drive the engine by hand
 * through tick.
 */
#pragma once

// A running controller on simulated boards for the tests (the test entry
// point provides the QCoreApplication): devices.ini in a
// temporary folder, every D2XX call recorded, mails and balloons captured.

#include "boards/board_session.h"
#include "boards/relay_output_driver.h"
#include "engine/automation_engine.h"
#include "engine/clock.h"
#include "engine/sensor_side.h"
#include "platform/d2xx_sim.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ha::test {

// Forwards to the simulated boards and writes down each call.
class RecordingD2xx final : public d2xx::D2xx {
public:
    // Holds only a reference, so the SimulatedD2xx must outlive this recorder; Rig declares sim
    // before rec for that reason.
    explicit RecordingD2xx(d2xx::SimulatedD2xx& sim) : sim_(sim) {}

    // One text per call in call order, such as "Close <serial>" or "Write <serial> <first byte>".
    std::vector<std::string> calls;
    // Listing calls are recorded only when this is set.
    bool recordListing = false;

    d2xx::FT_STATUS FT_ListDevices(void* a, void* b, std::uint32_t flags) override
    {
        if (recordListing)
            calls.push_back("ListDevices");
        return sim_.FT_ListDevices(a, b, flags);
    }
    d2xx::FT_STATUS FT_OpenEx(const char* arg, std::uint32_t flags, d2xx::FT_HANDLE* h) override
    {
        calls.push_back(std::string("OpenEx ") + arg);
        const auto s = sim_.FT_OpenEx(arg, flags, h);
        // Only a successful open maps the handle to the serial string it was opened with. Later
        // calls on that handle then log the serial instead of the handle number.
        if (s == d2xx::FT_OK)
            names_[*h] = arg;
        return s;
    }
    d2xx::FT_STATUS FT_SetBitMode(d2xx::FT_HANDLE h, std::uint8_t mask, std::uint8_t mode) override
    {
        calls.push_back("SetBitMode " + name(h) + " " + std::to_string(mask) + " " + std::to_string(mode));
        return sim_.FT_SetBitMode(h, mask, mode);
    }
    d2xx::FT_STATUS FT_GetBitMode(d2xx::FT_HANDLE h, std::uint8_t* pins) override
    {
        // Reading the pins is forwarded without being recorded.
        return sim_.FT_GetBitMode(h, pins);
    }
    d2xx::FT_STATUS FT_Write(d2xx::FT_HANDLE h, const void* buffer, std::uint32_t size, std::uint32_t* written) override
    {
        // Only the first byte of the buffer is logged, whatever size is, so the buffer must hold
        // at least one byte.
        calls.push_back("Write " + name(h) + " " + std::to_string(*static_cast<const std::uint8_t*>(buffer)));
        return sim_.FT_Write(h, buffer, size, written);
    }
    d2xx::FT_STATUS FT_ResetPort(d2xx::FT_HANDLE h) override
    {
        calls.push_back("ResetPort " + name(h));
        return sim_.FT_ResetPort(h);
    }
    d2xx::FT_STATUS FT_Close(d2xx::FT_HANDLE h) override
    {
        calls.push_back("Close " + name(h));
        return sim_.FT_Close(h);
    }

private:
    std::string name(d2xx::FT_HANDLE h) const
    {
        auto it = names_.find(h);
        // Falls back to the handle's number when the handle was never opened through this
        // recorder, or when its open failed.
        return it == names_.end() ? std::to_string(h) : it->second;
    }
    d2xx::SimulatedD2xx& sim_;
    std::map<d2xx::FT_HANDLE, std::string> names_;
};

// The 1-Wire side as the engine sees it: a thread that runs or not.
struct FakeSensors final : SensorSide {
    // These counts let tests check how often the engine starts and stops the sensor thread;
    // threadExists simply reports running.
    int starts = 0;
    int stops = 0;
    bool running = false;
    bool error = false;
    void start() override
    {
        ++starts;
        running = true;
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    bool threadExists() const override { return running; }
    int completedRounds() const override { return 0; }
    void resetRounds() override {}
    void setPauseMs(int) override {}
    // Setting error makes the engine see a failing sensor side, while errorText stays empty.
    bool errorFlag() override { return error; }
    QString errorText() const override { return {}; }
    std::vector<SensorEntry> listRows() const override { return {}; }
};

// One captured mail notification, holding the subject and body exactly as passed to the notifier.
struct Mail {
    QString subject;
    QString body;
};

struct Rig {
    explicit Rig(std::vector<d2xx::SimulatedBoardSpec> boards, const QByteArray& devicesIni,
                 ApplicationMode mode = ApplicationMode::RelaysOnly)
        : sim(std::move(boards))
    {
        // The file is written before the engine is given its path, so the given sections are
        // already on disk when the engine learns where to look.
        const QString path = dir.filePath("devices.ini");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(devicesIni);
        f.close();
        engine.settings().mode = mode;
        // The engine's own tick source is switched off; ticks come only from tick below.
        engine.setStartTickSource(false);
        engine.setDeviceRegistryPath(path);
        // The first callback reads mailActive at each call, so a test can switch mail off in the
        // middle of a run.
        engine.boardControl().setMailNotifier(
            {[this] { return mailActive; }, [this](const QString& s, const QString& b) { mails.push_back({s, b}); }});
        QObject::connect(&engine.boardControl(), &BoardControl::balloonRequested,
                         [this](const BalloonNotice& n) { balloons.push_back(n); });
        // Driver log lines go into the engine's error log, each prefixed with ": ".
        driver.setLogger([this](const QString& line) { engine.logError(QStringLiteral(": ") + line); });
        // The wait before closing the boards, in order among the calls.
        session.setCloseWait([this](std::chrono::milliseconds ms) {
            rec.calls.push_back("Wait " + std::to_string(ms.count()) + " ms");
        });
    }

    // Passes the engine's current tick source id along with the given counter.
    void tick(std::uint32_t counter = 1) { engine.onTick(engine.currentTickSourceId(), counter); }
    QString devicesIniPath() const { return dir.filePath("devices.ini"); }

    // Members are built in declaration order and later ones hold references to earlier ones, so
    // this order must stay as it is.
    QTemporaryDir dir;
    d2xx::SimulatedD2xx sim;
    RecordingD2xx rec{sim};
    RelayOutputDriver driver{rec};
    BoardSession session{driver};
    ManualClock clock;
    AutomationEngine engine{driver, session, clock};
    bool mailActive = true;
    std::vector<Mail> mails;
    std::vector<BalloonNotice> balloons;
};

// Eight-channel board on relays 1..8 with contact mode 0.
inline const QByteArray kBoardA =
    "[A9000001]\r\nFTDIInterfaceType=0\r\nrbtype=8\r\nFirstRelay=1\r\nLastRelay=8\r\nContactMode=0\r\n";
// Four-channel board on relays 9..12 with contact mode 1. Together with kBoardA it covers relays
// 1..12 without overlap.
inline const QByteArray kBoardB =
    "[A9000002]\r\nFTDIInterfaceType=0\r\nrbtype=4\r\nFirstRelay=9\r\nLastRelay=12\r\nContactMode=1\r\n";

} // namespace ha::test
