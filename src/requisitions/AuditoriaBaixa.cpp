#include "requisitions/AuditoriaBaixa.h"

#include "platform/ui/Interaction.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

namespace requisitions {

const TextosAuditoriaBaixa& textosAuditoriaBaixa() {
    static const TextosAuditoriaBaixa textos;
    return textos;
}

int caracteresDoMotivo(const QString& motivo) {
    // The database counts characters as the person sees them: an emoji is one, not two.
    return static_cast<int>(motivo.toUcs4().size());
}

std::optional<QString> PedeMotivoBaixa(QWidget* parent, bool baixar) {
    const TextosAuditoriaBaixa& t = textosAuditoriaBaixa();
    const QString titulo = baixar ? t.motivoTituloBaixa : t.motivoTituloCancelamento;
    const QString pergunta = t.motivoPergunta.arg(kMotivoMaximo);
    QString motivo;
    for (;;) {
        std::optional<QString> digitado = ui::interaction().inputText(parent, titulo, pergunta, motivo);
        if (!digitado) return std::nullopt;
        const int tamanho = caracteresDoMotivo(*digitado);
        if (tamanho <= kMotivoMaximo) return digitado;
        // Refused rather than cut: the person decides what of it to keep.
        ui::interaction().message(parent, ui::MessageIcon::Warning,
                                  t.motivoLongo.arg(tamanho).arg(kMotivoMaximo), ui::Buttons::Ok);
        motivo = *digitado;
    }
}

QStringList AuditoriaBaixaStatement(bool baixar, int count) {
    QStringList lines{
        QStringLiteral("INSERT /*PRG# 2073*/ INTO DUDEV_MAT.AUDITORIA_BAIXA"),
        QStringLiteral("       (DATA, USUARIO, ACAO, MOTIVO, ID_SOLICITACAO_COMPRA, ANO_SOLICITACAO,"),
        QStringLiteral("        NUMERO_SOLICITACAO)"),
        QStringLiteral("SELECT SYSDATE, USER, :ACAO, :MOTIVO, ID_SOLICITACAO_COMPRA, ANO_SOLICITACAO,"),
        QStringLiteral("       NUMERO_SOLICITACAO"),
        QStringLiteral("  FROM DUDEV_MAT.SOLICITACAO_COMPRA")};
    // The write-off's own condition: the rows audited are exactly the rows it changes (run before
    // it), requisitions of every year that carry a listed number included.
    lines << BaixaCondicao(baixar, count);
    return lines;
}

QStringList HistoricoBaixasStatement() {
    return {QStringLiteral("SELECT /*PRG# 2073*/ DATA, ACAO, USUARIO, MOTIVO"),
            QStringLiteral("  FROM DUDEV_MAT.AUDITORIA_BAIXA"),
            QStringLiteral(" WHERE ID_SOLICITACAO_COMPRA = :ID_SOLICITACAO_COMPRA"),
            // Two actions in the same second keep the order they were made in.
            QStringLiteral(" ORDER BY DATA DESC, ID_AUDITORIA_BAIXA DESC")};
}

}  // namespace requisitions
