#pragma once

// A real X server (Xvfb) for one test, the host program running on it, and real keyboard and mouse
// events sent with xdotool, the way a person at the screen would: the end-to-end tests see what the
// module does under a real display, window manager aside.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace e2e {

class XDisplay {
  public:
    // Starts Xvfb on a free display number (Xvfb picks it and reports it once it accepts clients).
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    QString name() const { return name_; }  // ":N"
    bool running() const { return !name_.isEmpty(); }

    // Runs xdotool with `args` on this display; its standard output, trimmed. Fails the test on a
    // failure exit unless `mayFail`.
    QString xdotool(const QStringList& args, bool mayFail = false,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits until a visible window whose title matches `titleRegex` exists (xdotool's own wait on
    // the server's window list, no sleeping); its id, or empty text when none came in time.
    QString waitWindow(const QString& titleRegex,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits until no visible window's title matches.
    bool waitGone(const QString& titleRegex, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The title of the window that has the keyboard focus.
    QString focusedTitle();
    // Gives `window` the keyboard focus and waits until the server says it has it.
    void focus(const QString& window);
    // Key presses (xdotool names: "F9", "Insert", "ctrl+s", "Tab", "Return") to the focused window.
    void keys(const QStringList& keys);
    // A left click at (x, y) of `window` (pixels from its top-left corner).
    void click(const QString& window, int x, int y);
    // Types text into the focused control, one real key event per character.
    void type(const QString& text);
    // Saves a PNG of the screen in the folder named by SOLICITACAO_SCREENSHOTS (when set) as NAME.png.
    void screenshot(const QString& name);

    // The process environment for programs shown on this display.
    QProcessEnvironment environment() const;

  private:
    std::unique_ptr<QProcess> xvfb_;
    QString name_;
};

}  // namespace e2e
