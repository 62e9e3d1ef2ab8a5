// Generating the web page of a large installation: three tab pictures of two
// megapixels, 96 relays and six sensors on them. Side by side: one picture
// against three, and the 100 ms tick's gaps while pages are generated on the
// main thread against on the generator's own thread.

#include "support/full_installation.h"
#include "workspace/automation_html.h"
#include "workspace/page_generator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

using namespace ha;

namespace {

// A photograph-like picture (gradients, shapes and grain), so that the JPEG
// encoder has real work: 1632 × 1224 is two megapixels.
QImage photo(int seed)
{
    QImage image(1632, 1224, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, image.height());
    // The seed shifts the gradient so the three pictures differ: seed 0 starts at (120, 160, 210)
    // and ends at (90, 130, 80), seed 2 starts at (160, 160, 210) and ends at (90, 110, 80).
    sky.setColorAt(0, QColor(120 + seed * 20, 160, 210));
    sky.setColorAt(1, QColor(90, 130 - seed * 10, 80));
    p.fillRect(image.rect(), sky);
    // A generator seeded from the picture number, so each picture comes out the same on every run.
    QRandomGenerator random(static_cast<quint32>(seed + 1));
    // 400 filled ellipses of random colour, with radii from 10 to 89 across and 10 to 69 down,
    // since bounded(n) gives 0 to n-1.
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromRgb(random.generate()));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(random.bounded(image.width()), random.bounded(image.height())), 10 + random.bounded(80),
                      10 + random.bounded(60));
    }
    // Painting is ended before the pixels are changed directly through scanLine below.
    p.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Grain runs from -12 to 11 and is added equally to all three channels, clamped so 250
            // + 11 stays at 255.
            const int grain = random.bounded(24) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                           std::clamp(qBlue(c) + grain, 0, 255));
        }
    }
    return image;
}

const std::vector<QImage>& photos()
{
    // Static, so the three pictures are drawn once on first use and shared by every benchmark and
    // argument; largeScene indexes into them, so at most three pictures can be asked for.
    static const std::vector<QImage> images{photo(0), photo(1), photo(2)};
    return images;
}

// 96 relays spread over the pictures (32 each with three), six sensors, and
// a condition description on every relay.
WorkspaceScene largeScene(int pictures)
{
    WorkspaceScene s;
    s.title = QStringLiteral("Large installation");
    s.version = QStringLiteral("1.0.0.1");
    s.sensorMode = true;
    s.relayMode = true;
    for (int t = 0; t < pictures; ++t)
        s.tabs.push_back({QStringLiteral("Image %1").arg(t + 1), photos()[static_cast<std::size_t>(t)]});
    for (int n = 1; n <= 96; ++n) {
        SceneComponent c;
        c.kind = SceneComponent::Kind::Relay;
        // Relays are dealt round-robin over the tabs; with three pictures relay 50 goes to tab 1,
        // slot 16, so its position is x = 20 + 0 × 100 = 20 and y = 40 + 1 × 400 + 2 × 90 = 620.
        c.tab = (n - 1) % pictures;
        const int slot = (n - 1) / pictures;
        c.pos = QPoint(20 + (slot % 16) * 100, 40 + (slot / 16) * 400 + (n % 3) * 90);
        // The type cycles with n: relay 1 is a thermostat, 2 a switch, 3 a timer, and so on.
        const TtipRelea type = n % 3 == 0 ? TtipRelea::rtTimer : n % 3 == 1 ? TtipRelea::rtThermostat : TtipRelea::rtSwitch;
        c.relay = {n, QStringLiteral("Relay%1").arg(n), QStringLiteral("Load %1").arg(n), type,
                   QStringLiteral("NORM therm."), QStringLiteral("Turn ON Relay%1 if Hall is <= 21.0°C").arg(n),
                   QStringLiteral("1")};
        s.components.push_back(c);
    }
    for (int i = 0; i < 6; ++i) {
        // The sensor number is padded to four digits, so sensor 3 ends in "0003".
        const QString id = QStringLiteral("28FF00000000%1").arg(i, 4, 10, QLatin1Char('0'));
        SceneComponent c;
        c.kind = SceneComponent::Kind::Sensor;
        c.tab = i % pictures;
        c.pos = QPoint(200 + i * 180, 1100);
        c.sensor = {id, QStringLiteral("Room %1").arg(i + 1)};
        s.components.push_back(c);
        // Each sensor also gets a table row with the same id and name and a fixed reading.
        s.sensorRows.push_back({id, c.sensor.name, QStringLiteral("21.5°C")});
    }
    return s;
}

