#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace requisitions {

// Keeps the window alive while a statement of the list runs long. Once a statement has run for
// about half a second, a progress dialog with "Cancelar" appears and the screen keeps being
// repainted; "Cancelar" interrupts the statement, which then fails (cancelled() tells it apart
// from a real error). One watch at a time, on the user-interface thread, for the statements run on
// the "Data_Base" connection while it lives.
class LongQueryWatch {
  public:
    LongQueryWatch(QWidget* parent, QString text);
    ~LongQueryWatch();
    LongQueryWatch(const LongQueryWatch&) = delete;
    LongQueryWatch& operator=(const LongQueryWatch&) = delete;

    // The person pressed "Cancelar".
    bool cancelled() const { return cancelled_; }
    // The dialog was shown at some point.
    bool shown() const { return shown_; }

    // How long a statement runs before the dialog shows (500 ms unless changed, for tests).
    static void setDelay(int milliseconds);
    static int delay();

  private:
    friend int progressOfWatch(void*);
    int tick();

    QWidget* parent_;
    QString text_;
    QElapsedTimer running_;     // since the statement being run started
    QElapsedTimer lastCall_;    // since the engine last reported progress
    QElapsedTimer lastEvents_;  // since the screen was last brought up to date
    QPointer<QProgressDialog> dialog_;
    bool cancelled_ = false;
    bool shown_ = false;
    LongQueryWatch* previous_ = nullptr;
};

}  // namespace requisitions
