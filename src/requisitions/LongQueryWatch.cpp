#include "requisitions/LongQueryWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QProgressDialog>
#include <QShortcut>

#include "platform/db/Connection.h"
#include "server/Session.h"

namespace requisitions {

namespace {

LongQueryWatch* active = nullptr;
int delayMs = 500;

// A statement that has not reported progress for this long has ended; the next report is another.
constexpr qint64 kNewStatementGap = 200;

// Esc gives the statement up as "Cancelar" does, wherever in the application the keyboard is (a
// window manager may leave it on the window the dialog blocks); a plain dialog's Esc only hides it.
class ProgressoConsulta : public QProgressDialog {
  public:
    using QProgressDialog::QProgressDialog;

    void reject() override { cancel(); }

    void tomaEsc() {
        for (QShortcut* atalho : findChildren<QShortcut*>())
            if (atalho->key() == QKeySequence(QKeySequence::Cancel))
                atalho->setContext(Qt::ApplicationShortcut);
    }
};

// The session of the "Data_Base" connection, the one the list's statements run on; nullptr when
// it is not open.
server::Session* watchedSession() {
    db::Connection* c = db::Connection::find(QStringLiteral("Data_Base"));
    return c && c->connected() ? &c->session() : nullptr;
}

}  // namespace

int progressOfWatch(void*) { return active ? active->tick() : 0; }

LongQueryWatch::LongQueryWatch(QWidget* parent, QString text) : parent_(parent), text_(std::move(text)) {
    // Both engines report to the active watch while a statement runs: the embedded one as it
    // works, the PostgreSQL one while it waits for the server.
    if (server::Session* session = watchedSession())
        session->setProgressHandler([] { return progressOfWatch(nullptr) != 0; });
    previous_ = active;
    active = this;
}

LongQueryWatch::~LongQueryWatch() {
    active = previous_;
    if (!active)
        if (server::Session* session = watchedSession()) session->setProgressHandler({});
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
        auto* dialog = new ProgressoConsulta(text_, QStringLiteral("Cancelar"), 0, 0, parent_);
        dialog->setObjectName(QStringLiteral("ProgressoConsulta"));
        dialog->setWindowTitle(QStringLiteral("Aguarde"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog_ = dialog;
        // The hourglass would hide that the dialog answers.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        dialog->tomaEsc();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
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
