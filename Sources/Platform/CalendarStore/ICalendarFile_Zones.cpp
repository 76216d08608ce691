#include "ICalendarFile.h"
#include "ICalendarFileShared.h"

#include "GregorianCalendar.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include <mutex>

using namespace ICalendarFileShared;

thread_local ICalForeignZone::ReadMemo* ICalForeignZone::ReadMemo::current = nullptr;

namespace {

// The IANA zone a TZID stands for: the name itself, a Windows zone id
// ("Pacific Standard Time"), or a name with a producer's prefix
// ("/vendor.example/20070129_1/Asia/Tokyo") by its IANA tail. Empty when none.
QString ianaNameOf(const QString& name)
{
    if (name == QLatin1String("Floating")) return QString();
    if (GregorianCalendar::isZoneKnown(name)) return name;
    const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(name.trimmed().toUtf8());
    if (!windows.isEmpty() && GregorianCalendar::isZoneKnown(QString::fromUtf8(windows))) return QString::fromUtf8(windows);
    for (qsizetype slash = name.indexOf(QLatin1Char('/')); slash >= 0; slash = name.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString tail = name.mid(slash + 1);
        if (tail.contains(QLatin1Char('/')) && GregorianCalendar::isZoneKnown(tail)) return tail;
    }
    return QString();
}

struct NamedZone {
    QTimeZone zone;
    QString iana;
};

// A zone name resolved once per name: the answer reads the zoneinfo files,
// and a store holds the same few names thousands of times.
NamedZone namedZone(const QString& name)
{
    static std::mutex mutex;
    static QHash<QString, NamedZone> zones;
    std::lock_guard lock(mutex);
    auto found = zones.constFind(name);
    if (found == zones.constEnd()) {
        NamedZone resolved;
        resolved.iana = ianaNameOf(name);
        if (!resolved.iana.isEmpty()) resolved.zone = GregorianCalendar::zoneNamed(resolved.iana);
        if (!resolved.zone.isValid()) resolved.iana.clear();
        found = zones.insert(name, resolved);
    }
    return *found;
}

// Zone rules as zones have them: a few observances that change yearly at
// most. Anything else (an hourly change, thousands of observances) would
// have libical build an endless table of changes.
bool usableZoneDefinition(icalcomponent* definition)
{
    int observances = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(definition, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(definition, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) continue;
        if (++observances > 500) return false;
        if (!icalcomponent_get_first_property(c, ICAL_TZOFFSETTO_PROPERTY)) return false;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
            if (icalproperty_get_rrule(p).freq != ICAL_YEARLY_RECURRENCE) return false;
    }
    return observances > 0;
}

// Whether the definition gives a zone: the zone its X-LIC-LOCATION names,
// or rules of its own that can be read.
bool readableZoneDefinition(icalcomponent* definition)
{
    for (icalproperty* p = icalcomponent_get_first_property(definition, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(definition, ICAL_X_PROPERTY))
        if (qstrcmp(icalproperty_get_x_name(p), "X-LIC-LOCATION") == 0
            && namedZone(text(icalproperty_get_x(p)).trimmed()).zone.isValid())
            return true;
    return usableZoneDefinition(definition);
}

// A definition's name without its control characters (but the tab). libical
// writes some of them (a backspace, a form feed) without them, and a save
// puts back the file's own spelling of a line that libical writes alike in
// whichever definition comes first: a name must read the same in both.
QString withoutControls(const QString& name)
{
    QString clean;
    for (QChar c : name)
        if ((c.unicode() >= 0x20 && c.unicode() != 0x7f) || c == QLatin1Char('\t')) clean += c;
    return clean;
}

// The VTIMEZONE of that TZID in the calendar the property belongs to,
// under that name or under it with control characters. A
// file may define one name twice (calendars pasted together, a broken
// copy). The one read is the first that gives a zone, as other readers
// read such a file (its definitions stay in their order through a save).
icalcomponent* zoneDefinitionFor(icalproperty* property, const QString& tzid)
{
    icalcomponent* component = property ? icalproperty_get_parent(property) : nullptr;
    icalcomponent* calendar = component ? icalcomponent_get_parent(component) : nullptr;
    if (!calendar) return nullptr;
    QList<icalcomponent*> definitions;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty* id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        if (!id) continue;
        const QString name = text(icalproperty_get_tzid(id));
        if (name == tzid || (!usableUid(name) && withoutControls(name) == tzid)) definitions << c;
    }
    if (definitions.size() <= 1) return definitions.value(0);
    for (icalcomponent* c : definitions)
        if (readableZoneDefinition(c)) return c;
    return definitions.first();
}

// Seconds east of UTC a definition gives at an instant.
int offsetOf(const ICalForeignZone& zone, qint64 instant)
{
    const icaltimetype wall = zone.wall(Date::dateWithTimeIntervalSince1970(double(instant)));
    const QDateTime asUtc(QDate(wall.year, wall.month, wall.day), QTime(wall.hour, wall.minute, wall.second), QTimeZone::utc());
    return int(asUtc.toSecsSinceEpoch() - instant);
}

// The words of a name, for telling which of several equal zones a name means.
QStringList wordsOf(const QString& name)
{
    QStringList words;
    for (const QString& word : QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')).split(
             QRegularExpression(QStringLiteral("[^\\p{L}]+")), Qt::SkipEmptyParts))
        if (word.size() >= 4) words << word.toLower();
    // Words every Windows id has say nothing of the place.
    for (const char* common : {"standard", "daylight", "time", "zone"}) words.removeAll(QLatin1String(common));
    return words;
}

