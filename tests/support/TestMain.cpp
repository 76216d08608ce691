// Entry point of every test binary: a headless application (the program's own
// application object) in a private data folder, so tests never touch the
// user's files or need a display.
#include "TestEnvironment.h"

#include "Application.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
QString dataRoot;
}

QString testDataRoot()
{
    return dataRoot;
}

#ifdef ZORAVEL_SANITIZE
// The sanitizers read these before main, in every run of a test binary (CTest's,
// its test listing, or by hand), so a report always fails the run. Settings in
// ASAN_OPTIONS / UBSAN_OPTIONS still override them one by one.
extern "C" const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
           ":check_initialization_order=1:strict_init_order=1:strict_string_checks=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
#endif

namespace {

bool listsTestsOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}

// Stops a case that runs past its limit instead of letting the whole suite
// sit until CTest's own limit for it, which names no case. The hung case is
// reported by name and the cases after it run in a fresh start of this
// binary (the hung one cannot be left: its thread is stuck), which ends
// failing with the hung cases named again.
//
// It also says each skipped case on one line with its reason, and when asked
// (ZORAVEL_SKIP_EXIT_CODE, which CTest sets) ends a run that skipped a case
// and failed none with that code, so the suite shows as skipped in CTest's
// summary rather than passed.
class CaseWatch : public ::testing::EmptyTestEventListener {
public:
    CaseWatch(int argc, char** argv) : m_arguments(argv, argv + argc)
    {
        m_limitSeconds = qEnvironmentVariableIntValue("ZORAVEL_CASE_TIMEOUT");
        if (m_limitSeconds <= 0) m_limitSeconds = 300;
        m_hungBefore = qEnvironmentVariable("ZORAVEL_HUNG_CASES").toStdString();
        m_watch = std::thread([this] { watch(); });
    }

    ~CaseWatch() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_watch.join();
    }

    // The cases hung in earlier starts of this run, for the exit code.
    bool anyHungBefore() const { return !m_hungBefore.empty(); }

    bool skippedAny() const { return m_skipped > 0; }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::lock_guard lock(m_mutex);
        m_running = std::string(info.test_suite_name()) + '.' + info.name();
        m_started = std::chrono::steady_clock::now();
        m_changed.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_running.clear();
            m_done.push_back(std::string(info.test_suite_name()) + '.' + info.name());
        }
        const ::testing::TestResult* result = info.result();
        if (!result->Skipped()) return;
        ++m_skipped;
        std::string reason;
        for (int i = 0; i < result->total_part_count(); ++i)
            if (result->GetTestPartResult(i).skipped()) reason = result->GetTestPartResult(i).message();
        if (reason.empty()) reason = "no reason given";
        std::printf("[  SKIPPED ] %s.%s: %s\n", info.test_suite_name(), info.name(), reason.c_str());
        std::fflush(stdout);
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        if (m_hungBefore.empty()) return;
        std::printf("[  HUNG    ] earlier in this run, stopped past their limit: %s\n", m_hungBefore.c_str());
        std::fflush(stdout);
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_running.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const std::string running = m_running;
            const auto deadline = m_started + std::chrono::seconds(m_limitSeconds);
            if (m_changed.wait_until(lock, deadline, [&] { return m_stopping || m_running != running; })) continue;
            if (m_running != running || std::chrono::steady_clock::now() < deadline) continue;
            restartAfter(running);
        }
    }

    // Names the hung case and starts this binary again on the cases after it.
    [[noreturn]] void restartAfter(const std::string& hung)
    {
        std::fprintf(stderr, "[  HUNG    ] %s ran past its limit of %d s and was stopped\n", hung.c_str(), m_limitSeconds);
        std::string remaining;
        const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
        for (int s = 0; s < unit.total_test_suite_count(); ++s) {
            const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const ::testing::TestInfo& info = *suite.GetTestInfo(t);
                const std::string name = std::string(info.test_suite_name()) + '.' + info.name();
                if (!info.should_run() || name == hung || std::find(m_done.begin(), m_done.end(), name) != m_done.end())
                    continue;
                remaining += (remaining.empty() ? "" : ":") + name;
            }
        }
        const std::string hungCases = m_hungBefore.empty() ? hung : m_hungBefore + ' ' + hung;
        killChildren();
        std::fflush(stdout);
        std::fflush(stderr);
        if (remaining.empty()) {
            std::fprintf(stderr, "[  HUNG    ] stopped past their limit: %s\n", hungCases.c_str());
            std::_Exit(1);
        }
        setenv("ZORAVEL_HUNG_CASES", hungCases.c_str(), 1);
        std::vector<std::string> arguments;
        for (const std::string& argument : m_arguments)
            if (argument.rfind("--gtest_filter=", 0) != 0) arguments.push_back(argument);
        arguments.push_back("--gtest_filter=" + remaining);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        std::fprintf(stderr, "[  HUNG    ] could not start again for the cases after it\n");
        std::_Exit(1);
    }

    // The processes the hung case started (a kill test's runners) would
    // outlive it and take the processor from the cases after it.
    static void killChildren()
    {
        const QString self = QString::number(QCoreApplication::applicationPid());
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // "pid (name) state ppid ...": the name may hold spaces.
            const QString line = QString::fromUtf8(stat.readAll());
            const QStringList after = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
            if (after.size() > 1 && after[1] == self) ::kill(pid.toInt(), SIGKILL);
        }
    }

    std::vector<std::string> m_arguments;
    int m_limitSeconds = 300;
    std::string m_hungBefore;
    int m_skipped = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_running;
    std::chrono::steady_clock::time_point m_started;
    std::vector<std::string> m_done;
    bool m_stopping = false;
    std::thread m_watch;
};

}  // namespace

