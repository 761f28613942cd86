#include "components/editor/InsertLinkDialog.h"

#include "platform/Theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InsertLinkDialog::InsertLinkDialog(QWidget *parent)
    : QDialog(parent)
    , m_urlField(new QLineEdit(this))
{
    setObjectName(QStringLiteral("insertLinkDialog"));
    setWindowTitle(tr("Insert Link"));
    setWindowModality(Qt::WindowModal);

    auto *title = new QLabel(tr("Insert Link"), this);
    title->setFont(Theme::font(Theme::TextStyle::Headline));
    auto *message = new QLabel(tr("Enter the URL for the link"), this);
    message->setWordWrap(true);
    m_urlField->setObjectName(QStringLiteral("linkURLField"));
    m_urlField->setPlaceholderText(QStringLiteral("https://example.com"));
    m_urlField->setMinimumWidth(280);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelLinkButton"));
    QPushButton *insertButton = buttons->addButton(tr("Insert"), QDialogButtonBox::AcceptRole);
    insertButton->setObjectName(QStringLiteral("insertLinkButton"));
    insertButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &InsertLinkDialog::insert);
    connect(buttons, &QDialogButtonBox::rejected, this, &InsertLinkDialog::cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addWidget(m_urlField);
    layout->addWidget(buttons);
}

void InsertLinkDialog::insert()
{
    const QString url = m_urlField->text().trimmed();
    m_urlField->clear();
    accept();
    if (!url.isEmpty())
        emit linkInserted(url);
}

void InsertLinkDialog::cancel()
{
    m_urlField->clear();
    reject();
}
