// Page "Anexos" of the requisition detail window: the files attached to the requisition, stored in
// the attachment table. Changes made in the list belong to that table, not to the requisition:
// each one is written and committed the moment it is posted.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "frame/RotinasBanco.h"
#include "platform/db/Connection.h"
#include "platform/db/Conversions.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "requisitions/AnexosArquivos.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"

namespace {

const QString kChave = QStringLiteral("ID_SOLICITACAO_COMPRA_ANEXOS");

// A cell being typed in hands its text to its field before the list changes under it.
void terminaEdicao(ui::DbGrid* grade) {
    QWidget* foco = QApplication::focusWidget();
    if (foco && foco != grade && grade->isAncestorOf(foco)) grade->setFocus(Qt::OtherFocusReason);
}

// Writes the list's pending changes to the attachment table and commits them, in a transaction of
// their own. A change the database refuses is taken back, so the list shows what the table holds.
void gravaAlteracoes(db::Query& anexos) {
    db::Connection& conexao = anexos.connection();
    const bool propria = !conexao.inTransaction();
    if (propria) conexao.startTransaction();
    try {
        anexos.applyUpdates();
        if (propria) conexao.commit();
    } catch (...) {
        if (propria && conexao.inTransaction()) conexao.rollback();
        anexos.cancelUpdates();
        throw;
    }
    anexos.commitUpdates();
}

QString megabytes(double bytes, int casas) {
    const double mb = bytes / (1024.0 * 1024.0);
    const double fator = std::pow(10.0, casas);
    // Rounded up: a file just over the limit must never read as the limit itself.
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(std::ceil(mb * fator) / fator, 'f', casas);
}

}  // namespace

