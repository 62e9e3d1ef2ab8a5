/*
 * Picks the 1-Wire net the sensors read, and describes that pick. chooseOneWireNet tests in a
 * fixed order: the demo flag, then an owserver address, then any other non-empty adapter path as a
 * DS2480B serial device, and last the kernel's masters under the w1 root. An owserver address that
 * fails to parse still gives the Owserver kind. Its net only reports the parse problem, so the
 * failure shows where a session starts rather than at choice time.
 */
#include "runtime/onewire_choice.h"

#include "platform/ds2480b_net.h"
#include "platform/onewire_sim_demo.h"
#include "platform/owserver_net.h"
#include "platform/tmex_net.h"

namespace ha {

namespace {

// An adapter setting that names no usable net: every session start fails
// with the reason.
class MisnamedNet : public OneWireNet {
public:
    explicit MisnamedNet(QString problem) : problem_(std::move(problem)) {}
    // Fills the port outputs with fixed values and returns 1, so a caller goes on to open, which
    // is where the problem text is delivered.
    std::int16_t readDefaultPort(std::int16_t& portNum, std::int16_t& portType) override
    {
        portNum = 0;
        portType = kOwserverPortType;
        return 1;
    }
    // Every open fails with driver-not-found and carries the problem text; next finds no device
    // and the scratchpad read is empty.
    NetOpenResult open(std::int16_t, std::int16_t) override { return {tmex::kDriverNotFound, tmex::kSetupOk, problem_}; }
    bool next(RomCode&) override { return false; }
    ScratchpadRead readScratchpad(const RomCode&, int, const ConversionWait&) override { return {}; }
    NetCloseResult close() override { return {}; }

private:
    QString problem_;
};

} // namespace

QString describeOneWireAdapter(const QString& adapter, const QString& w1Root)
{
    // An empty adapter means the kernel net, matching the last branch of chooseOneWireNet.
    if (adapter.isEmpty())
        return QStringLiteral("kernel masters in ") + w1Root;
    // Owserver addresses are shown as given, only trimmed; they are not parsed here, so a
    // malformed one still prints as typed.
    if (isOwserverUrl(adapter))
        return adapter.trimmed();
    return QStringLiteral("serial adapter ") + adapter;
}

bool validOneWireBaud(int baud)
{
    // Any other value is rejected, including 0 and negatives; the runtime then falls back to 9600.
    return baud == 9600 || baud == 19200 || baud == 57600 || baud == 115200;
}

OneWireChoice chooseOneWireNet(const OneWireChoiceOptions& options, std::function<std::int64_t()> now)
{
    OneWireChoice choice;
    if (options.demo) {
        choice.kind = OneWireKind::Demo;
        choice.net = std::make_shared<TmexOneWireNet>(makeDemoOneWireNet(std::move(now)));
        choice.description = QStringLiteral("1-Wire: simulated net of the demo");
        return choice;
    }
    // Owserver is tested before the serial path, because any non-empty string would otherwise be
    // taken as a serial device.
    if (isOwserverUrl(options.adapterPath)) {
        choice.kind = OneWireKind::Owserver;
        if (const auto address = parseOwserverUrl(options.adapterPath)) {
            choice.net = std::make_shared<OwserverNet>(*address);
            choice.description = QStringLiteral("1-Wire: owserver at ") + address->text();
        } else {
            const QString problem = QStringLiteral("The 1-Wire adapter %1 is no owserver address "
                                                   "(owserver://host or owserver://host:port)")
                                        .arg(options.adapterPath.trimmed());
            choice.net = std::make_shared<MisnamedNet>(problem);
            choice.description = QStringLiteral("1-Wire: ") + problem;
        }
        return choice;
    }
    if (!options.adapterPath.isEmpty()) {
        choice.kind = OneWireKind::SerialAdapter;
        choice.net = std::make_shared<Ds2480bNet>(std::make_shared<Ds2480bAdapter>(options.adapterPath, options.adapterBaud));
        choice.description = QStringLiteral("1-Wire: DS2480B serial adapter on %1 at %2 baud")
                                 .arg(options.adapterPath)
                                 .arg(options.adapterBaud);
        return choice;
    }
    auto kernel = std::make_shared<W1SysfsNet>(options.w1Root);
    // With this prefix, the kernel net's missing-adapter text opens by saying that no serial
    // adapter is set either.
    kernel->setMissingPrefix(kNoAdapterPrefix);
    choice.kind = OneWireKind::Kernel;
    choice.description = QStringLiteral("1-Wire: the kernel's 1-Wire masters in ") + options.w1Root;
    choice.net = std::move(kernel);
    return choice;
}

} // namespace ha
