// Other programs' files edited in the organizer: each shows as an
// independent reader reads it, and after the edit both read the written file
// as the same, with every line the edit did not change kept.
#include "ExportsFixture.h"
#include "TestPaths.h"

#include "../CalendarStore/IndependentReader.h"
#include "TextTable.h"

namespace ForeignPropertiesTests {

// DayLaterAfterZonePick: the day moved at once after New York was picked
// as the shown zone, before the pick's sync read the files again.
// DayLaterAfterStartElsewhere: likewise after a start in New York, zone
// support off, of an organizer that last ran in Paris.
enum class Edit { Title, Location, Link, Tag, HourLater, DayLater, DayLaterAfterZonePick, DayLaterAfterStartElsewhere, Remove };

QStringList linesOf(QByteArray text)
{
    QStringList lines;
    for (const QByteArray& line : text.replace("\r\n ", "").replace("\n ", "").split('\n'))
        if (!line.trimmed().isEmpty()) lines << QString::fromUtf8(line.trimmed());
    return lines;
}

// Each content line with its folds and its line ending, as the file has it.
QList<QByteArray> rawLinesOf(const QByteArray& text)
{
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = text.indexOf('\n', at) < 0 ? text.size() : text.indexOf('\n', at) + 1;
        const QByteArray physical = text.mid(at, end - at);
        if (!lines.isEmpty() && (physical.startsWith(' ') || physical.startsWith('\t')))
            lines.last() += physical;
        else
            lines << physical;
        at = end;
    }
    return lines;
}

QString nameOf(const QString& line)
{
    return line.left(line.indexOf(QRegularExpression(QStringLiteral("[;:]"))));
}

// The lines of the file's first VEVENT or VTODO, in order, a stamp of the
// time written as its name alone (an edit writes its own).
QStringList itemLinesOf(const QStringList& lines)
{
    QStringList item;
    bool in = false;
    for (const QString& line : lines) {
        if (line == QLatin1String("BEGIN:VEVENT") || line == QLatin1String("BEGIN:VTODO")) {
            in = true;
        } else if (in && (line == QLatin1String("END:VEVENT") || line == QLatin1String("END:VTODO"))) {
            break;
        } else if (in) {
            const bool stamp = nameOf(line) == QLatin1String("DTSTAMP") || nameOf(line) == QLatin1String("LAST-MODIFIED");
            item << (stamp ? nameOf(line) : line);
        }
    }
    return item;
}

