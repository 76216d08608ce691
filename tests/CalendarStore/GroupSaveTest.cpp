// Many events saved at once: their files are written by several threads and
// join the index together. What the store then answers must be what single
// saves give, and no write of a group may leave the store through a link.
#include "StoreFixture.h"

#include <QDirIterator>
#include <QFileInfo>

#include <functional>
#include <utility>

#include <vector>

namespace GroupSaveTests {

using GroupSaveTest = StoreFixture;

CalEventPtr newEvent(const CalCalendarPtr& calendar, const QString& uid, const QString& title, const Date& start)
{
    auto event = CalEvent::event();
    event->setUidOfNewEvent(uid);
    event->setCalendar(calendar);
    event->setTitle(title);
    event->setStartDate(start);
    event->setEndDate(start.dateByAddingTimeInterval(3600));
    event->setTimeZone(QStringLiteral("America/New_York"));
    return event;
}

// Every warning of the store meanwhile (a uid the index could not find by
// its sorted lists is one).
struct Warnings {
    Warnings()
    {
        current = this;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && text.contains(QLatin1String("index of uids"))) current->seen << text;
        });
    }
    ~Warnings() { qInstallMessageHandler(previous); }
    QStringList seen;
    QtMessageHandler previous;
    static inline Warnings* current = nullptr;
};

