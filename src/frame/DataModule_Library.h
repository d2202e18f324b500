#pragma once

#include <QString>

#include "frame/GridLocalizer.h"
#include "platform/db/Connection.h"
#include "platform/ui/LanguageDispatcher.h"

// What every window of the module shares: the one database connection, the user-interface language
// and the translation of the grids' own texts. Created at library load, freed at library exit.
class TDataModule_Library {
  public:
    // The translation file of the grids' texts, looked for beside the host's executable.
    static constexpr const char* kTranslationFileName = "traducaodevexpress.ini";

    // `hostFolder` is where the settings and translation files are looked for; empty: the folder of
    // the running executable. Reads the settings into Database1's parameters, then runs
    // DataModuleCreate (whose file error leaves the constructor).
    explicit TDataModule_Library(QString hostFolder = {});
    ~TDataModule_Library();
    TDataModule_Library(const TDataModule_Library&) = delete;
    TDataModule_Library& operator=(const TDataModule_Library&) = delete;

    // Alias "Data_Base". Until a host hands over its session, it logs in with these design-time
    // parameters and runs Database1AfterConnect.
    db::Connection Database1;
    // Languages 1 "Portuguese", 2 "Spanish", 3 "English"; 1 active at creation.
    ui::LanguageDispatcher siLangDispatcher_Main;
    // Inactive unless the translation file exists.
    frame::GridLocalizer cxLocalizer;

    // Loads the translation file when there is one: its second language (or its last, when it
    // holds fewer) becomes the grids' language.
    void DataModuleCreate();
    // After logging in with its own parameters: sets the role, the national-language settings and
    // the company "DEFAULT COMPANY" (1 when missing or not a number), stopping at the first error.
    void Database1AfterConnect(db::Connection& connection);
    // Makes the company the session's current company.
    void SetEmpresa(double codigo_empresa);

    const QString& hostFolder() const { return hostFolder_; }

  private:
    // Switches the texts of every window of the module with the dispatcher's active language.
    class WindowsLanguage : public ui::LanguageClient {
      public:
        void languageChanged(int language) override;
    };

    WindowsLanguage windowsLanguage_;
    QString hostFolder_;
    QString roleName_;
    QString rolePassword_;
};

// The module's one data module (set by the library's start-up, cleared at its exit).
extern TDataModule_Library* DataModule_Library;