bool sharesAWord(const QStringList& words, const QString& name)
{
    const QStringList others = wordsOf(name);
    return std::any_of(words.cbegin(), words.cend(), [&others](const QString& w) { return others.contains(w); });
}

// The zones of the zone table a definition may keep the clock of: named
// places (no bare abbreviations, no Etc/ offsets), with the Windows id each
// stands for, read once.
struct Candidate {
    QString id;
    QTimeZone zone;
    QString windowsId;
    bool canonical = false;
};

const std::vector<Candidate>& candidateZones()
{
    static const std::vector<Candidate> candidates = [] {
        std::vector<Candidate> all;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
            const QString name = QString::fromUtf8(id);
            if (!name.contains(QLatin1Char('/')) || name.startsWith(QLatin1String("Etc/"))) continue;
            Candidate c{name, GregorianCalendar::zoneNamed(name), QString::fromUtf8(QTimeZone::ianaIdToWindowsId(id)), false};
            if (!c.zone.isValid()) continue;
            c.canonical = !c.windowsId.isEmpty() && QTimeZone::windowsIdToDefaultIanaId(c.windowsId.toUtf8()) == id;
            all.push_back(std::move(c));
        }
        return all;
    }();
    return candidates;
}

// What the candidate zones do over the years a definition is compared in:
// the same for every definition, so read once per years, not once per
// definition (the zone table works each offset out anew, and a definition
// of a zone with summer time asks thousands of them of each zone like it;
// files from other programs bring many definitions of the same few zones).
// A zone's offset at the start of the years and in their first summer
// rules most zones out; the offsets every third day and the changes of a
// zone that agrees with a definition there are read when first needed.
struct CandidateYears {
    struct Change {
        qint64 at;
        int before;
        int after;
    };
    int winter = 0;
    int summer = 0;
    bool detailRead = false;
    std::vector<int> days;  // at the years' days sampled, in order
    std::vector<Change> changes;
};

struct Years {
    qint64 from = 0;
    qint64 to = 0;
    qint64 summer = 0;
    std::vector<qint64> days;           // every third day of the years
    std::vector<CandidateYears> zones;  // in the order of candidateZones()
};

int offsetAt(const QTimeZone& zone, qint64 instant)
{
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(instant, QTimeZone::utc()));
}