class ForeignPropertiesTest : public ExportsTest {
protected:
    // The occurrences the views show of an event.
    QList<IndependentReader::Occurrence> shown(const TaskPtr& root)
    {
        TaskList items = dataManager().getAllDetachedEventWithParentID(root->primaryKey());
        if (root->repeatType() != 0) dataManager().fillRepeatEventInstances({root}, items, from, to);
        else if (root->taskType() == 0) items << root;
        QList<IndependentReader::Occurrence> found;
        for (const TaskPtr& item : items) found << IndependentReader::Occurrence{instantOf(item->startTime(), *item), instantOf(item->endTime(), *item)};
        return found;
    }
    // The file as it is now, checked by the reader at the end.
    void expectRead(const QString& path, const TaskPtr& item, const QList<IndependentReader::Field>& fields = {})
    {
        const QString copy = snapshots.filePath(QString::number(++taken) + QFileInfo(path).fileName());
        EXPECT_TRUE(QFile::copy(path, copy));
        reader.expect(copy, from, to, shown(item), fields);
    }
    void apply(Edit edit, const QString& value, const TaskPtr& item)
    {
        if (item->taskType() == 1) {
            if (edit == Edit::Title) item->setTaskName(value);
            if (edit == Edit::Tag) item->setTagList(value);
            if (edit == Edit::DayLater) item->setDueEnd(Utilities::newDateFromDate(item->dueEnd(), 86400));
            if (edit == Edit::DayLaterAfterZonePick) {  // as the task's editor saves it
                setting->setTzSupport(true);
                setting->setCurrentTZ(dataManager().getTimeZoneId(QStringLiteral("America/New_York")));
                dataManager().followZoneSupportChange();
                TaskPtr listed;  // the task list's item, which the editor is given
                for (const TaskPtr& shown : dataManager().allTasksEventsAdes())
                    if (shown->primaryKey() == item->primaryKey()) listed = shown;
                ASSERT_TRUE(listed);
                listed->setDueEnd(Utilities::newDateFromDate(listed->dueEnd(), 86400));
                ASSERT_TRUE(dataManager().storeEditedTask(listed));
                return;
            }
            if (edit == Edit::DayLaterAfterStartElsewhere) {
                TaskPtr listed;
                for (const TaskPtr& shown : dataManager().allTasksEventsAdes())
                    if (shown->primaryKey() == item->primaryKey()) listed = shown;
                ASSERT_TRUE(listed);
                const Date due = listed->dueEnd();
                // The start follows its due, as the editor moves it: shown on
                // the due's clock, it keeps its distance to it.
                const double lead = due.timeIntervalSinceDate(listed->startTime());
                // Zone support turned off on the machine in Paris: the clock
                // of New York shown goes.
                setting->setTzSupport(false);
                setting->setCurrentTZ(parisZone);
                dataManager().followZoneSupportChange();
                EXPECT_EQ(listed->dueEnd(), due);
                EXPECT_EQ(listed->dueEnd().timeIntervalSinceDate(listed->startTime()), lead) << "the start on the former clock";
                settle();
                sync->backgroundFullSync();  // the rows as a run in Paris leaves them
                // The next start: the store's exchange comes after the data
                // manager has followed the machine.
                dataManager().setICalSync(std::make_unique<iCalSync>());
                machine.emplace("America/New_York");
                dataManager().setAppRootTZ(dataManager().getDefaultTimezone());
                ASSERT_TRUE(dataManager().followSystemZoneWithoutZoneSupport());
                auto jobs = std::make_unique<iCalSyncJobs>(store);
                sync = jobs.get();
                dataManager().setICalSync(std::move(jobs));
                const TaskPtr row = Task::initWithPrimaryKey(item->primaryKey());  // as the start lists it
                ASSERT_TRUE(row);
                EXPECT_EQ(row->dueEnd(), due) << "shown at another instant";
                EXPECT_EQ(row->dueEnd().timeIntervalSinceDate(row->startTime()), lead) << "the start on the former clock";
                row->setDueEnd(Utilities::newDateFromDate(row->dueEnd(), 86400));
                ASSERT_TRUE(dataManager().storeEditedTask(row));
                return;
            }
            ASSERT_TRUE(item->dehydrate());
            return sync->backgroundOneWaySyncUpdateToICalTask(item, 0);
        }
        if (edit == Edit::Remove) {
            ASSERT_TRUE(dataManager().doDeleteAllOperatorWithEvent(item));
            return;
        }
        const TaskPtr row = Task::initWithPrimaryKey(item->primaryKey());  // as the editor saves all occurrences
        if (edit == Edit::Title) row->setTaskName(value);
        if (edit == Edit::Location) row->setTaskLocation(value);
        if (edit == Edit::Link) row->setUrl(value);
        if (edit == Edit::Tag) row->setTagList(value);
        if (edit == Edit::HourLater) {
            row->setStartTime(row->startTime().dateByAddingTimeInterval(3600));
            row->setEndTime(row->endTime().dateByAddingTimeInterval(3600));
        }
        ASSERT_TRUE(dataManager().doEditAllOperatorWithEvent(row));
    }

    const Date from = local(2027, 1, 1), to = local(2028, 1, 1);
    std::optional<ScopedTimeZone> machine;  // the machine's zone once a row moved it
    QTemporaryDir snapshots;
    int taken = 0;
    IndependentReader reader;
};

