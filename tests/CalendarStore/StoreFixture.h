/*
 * A gtest fixture gives each test its own store on a new temporary folder and makes it the default
 * store until TearDown clears it. Its helpers write calendar folders, Info.plist files and fixture
 * bytes straight to disk, as another program would, and read files back byte for byte.
 * NoticeRecorder subscribes one QObject to the store's three external-change notifications and
 * keeps each notice's inserted, updated and deleted lists in the order they arrive.
 */
#pragma once

#include "TestPaths.h"

#include "CalCalendarStore.h"
#include "GregorianCalendar.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A store on a folder of its own, installed as the default store, with
// helpers that act as "another program": they write the folders directly.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the folder cannot be made, the test stops here, before any store is created on it.
        ASSERT_TRUE(folder.isValid());
        store = CalCalendarStore::create(folder.path());
        CalCalendarStore::setDefaultCalendarStore(store);
    }
    // The default is cleared so that the next test does not find this test's store still
    // installed.
    void TearDown() override { CalCalendarStore::setDefaultCalendarStore(nullptr); }

    QString root() const { return folder.path(); }

    // A calendar folder as another program makes it.
    QString makeCalendarFolder(const QString& uid, const QString& title, bool editable = true)
    {
        // The folder is <root>/<uid>.calendar, so the uid OTHER gives <root>/OTHER.calendar, with
        // its own Events and Tasks folders.
        const QString path = root() + QLatin1Char('/') + uid + QStringLiteral(".calendar");
        QDir().mkpath(path + QStringLiteral("/Events"));
        QDir().mkpath(path + QStringLiteral("/Tasks"));
        QVariantMap info{{QStringLiteral("Title"), title},
                         {QStringLiteral("Type"), QStringLiteral("Local")},
                         {QStringLiteral("EventContainer"), qint64(1)},
                         {QStringLiteral("TaskContainer"), qint64(1)}};
        // Editable is written only when it is false, so an editable calendar's Info.plist has no
        // such key.
        if (!editable) info.insert(QStringLiteral("Editable"), false);
        EXPECT_EQ(PropertyList::writeFile(path + QStringLiteral("/Info.plist"), info), PropertyList::Error::None);
        return path;
    }

    static QByteArray fixture(const QString& name)
    {
        QFile file(storeFixtures() + name);
        // A missing fixture fails the test but does not stop it; readAll on an unopened file
        // returns an empty array.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        // A missing or unreadable file reads as empty, so a byte comparison fails instead of
        // aborting.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static Date paris(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        // Unlike utc below, no zone is passed, so GregorianCalendar's default zone applies.
        return GregorianCalendar::dateFromFields(year, month, day, hour, minute, second);
    }

    static Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        return GregorianCalendar::dateFromFields(year, month, day, hour, minute, second, QTimeZone::utc());
    }

    CalCalendarPtr newCalendar(const QString& title)
    {
        auto calendar = CalCalendar::calendar();
        calendar->setTitle(title);
        CalError error;
        // A failed save is reported, but the unsaved calendar is still returned.
        EXPECT_TRUE(store->saveCalendar(calendar, &error)) << error.text.toStdString();
        return calendar;
    }

    CalEventList eventsBetween(const Date& from, const Date& to, CalError* error = nullptr)
    {
        return store->eventsWithPredicate(
            CalCalendarStore::eventPredicateWithStartDate(from, to, store->calendars()), error);
    }

    QTemporaryDir folder;
    std::shared_ptr<CalCalendarStore> store;
};

// Records the store's notices, as the sync's observers will receive them.
struct NoticeRecorder {
    struct Notice {
        QString name;
        QStringList inserted;
        QStringList updated;
        QStringList deleted;
    };

    explicit NoticeRecorder(const CalCalendarStore* store)
    {
        // Each subscription is limited to this store's identity, so notices from other stores are
        // not recorded.
        for (const QString& name : {CalCalendarsChangedExternallyNotification, CalEventsChangedExternallyNotification,
                                    CalTasksChangedExternallyNotification})
            NotificationCenter::defaultCenter().addObserver(
                &observer, name, NotificationPayload::identityOf(store), [this](const Notification& n) {
                    notices.append({n.name(), n.userInfo().value(CalInsertedRecordsKey).toStringList(),
                                    n.userInfo().value(CalUpdatedRecordsKey).toStringList(),
                                    n.userInfo().value(CalDeletedRecordsKey).toStringList()});
                });
    }

    QList<Notice> named(const QString& name) const
    {
        // The notices keep their arrival order, and a name that was never received gives an empty
        // list.
        QList<Notice> found;
        for (const Notice& notice : notices)
            if (notice.name == name) found << notice;
        return found;
    }

    QObject observer;
    QList<Notice> notices;
};
