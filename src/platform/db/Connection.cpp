#include "platform/db/Connection.h"

#include <algorithm>

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "server/Session.h"

namespace db {

namespace {

// Connections by alias. Everything runs on the host's user-interface thread, so no lock.
std::vector<Connection*>& registry() {
    static std::vector<Connection*> connections;
    return connections;
}

}  // namespace

Connection::Connection(QString alias) : alias_(std::move(alias)) { registry().push_back(this); }

Connection::~Connection() {
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // A dataset's statement must go before the session it runs on; handlers that refuse to let
    // their query close cannot stop the connection from going away.
    try {
        closeDatasets();
    } catch (...) {
    }
    for (Query* q : std::vector<Query*>(datasets_)) q->closeQuietly();
    datasets_.clear();
    session_ = nullptr;
    ownSession_.reset();
}

Connection* Connection::find(const QString& alias) {
    const auto& all = registry();
    // The newest connection of an alias wins, so a test or a reloaded module can stand up its own.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->alias_.compare(alias, Qt::CaseInsensitive) == 0) return *it;
    return nullptr;
}

Connection& Connection::byAlias(const QString& alias) {
    if (Connection* c = find(alias)) return *c;
    throw DatabaseError(QStringLiteral("Unknown database: %1").arg(alias).toStdString());
}

QString Connection::paramValue(const QString& name) const {
    for (const QString& line : params_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (QStringView(line).left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0) continue;
        QString value = line.mid(eq + 1);
        return value.isNull() ? QStringLiteral("") : value;
    }
    return {};
}

void Connection::adoptHandle(const void* handle) {
    server::Session* session = server::Session::fromHandle(handle);
    if (!session)
        throw DatabaseError(
            "The database handle is not an open session of this database engine; it was not attached");
    close();
    session_ = session;
    owned_ = false;
}

void Connection::close() {
    closeDatasets();
    session_ = nullptr;
    owned_ = false;
    ownSession_.reset();
}

void Connection::open() {
    if (session_) return;
    const QString file = paramValue(QStringLiteral("SERVER NAME"));
    if (file.isEmpty())
        throw DatabaseError(
            QStringLiteral("O banco de dados %1 não tem o arquivo do banco (SERVER NAME) configurado.")
                .arg(alias_)
                .toStdString());
    server::SessionOptions options;
    const QString user = paramValue(QStringLiteral("USER NAME"));
    if (!user.isEmpty()) options.user = user.toStdString();
    const QString password = paramValue(QStringLiteral("PASSWORD"));
    if (!password.isEmpty()) options.password = password.toStdString();
    ownSession_ = server::Session::open(file.toStdString(), options);
    // A PostgreSQL connection string may name the role it logs in as; the server then knows the
    // session by that role (its companies, its rights), so a USER NAME that says otherwise is
    // refused rather than shown over another user's data.
    if (!user.isEmpty() && QString::fromStdString(ownSession_->user()) != user.toUpper()) {
        const std::string role = ownSession_->user();
        ownSession_.reset();
        throw DatabaseError(
            QStringLiteral("A cadeia de conexão do banco %1 entra como %2, não como o usuário %3.")
                .arg(alias_, QString::fromStdString(role), user.toUpper())
                .toStdString());
    }
    session_ = ownSession_.get();
    owned_ = true;
    // The handler runs once per connection; if it fails, the session stays open as it is, with the
    // statements that did run still in effect.
    if (afterConnect_) afterConnect_(*this);
}

server::Session& Connection::session() {
    if (!session_) open();
    return *session_;
}

void Connection::startTransaction() {
    server::Session& s = session();
    finishCursors();
    s.begin();
}

void Connection::commit() {
    if (session_) session_->commit();
}

void Connection::rollback() {
    if (session_) session_->rollback();
}

bool Connection::inTransaction() const { return session_ && session_->inTransaction(); }

void Connection::registerDataset(Query* q) {
    if (std::find(datasets_.begin(), datasets_.end(), q) == datasets_.end()) datasets_.push_back(q);
}

void Connection::unregisterDataset(Query* q) {
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), q), datasets_.end());
}

void Connection::finishCursors() {
    // Cursors on the session's reader connections keep their own snapshot and never stand in the
    // way of a write; only a cursor left open on the writer itself must be read to the end.
    for (Query* q : std::vector<Query*>(datasets_))
        if (q->cursorOnWriter())
            while (q->fetchMore(4096) > 0) {
            }
}

void Connection::closeDatasets() {
    // Closing unregisters, so walk a copy.
    for (Query* q : std::vector<Query*>(datasets_)) q->close();
}

}  // namespace db
