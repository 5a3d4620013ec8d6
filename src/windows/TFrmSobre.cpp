// The about box: the maker's identification, opened from "Ajuda".
#include "windows/TFrmSobre.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <string>

#include "base/ProgramName.h"

namespace vaz {
namespace {

constexpr int kWidth = 508;
constexpr int kHeight = 287;
constexpr QRgb kPanelColour = qRgb(136, 196, 255);

const char* const kMakerText = "Vazavovu Sistemas (demonstração)\n"
                               "Telefones:\n"
                               "(00) 0000-0000 / (00) 0000-0001\n"
                               "Cidade Exemplo - UF\n"
                               "www.vazavovu.example\n"
                               "contato@vazavovu.example";

const std::string kApplicationText = std::string(kMainCaption) + "\n"
                                     "\n"
                                     "Telefones:\n"
                                     "(00) 0000-0002 / (00) 0000-0003";

QFont LabelFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

// The maker's mark, 147 x 71: drawn here so that the box needs no file beside the program.
QPixmap MakerLogo() {
    QPixmap logo(147, 71);
    logo.fill(QColor(0, 64, 128));
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255), 3));
    painter.drawRoundedRect(QRectF(4.5, 4.5, 138, 62), 10, 10);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 147, 71), Qt::AlignCenter, QStringLiteral("VZV"));
    return logo;
}

QLabel* FixedLabel(const QString& text, const QRect& geometry, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TFrmSobre::TFrmSobre(QWidget* parent, const QString& variantCode, const QString& applicationCode)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FrmSobre"));
    setWindowTitle(QStringLiteral("Sobre o K.R.N."));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWidth, kHeight);
    BuildComponents();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate(variantCode, applicationCode);
}

void TFrmSobre::BuildComponents() {
    Panel1_ = new QFrame(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    Panel1_->setGeometry(rect());
    QPalette p = Panel1_->palette();
    p.setColor(QPalette::Window, QColor(kPanelColour));
    Panel1_->setPalette(p);
    Panel1_->setAutoFillBackground(true);

    img_logo_ = new QLabel(Panel1_);
    img_logo_->setObjectName(QStringLiteral("img_logo"));
    img_logo_->setPixmap(MakerLogo());
    img_logo_->setGeometry(QRect(QPoint(16, 18), img_logo_->pixmap().size()));

    Label1_ = FixedLabel(QString::fromUtf8(kMakerText), QRect(188, 8, 255, 101), Panel1_);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setFont(LabelFont());
    Label2_ = FixedLabel(QString::fromUtf8(kApplicationText.c_str()), QRect(37, 138, 437, 71), Panel1_);
    Label2_->setObjectName(QStringLiteral("Label2"));
    Label2_->setFont(LabelFont());
    Label3_ = FixedLabel(QString(), QRect(0, 0, 40, 13), Panel1_);
    Label3_->setObjectName(QStringLiteral("Label3"));

    bt_fecha_ = new QPushButton(QStringLiteral("Ok"), Panel1_);
    bt_fecha_->setObjectName(QStringLiteral("bt_fecha"));
    bt_fecha_->resize(75, 25);
    connect(bt_fecha_, &QPushButton::clicked, this, &TFrmSobre::bt_fechaClick);
}

// The button and the variant code keep to the bottom of the panel, whatever its size.
void TFrmSobre::FormCreate(const QString& variantCode, const QString& applicationCode) {
    bt_fecha_->move(Panel1_->width() - 84, Panel1_->height() - 34);
    Label3_->move(Panel1_->width() - 492, Panel1_->height() - 22);
    Label3_->setText(variantCode.toLower());
    Label2_->setVisible(variantCode == applicationCode);
}

void TFrmSobre::bt_fechaClick() {
    close();
}

} // namespace vaz
