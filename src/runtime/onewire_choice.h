#pragma once

// Which 1-Wire net the program reads: the simulated demo net with --demo;
// otherwise the adapter when one is set (a serial DS2480B adapter, or
// owserver://host[:port] for the net of another machine); otherwise the
// kernel's 1-Wire masters. Without either, the kernel net's session fails with a text that
// says what is missing, which the error panel shows.

#include "platform/onewire_net.h"
#include "platform/w1_sysfs_net.h"

#include <QString>

#include <functional>
#include <memory>

namespace ha {

struct OneWireChoiceOptions {
    bool demo = false;
    QString adapterPath;        // the serial adapter's device or an owserver:// address, empty for none
    int adapterBaud = 9600;
    QString w1Root = kDefaultW1DevicesRoot;
};

enum class OneWireKind { Demo, SerialAdapter, Owserver, Kernel };

struct OneWireChoice {
    OneWireKind kind = OneWireKind::Kernel;
    std::shared_ptr<OneWireNet> net;
    QString description;  // for the start-up note
};

// `now` is the simulated net's time (the demo's drifting sensors).
OneWireChoice chooseOneWireNet(const OneWireChoiceOptions& options, std::function<std::int64_t()> now);

// What --paths says of the adapter setting: "serial adapter /dev/...",
// "owserver://host:port" or "kernel masters in <folder>".
QString describeOneWireAdapter(const QString& adapter, const QString& w1Root);

// The baud rates the DS2480B speaks: 9600, 19200, 57600 and 115200.
bool validOneWireBaud(int baud);

// The text in front of the kernel net's account of what is missing.
inline const QString kNoAdapterPrefix =
    QStringLiteral("No 1-Wire adapter: no serial adapter is set (Sensors -> 1-wire settings, or --onewire-adapter) and ");

} // namespace ha
