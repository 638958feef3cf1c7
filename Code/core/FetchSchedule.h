#pragma once
#include <QObject>

class ProgramTimer;

// When the weather is fetched: every 15 minutes counted from start(), and once more 2 seconds
// after fetchSoon() (the end of the start-up, a wake). Each time an empty log entry goes first.
class FetchSchedule final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FetchSchedule)
public:
    explicit FetchSchedule(QObject *parent = nullptr);

    void start();       // the 15-minute schedule, from now
    void fetchSoon();   // one fetch 2 seconds from now, beside any other still due

Q_SIGNALS:
    void due();

private:
    void tick();

    ProgramTimer *every = nullptr;   // child
    ProgramTimer *soon = nullptr;    // child
};
