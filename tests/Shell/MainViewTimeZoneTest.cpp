#include "MainView.h"

#include "../Model/ModelTestFixture.h"
#include "Clock.h"
#include "CoreData.h"
#include "GregorianCalendar.h"
#include "../../Sources/Model/Notifications.h"
#include "MainViewHeight.h"
#include "ManualScheduler.h"
#include "MonthCalendarView.h"
#include "MonthCellView.h"
#include "MonthView.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "Notifications.h"
#include "RecordingICalSync.h"
#include "ScopedOverride.h"
#include "Setting.h"
#include "Task.h"
#include "SystemTimeZoneWatcher.h"
#include "TimezoneSearchView.h"
#include "ZVWSync.h"

#include <QLineEdit>
#include <QObject>

#include <gtest/gtest.h>

namespace MainViewTimeZoneTests {

namespace {

constexpr qint64 paris = 53392;
constexpr qint64 tokyo = 40264;

// The real zone table and the template's settings row.
class MainViewTimeZoneTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        Clock::setFixed(Date::dateWithTimeIntervalSince1970(1357725600));  // 9 January 2013
        dataManager().loadTimeZones();
        dataManager().setCurrentSetting(Setting::initWithPrimaryKey(1, db()));
        ASSERT_TRUE(dataManager().currentSetting());
    }
    void TearDown() override
    {
        Clock::reset();
        ModelTest::TearDown();
    }
    Setting& setting() { return *dataManager().currentSetting(); }
    static qint64 idOfCity(const QString& city)
    {
        for (const TimezoneObj& zone : CoreData::shared()->tzList().zones())
            if (zone.cityName == city) return zone.tzId;
        return -1;
    }
};

// Counts the posts of some names.
class PostCounter : public QObject {
public:
    explicit PostCounter(const QStringList& names)
    {
        for (const QString& name : names)
            NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const Notification& n) {
                posts.append(n.name());
                if (n.name() == kAutoSyncNotification) bits.append(n.objectAs<qint64>());
            });
    }
    QStringList posts;
    QList<qint64> bits;
};

}  // namespace

TEST_F(MainViewTimeZoneTest, TheControlSitsInTheBarAndLeavesFloatingZonesOut)
{
    const double W = 800;
    const double H = 700;
    MainView view(QRectF(0, 0, W, H));
    TimezoneSearchView* control = view.timezoneView();
    ASSERT_TRUE(control);
    // 253 wide: its globe button ends where the pin button begins.
    EXPECT_EQ(control->frame(), QRectF(W - 620 + 17, H - 30, 253, 20));
    EXPECT_EQ(control->searchField()->frame().x(), 170);
    EXPECT_TRUE(control->excludeFloatingTZ());
    EXPECT_EQ(control->delegate(), &view);
    EXPECT_EQ(control->items().size(), dataManager().tzList().zones().size());
    control->search();
    EXPECT_EQ(control->filteredItems().size(), dataManager().tzList().zones().size() - 1);
    for (const TimezoneItemView* row : control->filteredItems()) EXPECT_NE(row->obj().cityName, QStringLiteral("Floating"));

    // The layout moves it to the bar's left, in either mode.
    const double h = mainViewHeight > 0 ? double(mainViewHeight) : H;
    view.toggleViewSize();
    EXPECT_EQ(control->frame(), QRectF(7, h - 28, 253, 20));
    setting().setIsWeekPlannerPinned(1);
    view.setIsPlannerExpand(true);
    view.toggleViewSize();
    EXPECT_EQ(control->frame(), QRectF(7, h - 28, 253, 20));
}

TEST_F(MainViewTimeZoneTest, ShownOnlyWithTimeZoneSupport)
{
    setting().setTzSupport(false);
    MainView view(QRectF(0, 0, 620, 700));
    EXPECT_TRUE(view.timezoneView()->isHidden());
    setting().setTzSupport(true);
    view.refreshUI();
    EXPECT_FALSE(view.timezoneView()->isHidden());
}