// A group among files already there, with uids asked for that are free,
// taken by a file, asked twice, or the uid of an item the store has (an
// edit), and one without a calendar: each answer is the single save's, and
// the writer's index orders and finds the files as a new reader of the
// folder does. Events and tasks alike.
TEST_F(GroupSaveTest, AGroupGivesWhatSingleSavesGive)
{
    struct Case {
        const char* uid;
        bool withCalendar;
        CalError::Code code;
        const char* keptUid;  // the uid the item ends with; null: a new one
    };
    // A uid longer than a file name may be (its file is named shorter).
    const std::string longUid = "L-" + std::string(298, 'L');
    const std::vector<Case> cases{
        {"A-FREE", true, CalError::Code::None, "A-FREE"},
        // Its file emptied by another program: written over, the uid kept.
        {"E-EMPTIED", true, CalError::Code::None, "E-EMPTIED"},
        {longUid.c_str(), true, CalError::Code::None, longUid.c_str()},
        {"M-EXISTING", true, CalError::Code::None, "M-EXISTING"},  // an edit of that item
        {"C-TWICE", true, CalError::Code::None, "C-TWICE"},
        {"C-TWICE", true, CalError::Code::None, nullptr},
        {"Z-FREE", true, CalError::Code::None, "Z-FREE"},
        {"N-NO-CALENDAR", false, CalError::Code::Refused, "N-NO-CALENDAR"},
        {"", true, CalError::Code::None, nullptr},
    };
    const Date start = paris(2014, 3, 10, 9);
    for (const bool tasks : {false, true}) {
        SCOPED_TRACE(tasks ? "tasks" : "events");
        const CalCalendarPtr calendar = newCalendar(tasks ? QStringLiteral("Home") : QStringLiteral("Work"));
        // Each kind's items as its calls take them, by their uids.
        struct Item {
            CalEventPtr event;
            CalTaskPtr task;
            QString uid() const { return event ? event->uid() : task->uid(); }
        };
        const auto item = [&](const CalCalendarPtr& in, const QString& uid, const QString& title) {
            if (!tasks) return Item{newEvent(in, uid, title, start), nullptr};
            auto task = CalTask::task();
            task->setUidOfNewTask(uid);
            task->setCalendar(in);
            task->setTitle(title);
            task->setDueDate(start);
            return Item{nullptr, task};
        };
        const auto saveAll = [&](const QList<Item>& items) {
            CalEventList events;
            CalTaskList records;
            for (const Item& i : items) i.event ? void(events << i.event) : void(records << i.task);
            return tasks ? store->saveTasks(records) : store->saveEvents(events, CalSpanAllEvents);
        };
        const auto titleOf = [&](const std::shared_ptr<CalCalendarStore>& s, const QString& uid) {
            if (tasks) {
                const CalTaskPtr read = s->taskWithUID(uid);
                return read ? read->title() : QString();
            }
            const CalEventPtr read = s->eventWithUID(uid, Date());
            return read ? read->title() : QString();
        };
        for (const char* uid : {"B-EXISTING", "M-EXISTING", "Y-EXISTING"})
            for (const CalError& error : saveAll({item(calendar, QString::fromLatin1(uid), QStringLiteral("Before"))}))
                ASSERT_TRUE(error.ok());
        // A file named as a uid asked for, which the store cannot read: not ours.
        const QString folder = root() + QStringLiteral("/") + calendar->uid() + QStringLiteral(".calendar/")
                               + (tasks ? QStringLiteral("Tasks") : QStringLiteral("Events"));
        writeBytes(folder + QStringLiteral("/A-TAKEN.ics"), "not a calendar");
        writeBytes(folder + QStringLiteral("/E-EMPTIED.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nEND:VCALENDAR\r\n");
        QList<Item> group;
        for (const Case& c : cases)
            group << item(c.withCalendar ? calendar : nullptr, QString::fromLatin1(c.uid), QStringLiteral("Group"));
        group << item(calendar, QStringLiteral("A-TAKEN"), QStringLiteral("Group"));
        // Enough new files that the writing helpers start.
        for (int i = 0; i < 60; ++i) group << item(calendar, QString(), QStringLiteral("Group"));

        Warnings warnings;
        QList<CalError> errors;
        {
            CalCalendarStore::WriteBatch batch(store);
            errors = saveAll(group);
            ASSERT_TRUE(batch.commit());
        }
        ASSERT_EQ(errors.size(), group.size());
        QSet<QString> uids;
        for (qsizetype i = 0; i < group.size(); ++i) {
            SCOPED_TRACE(i);
            const Case c = i < qsizetype(cases.size()) ? cases[size_t(i)] : Case{"", true, CalError::Code::None, nullptr};
            const QString uid = group[i].uid();
            EXPECT_EQ(errors[i].code, c.code) << errors[i].text.toStdString();
            if (c.keptUid) EXPECT_EQ(uid, QString::fromLatin1(c.keptUid));
            else EXPECT_FALSE(uid.isEmpty() || uid == QLatin1String("C-TWICE"));
            if (!errors[i].ok()) continue;
            EXPECT_FALSE(uids.contains(uid)) << "one file per item";
            uids.insert(uid);
            EXPECT_EQ(titleOf(store, uid), QStringLiteral("Group"));
            EXPECT_EQ(store->filePathOf(uid, tasks).section(QLatin1Char('/'), 0, -2), folder);
            EXPECT_LE(QFile::encodeName(QFileInfo(store->filePathOf(uid, tasks)).fileName()).size(), 255);
        }
        // The emptied file is the item's own now, and read as it by others.
        const auto reader = CalCalendarStore::create(root());
        EXPECT_EQ(reader->filePathOf(QStringLiteral("E-EMPTIED"), tasks), folder + QStringLiteral("/E-EMPTIED.ics"));
        for (const QString& uid : std::as_const(uids)) EXPECT_EQ(titleOf(reader, uid), QStringLiteral("Group")) << qPrintable(uid);
        EXPECT_NE(group[qsizetype(cases.size())].uid(), QStringLiteral("A-TAKEN"));
        EXPECT_EQ(readBytes(folder + QStringLiteral("/A-TAKEN.ics")), QByteArray("not a calendar"));
        EXPECT_EQ(warnings.seen, QStringList());
        if (tasks) continue;

        // Events of one start come in the order of their files: the writer's
        // lists must be ordered as a new reader lists the folder.
        const auto order = [&](const std::shared_ptr<CalCalendarStore>& s) {
            QStringList seen;
            for (const CalEventPtr& e : s->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(
                     paris(2014, 3, 1), paris(2014, 3, 31), s->calendars())))
                seen << e->uid() + QLatin1Char(' ') + e->title();
            return seen.join(QLatin1Char('\n')).toStdString();
        };
        EXPECT_EQ(order(store), order(reader));
    }
}

