// Page "Anexos" of the requisition detail window, driven through the list window over the fixture
// database with the scripted interaction and file dialog: attaching (a new requisition stored
// first), the list's description and supplier flag settled at once, removal, opening a private
// copy with the desktop, the hostile stored names, the files that may run a program, the size
// limit, an approved requisition and a database error. Also the file rules on their own: the plain
// name, the executable kinds and the size setting.

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "UiTestSupport.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "requisitions/AnexosArquivos.h"
#include "requisitions/TF_Detalhe_Solicitacao_Compra2_Novo.h"
#include "requisitions/TF_Solicitacao_Compra2_Novo.h"
#include "server/Session.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace that holds QString. The two macros open and close that namespace when Qt is built with
// one and expand to nothing otherwise. With it a failed comparison shows the text in quotes
// instead of a list of single characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using Detalhe = TF_Detalhe_Solicitacao_Compra2_Novo;
namespace anexos = requisitions::anexos;

// An environment variable set for one scope, then given back as it was.
class Ambiente {
  public:
    // An empty optional means "not set", which differs from a variable set to an empty text. The
    // old value is saved before the new one is written, and only when there was one. The name is
    // kept as a bare pointer, so it must outlive the object; the callers pass string literals.
    Ambiente(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        set(value);
    }
    // Two objects on the same variable must end in the reverse order of their making, or the outer
    // value is put back too early and then overwritten. Scopes inside a test body give that order,
    // because the body ends before TearDown releases the fixture's own objects.
    ~Ambiente() { set(old_); }
    // A copy would give the old value back twice, the second time perhaps over a value set in
    // between.
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;

  private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    const char* name_;
    std::optional<QByteArray> old_;
};

