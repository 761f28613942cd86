#pragma once

#include "models/DocumentLock.h"

#include <QWidget>

#include <optional>

class QLabel;

// The orange strip a lockable form lays along its top edge while another
// user holds the document's lock; it names the holder.
class DocumentLockBanner : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentLockBanner(QWidget *parent = nullptr);
    explicit DocumentLockBanner(const std::optional<DocumentLockUser> &lockOwner, QWidget *parent = nullptr);

    void setLockOwner(const std::optional<DocumentLockUser> &lockOwner);

    // First and last name joined, or "Another user" when that leaves nothing.
    static QString holderName(const std::optional<DocumentLockUser> &lockOwner);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
};
