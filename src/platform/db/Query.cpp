#include "platform/db/Query.h"

#include <algorithm>
#include <cmath>

#include "platform/db/Connection.h"
#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/RowStore.h"
#include "server/Session.h"
#include "server/Translator.h"

namespace db {

namespace {

constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

// One row of the result as the query holds it. `data` is the row's current encoding; `orig` the
// values as read, kept only once the row was changed in the cache.
struct Slot {
    const std::uint8_t* data = nullptr;
    const std::uint8_t* orig = nullptr;
    UpdateStatus status = UpdateStatus::Unmodified;
    bool hidden = false;   // deleted in the cache: not shown until applied and committed, or cancelled
    bool applied = false;  // written by the last successful applyUpdates, waiting for commitUpdates
};

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// For text the translator refuses: every ":name" outside strings, quoted names and comments.
QStringList scanParameterNames(const QString& text) {
    QStringList names;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipTo = [&](qsizetype from, QStringView end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('\'')) {
            i = skipTo(i + 1, u"'");
        } else if (c == QLatin1Char('"')) {
            i = skipTo(i + 1, u"\"");
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            i = skipTo(i + 2, u"\n");
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i = skipTo(i + 2, u"*/");
        } else if (c == QLatin1Char(':')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j])) ++j;
            if (j > i + 1) {
                const QString name = text.mid(i + 1, j - i - 1).toUpper();
                if (!names.contains(name)) names.push_back(name);
            }
            i = std::max(j, i + 1);
        } else {
            ++i;
        }
    }
    return names;
}

QStringList parameterNames(const QString& text) {
    // Windows set the same few texts again and again (every refresh of a list): translate each once.
    static server::TranslationCache translations;
    try {
        const auto t = translations.get(text.toStdString());
        QStringList names;
        for (const auto& name : t->bindNames) names.push_back(QString::fromStdString(name));
        return names;
    } catch (const std::exception&) {
        return scanParameterNames(text);
    }
}

FieldType fieldTypeOf(server::ValueType t) {
    switch (t) {
        // Oracle numbers reach the old clients as floating-point fields, whole or not.
        case server::ValueType::Integer:
        case server::ValueType::Real:
            return FieldType::Float;
        case server::ValueType::Date:
            return FieldType::DateTime;
        case server::ValueType::Blob:
            return FieldType::Blob;
        default:
            return FieldType::String;
    }
}

bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = detail::isNullValue(a), bn = detail::isNullValue(b);
    if (an || bn) return an == bn;
    return a == b;
}

}  // namespace

struct Query::Impl {
    Connection* connection = nullptr;           // while open
    std::unique_ptr<server::Statement> cursor;  // until every row has been read
    bool stepped = false;                       // the cursor stands on a row not read yet
    detail::Arena arena;
    detail::RowEncoder encoder;
    std::vector<Slot> rows;
    std::vector<std::size_t> hidden;  // rows of rows deleted in the cache, ascending
    int current = -1;                 // visible row of the current record; -1 when there is none
    int insertReturn = -1;            // the row to go back to when an insertion is cancelled

    // The current record. While editing, `values` is the edit buffer; otherwise it caches the
    // decoded values of the row whose encoding `cachedRow` is.
    std::vector<QVariant> values;
    std::vector<char> decoded;
    std::vector<const std::uint8_t*> offsets;
    const std::uint8_t* cachedRow = nullptr;
    // Where each value of the row a grid last read starts, so reading a row cell by cell walks the
    // row's encoding once instead of once per cell.
    const std::uint8_t* peekRow = nullptr;
    std::vector<const std::uint8_t*> peekOffsets;
    bool editing = false;
    bool modified = false;
    std::vector<char> assigned;  // fields assigned since the record was read

    std::vector<char> typeKnown;  // a column's type is known once a non-null value was read
    int typesPending = 0;
    std::vector<DataLink*> links;

    std::size_t visibleCount() const { return rows.size() - hidden.size(); }

    std::size_t slotOf(int visible) const {
        auto s = static_cast<std::size_t>(visible);
        for (std::size_t h : hidden) {
            if (h <= s)
                ++s;
            else
                break;
        }
        return s;
    }

    int visibleOf(std::size_t slot) const {
        std::size_t before = 0;
        for (std::size_t h : hidden) {
            if (h < slot)
                ++before;
            else
                break;
        }
        return static_cast<int>(slot - before);
    }

