// The full calendar sync over a store of 5,000 events (500 of them weekly
// series with a moved and a deleted occurrence) and 500 tasks: the first
// pass imports everything, the second finds nothing changed. Then the
// restore of those 5,000 items to an emptied store. Last, over the loading
// data's 50,000 items: the first full sync that writes their files into an
// empty store; and, with those files there, a start's first full sync (also
// after another program changed some of them) and a pick of the display
// zone, timed by how long the main thread's event loop stood still.
//
// The store's files are written here as another program would write them;
// the store, the database and the sync are real. They live in a temporary
// folder under $TMPDIR (Qt's temporary path): point TMPDIR at the file
// system to measure.
#include "support/BenchDatabase.h"
#include "support/CalendarSyncBenchSetup.h"
#include "support/LoadingData.h"

#include "CalCalendarStore.h"
#include "Calendar.h"
#include "Setting.h"
#include "Task.h"
#include "iCalSyncJobs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <cstdio>
#include <ctime>

namespace {

constexpr int plainEvents = 4500;
constexpr int seriesEvents = 500;
constexpr int storeTasks = 500;

QString stamp(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
}

// One calendar folder holding the events and tasks, all inside the window.
QString fillStore(const QString& root)
{
    auto seed = CalCalendarStore::create(root);
    auto calendar = CalCalendar::calendar();
    calendar->setTitle(QStringLiteral("Bench"));
    seed->saveCalendar(calendar);
    const QString folder = QStringLiteral("%1/%2.calendar").arg(root, calendar->uid());
    QDir().mkpath(folder + QStringLiteral("/Events"));
    QDir().mkpath(folder + QStringLiteral("/Tasks"));
    const QDateTime today(QDateTime::currentDateTimeUtc().date(), QTime(9, 0), QTimeZone::utc());
    const QString head = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n");
    for (int i = 0; i < plainEvents; ++i) {
        const QDateTime start = today.addDays(i % 25).addSecs(60 * (i % 600));
        writeFile(QStringLiteral("%1/Events/PLAIN-%2.ics").arg(folder).arg(i),
                  head + QStringLiteral("BEGIN:VEVENT\r\nUID:PLAIN-%1\r\nDTSTAMP:20140301T000000Z\r\nDTSTART:%2\r\n"
                                        "DTEND:%3\r\nSUMMARY:Event %1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                             .arg(i)
                             .arg(stamp(start), stamp(start.addSecs(1800))));
    }
    for (int i = 0; i < seriesEvents; ++i) {
        const QDateTime start = today.addDays(-3 - i % 5).addSecs(60 * (i % 400));
        const QDateTime moved = start.addDays(14);
        writeFile(QStringLiteral("%1/Events/SERIES-%2.ics").arg(folder).arg(i),
                  head + QStringLiteral("BEGIN:VEVENT\r\nUID:SERIES-%1\r\nDTSTAMP:20140301T000000Z\r\nDTSTART:%2\r\n"
                                        "DTEND:%3\r\nRRULE:FREQ=WEEKLY;COUNT=8\r\nEXDATE:%4\r\nSUMMARY:Series %1\r\n"
                                        "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:SERIES-%1\r\nDTSTAMP:20140301T000000Z\r\n"
                                        "RECURRENCE-ID:%5\r\nDTSTART:%6\r\nDTEND:%7\r\nSUMMARY:Moved %1\r\n"
                                        "END:VEVENT\r\nEND:VCALENDAR\r\n")
                             .arg(i)
                             .arg(stamp(start), stamp(start.addSecs(1800)), stamp(start.addDays(7)), stamp(moved),
                                  stamp(moved.addSecs(7200)), stamp(moved.addSecs(9000))));
    }
    for (int i = 0; i < storeTasks; ++i)
        writeFile(QStringLiteral("%1/Tasks/TASK-%2.ics").arg(folder).arg(i),
                  head + QStringLiteral("BEGIN:VTODO\r\nUID:TASK-%1\r\nDTSTAMP:20140301T000000Z\r\nDUE:%2\r\n"
                                        "SUMMARY:Task %1\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
                             .arg(i)
                             .arg(stamp(today.addDays(i % 40))));
    return calendar->uid();
}

struct Setup {
    BenchDatabase database;
    QTemporaryDir folder;
    QString calendarUid;
    std::shared_ptr<CalCalendarStore> store;
    std::unique_ptr<iCalSyncJobs> jobs;

    Setup()
    {
        CoreData& manager = database.dataManager();
        manager.currentSetting()->setICalSyncWindowStart(30);
        manager.currentSetting()->setICalSyncWindowEnd(30);
        calendarUid = fillStore(folder.path());
        store = CalCalendarStore::create(folder.path());
        jobs = std::make_unique<iCalSyncJobs>(store);
    }
    qint64 localItems() { return qint64(database.dataManager().getAllTasksEventsAdes().size()); }
};

void BM_FullSyncFirstImportsEverything(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<Setup>();
        state.ResumeTiming();
        setup->jobs->backgroundFullSync();
        state.PauseTiming();
        state.counters["items"] = double(setup->localItems());
        setup->jobs.reset();
        // Its folder of 5,500 files is removed outside the measured time.
        setup.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullSyncFirstImportsEverything)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FullSyncSecondWithNothingChanged(benchmark::State& state)
{
    Setup setup;
    setup.jobs->backgroundFullSync();
    const qint64 items = setup.localItems();
    for (auto _ : state) setup.jobs->backgroundFullSync();
    if (setup.localItems() != items) state.SkipWithError("a pass with nothing changed changed the items");
    state.counters["items"] = double(items);
}
BENCHMARK(BM_FullSyncSecondWithNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A full sync that changes nothing over 5,000 events the organizer exported
// itself in five zones: every file's zone is read again on every pass.
void BM_FullSyncOverFiveThousandExportedZonedEvents(benchmark::State& state)
{
    calendarbench::Setup setup;
    const TaskList events = calendarbench::storedZonedEvents(*setup.manager, calendarbench::zonedEvents);
    if (setup.jobs->createNewEventsOnICal(events, 1) != calendarbench::zonedEvents) state.SkipWithError("the export failed");
    setup.jobs->backgroundFullSync();
    const qint64 items = qint64(setup.manager->getAllTasksEventsAdes().size());
    for (auto _ : state) setup.jobs->backgroundFullSync();
    if (qint64(setup.manager->getAllTasksEventsAdes().size()) != items)
        state.SkipWithError("a pass with nothing changed changed the items");
    state.counters["items"] = double(items);
}
BENCHMARK(BM_FullSyncOverFiveThousandExportedZonedEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The restored database links 5,000 items that the emptied store no longer
// holds: each pass sends them all back.
void BM_RestoreOfFiveThousandItems(benchmark::State& state)
{
    Setup setup;
    setup.jobs->backgroundFullSync();
    const QString folder = QStringLiteral("%1/%2.calendar").arg(setup.folder.path(), setup.calendarUid);
    qint64 sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder + QStringLiteral("/Events")).removeRecursively();
        QDir(folder + QStringLiteral("/Tasks")).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("/Events"));
        QDir().mkpath(folder + QStringLiteral("/Tasks"));
        setup.store = CalCalendarStore::create(setup.folder.path());
        setup.jobs->setICalStore(setup.store);
        state.ResumeTiming();
        setup.jobs->backgroundRestoreCalendars();
        if (!setup.jobs->waitForQueuedJobs(60)) state.SkipWithError("the pushes did not end");
        state.PauseTiming();
        sent = QDir(folder + QStringLiteral("/Events")).count() + QDir(folder + QStringLiteral("/Tasks")).count();
        state.ResumeTiming();
    }
    state.counters["files"] = double(sent);
}
BENCHMARK(BM_RestoreOfFiveThousandItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The loading data's 50,000 items (2,000 of them series, some with changed
// occurrences) and, unless left empty, the store's files of them, written by
// a first full sync.
struct StartData {
    BenchDatabase database;
    QTemporaryDir folder;
    explicit StartData(bool written = true)
    {
        LoadingData::Writer(database.db()).write();
        CoreData& manager = database.dataManager();
        manager.doWithCalendarList(manager.getCalendarList(), 2);
        if (written) writeStore();
    }
    void writeStore()
    {
        iCalSyncJobs jobs(CalCalendarStore::create(folder.path()));
        jobs.backgroundFullSync();
        jobs.waitForQueuedJobs(3600);
    }
    QStringList files(const QString& under = QString()) const
    {
        QStringList found;
        QDirIterator it(folder.path(), {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(under)) found.append(path);
        }
        found.sort();
        return found;
    }
};

// The first full sync that finds the store empty: every event and task of
// the loading data (about 40,000; its notes stay out) gets its file.
void BM_FirstFullSyncWritesTheLoadingData(benchmark::State& state)
{
    qint64 written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<StartData>(false);
        state.ResumeTiming();
        data->writeStore();
        state.PauseTiming();
        written = data->files().size();
        data.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = double(written);
}
BENCHMARK(BM_FirstFullSyncWritesTheLoadingData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Another program rewrites the files of `count` single events, all before
// the sync window, with a title it has not given them before.
void changeEventsBeyondTheWindow(const StartData& data, int count, int round)
{
    for (const QString& path : data.files(QStringLiteral("/Events/"))) {
        if (count == 0) return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        if (text.contains(QStringLiteral("RRULE")) || text.contains(QStringLiteral("RECURRENCE-ID"))) continue;
        text.replace(QStringLiteral("\nSUMMARY:"), QStringLiteral("\nSUMMARY:Changed %1 ").arg(round));
        writeFile(path, text);
        --count;
    }
}

// The event loop's longest stand-still while `run` runs from it and its
// follow-ups (what it posted, a quarter second more) are taken in: a timer
// asks the loop every millisecond.
template <typename Run>
qint64 longestStallNs(Run run)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTurn = 0;
    qint64 stall = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        stall = std::max(stall, now - lastTurn);
        lastTurn = now;
    });
    clock.start();
    tick.start();
    QTimer::singleShot(100, [&] { run([&] { QTimer::singleShot(250, &loop, &QEventLoop::quit); }); });
    loop.exec();
    return std::max(stall, clock.nsecsElapsed() - lastTurn);
}

void countStalls(benchmark::State& state, const QString& what, std::vector<double> stalls)
{
    // Each run's figure too, for a comparison run by run.
    std::fprintf(stderr, "%s stalls (ms):", qPrintable(what));
    for (const double stall : stalls) std::fprintf(stderr, " %.1f", stall);
    std::fprintf(stderr, "\n");
    std::sort(stalls.begin(), stalls.end());
    state.counters["stall_ms"] = stalls.empty() ? 0.0 : stalls[stalls.size() / 2];
    state.counters["stall_max_ms"] = stalls.empty() ? 0.0 : stalls.back();
}

// The first full sync of a start over those items, run as the start runs
// it: the lists loaded, the store (a new one on the same folder) indexed in
// the background, then the sync from the main thread's event loop. With an
// argument, another program changed that many events' files beyond the
// sync window while the organizer was stopped. "stall_ms" is the longest
// stand-still of the loop from the index's start to the sync's end (the
// median of the runs; "stall_max_ms" the longest of all), the time measured
// is that whole span. Run it under `taskset -c 0,1` for two cores.
void BM_StartFullSyncOfFiftyThousandItemsStall(benchmark::State& state)
{
    StartData data;
    const qint64 items = qint64(data.database.dataManager().getAllTasksEventsAdes().size());
    std::vector<double> stalls;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeEventsBeyondTheWindow(data, int(state.range(0)), ++round);
        auto jobs = std::make_unique<iCalSyncJobs>(CalCalendarStore::create(data.folder.path()));
        jobs->loadListsBeforeFullSync();
        state.ResumeTiming();
        stalls.push_back(double(longestStallNs([&](const std::function<void()>& done) {
                             jobs->whenStoreIndexed([&, done] {
                                 QTimer::singleShot(100, [&, done] {
                                     jobs->runPendingFullSync();
                                     done();
                                 });
                             });
                         }))
                         / 1e6);
        state.PauseTiming();
        jobs->waitForQueuedJobs(3600);
        jobs.reset();
        state.ResumeTiming();
    }
    if (qint64(data.database.dataManager().getAllTasksEventsAdes().size()) != items)
        state.SkipWithError("the sync changed the number of items");
    state.counters["items"] = double(items);
    countStalls(state, QStringLiteral("start, %1 changed").arg(state.range(0)), stalls);
}
BENCHMARK(BM_StartFullSyncOfFiftyThousandItemsStall)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The display zone picked in the bottom bar with zone support on, over
// those items and their files: the program's clock moves, and the store's
// events are read again by the full sync it runs. Picks go between New York
// and Paris; "stall_ms" as above, from the pick until its work is done.
// With an argument, the person retitles that many events, one each 10 ms,
// while the sync runs: a title the sync put back fails the run.
void BM_ZonePickOverFiftyThousandItemsStall(benchmark::State& state)
{
    StartData data;
    CoreData& manager = data.database.dataManager();
    const qint64 zones[] = {manager.getTimeZoneId(QStringLiteral("America/New_York")),
                            manager.getTimeZoneId(QStringLiteral("Europe/Paris"))};
    const auto pick = [&](qint64 zone) {
        const bool moves = manager.currentSetting()->tzSupport() && zone != manager.currentSetting()->currentTZ();
        if (!manager.saveSettingFromView([&](Setting& kept) { kept.setCurrentTZ(zone); }, nullptr, moves)) return false;
        if (moves) manager.followZoneSupportChange();
        return true;
    };
    if (!manager.saveSettingFromView([&](Setting& kept) {
            kept.setTzSupport(1);
            kept.setCurrentTZ(zones[1]);
        }))
        state.SkipWithError("zone support could not be turned on");
    manager.followZoneSupportChange();
    manager.setICalSync(std::make_unique<iCalSyncJobs>(CalCalendarStore::create(data.folder.path())));
    manager.icalSync()->backgroundFullSync();
    manager.icalSync()->waitForQueuedJobs(3600);
    std::vector<double> stalls;
    int round = 0;
    TaskList events = manager.getAllRootEvents();
    events.removeIf([](const TaskPtr& event) { return event->repeatType() != 0 || event->iCalUID().isEmpty(); });
    QHash<qint64, QString> titles;
    for (auto _ : state) {
        const qint64 zone = zones[round++ % 2];
        bool picked = false;
        qsizetype edits = 0;
        stalls.push_back(double(longestStallNs([&](const std::function<void()>& done) {
                             picked = pick(zone);
                             // The jobs it queued, polled without a wait.
                             auto* poll = new QTimer;
                             QObject::connect(poll, &QTimer::timeout, [&, poll, done] {
                                 if (edits < state.range(0) && !events.isEmpty()) {
                                     const TaskPtr edited = manager.taskWithPrimaryKey(events[edits * 97 % events.size()]->primaryKey())->copy();
                                     edited->setTaskName(QStringLiteral("Edited %1 %2").arg(round).arg(++edits));
                                     if (manager.doEditAllOperatorWithEvent(edited, false)) titles.insert(edited->primaryKey(), edited->taskName());
                                     return;
                                 }
                                 if (!manager.icalSync()->waitForQueuedJobs(0)) return;
                                 poll->stop();
                                 poll->deleteLater();
                                 done();
                             });
                             poll->start(10);
                         }))
                         / 1e6);
        if (!picked) state.SkipWithError("the zone could not be saved");
        manager.icalSync()->waitForQueuedJobs(3600);
        for (auto title = titles.cbegin(); title != titles.cend(); ++title)
            if (Task::initWithPrimaryKey(title.key())->taskName() != title.value()) state.SkipWithError("an edit made during the sync was lost");
    }
    manager.setICalSync(nullptr);
    state.counters["items"] = double(manager.getAllTasksEventsAdes().size());
    countStalls(state, QStringLiteral("zone pick"), stalls);
}
BENCHMARK(BM_ZonePickOverFiftyThousandItemsStall)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", "Europe/Paris");
    tzset();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
