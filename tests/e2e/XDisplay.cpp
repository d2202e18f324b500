#include "XDisplay.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

namespace e2e {

XDisplay::XDisplay() : xvfb_(std::make_unique<QProcess>()) {
    // -displayfd: Xvfb chooses a free display and writes its number once it accepts connections.
    xvfb_->setProgram(QStringLiteral("Xvfb"));
    xvfb_->setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    xvfb_->setProcessChannelMode(QProcess::SeparateChannels);
    xvfb_->start();
    if (!xvfb_->waitForStarted(10000)) {
        ADD_FAILURE() << "Xvfb could not be started (package xvfb)";
        return;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (!out.contains('\n') && timer.elapsed() < 20000 && xvfb_->state() == QProcess::Running) {
        xvfb_->waitForReadyRead(1000);
        out += xvfb_->readAllStandardOutput();
    }
    const QString number = QString::fromLatin1(out).trimmed();
    if (number.isEmpty()) {
        ADD_FAILURE() << "Xvfb did not report its display: " << xvfb_->readAllStandardError().toStdString();
        return;
    }
    name_ = QLatin1Char(':') + number;
}

XDisplay::~XDisplay() {
    if (xvfb_->state() != QProcess::NotRunning) {
        xvfb_->terminate();
        if (!xvfb_->waitForFinished(5000)) {
            xvfb_->kill();
            xvfb_->waitForFinished(5000);
        }
    }
}

QProcessEnvironment XDisplay::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name_);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

QString XDisplay::xdotool(const QStringList& args, bool mayFail, std::chrono::milliseconds timeout) {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(static_cast<int>(timeout.count()))) {
        p.kill();
        p.waitForFinished();
        if (!mayFail)
            ADD_FAILURE() << "xdotool " << args.join(QLatin1Char(' ')).toStdString() << ": no answer in time";
        return {};
    }
    if (p.exitCode() != 0 && !mayFail)
        ADD_FAILURE() << "xdotool " << args.join(QLatin1Char(' ')).toStdString() << ": "
                      << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString XDisplay::waitWindow(const QString& titleRegex, std::chrono::milliseconds timeout) {
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titleRegex},
                                true, timeout);
    return ids.section(QLatin1Char('\n'), -1);
}

bool XDisplay::waitGone(const QString& titleRegex, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    // xdotool cannot wait for a window to go; the server's list is asked again after each change of
    // focus, which closing a window always causes.
    while (timer.elapsed() < timeout.count()) {
        if (xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     titleRegex},
                    true)
                .isEmpty())
            return true;
        QProcess wait;
        wait.setProcessEnvironment(environment());
        wait.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
        wait.waitForFinished(1000);
    }
    return false;
}

QString XDisplay::focusedTitle() {
    return xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}, true);
}

void XDisplay::focus(const QString& window) {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void XDisplay::keys(const QStringList& keys) {
    QStringList args{QStringLiteral("key"), QStringLiteral("--clearmodifiers")};
    args << keys;
    xdotool(args);
}

void XDisplay::click(const QString& window, int x, int y) {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
             QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

void XDisplay::type(const QString& text) {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void XDisplay::screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("SOLICITACAO_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QProcess shot;
    shot.setProcessEnvironment(environment());
    shot.start(QStringLiteral(SOLICITACAO_X11_SHOT),
               {QDir(folder).filePath(QStringLiteral("e2e-%1.png").arg(name))});
    shot.waitForFinished(20000);
    EXPECT_EQ(shot.exitCode(), 0) << shot.readAllStandardError().toStdString();
}

}  // namespace e2e
