// The item row: the layout by kind as a pure function, the pending texts,
// the event texts, and the row's own actions over a real data manager.
#include "TaskListTestFixture.h"

#include "Button.h"
#include "Color.h"
#include "LinkListForTableItem.h"
#include "SegmentedControl.h"
#include "TaskListState.h"
#include "TextField.h"
#include "TextMeasure.h"
#include "TextTable.h"
#include "Utilities.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Kind = ItemRowLayoutInput::Kind;

// The pane's filter as the rows read it.
class FilterState : public TaskListState {
public:
    // Constructing the state registers it as the current one the rows read, and the destructor
    // resets the current state to null. Each test that needs a filter declares one before building
    // its rows, and the state lasts until the end of that test's scope.
    explicit FilterState(qint64 filter) : m_filter(filter) { TaskListState::setCurrent(this); }
    ~FilterState() override { TaskListState::setCurrent(nullptr); }
    // The same stored value answers both the today filter and filterIndex, so one constructor
    // argument sets both. typeViewSelectedTag is fixed at 1.
    qint64 todayTaskFilterIndex() const override { return m_filter; }
    qint64 typeViewSelectedTag() const override { return 1; }
    qint64 filterIndex() const override { return m_filter; }

private:
    qint64 m_filter;
};

// Builds a task layout input for a 300 by 55 row. The information text is 60 wide when present and
// 0 otherwise, and the due text is always 40 wide. The expected frames below are each text width
// plus 10, so the information line is 70 and the due line is 50.
ItemRowLayoutInput taskInput(qint64 filter, bool info, bool links)
{
    ItemRowLayoutInput in;
    in.kind = Kind::Task;
    in.filter = filter;
    in.hasInfo = info;
    in.infoTextWidth = info ? 60 : 0;
    in.dueTextWidth = 40;
    in.hasLink = links;
    in.width = 300;
    in.height = 55;
    return in;
}

}  // namespace

// The name starts at x 45 and spans 255 (300 minus 45). It fills 54 when it stands alone, 36 when
// one 15-high line sits below it at y 36, and 18 when two lines share the rest. In that last case
// the upper line is at 21 and the links are at 36.
TEST(ItemRowLayoutTest, TaskLinesFollowTheFilterTheInformationAndTheLinks)
{
    // A value of -1 in any of the three y columns means that line must be hidden. Its rectangle is
    // then not compared.
    struct Case {
        const char* what;
        qint64 filter;
        bool info, links;
        double nameHeight;
        double infoY;   // -1: no information line
        double dueY;    // -1: no due or duration line
        double linksY;  // -1: no links
    };
    const Case cases[] = {
        {"name only", 0, false, false, 54, -1, -1, -1},
        {"links only", 0, false, true, 36, -1, -1, 36},
        {"information only", 0, true, false, 36, 36, -1, -1},
        {"information and links", 0, true, true, 18, 21, -1, 36},
        {"due filter, nothing else", 4, false, false, 36, -1, 36, -1},
        {"long filter, nothing else", 6, false, false, 36, -1, 36, -1},
        {"short filter with links", 7, false, true, 18, -1, 21, 36},
    };
    for (const Case& c : cases) {
        // layoutFor is a pure function of its input, so no view or data manager is needed for
        // these cases.
        const ItemRowLayout out = TaskListItemView::layoutFor(taskInput(c.filter, c.info, c.links));
        // Labels any failure with the case's description, since every case runs in the same loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(out.name, QRectF(45, 0, 255, c.nameHeight));
        EXPECT_EQ(out.moreInfoShown, c.infoY >= 0);
        if (c.infoY >= 0) {
            // The width is 70, which is the 60 of information text plus 10.
            EXPECT_EQ(out.moreInfo, QRectF(45, c.infoY, 70, 15));
        }
        EXPECT_EQ(out.dueInfoShown, c.dueY >= 0);
        if (c.dueY >= 0) {
            // The width is 50, which is the 40 of due text plus 10.
            EXPECT_EQ(out.dueInfo, QRectF(45, c.dueY, 50, 15));
        }
        EXPECT_EQ(out.linksShown, c.linksY >= 0);
        if (c.linksY >= 0) {
            EXPECT_EQ(out.links, QRectF(45, c.linksY, 255, 15));
        }
        // Every task case keeps both its done box and its star, whatever lines it shows.
        EXPECT_TRUE(out.doneShown && out.starShown);
    }
}