// A temporary folder, removed with the object, holding web/ as the output and web/tpl/index.tpl as
// a template with every placeholder the page fills.
struct PageFolder {
    QTemporaryDir dir;
    PageFolders folders;
    PageFolder()
    {
        folders.output = dir.filePath(QStringLiteral("web"));
        folders.templates = folders.output + QStringLiteral("/tpl");
        QDir().mkpath(folders.templates);
        // The file closes when the constructor returns, so the template is on disk before any page
        // is generated.
        QFile tpl(folders.templates + QStringLiteral("/index.tpl"));
        tpl.open(QIODevice::WriteOnly);
        tpl.write("<html><body>{%Title%}{%Navigation%}{%Map%}{%SensorsHeader%}{%SensorsTemperatures%}"
                  "{%RelaysHeader%}{%Relays%}{%Version%}</body></html>\n");
    }
};

void BM_GeneratePage(benchmark::State& state)
{
    // The scene and folder are built outside the timed loop, so only CreateNewHtmlPage is
    // measured.
    const WorkspaceScene scene = largeScene(static_cast<int>(state.range(0)));
    PageFolder out;
    for (auto _ : state) {
        const PageResult r = CreateNewHtmlPage(scene, out.folders);
        if (!r.generated)
            state.SkipWithError(r.error.toStdString().c_str());
    }
    state.counters["pictures"] = static_cast<double>(state.range(0));
    state.counters["relays"] = 96;
}
// Runs with one and with three pictures, eight iterations each, timed by wall clock.
BENCHMARK(BM_GeneratePage)->ArgName("pictures")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The tick as the program runs it: a 100 ms timer on the main thread drives
// the 96-relay installation while three pages are generated one after the other.
void BM_TickWhileGenerating(benchmark::State& state)
{
    // Argument 0 generates on the main thread, 1 through PageGenerator.
    const bool offTheTick = state.range(0) != 0;
    const WorkspaceScene scene = largeScene(3);
    PageFolder out;
    bench::RunningInstallation inst;
    std::vector<qint64> gaps;
    qint64 generationMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        // -1 means no tick yet, so the first tick of each iteration records no gap.
        qint64 last = -1;
        std::uint32_t counter = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(100);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (last >= 0)
                gaps.push_back(now - last);
            last = now;
            // The counter runs 1, 2, …, 10 and then back to 1; it starts at 0, so the first tick
            // passes 1.
            counter = counter >= 10 ? 1 : counter + 1;
            inst.engine.onTick(inst.engine.currentTickSourceId(), counter);
        });
        // Keeps the event loop running for the given time so the tick timer can fire; each
        // processEvents call spends at most 5 ms.
        const auto idle = [](int ms) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        };
        clock.start();
        tick.start();
        // 300 ms of plain ticking before and after the generation, so the gaps also contain normal
        // periods.
        idle(300);
        QElapsedTimer generating;
        generating.start();
        PageGenerator generator;
        for (int i = 0; i < 3; ++i) {
            // Off the tick, generate returns at once and busy() is polled while events run, so
            // ticks keep firing; on the tick, each CreateNewHtmlPage blocks the main thread and
            // events are only handled between pages, so a late tick shows as one long gap.
            if (offTheTick) {
                generator.generate(scene, out.folders);
                while (generator.busy())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            } else {
                CreateNewHtmlPage(scene, out.folders);
                QCoreApplication::processEvents();
            }
        }
        generationMs += generating.elapsed();
        idle(300);
        tick.stop();
    }
    // Gaps are gathered over all iterations and sorted once; the median is the element at size /
    // 2, e.g. index 3 of 7 gaps.
    std::sort(gaps.begin(), gaps.end());
    state.counters["tick_gap_max_ms"] = gaps.empty() ? 0.0 : static_cast<double>(gaps.back());
    state.counters["tick_gap_p50_ms"] = gaps.empty() ? 0.0 : static_cast<double>(gaps[gaps.size() / 2]);
    // One tick per iteration leaves no gap, so the tick count is the gaps plus the iterations.
    state.counters["ticks"] = static_cast<double>(gaps.size() + state.iterations());
    // Generation time averaged per page: the total over three pages in each iteration.
    state.counters["page_ms"] = static_cast<double>(generationMs) / (3.0 * static_cast<double>(state.iterations()));
}
// Two iterations each, because every iteration runs for well over half a second.
BENCHMARK(BM_TickWhileGenerating)->ArgName("off_the_tick")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Fonts for the drawn pictures, without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A GUI application so the pictures can be painted with fonts and so the timers and event loop
    // used by the tick benchmark work.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
