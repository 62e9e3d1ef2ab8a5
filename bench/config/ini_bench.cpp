// Reading INI files with many sections: parsing a file, and looking up every
// section of it by name. A file of 40 000 sections must read in well under a
// second; the time should grow in step with the file, not with its square.

#include "config/ini_file.h"

#include <benchmark/benchmark.h>

#include <QString>

using ha::IniFile;

namespace {

// `sections` sections of three keys each, as a device or program file holds them.
QByteArray manySections(int sections)
{
    QByteArray bytes;
    bytes.reserve(sections * 48);
    for (int i = 0; i < sections; ++i) {
        bytes += "[Section" + QByteArray::number(i) + "]\r\n";
        bytes += "FirstRelay=" + QByteArray::number(i % 96 + 1) + "\r\n";
        bytes += "LastRelay=" + QByteArray::number(i % 96 + 8) + "\r\nContactMode=0\r\n\r\n";
    }
    return bytes;
}

void BM_ParseSections(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const QByteArray bytes = manySections(sections);
    for (auto _ : state) {
        IniFile ini;
        ini.parse(bytes);
        benchmark::DoNotOptimize(ini.readString(QStringLiteral("Section0"), QStringLiteral("FirstRelay")));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["sections"] = sections;
}
BENCHMARK(BM_ParseSections)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ReadEverySection(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    IniFile ini;
    ini.parse(manySections(sections));
    QStringList names;
    for (int i = 0; i < sections; ++i)
        names.append(QStringLiteral("SECTION%1").arg(i)); // lookups ignore case
    for (auto _ : state) {
        int sum = 0;
        for (const QString& name : names)
            sum += ini.readInteger(name, QStringLiteral("firstrelay"), 0);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sections"] = sections;
}
BENCHMARK(BM_ReadEverySection)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