TEST(ItemRowLayoutTest, TheDueTextStandsAfterTheInformationAndNotForATickedOverdueTask)
{
    ItemRowLayoutInput in = taskInput(4, true, false);
    ItemRowLayout out = TaskListItemView::layoutFor(in);
    // With information present, the due line starts after it, at 45 + 70 = 115, on the same y of
    // 36.
    EXPECT_EQ(out.dueInfo, QRectF(45 + 70, 36, 50, 15));
    in.overdueAndTicked = true;
    out = TaskListItemView::layoutFor(in);
    // Setting only overdueAndTicked on the same input is enough to hide the due line.
    EXPECT_FALSE(out.dueInfoShown);
    // An information text wider than the room is cut to what the due text leaves.
    in = taskInput(4, true, false);
    in.infoTextWidth = 1000;
    out = TaskListItemView::layoutFor(in);
    // The room left is 300 (row width) minus 50 (due line) minus 45 (left margin), which is 205.
    // An information width of 1000 is therefore cut to 205 instead of its 1010.
    EXPECT_EQ(out.moreInfo.width(), 300 - 50 - 45);
}

TEST(ItemRowLayoutTest, EventsKeepTheirTimesAtTheRightAndTheColumnsByContext)
{
    ItemRowLayoutInput in;
    in.kind = Kind::TimedEvent;
    in.timeTextWidth = 90;
    in.hasInfo = true;
    in.infoTextWidth = 40;
    in.width = 300;
    in.height = 55;
    ItemRowLayout out = TaskListItemView::layoutFor(in);
    // The time column is the time text width 90 plus 10. It is placed at x 190, so it ends 10
    // short of the right edge.
    const double tw = 100;
    // An event's name starts at 30, not 45, and its width is 300 minus 100 minus 40, which is 160.
    // It is 36 high because the information line sits below it.
    EXPECT_EQ(out.name, QRectF(30, 0, 300 - tw - 40, 36));
    // A timed event's information line is only its text width plus 10 (40 + 10 = 50). It does not
    // take the whole name column.
    EXPECT_EQ(out.moreInfo, QRectF(30, 36, 50, 15));
    // The time and day texts stack in the right column at y 10 and y 28, each 18 high.
    EXPECT_EQ(out.time, QRectF(190, 10, tw, 18));
    EXPECT_EQ(out.day, QRectF(190, 28, tw, 18));
    EXPECT_FALSE(out.doneShown || out.starShown);

    // Only the kind changes here, and the line widens to the full 160 of the name column.
    in.kind = Kind::ScheduledTask;  // a scheduled task's line takes the whole column
    EXPECT_EQ(TaskListItemView::layoutFor(in).moreInfo.width(), 300 - tw - 40);

    in.kind = Kind::AllDayEvent;
    in.hasInfo = false;
    out = TaskListItemView::layoutFor(in);
    EXPECT_FALSE(out.timeShown);
    // With no time shown, the all-day event's day text drops to y 17, halfway between the two
    // timed slots. The name takes the full 54 because there is no information line.
    EXPECT_EQ(out.day, QRectF(190, 17, tw, 18));
    EXPECT_EQ(out.name.height(), 54);

    // A task input with rowType 5 and a due date has no done box, shows the day column, and moves
    // the name to x 30.
    ItemRowLayoutInput search = taskInput(0, false, false);
    search.rowType = 5;
    search.hasDue = true;
    out = TaskListItemView::layoutFor(search);
    EXPECT_FALSE(out.doneShown);
    EXPECT_TRUE(out.dayShown);
    EXPECT_EQ(out.name.left(), 30);
    // With rowType 3 and the item done, the name is placed at x 50 instead.
    search.rowType = 3;
    search.isDone = true;
    EXPECT_EQ(TaskListItemView::layoutFor(search).name.left(), 50);

    in.kind = Kind::Other;
    // A kind the layout does not handle comes back with arranged false, so no frames from it
    // should be used.
    EXPECT_FALSE(TaskListItemView::layoutFor(in).arranged);
}

