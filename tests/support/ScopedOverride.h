#pragma once

#include <functional>
#include <type_traits>
#include <utility>

// Installs a process-wide stand-in (a scheduler, a presenter, a hook, a
// setting of the process) for the life of the object and sets the value given
// for afterwards when it goes. A suite's tests share one process, and a failed
// ASSERT leaves the test body at once: a reset line at the body's end would
// not run, and the next test would meet a pointer to a destroyed object.
//
//     ManualScheduler scheduler;
//     ScopedOverride scheduled(&Scheduler::setCurrent, &scheduler);  // nullptr after
//
// Declare it after what it installs, so it goes first.
template <class Value>
class ScopedOverride {
public:
    using Setter = std::function<void(Value)>;

    ScopedOverride(Setter set, Value value, Value after = Value{})
        : m_set(std::move(set)), m_after(std::move(after))
    {
        m_set(std::move(value));
    }
    ~ScopedOverride() { restore(); }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

    // Ends the override before the scope does, where the test goes on with
    // the value for afterwards; the destructor then leaves it alone.
    void restore()
    {
        if (!m_set) return;
        m_set(std::move(m_after));
        m_set = nullptr;
    }

private:
    Setter m_set;
    Value m_after;
};

// The value held is what the setter takes: `&Scheduler::setCurrent` gives a
// ScopedOverride<Scheduler*>, `&QLocale::setDefault` a ScopedOverride<QLocale>.
template <class Arg, class... Rest>
ScopedOverride(void (*)(Arg), Rest&&...) -> ScopedOverride<std::remove_cvref_t<Arg>>;
