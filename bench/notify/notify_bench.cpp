// The error log and the mail notices against the 100 ms tick.
//
// BM_TickJitter*: the tick thread posts its tick to the main thread every
// 100 ms, as the relay-board thread does; the main thread records when each
// tick is handled. Once alone, once while a notice waits 30 s on a server
// that accepts the connection but never answers. Counters: the deviation of
// each period from 100 ms (median, 99th percentile, largest, in ms) and how
// many periods are more than 10 ms off. On a busy machine single late ticks
// show in both runs alike; what matters is that the waiting send adds none.
//
// BM_LogAppend50k / BM_LogRewrite50k: one entry added to a 50 000-byte log,
// by appending one line (the log of the program) and, for comparison, by
// rewriting the whole file as the old writer did.

#include "boards/tick_source.h"
#include "notify/error_log.h"
#include "notify/mail_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ha;

namespace {

// Records the time each tick is handled on the main thread.
class TickRecorder : public QObject {
public:
    QElapsedTimer clock;
    std::vector<qint64> handledNs;

    TickRecorder() { clock.start(); }

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == TickEvent::kType)
            handledNs.push_back(clock.nsecsElapsed());
    }
};

struct Jitter {
    double maxMs = 0;
    double p99Ms = 0;
    double medianMs = 0;
    std::size_t ticks = 0;
    std::size_t over10ms = 0; // periods more than 10 ms off
};

Jitter jitterOf(const std::vector<qint64>& at)
{
    std::vector<double> dev;
    for (std::size_t i = 1; i < at.size(); ++i)
        dev.push_back(std::abs((at[i] - at[i - 1]) / 1e6 - 100.0));
    Jitter j;
    j.ticks = at.size();
    if (dev.empty())
        return j;
    j.over10ms = static_cast<std::size_t>(std::count_if(dev.begin(), dev.end(), [](double d) { return d > 10.0; }));
    std::sort(dev.begin(), dev.end());
    j.maxMs = dev.back();
    j.p99Ms = dev[static_cast<std::size_t>(std::floor(0.99 * static_cast<double>(dev.size() - 1)))];
    j.medianMs = dev[dev.size() / 2];
    return j;
}

// A socket that accepts connections (the kernel's backlog) and never answers.
struct SilentServer {
    int fd = -1;
    std::uint16_t port = 0;
    SilentServer()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(fd); }
};

void report(benchmark::State& state, const Jitter& j)
{
    state.counters["max_jitter_ms"] = j.maxMs;
    state.counters["p99_jitter_ms"] = j.p99Ms;
    state.counters["median_jitter_ms"] = j.medianMs;
    state.counters["ticks"] = static_cast<double>(j.ticks);
    state.counters["periods_over_10ms"] = static_cast<double>(j.over10ms);
}

void BM_TickJitterAlone(benchmark::State& state)
{
    for (auto _ : state) {
        TickRecorder recorder;
        TickSource ticks(&recorder);
        ticks.start();
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        ticks.stop();
        report(state, jitterOf(recorder.handledNs));
    }
}
BENCHMARK(BM_TickJitterAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TickJitterWhileMailWaits30s(benchmark::State& state)
{
    for (auto _ : state) {
        SilentServer server;
        MailSettings mail;
        mail.activate = true;
        mail.smtp = QStringLiteral("127.0.0.1");
        mail.port = QString::number(server.port);
        mail.sendTo = QStringLiteral("admin@example.org");
        QStringList log;
        MailService service([&] { return mail; }, [&](const QString& text) { log << text; });
        // The server is given up after 30 s of silence.
        service.setTimeouts({30000, 30, 120});

        TickRecorder recorder;
        TickSource ticks(&recorder);
        ticks.start();
        QEventLoop loop;
        QObject::connect(&service, &MailService::warningFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(90000, &loop, &QEventLoop::quit);
        QElapsedTimer waited;
        waited.start();
        service.SendMailWarning(QStringLiteral("bench: CV_Home_Automation hardware failure"), QStringLiteral("body"));
        loop.exec();
        const double waitedS = waited.elapsed() / 1000.0;
        ticks.stop();
        report(state, jitterOf(recorder.handledNs));
        state.counters["mail_wait_s"] = waitedS;
        state.counters["mail_error_logged"] = log.isEmpty() ? 0 : 1;
    }
}
BENCHMARK(BM_TickJitterWhileMailWaits30s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

QByteArray logOf50000Bytes()
{
    const QByteArray line = "13.12.26 10:00:00: Software (relay conditions) error(Expression is not boolean)\r\n";
    QByteArray bytes;
    while (bytes.size() + line.size() <= 50000)
        bytes += line;
    bytes += QByteArray(50000 - bytes.size() - 2, 'x') + "\r\n";
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

void BM_LogAppend50k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("errorlog.log"));
    const QByteArray start = logOf50000Bytes();
    writeFile(path, start);
    ErrorLog log(path);
    log.openAtStartup(QDate::currentDate());
    const QDateTime now = QDateTime::currentDateTime();
    int n = 0;
    for (auto _ : state) {
        log.appendEntry(now, QStringLiteral(": Software (relay conditions) error(Expression is not boolean)"));
        if (++n % 200 == 0) { // back to 50 000 bytes now and then
            state.PauseTiming();
            writeFile(path, start);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_LogAppend50k)->Unit(benchmark::kMicrosecond);

// The old writer: the whole list written out after every entry.
void BM_LogRewrite50k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("errorlog.log"));
    QStringList lines = QString::fromUtf8(logOf50000Bytes()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const int startLines = static_cast<int>(lines.size());
    for (auto _ : state) {
        lines << QStringLiteral("13.12.26 10:00:00: Software (relay conditions) error(Expression is not boolean)");
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        for (const QString& l : std::as_const(lines)) {
            file.write(l.toUtf8());
            file.write("\r\n");
        }
        file.commit();
        if (lines.size() > startLines + 200)
            lines.resize(startLines);
    }
}
BENCHMARK(BM_LogRewrite50k)->Unit(benchmark::kMicrosecond);

} // namespace