TEST(PendingTextTest, CountsHoursUnderHalfADayAndDaysBeyond)
{
    // A fixed start date makes the results independent of the current time.
    const Date start = Date::dateWithTimeIntervalSince1970(1'000'000'000);
    // Hours are turned into seconds before being added to the start date.
    const auto after = [&](double hours) { return Utilities::newDateFromDate(start, hours * 3600); };
    struct Case {
        double hours;
        bool inDays;
        qint64 count;
    };
    // The cases show that under 12 hours the hours are rounded up: 0.75 gives 1, 2h10 gives 3 and
    // 11h59 gives 12. From 12 hours on, days are rounded to the nearest whole: 12/24 = 0.5 gives
    // 1, 36/24 = 1.5 gives 2, 51/24 ≈ 2.1 gives 2 and 60/24 = 2.5 gives 3. A negative span still
    // counts 1 hour.
    const Case cases[] = {
        {0.75, false, 1}, {3, false, 3}, {2 + 10.0 / 60, false, 3}, {11 + 59.0 / 60, false, 12},
        {12, true, 1},    {36, true, 2}, {51, true, 2},             {60, true, 3},
        {-5, false, 1},  // a delegation date in the future
    };
    for (const Case& c : cases) {
        const TaskListItemView::PendingCount count = TaskListItemView::pendingCountFrom(start, after(c.hours));
        EXPECT_EQ(count.inDays, c.inDays) << c.hours;
        EXPECT_EQ(count.count, c.count) << c.hours;
    }
    // An unset first date also gives a count of 1 and does not fail.
    EXPECT_EQ(TaskListItemView::pendingCountFrom(Date(), start).count, 1);
}

TEST_F(TaskListTest, EventTimesStandOverTheirDateOrSpanTwoDays)
{
    const TaskPtr morning = event(QStringLiteral("Talk"), localDate(2014, 1, 15, 9), localDate(2014, 1, 15, 10, 30));
    // A single-day event shows "start - end" as its time text and its short month-day date as its
    // day text.
    auto [time, day] = TaskListItemView::timeAndDayTextsFor(*morning);
    EXPECT_EQ(time, QStringLiteral("%1 - %2").arg(Utilities::getTimeStringAMPMFromDate(localDate(2014, 1, 15, 9)),
                                                  Utilities::getTimeStringAMPMFromDate(localDate(2014, 1, 15, 10, 30))));
    EXPECT_EQ(day, Utilities::getShortDateStringWithMonthDay(localDate(2014, 1, 15)));

    // An instance shows its occurrence's date, and its end is start + duration.
    TaskPtr instance = morning->copy();
    // The copy gets a negative key and an occurrence date. The expectation shows that its day text
    // follows the occurrence, the 22nd, and not the stored start, the 15th.
    instance->setPrimaryKey(-2);
    instance->setOccurrence(localDate(2014, 1, 22, 9));
    std::tie(time, day) = TaskListItemView::timeAndDayTextsFor(*instance);
    EXPECT_EQ(day, Utilities::getShortDateStringWithMonthDay(localDate(2014, 1, 22)));

    const TaskPtr night = event(QStringLiteral("Night"), localDate(2014, 1, 15, 22), localDate(2014, 1, 16, 1));
    // An event that crosses midnight puts its date next to each time instead. The time text holds
    // the start time and start date, and the day text holds the end time and end date.
    std::tie(time, day) = TaskListItemView::timeAndDayTextsFor(*night);
    EXPECT_EQ(time, QStringLiteral("%1 %2").arg(Utilities::getTimeStringAMPMFromDate(localDate(2014, 1, 15, 22)),
                                                Utilities::getShortDateStringWithMonthDay(localDate(2014, 1, 15))));
    EXPECT_EQ(day, QStringLiteral("%1 %2").arg(Utilities::getTimeStringAMPMFromDate(localDate(2014, 1, 16, 1)),
                                               Utilities::getShortDateStringWithMonthDay(localDate(2014, 1, 16))));
    TaskPtr nightInstance = night->copy();
    nightInstance->setPrimaryKey(-3);
    // 120 minutes from 22:00 ends at 00:00 on the 16th, not at the stored 01:00. The day text
    // starting with midnight shows that the duration sets the end.
    nightInstance->setDuration(120);
    std::tie(time, day) = TaskListItemView::timeAndDayTextsFor(*nightInstance);
    EXPECT_TRUE(day.startsWith(Utilities::getTimeStringAMPMFromDate(localDate(2014, 1, 16, 0)))) << day.toStdString();

    // The zones are loaded before any of their ids are looked up below.
    dataManager().loadTimeZones();
    // An event of another zone shows at its shown times, as the grids show
    // it: Tokyo's 18:00 to 19:00 is Paris's 10:00 to 11:00; 06:00 Tokyo is
    // 22:00 the day before in Paris.
    setting().setTzSupport(1);
    setting().setCurrentTZ(dataManager().getTimeZoneId(QStringLiteral("Europe/Paris")));
    // Builds a one-hour event tagged with the Tokyo zone. The expectations show that its given
    // times are read as Tokyo times and shown as Paris times.
    const auto inTokyo = [&](int day, int hour) {
        return event(QStringLiteral("Tokyo"), localDate(2014, 1, day, hour), localDate(2014, 1, day, hour + 1),
                     [&](Task& t) { t.setTz(dataManager().getTimeZoneId(QStringLiteral("Asia/Tokyo"))); });
    };
    const auto times = [](const Date& from, const Date& to) {
        return QStringLiteral("%1 - %2").arg(Utilities::getTimeStringAMPMFromDate(from), Utilities::getTimeStringAMPMFromDate(to));
    };
    std::tie(time, day) = TaskListItemView::timeAndDayTextsFor(*inTokyo(15, 18));
    EXPECT_EQ(time, times(localDate(2014, 1, 15, 10), localDate(2014, 1, 15, 11)));
    std::tie(time, day) = TaskListItemView::timeAndDayTextsFor(*inTokyo(16, 6));
    // 06:00 Tokyo on the 16th becomes 22:00 Paris on the 15th. The day text then follows the shown
    // date, the 15th, not the stored one.
    EXPECT_EQ(time, times(localDate(2014, 1, 15, 22), localDate(2014, 1, 15, 23)));
    EXPECT_EQ(day, Utilities::getShortDateStringWithMonthDay(localDate(2014, 1, 15)));
}

TEST_F(TaskListTest, TheRepeatWordOfARowCountsTheUnitsARuleSkips)
{
    // With repeat type 2, the first field of the options sets the interval. Both 1 and an empty
    // rule give "Weekly", and 2 or 3 give "Every N weeks", whatever the later fields hold.
    const std::pair<const char*, const char*> cases[] = {
        {"1//0", "Weekly"}, {"", "Weekly"}, {"2/4/0", "Every 2 weeks"}, {"3//0", "Every 3 weeks"}};
    for (const auto& [options, expected] : cases) {
        const QString rule = QString::fromLatin1(options);
        const TaskPtr item = event(QStringLiteral("Retro"), localDate(2014, 1, 15, 9), localDate(2014, 1, 15, 10),
                                   [&rule](Task& t) { t.setRepeatType(2); t.setRepeatOptions(rule); });
        // The empty second argument and a reference time an hour before the start leave the repeat
        // word as the only information text.
        EXPECT_EQ(TaskListItemView::informationTextFor(*item, QString(), localDate(2014, 1, 15, 8)),
                  QString::fromLatin1(expected)) << options;
    }
}

TEST_F(TaskListTest, ARowLaysOutARepeatingEventAndAMultiDayAllDayEvent)
{
    // Filter 0 keeps the task-only lines out of the way, so the event's own layout is checked on a
    // real row.
    FilterState filter(0);
    const TaskPtr weekly = event(QStringLiteral("Weekly"), localDate(2014, 1, 15, 9), localDate(2014, 1, 15, 10, 30),
                                 [](Task& t) { t.setRepeatType(2); t.setParentId(-1); });
    auto row = rowFor(weekly);
    // The expected time column is the measured time text plus 10, as in the pure layout. It is
    // narrowed to float and widened back, so the expected value carries float precision.
    const double tw = double(float(TextMeasure::sizeOfText(row->timeTextField()->stringValue(),
                                                           row->dayTextField()->textFont()).width() + 10));
    // The row lays out its real fields with the same formula the pure layout test checks: x 30 and
    // width 300 minus the column minus 40.
    EXPECT_EQ(row->taskName()->frame(), QRectF(30, 0, 300 - tw - 40, 36));
    EXPECT_FALSE(row->moreInfoField()->isHidden());
    EXPECT_EQ(row->moreInfoField()->frame().top(), 36);
    // The done box is hidden on an event row.
    EXPECT_TRUE(row->doneBtn()->isHidden());

    const TaskPtr conference = event(QStringLiteral("Conference"), localDate(2014, 1, 15), localDate(2014, 1, 17, 23, 59),
                                     [](Task& t) { t.setIsADE(1); });
    auto adeRow = rowFor(conference);
    // A multi-day all-day event uses both slots, at 10 and 28. A single-day one with no time uses
    // the centred slot at 17.
    EXPECT_EQ(adeRow->timeTextField()->frame().top(), 10);
    EXPECT_EQ(adeRow->dayTextField()->frame().top(), 28);
    // The top slot holds the start date and the lower slot holds the end date. The times on the
    // event's end are not shown.
    EXPECT_EQ(adeRow->timeTextField()->stringValue(), Utilities::getShortDateStringWithMonthDay(localDate(2014, 1, 15)));
    EXPECT_EQ(adeRow->dayTextField()->stringValue(), Utilities::getShortDateStringWithMonthDay(localDate(2014, 1, 17)));
}

TEST_F(TaskListTest, TheDueFilterShowsOverdueRedUntilTheNextBackgroundAndNothingOnceTicked)
{
    // Filter 4 is the due filter of the layout cases, where a due line is shown.
    FilterState filter(4);
    const TaskPtr late = task(QStringLiteral("Late"), [](Task& t) {
        t.setHasDue(1);
        t.setDueEnd(localDate(2014, 1, 13, 12));
    });
    auto row = rowFor(late);
    // Due on the 13th at noon, this item gets typeOfDue 2, and its due text is the localized
    // overdue word in red.
    EXPECT_EQ(row->typeOfDue(), 2);
    EXPECT_FALSE(row->dueInfoField()->isHidden());
    EXPECT_EQ(row->dueInfoField()->stringValue(), TextTable::localizedString(QStringLiteral("overDueText")));
    EXPECT_EQ(row->dueInfoField()->textColor(), Color::calibratedRGB(1, 0, 0));
    // The paint goes to an offscreen image. Only its side effect is checked: the due text turns
    // gray once the background has been drawn.
    QImage image(300, 55, QImage::Format_ARGB32);
    QPainter painter(&image);
    row->drawBackgroundInRect(painter, row->bounds());
    EXPECT_EQ(row->dueInfoField()->textColor(), Color::gray());

    row->doneBtn()->setState(1);
    // Ticking the box and then arranging the row again is what hides the due line. This matches
    // overdueAndTicked in the pure layout.
    row->arrangeSubViews();
    EXPECT_TRUE(row->dueInfoField()->isHidden());
}

TEST_F(TaskListTest, ADoneItemIsStruckThroughAfterReload)
{
    const TaskPtr item = task(QStringLiteral("Finish"));
    auto row = rowFor(item);
    EXPECT_FALSE(row->isNameStruckThrough());
    item->setStatus(1);
    // The status is changed on the item object, and only after reload does the row show the
    // strike-through and the ticked done state.
    row->reload();
    EXPECT_TRUE(row->isNameStruckThrough());
    EXPECT_EQ(row->doneStatus(), 1);
}

// The name of a narrow row keeps its first letters: a name too long for its
// column starts where a one-letter name does, and only its end gives way.
TEST_F(TaskListTest, ANameTooLongForANarrowRowKeepsItsBeginning)
{
    // Renders the field alone into a transparent image and marks each pixel column that holds any
    // pixel with alpha above 0. The result is the horizontal extent of the drawn text.
    const auto inkColumns = [](TextField* field) {
        QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Passing only DrawChildren leaves out the window background, so only the text itself
        // leaves ink.
        field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        std::vector<bool> columns(size_t(image.width()), false);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) columns[size_t(x)] = true;
        return columns;
    };
    const Date start = localDate(2014, 1, 15, 9), end = localDate(2014, 1, 15, 10);
    // Both rows are 280 wide, narrow enough that the long name cannot fit.
    auto longRow = rowFor(event(QStringLiteral("Lunch with Ann and the whole team"), start, end), 280);
    auto shortRow = rowFor(event(QStringLiteral("L"), start, end), 280);
    TextField* longName = longRow->taskName();
    TextField* shortName = shortRow->taskName();
    // Both preconditions must hold for the comparison to mean anything. The two fields share one
    // frame, and the long name's measured width is larger than its text area.
    ASSERT_EQ(longName->frame(), shortName->frame());
    ASSERT_GT(TextMeasure::sizeOfText(longName->stringValue(), longName->textFont()).width(), longName->textArea().width());

    const std::vector<bool> longInk = inkColumns(longName);
    const std::vector<bool> shortInk = inkColumns(shortName);
    // letterEnd is the first column past the single letter. It is the text area's left edge plus
    // the measured width of "L", rounded up.
    const int letterEnd = int(std::ceil(shortName->textArea().left() +
                                        TextMeasure::sizeOfText(QStringLiteral("L"), shortName->textFont()).width()));
    ASSERT_LT(letterEnd, int(shortInk.size()));
    // The short name must show ink before letterEnd. Otherwise two empty column ranges would match
    // and the check would prove nothing.
    ASSERT_TRUE(std::find(shortInk.begin(), shortInk.begin() + letterEnd, true) != shortInk.begin() + letterEnd);
    // Column by column up to letterEnd, the long name's ink equals the one-letter name's ink. So
    // both start at the same place, and the long name is cut only at its end.
    for (int x = 0; x < letterEnd; ++x) EXPECT_EQ(longInk[size_t(x)], shortInk[size_t(x)]) << "column " << x;
}