TEST_F(MainViewTimeZoneTest, TheSettingsZoneReachesTheControlAndAZoneTheTableLacksChangesNothing)
{
    setting().setCurrentTZ(paris);
    MainView view(QRectF(0, 0, 620, 700));
    ASSERT_TRUE(view.timezoneView()->currentTZ());
    EXPECT_EQ(view.timezoneView()->currentTZ()->tzId, paris);
    EXPECT_EQ(view.timezoneView()->searchField()->stringValue(), QStringLiteral("Paris"));

    for (qint64 unknown : {qint64(123456789), qint64(-1)}) {
        setting().setCurrentTZ(unknown);
        view.turnOnTimeZone();
        view.settingTimezoneChangedWhenSync();
        EXPECT_EQ(view.timezoneView()->currentTZ()->tzId, paris) << unknown;
        EXPECT_EQ(view.timezoneView()->searchField()->stringValue(), QStringLiteral("Paris")) << unknown;
    }

    // A sync's new settings reach the control through their notification.
    setting().setCurrentTZ(tokyo);
    NotificationCenter::defaultCenter().postNotificationName(kSettingChangedBySync);
    EXPECT_EQ(view.timezoneView()->currentTZ()->tzId, tokyo);
    EXPECT_EQ(view.timezoneView()->searchField()->stringValue(), QStringLiteral("Tokyo"));
}

TEST_F(MainViewTimeZoneTest, AChoiceIsSavedAndToldToTheItemsAndTheSync)
{
    ScopedTimeZone machine("Europe/Paris");
    setting().setCurrentTZ(paris);
    setting().setTzSupport(1);
    dataManager().followDisplayZone();
    // A task of the working list, due at 16:00 on the program's clock.
    const auto task = std::make_shared<Task>();
    task->setTaskType(1);
    task->setHasDue(1);
    task->setDueEnd(GregorianCalendar::dateFromFields(2013, 1, 20, 16, 0, 0));
    ASSERT_TRUE(task->insertIntoDatabase());
    ASSERT_TRUE(task->dehydrate());
    dataManager().addTaskToList(task, {});
    MainView view(QRectF(0, 0, 620, 700));
    for (const bool autoSync : {false, true}) {
        setting().setAutoZVWSync(autoSync ? 1 : 0);
        PostCounter counter({kAllTasksEventsAdesChanged, kAutoSyncNotification});
        TimezoneObj zone = *dataManager().getTimeZone(tokyo);
        view.changeItemTo(zone);
        EXPECT_EQ(setting().currentTZ(), tokyo);
        EXPECT_EQ(Setting::initWithPrimaryKey(1, db())->currentTZ(), tokyo) << "saved";
        EXPECT_EQ(counter.posts.count(kAllTasksEventsAdesChanged), 1) << autoSync;
        EXPECT_EQ(counter.bits, autoSync ? QList<qint64>{AutoSync::settings} : QList<qint64>{}) << autoSync;
        // The program's clock is Tokyo's now; the task keeps its stored reading on it.
        EXPECT_EQ(GregorianCalendar::systemZone().id(), QByteArray("Asia/Tokyo")) << autoSync;
        const DateFields due = GregorianCalendar::fields(task->dueEnd());
        EXPECT_EQ(std::vector<int>({due.day, due.hour}), std::vector<int>({20, 16})) << autoSync;
        setting().setCurrentTZ(paris);
    }
}

TEST_F(MainViewTimeZoneTest, ChoosingInThePickerChangesTheSettingsZone)
{
    setting().setCurrentTZ(paris);
    MainView view(QRectF(0, 0, 620, 700));
    TimezoneSearchView* control = view.timezoneView();
    control->searchField()->editor()->setText(QStringLiteral("tokyo"));
    Q_EMIT control->searchField()->editor()->textEdited(QStringLiteral("tokyo"));
    ASSERT_EQ(control->filteredItems().size(), 1);
    control->makeListViewBecomFirstResponder(0);
    NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kTimeZoneListCloseNotification);
    EXPECT_EQ(setting().currentTZ(), tokyo);
    EXPECT_EQ(idOfCity(QStringLiteral("Tokyo")), tokyo);
}

