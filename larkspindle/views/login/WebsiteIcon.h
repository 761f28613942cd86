#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class ActivityIndicator;
class RemoteImage;

// A website's icon in a 48 × 48 rounded square: the remote image when it
// loads, a spinner while it loads, and otherwise a tile with the first letter
// of the title.
class WebsiteIcon : public QWidget
{
    Q_OBJECT
public:
    WebsiteIcon(const std::optional<QString> &url, const QString &title, QWidget *parent = nullptr);

    enum class Content { Spinner, Image, LetterTile };
    Content content() const;
    QString letter() const { return m_letter; }

    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateContent();

    QString m_letter;
    RemoteImage *m_image = nullptr;
    ActivityIndicator *m_spinner = nullptr;
};
