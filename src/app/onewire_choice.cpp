#include "app/onewire_choice.h"

#include "platform/ds2480b_net.h"
#include "platform/onewire_sim_demo.h"
#include "platform/tmex_net.h"

namespace ha {

bool validOneWireBaud(int baud)
{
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
    if (!options.adapterPath.isEmpty()) {
        choice.kind = OneWireKind::SerialAdapter;
        choice.net = std::make_shared<Ds2480bNet>(std::make_shared<Ds2480bAdapter>(options.adapterPath, options.adapterBaud));
        choice.description = QStringLiteral("1-Wire: DS2480B serial adapter on %1 at %2 baud")
                                 .arg(options.adapterPath)
                                 .arg(options.adapterBaud);
        return choice;
    }
    auto kernel = std::make_shared<W1SysfsNet>(options.w1Root);
    kernel->setMissingPrefix(kNoAdapterPrefix);
    choice.kind = OneWireKind::Kernel;
    choice.description = QStringLiteral("1-Wire: the kernel's 1-Wire masters in ") + options.w1Root;
    choice.net = std::move(kernel);
    return choice;
}

} // namespace ha
