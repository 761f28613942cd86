#pragma once

#include "models/DocumentLock.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class RemoteImage;

// The badge a list row shows beside an item someone else is editing: a tiny
// avatar of the holder and the word "Editing". Without a lock it is hidden
// and takes no space.
class EditingIndicator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int avatarSize = 14;

    explicit EditingIndicator(QWidget *parent = nullptr);
    explicit EditingIndicator(const std::optional<DocumentLock> &lock, QWidget *parent = nullptr);

    void setLock(const std::optional<DocumentLock> &lock);
    const std::optional<DocumentLock> &lock() const { return m_lock; }

    // Initials of the holder, counted in user-perceived characters; "?" when it has no names.
    static QString initials(const std::optional<DocumentLockUser> &holder);
    // Public file URL of the holder's profile picture; absent without a picture.
    static std::optional<QUrl> avatarUrl(const DocumentLock &lock);

    // The badge drawn into any rectangle, for list delegates that have no widget per row.
    // A null avatar draws the initials placeholder. A selected badge sits on
    // the selected row's background and takes its text colour.
    static QSize badgeSize();
    static void paintBadge(QPainter &painter, const QRect &rect, const QString &initials, const QImage &avatar,
                           const QPalette &palette, bool isSelected = false);
    // The word's colour: legible on the capsule over the window or text
    // background, or over the selection when selected.
    static QColor textColor(const QPalette &palette, bool isSelected);

    // The URL the avatar is loading (empty when the placeholder stays).
    QUrl loadingAvatarUrl() const;
    bool showsAvatarImage() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<DocumentLock> m_lock;
    RemoteImage *m_avatar = nullptr;
};