TEST_F(TaskListTest, AcceptRejectShowsForAPendingSharedTaskOfTheUserAndCallsTheWebSync)
{
    // Returns a setup function that marks a task as shared, with the given assignee and delegate
    // status.
    const auto shared = [](const QString& assignee, qint64 status) {
        return [assignee, status](Task& t) {
            t.setIsShared(true);
            t.setAssigneeEmail(assignee);
            t.setDelegateStatus(status);
        };
    };
    // Neither a shared task assigned to someone else nor one already at status 1 shows the accept
    // and reject control.
    EXPECT_TRUE(rowFor(task(QStringLiteral("Other"), shared(QStringLiteral("you@example.com"), 0)))->acceptRejectBtn()->isHidden());
    EXPECT_TRUE(rowFor(task(QStringLiteral("Accepted"), shared(QStringLiteral("me@example.com"), 1)))->acceptRejectBtn()->isHidden());
    // This assignee differs from the accepted case only in letter case, and with status 0 the
    // control is shown.
    const TaskPtr mine = task(QStringLiteral("Mine"), shared(QStringLiteral("ME@Example.com"), 0));
    auto row = rowFor(mine);
    ASSERT_FALSE(row->acceptRejectBtn()->isHidden());
    // While the decision is pending, the done box and the star are disabled.
    EXPECT_FALSE(row->doneBtn()->isEnabled());
    EXPECT_FALSE(row->starBtn()->isEnabled());

    // The sync object reads the address when it is made.
    const auto remakeSync = [this](bool addressSet) {
        if (addressSet) qputenv("ZORAVEL_SERVICE_URL", "https://sync.example.com");
        auto sync = std::make_unique<RecordingZVWSync>();
        m_sync = sync.get();
        dataManager().setZVWSync(std::move(sync));
        qunsetenv("ZORAVEL_SERVICE_URL");
    };
    const struct {
        bool reachable, addressSet;
        const char* message;
    } unreachable[] = {
        {false, true, "noInternetText"},
        // Without an address of its own the service is out of reach whatever the network.
        {true, false, "noServiceAddressText"},
    };
    // Each case records the alerts shown so far, then has the next alert answered with its first
    // button. Picking a status must then add exactly one alert with that case's message. The item
    // stays at status 0, the control stays enabled, and no status change reaches the sync.
    for (const auto& c : unreachable) {
        SCOPED_TRACE(c.message);
        internetReachable = c.reachable;
        remakeSync(c.addressSet);
        const qsizetype asked = m_alerts.requests().size();
        m_alerts.scriptButton(AlertResponse::firstButton);
        row->selectDelegateStatus(1);
        ASSERT_EQ(m_alerts.requests().size(), asked + 1);
        EXPECT_EQ(m_alerts.requests().back().messageText, TextTable::localizedString(QLatin1String(c.message)));
        EXPECT_EQ(mine->delegateStatus(), 0);
        EXPECT_TRUE(row->acceptRejectBtn()->isEnabled());
        EXPECT_TRUE(m_sync->statusChanges().isEmpty());
    }

    internetReachable = true;
    remakeSync(true);
    const qsizetype before = m_sync->statusChanges().size();
    // The segment is selected first so the test can check that a successful choice clears it back
    // to -1.
    row->acceptRejectBtn()->setSelectedSegment(1);
    row->selectDelegateStatus(2);
    // With the network up and an address set, the status is applied to the item and the control is
    // disabled. Exactly one change, with this item's key and status 2, is recorded by the sync.
    EXPECT_EQ(mine->delegateStatus(), 2);
    EXPECT_FALSE(row->acceptRejectBtn()->isEnabled());
    EXPECT_EQ(row->acceptRejectBtn()->selectedSegment(), -1);
    const auto changes = m_sync->statusChanges();
    ASSERT_EQ(changes.size(), before + 1);
    EXPECT_EQ(changes.back().primaryKey, mine->primaryKey());
    EXPECT_EQ(changes.back().delegateStatus, 2);

    // A shared item is neither deleted nor starred from its row.
    row->applyDelete();
    // The row's count in the table is still 1 after applyDelete.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE primaryKey=%1").arg(mine->primaryKey())), 1);
    row->starBtn()->setState(1);
    row->selectStar();
    // The star button is ticked, but selectStar leaves the item unpinned.
    EXPECT_EQ(mine->isPinned(), 0);
}

