#pragma once

#include "models/DocumentLock.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class DocumentLockManager;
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
    // The lock could not be taken or confirmed, and no holder is known.
    void showLockUnavailable();
    // Another user held the lock when it was last read, and it could not be read
    // since; or this form held it, and its heartbeat failed since.
    void showLockUnchecked();

    // A banner laid over the top edge of `form` that follows `manager`: shown, naming the
    // holder, while another user holds the lock (or saying that the lock could not be
    // taken or checked while that is so), with `content` disabled meanwhile.
    static DocumentLockBanner *attach(DocumentLockManager *manager, QWidget *form, QWidget *content);
    // Lays the banner under `above` (a row of the form's own that must stay in
    // reach, as a Close that works while another user holds the lock) rather
    // than over the form's top edge.
    void keepBelow(QWidget *above);

    // First and last name joined, or "Another user" when that leaves nothing.
    static QString holderName(const std::optional<DocumentLockUser> &lockOwner);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeOverParent();

    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QPointer<QWidget> m_above;
};
