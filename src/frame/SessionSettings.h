#pragma once

#include <QString>

namespace frame {

// The database account and role the module logs in with when no host handed it a session. They
// come from the settings file beside the host's executable or from the environment (which wins),
// never from code; none of them is ever written to a log or shown in a message.
//
// Settings file "solicitacao.ini" (INI format):
//
//   [database]
//   server=/path/to/database.db      ; "SERVER NAME": the database file of the embedded engine
//   user=COMPRADOR                   ; "USER NAME"
//   password=...                     ; "PASSWORD"
//   role=DUDEV_USER                  ; the role set after connecting (DUDEV_USER when not given)
//   role_password=...                ; the role's password
//
// Environment: SOLICITACAO_DB_SERVER, SOLICITACAO_DB_USER, SOLICITACAO_DB_PASSWORD,
// SOLICITACAO_ROLE, SOLICITACAO_ROLE_PASSWORD. A variable that is set (even to empty text) replaces
// the file's entry.
struct SessionSettings {
    QString serverName;
    QString userName;
    QString password;
    QString roleName;
    QString rolePassword;
};

inline constexpr const char* kSettingsFileName = "solicitacao.ini";

// The folder of the running executable: the application's folder when a Qt application object
// exists, otherwise the folder of /proc/self/exe.
QString executableFolder();

// Reads kSettingsFileName from `folder` (a missing file gives empty entries), then the environment.
SessionSettings readSessionSettings(const QString& folder);

}  // namespace frame