TEST_F(TaskListTest, TheStarSavesAsksForThePushAndPostsWithTheRow)
{
    watchTaskChanged();
    // Auto sync is switched on so that starring can be seen asking for a push.
    setting().setAutoZVWSync(1);
    QList<qint64> requests;
    QObject listener;
    // The listener records the object of each auto-sync notification as a number. It must be
    // removed before the local listener goes out of scope.
    NotificationCenter::defaultCenter().addObserver(&listener, kAutoSyncNotification, nullptr,
                                                    [&](const Notification& n) { requests << n.objectAs<qint64>(); });
    const TaskPtr item = task(QStringLiteral("Star me"));
    auto row = rowFor(item);
    row->starBtn()->setState(1);
    row->selectStar();
    EXPECT_EQ(item->isPinned(), 1);
    // The new value is on the item and also in the stored isPinned column.
    EXPECT_EQ(storedColumn(item->primaryKey(), QStringLiteral("isPinned")).toLongLong(), 1);
    EXPECT_TRUE(requests.contains(2));
    // Exactly one taskChanged is posted, and its object is this row's identity.
    EXPECT_EQ(m_taskChangedCount, 1);
    EXPECT_EQ(m_lastChangedObject, NotificationPayload::identityOf(row.get()));
    NotificationCenter::defaultCenter().removeObserver(&listener);
}