// Every byte value, several times over: a file that text handling of any kind would spoil.
QByteArray binario(int size) {
    QByteArray bytes(size, '\0');
    // Since 7 is odd, i * 7 runs through all 256 byte values once in each block of 256, zero and
    // line ends among them. The term i / 256 shifts each block by one, so blocks differ: byte 0 is
    // 0, byte 1 is 7 and byte 256 is (1792 + 1) & 0xFF = 1. A lost, repeated or swapped block
    // therefore shows in a comparison.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Gives a marker text when the file cannot be opened, so that a missing file is not mistaken for
// an empty one. The test of the empty attachment depends on that difference.
QByteArray leArquivo(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll();
}

// Uses lstat, which describes a link itself and not what it points to; with stat, a link left in
// place of the copy would pass as a regular file. The result holds the file type as well as the
// permissions, so callers mask it with 0777 or 0111. A path that does not exist gives 0, which
// fails S_ISREG.
mode_t modo(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode;
}

// The tests share one pattern. The list window is opened, a callback for the detail window and the
// answers to its questions are queued in script, and a button of the list opens the detail window,
// where the callback works. Afterwards the table is read with separate queries, so that what was
// stored is compared and not what the window shows. The accessors d(), q() and a() dereference
// lista without a check, so abreLista must come first.
class AttachmentsTest : public uitest::UiTest {
  protected:
    // The base class goes first, because the database file, the connection and the temporary
    // folder used below come from it. The environment is set before a test opens a window, so the
    // module meets it from the start.
    void SetUp() override {
        UiTest::SetUp();
        // The module works as a buyer of company 1 (employee 100, ANA SILVA).
        server::SessionOptions options;
        options.user = "COMPRADOR";
        userSession = server::Session::open(file, options);
        // From here the connection works through the handle of userSession and does not own it, so
        // the session has to stay open for as long as the connection is in use. The user name of
        // this session is what the tests later expect in USUARIO.
        db->adoptHandle(userSession->handle());

        // Everything the module writes for viewing goes below a temporary folder of this test.
        base = QString::fromStdString(dir.file("area"));
        QDir().mkpath(base + QStringLiteral("/tmp"));
        // Qt takes its temporary folder from TMPDIR on Unix. The folder is made first, since the
        // module is expected to create its own folder below it and not the temporary folder
        // itself.
        tmpdir = std::make_unique<Ambiente>("TMPDIR", QFile::encodeName(base + QStringLiteral("/tmp")));
        // A limit set in the environment of whoever runs the tests would change the results, so
        // the variable is removed here and given back in TearDown.
        limite = std::make_unique<Ambiente>("SOLICITACAO_ANEXO_TAMANHO_MAXIMO_MB", std::nullopt);
        // Just the path where the module is expected to put its copies, with the effective user's
        // number in the name. Nothing is created here: some tests first put a folder or a link of
        // their own under this name.
        privada = base + QStringLiteral("/tmp/solicitacao-anexos-%1").arg(::geteuid());

        // Material 40, stocked in warehouse 1 and released, with nothing pending: a new requisition
        // of it passes every save rule without a question.
        exec(
            "INSERT INTO DUDEV_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, CODIGO_GRUPO, "
            "CODIGO_UNIDADE_MEDIDA, CODIGO_IDENTIFICACAO, CODIGO_ALMOXARIFADO, APLICACAO_DIRETA, "
            "TIPO_MATERIAL, "
            "DATA_VISTO) VALUES (40, 'CONECTOR WAGO', 1, 1, 'UN', 1, 1, 0, 'P', SYSDATE)");
        exec(
            "INSERT INTO DUDEV_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
            "FATOR_CONVERSAO, UNIDADE_DEFAULT) VALUES (40, 'UN', 1, 1)");
        exec("INSERT INTO DUDEV_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (40, 1, 1)");
    }
    // The order matters: the windows and their queries go before the base class takes down the
    // connection, and the session goes after it. The environment is given back last, so that
    // closing the windows still happens under the test's own settings.
    void TearDown() override {
        lista.reset();
        UiTest::TearDown();
        userSession.reset();  // after the connection that adopted it
        limite.reset();
        tmpdir.reset();
    }

    void exec(const std::string& sql) { host->prepare(sql)->execute(); }

    // A failed ASSERT leaves this helper and not the test that called it; the caller goes on. When
    // lista already holds a window, the assignment builds the new one before the old one is
    // destroyed, so a test that needs the old one closed first must reset lista itself.
    void abreLista() {
        lista = std::make_unique<TF_Solicitacao_Compra2_Novo>();
        ASSERT_TRUE(uitest::showActive(*lista));
        ASSERT_TRUE(lista->Q_Solicitacao_Compra.active());
    }
    Detalhe& d() { return *lista->Detalhe; }
    db::Query& q() { return lista->Q_Solicitacao_Compra; }
    db::Query& a() { return d().Q_Anexos; }
    // The grid's model hands out its rows in portions, so rowCount is complete only once they have
    // all been fetched. Several tests call this for that effect alone, before clicking a cell
    // whose row might not be in the model yet.
    QAbstractItemModel* grade() {
        QAbstractItemModel* m = d().cxGrid5->model();
        while (m->canFetchMore({})) m->fetchMore({});
        return m;
    }

    // Leaves the list's cursor on the requisition found, which is the row the list's buttons then
    // work on. Only the number is compared, not the year. When nothing matches the cursor ends
    // past the last row, so callers assert the result.
    bool seleciona(int numero) {
        for (q().first(); !q().eof(); q().next())
            if (q().fieldByName(QStringLiteral("NUMERO_SOLICITACAO")).asInteger() == numero) return true;
        return false;
    }
    // Makes the attachment with this key the current row of the window's list.
    bool anexoAtual(qint64 id) {
        // Starts from the first row and moves the window's own cursor, so the current row changes
        // even when the key is not found. Callers assert the result before they press a button
        // that works on the current row.
        for (a().first(); !a().eof(); a().next())
            if (a().fieldByName(QStringLiteral("ID_SOLICITACAO_COMPRA_ANEXOS")).asInteger() == id)
                return true;
        return false;
    }

    // Opens requisition `numero` for change and runs `acao` in the window, on its page "Anexos";
    // the window is then left with Sair. `roteiro` scripts what the window will ask meanwhile.
    void naJanela(int numero, const std::function<void(QWidget&)>& acao,
                  const std::function<void()>& roteiro = {}) {
        abreLista();
        ASSERT_TRUE(seleciona(numero));
        // Queued before the click on B_Altera, because that click opens the window and comes back
        // only when the window is closed. For the same reason the lambda may hold references to
        // this function's arguments.
        script.modal([&](QWidget& w) {
            EXPECT_TRUE(uitest::showActive(w));
            d().PageControl1->setCurrentWidget(d().Anexos);
            acao(w);
            // An ASSERT that fails inside acao returns from acao alone, so the window is still
            // closed here and the test does not hang. The check on visibility leaves out a window
            // that acao has already closed.
            if (w.isVisible()) d().B_Sair->click();
            return 0;
        });
        // The script runs after the window's callback is queued and before the click, so the
        // answers are in place by the time something is asked.
        if (roteiro) roteiro();
        lista->B_Altera->click();
    }

    // A file to attach, in a folder of its own.
    QString origem(const QString& name, const QByteArray& content) {
        // The folder's name has dots of its own. Code that looked for the extension in the whole
        // path, or failed to drop the folder, would give a wrong stored name.
        const QString folder = base + QStringLiteral("/origem/pasta.com.pontos");
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // The file is closed, and its bytes written out, when f is destroyed on return, so the
        // caller gets the path of a finished file. A second call with the same name overwrites the
        // first file.
        return f.fileName();
    }

    // A stored attachment of requisition 1, put there by another program.
    void guardaAnexo(qint64 id, const QString& nome, const QByteArray& content) {
        // The key must not clash with the fixture's attachments, which use 1 to 3. The tests call
        // this before naJanela, so the row is there when the window reads its list.
        auto stmt = host->prepare(
            "INSERT INTO DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS (ID_SOLICITACAO_COMPRA_ANEXOS, ANO_SOLICITACAO, "
            "NUMERO_SOLICITACAO, NOME_ARQUIVO, ANEXO, ENVIAR_FORNECEDOR, USUARIO, DATA) VALUES (:ID, 2020, "
            "1, "
            ":NOME, :ANEXO, 1, 'GERENTE', SYSDATE)");
        stmt->bind("ID", server::Value::integer(id));
        stmt->bind("NOME", server::Value::text(nome.toStdString()));
        stmt->bind("ANEXO", server::Value::blob(server::Blob(content.begin(), content.end())));
        stmt->execute();
    }

    // One column of a stored attachment as text ("-" when there is no such attachment).
    std::string anexo(qint64 id, const char* column) {
        // MAX without GROUP BY gives one row even when nothing matches, and NVL turns its null
        // into "-". A missing attachment and a null column therefore look the same; a test that
        // needs to tell them apart reads a column that is filled, such as NOME_ARQUIVO. The column
        // goes into the SQL as it stands, so it may also be an expression, as with the formatted
        // DATA.
        return scalar(
                   "SELECT NVL(MAX(TO_CHAR(" + std::string(column) +
                   ")), '-') FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS WHERE ID_SOLICITACAO_COMPRA_ANEXOS = " +
                   std::to_string(id))
            .asText();
    }
    // Reads the column as bytes, without a conversion to text on the way that could alter them. A
    // missing row gives a marker and an empty file gives no bytes, so the two cannot be confused.
    QByteArray conteudo(qint64 id) {
        db::Query read;
        read.setSql({QStringLiteral("SELECT ANEXO FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS"),
                     QStringLiteral(" WHERE ID_SOLICITACAO_COMPRA_ANEXOS = :ID")});
        read.paramByName(QStringLiteral("ID")).setAsInteger(id);
        read.open();
        return read.isEmpty() ? QByteArray("<none>") : read.field(0).asBytes();
    }
    long long anexosDe(int numero) {
        return scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS WHERE NUMERO_SOLICITACAO = " +
                      std::to_string(numero))
            .asInteger();
    }
    // Works like anexo, on the requisition's own row: "-" stands for a null column as well as for
    // no row at all. The test of deletion asks for NUMERO_SOLICITACAO, so there "-" means that the
    // row is gone.
    std::string gravado(int numero, const char* column) {
        return scalar("SELECT NVL(MAX(TO_CHAR(" + std::string(column) +
                      ")), '-') FROM DUDEV_MAT.SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = " +
                      std::to_string(numero))
            .asText();
    }

    // Every file below the test's area, except inside the private folder given.
    QStringList arquivosFora(const QString& folder) {
        QStringList out;
        // Hidden files have to be listed, since one of the hostile names is .bashrc. The search
        // goes into subfolders but not through links to folders.
        QDirIterator it(base, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The slash keeps out just the contents of the folder itself. A neighbour whose name
            // merely begins the same way, such as the folder's name followed by "-" and more, is
            // still listed.
            if (!path.startsWith(folder + QLatin1Char('/'))) out << path;
        }
        // A directory is read in no fixed order, and two of these lists are compared as a whole,
        // before and after.
        out.sort();
        return out;
    }

    // Sends real key events to the control instead of setting its text, so whatever the window
    // does on typing happens too. Selecting the old text first makes the typed one replace it.
    static void digita(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Lets the event loop run three times, so that work queued by a click, and work queued in turn
    // by that, is done before the test looks at the result.
    static void assenta() {
        for (int i = 0; i < 3; ++i) QTest::qWait(1);
    }

    // The fields of a new requisition of material 40 that the rules and the table need, typed where
    // the window offers them (the commitment of a stock requisition is the rules' to choose).
    void preencheNova() {
        // Empty or 0: no company chosen in the list, and no current company in this session.
        const auto seVazio = [&](const char* field, const QVariant& value) {
            // Writes to the field only when it is null or 0, so a value the window has already
            // chosen is kept.
            db::Field& f = q().fieldByName(QLatin1String(field));
            if (f.isNull() || f.asString() == QLatin1String("0")) f.setValue(value);
        };
        seVazio("CODIGO_EMPRESA", 1);
        seVazio("CODIGO_FUNCIONARIO", 100);
        digita(d().DBEdit2, QStringLiteral("40"));
        d().DBEdit5->setFocus(Qt::TabFocusReason);  // leaving the material runs its check
        digita(d().DBEdit3, QStringLiteral("5"));
        // Moving the focus away again ends the editing of DBEdit3, so its value is in the record
        // before the fields below are looked at. Those two are filled last, after the material's
        // check, so that whatever the check may have put there stays.
        d().DBEdit5->setFocus(Qt::TabFocusReason);
        seVazio("CODIGO_ALMOXARIFADO", 1);
        // A date far ahead does not slip into the past as the years go by. An invalid QTime with a
        // valid date gives midnight.
        seVazio("PREVISAO_ENTREGA", QDateTime(QDate(2099, 1, 15), QTime()));
    }

    // Types `text` into the description cell of the current row (the editor stays open).
    void digitaDescricao(const QString& text) {
        ui::DbGrid* grid = d().cxGrid5;
        grid->setFocus(Qt::OtherFocusReason);
        // Record numbers count from 1 and model rows from 0, so record 2 is row 1. Column 0 is the
        // description.
        grid->setCurrentIndex(grid->model()->index(a().recNo() - 1, 0));
        // For "Proposta" the grid gets the P, which opens the editor, and the editor then gets
        // "roposta". The text must not be empty, and its first character must exist in Latin-1.
        QTest::keyClick(grid, text.at(0).toLatin1());  // the first key opens the cell's editor
        QWidget* editor = QApplication::focusWidget();
        // If no editor had opened, the focus would still be on the grid and the rest of the keys
        // would go there, so the helper stops here.
        ASSERT_NE(editor, grid);
        QTest::keyClicks(editor, text.mid(1));
    }
    // Clicks a cell of the list, as a person would.
    void clica(int row, int column) {
        ui::DbGrid* grid = d().cxGrid5;
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        // visualRect is in the coordinates of the viewport, so the event must go there and not to
        // the grid. In the supplier column the click falls on the tick box and flips the flag; in
        // a column that is neither typed nor ticked it just moves to that row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
        assenta();
    }

    QString base;
    QString privada;
    std::unique_ptr<Ambiente> tmpdir;
    std::unique_ptr<Ambiente> limite;
    // Owns the handle that the connection adopted, so it is released only after the base class has
    // finished with the connection.
    std::unique_ptr<server::Session> userSession;
    std::unique_ptr<TF_Solicitacao_Compra2_Novo> lista;
};

// --- the page ------------------------------------------------------------------------------------

TEST_F(AttachmentsTest, PageHasItsGridButtonsAndMenu) {
    naJanela(1, [&](QWidget&) {
        ui::DbGrid* grid = d().cxGrid5;
        // Stops here on a different count, since the loop below uses the same index for the grid's
        // columns and for the table of five expected ones.
        ASSERT_EQ(grid->columnCount(), 5);
        const struct {
            const char* field;
            const char* title;
            int width;
        } columns[] = {{"OBSERVACAO", "Descrição", 285},
                       {"NOME_ARQUIVO", "Nome Arquivo", 146},
                       {"ENVIAR_FORNECEDOR", "Envia p/ Fornecedor", 124},
                       {"USUARIO", "Usuário", 101},
                       {"DATA", "Data", 71}};
        QAbstractItemModel* m = grade();
        ASSERT_EQ(m->rowCount(), 2) << "the two files of requisition 1";
        for (int c = 0; c < 5; ++c) {
            const ui::GridColumn column = grid->column(c);
            EXPECT_EQ(column.fieldName, QLatin1String(columns[c].field));
            EXPECT_EQ(column.title, QString::fromUtf8(columns[c].title));
            EXPECT_EQ(column.width, columns[c].width) << columns[c].field;
            EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                      Qt::AlignCenter);
        }
        // Only the description is typed and the supplier flag ticked; the rest is the file's own.
        EXPECT_TRUE(m->flags(m->index(0, 0)).testFlag(Qt::ItemIsEditable));
        EXPECT_TRUE(m->flags(m->index(0, 2)).testFlag(Qt::ItemIsUserCheckable));
        for (int c : {1, 3, 4}) {
            EXPECT_FALSE(m->flags(m->index(0, c)).testFlag(Qt::ItemIsEditable)) << c;
            EXPECT_FALSE(m->flags(m->index(0, c)).testFlag(Qt::ItemIsUserCheckable)) << c;
        }
        // Row 0 is attachment 1, which goes to the supplier, and row 1 is attachment 2, which does
        // not. Other tests rely on this order when they click a row by its number.
        EXPECT_EQ(m->index(0, 1).data().toString(), "orcamento.v2.pdf");
        EXPECT_EQ(m->index(0, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(m->index(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(m->index(0, 3).data().toString(), "COMPRADOR");

        EXPECT_EQ(d().B_AdicionaAnexo->toolTip(), "Adiciona Anexo");
        EXPECT_EQ(d().B_ExcluiAnexo->toolTip(), "Exclui Anexo");
        EXPECT_EQ(d().B_VisualizaAnexo->toolTip(), "Visualizar Anexo");
        // Top to bottom on the right of the grid.
        const int x = grid->mapTo(d().Anexos, QPoint(grid->width(), 0)).x();
        EXPECT_GE(d().B_AdicionaAnexo->x(), x);
        EXPECT_LT(d().B_AdicionaAnexo->y(), d().B_ExcluiAnexo->y());
        EXPECT_LT(d().B_ExcluiAnexo->y(), d().B_VisualizaAnexo->y());

        QStringList items;
        // Hidden entries are left out, so the comparison covers what a person sees, in its order.
        // The ampersand marks the access key, and an entry without a shortcut ends in a bare bar.
        for (QAction* item : d().PopupMenu2->actions())
            if (item->isVisible()) items << item->text() + QLatin1Char('|') + item->shortcut().toString();
        EXPECT_EQ(items, (QStringList{"&Adiciona|Ins", "&Exclui|Ctrl+Del", "Visualiza Anexo|"}));
        EXPECT_FALSE(d().Modifica1->isVisible());
    });
}

// --- attaching -----------------------------------------------------------------------------------

TEST_F(AttachmentsTest, NewRequisitionIsStoredFirstAndItsFileOpensAgainByteForByte) {
    abreLista();
    // More than 65,536 bytes, so a length kept in 16 bits or a single 64 KB block would cut the
    // file short.
    const QByteArray dados = binario(70000);
    const QString arquivo = origem(QStringLiteral("relatorio.final.v2.pdf"), dados);
    const long long requisicoesAntes =
        scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA").asInteger();
    int numero = 0;
    qint64 chave = 0;
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        // The number is noted while the requisition is still unsaved, and the later queries look
        // for it, which also shows that the save kept the number on the screen.
        numero = d().DBEdit7->text().toInt();
        preencheNova();
        d().PageControl1->setCurrentWidget(d().Anexos);
        EXPECT_TRUE(a().isEmpty());

        // The dialog cancelled: the requisition is stored all the same, and no file.
        d().B_AdicionaAnexo->click();
        EXPECT_EQ(gravado(numero, "CODIGO_MATERIAL"), "40") << "stored with its number before any file";
        EXPECT_EQ(q().state(), db::DataSetState::Edit) << "and back in edit state";
        EXPECT_EQ(anexosDe(numero), 0);
        EXPECT_TRUE(a().isEmpty());
        EXPECT_EQ(a().state(), db::DataSetState::Browse) << "an empty list gets no row to edit";

        // A file chosen: stored whole under its own name, with the folder dropped.
        d().B_AdicionaAnexo->click();
        EXPECT_EQ(anexosDe(numero), 1);
        EXPECT_FALSE(a().isEmpty());
        // The callback returns an int, and ASSERT works just in functions that return nothing. So
        // the condition is first reported with EXPECT and then leaves by hand, since the lines
        // below need a current row.
        if (a().isEmpty()) return 0;
        EXPECT_EQ(a().state(), db::DataSetState::Edit) << "ready for its description";
        chave = a().fieldByName(QStringLiteral("ID_SOLICITACAO_COMPRA_ANEXOS")).asInteger();
        EXPECT_GT(chave, 3) << "after the fixture's three attachments";
        QAbstractItemModel* m = grade();
        EXPECT_EQ(m->rowCount(), 1);
        EXPECT_EQ(m->index(0, 1).data().toString(), "relatorio.final.v2.pdf");
        EXPECT_EQ(m->index(0, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(m->index(0, 3).data().toString(), "COMPRADOR");
        EXPECT_TRUE(m->index(0, 0).data().toString().isEmpty());

        // The description typed in the list goes with the window's save.
        digitaDescricao(QStringLiteral("Proposta"));
        d().B_Grava->click();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    // The names are handed out in this order, one for each dialog. An empty name stands for a
    // cancelled dialog, so the first click stores the requisition alone and the second adds the
    // file.
    script.fileName(QString()).fileName(arquivo);
    lista->B_Novo->click();

    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(script.fileDialogs().size(), 2u);
    // The requisition is saved twice, by the first click on B_AdicionaAnexo and by B_Grava. One
    // more row than before shows that the second save changed the row and did not insert another.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA").asInteger(), requisicoesAntes + 1)
        << "stored once, changed after";
    EXPECT_EQ(anexo(chave, "NUMERO_SOLICITACAO"), std::to_string(numero));
    EXPECT_EQ(anexo(chave, "ANO_SOLICITACAO"), gravado(numero, "ANO_SOLICITACAO"));
    EXPECT_EQ(anexo(chave, "NOME_ARQUIVO"), "relatorio.final.v2.pdf");
    EXPECT_EQ(anexo(chave, "ENVIAR_FORNECEDOR"), "1");
    EXPECT_EQ(anexo(chave, "USUARIO"), "COMPRADOR");
    EXPECT_EQ(anexo(chave, "OBSERVACAO"), "Proposta");
    EXPECT_EQ(anexo(chave, "TO_CHAR(DATA, 'YYYY-MM-DD HH24:MI:SS')"),
              scalar("SELECT TO_CHAR(TRUNC(SYSDATE), 'YYYY-MM-DD HH24:MI:SS') FROM DUAL").asText())
        << "the server's date without its time";
    EXPECT_EQ(conteudo(chave), dados) << "byte for byte";

    // Opened again from the list: the same bytes reach the desktop.
    ASSERT_TRUE(seleciona(numero));
    // Forgets what the first window recorded, so the count of opened documents below belongs to
    // this second window alone.
    script.clearRecords();
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        d().PageControl1->setCurrentWidget(d().Anexos);
        d().B_VisualizaAnexo->click();
        d().B_Sair->click();
        return 0;
    });
    lista->B_Altera->click();
    ASSERT_EQ(script.openedDocuments().size(), 1u);
    EXPECT_EQ(script.openedDocuments()[0], privada + QStringLiteral("/relatorio.final.v2.pdf"));
    EXPECT_EQ(leArquivo(script.openedDocuments()[0]), dados);
}

TEST_F(AttachmentsTest, InsInTheListAddsAFileAndACancelledDialogStoresNothing) {
    naJanela(
        1,
        [&](QWidget&) {
            const int numero = d().DBEdit7->text().toInt();
            ASSERT_TRUE(anexoAtual(2));
            d().cxGrid5->setFocus(Qt::OtherFocusReason);
            // Ins has two meanings: in the list it attaches a file, elsewhere in the window it is
            // the shortcut of Novo1. The focus is put on the grid first, and the unchanged number
            // and edit state below show that the second meaning did not fire as well.
            QTest::keyClick(d().cxGrid5, Qt::Key_Insert);
            EXPECT_EQ(script.fileDialogs().size(), 1u) << "Ins in the list asks for a file";
            EXPECT_EQ(q().state(), db::DataSetState::Edit) << "no new requisition was started";
            EXPECT_EQ(d().DBEdit7->text().toInt(), numero);
            EXPECT_EQ(anexosDe(1), 2);
            EXPECT_EQ(a().recordCount(), 2);
            EXPECT_EQ(a().state(), db::DataSetState::Edit) << "the list re-opened, its row ready to type";

            // A name that names no file is passed over the same way.
            d().B_AdicionaAnexo->click();
            EXPECT_EQ(anexosDe(1), 2);
            // Outside the list Ins still starts a new requisition (not asked for here).
            EXPECT_EQ(d().Novo1->shortcut(), QKeySequence(Qt::Key_Insert));
        },
        [&] { script.fileName(QString()).fileName(base + QStringLiteral("/nao-existe.pdf")); });
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(AttachmentsTest, AFileOverTheSizeLimitIsRefusedBeforeItIsRead) {
    // Covers the fixture's own setting until the end of the test body; the variable is then unset
    // again before TearDown runs.
    const Ambiente umMega("SOLICITACAO_ANEXO_TAMANHO_MAXIMO_MB", QByteArray("1"));
    // One byte over 1 MB, that is 1,048,577 bytes, against 1,048,576 in the next file. The pair
    // pins the limit as inclusive.
    const QString grande = origem(QStringLiteral("grande.bin"), binario(1024 * 1024 + 1));
    const QString cabe = origem(QStringLiteral("cabe.bin"), binario(1024 * 1024));
    naJanela(
        1,
        [&](QWidget&) {
            d().B_AdicionaAnexo->click();
            ASSERT_EQ(script.messages().size(), 1u);
            EXPECT_EQ(script.messages()[0].icon, ui::MessageIcon::Warning);
            // 1,048,577 bytes are about 1.000001 MB. The expected text says 1,01, so the size is
            // rounded up at the second decimal; rounded to the nearest, it would read 1,00 and the
            // message would contradict itself.
            EXPECT_EQ(
                script.messages()[0].text,
                "O arquivo \"grande.bin\" tem 1,01 MB, mais do que o tamanho máximo permitido para um anexo "
                "(1 MB).\nNada foi anexado.");
            EXPECT_EQ(anexosDe(1), 2) << "nothing stored";

            d().B_AdicionaAnexo->click();
            EXPECT_EQ(anexosDe(1), 3) << "a file of exactly the limit is taken";
            EXPECT_EQ(a().fieldByName(QStringLiteral("NOME_ARQUIVO")).asString(), "cabe.bin")
                << "the new file's row is the one ready for a description";
            EXPECT_EQ(a().state(), db::DataSetState::Edit);
        },
        [&] { script.fileName(grande).fileName(cabe); });
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(AttachmentsTest, DatabaseErrorsOfTheAttachmentsReachTheErrorWindow) {
    // Two versions of the same obstacle, the first in SQLite's syntax and the second in
    // PostgreSQL's. SQLite needs one trigger for inserting and another for changing, while
    // PostgreSQL takes both events in one. The fixture's rows are already stored and stay as they
    // are; from here on an insert or update of the table fails with the given text.
    native(
        "CREATE TRIGGER SEM_DIREITO BEFORE INSERT ON DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS "
        "BEGIN SELECT RAISE(ABORT, 'ORA-01031: insufficient privileges'); END;"
        "CREATE TRIGGER SEM_ALTERAR BEFORE UPDATE ON DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS "
        "BEGIN SELECT RAISE(ABORT, 'ORA-01031: insufficient privileges'); END",
        "CREATE FUNCTION dudev_mat.sem_direito() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION 'ORA-01031: insufficient privileges'; END$$;"
        "CREATE TRIGGER sem_direito BEFORE INSERT OR UPDATE ON dudev_mat.solicitacao_compra_anexos "
        "FOR EACH ROW EXECUTE FUNCTION dudev_mat.sem_direito()");
    const QString nota = origem(QStringLiteral("nota.txt"), "abc");
    naJanela(
        1,
        [&](QWidget&) {
            d().B_AdicionaAnexo->click();
            ASSERT_EQ(errorTexts().size(), 1);
            EXPECT_TRUE(errorTexts()[0].contains(QLatin1String("ORA-01031")))
                << errorTexts()[0].toStdString();
            EXPECT_EQ(anexosDe(1), 2);

            // A refused change is shown, and the list goes back to what the table holds.
            ASSERT_TRUE(anexoAtual(1));
            // The row may still be in edit state after the failed attachment. Cancelling it makes
            // the click below the only change that reaches the database.
            if (a().state() != db::DataSetState::Browse) a().cancel();
            grade();
            clica(0, 2);
            ASSERT_EQ(errorTexts().size(), 2);
            EXPECT_TRUE(errorTexts()[1].contains(QLatin1String("ORA-01031")));
            EXPECT_EQ(anexo(1, "ENVIAR_FORNECEDOR"), "1");
            EXPECT_EQ(grade()->index(0, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
            // Neither a waiting change nor an open transaction may remain, or a later save would
            // send the refused change again.
            EXPECT_FALSE(a().updatesPending());
            EXPECT_FALSE(db->inTransaction());
        },
        [&] { script.fileName(nota); });
}

// --- the list's own changes ------------------------------------------------------------------------

TEST_F(AttachmentsTest, FlagAndDescriptionAreStoredAtOnceAndSurviveADiscardedRequisitionEdit) {
    naJanela(
        1,
        [&](QWidget&) {
            // A change of the requisition, to be discarded.
            d().PageControl1->setCurrentWidget(d().TabSheet1);
            // Leaves the requisition itself with an unsaved change, so that leaving the window
            // asks whether to save. The answer No must throw away this change and none of those
            // made in the list.
            digita(d().DBEdit5, QStringLiteral("SIEMENS"));
            d().PageControl1->setCurrentWidget(d().Anexos);
            grade();

            // Unticking "Envia p/ Fornecedor" of the first file is in the table at once.
            clica(0, 2);
            EXPECT_EQ(anexo(1, "ENVIAR_FORNECEDOR"), "0");
            EXPECT_EQ(a().state(), db::DataSetState::Browse);

            // A description typed for the second file is stored when its row is left.
            ASSERT_TRUE(anexoAtual(2));
            digitaDescricao(QStringLiteral("Foto da placa"));
            EXPECT_EQ(anexo(2, "OBSERVACAO"), "-") << "not before the row is left";
            // Column 1 is neither typed nor ticked, so this click does nothing but leave the
            // second row, and that is what stores its description.
            clica(0, 1);
            EXPECT_EQ(anexo(2, "OBSERVACAO"), "Foto da placa");
            EXPECT_FALSE(a().updatesPending());

            // One still in its cell when the window is left is kept as well.
            digitaDescricao(QStringLiteral("Orcamento revisto"));
        },
        [&] { script.answer(ui::Answer::No); });  // "Dados alterados. Deseja gravar o registro?"
    EXPECT_EQ(script.messageTexts(), QStringList{"Dados alterados. Deseja gravar o registro?"});
    EXPECT_EQ(gravado(1, "MARCA"), "PIRELLI") << "the requisition's change discarded";
    EXPECT_EQ(anexo(1, "ENVIAR_FORNECEDOR"), "0");
    EXPECT_EQ(anexo(2, "OBSERVACAO"), "Foto da placa");
    EXPECT_EQ(anexo(1, "OBSERVACAO"), "Orcamento revisto");
}

TEST_F(AttachmentsTest, RemovalAsksOnceAndOnlyForAStoredRow) {
    naJanela(
        1,
        [&](QWidget&) {
            ASSERT_TRUE(anexoAtual(2));
            // The queued answers are used in order: No here, Yes on the next click, and the last
            // Yes for Ctrl+Del further down. A question asked where none is expected would raise
            // the message count, which is compared after each step.
            d().B_ExcluiAnexo->click();  // No
            EXPECT_EQ(anexosDe(1), 2);
            d().B_ExcluiAnexo->click();  // Yes
            EXPECT_EQ(anexo(2, "NOME_ARQUIVO"), "-") << "removed from the table at once";
            EXPECT_EQ(grade()->rowCount(), 1);
            EXPECT_EQ(script.messages().size(), 2u);
            for (const auto& m : script.messages()) {
                EXPECT_EQ(m.text, "Deseja excluir o arquivo?");
                EXPECT_EQ(m.icon, ui::MessageIcon::Question);
                EXPECT_EQ(m.buttons, ui::Buttons::YesNo);
            }

            // A row without a key (never stored) is not asked about, and never written.
            a().insert();
            d().B_ExcluiAnexo->click();
            EXPECT_EQ(script.messages().size(), 2u);
            a().fieldByName(QStringLiteral("OBSERVACAO")).setAsString(QStringLiteral("sem chave"));
            a().post();
            EXPECT_EQ(anexosDe(1), 1);
            EXPECT_FALSE(a().updatesPending());

            // Ctrl+Del in the list removes too; an empty list asks nothing.
            d().cxGrid5->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(d().cxGrid5, Qt::Key_Delete, Qt::ControlModifier);  // Yes
            EXPECT_EQ(anexosDe(1), 0);
            EXPECT_TRUE(a().isEmpty());
            d().B_ExcluiAnexo->click();
            EXPECT_EQ(script.messages().size(), 3u);
        },
        [&] { script.answer(ui::Answer::No).answer(ui::Answer::Yes).answer(ui::Answer::Yes); });
    EXPECT_EQ(anexosDe(2), 1) << "another requisition's file is untouched";
}

// --- opening -------------------------------------------------------------------------------------

TEST_F(AttachmentsTest, OpeningWritesAPrivateCopyThatNeverFollowsALinkAndAsksTheDesktop) {
    // A link someone placed where the copy goes, pointing at a file of theirs.
    QDir().mkpath(privada);
    ::chmod(QFile::encodeName(privada).constData(), 0700);
    const QString alheio = base + QStringLiteral("/alheio.txt");
    QFile f(alheio);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("intocado");
    f.close();
    ASSERT_TRUE(QFile::link(alheio, privada + QStringLiteral("/orcamento.v2.pdf")));

    naJanela(1, [&](QWidget&) {
        ASSERT_TRUE(anexoAtual(1));
        d().B_VisualizaAnexo->click();
        d().B_VisualizaAnexo->click();  // the module's own earlier copy is replaced
    });
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    const QString copia = privada + QStringLiteral("/orcamento.v2.pdf");
    EXPECT_EQ(script.openedDocuments(), (std::vector<QString>{copia, copia}));
    EXPECT_EQ(leArquivo(alheio), "intocado") << "the link was replaced, not followed";
    // modo does not follow links, so this fails if the link is still there, even when the file
    // behind it is a regular one.
    EXPECT_TRUE(S_ISREG(modo(copia)));
    EXPECT_EQ(modo(copia) & 0777, 0600u) << "the owner's only, never executable";
    EXPECT_EQ(modo(privada) & 0777, 0700u);
    EXPECT_EQ(leArquivo(copia), QByteArray("%PDF"));
}

TEST_F(AttachmentsTest, AUsualFolderThatIsNotTheUsersAloneIsNeverWrittenInto) {
    // The usual folder's name taken by a link to a folder open to everyone.
    const QString aberta = base + QStringLiteral("/aberta");
    QDir().mkpath(aberta);
    // The module must notice that the name is a link, though the link leads to a real folder that
    // could be written into. It then uses a new folder whose name begins with the usual one and a
    // dash, as checked below.
    ASSERT_TRUE(QFile::link(aberta, privada));
    naJanela(1, [&](QWidget&) {
        ASSERT_TRUE(anexoAtual(2));
        d().B_VisualizaAnexo->click();
    });
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(script.openedDocuments().size(), 1u);
    const QFileInfo copia(script.openedDocuments()[0]);
    EXPECT_EQ(copia.fileName(), "foto.jpg");
    EXPECT_TRUE(QDir(aberta).isEmpty()) << "nothing written through the link";
    EXPECT_TRUE(copia.path().startsWith(privada + QLatin1Char('-'))) << copia.path().toStdString();
    EXPECT_EQ(modo(copia.path()) & 0777, 0700u);
    EXPECT_EQ(leArquivo(copia.filePath()), QByteArray("\xFF\xD8\xFF"));
}

TEST_F(AttachmentsTest, AFolderThatCannotBeWrittenReachesTheErrorWindowAndOpensNothing) {
    // The temporary folder is a file: nothing can be created below it.
    const QString arquivo = base + QStringLiteral("/arquivo");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Replaces the fixture's TMPDIR for this test body. Creating a folder below a plain file fails
    // even for root, whom a folder without write permission would not stop.
    const Ambiente tmp("TMPDIR", QFile::encodeName(arquivo));
    naJanela(1, [&](QWidget&) { d().B_VisualizaAnexo->click(); });
    ASSERT_EQ(errorTexts().size(), 1);
    EXPECT_TRUE(
        errorTexts()[0].startsWith(QStringLiteral("Não foi possível criar a pasta temporária dos anexos")))
        << errorTexts()[0].toStdString();
    EXPECT_TRUE(script.openedDocuments().empty());
}

TEST_F(AttachmentsTest, HostileStoredNamesOnlyEverNameAFileInThePrivateFolder) {
    const QString alvo = base + QStringLiteral("/alvo/passwd");
    QDir().mkpath(base + QStringLiteral("/alvo"));
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("root:x:0:0");
    f.close();
    const QString longo = QString(296, QLatin1Char('n')) + QStringLiteral(".txt");
    const struct {
        qint64 id;
        QString stored;
        QString written;
    } cases[] = {
        {101, QStringLiteral("../../.bashrc"), QStringLiteral(".bashrc")},
        {102, alvo, QStringLiteral("passwd")},
        {103, QStringLiteral("a\\..\\b"), QStringLiteral("b")},
        {104, QStringLiteral("CON"), QStringLiteral("_CON")},
        {105, QString(), QStringLiteral("anexo")},
        {106, longo, QString(251, QLatin1Char('n')) + QStringLiteral(".txt")},
        {107, QStringLiteral(".."), QStringLiteral("anexo")},
    };
    // Each file carries its own key as content. Two of the names, the empty one and "..", both
    // become anexo, so reading back 107 after 105 shows that the second copy replaced the first.
    for (const auto& c : cases) guardaAnexo(c.id, c.stored, "conteudo " + QByteArray::number(c.id));
    // Taken after the target file is written and before anything is opened, so a file that turns
    // up outside the private folder makes the two lists differ.
    const QStringList antes = arquivosFora(privada);

    naJanela(1, [&](QWidget&) {
        for (const auto& c : cases) {
            ASSERT_TRUE(anexoAtual(c.id)) << c.id;
            d().B_VisualizaAnexo->click();
            ASSERT_FALSE(script.openedDocuments().empty());
            const QString& path = script.openedDocuments().back();
            EXPECT_EQ(path, privada + QLatin1Char('/') + c.written) << c.stored.toStdString();
            EXPECT_EQ(leArquivo(path), "conteudo " + QByteArray::number(c.id));
        }
    });
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(script.openedDocuments().size(), std::size(cases));
    EXPECT_EQ(arquivosFora(privada), antes) << "nothing written outside the private folder";
    EXPECT_EQ(leArquivo(alvo), "root:x:0:0");
}

TEST_F(AttachmentsTest, AFileThatMayRunAProgramIsOpenedOnlyAfterAWarningAnsweredYes) {
    // The four cases differ in what gives them away: a known extension, one in capitals, no
    // extension but a first line starting with #!, and a plain text that must open without a
    // question.
    guardaAnexo(201, QStringLiteral("instalar.sh"), "echo instalado");
    guardaAnexo(202, QStringLiteral("Atalho.DESKTOP"), "[Desktop Entry]\nExec=rm -rf ~");
    guardaAnexo(203, QStringLiteral("leia-me"), "#!/bin/sh\necho oi");
    guardaAnexo(204, QStringLiteral("nota.txt"), "so texto");
    naJanela(
        1,
        [&](QWidget&) {
            for (const qint64 id : {201, 202, 203}) {
                ASSERT_TRUE(anexoAtual(id));
                d().B_VisualizaAnexo->click();  // No
                d().B_VisualizaAnexo->click();  // Yes
            }
            ASSERT_TRUE(anexoAtual(204));
            d().B_VisualizaAnexo->click();  // nothing asked
        },
        [&] {
            // Three pairs of No and Yes, one pair for each of the first three files. The fourth
            // has no answer queued because it must not ask.
            for (int i = 0; i < 3; ++i) script.answer(ui::Answer::No).answer(ui::Answer::Yes);
        });

    ASSERT_EQ(script.messages().size(), 6u);
    const char* const nomes[] = {"instalar.sh", "Atalho.DESKTOP", "leia-me"};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& m = script.messages()[i];
        EXPECT_EQ(m.icon, ui::MessageIcon::Warning);
        EXPECT_EQ(m.buttons, ui::Buttons::YesNoDefaultNo) << "No unless the person says Yes";
        // Two messages belong to each file, so i / 2 gives its name: messages 0 and 1 are
        // instalar.sh, 4 and 5 are leia-me.
        EXPECT_EQ(m.text,
                  QStringLiteral("Atenção! O arquivo \"%1\" é de um tipo que pode executar um programa "
                                 "neste computador.\nAbra-o somente se conhecer a origem do arquivo e "
                                 "confiar nela.\n\nDeseja abrir o arquivo assim mesmo?")
                      .arg(QLatin1String(nomes[i / 2])));
    }
    // Seven clicks open four documents, since the three answered with No hand nothing to the
    // desktop.
    EXPECT_EQ(script.openedDocuments(),
              (std::vector<QString>{
                  privada + QStringLiteral("/instalar.sh"), privada + QStringLiteral("/Atalho.DESKTOP"),
                  privada + QStringLiteral("/leia-me"), privada + QStringLiteral("/nota.txt")}))
        << "each only after Yes";
    // Even after a Yes the copy has no execute permission for owner, group or others.
    for (const QString& path : script.openedDocuments())
        EXPECT_EQ(modo(path) & 0111, 0u) << path.toStdString();
}

// --- an approved requisition ------------------------------------------------------------------------

TEST_F(AttachmentsTest, ApprovedRequisitionOpensItsFilesAndKeepsTheListAndMenuUsable) {
    naJanela(
        2,
        [&](QWidget&) {
            EXPECT_FALSE(d().B_AdicionaAnexo->isEnabled());
            EXPECT_FALSE(d().B_ExcluiAnexo->isEnabled());
            EXPECT_TRUE(d().B_VisualizaAnexo->isEnabled());
            // The menu entries stay enabled although two of the buttons are not. The list's menu
            // is therefore still a way to add a file here, and the test uses it below.
            for (QAction* item : {d().Adiciona1, d().Exclui1, d().VisualizaAnexo1})
                EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
            EXPECT_TRUE(d().cxGrid5->isEnabled());

            d().B_VisualizaAnexo->click();
            EXPECT_EQ(script.openedDocuments(),
                      (std::vector<QString>{privada + QStringLiteral("/nota.txt")}));
            EXPECT_EQ(leArquivo(privada + QStringLiteral("/nota.txt")), "AB");

            grade();
            clica(0, 2);
            EXPECT_EQ(anexo(3, "ENVIAR_FORNECEDOR"), "0") << "the supplier flag still ticks";

            // A file is still added through the list's menu; the approved requisition is not saved.
            d().Adiciona1->trigger();
            EXPECT_EQ(anexosDe(2), 2);
            EXPECT_TRUE(script.messages().empty())
                << script.messageTexts().join(QLatin1Char('\n')).toStdString();
        },
        [&] { script.fileName(origem(QStringLiteral("aditivo.pdf"), "%PDF-1.4")); });
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gravado(2, "APROVADO"), "S");
}

// --- reading the files --------------------------------------------------------------------------

// The list carries each file's size, not its bytes: they are read when the file is opened, so what
// is opened is what the table holds at that moment.
TEST_F(AttachmentsTest, TheListReadsSizesAndAFileIsReadWhenOpened) {
    naJanela(1, [&](QWidget&) {
        EXPECT_EQ(a().findField(QStringLiteral("ANEXO")), nullptr) << "no file's bytes in the list";
        ASSERT_TRUE(anexoAtual(1));
        // The sizes match the fixture's contents: four bytes of "%PDF" in the first file and the
        // three bytes FF D8 FF in the second.
        EXPECT_EQ(a().fieldByName(QStringLiteral("TAMANHO")).asInteger(), 4);
        ASSERT_TRUE(anexoAtual(2));
        EXPECT_EQ(a().fieldByName(QStringLiteral("TAMANHO")).asInteger(), 3);

        // Replaced by another program after the list was read.
        auto stmt = host->prepare(
            "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS SET ANEXO = :ANEXO WHERE "
            "ID_SOLICITACAO_COMPRA_ANEXOS = 2");
        // Four bytes and ten characters of text make the 14. The space after \xE0 also ends the
        // escape, which would otherwise take in following hexadecimal digits. The list was read
        // when the file had 3 bytes, so getting all 14 back shows that neither the old bytes nor
        // the old size is used.
        const QByteArray novo("\xFF\xD8\xFF\xE0 nova foto", 14);
        stmt->bind("ANEXO", server::Value::blob(server::Blob(novo.begin(), novo.end())));
        stmt->execute();
        d().B_VisualizaAnexo->click();
        ASSERT_EQ(script.openedDocuments().size(), 1u);
        EXPECT_EQ(leArquivo(script.openedDocuments()[0]), novo);

        // Removed by another program: there is nothing to open.
        ASSERT_TRUE(anexoAtual(1));
        exec("DELETE FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS WHERE ID_SOLICITACAO_COMPRA_ANEXOS = 1");
        d().B_VisualizaAnexo->click();
        // Still the one document from before: the row is in the list but gone from the table, and
        // the click opens nothing. The check after the window closes shows that no error was
        // raised either.
        EXPECT_EQ(script.openedDocuments().size(), 1u);
    });
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(AttachmentsTest, AnEmptyFileIsAttachedAndKeptAsNoBytesAndOpens) {
    const QString vazio = origem(QStringLiteral("vazio.txt"), QByteArray());
    naJanela(
        1,
        [&](QWidget&) {
            d().B_AdicionaAnexo->click();
            EXPECT_EQ(a().fieldByName(QStringLiteral("NOME_ARQUIVO")).asString(), "vazio.txt");
            EXPECT_EQ(a().fieldByName(QStringLiteral("TAMANHO")).asString(), "0") << "0 bytes, not nothing";
            d().B_VisualizaAnexo->click();
        },
        [&] { script.fileName(vazio); });
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(QLatin1Char('\n')).toStdString();
    // An empty file must be stored as a value of length 0 and not as null, which would mean that
    // there is no file. The query counts the row only when both conditions hold.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DUDEV_MAT.SOLICITACAO_COMPRA_ANEXOS WHERE NOME_ARQUIVO = "
                     "'vazio.txt' AND ANEXO IS NOT NULL AND LENGTH(ANEXO) = 0")
                  .asInteger(),
              1);
    ASSERT_EQ(script.openedDocuments().size(), 1u);
    EXPECT_EQ(script.openedDocuments()[0], privada + QStringLiteral("/vazio.txt"));
    EXPECT_TRUE(QFileInfo::exists(script.openedDocuments()[0]));
    EXPECT_EQ(leArquivo(script.openedDocuments()[0]), QByteArray());
}

// Tab walks the cells of the list row after row and leaves it past its last cell; Shift+Tab walks
// back; Enter ends the description being typed and goes on to the next cell of the row.
TEST_F(AttachmentsTest, TabAndEnterMoveBetweenTheCellsOfTheList) {
    naJanela(1, [&](QWidget&) {
        ui::DbGrid* grid = d().cxGrid5;
        grade();
        const auto celula = [&] {
            return std::pair<int, int>(grid->currentIndex().row(), grid->currentIndex().column());
        };
        // Keys go to whatever has the focus at that moment, the cell's editor or the grid, as they
        // would for a person at the keyboard.
        const auto tecla = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), key, mods);
        };
        grid->setFocus(Qt::OtherFocusReason);
        grid->setCurrentIndex(grid->model()->index(0, 0));

        digitaDescricao(QStringLiteral("Proposta final"));
        tecla(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), grid) << "Enter stays in the list";
        EXPECT_EQ(celula(), std::make_pair(0, 1));
        EXPECT_EQ(a().fieldByName(QStringLiteral("OBSERVACAO")).asString(), "Proposta final");
        // Three steps, from column 1 to column 4, the last of the row.
        for (int c = 2; c < 5; ++c) tecla(Qt::Key_Tab);
        EXPECT_EQ(celula(), std::make_pair(0, 4));
        tecla(Qt::Key_Return);
        EXPECT_EQ(celula(), std::make_pair(0, 0)) << "Enter goes round the row";
        // Four steps bring column 0 back to column 4 and the fifth goes on to the first cell of
        // row 1. Leaving row 0 this way also stores its description.
        for (int c = 0; c < 5; ++c) tecla(Qt::Key_Tab);
        EXPECT_EQ(celula(), std::make_pair(1, 0)) << "past the row's last cell, the next row";
        EXPECT_EQ(anexo(1, "OBSERVACAO"), "Proposta final") << "the row left is settled at once";
        tecla(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(celula(), std::make_pair(0, 4));
        EXPECT_EQ(QApplication::focusWidget(), grid);
        grid->setCurrentIndex(grid->model()->index(1, 4));
        tecla(Qt::Key_Tab);
        QWidget* foco = QApplication::focusWidget();
        // The focus must be on some widget that is neither the grid nor one inside it; a cell
        // editor opened by the key would be inside it and fail here.
        EXPECT_TRUE(foco && foco != grid && !grid->isAncestorOf(foco))
            << "past the last cell, out of the list";
    });
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
}

// --- the file rules on their own --------------------------------------------------------------------

TEST(AttachmentFiles, StoredNamesAreReducedToAPlainName) {
    // With ".txt" this makes 264 bytes, over the 255 a name may have. The extension is kept, which
    // leaves 251 bytes: 125 letters take 250, and a 126th would have to be cut in half. So the
    // limit counts bytes and the cut falls between characters.
    const QString ces = QString(130, QChar(0x00E7));  // "ç", two bytes each
    const struct {
        QString stored;
        QString plain;
    } cases[] = {
        {QStringLiteral("orcamento.v2.final.pdf"), QStringLiteral("orcamento.v2.final.pdf")},
        {QStringLiteral(".config"), QStringLiteral(".config")},
        {QStringLiteral("Relatório 2020 (cópia).xlsx"), QStringLiteral("Relatório 2020 (cópia).xlsx")},
        {QStringLiteral("../../.bashrc"), QStringLiteral(".bashrc")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("a\\..\\b"), QStringLiteral("b")},
        {QStringLiteral("C:\\Users\\ana\\nota.txt"), QStringLiteral("nota.txt")},
        {QStringLiteral("pasta/"), QStringLiteral("anexo")},
        {QStringLiteral("CON"), QStringLiteral("_CON")},
        {QStringLiteral("con.txt"), QStringLiteral("_con.txt")},
        {QStringLiteral("LPT1"), QStringLiteral("_LPT1")},
        {QStringLiteral("CONSULTA.txt"), QStringLiteral("CONSULTA.txt")},
        {QStringLiteral("COM10.txt"), QStringLiteral("COM10.txt")},
        {QString(), QStringLiteral("anexo")},
        {QStringLiteral("."), QStringLiteral("anexo")},
        {QStringLiteral(".."), QStringLiteral("anexo")},
        {QStringLiteral("linha\nquebrada\t.txt"), QStringLiteral("linha_quebrada_.txt")},
        {QString(296, QLatin1Char('a')) + QStringLiteral(".pdf"),
         QString(251, QLatin1Char('a')) + QStringLiteral(".pdf")},
        {ces + QStringLiteral(".txt"), QString(125, QChar(0x00E7)) + QStringLiteral(".txt")},
        {QString(300, QLatin1Char('b')), QString(255, QLatin1Char('b'))},
    };
    for (const auto& c : cases) {
        const QString plain = anexos::nomeSimples(c.stored);
        EXPECT_EQ(plain, c.plain) << c.stored.toStdString();
        // Measured in UTF-8 bytes and not in characters, as file systems on Linux count a name.
        EXPECT_LE(plain.toUtf8().size(), 255);
    }
}

TEST(AttachmentFiles, ExecutableKindsAreKnownByNameOrByTheirFirstBytes) {
    // Some cases are decided by the name, whatever its capitals or a trailing dot and space, and
    // others by the content under a harmless name. MZ.txt holds just the two letters and stays a
    // text, while setup.dat has the same start followed by 100 more bytes. The literal before ELF
    // is split because E would be read as another hexadecimal digit of the escape.
    const struct {
        const char* name;
        QByteArray content;
        bool executable;
    } cases[] = {
        {"instalar.sh", "echo", true},
        {"Ferramenta.AppImage", "", true},
        {"atalho.desktop", "", true},
        {"programa.exe", "", true},
        {"lote.BAT", "", true},
        {"app.jar", "PK", true},
        {"fatura.pdf.exe", "%PDF", true},
        {"fatura.exe. ", "", true},
        {"script", "#!/usr/bin/python3\n", true},
        {"binario",
         QByteArray("\x7f"
                    "ELF\x02\x01",
                    6),
         true},
        {"launcher.txt", "[Desktop Entry]\nExec=x", true},
        {"setup.dat", "MZ" + QByteArray(100, '\0'), true},
        {"foto.jpg", "\xFF\xD8\xFF", false},
        {"relatorio.pdf", "%PDF-1.7", false},
        {"shell.txt", "bash", false},
        {"MZ.txt", "MZ", false},
        {"sem-extensao", "texto comum", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(anexos::tipoExecutavel(QString::fromUtf8(c.name), c.content), c.executable) << c.name;
}

TEST(AttachmentFiles, TheSizeLimitComesFromTheSettingsFileOrTheEnvironment) {
    TempDir folder;
    const QString pasta = QString::fromStdString(folder.file(""));
    // The variable wins over the settings file, so it must be absent while the file's values are
    // tried.
    const Ambiente semVariavel("SOLICITACAO_ANEXO_TAMANHO_MAXIMO_MB", std::nullopt);
    constexpr qint64 mb = 1024 * 1024;
    EXPECT_EQ(anexos::tamanhoMaximoAnexo(pasta), 50 * mb) << "no settings: the default";

    const auto settings = [&](const char* value) {
        QFile ini(pasta + QStringLiteral("/solicitacao.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed when the lambda ends, so the next call of tamanhoMaximoAnexo reads
        // the new text. The group before [anexos] checks that the key is found in a file that
        // holds other settings too.
        ini.write(QByteArray("[database]\nuser=COMPRADOR\n\n[anexos]\ntamanho_maximo_mb=") + value + "\n");
    };
    settings("7");
    EXPECT_EQ(anexos::tamanhoMaximoAnexo(pasta), 7 * mb);
    for (const char* invalid : {"abc", "0", "-3", "5000", ""}) {
        settings(invalid);
        // A value that is no number, not positive, too large or empty gives the default of 50 MB.
        // It is not moved to the nearest limit, and the 7 set earlier does not linger.
        EXPECT_EQ(anexos::tamanhoMaximoAnexo(pasta), 50 * mb) << invalid;
    }
    // A valid value goes back into the file, so the 2 below can come just from the variable being
    // preferred and not from the file being unusable.
    settings("7");
    const Ambiente variavel("SOLICITACAO_ANEXO_TAMANHO_MAXIMO_MB", QByteArray("2"));
    EXPECT_EQ(anexos::tamanhoMaximoAnexo(pasta), 2 * mb) << "the environment wins";
}

}  // namespace

TEST_F(AttachmentsTest, ARequisitionGivenAFileWhileChangedIsDeletedWithItsFiles) {
    abreLista();
    int numero = 0;
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        numero = d().DBEdit7->text().toInt();
        preencheNova();
        d().B_Grava->click();
        return 0;
    });
    lista->B_Novo->click();
    ASSERT_GT(numero, 0);
    // Still awaiting approval, so that it can be changed; the list read again.
    exec(
        "UPDATE DUDEV_MAT.SOLICITACAO_COMPRA SET APROVADO = 'P', DATA_APROVACAO = NULL, AUTORIZANTE = NULL"
        " WHERE NUMERO_SOLICITACAO = " +
        std::to_string(numero));
    // The old window is destroyed before the new one is built. Assigning in abreLista alone would
    // have both alive for a moment, as the new one is made first.
    lista.reset();
    abreLista();
    ASSERT_TRUE(seleciona(numero));
    script.modal([&](QWidget& w) {
        EXPECT_TRUE(uitest::showActive(w));
        d().PageControl1->setCurrentWidget(d().Anexos);
        EXPECT_TRUE(d().B_AdicionaAnexo->isEnabled());
        d().B_AdicionaAnexo->click();
        d().B_Grava->click();
        EXPECT_FALSE(w.isVisible()) << script.messageTexts().join(QLatin1Char('\n')).toStdString();
        return 0;
    });
    script.fileName(origem(QStringLiteral("orcamento.txt"), QByteArray("orcamento")));
    lista->B_Altera->click();
    // Without a stored file the deletion below would prove nothing about attachments, so the test
    // stops here.
    ASSERT_EQ(anexosDe(numero), 1);

    // One Yes is queued for the whole deletion, the requisition together with its file.
    script.answer(ui::Answer::Yes);
    lista->B_Exclui->click();
    EXPECT_TRUE(errorTexts().isEmpty()) << errorTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gravado(numero, "NUMERO_SOLICITACAO"), "-");
    EXPECT_EQ(anexosDe(numero), 0);
}
