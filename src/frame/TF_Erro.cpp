#include "frame/TF_Erro.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Catalogue.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Teardown.h"

TF_Erro* F_Erro = nullptr;

namespace {

constexpr int kWidth = 479;
constexpr int kHeight = 208;
constexpr int kSideWidth = 132;  // the coloured strip the icon stands on
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kDeepBlue(0x1F, 0x3A, 0x6E);

const QString kMensagemErro = QStringLiteral("select dudev.pkg_erro.mensagem_erro(:1) mensagem from dual");
const QString kGravaInconsistencia =
    QStringLiteral("BEGIN") +
    QStringLiteral("  DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") + QStringLiteral("END;");
const QString kZeraInconsistencia =
    QStringLiteral("BEGIN") + QStringLiteral("  DUDEV_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
    QStringLiteral("  DELETE DUDEV_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");

// The window has no border of its own, so the background draws one: white, a blue strip at the
// left for the icon, and a thin frame that keeps the window apart from what lies behind it.
QPixmap background() {
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    QLinearGradient strip(0, 0, 0, kHeight);
    strip.setColorAt(0, kDeepBlue);
    strip.setColorAt(1, QColor(0x3D, 0x6B, 0xB3));
    p.fillRect(0, 0, kSideWidth, kHeight, strip);
    p.setPen(QColor(0xD0, 0xD8, 0xE8));
    p.drawLine(kSideWidth + 16, kHeight - 50, kWidth - 16, kHeight - 50);
    p.setPen(QPen(kDeepBlue, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, kWidth - 2, kHeight - 2));
    return pixmap;
}

// The icon over the strip: an exclamation mark on a white disc, sharp at any size of the style's
// own icons.
QPixmap icon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xD0, 0xD8, 0xE8), 3));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3, 3, 58, 58));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x32, 0x2B));
    p.drawRoundedRect(QRectF(28, 14, 8, 25), 3, 3);
    p.drawEllipse(QRectF(27.5, 43, 9, 9));
    return pixmap;
}

void runBlock(const QString& block) {
    db::Query q;
    q.setSql({block});
    q.execSql();
}

// Each line of the clipboard text ends with CR LF, as the support tools that read it expect.
QString crlfLines(const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString out;
    for (const QString& line : normal.split(QLatin1Char('\n'))) out += line + QStringLiteral("\r\n");
    return out;
}

}  // namespace

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent) {
    ui::followLanguage(this);
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setPixmap(background());

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry((kSideWidth - 64) / 2, 36, 64, 64);
    Image2->setPixmap(icon());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(kSideWidth + 16, 18, kWidth - kSideWidth - 32, kHeight - 18 - 58);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    // Read-only, but the person may still select and copy a part of the message.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette navy = Memo1->palette();
    navy.setColor(QPalette::Text, kNavy);
    navy.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(navy);
    QFont memoFont = Memo1->font();
    memoFont.setPointSizeF(memoFont.pointSizeF() + 1);
    Memo1->setFont(memoFont);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    // A flat button never takes the focus: Enter stays with the memo, where it closes the window.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setGeometry(kWidth - 16 - 88, kHeight - 16 - 30, 88, 30);
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    QPalette buttonText = SpeedButton1->palette();
    buttonText.setColor(QPalette::ButtonText, kNavy);
    SpeedButton1->setPalette(buttonText);
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    PopupMenu1 = ui::createPopupMenu(Memo1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = ui::addMenuItem(PopupMenu1, QStringLiteral("Copiar informações técnicas"), {},
                                              [this] { Copiarinformaestcnicas1Click(); });
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = ui::addMenuItem(PopupMenu1, QStringLiteral("Fechar"), QKeySequence(Qt::Key_Return),
                              [this] { SpeedButton1Click(); });
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // The numeric keypad's Enter closes as well.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});

    Memo1->setFocus();
}

TF_Erro::~TF_Erro() {
    ui::releaseChildren(this);
    if (F_Erro == this) F_Erro = nullptr;
}

void TF_Erro::Translate(QObject* /*Sender*/, const std::exception& E) {
    const QString message = QString::fromUtf8(E.what());
    // Without a window to list the inconsistencies in, the posting's error is shown like any
    // other: swallowing it would leave the user with nothing at all.
    if (inconsistencyLister_ && message.contains(QLatin1String(kPostingMarker), Qt::CaseSensitive)) {
        processInconsistencies();
        return;
    }
    sMensagemTecnica = message;
    QString readable;
    try {
        db::Query q;
        q.setSql({kMensagemErro});
        q.paramByName(QStringLiteral("1")).setAsString(message);
        q.open();
        readable = q.fieldByName(QStringLiteral("MENSAGEM")).asString();
    } catch (const std::exception& second) {
        // The server cannot compose the message (the connection is gone, the session broke): the
        // user still reads what went wrong, and why the usual message is missing.
        showPlainError(message, QString::fromUtf8(second.what()));
        return;
    } catch (...) {
        showPlainError(message, QStringLiteral("Erro desconhecido."));
        return;
    }
    Memo1->setPlainText(readable);
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->setFocus();
    ui::interaction().showModal(*this);
}

ui::ErrorHandler TF_Erro::asErrorHandler() {
    return [this](const std::exception& error) { Translate(nullptr, error); };
}

void TF_Erro::showPlainError(const QString& original, const QString& failure) {
    ui::interaction().message(this, ui::MessageIcon::Error,
                              original +
                                  QStringLiteral("\n\nNão foi possível obter a mensagem do servidor para "
                                                 "este erro:\n") +
                                  failure,
                              ui::Buttons::Ok);
}

void TF_Erro::processInconsistencies() {
    runBlock(kGravaInconsistencia);
    try {
        if (inconsistencyLister_) inconsistencyLister_();
    } catch (...) {
        // The recorded inconsistencies belong to this one error: they go whatever happened to
        // the list, and only then does the error that interrupted it leave.
        runBlock(kZeraInconsistencia);
        throw;
    }
    runBlock(kZeraInconsistencia);
}

void TF_Erro::SpeedButton1Click() { ui::closeModal(this, QDialog::Accepted); }

void TF_Erro::Copiarinformaestcnicas1Click() {
    const QString text = crlfLines(QStringLiteral("****** Mensagem Exibida ******")) +
                         crlfLines(Memo1->toPlainText()) + QStringLiteral("\r\n") +
                         crlfLines(QStringLiteral("****** Mensagem Técnica ******")) + sMensagemTecnica +
                         QStringLiteral("\r\n");
    ui::interaction().setClipboardText(text);
}
