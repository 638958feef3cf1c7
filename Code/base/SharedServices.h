#pragma once
#include <memory>
#include <utility>

// The program's single-instance services (log, timebase, settings, decoder registry ...), kept
// in the order they were made. main makes them in order after the application object and
// destroys them, newest first, before it; tests destroy them all between cases.
class SharedServices final
{
public:
    using Destroyer = void (*)();

    static void created(Destroyer destroy);
    static void forget(Destroyer destroy);
    // Destroys every service still alive, newest first.
    static void destroyAll();
    static int count();

    // Scope of main: destroys the services when it ends.
    class Lifetime final
    {
    public:
        Lifetime() = default;
        ~Lifetime() { destroyAll(); }
        Lifetime(const Lifetime &) = delete;
        Lifetime &operator=(const Lifetime &) = delete;
    };
};

// The one instance of T: made on first use (or installed), registered with SharedServices.
template <class T> class SharedInstance final
{
public:
    static T *get() { return instance ? instance : install(std::make_unique<T>()); }
    template <class Make> static T *get(Make make) { return instance ? instance : install(make()); }
    static T *existing() { return instance; }
    static T *install(std::unique_ptr<T> service)
    {
        reset();
        instance = service.release();
        SharedServices::created(&SharedInstance::reset);
        return instance;
    }
    static void reset()
    {
        if (!instance)
            return;
        SharedServices::forget(&SharedInstance::reset);
        delete std::exchange(instance, nullptr);
    }

private:
    static inline T *instance = nullptr;
};