    void insertSlot(std::size_t at, const Slot& s) {
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), s);
        for (std::size_t& h : hidden)
            if (h >= at) ++h;
    }

    void eraseSlot(std::size_t at) {
        hidden.erase(std::remove(hidden.begin(), hidden.end(), at), hidden.end());
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
        for (std::size_t& h : hidden)
            if (h > at) --h;
    }

    void hideSlot(std::size_t at) {
        rows[at].hidden = true;
        hidden.insert(std::upper_bound(hidden.begin(), hidden.end(), at), at);
    }

    void unhideSlot(std::size_t at) {
        rows[at].hidden = false;
        hidden.erase(std::remove(hidden.begin(), hidden.end(), at), hidden.end());
    }

    const std::uint8_t* store(const std::vector<QVariant>& row) {
        encoder.clear();
        for (const QVariant& v : row) encoder.add(v);
        return arena.store(encoder.data(), encoder.size());
    }

    const std::uint8_t* nullRow(std::size_t columns) { return store(std::vector<QVariant>(columns)); }

    void clearRows() {
        rows.clear();
        rows.shrink_to_fit();
        hidden.clear();
        arena.clear();
        current = -1;
        insertReturn = -1;
        values.clear();
        decoded.clear();
        offsets.clear();
        assigned.clear();
        typeKnown.clear();
        typesPending = 0;
        cachedRow = nullptr;
        peekRow = nullptr;
        editing = false;
        modified = false;
    }

    const std::uint8_t* peekValue(const std::uint8_t* row, int column) {
        if (row != peekRow) {
            peekOffsets.resize(offsets.size());
            const std::uint8_t* p = row;
            for (auto& offset : peekOffsets) {
                offset = p;
                p = detail::skipValue(p);
            }
            peekRow = row;
        }
        return peekOffsets[static_cast<std::size_t>(column)];
    }

    const QVariant& cachedValue(const std::uint8_t* row, int column) {
        if (row != cachedRow) {
            std::fill(decoded.begin(), decoded.end(), 0);
            const std::uint8_t* p = row;
            for (std::size_t i = 0; i < offsets.size(); ++i) {
                offsets[i] = p;
                p = detail::skipValue(p);
            }
            cachedRow = row;
        }
        const auto c = static_cast<std::size_t>(column);
        if (!decoded[c]) {
            values[c] = detail::decodeValue(offsets[c]);
            decoded[c] = 1;
        }
        return values[c];
    }

    void startEditing(const std::uint8_t* row) {
        const std::size_t n = values.size();
        if (row) {
            const std::uint8_t* p = row;
            for (std::size_t i = 0; i < n; ++i) {
                values[i] = detail::decodeValue(p);
                p = detail::skipValue(p);
            }
        } else {
            std::fill(values.begin(), values.end(), QVariant());
        }
        cachedRow = nullptr;
        peekRow = nullptr;
        editing = true;
        modified = false;
        std::fill(assigned.begin(), assigned.end(), 0);
    }

    void stopEditing() {
        editing = false;
        modified = false;
        cachedRow = nullptr;
        peekRow = nullptr;
        std::fill(assigned.begin(), assigned.end(), 0);
    }

    template <typename F>
    void notify(F f) {
        // A control may remove its link while being told.
        for (DataLink* link : std::vector<DataLink*>(links))
            if (std::find(links.begin(), links.end(), link) != links.end()) f(link);
    }
};

Query::Query(QString databaseName) : d(std::make_unique<Impl>()), databaseName_(std::move(databaseName)) {}

Query::~Query() {
    closeQuietly();
    // Controls may outlive the query they show: tell them it is gone rather than leave them a
    // dangling pointer.
    for (DataLink* link : std::vector<DataLink*>(d->links)) link->dataSetDestroyed();
}

void Query::setDatabaseName(const QString& name) {
    close();
    databaseName_ = name;
}

Connection& Query::connection() const {
    return d->connection ? *d->connection : Connection::byAlias(databaseName_);
}

// ---------------------------------------------------------------------------------------------
// Statement and parameters

void Query::setSql(const QStringList& lines) {
    close();
    sql_ = lines;
    Params fresh;
    for (const QString& name : parameterNames(sqlText())) fresh.createParam(name);
    fresh.assignValues(params_);
    params_ = std::move(fresh);
}

namespace {

server::Value bindValue(const Param& p) {
    if (p.isNull()) return {};
    const QVariant& v = p.value();
    // Bytes set on purpose go as they are: an empty array is a 0-byte value, not NULL.
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        return server::Value::blob(server::Blob(b.begin(), b.end()));
    }
    // Text meant as a number or a date (typed into a filter, for instance) is read as that type.
    if (v.typeId() == QMetaType::QString) {
        switch (p.dataType()) {
            case FieldType::Integer:
                return server::Value::integer(detail::parseInteger(v.toString()));
            case FieldType::Float:
                return server::Value::real(detail::parseFloat(v.toString()));
            case FieldType::DateTime:
                return detail::toServerValue(detail::parseDateTime(v.toString()));
            default:
                break;
        }
    }
    return detail::toServerValue(v);
}