Years yearsFrom(int first, int last)
{
    Years years;
    years.from = QDateTime(QDate(first, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    years.to = QDateTime(QDate(last + 1, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    years.summer = years.from + 182 * 86400;
    // Every third day: rules that differ do so for a week at least (the
    // zone's own changes are checked to the second).
    for (qint64 t = years.from; t < years.to; t += 3 * 86400) years.days.push_back(t);
    const std::vector<Candidate>& candidates = candidateZones();
    years.zones.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        CandidateYears zone;
        zone.winter = offsetAt(c.zone, years.from);
        zone.summer = offsetAt(c.zone, years.summer);
        years.zones.push_back(std::move(zone));
    }
    return years;
}

void readDetail(const QTimeZone& zone, const Years& years, CandidateYears* read)
{
    read->detailRead = true;
    read->days.reserve(years.days.size());
    for (const qint64 day : years.days) read->days.push_back(offsetAt(zone, day));
    for (const QTimeZone::OffsetData& change : zone.transitions(QDateTime::fromSecsSinceEpoch(years.from, QTimeZone::utc()),
                                                                QDateTime::fromSecsSinceEpoch(years.to, QTimeZone::utc()))) {
        const qint64 at = change.atUtc.toSecsSinceEpoch();
        read->changes.push_back({at, offsetAt(zone, at - 1), change.offsetFromUtc});
    }
}

}  // namespace

namespace ICalendarFileShared {

// The zone of the zone table that keeps the time a definition of the file
// gives, every few days of the years around `year` and at each of the
// table's changes there, so that the organizer holds such a series in a
// zone that changes its clock when the file's zone does (a wall clock of
// the machine's would move its occurrences an hour between two zones'
// changes). Among equal zones, one named like the definition, then the one
// a Windows id stands for, then the first by name. Empty when none keeps it.
QString equivalentZoneOf(const std::shared_ptr<const ICalForeignZone>& foreign, const QString& tzid, int year)
{
    // By definition and year; an entry whose definition is gone (its
    // address may be another's now) counts as none. The candidates' years
    // are shared by all definitions, under the same lock.
    static std::mutex mutex;
    static QHash<QPair<const ICalForeignZone*, int>, std::pair<std::weak_ptr<const ICalForeignZone>, QString>> found;
    static QHash<int, Years> candidateYears;
    // Years in fours (read once for a store of several years' events),
    // each read with the year before and the eight after.
    // libical expands a definition up to 2037 only, and it expands it again
    // from its first year on for every time asked after that (seconds for
    // the thousand days sampled): a later year is matched on the last years
    // it covers, whose clock a zone of the table then carries on.
    const int bucket = std::min(year - year % 4, 2028);
    std::lock_guard lock(mutex);
    if (found.size() > 512) found.clear();
    auto known = found.constFind({foreign.get(), bucket});
    if (known != found.constEnd() && known->first.lock() == foreign) return known->second;
    // Bounded: a store's events span a few decades at most.
    if (candidateYears.size() > 16 && !candidateYears.contains(bucket)) candidateYears.clear();
    auto yearsFound = candidateYears.find(bucket);
    if (yearsFound == candidateYears.end()) yearsFound = candidateYears.insert(bucket, yearsFrom(bucket - 1, bucket + 8));
    Years& years = *yearsFound;
    const int winterOffset = offsetOf(*foreign, years.from), summerOffset = offsetOf(*foreign, years.summer);
    // The definition's own offsets on the days sampled are read only once
    // a zone agrees in winter and summer (most differ there, and a
    // definition no zone keeps costs two reads).
    std::vector<int> days;
    const QStringList words = wordsOf(tzid);
    const std::vector<Candidate>& candidates = candidateZones();
    const Candidate* best = nullptr;
    int bestScore = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        CandidateYears& zone = years.zones[i];
        if (zone.winter != winterOffset || zone.summer != summerOffset) continue;
        if (days.empty()) {
            days.reserve(years.days.size());
            for (const qint64 day : years.days) days.push_back(offsetOf(*foreign, day));
        }
        if (!zone.detailRead) readDetail(c.zone, years, &zone);
        if (zone.days != days) continue;
        const bool changes = std::all_of(zone.changes.cbegin(), zone.changes.cend(), [&foreign](const CandidateYears::Change& change) {
            return offsetOf(*foreign, change.at) == change.after && offsetOf(*foreign, change.at - 1) == change.before;
        });
        if (!changes) continue;
        const int score = (sharesAWord(words, c.id) ? 4 : 0) + (c.canonical ? 2 : 0) + (sharesAWord(words, c.windowsId) ? 1 : 0);
        if (score > bestScore || (score == bestScore && c.canonical && best->canonical && c.windowsId.size() < best->windowsId.size())) {
            best = &c;
            bestScore = score;
        }
    }
    const QString equivalent = best ? best->id : QString();
    found.insert({foreign.get(), bucket}, {foreign, equivalent});
    return equivalent;
}

}  // namespace ICalendarFileShared

namespace {

// The year a time of the file is read around: its own. (Its event's
// start is not looked up: a component's properties are walked with one
// cursor, and a caller walking its EXDATEs would start again for good.)
int yearOfTime(icalproperty* property)
{
    const icalvalue* value = property ? icalproperty_get_value(property) : nullptr;
    icaltimetype time = icaltime_null_time();
    if (value && icalvalue_isa(value) == ICAL_DATETIME_VALUE) {
        time = icalvalue_get_datetime(value);
    } else if (value && icalvalue_isa(value) == ICAL_DATETIMEPERIOD_VALUE) {
        const icaldatetimeperiodtype both = icalvalue_get_datetimeperiod(value);
        time = icaltime_is_null_time(both.time) ? both.period.start : both.time;
    } else if (value && icalvalue_isa(value) == ICAL_PERIOD_VALUE) {
        time = icalvalue_get_period(value).start;
    }
    if (time.year >= 1900 && time.year <= latestWritableYear) return time.year;
    return QDate::currentDate().year();
}

}  // namespace

namespace ICalendarFileShared {

// Whether a zone name is usable; the system zone stands in when not.
QTimeZone zoneOfName(const QString& name, bool* known)
{
    const NamedZone named = namedZone(name);
    *known = named.zone.isValid();
    return named.zone.isValid() ? named.zone : GregorianCalendar::systemZone();
}

FileZone fileZoneOf(icalproperty* property, const QString& tzid)
{
    FileZone resolved;
    const NamedZone named = namedZone(tzid);
    if (named.zone.isValid()) {
        resolved.zone = named.zone;
        resolved.iana = named.iana;
        return resolved;
    }
    icalcomponent* definition = zoneDefinitionFor(property, tzid);
    if (!definition) return resolved;
    for (icalproperty* p = icalcomponent_get_first_property(definition, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(definition, ICAL_X_PROPERTY)) {
        if (qstrcmp(icalproperty_get_x_name(p), "X-LIC-LOCATION") != 0) continue;
        const NamedZone location = namedZone(text(icalproperty_get_x(p)).trimmed());
        if (location.zone.isValid()) {
            resolved.zone = location.zone;
            resolved.iana = location.iana;
            return resolved;
        }
    }
    if (!usableZoneDefinition(definition)) return resolved;
    resolved.foreign = ICalForeignZone::of(definition);
    const QString equivalent = equivalentZoneOf(resolved.foreign, tzid, yearOfTime(property));
    if (!equivalent.isEmpty()) {
        resolved.zone = GregorianCalendar::zoneNamed(equivalent);
        resolved.iana = equivalent;
    }
    return resolved;
}

bool fileDefinesZone(icalproperty* property, const QString& tzid)
{
    return zoneDefinitionFor(property, tzid) != nullptr;
}

// The TZID of a time as the file means it. RFC 5545 quotes a parameter
// value that holds a comma, and a bare comma ends the value (as in a list),
// but libical keeps either whole: a name with a comma that names no zone
// as a whole, known here or defined by the file, is read up to its comma.
QString tzidOf(icalproperty* property, icalparameter* parameter)
{
    const QString name = text(icalparameter_get_tzid(parameter));
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    if (comma < 0 || namedZone(name).zone.isValid() || zoneDefinitionFor(property, name)) return name;
    return name.left(comma);
}

}  // namespace ICalendarFileShared