void TF_Detalhe_Solicitacao_Compra2_Novo::montaAnexos() {
    Anexos = new QWidget(PageControl1);
    Anexos->setObjectName(QStringLiteral("Anexos"));
    PageControl1->addTab(Anexos, QStringLiteral("Anexos"));
    auto* page = new QHBoxLayout(Anexos);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(4);

    UPD_Anexos.modifySql = {
        QStringLiteral("update dudev_mat.solicitacao_compra_anexos"),
        QStringLiteral("   set observacao = :observacao,"),
        QStringLiteral("       enviar_fornecedor = :enviar_fornecedor"),
        QStringLiteral(" where id_solicitacao_compra_anexos = :OLD_ID_SOLICITACAO_COMPRA_ANEXOS")};
    UPD_Anexos.deleteSql = {
        QStringLiteral("delete from dudev_mat.solicitacao_compra_anexos"),
        QStringLiteral(" where id_solicitacao_compra_anexos = :OLD_ID_SOLICITACAO_COMPRA_ANEXOS")};
    UPD_Anexos.insertSql = {
        QStringLiteral("insert into dudev_mat.solicitacao_compra_anexos"),
        QStringLiteral("  (id_solicitacao_compra_anexos, ano_solicitacao, numero_solicitacao, nome_arquivo,"),
        QStringLiteral("   observacao, anexo, enviar_fornecedor, usuario, data)"),
        QStringLiteral("values"),
        QStringLiteral(
            "  (:id_solicitacao_compra_anexos, :ano_solicitacao, :numero_solicitacao, :nome_arquivo,"),
        QStringLiteral("   :observacao, :anexo, :enviar_fornecedor, :usuario, :data)")};
    Q_Anexos.setCachedUpdates(true);
    Q_Anexos.setUpdateObject(&UPD_Anexos);
    Q_Anexos.beforePost = [this](db::Query& q) { Q_AnexosBeforePost(q); };
    Q_Anexos.afterPost = [this](db::Query& q) { Q_AnexosAfterPost(q); };
    Q_Anexos.afterDelete = [this](db::Query& q) { Q_AnexosAfterDelete(q); };

    cxGrid5 = new ui::DbGrid(Anexos);
    cxGrid5->setObjectName(QStringLiteral("cxGrid5"));
    // The columns keep their traditional widths: a smaller type lets a whole date fit in 71 pixels.
    QFont gridFont = cxGrid5->font();
    gridFont.setPointSize(8);
    cxGrid5->setFont(gridFont);
    cxGrid5->setRowHeight(cxGrid5->fontMetrics().height() + 6);
    std::vector<ui::GridColumn> columns = {
        {QStringLiteral("OBSERVACAO"), QStringLiteral("Descrição"), 285},
        {QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Nome Arquivo"), 146},
        {QStringLiteral("ENVIAR_FORNECEDOR"), QStringLiteral("Envia p/ Fornecedor"), 124},
        {QStringLiteral("USUARIO"), QStringLiteral("Usuário"), 101},
        {QStringLiteral("DATA"), QStringLiteral("Data"), 71},
    };
    for (ui::GridColumn& c : columns) c.titleAlignment = Qt::AlignCenter;
    // Only the description and the supplier flag are the person's; name, user and date are the
    // file's own.
    columns[1].readOnly = true;
    columns[3].readOnly = true;
    columns[4].readOnly = true;
    columns[2].checkedValue = QStringLiteral("1");
    columns[2].uncheckedValue = QStringLiteral("0");
    columns[2].alignment = Qt::AlignCenter;
    columns[2].postOnCheck = true;
    cxGrid5->setColumns(std::move(columns));
    cxGrid5->setReadOnly(false);
    cxGrid5->setDataSource(DS_Anexos);
    page->addWidget(cxGrid5, 1);

    auto* botoes = new QVBoxLayout;
    botoes->setSpacing(2);
    const auto botao = [&](const char* name, const char* hint, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(Anexos);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(QString::fromUtf8(hint));
        button->setIcon(style()->standardIcon(icon));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(28, 28);
        botoes->addWidget(button);
        return button;
    };
    B_AdicionaAnexo = botao("B_AdicionaAnexo", "Adiciona Anexo", QStyle::SP_FileDialogNewFolder);
    B_ExcluiAnexo = botao("B_ExcluiAnexo", "Exclui Anexo", QStyle::SP_TrashIcon);
    B_VisualizaAnexo = botao("B_VisualizaAnexo", "Visualizar Anexo", QStyle::SP_FileDialogContentsView);
    botoes->addStretch(1);
    page->addLayout(botoes);
    ui::connectGuarded(B_AdicionaAnexo, &QToolButton::clicked, this, [this] { B_AdicionaAnexoClick(); });
    ui::connectGuarded(B_ExcluiAnexo, &QToolButton::clicked, this, [this] { B_ExcluiAnexoClick(); });
    ui::connectGuarded(B_VisualizaAnexo, &QToolButton::clicked, this, [this] { B_VisualizaAnexoClick(); });

    // The grid's menu. Its items call the handlers themselves, so they still work while an approved
    // requisition keeps the buttons disabled; while the grid has the focus, Ins adds a file rather
    // than starting a new requisition.
    Modifica1->setVisible(false);
    VisualizaAnexo1 = PopupMenu2->addAction(QStringLiteral("Visualiza Anexo"));
    VisualizaAnexo1->setObjectName(QStringLiteral("VisualizaAnexo1"));
    ui::connectGuarded(Adiciona1, &QAction::triggered, this, [this] { B_AdicionaAnexoClick(); });
    ui::connectGuarded(Exclui1, &QAction::triggered, this, [this] { B_ExcluiAnexoClick(); });
    ui::connectGuarded(VisualizaAnexo1, &QAction::triggered, this, [this] { B_VisualizaAnexoClick(); });
    attachPopupMenu2(cxGrid5);
}

void TF_Detalhe_Solicitacao_Compra2_Novo::AbreAnexos() {
    // A description still being typed is kept, not dropped with the old list; a refused one is shown,
    // and the list follows the requisition all the same.
    if (Q_Anexos.state() == db::DataSetState::Edit || Q_Anexos.state() == db::DataSetState::Insert) {
        ui::guard([this] {
            if (Q_Anexos.modified())
                Q_Anexos.post();
            else
                Q_Anexos.cancel();
        });
        Q_Anexos.cancel();
    }
    Q_Anexos.close();
    Q_Anexos.paramByName(QStringLiteral("ano_solicitacao")).setAsFloat(campo("ano_solicitacao").asFloat());
    Q_Anexos.paramByName(QStringLiteral("numero_solicitacao"))
        .setAsFloat(campo("numero_solicitacao").asFloat());
    Q_Anexos.open();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::FechaAnexos() {
    // A refused change is shown and the window's closing steps go on.
    ui::guard([this] {
        terminaEdicao(cxGrid5);
        if (Q_Anexos.state() == db::DataSetState::Edit || Q_Anexos.state() == db::DataSetState::Insert)
            Q_Anexos.post();
    });
}

void TF_Detalhe_Solicitacao_Compra2_Novo::B_AdicionaAnexoClick() {
    terminaEdicao(cxGrid5);
    // 1. The file needs the requisition in the table: a new one is stored now, with its number.
    //    A refused save ends here. An approved requisition is in the table already and is never
    //    written again; its files may still be added.
    if (editandoOuInserindo() && !aprovada_) {
        Grava();
        solicitacao().edit();
    }

    // 2. The file the person chooses, read whole and stored at once.
    const QString arquivo = ui::interaction().openFileName(this, QStringLiteral("Anexar arquivo"), QString());
    double novo = 0;
    if (!arquivo.trimmed().isEmpty() && QFileInfo(arquivo).isFile()) novo = insereAnexo(arquivo);

    // 3. The list again, its row ready for a description: the new file's row when there is one.
    AbreAnexos();
    if (Q_Anexos.isEmpty()) return;
    if (novo != 0) {
        for (Q_Anexos.first(); !Q_Anexos.eof(); Q_Anexos.next())
            if (Q_Anexos.fieldByName(kChave).asFloat() == novo) break;
        if (Q_Anexos.eof()) Q_Anexos.first();
    }
    Q_Anexos.edit();
    cxGrid5->setSelectedIndex(0);
    cxGrid5->setFocus(Qt::OtherFocusReason);
}

double TF_Detalhe_Solicitacao_Compra2_Novo::insereAnexo(const QString& arquivo) {
    const QFileInfo info(arquivo);
    const qint64 limite = requisitions::anexos::tamanhoMaximoAnexo();
    const auto recusa = [&](qint64 tamanho) {
        ui::interaction().message(
            this, ui::MessageIcon::Warning,
            QStringLiteral("O arquivo \"%1\" tem %2 MB, mais do que o tamanho máximo permitido para um anexo "
                           "(%3 MB).\nNada foi anexado.")
                .arg(info.fileName(), megabytes(static_cast<double>(tamanho), 2),
                     megabytes(static_cast<double>(limite), 0)),
            ui::Buttons::Ok);
        return 0.0;
    };
    // Refused before it is read: a huge file must not fill the memory.
    if (info.size() > limite) return recusa(info.size());
    QFile file(arquivo);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo \"%1\".\n%2")
                                     .arg(arquivo, file.errorString())
                                     .toStdString());
    // One byte more than allowed tells a file that grew since it was measured.
    const QByteArray conteudo = file.read(limite + 1);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo \"%1\".\n%2")
                                     .arg(arquivo, file.errorString())
                                     .toStdString());
    if (conteudo.size() > limite) return recusa(conteudo.size());

    db::Query insere;
    insere.setSql({QStringLiteral("insert into DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS "),
                   QStringLiteral("(id_solicitacao_compra_anexos,"), QStringLiteral(" ano_solicitacao, "),
                   QStringLiteral(" numero_solicitacao, "), QStringLiteral(" nome_arquivo, "),
                   QStringLiteral(" anexo, "), QStringLiteral(" enviar_fornecedor, "),
                   QStringLiteral(" usuario, "), QStringLiteral(" data) "), QStringLiteral("values "),
                   QStringLiteral("(:id_solicitacao_compra_anexos,"), QStringLiteral(" :ano_solicitacao, "),
                   QStringLiteral(" :numero_solicitacao, "), QStringLiteral(" :nome_arquivo, "),
                   QStringLiteral(" :anexo, "), QStringLiteral(" :enviar_fornecedor, "),
                   QStringLiteral(" :usuario, "), QStringLiteral(" :data) ")});
    const double chave = ProximoValorSequencia(QStringLiteral("DUDEV_MAT.SQ_SOLICITACAO_COMPRA_ANEXOS"));
    insere.paramByName(QStringLiteral("id_solicitacao_compra_anexos")).setAsFloat(chave);
    insere.paramByName(QStringLiteral("ano_solicitacao")).setAsFloat(campo("ano_solicitacao").asFloat());
    insere.paramByName(QStringLiteral("numero_solicitacao"))
        .setAsFloat(campo("numero_solicitacao").asFloat());
    insere.paramByName(QStringLiteral("anexo")).setAsBytes(conteudo);
    insere.paramByName(QStringLiteral("enviar_fornecedor")).setAsFloat(1);
    insere.paramByName(QStringLiteral("nome_arquivo")).setAsString(info.fileName());
    insere.paramByName(QStringLiteral("usuario")).setAsString(UsuarioBanco());
    insere.paramByName(QStringLiteral("data")).setAsDateTime(DataHoraServidor().date().startOfDay());
    insere.execSql();
    return chave;
}