void bindParams(server::Statement& stmt, const Params& params) {
    for (const std::string& name : stmt.bindNames()) {
        const Param* p = params.findParam(QString::fromStdString(name));
        if (!p || !p->bound())
            throw DatabaseError("No value for parameter '" + (p ? p->name().toStdString() : name) + "'");
        stmt.bind(name, bindValue(*p));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Open, close, run

void Query::checkActive() const {
    if (!active()) throw DatabaseError("Cannot perform this operation on a closed dataset");
}

struct Query::ColumnInfo {
    QString name;
    server::ValueType declared;
};

std::vector<Query::ColumnInfo> Query::columnsOf(const server::Statement& stmt) {
    std::vector<ColumnInfo> columns;
    const int n = stmt.columnCount();
    for (int i = 0; i < n; ++i)
        columns.push_back({QString::fromStdString(stmt.columnName(i)), stmt.declaredType(i)});
    return columns;
}

void Query::open() {
    if (active()) return;
    Connection& conn = Connection::byAlias(databaseName_);
    // A connection without a session opens one of its own here and runs its after-connect handler
    // before this statement.
    auto stmt = conn.session().prepare(sqlText().toStdString());
    if (!stmt->isQuery())
        throw DatabaseError("The statement does not return a result set; it cannot be opened");
    bindParams(*stmt, params_);
    stmt->execute();
    const std::vector<ColumnInfo> columns = columnsOf(*stmt);
    install(conn, std::move(stmt), columns, false, false);
}

void Query::openReplacing(const QStringList& lines) {
    Params fresh;
    for (const QString& name : parameterNames(lines.join(QLatin1Char('\n')))) fresh.createParam(name);
    fresh.assignValues(params_);
    Connection& conn = Connection::byAlias(databaseName_);
    auto stmt = conn.session().prepare(lines.join(QLatin1Char('\n')).toStdString());
    if (!stmt->isQuery())
        throw DatabaseError("The statement does not return a result set; it cannot be opened");
    bindParams(*stmt, fresh);
    stmt->execute();
    const std::vector<ColumnInfo> columns = columnsOf(*stmt);
    // The first row is where an ordering is computed: everything that may take long or fail is
    // done before the query lets go of what it holds.
    const bool hasRow = stmt->next();
    close();
    sql_ = lines;
    params_ = std::move(fresh);
    install(conn, std::move(stmt), columns, true, hasRow);
}

void Query::install(Connection& conn, std::unique_ptr<server::Statement> stmt,
                    const std::vector<ColumnInfo>& columns, bool stepped, bool hasRow) {
    const auto n = static_cast<int>(columns.size());
    const auto count = columns.size();
    d->clearRows();
    d->values.assign(count, QVariant());
    d->decoded.assign(count, 0);
    d->offsets.assign(count, nullptr);
    d->assigned.assign(count, 0);
    d->typeKnown.assign(count, 0);
    d->typesPending = n;
    fields_.clear();
    for (int i = 0; i < n; ++i) {
        // The engine reports a name once per column; a repeated one (SELECT * over a join) gets
        // a suffix, so every field can be reached by name.
        const ColumnInfo& column = columns[static_cast<std::size_t>(i)];
        QString name = column.name;
        for (int k = 1; findField(name); ++k) name = column.name + QLatin1Char('_') + QString::number(k);
        // A declared column has its type from the start, even when the list is empty or its
        // first values are null; an expression learns it from its first value.
        fields_.push_back(std::make_unique<Field>(*this, i, name, fieldTypeOf(column.declared)));
        if (column.declared != server::ValueType::Null) {
            d->typeKnown[static_cast<std::size_t>(i)] = 1;
            --d->typesPending;
        }
    }
    d->cursor = std::move(stmt);
    d->stepped = stepped && hasRow;
    if (stepped && !hasRow) d->cursor.reset();
    d->connection = &conn;
    conn.registerDataset(this);
    state_ = DataSetState::Browse;
    try {
        fetchMore(1);
    } catch (...) {
        closeQuietly();
        throw;
    }
    d->current = d->visibleCount() ? 0 : -1;
    bof_ = true;
    eof_ = d->current < 0;
    d->notify([](DataLink* l) { l->stateChanged(); });
    d->notify([](DataLink* l) { l->dataSetChanged(); });
    if (afterOpen) afterOpen(*this);
    if (d->current >= 0) fireAfterScroll();
}

void Query::closeQuietly() noexcept {
    d->cursor.reset();  // the statement goes before anything it could still refer to
    d->stepped = false;
    if (d->connection) {
        d->connection->unregisterDataset(this);
        d->connection = nullptr;
    }
    fields_.clear();
    d->clearRows();
    state_ = DataSetState::Inactive;
    bof_ = eof_ = true;
}

void Query::close() {
    if (!active()) return;
    if (beforeClose) beforeClose(*this);
    closeQuietly();
    d->notify([](DataLink* l) { l->stateChanged(); });
    d->notify([](DataLink* l) { l->dataSetChanged(); });
}

void Query::execSql() {
    if (active()) throw DatabaseError("Cannot perform this operation on an open dataset");
    Connection& conn = Connection::byAlias(databaseName_);
    auto stmt = conn.session().prepare(sqlText().toStdString());
    bindParams(*stmt, params_);
    if (!stmt->isQuery()) conn.finishCursors();
    stmt->execute();
    rowsAffected_ = stmt->rowsChanged();
}

// ---------------------------------------------------------------------------------------------
// Reading rows

bool Query::cursorOnWriter() const { return d->cursor && d->cursor->onWriterConnection(); }

int Query::fetchMore(int count) {
    int read = 0;
    const int n = fieldCount();
    while (read < count && d->cursor) {
        bool has = false;
        if (d->stepped) {
            d->stepped = false;  // the row the cursor already stands on
            has = true;
        } else {
            try {
                has = d->cursor->next();
            } catch (...) {
                d->cursor.reset();
                throw;
            }
        }
        if (!has) {
            d->cursor.reset();  // every row is here: free the statement and its read lock
            break;
        }
        d->encoder.clear();
        for (int i = 0; i < n; ++i) {
            const server::ValueView v = d->cursor->columnView(i);
            if (d->typesPending && !d->typeKnown[static_cast<std::size_t>(i)] &&
                v.type != server::ValueType::Null) {
                fields_[static_cast<std::size_t>(i)]->type_ = fieldTypeOf(v.type);
                d->typeKnown[static_cast<std::size_t>(i)] = 1;
                --d->typesPending;
            }
            d->encoder.add(v);
        }
        Slot s;
        s.data = d->arena.store(d->encoder.data(), d->encoder.size());
        d->rows.push_back(s);
        ++read;
    }
    return read;
}

int Query::fetchedCount() const { return static_cast<int>(d->visibleCount()); }

bool Query::allFetched() const { return !d->cursor; }

std::size_t Query::storageBytes() const {
    return d->arena.bytesHeld() + d->rows.capacity() * sizeof(Slot) +
           d->hidden.capacity() * sizeof(std::size_t);
}

QVariant Query::valueAt(int row, int column) const {
    if (!active() || row < 0 || column < 0 || column >= fieldCount()) return {};
    if (row == d->current && d->editing) return d->values[static_cast<std::size_t>(column)];
    auto* self = const_cast<Query*>(this);
    while (static_cast<int>(d->visibleCount()) <= row)
        if (!self->fetchMore(std::max(64, row + 1 - static_cast<int>(d->visibleCount())))) break;
    if (row >= static_cast<int>(d->visibleCount())) return {};
    return detail::decodeValue(d->peekValue(d->rows[d->slotOf(row)].data, column));
}

// ---------------------------------------------------------------------------------------------
// Navigation

void Query::notifyScrolled(int distance) {
    d->notify([distance](DataLink* l) { l->scrolled(distance); });
}

void Query::fireAfterScroll() {
    if (afterScroll) afterScroll(*this);
}

void Query::checkBrowseMode() {
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    d->notify([](DataLink* l) { l->updateData(); });
    if (d->modified)
        post();
    else
        cancel();
}

void Query::first() {
    checkBrowseMode();
    const int before = d->current;
    if (d->visibleCount() == 0) fetchMore(1);
    d->current = d->visibleCount() ? 0 : -1;
    bof_ = true;
    eof_ = d->current < 0;
    notifyScrolled(d->current - before);
    fireAfterScroll();
}

void Query::next() { moveBy(1); }

void Query::prior() { moveBy(-1); }

void Query::last() {
    checkBrowseMode();
    const int before = d->current;
    while (fetchMore(1024) > 0) {
    }
    d->current = static_cast<int>(d->visibleCount()) - 1;
    eof_ = true;
    bof_ = d->current < 0;
    notifyScrolled(d->current - before);
    fireAfterScroll();
}

int Query::moveBy(int distance) {
    checkBrowseMode();
    // At the end a further move forward does nothing, not even tell anyone; the same at the start.
    if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    bof_ = eof_ = false;
    int moved = 0;
    while (distance > 0) {
        if (d->current + 1 >= static_cast<int>(d->visibleCount()) && fetchMore(1) == 0) {
            eof_ = true;
            break;
        }
        ++d->current;
        --distance;
        ++moved;
    }
    while (distance < 0) {
        if (d->current <= 0) {
            bof_ = true;
            break;
        }
        --d->current;
        ++distance;
        --moved;
    }
    notifyScrolled(moved);
    fireAfterScroll();
    return moved;
}

void Query::setRecNo(int recNo) {
    checkBrowseMode();
    if (recNo < 1 || recNo - 1 == d->current) return;
    while (static_cast<int>(d->visibleCount()) < recNo)
        if (fetchMore(recNo - static_cast<int>(d->visibleCount())) == 0) break;
    if (recNo > static_cast<int>(d->visibleCount())) return;  // no such row: stay where we are
    const int before = d->current;
    d->current = recNo - 1;
    bof_ = eof_ = false;
    notifyScrolled(d->current - before);
    fireAfterScroll();
}

int Query::recNo() const { return active() && d->current >= 0 ? d->current + 1 : 0; }

bool Query::isEmpty() const {
    if (!active()) return true;
    if (d->visibleCount() == 0) const_cast<Query*>(this)->fetchMore(1);
    return d->visibleCount() == 0;
}

int Query::recordCount() {
    checkActive();
    while (fetchMore(1024) > 0) {
    }
    return static_cast<int>(d->visibleCount());
}

// ---------------------------------------------------------------------------------------------
// Fields

Field& Query::field(int i) const {
    if (i < 0 || i >= fieldCount()) throw DatabaseError("Field index " + std::to_string(i) + " out of range");
    return *fields_[static_cast<std::size_t>(i)];
}

Field* Query::findField(const QString& name) const {
    for (const auto& f : fields_)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& Query::fieldByName(const QString& name) const {
    if (Field* f = findField(name)) return *f;
    throw DatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(name).toStdString());
}

QVariant Query::currentValue(int column) const {
    if (!active() || column < 0 || column >= fieldCount()) return {};
    if (d->editing) return d->values[static_cast<std::size_t>(column)];
    if (d->current < 0) return {};
    return d->cachedValue(d->rows[d->slotOf(d->current)].data, column);
}

QVariant Query::currentOldValue(int column) const {
    if (!active() || column < 0 || column >= fieldCount() || d->current < 0) return {};
    if (state_ == DataSetState::Insert) return {};
    const Slot& s = d->rows[d->slotOf(d->current)];
    if (s.status == UpdateStatus::Inserted) return {};
    return detail::decodeValue(detail::seekValue(s.orig ? s.orig : s.data, column));
}

bool Query::currentModified(int column) const {
    if (!active() || column < 0 || column >= fieldCount()) return false;
    if (fields_[static_cast<std::size_t>(column)]->dataType() == FieldType::Blob)
        return d->assigned[static_cast<std::size_t>(column)] != 0;
    return !sameValue(currentValue(column), currentOldValue(column));
}

QVariant Query::convertForField(int column, const QVariant& raw) const {
    const QVariant v = detail::normalized(raw);
    if (!v.isValid()) return {};
    const auto c = static_cast<std::size_t>(column);
    const int t = v.typeId();
    switch (fields_[c]->dataType()) {
        case FieldType::Integer:
            if (t == QMetaType::QString)
                return QVariant(static_cast<qlonglong>(detail::parseInteger(v.toString())));
            if (t == QMetaType::Double) return QVariant(static_cast<qlonglong>(detail::toInteger(v)));
            return v;
        case FieldType::Float:
            if (t == QMetaType::QString) return QVariant(detail::parseFloat(v.toString()));
            return v;
        case FieldType::DateTime:
            if (t == QMetaType::QString) return QVariant(detail::parseDateTime(v.toString()));
            if (t == QMetaType::LongLong || t == QMetaType::Double) return QVariant(detail::toDateTime(v));
            return v;
        case FieldType::Blob:
            if (t == QMetaType::QString) return QVariant(v.toString().toUtf8());
            return v;
        default:
            // A column seen to hold text takes text. One never seen with a value may be of any
            // type, so it keeps what it is given (a date stays a date when written).
            if (d->typeKnown[c] && t != QMetaType::QString)
                return detail::normalized(QVariant(detail::toText(v)));
            return v;
    }
}

void Query::setCurrentValue(int column, const QVariant& v) {
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DatabaseError("Dataset not in edit or insert mode");
    if (column < 0 || column >= fieldCount()) throw DatabaseError("Field index out of range");
    const auto c = static_cast<std::size_t>(column);
    d->values[c] = convertForField(column, v);
    d->assigned[c] = 1;
    d->modified = true;
    Field* f = fields_[c].get();
    d->notify([f](DataLink* l) { l->recordChanged(f); });
}

// ---------------------------------------------------------------------------------------------
// Editing

void Query::setState(DataSetState s) {
    if (state_ == s) return;
    state_ = s;
    d->notify([](DataLink* l) { l->stateChanged(); });
}

bool Query::modified() const { return d->editing && d->modified; }

void Query::edit() {
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    if (isEmpty()) {
        insert();
        return;
    }
    if (beforeEdit) beforeEdit(*this);
    d->startEditing(d->rows[d->slotOf(d->current)].data);
    setState(DataSetState::Edit);
    d->notify([](DataLink* l) { l->recordChanged(nullptr); });
}

void Query::insert() { beginInsert(false); }

void Query::append() { beginInsert(true); }

void Query::beginInsert(bool atEnd) {
    checkBrowseMode();
    isEmpty();  // makes sure the first row is here, so "before the current row" has a meaning
    const int before = d->current;
    const std::size_t at = atEnd || d->current < 0 ? d->rows.size() : d->slotOf(d->current);
    Slot s;
    s.data = d->nullRow(fields_.size());
    d->insertSlot(at, s);
    d->current = d->visibleOf(at);
    // Cancelling goes back to the row that was current: after an insertion it is at the new
    // row's place again, after an append it never moved.
    d->insertReturn = atEnd ? before : d->current;
    d->startEditing(nullptr);
    bof_ = false;
    eof_ = atEnd;
    setState(DataSetState::Insert);
    d->notify([](DataLink* l) { l->dataSetChanged(); });
    if (afterInsert) afterInsert(*this);
    fireAfterScroll();
}

namespace {

enum class RowStatement { Insert, Modify, Delete };

// Runs one of the update object's statements for one row. Parameters are named after the fields
// (current values) or OLD_ and a field (the values as read).
class RowStatements {
  public:
    RowStatements(const Query& query, server::Session& session) : query_(query), session_(session) {}

    void run(RowStatement kind, const UpdateSql& sqlObject, const std::uint8_t* current,
             const std::uint8_t* old) {
        auto& stmt = statements_[static_cast<int>(kind)];
        if (!stmt) {
            const QStringList& lines = kind == RowStatement::Insert   ? sqlObject.insertSql
                                       : kind == RowStatement::Modify ? sqlObject.modifySql
                                                                      : sqlObject.deleteSql;
            const QString text = lines.join(QLatin1Char('\n'));
            if (text.trimmed().isEmpty()) {
                static const char* const names[] = {"insert", "modify", "delete"};
                throw DatabaseError(std::string("The update object has no ") + names[static_cast<int>(kind)] +
                                    " statement");
            }
            stmt = session_.prepare(text.toStdString());
        }
        stmt->clearBinds();
        for (const std::string& name : stmt->bindNames()) stmt->bind(name, valueFor(name, current, old));
        stmt->execute();
        // Each statement stands for exactly one row; touching none (the row is gone or its key
        // changed meanwhile) or several is a failure, not a silent success.
        if (stmt->translation().kind == server::Translation::Kind::Dml && stmt->rowsChanged() != 1) {
            if (stmt->rowsChanged() == 0)
                throw DatabaseError("Registro não encontrado ou alterado por outro usuário.");
            throw DatabaseError("Falha na gravação: o comando alterou " +
                                std::to_string(stmt->rowsChanged()) + " registros em vez de um.");
        }
    }

  private:
    server::Value valueFor(const std::string& name, const std::uint8_t* current,
                           const std::uint8_t* old) const {
        const QString qname = QString::fromStdString(name);
        if (qname.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            if (const Field* f = query_.findField(qname.mid(4))) {
                if (!old) return {};
                return detail::toServerValue(detail::decodeValue(detail::seekValue(old, f->index())));
            }
        }
        if (const Field* f = query_.findField(qname))
            return detail::toServerValue(detail::decodeValue(detail::seekValue(current, f->index())));
        throw DatabaseError("Parameter '" + name + "' of the update statement names no field of the query");
    }

    const Query& query_;
    server::Session& session_;
    std::unique_ptr<server::Statement> statements_[3];
};

}  // namespace

void Query::post() {
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DatabaseError("Dataset not in edit or insert mode");
    d->notify([](DataLink* l) { l->updateData(); });
    if (beforePost) beforePost(*this);
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;  // the handler settled it
    if (!cachedUpdates_) {
        if (!updateObject_)
            throw DatabaseError("Não é possível alterar um conjunto de dados somente leitura.");
        connection().finishCursors();  // before taking a reference into the rows: they may grow
    }
    Slot& slot = d->rows[d->slotOf(d->current)];
    const std::uint8_t* encoded = d->store(d->values);
    if (cachedUpdates_) {
        if (state_ == DataSetState::Insert) {
            slot.status = UpdateStatus::Inserted;
            slot.orig = nullptr;
        } else if (slot.status == UpdateStatus::Unmodified) {
            slot.status = UpdateStatus::Modified;
            slot.orig = slot.data;
        }
    } else {
        RowStatements statements(*this, connection().session());
        if (state_ == DataSetState::Insert)
            statements.run(RowStatement::Insert, *updateObject_, encoded, nullptr);
        else
            statements.run(RowStatement::Modify, *updateObject_, encoded, slot.orig ? slot.orig : slot.data);
        slot.status = UpdateStatus::Unmodified;
        slot.orig = nullptr;
    }
    slot.data = encoded;
    slot.applied = false;
    d->stopEditing();
    setState(DataSetState::Browse);
    d->notify([](DataLink* l) { l->recordChanged(nullptr); });
    if (afterPost) afterPost(*this);
}

void Query::cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    const bool wasInsert = state_ == DataSetState::Insert;
    if (wasInsert) {
        d->eraseSlot(d->slotOf(d->current));
        const int count = static_cast<int>(d->visibleCount());
        d->current = count == 0 ? -1 : std::clamp(d->insertReturn, 0, count - 1);
        bof_ = eof_ = d->current < 0;
    }
    d->stopEditing();
    setState(DataSetState::Browse);
    if (wasInsert)
        d->notify([](DataLink* l) { l->dataSetChanged(); });
    else
        d->notify([](DataLink* l) { l->recordChanged(nullptr); });
    if (afterCancel) afterCancel(*this);
    if (wasInsert) fireAfterScroll();
}

void Query::deleteRecord() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw DatabaseError("Não é possível executar esta operação em um conjunto de dados vazio.");
    if (!cachedUpdates_ && !updateObject_)
        throw DatabaseError("Não é possível alterar um conjunto de dados somente leitura.");
    if (beforeDelete) beforeDelete(*this);
    if (!cachedUpdates_) connection().finishCursors();  // before taking a reference into the rows
    const std::size_t at = d->slotOf(d->current);
    Slot& slot = d->rows[at];
    if (cachedUpdates_) {
        if (slot.status == UpdateStatus::Inserted) {
            d->eraseSlot(at);
        } else {
            slot.status = UpdateStatus::Deleted;
            slot.applied = false;
            d->hideSlot(at);
        }
    } else {
        RowStatements statements(*this, connection().session());
        statements.run(RowStatement::Delete, *updateObject_, slot.data, slot.orig ? slot.orig : slot.data);
        d->eraseSlot(at);
    }
    // An edit in progress goes with its row.
    d->stopEditing();
    setState(DataSetState::Browse);
    // The next row takes the deleted one's place; at the end, the row before it.
    if (static_cast<int>(d->visibleCount()) <= d->current) fetchMore(1);
    const int count = static_cast<int>(d->visibleCount());
    if (d->current >= count) d->current = count - 1;
    bof_ = eof_ = d->current < 0;
    d->notify([](DataLink* l) { l->dataSetChanged(); });
    if (afterDelete) afterDelete(*this);
    fireAfterScroll();
}

