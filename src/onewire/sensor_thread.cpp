#include "onewire/sensor_thread.h"

#include "onewire/family_table.h"
#include "onewire/scratchpad.h"
#include "onewire/tmex_messages.h"

#include <QCoreApplication>

namespace ha {

namespace {

std::atomic<std::uint64_t> nextThreadId{1};

constexpr std::int16_t kRecallE2 = 0xB8;
constexpr std::int16_t kConvertT = 0x44;
constexpr std::int16_t kReadScratchpad = 0xBE;
constexpr std::int16_t kReadByte = 0xFF;

} // namespace

QString formatRomId(const TmexRom& rom)
{
    QString id;
    for (int i = 7; i >= 0; --i)
        id += QStringLiteral("%1").arg(rom[i] & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return id;
}

TSensorThread::TSensorThread(std::shared_ptr<TmexBackend> backend, std::shared_ptr<SensorClock> clock)
    : id_(nextThreadId++), backend_(std::move(backend)), clock_(std::move(clock))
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
    result.session = backend_->TMExtendedStartSession(iPortNum, iAdapterType);
    result.liHandle = result.session;
    if (result.session <= 0) {
        result.bTKBErr = 1;
        if (const auto text = startSessionMessage(result.session)) {
            std::lock_guard l(mutex_);
            fields_.Errormessage = *text;
        }
        return result;
    }
    const std::int16_t setup = backend_->TMSetup(result.session);
    if (setup != tmex::kSetupOk) {
        if (const auto text = setupMessage(setup)) {
            std::lock_guard l(mutex_);
            fields_.Errormessage = *text;
        }
        result.bTKBErr = 2;
        result.liHandle = setup;  // shown; the real handle stays in `session`
    }
    return result;
}

void TSensorThread::setCrcText(const QString& text)
{
    std::lock_guard l(mutex_);
    fields_.CRC = text;
}

SensorTemperatureResult TSensorThread::ReadSensorTemperature(std::int32_t handle, std::stop_token stop)
{
    SensorTemperatureResult result;
    const auto family = static_cast<std::uint8_t>(ROM[0] & 0xFF);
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
    const auto accessFailed = [&](std::int16_t code) {
        setCrcText(accessMessage(code).value_or(unknownResultText("TMAccess", code)));
        return finish(kFailedReadingCelsius, true);
    };

    if (const auto access = backend_->TMAccess(handle, StateBuf); access != 1)
        return accessFailed(access);
    backend_->TMTouchByte(handle, kRecallE2);
    if (const auto access = backend_->TMAccess(handle, StateBuf); access != 1)
        return accessFailed(access);

    backend_->TMOneWireLevel(handle, tmex::kLevelSet, tmex::kLevelStrongPullup, tmex::kPrimeAfterByte);
    backend_->TMTouchByte(handle, kConvertT);
    if (!clock_->sleepFor(delaytime, stop)) {
        backend_->TMOneWireLevel(handle, tmex::kLevelSet, tmex::kLevelNormal, tmex::kPrimeNone);
        result.interrupted = true;
        return finish(kFailedReadingCelsius, true);
    }

    if (const auto valid = backend_->TMValidSession(handle); valid != 1) {
        setCrcText(validSessionMessage(valid).value_or(unknownResultText("TMValidSession", valid)));
        return finish(kFailedReadingCelsius, true);
    }
    const auto level = backend_->TMOneWireLevel(handle, tmex::kLevelSet, tmex::kLevelNormal, tmex::kPrimeNone);
    {
        std::lock_guard l(mutex_);
        fields_.Communicationspeed = communicationSpeedText(level);
    }

    if (backend_->TMTouchBit(handle, 1) != 1) {
        setCrcText(kConversionNotFinishedText);
        return finish(kFailedReadingCelsius, true);
    }
    if (const auto access = backend_->TMAccess(handle, StateBuf); access != 1)
        return accessFailed(access);

    backend_->TMTouchByte(handle, kReadScratchpad);
    Scratchpad pad{};
    std::int16_t crc = 0;
    for (auto& byte : pad) {
        byte = static_cast<std::uint8_t>(backend_->TMTouchByte(handle, kReadByte) & 0xFF);
        if (crc >= 0)
            crc = backend_->TMCRC(1, &byte, static_cast<std::uint16_t>(crc), tmex::kCrc8);
    }
    if (crc > 0) {
        setCrcText(kCrcMismatchText);
        return finish(kFailedReadingCelsius, true);
    }
    setCrcText(crcMessage(crc).value_or(unknownResultText("TMCRC", crc)));
    if (crc != 0)
        return finish(kFailedReadingCelsius, true);

    const auto decoded = family == kFamilyDs18s20 ? decodeDs18s20(pad) : decodeDs18b20(pad);
    {
        std::lock_guard l(mutex_);
        fields_.Resolution = decoded.resolution;
    }
    return finish(decoded.celsius, false);
}

bool TSensorThread::readNetwork(std::int32_t handle, std::stop_token stop)
{
    while (!stop.stop_requested() && backend_->TMNext(handle, StateBuf) == 1) {
        {
            std::lock_guard l(mutex_);
            fields_.ActiveNetwork = true;
        }
        ROM[0] = 0;
        backend_->TMRom(handle, StateBuf, ROM);
        const auto family = static_cast<std::uint8_t>(ROM[0] & 0xFF);

        SensorReading reading;
        reading.threadId = id_;
        reading.romId = formatRomId(ROM);
        reading.family = family;
        reading.description = familyDescription(family).value_or(QString());

        if (isThermometerFamily(family)) {
            const auto started = clock_->nowMs();
            const auto measured = ReadSensorTemperature(handle, stop);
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
    const auto closed = backend_->TMClose(session);
    const auto ended = backend_->TMEndSession(session);
    std::lock_guard l(mutex_);
    fields_.ActiveNetwork = false;
    if (const auto text = closeMessage(closed))
        fields_.Errormessage = *text;
    if (ended == 0)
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
            completed = readNetwork(session.session, stop);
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