void TF_Detalhe_Solicitacao_Compra2_Novo::B_ExcluiAnexoClick() {
    terminaEdicao(cxGrid5);
    if (!Q_Anexos.active() || Q_Anexos.isEmpty()) return;
    // A row without a key was never stored: there is nothing to remove.
    if (Q_Anexos.fieldByName(kChave).isNull()) return;
    if (ui::interaction().message(this, ui::MessageIcon::Question,
                                  QStringLiteral("Deseja excluir o arquivo?"),
                                  ui::Buttons::YesNo) != ui::Answer::Yes)
        return;
    Q_Anexos.deleteRecord();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::B_VisualizaAnexoClick() {
    if (!Q_Anexos.active() || Q_Anexos.isEmpty()) return;
    // The stored name may come from anywhere: it only ever names a file inside the private folder.
    const QString nome =
        requisitions::anexos::nomeSimples(Q_Anexos.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString());
    const QVariant chave = Q_Anexos.fieldByName(kChave).value();
    if (db::detail::isNullValue(chave)) return;
    db::Query arquivo;
    arquivo.setSql({QStringLiteral("SELECT /*PRG #1597*/ a.anexo"),
                    QStringLiteral("  FROM dudev_mat.solicitacao_compra_anexos a"),
                    QStringLiteral(" WHERE a.id_solicitacao_compra_anexos = :id_solicitacao_compra_anexos")});
    arquivo.paramByName(QStringLiteral("id_solicitacao_compra_anexos"))
        .setAsFloat(db::detail::toFloat(chave));
    arquivo.open();
    // Removed by someone else since the list was read: there is nothing to open.
    if (arquivo.isEmpty()) return;
    const QByteArray conteudo = arquivo.field(0).asBytes();
    arquivo.close();
    if (requisitions::anexos::tipoExecutavel(nome, conteudo) &&
        ui::interaction().message(
            this, ui::MessageIcon::Warning,
            QStringLiteral("Atenção! O arquivo \"%1\" é de um tipo que pode executar um programa neste "
                           "computador.\nAbra-o somente se conhecer a origem do arquivo e confiar nela.\n\n"
                           "Deseja abrir o arquivo assim mesmo?")
                .arg(nome),
            ui::Buttons::YesNoDefaultNo) != ui::Answer::Yes)
        return;
    const QString caminho = requisitions::anexos::gravaCopiaPrivada(nome, conteudo);
    ui::interaction().openDocument(caminho);
}

bool TF_Detalhe_Solicitacao_Compra2_Novo::FormKeyPress(QKeyEvent* key) {
    QWidget* foco = QApplication::focusWidget();
    const bool naLista = foco && (foco == cxGrid5 || cxGrid5->isAncestorOf(foco));
    const Qt::KeyboardModifiers modificadores = key->modifiers() & ~Qt::KeypadModifier;
    const bool enter =
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modificadores == Qt::NoModifier;
    const bool tab = key->key() == Qt::Key_Tab && modificadores == Qt::NoModifier;
    const bool voltaTab =
        key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && modificadores == Qt::ShiftModifier);
    if (!naLista || !(enter || tab || voltaTab)) return TF_DetailGrid2::FormKeyPress(key);

    // A description being typed goes into its field first, as leaving the cell would.
    terminaEdicao(cxGrid5);
    QAbstractItemModel* modelo = cxGrid5->model();
    const QModelIndex atual = cxGrid5->currentIndex();
    const int colunas = modelo->columnCount();
    if (!atual.isValid() || colunas == 0) {
        if (enter) return false;
        ui::focusNextControl(cxGrid5, tab);
        return true;
    }
    int linha = atual.row();
    int coluna = atual.column();
    if (enter) {
        // Enter stays in the row, going round to its first cell.
        coluna = coluna + 1 < colunas ? coluna + 1 : 0;
    } else if (tab) {
        if (++coluna == colunas) {
            coluna = 0;
            ++linha;
        }
    } else if (--coluna < 0) {
        coluna = colunas - 1;
        --linha;
    }
    if (linha >= modelo->rowCount() && modelo->canFetchMore({})) modelo->fetchMore({});
    if (linha < 0 || linha >= modelo->rowCount()) {
        // Past the last cell (or before the first) the keyboard leaves the list.
        ui::focusNextControl(cxGrid5, tab);
        return true;
    }
    cxGrid5->setCurrentIndex(modelo->index(linha, coluna));
    return true;
}

void TF_Detalhe_Solicitacao_Compra2_Novo::Q_AnexosBeforePost(db::Query& q) {
    // Files come only through the add button, with their key: a row without one is never written.
    if (q.fieldByName(kChave).isNull()) q.cancel();
}

void TF_Detalhe_Solicitacao_Compra2_Novo::Q_AnexosAfterPost(db::Query& q) { gravaAlteracoes(q); }

void TF_Detalhe_Solicitacao_Compra2_Novo::Q_AnexosAfterDelete(db::Query& q) { gravaAlteracoes(q); }
