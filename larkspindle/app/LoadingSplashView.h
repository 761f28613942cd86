#pragma once

#include <QWidget>

class LogoImage;
class QVariantAnimation;

// The splash shown while the session is being settled: the logo pulsing
// above the product name, one line of text and a spinner.
class LoadingSplashView : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingSplashView(const QString &message, QWidget *parent = nullptr);

    bool isAnimating() const { return m_isAnimating; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    LogoImage *m_logo = nullptr;
    QVariantAnimation *m_pulse = nullptr;
    bool m_isAnimating = false;
};