TEST_F(TaskListTest, TheDoneBoxLeavesScheduledTasksAndLinkListItemsAlone)
{
    watchTaskChanged();
    const TaskPtr scheduled = event(QStringLiteral("Slot"), localDate(2014, 1, 15, 9), localDate(2014, 1, 15, 10),
                                    [](Task& t) { t.setIsSheduledTask(1); });
    auto row = rowFor(scheduled);
    row->doneBtn()->setState(1);
    row->selectDone();
    // Ticking the done box on a scheduled task leaves its status at 0.
    EXPECT_EQ(scheduled->status(), 0);

    const TaskPtr linked = task(QStringLiteral("Linked"));
    // Built by hand rather than with rowFor, this row is set to reload its popover after an
    // action. Neither the done box nor the star touches its item.
    auto linkRow = std::make_unique<TaskListItemView>();
    linkRow->setIsPopoverReloadAfterDoAction(true);
    linkRow->setTask(linked);
    linkRow->setFrame(QRectF(0, 0, 300, 55));
    linkRow->doneBtn()->setState(1);
    linkRow->selectDone();
    linkRow->starBtn()->setState(1);
    linkRow->selectStar();
    EXPECT_EQ(linked->status(), 0);
    EXPECT_EQ(linked->isPinned(), 0);
    // The box keeps its ticked state even though the item's status is unchanged.
    EXPECT_EQ(linkRow->doneStatus(), 1) << "the box keeps its state for the link list to read";
    // The taskChanged count is cumulative over the test, so 0 here means that neither the
    // scheduled row nor the link row posted.
    EXPECT_EQ(m_taskChangedCount, 0);

    const TaskPtr plain = task(QStringLiteral("Plain"));
    auto plainRow = rowFor(plain);
    plainRow->doneBtn()->setState(1);
    plainRow->selectDone();
    EXPECT_EQ(plain->status(), 1);
    // Only the plain row applied its tick, so the count reaches 1.
    EXPECT_EQ(m_taskChangedCount, 1);
}