// The machine's zone changes while the program runs. Without zone support
// the display zone follows it, and the store's events, held in the
// machine's clock when of the former display zone, are read again as the
// next start reads them; with support the display zone is the person's
// choice and the items hold their own zones' clocks.
TEST_F(MainViewTimeZoneTest, AMachineZoneChangeWithoutZoneSupportReadsTheStoresEventsAgain)
{
    constexpr qint64 newYork = -21536;
    const struct {
        const char* name;
        bool support;
        const char* machine;  // after the change
        qint64 shown;
        bool readAgain;
    } cases[] = {
        {"without zone support, to New York", false, "America/New_York", newYork, true},
        {"without zone support, to the same zone", false, "Europe/Paris", paris, false},
        {"with zone support, to New York", true, "America/New_York", paris, false},
    };
    auto recording = std::make_unique<RecordingICalSync>();
    RecordingICalSync& store = *recording;
    dataManager().setICalSync(std::move(recording));
    MainView view(QRectF(0, 0, 620, 700));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTimeZone before("Europe/Paris");
        setting().setTzSupport(c.support);
        setting().setCurrentTZ(paris);
        store.clearCalls();
        ScopedTimeZone machine(c.machine);
        NotificationCenter::defaultCenter().postNotificationName(kSystemTimeZoneDidChangeNotification);
        EXPECT_EQ(setting().currentTZ(), c.shown);
        QStringList calls;
        for (const RecordingICalSync::Call& call : store.calls()) calls << call.operation;
        EXPECT_EQ(calls, c.readAgain ? QStringList{QStringLiteral("fullSync")} : QStringList());
    }
    dataManager().setICalSync(nullptr);
}

