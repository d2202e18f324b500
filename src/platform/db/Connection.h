#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace server {
class Session;
}

namespace db {

class Query;

// The one shared database connection of the module, reached by its alias (matched without
// regard to case). It either adopts a session handle the host opened (and never closes it), or
// opens a session of its own from its parameters and then runs its after-connect handler.
class Connection {
  public:
    explicit Connection(QString alias);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection registered under the alias, or nullptr.
    static Connection* find(const QString& alias);
    // As find, but raises DatabaseError "Unknown database: ALIAS".
    static Connection& byAlias(const QString& alias);

    const QString& alias() const { return alias_; }

    // Parameters as "NAME=value" lines. For a session of its own: "SERVER NAME" is the database file,
    // "USER NAME" and "PASSWORD" the account.
    QStringList& params() { return params_; }
    const QStringList& params() const { return params_; }
    // The value of parameter NAME (matched without regard to case), or a null QString.
    QString paramValue(const QString& name) const;

    // Adopts a host's session handle. Raises DatabaseError when it is not a live session of the
    // engine. Closes the datasets of a previous session first.
    void adoptHandle(const void* handle);
    // Releases an adopted handle (the host's session stays open) or closes a session of its own.
    // Closes every dataset first.
    void close();
    bool connected() const { return session_ != nullptr; }
    bool attached() const { return connected() && !owned_; }

    // Opens a session of its own from the parameters and runs the after-connect handler. An error
    // in the handler reaches the caller; the session stays open.
    void open();
    void setAfterConnect(std::function<void(Connection&)> handler) { afterConnect_ = std::move(handler); }

    // The session; opens one of its own first when neither connected nor attached.
    server::Session& session();

    void startTransaction();  // DatabaseError when one is already open
    void commit();
    void rollback();
    bool inTransaction() const;

    // Datasets running on this connection (queries register themselves).
    void registerDataset(Query* q);
    void unregisterDataset(Query* q);
    void closeDatasets();
    // Reads the remaining rows of every open dataset. Done before this connection writes: a cursor
    // still open keeps the snapshot it started with, so the engine would refuse the write once
    // another connection has changed the file, and the cursor could hand out again a row this
    // connection inserts meanwhile. startTransaction() and the datasets' own writes call it.
    void finishCursors();

  private:
    QString alias_;
    QStringList params_;
    server::Session* session_ = nullptr;
    std::unique_ptr<server::Session> ownSession_;
    bool owned_ = false;
    std::function<void(Connection&)> afterConnect_;
    std::vector<Query*> datasets_;
};

}  // namespace db