void Query::discardRows(std::vector<int> rows) {
    checkActive();
    if (state_ != DataSetState::Browse)
        throw DatabaseError("Rows can be taken out of the result only while browsing");
    const int count = static_cast<int>(d->visibleCount());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int r) { return r < 0 || r >= count; }),
               rows.end());
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int first = rows.front();
    // From the last one down, so that the rows still to go keep their places.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        const std::size_t at = d->slotOf(*r);
        // A row with a change not yet written keeps it: taking it out would lose the change
        // without a word, or write it for a row no longer shown.
        if (d->rows[at].status != UpdateStatus::Unmodified)
            throw DatabaseError("A row with changes not yet saved cannot be taken out of the result");
    }
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) d->eraseSlot(d->slotOf(*r));
    d->cachedRow = nullptr;
    d->peekRow = nullptr;
    if (static_cast<int>(d->visibleCount()) <= first) fetchMore(1);
    const int left = static_cast<int>(d->visibleCount());
    d->current = left == 0 ? -1 : std::min(first, left - 1);
    bof_ = eof_ = d->current < 0;
    d->notify([](DataLink* l) { l->dataSetChanged(); });
    fireAfterScroll();
}

// ---------------------------------------------------------------------------------------------
// Cached updates

void Query::setCachedUpdates(bool on) {
    if (cachedUpdates_ && !on && active()) cancelUpdates();
    cachedUpdates_ = on;
}

