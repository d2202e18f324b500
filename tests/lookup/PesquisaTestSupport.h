#pragma once

// What the lookup dialog tests share: the widget fixture working as one of the fixture's users,
// the values of one column of a dialog's rows, and key presses and title clicks as a person makes
// them.

#include <QHeaderView>
#include <QStringList>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>

#include "UiTestSupport.h"
#include "platform/db/Query.h"
#include "platform/ui/DbGrid.h"
#include "server/Session.h"

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace lookuptest {

class LookupTest : public uitest::UiTest {
  protected:
    void TearDown() override {
        UiTest::TearDown();
        userSession.reset();  // after the connection that adopted it
    }

    // The module's connection moves to a session of `user` on the same database (the lookups'
    // statements read the rights of the session's user).
    void workAs(const std::string& user) {
        server::SessionOptions options;
        options.user = user;
        auto session = server::Session::open(file, options);
        db->adoptHandle(session->handle());
        userSession = std::move(session);
    }

    // Adds employees with the given names (codes after the fixture's own).
    void addEmployees(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            auto insert = host->prepare(
                "INSERT INTO DUDEV_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME) "
                "VALUES ((SELECT MAX(CODIGO_FUNCIONARIO) + 1 FROM DUDEV_RH.FUNCIONARIO), :NOME)");
            insert->bind("NOME", server::Value::text(name));
            insert->execute();
        }
    }

    std::unique_ptr<server::Session> userSession;
};

// The texts of one column (0-based) of every row of an open query; the current row stays.
inline QStringList columnTexts(db::Query& query, int column) {
    QStringList out;
    if (!query.active()) return out;
    const int current = query.recNo();
    for (query.first(); !query.eof(); query.next()) out << query.field(column).asString();
    if (current > 0) query.setRecNo(current);
    return out;
}

// A key pressed in the control that has the focus.
inline void press(Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key);
}

// A click on the title of a grid's column.
inline void clickTitle(ui::DbGrid& grid, int column) {
    QHeaderView* titles = grid.horizontalHeader();
    const QPoint at(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                    titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The lines of a statement between its last condition marker and its last ordering marker, and
// those after the ordering marker.
inline QStringList conditionLines(const QStringList& sql) {
    const qsizetype where = sql.lastIndexOf(QStringLiteral("/* Clausula WHERE */"));
    const qsizetype order = sql.lastIndexOf(QStringLiteral("/* Clausula ORDER BY */"));
    if (where < 0 || order < where) return {QStringLiteral("<markers missing>")};
    return sql.mid(where + 1, order - where - 1);
}
inline QStringList orderingLines(const QStringList& sql) {
    const qsizetype order = sql.lastIndexOf(QStringLiteral("/* Clausula ORDER BY */"));
    if (order < 0) return {QStringLiteral("<marker missing>")};
    return sql.mid(order + 1);
}

}  // namespace lookuptest
