#include "onewire/sensor_thread.h"

#include "onewire/family_table.h"
#include "onewire/scratchpad.h"
#include "onewire/tmex_messages.h"
#include "platform/tmex_net.h"

#include <QCoreApplication>

namespace ha {

namespace {

std::atomic<std::uint64_t> nextThreadId{1};

} // namespace

QString formatRomId(const TmexRom& rom)
{
    QString id;
    for (int i = 7; i >= 0; --i)
        id += QStringLiteral("%1").arg(rom[i] & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return id;
}

QString formatRomId(const RomCode& rom)
{
    TmexRom entries{};
    for (std::size_t i = 0; i < rom.size(); ++i)
        entries[i] = rom[i];
    return formatRomId(entries);
}

TSensorThread::TSensorThread(std::shared_ptr<OneWireNet> net, std::shared_ptr<SensorClock> clock)
    : id_(nextThreadId++), net_(std::move(net)), clock_(std::move(clock))
{
}

TSensorThread::TSensorThread(std::shared_ptr<TmexBackend> backend, std::shared_ptr<SensorClock> clock)
    : TSensorThread(std::make_shared<TmexOneWireNet>(std::move(backend)), std::move(clock))
{
}

TSensorThread::~TSensorThread()
{
    stop();
}

void TSensorThread::setDegrees(TDegrees degrees) { std::lock_guard l(mutex_); fields_.Degrees = degrees; }
void TSensorThread::setPort(std::int16_t portNum, std::int16_t portType)
{
    std::lock_guard l(mutex_);
    fields_.PortNum = portNum;
    fields_.PortType = portType;
}
void TSensorThread::setReceiver(QObject* receiver) { std::lock_guard l(mutex_); receiver_ = receiver; }
void TSensorThread::setPauza(int ms) { std::lock_guard l(mutex_); fields_.Pauza = std::max(ms, 0); }
void TSensorThread::setDelaytime(int ms) { std::lock_guard l(mutex_); fields_.Delaytime = std::max(ms, 0); }
void TSensorThread::setBrojmerenja(int passes) { std::lock_guard l(mutex_); fields_.Brojmerenja = passes; }

void TSensorThread::start()
{
    if (thread_.joinable())
        return;
    running_ = true;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void TSensorThread::resume()
{
    std::lock_guard l(mutex_);
    resumeRequested_ = true;
    resumed_.notify_all();
}

void TSensorThread::stop()
{
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    net_->interrupt();
    {
        std::lock_guard l(mutex_);
        resumed_.notify_all();
    }
    thread_.join();
}

bool TSensorThread::isRunning() const { return running_; }

SensorThreadStatus TSensorThread::status() const
{
    std::lock_guard l(mutex_);
    return fields_;
}

PassSnapshot TSensorThread::passSnapshot() const
{
    std::lock_guard l(mutex_);
    return {fields_.EndReading, fields_.Brojmerenja, lastPass_};
}

std::uint8_t TSensorThread::tmxError() const { std::lock_guard l(mutex_); return fields_.tmxError; }
QString TSensorThread::Errormessage() const { std::lock_guard l(mutex_); return fields_.Errormessage; }
int TSensorThread::Brojmerenja() const { std::lock_guard l(mutex_); return fields_.Brojmerenja; }

SessionOpenResult TSensorThread::ProveriTMEXsesiju(std::int16_t iPortNum, std::int16_t iAdapterType)
{
    SessionOpenResult result;
    const NetOpenResult opened = net_->open(iPortNum, iAdapterType);
    result.session = opened.session;
    result.liHandle = result.session;
    const auto setMessage = [&](const std::optional<QString>& text) {
        std::lock_guard l(mutex_);
        if (!opened.problem.isEmpty())
            fields_.Errormessage = opened.problem;
        else if (text)
            fields_.Errormessage = *text;
    };
    if (result.session <= 0) {
        result.bTKBErr = 1;
        setMessage(startSessionMessage(result.session));
        return result;
    }
    if (opened.setup != tmex::kSetupOk) {
        setMessage(setupMessage(opened.setup));
        result.bTKBErr = 2;
        result.liHandle = opened.setup;  // shown; the real handle stays in `session`
    }
    return result;
}

void TSensorThread::setCrcText(const QString& text)
{
    std::lock_guard l(mutex_);
    fields_.CRC = text;
}

SensorTemperatureResult TSensorThread::ReadSensorTemperature(const RomCode& rom, std::stop_token stop)
{
    SensorTemperatureResult result;
    const auto family = rom[0];
    TDegrees degrees;
    int delaytime;
    {
        std::lock_guard l(mutex_);
        degrees = fields_.Degrees;
        delaytime = fields_.Delaytime;
    }
    const auto finish = [&](double celsius, bool failed) {
        result.celsius = celsius;
        result.failed = failed;
        result.value = celsiusToUnit(celsius, degrees);
        return result;
    };

    const ScratchpadRead read =
        net_->readScratchpad(rom, delaytime, [&](std::int64_t ms) { return clock_->sleepFor(ms, stop); });
    if (read.level) {
        std::lock_guard l(mutex_);
        fields_.Communicationspeed = communicationSpeedText(*read.level);
    }
    switch (read.outcome) {
    case ScratchpadRead::Outcome::Read:
        break;
    case ScratchpadRead::Outcome::AccessFailed:
        setCrcText(accessMessage(read.code).value_or(unknownResultText("TMAccess", read.code)));
        return finish(kFailedReadingCelsius, true);
    case ScratchpadRead::Outcome::SessionInvalid:
        setCrcText(validSessionMessage(read.code).value_or(unknownResultText("TMValidSession", read.code)));
        return finish(kFailedReadingCelsius, true);
    case ScratchpadRead::Outcome::NotConverted:
        setCrcText(kConversionNotFinishedText);
        return finish(kFailedReadingCelsius, true);
    case ScratchpadRead::Outcome::Interrupted:
        result.interrupted = true;
        return finish(kFailedReadingCelsius, true);
    }

    if (read.crc > 0) {
        setCrcText(kCrcMismatchText);
        return finish(kFailedReadingCelsius, true);
    }
    setCrcText(crcMessage(read.crc).value_or(unknownResultText("TMCRC", read.crc)));
    if (read.crc != 0)
        return finish(kFailedReadingCelsius, true);

    const Scratchpad& pad = read.pad;
    const auto decoded = family == kFamilyDs18s20 ? decodeDs18s20(pad) : decodeDs18b20(pad);
    {
        std::lock_guard l(mutex_);
        fields_.Resolution = decoded.resolution;
    }
    return finish(decoded.celsius, false);
}

bool TSensorThread::readNetwork(std::stop_token stop)
{
    RomCode rom{};
    while (!stop.stop_requested() && net_->next(rom)) {
        {
            std::lock_guard l(mutex_);
            fields_.ActiveNetwork = true;
        }
        const auto family = rom[0];

        SensorReading reading;
        reading.threadId = id_;
        reading.romId = formatRomId(rom);
        reading.family = family;
        reading.description = familyDescription(family).value_or(QString());

        if (isThermometerFamily(family)) {
            const auto started = clock_->nowMs();
            const auto measured = ReadSensorTemperature(rom, stop);
            if (measured.interrupted)
                return false;
            reading.isThermometer = true;
            reading.temperature = measured.value;
            reading.failed = measured.failed;
            reading.powerOn = !measured.failed && measured.celsius == kPowerOnCelsius;
            std::lock_guard l(mutex_);
            fields_.OcitajTemperaturu = measured.value;
            fields_.SensorCount += 1;
            fields_.DelayReal = static_cast<std::uint32_t>(std::max<std::int64_t>(clock_->nowMs() - started, 0));
            fields_.ROMid = reading.romId;
            fields_.SensorDescription = reading.description;
        }
        {
            std::lock_guard l(mutex_);
            reading.degrees = fields_.Degrees;
            reading.pass = fields_.Brojmerenja;
            currentPass_.append(reading.romId);
        }
        post(reading);
    }
    return !stop.stop_requested();
}

void TSensorThread::closeSession(std::int32_t session)
{
    if (session <= 0)
        return;  // no session was started: nothing to close, keep the start message
    const NetCloseResult closed = net_->close();
    std::lock_guard l(mutex_);
    fields_.ActiveNetwork = false;
    if (const auto text = closeMessage(closed.close))
        fields_.Errormessage = *text;
    if (closed.end == 0)
        fields_.Errormessage = kSessionAlreadyInvalidText;
}

void TSensorThread::post(const SensorReading& reading)
{
    QObject* receiver;
    {
        std::lock_guard l(mutex_);
        receiver = receiver_;
    }
    if (receiver)
        QCoreApplication::postEvent(receiver, new SensorReadingEvent(reading));
}

bool TSensorThread::waitWhileSuspended(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    fields_.suspended = true;
    resumed_.wait(lock, stop, [this] { return resumeRequested_; });
    resumeRequested_ = false;
    fields_.suspended = false;
    return !stop.stop_requested();
}

void TSensorThread::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        std::int16_t portNum, portType;
        {
            std::lock_guard l(mutex_);
            fields_.EndReading = false;
            fields_.ActiveNetwork = false;
            currentPass_.clear();
            portNum = fields_.PortNum;
            portType = fields_.PortType;
        }
        const auto session = ProveriTMEXsesiju(portNum, portType);
        {
            std::lock_guard l(mutex_);
            fields_.tmxError = session.bTKBErr;
            fields_.sHandle = session.liHandle;
        }
        bool completed;
        if (session.bTKBErr != 0)
            completed = waitWhileSuspended(stop);
        else
            completed = readNetwork(stop);
        closeSession(session.session);
        if (!completed)
            break;

        int pause;
        {
            // The pass's devices and its end become visible together.
            std::lock_guard l(mutex_);
            fields_.EndReading = true;
            fields_.SensorCount = 0;
            lastPass_ = currentPass_;
            pause = fields_.Pauza;
        }
        if (!clock_->sleepFor(pause, stop))
            break;
        std::lock_guard l(mutex_);
        fields_.Brojmerenja += 1;
    }
    std::lock_guard l(mutex_);
    fields_.ActiveNetwork = false;
    running_ = false;
}

} // namespace ha