bool Query::updatesPending() const {
    return std::any_of(d->rows.begin(), d->rows.end(),
                       [](const Slot& s) { return s.status != UpdateStatus::Unmodified; });
}

UpdateStatus Query::updateStatus() const {
    if (state_ == DataSetState::Insert) return UpdateStatus::Inserted;
    if (!active() || d->current < 0) return UpdateStatus::Unmodified;
    return d->rows[d->slotOf(d->current)].status;
}

void Query::applyUpdates() {
    checkBrowseMode();
    if (!cachedUpdates_) throw DatabaseError("Not in cached update mode");
    if (!updatesPending()) return;
    if (!updateObject_) throw DatabaseError("No update object to apply the cached updates with");
    // The caller owns the transaction. Nothing here changes until every row is written, so after
    // a failure and the caller's rollback every row is still pending as it was.
    for (Slot& s : d->rows) s.applied = false;
    connection().finishCursors();
    RowStatements statements(*this, connection().session());
    for (const Slot& s : d->rows) {
        switch (s.status) {
            case UpdateStatus::Unmodified:
                break;
            case UpdateStatus::Inserted:
                statements.run(RowStatement::Insert, *updateObject_, s.data, nullptr);
                break;
            case UpdateStatus::Modified:
                statements.run(RowStatement::Modify, *updateObject_, s.data, s.orig ? s.orig : s.data);
                break;
            case UpdateStatus::Deleted:
                statements.run(RowStatement::Delete, *updateObject_, s.data, s.orig ? s.orig : s.data);
                break;
        }
    }
    for (Slot& s : d->rows)
        if (s.status != UpdateStatus::Unmodified) s.applied = true;
}