TEST_F(ForeignPropertiesTest, AnEditWritesOnlyWhatTheUserChangedAsTheFileSpellsIt)
{
    setting->setAutoICalSync(1);
    setting->setICalSyncWindowStart(400);
    setting->setICalSyncWindowEnd(400);
    Clock::setFixed(local(2027, 6, 1, 12));
    const QString zone = QStringLiteral("\"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna\"");
    const auto seconds = [](const Date& date) { return QString::number(date.wholeSecondsSince1970()); };
    const struct {
        const char* fixture;
        const char* uid;
        Edit edit;
        QString value;  // the new title, location or link
        QStringList written;  // lines that replace the fixture's of their names
        QList<IndependentReader::Field> fields;  // what the reader and the organizer show after the edit
    } rows[] = {
        {"byte-order-mark.ics", "8F2C1D40-5B7A-4E63-9C1F-2A7B3D4E5F60", Edit::Title, QStringLiteral("Renamed"),
         {QStringLiteral("SUMMARY:Renamed")}, {{QStringLiteral("SUMMARY"), QStringLiteral("Renamed")}}},
        {"byte-order-mark.ics", "8F2C1D40-5B7A-4E63-9C1F-2A7B3D4E5F60", Edit::Remove, {}, {}, {}},
        // A tag, which no file holds, leaves another program's file as it was.
        {"nul-in-description.ics", "nul-description-2027@bridge.example", Edit::Tag, QStringLiteral("/important"), {}, {}},
        {"due-in-process.ics", "f0a41526-3d7e-4f80-9ba2-a3b4c5d6e7f8", Edit::Tag, QStringLiteral("/important"), {}, {}},
        // Its times before its title and place, as they were.
        {"byte-order-mark.ics", "8F2C1D40-5B7A-4E63-9C1F-2A7B3D4E5F60", Edit::HourLater, {},
         {QStringLiteral("DTSTART:20270715T080000Z"), QStringLiteral("DTEND:20270715T090000Z")}, {}},
        {"own-zone-series.ics", "040000008200E00074C5B7101A82E0080000000070F3A1C2D4E5DB01000000000000000010000000A1B2C3D4E5F6",
         Edit::HourLater, {},
         {QStringLiteral("DTSTART;TZID=%1:20270302T110000").arg(zone), QStringLiteral("DTEND;TZID=%1:20270302T120000").arg(zone),
          QStringLiteral("EXDATE;TZID=%1:20270316T110000").arg(zone)}, {}},
        {"due-date-only.ics", "c7d1e2f3-0a4b-4c5d-8e6f-708192a3b4c5", Edit::Title, QStringLiteral("Pay the taxes"),
         {QStringLiteral("SUMMARY:Pay the taxes")}, {{QStringLiteral("DUE"), QStringLiteral("20270215")}}},
        {"due-date-only.ics", "c7d1e2f3-0a4b-4c5d-8e6f-708192a3b4c5", Edit::DayLater, {},
         {QStringLiteral("DUE;VALUE=DATE:20270216")}, {{QStringLiteral("DUE"), QStringLiteral("20270216")}}},
        // Its status stays "in process": not done, as the organizer holds it.
        {"due-in-process.ics", "f0a41526-3d7e-4f80-9ba2-a3b4c5d6e7f8", Edit::Title, QStringLiteral("Draft the summary"),
         {QStringLiteral("SUMMARY:Draft the summary")}, {{QStringLiteral("DUE"), QStringLiteral("20270215")}}},
        {"due-zoned.ics", "d8e2f304-1b5c-4d6e-9f70-8192a3b4c5d6", Edit::Title, QStringLiteral("Send the figures"),
         {QStringLiteral("SUMMARY:Send the figures")}, {{QStringLiteral("DUE"), seconds(utc(2027, 2, 15, 22))}}},
        // On another day at the file's own time, in the file's zone.
        {"due-zoned.ics", "d8e2f304-1b5c-4d6e-9f70-8192a3b4c5d6", Edit::DayLater, {},
         {QStringLiteral("DUE;TZID=America/New_York:20270216T170000")}, {{QStringLiteral("DUE"), seconds(utc(2027, 2, 16, 22))}}},
        {"url-escapes.ics", "url-escapes-2027@web.example", Edit::Title, QStringLiteral("Dinner"), {QStringLiteral("SUMMARY:Dinner")},
         {{QStringLiteral("URL"), QStringLiteral("https://example.com/caf%C3%A9/a%20b?q=1&r=%2F")}}},
        {"url-escapes.ics", "url-escapes-2027@web.example", Edit::Link, QStringLiteral("https://example.com/café menu"),
         {QStringLiteral("URL:https://example.com/caf%C3%A9%20menu")},
         {{QStringLiteral("URL"), QStringLiteral("https://example.com/caf%C3%A9%20menu")}}},
        {"no-summary.ics", "no-summary-2027@web.example", Edit::Location, QStringLiteral("Hall D"), {QStringLiteral("LOCATION:Hall D")},
         {{QStringLiteral("SUMMARY"), QString()}}},
        {"empty-summary.ics", "empty-summary-2027@web.example", Edit::Location, QStringLiteral("Hall D"),
         {QStringLiteral("LOCATION:Hall D")}, {{QStringLiteral("SUMMARY"), QString()}}},
        {"folded-bare-line-feeds.ics", "folded-bare-lf-2027@desktop.example", Edit::Title, QStringLiteral("Planning, moved"),
         {QStringLiteral("SUMMARY:Planning\\, moved")}, {{QStringLiteral("SUMMARY"), QStringLiteral("Planning, moved")}}},
        {"nul-in-description.ics", "nul-description-2027@bridge.example", Edit::Title, QStringLiteral("Final review"),
         {QStringLiteral("SUMMARY:Final review"), QStringLiteral("DESCRIPTION:Bring the slides")},
         {{QStringLiteral("DESCRIPTION"), QStringLiteral("Bring the slides")}}},
        // Last: the shown zone stays New York's.
        {"due-floating.ics", "e9f30415-2c6d-4e7f-8a91-92a3b4c5d6e7", Edit::DayLaterAfterZonePick, {},
         {QStringLiteral("DUE:20270216T090000")}, {{QStringLiteral("DUE"), seconds(utc(2027, 2, 16, 14))}}},
        {"due-date-only.ics", "c7d1e2f3-0a4b-4c5d-8e6f-708192a3b4c5", Edit::DayLaterAfterZonePick, {},
         {QStringLiteral("DUE;VALUE=DATE:20270216")}, {{QStringLiteral("DUE"), QStringLiteral("20270216")}}},
        {"due-zoned.ics", "d8e2f304-1b5c-4d6e-9f70-8192a3b4c5d6", Edit::DayLaterAfterZonePick, {},
         {QStringLiteral("DUE;TZID=America/New_York:20270216T170000")}, {{QStringLiteral("DUE"), seconds(utc(2027, 2, 16, 22))}}},
        // After the machine went from Paris to New York: read there, the
        // due's Paris reading named 23:00 in New York until a sync read the
        // file, and the edit wrote the day after at 23:00.
        {"due-zoned.ics", "d8e2f304-1b5c-4d6e-9f70-8192a3b4c5d6", Edit::DayLaterAfterStartElsewhere, {},
         {QStringLiteral("DUE;TZID=America/New_York:20270216T170000")}, {{QStringLiteral("DUE"), seconds(utc(2027, 2, 16, 22))}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1, edit %2").arg(QLatin1String(row.fixture)).arg(int(row.edit)).toStdString());
        const bool task = QByteArray(row.fixture).startsWith("due-");
        const QString path =
            calendarFolder() + (task ? QStringLiteral("/Tasks/") : QStringLiteral("/Events/")) + QLatin1String(row.fixture);
        QFile fixture(storeFixtures() + QLatin1String(row.fixture));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QByteArray original = fixture.readAll();
        QFile::remove(path);
        ASSERT_TRUE(fixture.copy(path));
        reopenStore();
        const auto item = [&] {
            sync->backgroundFullSync();
            if (!task) return dataManager().getRootEventWithUID(QLatin1String(row.uid));
            for (const TaskPtr& found : dataManager().getAllTasks())
                if (found->iCalUID() == QLatin1String(row.uid)) return found;
            return TaskPtr();
        };
        TaskPtr shownItem = item();
        ASSERT_TRUE(shownItem) << "not shown";
        expectRead(path, shownItem);
        apply(row.edit, row.value, shownItem);
        settle();
        shownItem = item();  // the organizer reads its own file back
        if (row.edit == Edit::Remove) {
            EXPECT_FALSE(QFile::exists(path) || shownItem) << "back after a full sync";
            continue;
        }
        ASSERT_TRUE(shownItem);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray afterBytes = file.readAll();
        if (row.edit == Edit::Tag) {
            EXPECT_EQ(afterBytes, original) << "written for a change it does not hold";
        }
        const QStringList after = linesOf(afterBytes);
        QStringList kept = linesOf(original);
        for (const QString& line : row.written) {
            EXPECT_TRUE(after.contains(line)) << "not written: " << line.toStdString();
            kept.removeIf([&](const QString& old) { return nameOf(old) == nameOf(line); });
        }
        for (const QString& line : kept)
            EXPECT_TRUE(line.startsWith(QLatin1String("DTSTAMP:")) || after.contains(line)) << "lost: " << line.toStdString();
        // And keeps its bytes: its folds and its line ending (a byte order
        // mark goes).
        for (QByteArray raw : rawLinesOf(original)) {
            if (raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
            const QString line = linesOf(raw).value(0);
            if (!line.isEmpty() && kept.contains(line) && after.contains(line)) {
                EXPECT_TRUE(afterBytes.contains(raw)) << "respelled: " << raw.toStdString();
            }
        }
        // In their order: a line written stands where the line of its name
        // stood (a task's status, a series' deleted date after its rule).
        QStringList inPlace;
        for (const QString& line : itemLinesOf(linesOf(original))) {
            QStringList replacing;
            for (const QString& written : row.written)
                if (nameOf(written) == nameOf(line)) replacing << written;
            if (replacing.isEmpty())
                inPlace << line;
            else if (!inPlace.contains(replacing.first()))
                inPlace << replacing;
        }
        QStringList found = itemLinesOf(after);
        found.removeIf([&](const QString& line) { return !inPlace.contains(line); });
        EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), inPlace.join(QLatin1Char('\n')).toStdString()) << "out of order";
        expectRead(path, shownItem, row.fields);
        for (const auto& [name, text] : row.fields) {  // the organizer shows a link as a link, a due date as a day
            const QString placeholder = TextTable::localizedString(QStringLiteral("newEventText"));
            if (name == QLatin1String("SUMMARY")) {
                EXPECT_EQ(shownItem->taskName(), text.isEmpty() ? placeholder : text);
            }
            if (name == QLatin1String("DESCRIPTION")) {
                EXPECT_EQ(shownItem->notes(), text);
            }
            if (name == QLatin1String("URL")) {
                EXPECT_EQ(QString::fromUtf8(QUrl(shownItem->url()).toEncoded()), text);
            }
            const Date day = text.size() == 8 ? local(2027, 2, text.right(2).toInt()) : Date::dateWithTimeIntervalSince1970(text.toDouble());
            if (name == QLatin1String("DUE")) {
                EXPECT_EQ(Utilities::compareDateNoTime(shownItem->dueEnd(), day), 0);
            }
        }
    }
    reader.verify();
}

}  // namespace ForeignPropertiesTests