// The Events folder turned into a link to a folder outside between two
// groups of one batch, and a link in the place of an event's file: nothing
// is written through either, and the folder outside keeps its bytes.
TEST_F(GroupSaveTest, ALinkSwappedInDuringABatchIsRefused)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    writeBytes(outside.path() + QStringLiteral("/LINKED.ics"), "outside");
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Work"));
    const QString eventsFolder = root() + QStringLiteral("/") + calendar->uid() + QStringLiteral(".calendar/Events");
    const Date start = paris(2014, 3, 10, 9);
    const auto group = [&](const QString& prefix, int count) {
        CalEventList events;
        for (int i = 0; i < count; ++i) events << newEvent(calendar, prefix + QString::number(i), QStringLiteral("Group"), start);
        return events;
    };
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/LINKED.ics"), eventsFolder + QStringLiteral("/LINKED.ics")));

    CalCalendarStore::WriteBatch batch(store);
    CalEventList first = group(QStringLiteral("FIRST-"), 20);
    first << newEvent(calendar, QStringLiteral("LINKED"), QStringLiteral("Group"), start);
    for (const CalError& error : store->saveEvents(first, CalSpanAllEvents)) EXPECT_TRUE(error.ok()) << error.text.toStdString();
    EXPECT_NE(first.last()->uid(), QStringLiteral("LINKED")) << "a link in the file's place is not written through";

    const QString moved = outside.path() + QStringLiteral("/Moved");
    ASSERT_TRUE(QDir().rename(eventsFolder, moved));
    ASSERT_TRUE(QFile::link(outside.path(), eventsFolder));
    QStringList before;
    for (QDirIterator it(outside.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) before << it.next();
    for (const CalError& error : store->saveEvents(group(QStringLiteral("SECOND-"), 20), CalSpanAllEvents))
        EXPECT_EQ(error.code, CalError::Code::Refused) << error.text.toStdString();
    // The first group's files went with the folder: the flush says so.
    EXPECT_FALSE(batch.commit());
    QStringList after;
    for (QDirIterator it(outside.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) after << it.next();
    before.sort();
    after.sort();
    EXPECT_EQ(after, before);
    EXPECT_EQ(readBytes(outside.path() + QStringLiteral("/LINKED.ics")), QByteArray("outside"));
}

// Whatever holds a uid's name in the folder (a file the store never read, a
// folder, a link to nothing or to a file outside) stays as it was: the
// event gets a new uid, and the rest of the group keeps theirs.
TEST_F(GroupSaveTest, ANameTakenOnTheDiskGivesANewUid)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    writeBytes(outside.path() + QStringLiteral("/target.ics"), "outside");
    const CalCalendarPtr calendar = newCalendar(QStringLiteral("Work"));
    const QString eventsFolder = root() + QStringLiteral("/") + calendar->uid() + QStringLiteral(".calendar/Events");
    const Date start = paris(2014, 3, 10, 9);
    const std::vector<std::pair<QString, std::function<bool(const QString&)>>> cases{
        {QStringLiteral("T-FILE"), [](const QString& path) { writeBytes(path, "BEGIN:VCALENDAR"); return true; }},
        {QStringLiteral("T-FOLDER"), [](const QString& path) { return QDir().mkdir(path); }},
        {QStringLiteral("T-DANGLING"), [&](const QString& path) { return QFile::link(outside.path() + QStringLiteral("/none"), path); }},
        {QStringLiteral("T-OUTSIDE"), [&](const QString& path) { return QFile::link(outside.path() + QStringLiteral("/target.ics"), path); }},
    };
    CalEventList group;
    for (const auto& [uid, make] : cases) {
        ASSERT_TRUE(make(eventsFolder + QLatin1Char('/') + uid + QStringLiteral(".ics"))) << uid.toStdString();
        group << newEvent(calendar, uid, QStringLiteral("Group"), start);
    }
    // Enough files that the writing helpers take them.
    for (int i = 0; i < 40; ++i) group << newEvent(calendar, QStringLiteral("KEPT-%1").arg(i), QStringLiteral("Group"), start);
    QList<CalError> errors;
    {
        CalCalendarStore::WriteBatch batch(store);
        errors = store->saveEvents(group, CalSpanAllEvents);
        ASSERT_TRUE(batch.commit());
    }
    for (qsizetype i = 0; i < group.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(errors[i].ok()) << errors[i].text.toStdString();
        const bool wasTaken = i < qsizetype(cases.size());
        if (wasTaken) {
            EXPECT_NE(group[i]->uid(), cases[size_t(i)].first);
        } else {
            EXPECT_EQ(group[i]->uid(), QStringLiteral("KEPT-%1").arg(i - qsizetype(cases.size())));
        }
        const CalEventPtr read = CalCalendarStore::create(root())->eventWithUID(group[i]->uid(), Date());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->title(), QStringLiteral("Group"));
    }
    EXPECT_EQ(readBytes(eventsFolder + QStringLiteral("/T-FILE.ics")), QByteArray("BEGIN:VCALENDAR"));
    EXPECT_TRUE(QFileInfo(eventsFolder + QStringLiteral("/T-FOLDER.ics")).isDir());
    EXPECT_TRUE(QFileInfo(eventsFolder + QStringLiteral("/T-DANGLING.ics")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(outside.path() + QStringLiteral("/none")));
    EXPECT_EQ(readBytes(outside.path() + QStringLiteral("/target.ics")), QByteArray("outside"));
}

}  // namespace GroupSaveTests
