// A wait that never nests an event loop. The run engine and the connection check are state
// machines: each wait is a state that ends when its condition holds or its deadline passes, and
// the next step then runs from the event loop. Whatever loop runs meanwhile (the main loop, a
// modal dialog's, a popup menu's) drives the wait alike, so a window the operator opens never
// holds a cycle.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <functional>

namespace vantorel::core {

class Wait : public QObject {
    Q_OBJECT
  public:
    Wait();
    ~Wait() override;
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    // Waits until `done()` holds or `deadline` (a Timer() value; infinity for none) has passed,
    // then calls `then(doneHeld)` from the event loop, once. `done` is checked at once, each time
    // the event loop is about to sleep (after it handled every pending event: the one moment at
    // which the condition can have changed and nothing else would wake the wait), and when the
    // deadline passes. A wait under way is cancelled first.
    void Start(double deadline, std::function<bool()> done, std::function<void(bool doneHeld)> then);
    // The condition may have changed outside an event (an operator's command): check it soon.
    void Poke();
    // Gives the wait up; its `then` is not called.
    void Cancel();
    [[nodiscard]] bool Active() const { return m_active; }

  private:
    void Check();
    void ArmDeadline();
    void Finish();

    bool m_active = false;
    double m_deadline = 0.0;
    std::function<bool()> m_done;
    std::function<void(bool)> m_then;
    QTimer m_deadlineTimer;
    QTimer m_finishTimer;  // zero-time: the step after the wait runs from the event loop
    QMetaObject::Connection m_blockWatch;
};

}  // namespace vantorel::core