TEST_F(TaskListTest, ABlankRenameChangesNothingAndARealOneSavesAndPosts)
{
    watchTaskChanged();
    const TaskPtr item = task(QStringLiteral("Old"));
    auto row = rowFor(item);
    row->taskName()->setStringValue(QStringLiteral("   "));
    // A name of only spaces is refused. The item keeps "Old", and the field that was set to spaces
    // is put back to "Old".
    row->changeTaskName(QStringLiteral("   "));
    EXPECT_EQ(item->taskName(), QStringLiteral("Old"));
    EXPECT_EQ(row->taskName()->stringValue(), QStringLiteral("Old"));
    // Renaming to the current name also posts nothing.
    row->changeTaskName(QStringLiteral("Old"));
    EXPECT_EQ(m_taskChangedCount, 0);
    row->changeTaskName(QStringLiteral("New"));
    EXPECT_EQ(storedColumn(item->primaryKey(), QStringLiteral("taskName")).toString(), QStringLiteral("New"));
    // A real change is stored in the taskName column and posts once.
    EXPECT_EQ(m_taskChangedCount, 1);
}

TEST_F(TaskListTest, DeletingFromARowPostsTaskChangedWithTheRow)
{
    watchTaskChanged();
    setting().setIsWarningForDeleting(1);
    const TaskPtr kept = task(QStringLiteral("Kept"));
    auto keptRow = rowFor(kept);
    // The scripted answer is the second button with the do-not-ask box ticked. The task stays,
    // nothing is posted, and the warning setting is still turned off.
    m_alerts.scriptButton(AlertResponse::secondButton, true);
    keptRow->applyDelete();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE primaryKey=%1").arg(kept->primaryKey())), 1);
    EXPECT_EQ(setting().isWarningForDeleting(), 0) << "the ticked box stops the question whatever the answer";
    EXPECT_EQ(m_taskChangedCount, 0);

    const TaskPtr gone = task(QStringLiteral("Gone"));
    // The warning is off now, so no answer is scripted and the delete goes through without a
    // question.
    auto row = rowFor(gone);
    row->applyDelete();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE primaryKey=%1").arg(gone->primaryKey())), 0);
    EXPECT_EQ(m_taskChangedCount, 1);
    // The posted object is the row's identity, as with the star.
    EXPECT_EQ(m_lastChangedObject, NotificationPayload::identityOf(row.get()));
}

TEST_F(TaskListTest, AnItemOfAMissingCategoryDrawsInTheFirstColourAndStillWorks)
{
    watchTaskChanged();
    // Category 9999 is not among the data manager's categories.
    const TaskPtr orphan = task(QStringLiteral("Orphan"), [](Task& t) { t.setCalendarId(9999); });
    auto row = rowFor(orphan);
    // With no category found, the row falls back to the colour that getColorInGroupID gives for 0,
    // 0, 0.
    EXPECT_EQ(row->projectColor(), Utilities::getColorInGroupID(0, 0, 0));
    row->doneBtn()->setState(1);
    row->selectDone();
    EXPECT_EQ(orphan->status(), 1);
    row->applyDelete();
    // Both the done tick and the delete still go through, so two posts are counted.
    EXPECT_EQ(m_taskChangedCount, 2);
}

