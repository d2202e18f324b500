#pragma once

#include <QDialog>
#include <QString>
#include <exception>
#include <functional>

#include "platform/ui/Guard.h"

class QAction;
class QLabel;
class QMenu;
class QObject;
class QPlainTextEdit;
class QToolButton;

// The one window every error no other window handled ends in. The user sees the readable message
// the server composes for the error; the raw text stays behind for support ("Copiar informações
// técnicas"). Errors of the accounting posting (their text carries CTB_ONLINE) are not shown here:
// the server records the inconsistencies behind them and those are listed instead.
//
// Created once at library load, hidden between errors; each error overwrites the memo and the
// technical text.
class TF_Erro : public QDialog {
    Q_OBJECT
  public:
    // Lists the accounting inconsistencies the server has just recorded: creates the list window,
    // reopens its list, shows it modally when the list is not empty and releases it. The
    // accounting folder provides it; the library's start-up installs it. The error window cannot
    // create that window itself, as it lives below the window framework the list derives from.
    using InconsistencyLister = std::function<void()>;

    // The marker of the accounting posting's errors.
    static constexpr const char* kPostingMarker = "CTB_ONLINE";

    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    QLabel* Image1 = nullptr;  // the background
    QLabel* Image2 = nullptr;  // the icon
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

    // The raw text of the last error shown; an error of the accounting path leaves it alone.
    QString sMensagemTecnica;

    void setInconsistencyLister(InconsistencyLister lister) { inconsistencyLister_ = std::move(lister); }

    // The application's error handler. Shows the server's readable message for the error modally
    // (through the interaction); when the server cannot compose it, a plain error box shows the
    // error's own text and why the message is missing. For an accounting error, when a window to
    // list them is wired: records, lists and clears the inconsistencies instead; an error while
    // listing them leaves here after they were cleared. Without that window it is shown like any
    // other error.
    void Translate(QObject* Sender, const std::exception& E);
    // Translate as the handler the exception guard routes errors to.
    ui::ErrorHandler asErrorHandler();

    // OK, "Fechar" and Enter: closes the window with the result OK.
    void SpeedButton1Click();
    // Puts the shown message and the raw text on the clipboard, for whoever supports the user.
    void Copiarinformaestcnicas1Click();

  private:
    void processInconsistencies();
    void showPlainError(const QString& original, const QString& failure);

    InconsistencyLister inconsistencyLister_;
};

// The module's error window (set by the library's start-up, cleared at its exit).
extern TF_Erro* F_Erro;
