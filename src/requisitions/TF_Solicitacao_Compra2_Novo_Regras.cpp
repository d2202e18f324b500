// The save rules: what the list window's main query does when a requisition row is created, written
// or deleted, whichever window caused it.
#include <QString>

#include "platform/db/Query.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

void TF_Solicitacao_Compra2_Novo::Q_Solicitacao_CompraAfterInsert(db::Query&) {}

void TF_Solicitacao_Compra2_Novo::Q_Solicitacao_CompraBeforePost(db::Query&) {}

void TF_Solicitacao_Compra2_Novo::Q_Solicitacao_CompraBeforeDelete(db::Query&) {}

bool TF_Solicitacao_Compra2_Novo::Material_Bloqueado(double codigo_material) {
    db::Query q;
    q.setSql({QStringLiteral("SELECT /*PRG# 2073*/ H.TIPO"),
              QStringLiteral("  FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H"),
              QStringLiteral(" WHERE H.CODIGO_MATERIAL = :CODIGO_MATERIAL"),
              QStringLiteral("   AND H.DATA = (SELECT MAX(H2.DATA)"),
              QStringLiteral("                   FROM DUDEV_MAT.HISTORICO_BLOQUEIO_MATERIAL H2"),
              QStringLiteral("                  WHERE H2.CODIGO_MATERIAL = :CODIGO_MATERIAL)")});
    q.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(codigo_material);
    q.open();
    // Entries sharing the latest date: the first one read decides.
    return !q.isEmpty() && q.field(0).asString() == QLatin1String("B");
}

void TF_Solicitacao_Compra2_Novo::atualizaAprovacaoSolicitacaoCompra() {
    db::Query& row = Q_Solicitacao_Compra;
    if (row.state() != db::DataSetState::Edit) return;
    db::Query q;
    q.setSql({QStringLiteral("SELECT /*PRG# 2073*/ APROVADO FROM DUDEV_MAT.SOLICITACAO_COMPRA"),
              QStringLiteral(" WHERE ANO_SOLICITACAO = :ANO_SOLICITACAO"),
              QStringLiteral("   AND NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO")});
    q.paramByName(QStringLiteral("ANO_SOLICITACAO"))
        .setAsFloat(row.fieldByName(QStringLiteral("ANO_SOLICITACAO")).asFloat());
    q.paramByName(QStringLiteral("NUMERO_SOLICITACAO"))
        .setAsFloat(row.fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asFloat());
    q.open();
    if (q.isEmpty()) return;
    db::Field& aprovado = row.fieldByName(QStringLiteral("APROVADO"));
    if (q.field(0).isNull())
        aprovado.clear();
    else
        aprovado.setAsString(q.field(0).asString());
}
