#include "framework/Permissoes.h"

#include "platform/db/Query.h"

namespace framework {

Permissoes LePermissoes() {
    db::Query query(QStringLiteral("Data_Base"));
    query.setSql(
        {QStringLiteral("SELECT NVL(dudev.pkg_dudev.get_NO_INSERT,0) NO_INSERT, "
                        "NVL(dudev.pkg_dudev.get_NO_UPDATE,0) NO_UPDATE, "
                        "NVL(dudev.pkg_dudev.get_NO_DELETE,0) NO_DELETE from DUAL")});
    query.open();
    const auto forbidden = [&query](const QString& column) {
        const db::Field& field = query.fieldByName(column);
        return !field.isNull() && field.asFloat() == 1.0;
    };
    return {forbidden(QStringLiteral("NO_INSERT")), forbidden(QStringLiteral("NO_UPDATE")),
            forbidden(QStringLiteral("NO_DELETE"))};
}

}  // namespace framework
