#pragma once

#include <QObject>
#include <QVariantAnimation>

#include <functional>

class QWidget;
class RemoteImage;

// The short ease-in with which a loaded image (or its failure symbol) takes the
// place of the loading spinner. value() runs from 0 to 1; views repaint on
// changed() and cross-fade by it.
class ImageFade : public QObject
{
    Q_OBJECT
public:
    static constexpr int durationMs = 200;

    explicit ImageFade(QObject *parent = nullptr);

    // The eased value after `elapsedMs` of a fade.
    static qreal valueAfter(qint64 elapsedMs);

    // Keeps `view` repainted while `image` loads into it: the spinner turns
    // while `isSpinning()`, and whatever arrives fades in. Owned by `view`.
    static ImageFade *attach(QWidget *view, RemoteImage *image, std::function<bool()> isSpinning);

    void start();
    qreal value() const { return m_value; }

signals:
    void changed();

private:
    QVariantAnimation m_animation;
    qreal m_value = 1.0;
};
