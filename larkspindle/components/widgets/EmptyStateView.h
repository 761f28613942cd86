#pragma once

#include <QString>
#include <QWidget>

// The title, symbol and description of an empty state.
struct EmptyStateText {
    QString title;
    QString symbol;
    QString description;
};

class QLabel;
class QPushButton;

// The centred "nothing to show here" view: a symbol, a title, a description and
// optional buttons. Lists, detail columns and pickers all use this one view so
// that empty, error and no-results states look the same everywhere.
class EmptyStateView : public QWidget
{
    Q_OBJECT
public:
    EmptyStateView(const QString &title, const QString &systemImage, const QString &description,
                   QWidget *parent = nullptr);

    // The standard view for a search that matched nothing.
    static QString searchResultsTitle(const QString &searchText);
    static QString searchResultsDescription();
    static QString searchResultsSymbol();

    void setContent(const QString &title, const QString &systemImage, const QString &description);
    void showSearchResults(const QString &searchText);

    // Adds a prominent button under the description; the caller connects clicked().
    QPushButton *addAction(const QString &label);

    QString title() const { return m_title; }
    QString systemImage() const { return m_systemImage; }
    QString description() const { return m_description; }

private:
    QString m_title;
    QString m_systemImage;
    QString m_description;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QWidget *m_actions = nullptr;
};
