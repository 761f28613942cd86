#pragma once

#include "components/AsyncAction.h"

#include <QColor>
#include <QUrl>
#include <QWidget>

class ElidedLabel;
class QLabel;
class QPushButton;
class SaveButton;
class SaveState;

// The row on top of every content form: icon tile, title over a one-line
// subtitle, an optional "View on website" button and the save button. It does
// no backend work: the form supplies the save action and the two save flags.
class FormHeaderBar : public QWidget
{
    Q_OBJECT
public:
    explicit FormHeaderBar(SaveState *state, QWidget *parent = nullptr);

    void setIcon(const QString &systemName, const QColor &color);
    QString iconName() const { return m_iconName; }
    QColor iconColor() const { return m_iconColor; }

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setSaveLabel(const QString &label);
    void setSaveDisabled(bool disabled);
    void setSaveAction(AsyncAction action);

    // An empty URL hides the button. Only web addresses are ever opened.
    void setViewOnWebsiteURL(const QUrl &url);
    QUrl viewOnWebsiteURL() const { return m_viewOnWebsiteURL; }

    SaveButton *saveButton() const { return m_saveButton; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshColors();

    QString m_iconName;
    QColor m_iconColor;
    QUrl m_viewOnWebsiteURL;
    QLabel *m_iconTile;
    QLabel *m_title;
    ElidedLabel *m_subtitle;
    QPushButton *m_viewOnWebsiteButton;
    SaveButton *m_saveButton;
};