void Query::commitUpdates() {
    if (!active()) return;
    for (std::size_t i = d->rows.size(); i-- > 0;) {
        Slot& s = d->rows[i];
        if (!s.applied) continue;
        if (s.status == UpdateStatus::Deleted) {
            d->eraseSlot(i);  // hidden already: the visible rows do not move
            continue;
        }
        s.status = UpdateStatus::Unmodified;
        s.orig = nullptr;
        s.applied = false;
    }
}

void Query::cancelUpdates() {
    if (!active()) return;
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) cancel();
    if (!updatesPending()) return;
    const std::size_t currentSlot = d->current >= 0 ? d->slotOf(d->current) : kNoSlot;
    // The slot that stays current, moved as rows before it go; when the current row itself goes,
    // the row that followed it takes its place.
    std::size_t keep = currentSlot;
    for (std::size_t i = d->rows.size(); i-- > 0;) {
        Slot& s = d->rows[i];
        switch (s.status) {
            case UpdateStatus::Unmodified:
                continue;
            case UpdateStatus::Inserted:
                d->eraseSlot(i);
                if (keep != kNoSlot && i < keep) --keep;
                continue;
            case UpdateStatus::Deleted:
                d->unhideSlot(i);
                [[fallthrough]];
            case UpdateStatus::Modified:
                if (s.orig) s.data = s.orig;
                s.orig = nullptr;
                s.status = UpdateStatus::Unmodified;
                s.applied = false;
                continue;
        }
    }
    const int count = static_cast<int>(d->visibleCount());
    if (count == 0) {
        d->current = -1;
    } else if (keep == kNoSlot) {
        d->current = 0;
    } else {
        const int v = keep >= d->rows.size() ? count : d->visibleOf(keep);
        d->current = std::clamp(v, 0, count - 1);
    }
    bof_ = eof_ = d->current < 0;
    d->cachedRow = nullptr;
    d->peekRow = nullptr;
    d->notify([](DataLink* l) { l->dataSetChanged(); });
}

// ---------------------------------------------------------------------------------------------
// Links

void Query::addLink(DataLink* link) {
    if (link && std::find(d->links.begin(), d->links.end(), link) == d->links.end()) d->links.push_back(link);
}

void Query::removeLink(DataLink* link) {
    d->links.erase(std::remove(d->links.begin(), d->links.end(), link), d->links.end());
}

}  // namespace db
