#pragma once

// Every text the saved filters of the filter dialog show the user, in one place for the
// translation of the captions and messages. Placeholders are filled in one pass (QString::arg with
// several arguments), so a name that itself holds "%1" is shown as it is.

#include <QString>

namespace framework::textos_filtros_salvos {

inline QString grupo() { return QStringLiteral("Filtros salvos"); }
inline QString botaoSalvar() { return QStringLiteral("Sal&var..."); }
inline QString botaoCarregar() { return QStringLiteral("Carre&gar"); }
inline QString botaoRenomear() { return QStringLiteral("Reno&mear..."); }
inline QString botaoExcluir() { return QStringLiteral("E&xcluir"); }
inline QString dicaSalvar() {
    return QStringLiteral("Salva o critério e a classificação atuais com um nome");
}
inline QString dicaCarregar() {
    return QStringLiteral("Traz o filtro salvo selecionado para o critério e a classificação");
}

inline QString tituloSalvar() { return QStringLiteral("Salvar filtro"); }
inline QString perguntaNome() { return QStringLiteral("Nome do filtro:"); }
inline QString tituloRenomear() { return QStringLiteral("Renomear filtro"); }
inline QString perguntaNovoNome() { return QStringLiteral("Novo nome do filtro:"); }

inline QString nomeVazio() { return QStringLiteral("Informe um nome para o filtro."); }
inline QString nomeLongo(int maximo) {
    return QStringLiteral("O nome do filtro pode ter no máximo %1 caracteres.").arg(maximo);
}
inline QString nadaParaSalvar() {
    return QStringLiteral("Não há critério de seleção nem classificação para salvar.");
}
inline QString confirmaSubstituir(const QString& nome) {
    return QStringLiteral("Já existe um filtro salvo com o nome \"%1\".\nDeseja substituí-lo?").arg(nome);
}
inline QString nomeEmUso(const QString& nome) {
    return QStringLiteral("Já existe um filtro salvo com o nome \"%1\".").arg(nome);
}
inline QString confirmaExcluir(const QString& nome) {
    return QStringLiteral("Excluir o filtro salvo \"%1\"?").arg(nome);
}
inline QString selecioneFiltro() { return QStringLiteral("Selecione um filtro salvo."); }
inline QString filtroNaoExiste(const QString& nome) {
    return QStringLiteral("O filtro salvo \"%1\" não existe mais.").arg(nome);
}
inline QString indisponiveis(const QString& erro) {
    return QStringLiteral("Os filtros salvos não estão disponíveis:\n%1").arg(erro);
}

// A stored filter that cannot be applied as it is: nothing of it reaches the dialog.
inline QString colunaInexistente(const QString& nome, const QString& coluna) {
    return QStringLiteral(
               "O filtro salvo \"%1\" usa a coluna \"%2\", que não existe nesta lista.\n"
               "O filtro não foi aplicado.")
        .arg(nome, coluna);
}
inline QString operadorDesconhecido(const QString& nome, const QString& operador) {
    return QStringLiteral(
               "O filtro salvo \"%1\" usa um operador desconhecido (\"%2\").\n"
               "O filtro não foi aplicado.")
        .arg(nome, operador);
}
inline QString versaoDesconhecida(const QString& nome, const QString& versao) {
    return QStringLiteral(
               "O filtro salvo \"%1\" foi gravado em um formato (versão %2) que esta versão do "
               "sistema não lê.\nO filtro não foi aplicado.")
        .arg(nome, versao);
}
inline QString filtroDanificado(const QString& nome) {
    return QStringLiteral(
               "O filtro salvo \"%1\" está danificado e não pode ser lido.\n"
               "O filtro não foi aplicado.")
        .arg(nome);
}

}  // namespace framework::textos_filtros_salvos