// The program's clock moves while running: zone support turned off (as the
// preferences do), another display zone brought by the web service, or one
// chosen in the bar (which goes to today). The selected day keeps its
// calendar day, and the day view's month lays out the new clock's days and
// shades the busy one.
TEST_F(MainViewTimeZoneTest, AClockMoveKeepsTheSelectedDayAndTheMonthsShading)
{
    constexpr qint64 newYork = -21536;
    enum class Move { SupportOff, FromWebService, ChosenInTheBar };
    const struct {
        const char* name;
        const char* machine;
        qint64 shown;
        Move move;
        qint64 shownAfter;
        int selectedAfter = 18;  // of March, Thursday
    } cases[] = {
        {"zone support turned off, Tokyo shown on a machine in New York", "America/New_York", tokyo, Move::SupportOff,
         newYork},
        {"zone support turned off, New York shown on a machine in Paris", "Europe/Paris", newYork, Move::SupportOff, paris},
        {"Tokyo brought by the web service on a machine in Paris", "Europe/Paris", paris, Move::FromWebService, tokyo},
        {"New York chosen on a machine in Paris", "Europe/Paris", paris, Move::ChosenInTheBar, newYork, 16},
        {"Tokyo chosen on a machine in New York", "America/New_York", newYork, Move::ChosenInTheBar, tokyo, 16},
    };
    ManualScheduler scheduler;
    ScopedOverride scheduled(&Scheduler::setCurrent, &scheduler);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTimeZone machine(c.machine);
        setting().setTzSupport(true);
        setting().setCurrentTZ(c.shown);
        dataManager().followDisplayZone();
        // Tuesday 16 March in each of the zones.
        Clock::setFixed(GregorianCalendar::dateFromFields(2027, 3, 16, 12, 0, 0, GregorianCalendar::utcZone()));
        // An event of the machine's zone at 10:00 on Thursday 18 March.
        const auto event = std::make_shared<Task>();
        event->setTaskType(0);
        event->setTaskName(QStringLiteral("Busy"));
        event->setTz(dataManager().getTimeZoneId(QString::fromLatin1(c.machine)));
        const QTimeZone own = GregorianCalendar::zoneNamed(QString::fromLatin1(c.machine));
        event->setStartTime(GregorianCalendar::dateFromFields(2027, 3, 18, 10, 0, 0, own));
        event->setEndTime(GregorianCalendar::dateFromFields(2027, 3, 18, 11, 0, 0, own));
        // Weekly until 29 April, and a task due that Thursday at 09:30.
        event->setRepeatType(2);
        event->setRepeatEndDate(GregorianCalendar::dateFromFields(2027, 4, 29, 23, 59, 59, own));
        const auto task = std::make_shared<Task>();
        task->setTaskType(1);
        task->setTaskName(QStringLiteral("Due"));
        task->setHasDue(1);
        task->setDueEnd(GregorianCalendar::dateFromFields(2027, 3, 18, 9, 30, 0, own));
        for (const TaskPtr& item : {event, task}) {
            ASSERT_TRUE(item->insertIntoDatabase());
            ASSERT_TRUE(item->dehydrate());
            dataManager().addTaskToList(item, {});
        }
        MainView view(QRectF(0, 0, 620, 700));
        MonthCalendarView& grid = *view.monthView()->monthCalendarView();
        grid.setCurrentDay(GregorianCalendar::dateFromFields(2027, 3, 18, 0, 0, 0));
        // Shown times worked out, as the views and the editors do.
        for (const TaskPtr& item : {event, task}) dataManager().recalculateTimeWithTimezoneSupport(item);
        switch (c.move) {
        case Move::ChosenInTheBar: view.changeItemTo(*dataManager().getTimeZone(c.shownAfter)); break;
        case Move::FromWebService:
            setting().setCurrentTZ(c.shownAfter);
            NotificationCenter::defaultCenter().postNotificationName(kSettingChangedBySync);
            break;
        case Move::SupportOff:
            setting().setTzSupport(false);
            setting().setCurrentTZ(c.shownAfter);
            dataManager().followZoneSupportChange();
            NotificationCenter::defaultCenter().postNotificationOnMainThreadName(kAllTasksEventsAdesChanged);
            break;
        }
        // The items hold what a read of their rows gives on the new clock,
        // and no shown times of the former one (an editor opened at once
        // showed and saved those).
        for (const TaskPtr& item : {event, task}) {
            const TaskPtr row = Task::initWithPrimaryKey(item->primaryKey());
            ASSERT_TRUE(row);
            const std::string name = item->taskName().toStdString();
            EXPECT_EQ(item->startTime(), row->startTime()) << name;
            EXPECT_EQ(item->endTime(), row->endTime()) << name;
            EXPECT_EQ(item->dueEnd(), row->dueEnd()) << name;
            EXPECT_EQ(item->repeatStartDate(), row->repeatStartDate()) << name;
            EXPECT_EQ(item->repeatEndDate(), row->repeatEndDate()) << name;
            EXPECT_EQ(item->dateUpdate(), row->dateUpdate()) << name;
            if (item->tzStartTime()) {
                dataManager().recalculateTimeWithTimezoneSupport(row);
                EXPECT_EQ(item->tzStartTime(), row->tzStartTime()) << name;
            }
        }
        scheduler.advance(5);
        const DateFields selected = GregorianCalendar::fields(grid.currentDay());
        EXPECT_EQ(std::make_pair(selected.month, selected.day), std::make_pair(3, c.selectedAfter));
        const DateFields held = GregorianCalendar::fields(dataManager().currentSelectedDay());
        EXPECT_EQ(std::make_pair(held.month, held.day), std::make_pair(3, c.selectedAfter));
        const MonthCellView* thursday = nullptr;
        for (const MonthCellView* cell : grid.monthCellList()) {
            if (cell->type() != 0) continue;
            const DateFields day = GregorianCalendar::fields(cell->cellDate());
            if (day.month == 3 && day.day == 18) thursday = cell;
            EXPECT_EQ(std::make_pair(day.hour, day.minute), std::make_pair(0, 0)) << "a cell's day starts at midnight";
        }
        ASSERT_TRUE(thursday);
        EXPECT_GT(thursday->freeRatio(), 0);
    }
}

}  // namespace MainViewTimeZoneTests
