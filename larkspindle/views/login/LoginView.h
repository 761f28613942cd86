#pragma once

#include "components/ViewEnvironment.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class ActivityIndicator;
class QColor;
class QFrame;
class QScrollArea;
class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in screen: ask for a one-time code by e-mail, then verify the
// 6-digit code. It never changes the session state itself; a verified code
// reaches the session manager as a sign-in event.
class LoginView : public QWidget
{
    Q_OBJECT
public:
    explicit LoginView(const ViewEnvironment &environment, QWidget *parent = nullptr);

    QString email() const;
    QString otpCode() const;
    bool isOTPSent() const { return m_isOTPSent; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // A line at the top of the card saying why sign-in is asked for; none when empty.
    void setNotice(const QString &notice);

    // Keeps the first six characters and of those only the numbers.
    static QString filteredCode(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildEmailStep();
    QWidget *buildCodeStep();
    QWidget *buildErrorRow();
    QWidget *buildNoticeRow();
    QFrame *buildMessageRow(const QString &objectName, const QColor &color, const QString &iconName,
                            const QColor &textColor, QLabel **label);
    QPushButton *makeRequestButton(const QString &objectName, const QString &title, ActivityIndicator **spinner);

    QCoro::Task<void> continueWithEmail();
    QCoro::Task<void> verifyCode();
    void useDifferentEmail();

    void setLoading(bool loading);
    void setOTPSent(bool sent);
    void setErrorMessage(const std::optional<QString> &message);
    void updateButtons();

    ViewEnvironment m_environment;
    bool m_isOTPSent = false;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;

    QWidget *m_emailStep = nullptr;
    QWidget *m_codeStep = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QFrame *m_card = nullptr;
    QLineEdit *m_emailField = nullptr;
    QLineEdit *m_codeField = nullptr;
    QLabel *m_sentToLabel = nullptr;
    QPushButton *m_continueButton = nullptr;
    QPushButton *m_verifyButton = nullptr;
    ActivityIndicator *m_continueSpinner = nullptr;
    ActivityIndicator *m_verifySpinner = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_noticeRow = nullptr;
    QLabel *m_noticeLabel = nullptr;
};
