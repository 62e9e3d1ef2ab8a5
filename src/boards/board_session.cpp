/*
 * BoardSession keeps the registry, the device list, one handle per device (both indexed alike) and
 * the manager rows between calls. detect re-reads the registry, runs DetektujPloce and replaces
 * the devices and rows with every handle zeroed; it is refused while any handle is open. open then
 * opens the devices by serial in bit-bang mode and writes all outputs off. shutdown optionally
 * switches everything off, waits, resets and closes the open handles, and clears the lists so that
 * detect may run again.
 */
#include "boards/board_session.h"

#include "boards/ft_status.h"
#include "boards/ftdi_registry.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace ha {

using namespace d2xx;

DeviceDefinitionLookup consecutiveEightRelayBoards()
{
    // Shared so that every copy of the lambda advances one counter; each call of
    // consecutiveEightRelayBoards starts again at relay 1.
    auto next = std::make_shared<int>(1);
    return [next](const QString& serial) -> std::optional<TFTDIinterface> {
        // Refuses a chip whose eight relays would pass kMaxRelayNumber, so numbering never goes
        // beyond it.
        if (*next + 7 > kMaxRelayNumber)
            return std::nullopt;
        TFTDIinterface d(serial);
        d.FTDIInterfaceType = TFTDI_InterfaceType::fiRelayBoard;
        d.setRelayBoard(TRelayboard::rb8);
        d.FirstRelay = static_cast<std::uint16_t>(*next);
        d.LastRelay = static_cast<std::uint16_t>(*next + 7);
        d.ContactModes = TContactModes::cmNormal;
        d.ContactMode = QStringLiteral("cmNormal");
        d.RelayboardDescription = QStringLiteral("8 channel relay board");
        *next += 8;
        return d;
    };
}

BoardSession::BoardSession(RelayOutputDriver& driver) : driver_(driver) {}

void BoardSession::setRegistryPath(const QString& path)
{
    registry_.setPath(path);
    reloadRegistry();
}

IniStatus BoardSession::reloadRegistry()
{
    // With no path there is nothing to read; the in-memory registry stays as it is.
    if (registry_.path().isEmpty())
        return IniStatus::success(); // memory only
    return registry_.load();
}

std::optional<DetectionReport> BoardSession::detect(const std::function<void(const StatusLineUpdate&)>& progress)
{
    if (anyOpen())
        return std::nullopt;
    // The file may have been edited since: read it as it is now.
    const IniStatus loaded = reloadRegistry();
    // Without a registry file and without definitions (tests, and runs not yet
    // given a data folder) every chip counts as an eight-relay board in turn.
    const DeviceDefinitionLookup fallback =
        fallback_ || !registry_.path().isEmpty() ? fallback_ : consecutiveEightRelayBoards();
    DetectionReport report = DetektujPloce(driver_.d2xx(), registry_, fallback, progress);
    // A failed load does not stop detection; its error just heads the log lines.
    if (!loaded)
        report.logLines.prepend(QStringLiteral(": ") + loaded.error);
    devices_ = report.devices;
    // One zeroed handle per device, which makes anyOpen false until open succeeds.
    handles_.assign(devices_.size(), 0);
    rows_ = report.rows;
    return report;
}

OpenResult BoardSession::open()
{
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const TFTDIinterface& d = devices_[i];
        // Skipped devices keep handle 0, so shutdown never touches them.
        if (d.isDontCare() || sensorAdapters_.contains(d.ID))
            continue;
        const QByteArray serial = d.ID.toLatin1();
        FT_HANDLE h = 0;
        QString call = QStringLiteral("FT_OpenEx");
        // The status is threaded through every step, and call names the step that produced it.
        FT_STATUS s = driver_.d2xx().FT_OpenEx(serial.constData(), FT_OPEN_BY_SERIAL_NUMBER, &h);
        if (s == FT_OK) {
            // Stored before the later steps so that a failing bit mode or write still leaves the
            // handle for shutdown to close.
            handles_[i] = h;
            call = QStringLiteral("FT_SetBitMode");
            driver_.SetBitBangMode(d.ContactMode, h);
            s = driver_.lastSetBitModeStatus();
        }
        if (s == FT_OK) {
            call = QStringLiteral("FT_Write");
            driver_.SviOutputiOFF(d.ContactMode, h, 0);
            s = driver_.lastWriteStatus();
        }
        if (s != FT_OK) {
            QString text = FTStatusText(QStringLiteral("Try again"), s);
            // Falls back to the numeric status when FTStatusText has no text for it.
            if (text.isEmpty()) // a status the table has no text for
                text = QStringLiteral("Try again - status %1").arg(s);
            return OpenResult{false, s, text, call, d.ID};
        }
    }
    // The default OpenResult reports success.
    return {};
}

void BoardSession::shutdown(bool switchOff)
{
    if (switchOff) {
        bool switched = false;
        for (std::size_t i = 0; i < devices_.size(); ++i)
            if (handles_[i] != 0 && !devices_[i].isDontCare()) {
                driver_.SviOutputiOFF(devices_[i].ContactMode, handles_[i], 0);
                switched = true;
            }
        // Every board is off already; the wait only holds back the resets.
        if (switched) {
            constexpr std::chrono::milliseconds kSettle{500};
            if (closeWait_)
                closeWait_(kSettle);
            else
                std::this_thread::sleep_for(kSettle);
        }
    }
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        // Every handle is zeroed afterwards, even the ones that were not closed here.
        if (handles_[i] != 0 && !devices_[i].isDontCare()) {
            driver_.d2xx().FT_ResetPort(handles_[i]);
            driver_.d2xx().FT_Close(handles_[i]);
        }
        handles_[i] = 0;
    }
    // Clearing the lists leaves no open handle, so detect is accepted again.
    devices_.clear();
    handles_.clear();
    rows_.clear();
}

RelayOutputDriver::Handle BoardSession::handle(int index) const
{
    // An index out of range reads as 0, the same as a board that is not open.
    if (index < 0 || index >= static_cast<int>(handles_.size()))
        return 0;
    return handles_[index];
}

bool BoardSession::anyOpen() const
{
    // detect relies on this to refuse re-detection while boards run.
    return std::any_of(handles_.begin(), handles_.end(), [](auto h) { return h != 0; });
}

int BoardSession::FindFTDIBoard(const QString& id) const
{
    return ha::FindFTDIBoard(devices_, id);
}

int BoardSession::FindFTDIBoardbyLastRelay(int relay) const
{
    return ha::FindFTDIBoardbyLastRelay(devices_, relay);
}

} // namespace ha