TEST(LinkStripTest, ButtonsStopAtTenOrWhereTheStripEnds)
{
    const std::vector<double> eleven(11, 20);
    // Eleven 20-wide titles in a 10000-wide strip still give only 10 buttons.
    EXPECT_EQ(LinkListForTableItem::buttonFramesFor(eleven, 10000).size(), 10u);
    // Each button is its title width plus 10 and is followed by a 5 gap. The 500 title is capped
    // at 80, so the next button starts at 85. The empty title is 0 + 10 = 10 wide, so a third
    // button would start at 100, the end of the strip, and is dropped.
    const auto frames = LinkListForTableItem::buttonFramesFor({500, 0, 30}, 100);
    ASSERT_EQ(frames.size(), 2u) << "the second starts at 85, inside; the third would start at 100";
    EXPECT_EQ(frames[0], QRectF(0, 0, 80, 15));
    EXPECT_EQ(frames[1], QRectF(85, 0, 10, 15));

    // Every link shown and room left: titles cut at the cap take the room, in order.
    EXPECT_EQ(LinkListForTableItem::buttonFramesFor({150}, 250), std::vector<QRectF>{QRectF(0, 0, 160, 15)});
    // In 140, the second button is 20 + 10 = 30 wide and ends the strip at 110 to 140. The first
    // button takes what is left before the 5 gap: 140 - 30 - 5 = 105.
    EXPECT_EQ(LinkListForTableItem::buttonFramesFor({150, 20}, 140),
              (std::vector<QRectF>{QRectF(0, 0, 105, 15), QRectF(110, 0, 30, 15)}));
}

// The list binds its rows again to the next load's items: a row takes the new
// item's name, colour and due state whether its controls were built or not,
// as a row made for that item would.
TEST_F(TaskListTest, ARowBoundAgainShowsItsNewItemAsAFreshRowWould)
{
    // Filter 4 is the due filter, so the late item and the soon item get different due states.
    FilterState filter(4);
    const CalendarPtr other = addCategory();
    // Offsetting the new category's colour by 3 modulo 8 from category 1 gives the two items
    // different colours.
    other->setColorNameId((dataManager().calendarWithPrimaryKey(1)->colorNameId() + 3) % 8);
    const TaskPtr late = task(QStringLiteral("Late"), [](Task& t) {
        t.setHasDue(1);
        t.setDueEnd(localDate(2014, 1, 13, 12));
    });
    const TaskPtr soon = task(QStringLiteral("Soon"), [&other](Task& t) {
        t.setCalendarId(other->primaryKey());
        t.setHasDue(1);
        t.setDueEnd(localDate(2014, 1, 20, 12));
    });
    // The row's tint and icon, as a paint lays them under its controls.
    const auto tint = [](TaskListItemView& row) {
        QImage image(300, 55, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        row.drawSeparatorInRect(painter, row.bounds());
        return image;
    };
    for (const bool built : {false, true}) {
        SCOPED_TRACE(built ? "controls built" : "controls not built");
        auto row = rowFor(late);
        if (built) {
            // In this pass the name field is reached before the row is bound again. In the other
            // pass the row is bound again without having been touched.
            ASSERT_TRUE(row->taskName());
        }
        // Going from soon to late and back to soon checks a change in each direction, not only
        // away from the first item.
        for (const TaskPtr& item : {soon, late, soon}) {
            row->setTask(item);
            const auto fresh = rowFor(item);
            EXPECT_EQ(row->projectColor(), fresh->projectColor()) << item->taskName().toStdString();
            EXPECT_EQ(row->typeOfDue(), fresh->typeOfDue()) << item->taskName().toStdString();
            EXPECT_EQ(row->toolTip(), item->taskName());
            EXPECT_EQ(row->taskName()->stringValue(), item->taskName());
            QImage image(300, 55, QImage::Format_ARGB32);
            QPainter painter(&image);
            // The background is painted first, because the name's colour checked next follows that
            // paint.
            row->drawBackgroundInRect(painter, row->bounds());
            EXPECT_EQ(row->taskName()->textColor(), fresh->projectColor());
            EXPECT_EQ(tint(*row), tint(*fresh)) << item->taskName().toStdString();
        }
    }
    // These checks show that the two items really differ, so the equalities above compare values
    // that can change.
    EXPECT_NE(rowFor(late)->projectColor(), rowFor(soon)->projectColor());
    EXPECT_NE(rowFor(late)->typeOfDue(), rowFor(soon)->typeOfDue());
}
