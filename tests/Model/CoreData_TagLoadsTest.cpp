/*
 * Tests how the tag filter decides which categories and items the data manager loads into its
 * working list. The fixture stores items in a given category with optional tags, and listedNames
 * returns the working list's names sorted, so each check compares whole lists. The cases cover
 * loading by shown tags, adding the items of one category, and a hidden category that becomes
 * visible when it is made the default.
 */
#include "TaskTestFixture.h"

namespace {

class TagLoadsTest : public TaskTest {
protected:
    // Both the insert and the dehydrate that follows are checked as expectations, so a failed
    // store is recorded but the item is still returned; tags are given as a slash-led string such
    // as "/work".
    TaskPtr itemIn(const CalendarPtr& category, const QString& name, const QString& tags = QStringLiteral(""))
    {
        auto item = std::make_shared<Task>();
        item->setTaskName(name);
        item->setCalendarId(category->primaryKey());
        item->setTagList(tags);
        EXPECT_TRUE(item->insertIntoDatabase());
        EXPECT_TRUE(item->dehydrate());
        return item;
    }

    QStringList listedNames() const
    {
        QStringList names;
        // dataManager() is not callable on a const fixture, hence the const_cast; sorting
        // afterwards makes each comparison independent of load order.
        for (const TaskPtr& item : const_cast<TagLoadsTest*>(this)->dataManager().allTasksEventsAdes())
            names << item->taskName();
        names.sort();
        return names;
    }
};

}  // namespace

TEST_F(TagLoadsTest, TheTagFilterLoadsWholeTaggedCategoriesAndTaggedItemsOfOthers)
{
    const CalendarPtr work = addCategory(0, 0, QStringLiteral("/Work"));
    const CalendarPtr home = addCategory(0, 0, QStringLiteral(""));
    const CalendarPtr hidden = addCategory(0, 1, QStringLiteral(""));
    itemIn(work, QStringLiteral("report"));
    itemIn(home, QStringLiteral("laundry"));
    itemIn(home, QStringLiteral("call boss"), QStringLiteral("/work"));
    itemIn(hidden, QStringLiteral("secret"), QStringLiteral("/Work"));

    // "WORK" matches the category tag "/Work" and the item tag "/work" ignoring case, so report
    // comes in with its whole category and only call boss comes from home. The hidden category's
    // item stays out even though its tag matches.
    dataManager().getTaskWithTag({QStringLiteral("WORK")});
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("call boss"), QStringLiteral("report")}));

    // No shown tag: only untagged categories, and of them only untagged items.
    dataManager().getTaskWithTag({});
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("laundry")}));
}

TEST_F(TagLoadsTest, OneCategoryAddsItsShareAndAHiddenOneNothing)
{
    const CalendarPtr work = addCategory(0, 0, QStringLiteral("/Work"));
    const CalendarPtr hidden = addCategory(0, 1, QStringLiteral("/Work"));
    itemIn(work, QStringLiteral("report"));
    itemIn(hidden, QStringLiteral("secret"));
    // A hidden category adds nothing and returns false, even with a matching tag shown.
    EXPECT_FALSE(dataManager().addTasksToListFromCalendar(hidden, {QStringLiteral("Work")}));
    EXPECT_TRUE(dataManager().addTasksToListFromCalendar(work, {}));
    EXPECT_TRUE(listedNames().isEmpty()) << "a tagged category adds nothing when no tag is shown";
    // Lowercase "work" matches the category tag "/Work", so the whole category's items come in.
    EXPECT_TRUE(dataManager().addTasksToListFromCalendar(work, {QStringLiteral("work")}));
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("report")}));
}

TEST_F(TagLoadsTest, AHiddenCategoryMadeTheDefaultBringsItsItemsIntoTheList)
{
    // Only a hidden ordinary category is left once the default is gone.
    exec(QStringLiteral("DELETE FROM Calendars WHERE primaryKey=1"));
    dataManager().doWithCalendarList(CalendarList{}, 2);
    const CalendarPtr hidden = addCategory(0, 1, QStringLiteral(""));
    itemIn(hidden, QStringLiteral("waiting"));
    // The stored default points at a key that no longer exists, so checkAndSetDefaultCategory
    // falls back to the one remaining category, clears its hidden flag and loads its item into the
    // list.
    setting().setCalendarDefID(999);  // a category that is gone
    EXPECT_TRUE(dataManager().checkAndSetDefaultCategory());
    EXPECT_EQ(setting().calendarDefID(), hidden->primaryKey());
    EXPECT_EQ(hidden->inVisible(), 0);
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("waiting")}));
}