int main(int argc, char** argv)
{
    // As started, for a start again after a hung case (the application and
    // gtest take their own flags out of argv).
    const std::vector<char*> originalArguments(argv, argv + argc);
    // Listing the tests (CTest's discovery, at build or test time) must work
    // without a display, whatever platform the tests themselves run on. A
    // binary asked for xcb without a DISPLAY starts offscreen too, so its
    // tests can fail with a clear message instead of Qt aborting.
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY");
    if (listsTestsOnly(argc, argv) || (noDisplay && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) ||
        (noDisplay && qgetenv("QT_QPA_PLATFORM") == "xcb"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", "Europe/Paris");
    // Tests that hold a lock from another connection expect the write to fail;
    // they need not wait the program's few seconds for it each time.
    if (!qEnvironmentVariableIsSet("ZORAVEL_BUSY_TIMEOUT_MS")) qputenv("ZORAVEL_BUSY_TIMEOUT_MS", "50");

    QTemporaryDir root;
    root.setAutoRemove(true);
    dataRoot = root.path();
    const QString runtime = dataRoot + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("XDG_DATA_HOME", (dataRoot + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (dataRoot + QStringLiteral("/config")).toUtf8());

    Application app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zoravel"));
    QCoreApplication::setApplicationName(QStringLiteral("ZoravelTests"));

    ::testing::InitGoogleTest(&argc, argv);
    if (listsTestsOnly(int(originalArguments.size()), const_cast<char**>(originalArguments.data())))
        return RUN_ALL_TESTS();
    // Owned by gtest's listeners once appended, and stopped before they go.
    auto* watch = new CaseWatch(int(originalArguments.size()), const_cast<char**>(originalArguments.data()));
    ::testing::UnitTest::GetInstance()->listeners().Append(watch);
    const int result = RUN_ALL_TESTS();
    if (result != 0 || watch->anyHungBefore()) return 1;
    const int skipCode = qEnvironmentVariableIntValue("ZORAVEL_SKIP_EXIT_CODE");
    if (watch->skippedAny() && skipCode > 0) return skipCode;
    return 0;
}
