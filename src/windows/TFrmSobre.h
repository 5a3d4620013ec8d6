// The about box: the maker's identification, opened from "Ajuda".
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace vaz {

// The code of this build's variant and the code of the application whose support block the box
// shows; the block appears only when the two are the same.
inline constexpr const char* kVariantCode = "VZV";
inline constexpr const char* kApplicationCode = "KRN";

// Created the first time it is needed and kept: "Ok" and the close box only hide it.
class TFrmSobre : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSobre(QWidget* parent = nullptr,
                       const QString& variantCode = QString::fromLatin1(kVariantCode),
                       const QString& applicationCode = QString::fromLatin1(kApplicationCode));

public slots:
    void bt_fechaClick();

private:
    void BuildComponents();
    void FormCreate(const QString& variantCode, const QString& applicationCode);

    QFrame* Panel1_ = nullptr;
    QLabel* img_logo_ = nullptr;
    QLabel* Label1_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLabel* Label3_ = nullptr;
    QPushButton* bt_fecha_ = nullptr;
};

} // namespace vaz
