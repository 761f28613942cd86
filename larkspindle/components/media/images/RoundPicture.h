#pragma once

#include "platform/RemoteImage.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class ActivityIndicator;

// A person's picture in a circle of a fixed side: a spinner while it loads,
// the picture filling the circle once loaded, and a symbol when it cannot be
// loaded. Whatever the file is named, it is asked for and shown when it
// decodes (an SVG, or a name without an extension, too).
class RoundPicture : public QWidget
{
    Q_OBJECT
public:
    // What stands in for a picture that failed (or has no address).
    struct Failure
    {
        QString symbol;
        // The symbol in the secondary text colour rather than the text colour.
        bool secondary = false;
        // The circle tinted with the secondary colour behind the symbol.
        bool tinted = false;
    };

    RoundPicture(int side, Failure failure, QWidget *parent = nullptr);

    void setUrl(const std::optional<QUrl> &url);
    QUrl url() const { return m_image->url(); }

    enum class Look { Loading, Picture, Failure };
    Q_ENUM(Look)
    Look look() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showLook();

    Failure m_failure;
    RemoteImage *m_image;
    ActivityIndicator *m_spinner;
};
