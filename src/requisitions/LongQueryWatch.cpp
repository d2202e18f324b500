#include "requisitions/LongQueryWatch.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressDialog>
#include <vector>

#include "platform/db/Connection.h"
#include "server/Session.h"

namespace requisitions {

namespace {

LongQueryWatch* active = nullptr;
int delayMs = 500;

// The engine calls back every this many virtual machine steps: often enough to answer a click at
// once, rarely enough to cost nothing measurable.
constexpr int kSteps = 1000;
// A statement that has not reported progress for this long has ended; the next report is another.
constexpr qint64 kNewStatementGap = 200;
// Readers hooked on every session: a list window rarely holds more cursors open at once.
constexpr int kReaders = 6;

}  // namespace

int progressOfWatch(void*) { return active ? active->tick() : 0; }

namespace {

// Every connection of the session reports progress to the active watch: the writer, and the first
// readers, which are the ones cursors take (the first free one each time). A connection reports
// nothing while no watch is active. Setting the handler again on a connection that has it is free.
void hookSession(server::Session& session) {
    // The hook is the embedded engine's; a PostgreSQL server reports no progress to this process.
    if (session.isPostgres()) return;
    sqlite3_progress_handler(session.raw(), kSteps, &progressOfWatch, nullptr);
    std::vector<sqlite3*> readers;
    try {
        for (int i = 0; i < kReaders; ++i) readers.push_back(session.acquireReader());
    } catch (...) {
        // Fewer readers hooked; a cursor on another one only goes unwatched.
    }
    for (sqlite3* r : readers) {
        sqlite3_progress_handler(r, kSteps, &progressOfWatch, nullptr);
        session.releaseReader(r);
    }
}

}  // namespace

LongQueryWatch::LongQueryWatch(QWidget* parent, QString text) : parent_(parent), text_(std::move(text)) {
    if (db::Connection* c = db::Connection::find(QStringLiteral("Data_Base")); c && c->connected())
        hookSession(c->session());
    previous_ = active;
    active = this;
}

LongQueryWatch::~LongQueryWatch() {
    active = previous_;
    delete dialog_.data();
    if (shown_) QGuiApplication::restoreOverrideCursor();
}

void LongQueryWatch::setDelay(int milliseconds) { delayMs = milliseconds; }
int LongQueryWatch::delay() { return delayMs; }

int LongQueryWatch::tick() {
    if (cancelled_) return 1;
    if (!lastCall_.isValid() || lastCall_.elapsed() > kNewStatementGap) running_.start();
    lastCall_.start();
    if (running_.elapsed() < delayMs) return 0;
    if (!dialog_) {
        auto* dialog = new QProgressDialog(text_, QStringLiteral("Cancelar"), 0, 0, parent_);
        dialog->setObjectName(QStringLiteral("ProgressoConsulta"));
        dialog->setWindowTitle(QStringLiteral("Aguarde"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog_ = dialog;
        // The hourglass would hide that the dialog answers.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        dialog->show();
        shown_ = true;
        lastEvents_.invalidate();
    }
    if (!lastEvents_.isValid() || lastEvents_.elapsed() >= 30) {
        QCoreApplication::processEvents();
        lastEvents_.start();
    }
    if (dialog_ && dialog_->wasCanceled()) cancelled_ = true;
    return cancelled_ ? 1 : 0;
}

}  // namespace requisitions
