#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace requisitions {

// Every text the person sees around the write-off audit: the reason box, its limit, the pop-up
// menu's item and the history window. Kept together for the translation of the module.
struct TextosAuditoriaBaixa {
    QString motivoTituloBaixa = QStringLiteral("Motivo da baixa");
    QString motivoTituloCancelamento = QStringLiteral("Motivo do cancelamento da baixa");
    QString motivoPergunta = QStringLiteral("Informe o motivo (opcional, até %1 caracteres):");
    // %1: characters typed, %2: the limit.
    QString motivoLongo =
        QStringLiteral("O motivo tem %1 caracteres e o limite é %2. Encurte-o e confirme novamente.");
    QString menuHistorico = QStringLiteral("Histórico de baixas…");
    QString semSolicitacao =
        QStringLiteral("Nenhuma solicitação na lista: escolha uma para ver o seu histórico de baixas.");
    // %1: number, %2: year of the requisition.
    QString historicoTitulo = QStringLiteral("Histórico de baixas da solicitação %1/%2");
    QString colunaData = QStringLiteral("Data");
    QString colunaAcao = QStringLiteral("Ação");
    QString colunaUsuario = QStringLiteral("Usuário");
    QString colunaMotivo = QStringLiteral("Motivo");
    QString acaoBaixa = QStringLiteral("Baixa");
    QString acaoCancelamento = QStringLiteral("Cancelamento da baixa");
};
const TextosAuditoriaBaixa& textosAuditoriaBaixa();

// The action as the audit stores it: a write-off or the cancellation of one.
inline constexpr char kAcaoBaixa = 'B';
inline constexpr char kAcaoCancelamento = 'C';

// The longest reason kept, in characters (not bytes, not UTF-16 units): the column's limit.
inline constexpr int kMotivoMaximo = 500;
int caracteresDoMotivo(const QString& motivo);

// Asks for the optional reason of a write-off (`baixar`) or of its cancellation, again while it is
// longer than the limit (with what was typed, to shorten). No value when the person cancels; an
// empty reason is a valid answer. The text is kept exactly as typed.
std::optional<QString> PedeMotivoBaixa(QWidget* parent, bool baixar);

// The audit rows of a write-off (`baixar`) or cancellation of `count` numbers (:N0 ...): one per
// requisition the write-off statement changes, chosen by that statement's own condition, so it runs
// before that statement. Parameters ACAO and MOTIVO besides the numbers; the user and the moment
// are the server's.
QStringList AuditoriaBaixaStatement(bool baixar, int count);

// A requisition's audit rows (parameter ID_SOLICITACAO_COMPRA), newest first.
QStringList HistoricoBaixasStatement();

}  // namespace requisitions
